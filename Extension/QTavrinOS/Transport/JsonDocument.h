#pragma once
// Small builder of JSON texts for request bodies. Members and elements keep
// the order in which they are added, and a member name may be added twice:
// the service reads the bodies as written, repeated names included.
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace QTavrinOS {

/// Compact JSON text of a value: no white space, doubles in the shortest form
/// that reads back exactly.
std::string compact_json(const rapidjson::Value& value);

class JsonNode {
public:
    JsonNode(const JsonNode&) = delete;
    JsonNode& operator=(const JsonNode&) = delete;
    JsonNode(JsonNode&&) = default;
    JsonNode& operator=(JsonNode&&) = default;

    std::string str() const { return compact_json(m_doc); }
    const rapidjson::Value& value() const { return m_doc; }

protected:
    JsonNode() = default;
    using Allocator = rapidjson::Document::AllocatorType;

    Allocator& allocator() { return m_doc.GetAllocator(); }
    rapidjson::Value make(const std::string& text) { return rapidjson::Value(text.data(), text.size(), allocator()); }
    rapidjson::Value make(const char* text) { return rapidjson::Value(text, allocator()); }
    rapidjson::Value make(bool flag) { return rapidjson::Value(flag); }
    rapidjson::Value make(int number) { return rapidjson::Value(number); }
    rapidjson::Value make(unsigned int number) { return rapidjson::Value(number); }
    rapidjson::Value make(std::uint64_t number) { return rapidjson::Value(number); }
    rapidjson::Value make(double number) { return rapidjson::Value(number); }
    rapidjson::Value make(const JsonNode& node) { return rapidjson::Value(node.m_doc, allocator()); }
    template <typename T> rapidjson::Value make(const std::vector<T>& elements)
    {
        rapidjson::Value array(rapidjson::kArrayType);
        array.Reserve(static_cast<rapidjson::SizeType>(elements.size()), allocator());
        for (const T& element : elements) {
            array.PushBack(make(element), allocator());
        }
        return array;
    }

    rapidjson::Document m_doc;
};

class JsonArray : public JsonNode {
public:
    JsonArray() { m_doc.SetArray(); }

    template <typename T> JsonArray& push_back(const T& element)
    {
        m_doc.PushBack(make(element), allocator());
        return *this;
    }
    std::size_t size() const { return m_doc.Size(); }
    bool empty() const { return m_doc.Empty(); }
};

class JsonObject : public JsonNode {
public:
    JsonObject() { m_doc.SetObject(); }

    /// Appends a member without looking for an earlier one of the same name.
    template <typename T> JsonObject& add(const char* name, const T& member_value)
    {
        rapidjson::Value key(name, allocator());
        m_doc.AddMember(key, make(member_value), allocator());
        return *this;
    }
};

} // namespace QTavrinOS
