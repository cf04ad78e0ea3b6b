#pragma once
// The backend of the cloud service facade: owns the machine client, keeps the
// base URL and log flag it is initialised from, and wraps every task kind.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QTavrinOS/CalcConfig.h"
#include "QTavrinOS/ErrorCode.h"

namespace QTavrinOS {

class QTavrinMachineImp;

class QTavrinBackend {
public:
    QTavrinBackend();
    virtual ~QTavrinBackend();

    QTavrinBackend(const QTavrinBackend&) = delete;
    QTavrinBackend& operator=(const QTavrinBackend&) = delete;

    // ---- start-up and log-in ------------------------------------------------

    /// Keeps url and log flag, replaces the machine client by a new one and
    /// initialises it from url. Exceptions of the URL's port conversion pass through.
    bool init(const std::string& url, bool log_cout);

    /// Reads {"log_cout": bool, "tavrin_url": string} from a file and calls init.
    bool init_with_config(const std::string& path);

    /// Installs `abort` for the crash and termination signals whose disposition
    /// is still the default one; handlers of the host process are left alone.
    void _abort();

    /// Signal handler: ends the process as the signal itself would.
    static void abort(int signal);

    ErrorCode execute_login_tavrin_api(const std::string& api_key);
    ErrorCode execute_login_tavrin(const std::string& username, const std::string& password);

    /// Reads a log-in reply posted by the caller and keeps its token.
    ErrorCode get_token(std::string& reply);

    // ---- synchronous measurement runs ----------------------------------------

    ErrorCode execute_measure_task_vec(const CalcConfig& config, std::vector<std::map<std::string, double>>& result);
    ErrorCode execute_measure_task_vec(const CalcConfig& config, std::vector<std::map<std::string, size_t>>& result);
    /// Raw result text of the finished task.
    ErrorCode execute_measure_task_vec(const CalcConfig& config, std::string& result);
    ErrorCode execute_measure_task(const CalcConfig& config, std::map<std::string, double>& result);

    // ---- asynchronous submissions ---------------------------------------------

    ErrorCode async_execute_measure_task_vec(const CalcConfig& config, std::string& task_id);
    std::string async_execute_measure_task(const CalcConfig& config);
    std::string async_execute_expectation_task(const CalcConfig& config, const std::vector<unsigned int>& qubits,
                                               std::vector<double>& result);
    ErrorCode async_execute_em_compute_task(const std::string& parameter_json, std::string& task_id);

    // ---- task bodies handed back unsent ---------------------------------------

    std::string build_measure_task_msg(const CalcConfig& config);
    std::string build_measure_task_msg_without_prog(const CalcConfig& config);
    std::string build_expectation_task_msg(const CalcConfig& config, const std::vector<unsigned int>& qubits);
    std::string build_qst_task_msg(const CalcConfig& config);
    std::string build_query_msg(const std::string& task_id);

private:
    /// Initialises the machine client from the base URL and log flag; every
    /// task wrapper calls it first and contacts nothing when it is false.
    bool machine_ready();

    std::unique_ptr<QTavrinMachineImp> m_machine;
    std::string m_url;
    bool m_log_cout = false;
};

} // namespace QTavrinOS
