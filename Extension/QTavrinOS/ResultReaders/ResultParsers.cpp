#include "QTavrinOS/ResultReaders/ResultParsers.h"

#include <cctype>
#include <iostream>
#include <stdexcept>
#include <type_traits>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/StrictJson.h"
#include "Utils/DecimalReading.h"

namespace QTavrinOS {
namespace {

using rapidjson::Value;

/// "errCode" as an unsigned 32-bit number: 0 when absent or beyond that
/// range, JSON_FIELD_ERROR when it is no integer.
ErrorCode read_reply_code(const JsonMsg::JsonParser& reply)
{
    return reply_error_code(reply, CodeWidth::uint32);
}

/// The lower-case member when the root has it (of any type), else its
/// capitalised twin.
const Value* twin_member(const JsonMsg::JsonParser& parser, const char* lower, const char* upper)
{
    const Value* member = parser.member(lower);
    return member != nullptr ? member : parser.member(upper);
}

/// The map's value of position `i` of checked pairs.
template <typename Mapped> Mapped outcome_value(const OutcomePairs& pairs, std::size_t i)
{
    if constexpr (std::is_same_v<Mapped, double>) {
        return pairs.probability(i);
    } else {
        return pairs.count(i);
    }
}

/// Inserts the pairs in their order; the first value of a repeated key wins.
/// The service sends its keys in ascending order: hinted at the end, each key
/// goes in behind the largest one without a search from the root (a key out
/// of order costs the ordinary search).
template <typename Map> void insert_pairs(const OutcomePairs& pairs, Map& map)
{
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        map.emplace_hint(map.end(), pairs.key(i), outcome_value<typename Map::mapped_type>(pairs, i));
    }
}

/// The value kinds of the reply readers: probabilities of any number form,
/// counts that are non-negative integers.
struct ProbabilityValue {
    static bool accepts(const Value& value) { return value.IsNumber(); }
};

struct CountValue {
    static bool accepts(const Value& value) { return value.IsUint64(); }
};

/// Reads one result text ("key"/"Key" and "value"/"Value" arrays) and hands
/// its pairs to `on_text` (none for a text without a key array). Nothing is
/// handed on from a text whose pairs are malformed: a key that is not a
/// string, a value of the wrong kind, or a value list of another length than
/// the key list (a "value" that is no array lists none).
template <typename ValueKind> ErrorCode read_result_text(const char* text, const OnPairs& on_text)
{
    JsonMsg::JsonParser parser;
    if (!parser.load_json(text)) {
        return ErrorCode::JSON_FIELD_ERROR;
    }
    const Value* keys = twin_member(parser, "key", "Key");
    if (keys == nullptr || !keys->IsArray()) {
        on_text(OutcomePairs());
        return ErrorCode::NO_ERROR_FOUND;
    }
    const Value* values = twin_member(parser, "value", "Value");
    const rapidjson::SizeType value_count = values != nullptr && values->IsArray() ? values->Size() : 0;
    if (value_count != keys->Size()) {
        TAVRIN_LOG(ERROR, "Result json error: < key and value counts differ >!!");
        return ErrorCode::JSON_FIELD_ERROR;
    }
    if (keys->Empty()) {
        on_text(OutcomePairs()); // "value" may be missing
        return ErrorCode::NO_ERROR_FOUND;
    }
    for (rapidjson::SizeType i = 0; i < keys->Size(); ++i) {
        if (!(*keys)[i].IsString() || !ValueKind::accepts((*values)[i])) {
            TAVRIN_LOG(ERROR, "Result json error: < key or value of the wrong kind >!!");
            return ErrorCode::JSON_FIELD_ERROR;
        }
    }
    on_text(OutcomePairs(*keys, *values));
    return ErrorCode::NO_ERROR_FOUND;
}

/// Reads every element of the reply's array member `name` (result texts), in
/// order, up to the first that cannot be read.
template <typename ValueKind>
ErrorCode read_result_list(const JsonMsg::JsonParser& reply, const char* name, const OnPairs& on_text,
                           const TakeText& take_text = nullptr)
{
    const Value* texts = reply.member(name);
    if (texts == nullptr || !texts->IsArray()) {
        return ErrorCode::NO_ERROR_FOUND;
    }
    for (const Value& text : texts->GetArray()) {
        if (!text.IsString()) {
            TAVRIN_LOG(ERROR, "Result json error: < In value: ", name, " no string >!!");
            return ErrorCode::JSON_FIELD_ERROR;
        }
        if (take_text && take_text({text.GetString(), text.GetStringLength()})) {
            continue;
        }
        const ErrorCode read = read_result_text<ValueKind>(text.GetString(), on_text);
        if (read != ErrorCode::NO_ERROR_FOUND) {
            return read;
        }
    }
    return ErrorCode::NO_ERROR_FOUND;
}

/// Puts every text's pairs into a map of its own, appended to `result`.
template <typename Map> OnPairs appending_maps(std::vector<Map>& result)
{
    return [&result](const OutcomePairs& pairs) {
        Map map;
        insert_pairs(pairs, map);
        result.push_back(std::move(map));
    };
}

/// Puts every text's pairs into `result`.
OnPairs inserting_into(ProbabilityMap& result)
{
    return [&result](const OutcomePairs& pairs) { insert_pairs(pairs, result); };
}

void report_task_error(const JsonMsg::JsonParser& reply, ErrorCode code)
{
    TAVRIN_LOG(INFO, "Task error! errCode: ", to_int(code));
    std::string line = "Task error! errCode: " + std::to_string(to_int(code));
    if (reply.has_member("errInfo")) {
        const std::string info = reply.get_string("errInfo");
        TAVRIN_LOG(INFO, "errInfo: ", info);
        line += "errInfo: " + mask_secrets(info);
    }
    std::cout << line << std::endl;
}

/// Checks position `i` of a strict result text: a string key and, for
/// probabilities, a number written with a fraction or an exponent, for counts
/// an integer in the signed 32-bit range. A negative count passes the check
/// but cannot be read as a count: it throws, as reading it would.
bool strict_pair_fits(const Value& key, const Value& value, OutcomeKind kind)
{
    const bool fits = key.IsString() && (kind == OutcomeKind::probability ? value.IsDouble() : value.IsInt());
    if (fits && kind == OutcomeKind::count && !value.IsUint64()) {
        throw rabbit::type_mismatch("a count is negative");
    }
    return fits;
}

/// The digits from `i` on; the index past them.
std::size_t skip_digits(const std::string& text, std::size_t i)
{
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

/// A text of the form -?\d+\.\d+ as a whole, whose value a double holds.
/// Scanned by hand: a matcher that recurses with the text's length must not
/// see a text from the service.
bool read_plain_decimal(const std::string& text, double& value)
{
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    const std::size_t integer_end = skip_digits(text, i);
    if (integer_end == i || integer_end >= text.size() || text[integer_end] != '.') {
        return false;
    }
    const std::size_t fraction_end = skip_digits(text, integer_end + 1);
    if (fraction_end == integer_end + 1 || fraction_end != text.size()) {
        return false;
    }
    double read = 0.0;
    const auto [end, error] = Utils::read_nearest_double(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false; // beyond the largest double
    }
    value = read;
    return true;
}

} // namespace

void print_task_time_info(const JsonMsg::JsonParser& reply)
{
    static const char* const kTimings[] = {"aioExecuteTime", "queueTime", "compileTime", "totalTime"};
    std::cout << "------------------- get time info ---------------------------" << std::endl;
    for (const char* name : kTimings) {
        if (reply.has_member(name)) {
            unsigned long value = 0;
            reply._get_member(name, value);
            std::cout << name << ": " << value << std::endl;
        }
    }
}

ErrorCode _parser_probability_result(JsonMsg::JsonParser& reply, ProbabilityMap& result)
{
    const ErrorCode code = read_reply_code(reply);
    const Value* task_result = reply.member("taskResult");
    if (task_result != nullptr && task_result->IsString()) {
        const ErrorCode read = read_result_text<ProbabilityValue>(task_result->GetString(), inserting_into(result));
        if (read != ErrorCode::NO_ERROR_FOUND) {
            return read;
        }
    } else if (task_result != nullptr && task_result->IsArray()) {
        for (const Value& text : task_result->GetArray()) {
            if (!text.IsString()) {
                TAVRIN_LOG(ERROR, "Result json error: < In value: taskResult no string >!!");
                return ErrorCode::JSON_FIELD_ERROR;
            }
            const ErrorCode read = read_result_text<ProbabilityValue>(text.GetString(), inserting_into(result));
            if (read != ErrorCode::NO_ERROR_FOUND) {
                return read;
            }
        }
    } else {
        TAVRIN_LOG(ERROR, "Result json error: < Not string or array >!!");
        return ErrorCode::JSON_FIELD_ERROR;
    }
    print_task_time_info(reply);
    return code;
}

ErrorCode _parser_probability_result_vec(JsonMsg::JsonParser& reply, std::vector<ProbabilityMap>& result)
{
    return read_probability_result_vec(reply, appending_maps(result));
}

ErrorCode read_probability_result_vec(JsonMsg::JsonParser& reply, const OnPairs& on_text, const TakeText& take_text)
{
    const ErrorCode code = read_reply_code(reply);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        report_task_error(reply, code);
    }
    const ErrorCode read = read_result_list<ProbabilityValue>(reply, "taskResult", on_text, take_text);
    return read != ErrorCode::NO_ERROR_FOUND ? read : code;
}

ErrorCode _parser_prob_count_result_vec(JsonMsg::JsonParser& reply, std::vector<CountMap>& result)
{
    const ErrorCode code = read_reply_code(reply);
    const ErrorCode read = read_result_list<CountValue>(reply, "probCount", appending_maps(result));
    return read != ErrorCode::NO_ERROR_FOUND ? read : code;
}

ErrorCode _parser_task_result_json(JsonMsg::JsonParser& reply, std::string& result)
{
    try {
        const Value& root = reply.root();
        if (!root.IsObject() && !root.IsArray()) {
            result.clear();
            return ErrorCode::NO_ERROR_FOUND;
        }
        result = compact_json(root);
        return ErrorCode::NO_ERROR_FOUND;
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "Catch json exception", error.what());
        return ErrorCode::JSON_FIELD_ERROR;
    }
}

ErrorCode parser_expectation_result_vec(JsonMsg::JsonParser& reply, std::vector<double>& result)
{
    ErrorCode code = read_reply_code(reply);
    if (!reply.has_member("taskResult")) {
        return code;
    }
    std::vector<std::string> texts;
    reply.get_array("taskResult", texts);
    for (const std::string& text : texts) {
        double value = 0.0;
        if (read_plain_decimal(text, value)) {
            result.push_back(value);
        } else {
            TAVRIN_LOG(INFO, "Invalid value: ", text, " for expectation");
            code = ErrorCode::UNDEFINED_ERROR;
        }
    }
    return code;
}

std::size_t OutcomePairs::count(std::size_t i) const
{
    if (!value(i).IsUint64()) {
        throw rabbit::type_mismatch("a count is negative");
    }
    return static_cast<std::size_t>(value(i).GetUint64());
}

bool read_probability_pairs(std::string_view result_str, rapidjson::Document& document, OutcomePairs& pairs)
{
    pairs = OutcomePairs();
    if (!strict_json::read(result_str.data(), result_str.size(), document)) {
        TAVRIN_LOG(ERROR, "Error: Failed to parse str: ", result_str);
        return false;
    }
    if (!document.IsObject()) {
        return true;
    }
    const auto keys = document.FindMember("key");
    const auto values = document.FindMember("value");
    if (keys == document.MemberEnd() || values == document.MemberEnd() || !keys->value.IsArray() ||
        !values->value.IsArray() || keys->value.Empty() || keys->value.Size() != values->value.Size()) {
        return true;
    }
    const Value& key_list = keys->value;
    const Value& value_list = values->value;
    for (rapidjson::SizeType i = 0; i < key_list.Size(); ++i) {
        if (!key_list[i].IsString() || !value_list[i].IsNumber()) {
            return true; // malformed content: no pairs
        }
    }
    pairs = OutcomePairs(key_list, value_list);
    return true;
}

bool parse_task_result(const std::string& result_str, ProbabilityMap& result)
{
    rapidjson::Document document;
    OutcomePairs pairs;
    if (!read_probability_pairs(result_str, document, pairs)) {
        return false;
    }
    insert_pairs(pairs, result);
    return true;
}

bool read_strict_result_texts(const std::vector<std::string>& result_str, OutcomeKind kind, const OnPairs& on_text)
{
    for (const std::string& text : result_str) {
        rapidjson::Document document;
        strict_json::parse_object(text, document);
        const Value& keys = strict_json::array_member(document, "key");
        const Value& values = strict_json::array_member(document, "value");
        if (keys.Size() != values.Size()) {
            TAVRIN_LOG(ERROR, "key and value is mismatch!");
            return false;
        }
        for (rapidjson::SizeType i = 0; i < keys.Size(); ++i) {
            if (!strict_pair_fits(keys[i], values[i], kind)) {
                TAVRIN_LOG(ERROR, "key or value is wrong type!");
                return false;
            }
        }
        on_text(OutcomePairs(keys, values));
    }
    return true;
}

bool parse_task_result(const std::vector<std::string>& result_str, std::vector<ProbabilityMap>& result)
{
    return read_strict_result_texts(result_str, OutcomeKind::probability, appending_maps(result));
}

bool parse_task_result(const std::vector<std::string>& result_str, std::vector<CountMap>& result)
{
    return read_strict_result_texts(result_str, OutcomeKind::count, appending_maps(result));
}

bool parse_qst_density(const std::string& text, std::vector<ProbabilityMap>& result)
{
    try {
        rapidjson::Document document;
        if (!strict_json::read(text.data(), text.size(), document) || !document.IsArray()) {
            throw std::runtime_error("result is not Array");
        }
        for (const Value& element : document.GetArray()) {
            if (!element.IsObject()) {
                throw std::runtime_error("json is not legal!");
            }
            const auto real = element.FindMember("r");
            const auto imag = element.FindMember("i");
            if (real == element.MemberEnd() || imag == element.MemberEnd()) {
                throw std::runtime_error("json has no member r or i");
            }
            if (!real->value.IsNumber() || !imag->value.IsNumber()) {
                throw std::runtime_error("json is not legal!");
            }
            result.push_back({{"r", real->value.GetDouble()}, {"i", imag->value.GetDouble()}});
        }
        return true;
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "Exception happended: ", error.what());
        return false;
    }
}

bool parse_qst_fidelity(const std::string& text, double& result)
{
    try {
        result = Utils::stod_nearest(text);
        return true;
    } catch (const std::exception& error) { // std::invalid_argument or std::out_of_range, both "stod"
        TAVRIN_LOG(ERROR, "Exception happended: ", error.what());
        return false;
    }
}

} // namespace QTavrinOS
