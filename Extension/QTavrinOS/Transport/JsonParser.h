#pragma once
// Reader of one received JSON text. Every lookup goes to the members of the
// root object by exact name; the first member of a repeated name wins.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <rapidjson/document.h>

#include "QTavrinOS/Transport/StrictJson.h"

namespace JsonMsg {

class JsonParser {
public:
    JsonParser() = default;
    JsonParser(const JsonParser&) = delete;
    JsonParser& operator=(const JsonParser&) = delete;

    /// Parses a NUL-terminated text through the one strict parse step (so a
    /// text nested too deep does not load). With a non-empty `msg_type`, a
    /// root whose "msg_type" member holds another string is refused. On a
    /// parse error the earlier root stays.
    bool load_json(const char* text, const std::string& msg_type = "")
    {
        return QTavrinOS::strict_json::read(text, m_doc) && take_root(msg_type);
    }

    /// As load_json, the text's strings decoded where they stand: `text`
    /// must outlive this parser's root.
    bool load_json_in_place(char* text, const std::string& msg_type = "")
    {
        return QTavrinOS::strict_json::read_in_place(text, m_doc) && take_root(msg_type);
    }

    bool is_empty() const { return m_is_empty; }
    bool is_object() const { return m_root.IsObject(); }
    bool is_array() const { return m_root.IsArray(); }
    /// The root value, null until a load succeeds.
    const rapidjson::Value& root() const { return m_root; }

    /// The root member of that name (the first of a repeated name), or null.
    const rapidjson::Value* member(const std::string& name) const { return find(name); }

    bool has_member(const std::string& name) const { return find(name) != nullptr; }
    bool has_member_string(const std::string& name) const { return holds(name, &rapidjson::Value::IsString); }
    bool has_member_bool(const std::string& name) const { return holds(name, &rapidjson::Value::IsBool); }
    bool has_member_int32(const std::string& name) const { return holds(name, &rapidjson::Value::IsInt); }
    bool has_member_uint32(const std::string& name) const { return holds(name, &rapidjson::Value::IsUint); }
    bool has_member_array(const std::string& name) const { return holds(name, &rapidjson::Value::IsArray); }

    /// Sets `out` to zero, then to the member's value when it is of T's kind.
    template <typename T> void _get_member(const char* name, T& out) const
    {
        out = T{};
        const rapidjson::Value* value = find(name);
        if (value == nullptr) {
            return;
        }
        if constexpr (std::is_same_v<T, bool>) {
            if (value->IsBool()) {
                out = value->GetBool();
            }
        } else if constexpr (std::is_same_v<T, int>) {
            if (value->IsInt()) {
                out = value->GetInt();
            }
        } else if constexpr (std::is_same_v<T, unsigned int>) {
            if (value->IsUint()) {
                out = value->GetUint();
            }
        } else if constexpr (std::is_same_v<T, unsigned long>) {
            if (value->IsUint64()) {
                out = value->GetUint64();
            }
        } else {
            static_assert(sizeof(T) == 0, "_get_member reads unsigned int, bool, unsigned long or int");
        }
    }

    /// The member's text up to its first NUL, or an empty text.
    std::string get_string(const std::string& name) const
    {
        const rapidjson::Value* value = find(name);
        return value != nullptr && value->IsString() ? std::string(value->GetString()) : std::string();
    }

    /// Replaces `out` with the member's array elements; elements of another
    /// kind than T become zero (numbers) or an empty text (strings).
    template <typename T> void get_array(const char* name, std::vector<T>& out) const
    {
        out.clear();
        const rapidjson::Value* value = find(name);
        if (value == nullptr || !value->IsArray()) {
            return;
        }
        out.reserve(value->Size());
        for (const rapidjson::Value& element : value->GetArray()) {
            out.push_back(element_as<T>(element));
        }
    }

private:
    /// Takes the parsed document as the root; refuses one of another msg_type.
    bool take_root(const std::string& msg_type)
    {
        // The root is moved out; the document's allocator keeps owning its memory.
        m_root = static_cast<rapidjson::Value&&>(m_doc);
        if (!msg_type.empty() && m_root.IsObject()) {
            const rapidjson::Value* type = find("msg_type");
            if (type != nullptr && type->IsString() &&
                std::string(type->GetString(), type->GetStringLength()) != msg_type) {
                return false;
            }
        }
        m_is_empty = false;
        return true;
    }

    const rapidjson::Value* find(const std::string& name) const
    {
        if (!m_root.IsObject()) {
            return nullptr;
        }
        for (const auto& member : m_root.GetObject()) {
            if (member.name.GetStringLength() == name.size() &&
                std::memcmp(member.name.GetString(), name.data(), name.size()) == 0) {
                return &member.value;
            }
        }
        return nullptr;
    }

    bool holds(const std::string& name, bool (rapidjson::Value::*test)() const) const
    {
        const rapidjson::Value* value = find(name);
        return value != nullptr && (value->*test)();
    }

    template <typename T> static T element_as(const rapidjson::Value& element)
    {
        if constexpr (std::is_same_v<T, unsigned int>) {
            return element.IsUint() ? element.GetUint() : 0u;
        } else if constexpr (std::is_same_v<T, double>) {
            return element.IsNumber() ? element.GetDouble() : 0.0;
        } else if constexpr (std::is_same_v<T, std::string>) {
            return element.IsString() ? std::string(element.GetString(), element.GetStringLength()) : std::string();
        } else {
            static_assert(sizeof(T) == 0, "get_array reads unsigned int, double or std::string");
        }
    }

    rapidjson::Document m_doc;
    rapidjson::Value m_root;
    bool m_is_empty = true;
};

} // namespace JsonMsg
