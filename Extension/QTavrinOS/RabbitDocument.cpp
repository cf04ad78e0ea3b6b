/*
 * Parses text into the root and appends named members to it, turning rapidjson failures into this
 * library's exceptions.
 */
#include "QTavrinOS/RabbitDocument.h"

#include <rapidjson/error/en.h>

namespace rabbit {

void document::parse(const std::string& text)
{
    rapidjson::Document parsed;
    parsed.Parse(text.data(), text.size());
    if (parsed.HasParseError()) {
        throw parse_error(rapidjson::GetParseError_En(parsed.GetParseError()));
    }
    // Swapping only after a clean parse leaves the old root untouched on error.
    m_doc.Swap(parsed);
}

void document::append(const char* name, rapidjson::Value&& value)
{
    if (!m_doc.IsObject()) {
        throw type_mismatch(std::string("cannot add member \"") + name + "\": the root is not an object");
    }
    rapidjson::Value key(name, allocator());
    m_doc.AddMember(key, value, allocator());
}

} // namespace rabbit
