#pragma once
// How most operations of the service report a failure: an exception becomes
// an empty result after one log line, "Catch unknow exception" followed
// directly by the exception's text.
#include <exception>
#include <type_traits>

#include "QTavrinOS/Common/QTavrinLog.h"

namespace QTavrinOS {

/// The log level of the line; INFO unless an operation is designed to say ERROR.
enum class CaughtLevel { info, error };

/// What `call` returns, or an empty result once it throws a std::exception.
template <typename Call>
std::invoke_result_t<Call&> empty_on_exception(Call&& call, CaughtLevel level = CaughtLevel::info)
{
    try {
        return call();
    } catch (const std::exception& e) {
        if (level == CaughtLevel::error) {
            TAVRIN_LOG(ERROR, "Catch unknow exception", e.what());
        } else {
            TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        }
        return {};
    }
}

} // namespace QTavrinOS
