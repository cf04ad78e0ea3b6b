#pragma once
// A JSON document owned by a caller that has request members written into
// it. Members are appended in order and never replace one of the same name.
// It is the request-body builder's node with a root that the caller chooses.
#include <cstdint>
#include <string>

#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/JsonErrors.h"

namespace rabbit {

class document : public QTavrinOS::JsonNode {
public:
    document() = default;

    /// Makes the parsed text the root; throws parse_error and keeps the old
    /// root when the text is not JSON.
    void parse(const std::string& text);

    bool is_object() const { return m_doc.IsObject(); }
    bool is_array() const { return m_doc.IsArray(); }

    /// Appends a member to the root object; throws type_mismatch, writing
    /// nothing, when the root is not an object.
    void insert(const char* name, const std::string& value) { append(name, make(value)); }
    /// A literal text is a string member, not a bool one.
    void insert(const char* name, const char* value) { append(name, make(value)); }
    void insert(const char* name, bool value) { append(name, make(value)); }
    void insert(const char* name, std::uint64_t value) { append(name, make(value)); }

private:
    void append(const char* name, rapidjson::Value&& value);
};

} // namespace rabbit
