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
#include <map>
#include <string>
#include <vector>

#include "QTavrinOS/ErrorCode.h"
#include "QTavrinOS/JsonParser.h"

namespace QTavrinOS {

using ProbabilityMap = std::map<std::string, double>;
using CountMap = std::map<std::string, std::size_t>;

// --- reply readers -----------------------------------------------------------

/// "taskResult" (one result text or an array of them) into one map, then the
/// time report on standard output. 3 for a missing, mistyped or unreadable
/// "taskResult".
ErrorCode _parser_probability_result(JsonMsg::JsonParser& reply, ProbabilityMap& result);

/// One map per "taskResult" element. A non-zero "errCode" is reported on
/// standard output ("Task error! errCode: ...") and the results still read.
ErrorCode _parser_probability_result_vec(JsonMsg::JsonParser& reply, std::vector<ProbabilityMap>& result);

/// One count map per "probCount" element.
ErrorCode _parser_prob_count_result_vec(JsonMsg::JsonParser& reply, std::vector<CountMap>& result);

/// The whole reply back as compact JSON text (empty for a scalar or null root).
ErrorCode _parser_task_result_json(JsonMsg::JsonParser& reply, std::string& result);

/// The values of "taskResult", an array of decimal texts matching
/// -?\d+\.\d+ as a whole. A text that does not match, or whose value is
/// beyond a double's range, is skipped and makes the result UNDEFINED_ERROR;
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

/// Strict list parsers: each text needs "key" and "value" arrays of equal
/// size; probabilities must be floating-point literals, counts integers in
/// the signed 32-bit range. False after "key and value is mismatch!" or
/// "key or value is wrong type!"; rabbit::parse_error for a text that is not
/// JSON, rabbit::type_mismatch for a missing array or a negative count.
bool parse_task_result(const std::vector<std::string>& result_str, std::vector<ProbabilityMap>& result);
bool parse_task_result(const std::vector<std::string>& result_str, std::vector<CountMap>& result);

/// Density matrix text: an array of {"r": re, "i": im} objects, one map each.
bool parse_qst_density(const std::string& text, std::vector<ProbabilityMap>& result);

/// Fidelity text read as std::stod reads it; false and `result` untouched
/// when no number can be read.
bool parse_qst_fidelity(const std::string& text, double& result);

} // namespace QTavrinOS
