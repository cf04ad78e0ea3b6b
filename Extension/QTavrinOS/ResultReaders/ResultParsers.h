#pragma once
// Readers that turn the service's result texts into maps and values.
//
// The reply readers (leading underscore, and parser_expectation_result_vec)
// take a parsed result reply, either the result message of the TCP channel or
// a task-state query reply, and return the reply's "errCode" unless the
// result itself is unreadable. They have the shape a synchronous run expects
// of its result parser. The text parsers take result texts as a task-state
// query hands them over. Every reader appends: nothing already in the
// caller's map or list is cleared, and within one map the first value of a
// repeated key wins.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "QTavrinOS/Common/ErrorCode.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace QTavrinOS {

using ProbabilityMap = std::map<std::string, double>;
using CountMap = std::map<std::string, std::size_t>;

/// The outcomes of one result text once its pairs have been checked: its
/// "key" and "value" arrays, paired by position, in the text's order. It
/// refers into the parsed document, which must outlive it.
class OutcomePairs {
public:
    OutcomePairs() = default;
    OutcomePairs(const rapidjson::Value& keys, const rapidjson::Value& values) : m_keys(&keys), m_values(&values) {}

    std::size_t size() const { return m_keys == nullptr ? 0 : m_keys->Size(); }
    std::string_view key(std::size_t i) const
    {
        const rapidjson::Value& key = (*m_keys)[static_cast<rapidjson::SizeType>(i)];
        return {key.GetString(), key.GetStringLength()};
    }
    /// Any JSON number, as a double.
    double probability(std::size_t i) const { return value(i).GetDouble(); }
    /// A shot count; rabbit::type_mismatch when the number is negative.
    std::size_t count(std::size_t i) const;

private:
    const rapidjson::Value& value(std::size_t i) const { return (*m_values)[static_cast<rapidjson::SizeType>(i)]; }

    const rapidjson::Value* m_keys = nullptr;
    const rapidjson::Value* m_values = nullptr;
};

/// The kind of number every value of a result text holds.
enum class OutcomeKind { probability, count };

/// What a reader does with each result text's checked pairs, for callers that
/// build another kind of map.
using OnPairs = std::function<void(const OutcomePairs&)>;

/// A caller's own reading of one result text of a reply, tried before the
/// reader's: true when it has read the whole text (and done with it what
/// on_text would have done), false to leave the text to the reader. It sees
/// the text to its full length, NULs included; the reader stops at a NUL.
using TakeText = std::function<bool(std::string_view text)>;

// --- reply readers -----------------------------------------------------------

/// "taskResult" (one result text or an array of them) into one map, then the
/// time report on standard output. 3 for a missing, mistyped or unreadable
/// "taskResult".
ErrorCode _parser_probability_result(JsonMsg::JsonParser& reply, ProbabilityMap& result);

/// One map per "taskResult" element. A non-zero "errCode" is reported on
/// standard output ("Task error! errCode: ...") and the results still read.
ErrorCode _parser_probability_result_vec(JsonMsg::JsonParser& reply, std::vector<ProbabilityMap>& result);
/// The same reading, reports and code, with each element's pairs handed to
/// `on_text` in order instead of being put into a map; an element that
/// `take_text` takes is not read again.
ErrorCode read_probability_result_vec(JsonMsg::JsonParser& reply, const OnPairs& on_text,
                                      const TakeText& take_text = nullptr);

/// One count map per "probCount" element.
ErrorCode _parser_prob_count_result_vec(JsonMsg::JsonParser& reply, std::vector<CountMap>& result);

/// The whole reply back as compact JSON text (empty for a scalar or null root).
ErrorCode _parser_task_result_json(JsonMsg::JsonParser& reply, std::string& result);

/// The values of "taskResult", an array of decimal texts matching
/// -?\d+\.\d+ as a whole. A text that does not match, or whose value is
/// beyond the largest double, is skipped and makes the result UNDEFINED_ERROR;
/// the others are still read.
ErrorCode parser_expectation_result_vec(JsonMsg::JsonParser& reply, std::vector<double>& result);

/// The time report of a finished task on standard output: a header line and
/// one line per timing member the reply holds.
void print_task_time_info(const JsonMsg::JsonParser& reply);

// --- text parsers --------------------------------------------------------------

/// Lenient one-text parser: pairs "key" and "value" when both are arrays of
/// the same non-zero length (numbers of any form). False only for text that
/// is not JSON; malformed content leaves the map untouched.
bool parse_task_result(const std::string& result_str, ProbabilityMap& result);
/// The pairs the lenient one-text parser inserts, read into `document`: false (after the same log line)
/// for text that is not JSON; no pairs for content of another shape.
bool read_probability_pairs(std::string_view result_str, rapidjson::Document& document, OutcomePairs& pairs);

/// Strict list parsers: each text needs "key" and "value" arrays of equal
/// size; probabilities must be floating-point literals, counts integers in
/// the signed 32-bit range. False after "key and value is mismatch!" or
/// "key or value is wrong type!"; rabbit::parse_error for a text that is not
/// JSON, rabbit::type_mismatch for a missing array or a negative count.
bool parse_task_result(const std::vector<std::string>& result_str, std::vector<ProbabilityMap>& result);
bool parse_task_result(const std::vector<std::string>& result_str, std::vector<CountMap>& result);
/// The strict list parsers' reading, with each text's checked pairs handed to
/// `on_text` in list order instead of being put into a map. The same false
/// results and exceptions; on_text has seen the texts before the failing one.
bool read_strict_result_texts(const std::vector<std::string>& result_str, OutcomeKind kind, const OnPairs& on_text);

/// Density matrix text: an array of {"r": re, "i": im} objects, one map each.
bool parse_qst_density(const std::string& text, std::vector<ProbabilityMap>& result);

/// Fidelity text read as std::stod finds its number, to the nearest double;
/// false and `result` untouched when no number can be read or it is beyond
/// the largest double.
bool parse_qst_fidelity(const std::string& text, double& result);

} // namespace QTavrinOS
