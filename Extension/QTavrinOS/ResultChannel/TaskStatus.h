#pragma once
// How every path reads what a reply says of its task: its state and its
// error code. The synchronous run (its result message and its polling), the
// task-state query and the result getters all go by these, so a task that the
// service reports as failed is a failure on every path.
#include <string>

#include "QTavrinOS/Common/ErrorCode.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace QTavrinOS {

/// Where a task stands, by its state.
enum class TaskPhase {
    running,  ///< "1" received, "2" calculating, "5" queued
    finished, ///< "3": the results are in the reply
    ended,    ///< any other state ("4" failed, "35" chip offline, ...): no result
};

/// The decimal number at the start of a state text (leading blanks and a sign
/// allowed); false when the text starts with none or it is out of range.
bool leading_state_number(const std::string& state, long& number);

/// The phase of a state text; a text without a number has ended.
TaskPhase task_phase(const std::string& state);

/// The reply's "taskState" as text: a string as it is, an integer in
/// decimal. False for a state that is missing, null or of another kind.
bool read_task_state(const JsonMsg::JsonParser& reply, std::string& state);

/// The width in which a path reads the service's "errCode".
enum class CodeWidth { int32, uint32 };

/// The reply's "errCode" into `code`: NO_ERROR_FOUND when it is absent; an
/// integer that fits `width` as it is, one that does not as 0. A value that is
/// no integer (a text such as "33", a fraction, null) gives false and
/// JSON_FIELD_ERROR: a reply whose code cannot be read is never a success.
bool read_error_code(const JsonMsg::JsonParser& reply, CodeWidth width, ErrorCode& code);

/// The same, for callers that need only the code.
ErrorCode reply_error_code(const JsonMsg::JsonParser& reply, CodeWidth width);

/// The code of a task that ended without a result: the service's code, or
/// UNDEFINED_ERROR when the service sent none.
ErrorCode ended_task_code(ErrorCode code);

} // namespace QTavrinOS
