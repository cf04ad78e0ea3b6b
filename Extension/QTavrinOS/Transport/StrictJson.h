#pragma once
// Strict reading of JSON texts, in the manner of the JSON wrapper the service
// code was written against: a text that does not parse is a
// rabbit::parse_error; a missing member or a value of another kind is a
// rabbit::type_mismatch; an element past the end of an array is a
// std::out_of_range. The result-list parsers, the amplitude and expectation
// readers and the service's reply readers all read through these.
//
// `read` is the one parse step of every JSON text that comes from outside
// (replies, result messages, result texts, the caller's parameter texts): a
// text nested deeper than kMaxNestingDepth is refused as soon as the parse
// reaches that depth, so that neither the parse, whose recursion the bound
// stops, nor a later walk of the parsed value (writing it back, copying it)
// can exhaust the stack.
#include <cstddef>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/error/error.h>

#include "QTavrinOS/Transport/JsonErrors.h"

namespace QTavrinOS::strict_json {

using rapidjson::Value;

/// Deepest nesting of arrays and objects a parsed text may have. The
/// service's texts nest a few levels; a thousand-fold nested text is hostile.
inline constexpr unsigned kMaxNestingDepth = 512;

/// Why a text did not parse.
struct ParseFailure {
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
    std::size_t offset = 0;
    bool too_deep = false;

    /// "<what went wrong> at offset <n>".
    std::string message() const;
};

/// Parses the `length` bytes at `text` as one strict JSON value into
/// `document`. False, with `document` as it was and the reason in `failure`
/// when one is given, for a text that is not JSON or nests too deep.
bool read(const char* text, std::size_t length, rapidjson::Document& document, ParseFailure* failure = nullptr);
/// The same for a NUL-terminated text: it ends at its first NUL.
bool read(const char* text, rapidjson::Document& document, ParseFailure* failure = nullptr);
/// The same, its strings decoded where they stand in `text`: the document's
/// strings point into `text`, which must outlive it. For large texts: their
/// strings are neither gathered aside nor copied.
bool read_in_place(char* text, rapidjson::Document& document, ParseFailure* failure = nullptr);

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
