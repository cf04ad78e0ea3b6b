/*
 * Parses into a scratch document before taking its root, and appends members only to an object
 * root, throwing type_mismatch before writing anything otherwise.
 */
#include "QTavrinOS/Transport/RabbitDocument.h"

#include "QTavrinOS/Transport/StrictJson.h"

namespace rabbit {

void document::parse(const std::string& text)
{
    rapidjson::Document parsed;
    QTavrinOS::strict_json::parse(text, parsed);
    // If parsing throws, this swap is never reached, so the old root stays.
    m_doc.Swap(parsed);
}

void document::append(const char* name, rapidjson::Value&& value)
{
    if (!m_doc.IsObject()) {
        throw type_mismatch(std::string("cannot add member \"") + name + "\": the root is not an object");
    }
    // Copies the name into the document's allocator, so the caller's text need not outlive the
    // call.
    rapidjson::Value key(name, allocator());
    m_doc.AddMember(key, value, allocator());
}

} // namespace rabbit
