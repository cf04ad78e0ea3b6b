#pragma once
// The synchronous run's member templates. Included at the end of
// QTavrinMachineImp.h; include that header, not this one. The state machine
// itself is run_synchronously (SynchronousExecution.cpp): the templates only
// bind the caller's parser to its output arguments.
#include <functional>

namespace QTavrinOS {

template <typename Parser, typename... Outputs>
ErrorCode QTavrinMachineImp::synchronous_execute(const std::string& url, const std::string& body, Parser&& parser,
                                                 Outputs&&... outputs)
{
    return run_synchronously(SyncForm::single, url, body,
                             [&](JsonMsg::JsonParser& reader) { return std::invoke(parser, reader, outputs...); });
}

template <typename Parser, typename... Outputs>
ErrorCode QTavrinMachineImp::synchronous_execute_vec(const std::string& url, const std::string& body, Parser&& parser,
                                                     Outputs&&... outputs)
{
    return run_synchronously(SyncForm::vec, url, body,
                             [&](JsonMsg::JsonParser& reader) { return std::invoke(parser, reader, outputs...); });
}

} // namespace QTavrinOS
