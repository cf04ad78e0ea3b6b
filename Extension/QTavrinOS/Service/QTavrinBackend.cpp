#include "QTavrinOS/Service/QTavrinBackend.h"

#include <csignal>
#include <fstream>
#include <stdexcept>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Transport/JsonParser.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "Utils/EndingSignals.h"

namespace QTavrinOS {

namespace {

/// The file's whitespace-delimited tokens joined without separators; empty
/// when the file cannot be opened for reading and writing.
std::string read_joined_tokens(const std::string& path)
{
    std::fstream file(path, std::ios::in | std::ios::out);
    std::string joined;
    for (std::string token; file >> token;) {
        joined += token;
    }
    return joined;
}

} // namespace

QTavrinBackend::QTavrinBackend() = default;

QTavrinBackend::~QTavrinBackend() = default;

bool QTavrinBackend::init(const std::string& url, bool log_cout)
{
    m_url = url;
    m_log_cout = log_cout;
    _abort();
    // The client takes its own reference on libcurl's global state before the
    // old one releases its reference, so the count never drops to zero here.
    m_machine = std::make_unique<QTavrinMachineImp>();
    return m_machine->init(url, log_cout);
}

void QTavrinBackend::_abort()
{
    // A handler already installed by the host (the interpreter's Ctrl-C
    // handler among them) or an ignored signal stays as it is.
    Zorvex3::install_ending_handler({SIGFPE, SIGILL, SIGINT, SIGABRT, SIGSEGV, SIGTERM});
}

void QTavrinBackend::abort(int signal)
{
    // The signal is delivered again with its default action once the handler
    // returns, so the process ends (and reports) exactly as it would without
    // the module.
    Zorvex3::ending_signal_handler(signal);
}

QTavrinMachineImp* QTavrinBackend::ready_machine(Needs needs, ErrorCode& stop, const char* start_line)
{
    if (ready_machine() == nullptr) {
        stop = url_problem().empty() ? ErrorCode::ERR_TCP_INIT_FATLT : ErrorCode::ERR_INVALID_URL;
        return nullptr;
    }
    if (needs == Needs::token && m_machine->missing_token_code() != ErrorCode::NO_ERROR_FOUND) {
        // Posting without the token would only be refused; the log-in's own
        // failure says why.
        stop = m_machine->missing_token_code();
        return nullptr;
    }
    if (start_line != nullptr) {
        TAVRIN_LOG(INFO, start_line);
    }
    return m_machine.get();
}

QTavrinMachineImp* QTavrinBackend::ready_machine()
{
    return m_machine != nullptr && m_machine->init(m_url, m_log_cout) ? m_machine.get() : nullptr;
}

std::string QTavrinBackend::url_problem() const
{
    return m_machine ? m_machine->url_problem() : std::string();
}

std::string QTavrinBackend::stop_reason(ErrorCode stop) const
{
    if (stop == ErrorCode::ERR_INVALID_URL) {
        return "unusable URL \"" + m_url + "\": " + url_problem();
    }
    if (stop == ErrorCode::ERR_TCP_INIT_FATLT) {
        return "the machine client is not initialised";
    }
    return "the log-in failed: " + login_failure_reason();
}

ErrorCode QTavrinBackend::execute_login_tavrin_api(const std::string& api_key)
{
    return on_usable_url([&](QTavrinMachineImp& machine) { return machine.execute_login_tavrin_api(api_key); });
}

ErrorCode QTavrinBackend::execute_login_tavrin(const std::string& username, const std::string& password)
{
    return on_usable_url([&](QTavrinMachineImp& machine) { return machine.execute_login_tavrin(username, password); });
}

bool QTavrinBackend::init_with_config(const std::string& path)
{
    try {
        const std::string text = read_joined_tokens(path);
        if (text.empty()) {
            TAVRIN_LOG(ERROR, "Error: tavrinmachine configure error:", "\n",
                       R"({"log_out":false,"tavrin_url":"https://ip:port"})");
            return false;
        }
        JsonMsg::JsonParser config;
        config.load_json(text.c_str());
        bool log_cout = false;
        config._get_member("log_cout", log_cout);
        return init(config.get_string("tavrin_url"), log_cout);
    } catch (const std::exception& e) {
        TAVRIN_LOG(ERROR, "Error: on exception: ", e.what());
        throw;
    }
}

std::string QTavrinBackend::login_failure_reason() const
{
    return m_machine ? m_machine->login_failure().reason : std::string();
}

ErrorCode QTavrinBackend::get_token(std::string& reply)
{
    return on_usable_url([&](QTavrinMachineImp& machine) { return machine.read_login_reply(reply); });
}

} // namespace QTavrinOS
