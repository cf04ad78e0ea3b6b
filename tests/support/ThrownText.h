#pragma once
// The text of the exception an action throws, for comparing error messages.
#include <exception>
#include <string>

namespace tavrin_test {

/// what() of the Exception that `action` throws, or "nothing thrown". Other
/// exception types pass through and fail the test that called it.
template <typename Exception = std::exception, typename Action> std::string thrown_text(Action&& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "nothing thrown";
}

} // namespace tavrin_test
