#pragma once
// The syntax error of the reader: the message without its position prefix,
// and the position.
#include <exception>
#include <memory>
#include <string>

#include "Compiler/DebugInfo.h"

namespace CompilerParser {

class CompilerError : public std::exception {
public:
    CompilerError(std::string message, std::shared_ptr<DebugInfo> debug_info)
        : m_message(std::move(message)), m_debug_info(std::move(debug_info))
    {
    }

    /// The message, as `message()` gives it.
    const char* what() const noexcept override { return m_message.c_str(); }

    const std::string& message() const { return m_message; }
    const std::shared_ptr<DebugInfo>& debugInfo() const { return m_debug_info; }

private:
    std::string m_message;
    std::shared_ptr<DebugInfo> m_debug_info;
};

} // namespace CompilerParser
