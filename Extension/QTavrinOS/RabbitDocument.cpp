#include "QTavrinOS/RabbitDocument.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace rabbit {

void document::parse(const std::string& text)
{
    rapidjson::Document parsed;
    parsed.Parse(text.data(), text.size());
    if (parsed.HasParseError()) {
        throw parse_error(rapidjson::GetParseError_En(parsed.GetParseError()));
    }
    m_doc.Swap(parsed);
}

void document::append(const char* name, rapidjson::Value&& value)
{
    if (!m_doc.IsObject()) {
        throw type_mismatch(std::string("cannot add member \"") + name + "\": the root is not an object");
    }
    rapidjson::Value key(name, m_doc.GetAllocator());
    m_doc.AddMember(key, value, m_doc.GetAllocator());
}

void document::insert(const char* name, const std::string& value)
{
    append(name, rapidjson::Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), m_doc.GetAllocator()));
}

void document::insert(const char* name, bool value)
{
    append(name, rapidjson::Value(value));
}

void document::insert(const char* name, std::uint64_t value)
{
    append(name, rapidjson::Value(value));
}

std::string document::str() const
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    m_doc.Accept(writer);
    return std::string(text.GetString(), text.GetSize());
}

} // namespace rabbit
