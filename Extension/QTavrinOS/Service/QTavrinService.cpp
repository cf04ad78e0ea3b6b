/*
 * Starts the cloud service facade: each constructor and init_config run start_up, which sets the
 * log switch, lets UrlOverrideFile rewrite the URL, replaces the backend and initialises it, then
 * logs in unless the backend refused the URL. A refused URL or a failed log-in is announced on
 * standard error through announce_failure. A std::exception thrown during start-up or a log-in is
 * caught and logged rather than passed on. Later calls such as get_token go to the backend that
 * start_up created.
 */
#include "QTavrinOS/Service/QTavrinService.h"

#include <iostream>
#include <stdexcept>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/UrlOverrideFile.h"

namespace Zorvex3 {

namespace {

const std::string kVersion = "Version: 1.0";

const char* const kApiKeyClosingLine = "***************** QTavrinService::init ok ****************";
const char* const kClosingLine = "***************** on QTavrinService::init ok ****************";

/// One line on standard error, whatever the log switch: a service that did
/// not start or is not logged in must not go unnoticed, as every call that
/// needs it will fail with this code.
void announce_failure(const char* step, QTavrinOS::ErrorCode code, const std::string& reason)
{
    // For step "log-in" with a named code and a reason the line reads "tavrin_service: log-in
    // failed with errCode <number> <name>: <reason>"; an empty name or reason drops its part, and
    // the whole line is masked.
    const int number = QTavrinOS::to_int(code);
    const std::string name = QTavrinOS::error_code_to_name(code);
    std::cerr << QTavrinOS::mask_secrets("tavrin_service: " + std::string(step) + " failed with errCode " +
                                         std::to_string(number) + (name.empty() ? "" : " " + name) +
                                         (reason.empty() ? "" : ": " + reason))
              << std::endl;
}

/// Runs one log-in; a refused log-in is announced, logged with its code and gives false.
template <typename LogIn> bool report_log_in(const QTavrinOS::QTavrinBackend& backend, const LogIn& log_in)
{
    try {
        const QTavrinOS::ErrorCode code = log_in();
        if (code != QTavrinOS::ErrorCode::NO_ERROR_FOUND) {
            announce_failure("log-in", code, backend.login_failure_reason());
            // The throw only carries the code into the catch below, so the caller gets false; an
            // exception from log_in itself also ends there, but without the announcement.
            throw std::runtime_error("login tavrin error,please check the parms,error code:" +
                                     std::to_string(QTavrinOS::to_int(code)));
        }
        return true;
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return false;
    }
}

} // namespace

QTavrinService::QTavrinService(std::string url, bool log_cout, const std::string& api_key)
{
    // The lambda captures api_key by reference; start_up calls it before the constructor returns,
    // while api_key still lives, and the log-in's bool result is dropped.
    start_up(
        url, log_cout, [&] { login_tavrin_with_api_key(api_key); }, kApiKeyClosingLine);
}

QTavrinService::QTavrinService(std::string url, bool log_cout, const std::string& username, const std::string& password)
{
    start_up(
        url, log_cout, [&] { login_tavrin(username, password); }, kClosingLine);
}

QTavrinService::~QTavrinService() = default;

void QTavrinService::init_config(std::string& url, bool log_cout)
{
    // An empty log_in skips the log-in, so only the URL and backend are set up.
    start_up(url, log_cout, {}, kClosingLine);
}

void QTavrinService::start_up(std::string& url, bool log_cout, const std::function<void()>& log_in,
                              const char* closing_line)
{
    QTavrinOS::QTavrinLog::get_instance().set_log_on(log_cout);
    TAVRIN_LOG(INFO, "***************** On QTavrinService::init ", kVersion, "\n");
    try {
        // url is the caller's string and may be rewritten by the override file; the warning
        // appears only when apply returns true and leaves url empty.
        if (QTavrinOS::UrlOverrideFile::apply(url) && url.empty()) {
            TAVRIN_LOG(WARNING, "Warn: No Permission with Tavrin, try run local.");
        }
        TAVRIN_LOG(INFO, "Tavrin url: ", url);
        // The old backend, its machine client and its token go here.
        m_tavrin_backend = std::make_unique<QTavrinOS::QTavrinBackend>();
        // ready is only logged: the check below looks at url_problem alone, so a client that
        // failed to initialise for another reason still attempts the log-in.
        const bool ready = m_tavrin_backend->init(url, log_cout);
        TAVRIN_LOG(INFO, "m_tavrin_backend init return ", ready ? "1" : "0");
        if (!m_tavrin_backend->url_problem().empty()) {
            // No call can reach a service through this URL, the log-in included.
            announce_failure("start", QTavrinOS::ErrorCode::ERR_INVALID_URL,
                             m_tavrin_backend->stop_reason(QTavrinOS::ErrorCode::ERR_INVALID_URL));
        } else if (log_in) {
            log_in();
        }
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
    }
    // Logged on every path, after a caught exception too.
    TAVRIN_LOG(INFO, closing_line);
}

bool QTavrinService::login_tavrin_with_api_key(const std::string& api_key)
{
    // Dereferences m_tavrin_backend, which start_up creates before any log-in runs.
    return report_log_in(*m_tavrin_backend, [&] { return m_tavrin_backend->execute_login_tavrin_api(api_key); });
}

bool QTavrinService::login_tavrin(const std::string& username, const std::string& password)
{
    return report_log_in(*m_tavrin_backend, [&] { return m_tavrin_backend->execute_login_tavrin(username, password); });
}

std::string QTavrinService::version()
{
    return kVersion;
}

QTavrinOS::ErrorCode QTavrinService::get_token(std::string& reply)
{
    return m_tavrin_backend->get_token(reply);
}

// Only builds the {"apiKey": ...} body; nothing is sent and the backend is not used.
std::string QTavrinService::build_init_msg(std::string& api_key)
{
    QTavrinOS::JsonObject body;
    body.add("apiKey", api_key);
    return body.str();
}

} // namespace Zorvex3
