#pragma once
// The callback form of asynchronous_execute. Included at the end of
// QTavrinMachineImp.h; include that header, not this one.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "QTavrinOS/Common/QTavrinLog.h"

namespace QTavrinOS {
namespace detail {

/// True for an empty std::function (or a null function pointer); lambdas are never empty.
template <typename Callback> bool is_empty_callback(const Callback& callback)
{
    if constexpr (std::is_constructible_v<bool, const Callback&>) {
        return !static_cast<bool>(callback);
    } else {
        return false;
    }
}

} // namespace detail

template <typename ParserFunc, typename CbFunc, typename ResultTy>
ErrorCode QTavrinMachineImp::asynchronous_execute(const std::string& url, const std::string& body, CbFunc&& callback,
                                                  ParserFunc&& parser, ResultTy&&)
{
    std::string task_id;
    const ErrorCode code = asynchronous_execute(url, body, task_id);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        return code;
    }
    TAVRIN_LOG(INFO, "task id:", task_id);
    if (detail::is_empty_callback(callback)) {
        return ErrorCode::NO_ERROR_FOUND;
    }

    using Result = std::decay_t<ResultTy>;
    file_callback(task_id, [callback = std::decay_t<CbFunc>(std::forward<CbFunc>(callback)),
                            parser = std::decay_t<ParserFunc>(std::forward<ParserFunc>(parser))](
                               std::shared_ptr<JsonMsg::JsonParser> message) mutable {
        const std::shared_ptr<JsonMsg::JsonParser> reader = std::move(message);
        Result result{};
        const ErrorCode parsed = std::invoke(parser, *reader, result);
        // The code goes to the callback whatever it is, with the result as the parser left it.
        callback(parsed, result);
    });
    return ErrorCode::NO_ERROR_FOUND;
}

} // namespace QTavrinOS
