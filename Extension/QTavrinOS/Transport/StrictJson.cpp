#include "QTavrinOS/Transport/StrictJson.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "Utils/DecimalReading.h"

namespace QTavrinOS::strict_json {

namespace {

/// The recursive parse: as fast as the parse of the service's large results
/// must be (the iterative one takes about a third longer on them), and safe
/// with the depth bound below, which stops it after at most kMaxNestingDepth
/// levels of recursion (about 100 KB of stack in an unoptimised build).
/// Numbers come as their text and are read here, correctly rounded, as the
/// interpreter reads them: RapidJSON's default reading misses the last bit of
/// about a third of the values that carry 17 significant digits, and its
/// full-precision reading overflows and reads outside its tables on long
/// digit runs.
constexpr unsigned kParseFlags = rapidjson::kParseDefaultFlags | rapidjson::kParseNumbersAsStringsFlag;

/// Hands a number's text on as RapidJSON would have read it: an integer
/// literal that fits 32 or 64 bits as such an integer, any other number as
/// the double nearest its value (the infinity of its sign beyond the largest
/// double, as RapidJSON's own reading gives it; the literals that RapidJSON
/// refuses as too big never get here).
bool add_number(rapidjson::Document& document, std::string_view literal)
{
    const char* const first = literal.data();
    const char* const last = first + literal.size();
    if (literal.find_first_of(".eE") == std::string_view::npos) {
        if (literal.front() == '-') {
            std::int64_t whole = 0;
            if (std::from_chars(first, last, whole).ec == std::errc()) {
                return whole >= std::numeric_limits<std::int32_t>::min() ? document.Int(static_cast<int>(whole))
                                                                         : document.Int64(whole);
            }
        } else {
            std::uint64_t whole = 0;
            if (std::from_chars(first, last, whole).ec == std::errc()) {
                return whole <= std::numeric_limits<std::uint32_t>::max() ? document.Uint(static_cast<unsigned>(whole))
                                                                          : document.Uint64(whole);
            }
        }
    }
    double value = 0.0;
    Utils::read_nearest_double(first, last, value);
    return document.Double(value);
}

/// Passes the parser's events on to the document that is being built and
/// stops the parse at the first array or object beyond the depth bound.
class DepthBoundHandler {
public:
    explicit DepthBoundHandler(rapidjson::Document& document) : m_document(document) {}

    bool Null() { return m_document.Null(); }
    bool Bool(bool b) { return m_document.Bool(b); }
    bool Int(int i) { return m_document.Int(i); }
    bool Uint(unsigned i) { return m_document.Uint(i); }
    bool Int64(int64_t i) { return m_document.Int64(i); }
    bool Uint64(uint64_t i) { return m_document.Uint64(i); }
    bool Double(double d) { return m_document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/)
    {
        return add_number(m_document, std::string_view(text, length));
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_document.Key(text, length, copy); }
    bool StartObject() { return enter() && m_document.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --m_depth;
        return m_document.EndObject(members);
    }
    bool StartArray() { return enter() && m_document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --m_depth;
        return m_document.EndArray(elements);
    }

    bool too_deep() const { return m_too_deep; }

private:
    bool enter()
    {
        m_too_deep = ++m_depth > kMaxNestingDepth;
        return !m_too_deep;
    }

    rapidjson::Document& m_document;
    unsigned m_depth = 0;
    bool m_too_deep = false;
};

/// Parses the stream into the document; the document's earlier value stays
/// unless the whole text parses.
template <unsigned flags = kParseFlags, typename Stream>
bool read_stream(Stream& stream, rapidjson::Document& document, ParseFailure* failure)
{
    rapidjson::Reader reader;
    bool too_deep = false;
    auto generate = [&](rapidjson::Document& target) {
        DepthBoundHandler handler(target);
        const bool parsed = !reader.Parse<flags>(stream, handler).IsError();
        too_deep = handler.too_deep();
        return parsed;
    };
    document.Populate(generate);
    if (!reader.HasParseError()) {
        return true;
    }
    if (failure != nullptr) {
        *failure = {reader.GetParseErrorCode(), reader.GetErrorOffset(), too_deep};
    }
    return false;
}

} // namespace

std::string ParseFailure::message() const
{
    const std::string what =
        too_deep ? "Arrays and objects nested deeper than " + std::to_string(kMaxNestingDepth) + " levels."
                 : std::string(rapidjson::GetParseError_En(code));
    return what + " at offset " + std::to_string(offset);
}

bool read(const char* text, std::size_t length, rapidjson::Document& document, ParseFailure* failure)
{
    rapidjson::MemoryStream bytes(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
    return read_stream(stream, document, failure);
}

bool read(const char* text, rapidjson::Document& document, ParseFailure* failure)
{
    rapidjson::StringStream stream(text);
    return read_stream(stream, document, failure);
}

bool read_in_place(char* text, rapidjson::Document& document, ParseFailure* failure)
{
    rapidjson::InsituStringStream stream(text);
    return read_stream<kParseFlags | rapidjson::kParseInsituFlag>(stream, document, failure);
}

void parse(const std::string& text, rapidjson::Document& document)
{
    ParseFailure failure;
    if (!read(text.data(), text.size(), document, &failure)) {
        throw rabbit::parse_error(failure.message());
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
