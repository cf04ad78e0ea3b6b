/*
 * Implements the singleton switch and the one function that hands a formatted line to the logging
 * library's default logger.
 */
#include "QTavrinOS/Common/QTavrinLog.h"

#include <easylogging++.h>

namespace QTavrinOS {

QTavrinLog& QTavrinLog::get_instance()
{
    static QTavrinLog instance;
    return instance;
}

namespace detail {

namespace {

el::Level library_level(LogLevel level)
{
    switch (level) {
    case LogLevel::INFO:
        return el::Level::Info;
    case LogLevel::WARNING:
        return el::Level::Warning;
    // ERROR breaks out so that the return after the switch also covers any value outside the three
    // enumerators.
    case LogLevel::ERROR:
        break;
    }
    return el::Level::Error;
}

} // namespace

void write_log_line(LogLevel level, const char* file, int line, const char* function, const std::string& text)
{
    el::base::Writer(library_level(level), file, line, function, el::base::DispatchAction::NormalLog)
            .construct(1, "default")
        << text;
}

} // namespace detail
} // namespace QTavrinOS
