#pragma once
// Strict reading of JSON texts, in the manner of the JSON wrapper the service
// code was written against: a text that does not parse is a
// rabbit::parse_error; a missing member or a value of another kind is a
// rabbit::type_mismatch; an element past the end of an array is a
// std::out_of_range. The result-list parsers, the amplitude and expectation
// readers and the service's reply readers all read through these.
#include <cstddef>
#include <string>

#include <rapidjson/document.h>

#include "QTavrinOS/JsonErrors.h"

namespace QTavrinOS::strict_json {

using rapidjson::Value;

/// Parses `text` as one JSON value into `document`; rabbit::parse_error,
/// naming the fault and its offset, when the text is not JSON.
void parse(const std::string& text, rapidjson::Document& document);
/// As parse, and the root must be an object.
void parse_object(const std::string& text, rapidjson::Document& document);

const Value& member(const Value& object, const char* name);
/// The member, which must be an array.
const Value& array_member(const Value& object, const char* name);
const Value& element(const Value& array, std::size_t index);
std::size_t array_size(const Value& array);

bool as_bool(const Value& value);
std::string as_string(const Value& value);
/// An integer in the signed 32-bit range.
int as_int(const Value& value);
/// A number written with a fraction or an exponent; an integer literal is refused.
double as_double(const Value& value);
/// A floating-point number as it is; any other number only when it fits a
/// signed 32-bit integer.
double as_number(const Value& value);

} // namespace QTavrinOS::strict_json
