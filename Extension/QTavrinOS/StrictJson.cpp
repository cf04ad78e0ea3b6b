/*
 * Checked accessors over rapidjson values. parse and parse_object turn a parse failure or a
 * non-object root into rabbit exceptions. member, array_member, element and the as_ readers each
 * test a value's kind or bounds before calling rapidjson's unchecked getters, throwing
 * rabbit::type_mismatch or std::out_of_range instead. A value is reached from the root with member
 * and element, then converted by an as_ reader.
 */
#include "QTavrinOS/StrictJson.h"

#include <stdexcept>

#include <rapidjson/error/en.h>

namespace QTavrinOS::strict_json {

void parse(const std::string& text, rapidjson::Document& document)
{
    // Passing the size makes rapidjson read exactly text.size() bytes instead of stopping at the
    // first NUL character.
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) {
        throw rabbit::parse_error(std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at offset " +
                                  std::to_string(document.GetErrorOffset()));
    }
}

void parse_object(const std::string& text, rapidjson::Document& document)
{
    parse(text, document);
    if (!document.IsObject()) {
        throw rabbit::type_mismatch("result text is not a JSON object");
    }
}

const Value& member(const Value& object, const char* name)
{
    if (!object.IsObject()) {
        throw rabbit::type_mismatch(std::string("cannot take member \"") + name +
                                    "\" of a value that is not an object");
    }
    // FindMember searches linearly, so when an object holds a name twice, the first occurrence is
    // returned.
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd()) {
        throw rabbit::type_mismatch(std::string("member \"") + name + "\" is missing");
    }
    return found->value;
}

const Value& array_member(const Value& object, const char* name)
{
    const Value& found = member(object, name);
    if (!found.IsArray()) {
        throw rabbit::type_mismatch(std::string("\"") + name + "\" is not an array");
    }
    return found;
}

const Value& element(const Value& array, std::size_t index)
{
    // array_size checks the kind first, so a non-array gives type_mismatch before the range test
    // can give out_of_range.
    if (index >= array_size(array)) {
        throw std::out_of_range("array index " + std::to_string(index) + " out of range");
    }
    return array[static_cast<rapidjson::SizeType>(index)];
}

std::size_t array_size(const Value& array)
{
    if (!array.IsArray()) {
        throw rabbit::type_mismatch("value is not an array");
    }
    return array.Size();
}

bool as_bool(const Value& value)
{
    if (!value.IsBool()) {
        throw rabbit::type_mismatch("value is not a boolean");
    }
    return value.GetBool();
}

std::string as_string(const Value& value)
{
    if (!value.IsString()) {
        throw rabbit::type_mismatch("value is not a string");
    }
    return std::string(value.GetString(), value.GetStringLength());
}

int as_int(const Value& value)
{
    // rapidjson's IsInt is true only for integer literals within signed 32 bits: 3 passes, while
    // 3.0 and 3000000000 are refused.
    if (!value.IsInt()) {
        throw rabbit::type_mismatch("value is not a 32-bit integer");
    }
    return value.GetInt();
}

double as_double(const Value& value)
{
    if (!value.IsDouble()) {
        throw rabbit::type_mismatch("value is not a floating-point number");
    }
    return value.GetDouble();
}

// For example, 2.5 gives 2.5 and 5 gives 5.0, but 3000000000, an integer outside signed 32 bits,
// throws type_mismatch.
double as_number(const Value& value)
{
    if (value.IsDouble()) {
        return value.GetDouble();
    }
    if (value.IsInt()) {
        return value.GetInt();
    }
    throw rabbit::type_mismatch("value is not a number");
}

} // namespace QTavrinOS::strict_json
