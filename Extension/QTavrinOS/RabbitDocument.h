#pragma once
// A JSON document owned by a caller that has request members written into
// it. Members are appended in order and never replace one of the same name.
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "QTavrinOS/JsonErrors.h"

namespace rabbit {

class document {
public:
    document() = default;
    document(const document&) = delete;
    document& operator=(const document&) = delete;

    /// Makes the parsed text the root; throws parse_error and keeps the old
    /// root when the text is not JSON.
    void parse(const std::string& text);

    bool is_object() const { return m_doc.IsObject(); }
    bool is_array() const { return m_doc.IsArray(); }

    /// Appends a member to the root object; throws type_mismatch, writing
    /// nothing, when the root is not an object.
    void insert(const char* name, const std::string& value);
    /// A literal text is a string member, not a bool one.
    void insert(const char* name, const char* value) { insert(name, std::string(value)); }
    void insert(const char* name, bool value);
    void insert(const char* name, std::uint64_t value);

    /// Compact JSON text of the root.
    std::string str() const;
    const rapidjson::Value& value() const { return m_doc; }

private:
    void append(const char* name, rapidjson::Value&& value);

    rapidjson::Document m_doc;
};

} // namespace rabbit
