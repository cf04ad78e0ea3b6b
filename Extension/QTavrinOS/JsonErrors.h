#pragma once
// The exceptions of the strict JSON readers (the result-list parsers and the
// amplitude readers): a text that does not parse, and a value of the wrong
// kind. Both are std::exception, so every caller that catches those sees them.
// Also the strict readers' parse step.
#include <stdexcept>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace rabbit {

class parse_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class type_mismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace rabbit

namespace QTavrinOS {

/// Parses `text` as one JSON value into `document`; rabbit::parse_error,
/// naming the fault and its offset, when the text is not JSON.
inline void parse_or_throw(const std::string& text, rapidjson::Document& document)
{
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) {
        throw rabbit::parse_error(std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at offset " +
                                  std::to_string(document.GetErrorOffset()));
    }
}

} // namespace QTavrinOS
