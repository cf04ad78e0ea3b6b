/*
 * Writes the node's document as compact JSON text through a RapidJSON writer and returns it as a
 * string.
 */
#include "QTavrinOS/JsonDocument.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace QTavrinOS {

std::string JsonNode::str() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    m_doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace QTavrinOS
