#pragma once
// The process-wide switch of the cloud client's log lines, and the statement
// that writes one line through the logging library's "default" logger.
#include <atomic>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "QTavrinOS/Common/SecretMasking.h"
#include "Utils/ErrorReport.h"

namespace QTavrinOS {

class QTavrinLog {
public:
    static QTavrinLog& get_instance();

    QTavrinLog(const QTavrinLog&) = delete;
    QTavrinLog& operator=(const QTavrinLog&) = delete;
    ~QTavrinLog() = default;

    /// Set only by the service start-up, before any thread that logs exists.
    void set_log_on(bool on) { m_log_on.store(on, std::memory_order_seq_cst); }
    bool is_log_on() const { return m_log_on.load(std::memory_order_seq_cst); }

private:
    QTavrinLog() = default;
    std::atomic<bool> m_log_on{false};
};

namespace detail {

enum class LogLevel { INFO, WARNING, ERROR };

/// Hands one line to the logging library's "default" logger with its call
/// site. Only QTavrinLog.cpp includes the library's large header.
void write_log_line(LogLevel level, const char* file, int line, const char* function, const std::string& text);

/// One message part as it is written: a string literal is the client's own
/// text and stays as it is; any other text (a reply, a server's message, an
/// exception's text) is masked on its own, so that a secret is told by where
/// it stands within that text alone.
template <typename Part> decltype(auto) log_part(const Part& part)
{
    if constexpr (std::is_array_v<Part>) {
        return static_cast<const char*>(part);
    } else if constexpr (std::is_same_v<Part, std::string>) {
        return mask_secrets(part);
    } else if constexpr (std::is_convertible_v<const Part&, std::string_view>) {
        return mask_secrets(std::string(std::string_view(part)));
    } else {
        return (part);
    }
}

/// Concatenates message parts without separators (texts as they are, numbers in decimal).
template <typename... Parts> std::string log_text(const char* file, int line, const Parts&... parts)
{
    std::ostringstream text;
    text << Zorvex3::_file_name(file) << ' ' << line << ": ";
    (text << ... << log_part(parts));
    return text.str();
}

} // namespace detail
} // namespace QTavrinOS

/// One log statement: while the switch is off nothing is evaluated or written.
/// Level is INFO, WARNING or ERROR. Every part but the string literals passes
/// through the masking of secrets: replies, requests and server texts included.
#define TAVRIN_LOG(LEVEL, ...)                                                                                         \
    do {                                                                                                               \
        if (::QTavrinOS::QTavrinLog::get_instance().is_log_on()) {                                                     \
            ::QTavrinOS::detail::write_log_line(::QTavrinOS::detail::LogLevel::LEVEL, __FILE__, __LINE__,              \
                                                __PRETTY_FUNCTION__,                                                   \
                                                ::QTavrinOS::detail::log_text(__FILE__, __LINE__, __VA_ARGS__));       \
        }                                                                                                              \
    } while (false)
