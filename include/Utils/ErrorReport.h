#pragma once
// The error report line: a failing site writes "<file> <line> <function> <message>"
// to standard error, then throws an exception whose text is the message alone.
#include <sstream>
#include <stdexcept>
#include <string>

namespace Zorvex3 {

/// Base name of a source path: the text after the last '/', else after the
/// last '\\', else the whole path.
std::string _file_name(const char* path);

/// Writes one error report line to standard error and flushes it.
void write_error_report(const char* file, int line, const char* function, const std::string& message);

/// Writes the warning block: "Warrning: \n", "\t<Code Pos> <pos>\n", "\t<Note> <note>\n".
void write_warning(const std::string& code_pos, const std::string& note);

/// Writes the report line for `message` and returns it, ready to be thrown.
template <typename Exception = std::runtime_error>
Exception reported_error(const char* file, int line, const char* function, const std::string& message)
{
    write_error_report(file, line, function, message);
    return Exception(message);
}

} // namespace Zorvex3

/// Composes a message with stream insertion, reports it and throws.
/// Usage: ZORVEX_THROW(std::runtime_error, "bad qubit " << q);
#define ZORVEX_THROW(ExceptionType, stream_expression)                                                                 \
    do {                                                                                                               \
        std::ostringstream zorvex_message_stream_;                                                                     \
        zorvex_message_stream_ << stream_expression;                                                                   \
        throw ::Zorvex3::reported_error<ExceptionType>(__FILE__, __LINE__, __func__, zorvex_message_stream_.str());    \
    } while (false)
