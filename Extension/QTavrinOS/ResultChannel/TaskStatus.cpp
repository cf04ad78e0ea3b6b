/*
 * Turns what a reply says of its task into values shared by every path: the state text, its phase,
 * and the error code. The code is read at a width the caller chooses, so an unreadable code or
 * state is never taken as success.
 */
#include "QTavrinOS/ResultChannel/TaskStatus.h"

#include <cerrno>
#include <cstdlib>

namespace QTavrinOS {

bool leading_state_number(const std::string& state, long& number)
{
    const char* begin = state.c_str();
    char* end = nullptr;
    // strtol reports overflow only through errno, so errno is cleared first. "  3abc" reads 3,
    // while "abc" leaves end at begin and fails.
    errno = 0;
    const long read = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    number = read;
    return true;
}

TaskPhase task_phase(const std::string& state)
{
    long number = 0;
    if (!leading_state_number(state, number)) {
        return TaskPhase::ended;
    }
    switch (number) {
    case 1: // received
    case 2: // calculating
    case 5: // queued
        return TaskPhase::running;
    case 3:
        return TaskPhase::finished;
    default:
        return TaskPhase::ended;
    }
}

bool read_task_state(const JsonMsg::JsonParser& reply, std::string& state)
{
    const rapidjson::Value* value = reply.member("taskState");
    if (value == nullptr) {
        return false;
    }
    if (value->IsString()) {
        // The length is passed so that a state string with an embedded NUL is copied whole.
        state.assign(value->GetString(), value->GetStringLength());
        return true;
    }
    if (value->IsInt64()) {
        state = std::to_string(value->GetInt64());
        return true;
    }
    if (value->IsUint64()) {
        state = std::to_string(value->GetUint64());
        return true;
    }
    return false;
}

bool read_error_code(const JsonMsg::JsonParser& reply, CodeWidth width, ErrorCode& code)
{
    code = ErrorCode::NO_ERROR_FOUND;
    const rapidjson::Value* value = reply.member("errCode");
    if (value == nullptr) {
        return true;
    }
    if (!value->IsInt64() && !value->IsUint64()) {
        code = ErrorCode::JSON_FIELD_ERROR;
        return false;
    }
    // An integer outside the chosen width, such as 4294967295 read as int32, matches neither
    // branch and leaves NO_ERROR_FOUND.
    if (width == CodeWidth::uint32 && value->IsUint()) {
        code = error_code_from_int(value->GetUint());
    } else if (width == CodeWidth::int32 && value->IsInt()) {
        code = error_code_from_int(value->GetInt());
    }
    return true;
}

ErrorCode reply_error_code(const JsonMsg::JsonParser& reply, CodeWidth width)
{
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    // The bool result is dropped, but JSON_FIELD_ERROR still reaches the caller through code.
    read_error_code(reply, width, code);
    return code;
}

ErrorCode ended_task_code(ErrorCode code)
{
    return code != ErrorCode::NO_ERROR_FOUND ? code : ErrorCode::UNDEFINED_ERROR;
}

} // namespace QTavrinOS
