/*
 * Turns a JSON value into compact text with a rapidjson writer; JsonNode::str uses this for
 * request bodies.
 */
#include "QTavrinOS/Transport/JsonDocument.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace QTavrinOS {

std::string compact_json(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace QTavrinOS
