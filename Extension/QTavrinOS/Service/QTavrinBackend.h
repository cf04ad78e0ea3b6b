#pragma once
// The backend of the cloud service facade: owns the machine client, keeps the
// base URL and log flag it is initialised from, and wraps every task kind.
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QTavrinOS/Common/ErrorCode.h"
#include "QTavrinOS/ResultChannel/TavrinTaskQueryResult.h"
#include "QTavrinOS/Service/CalcConfig.h"
#include "QTavrinOS/Service/QuantumHamiltonianData.h"
#include "QTavrinOS/Service/TavrinNoiseParams.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace QTavrinOS {

class QTavrinMachineImp;

/// What a task id or result text of the backend holds before its task has run.
inline constexpr const char* kTaskNotExecuted = "task not execute";

class QTavrinBackend {
public:
    QTavrinBackend();
    virtual ~QTavrinBackend();

    QTavrinBackend(const QTavrinBackend&) = delete;
    QTavrinBackend& operator=(const QTavrinBackend&) = delete;

    // ---- start-up and log-in ------------------------------------------------

    /// Keeps url and log flag, replaces the machine client by a new one and
    /// initialises it from url; false for a URL that yields no host or port.
    bool init(const std::string& url, bool log_cout);
    /// Why the machine client refused the base URL; empty when it did not.
    std::string url_problem() const;
    /// The caller's error text for a task or query that `stop` kept from
    /// being sent: the refused URL and why, or why the log-in failed.
    std::string stop_reason(ErrorCode stop) const;

    /// Reads {"log_cout": bool, "tavrin_url": string} from a file and calls init.
    bool init_with_config(const std::string& path);

    /// Installs `abort` for the crash and termination signals whose disposition
    /// is still the default one; handlers of the host process are left alone.
    void _abort();

    /// Signal handler: ends the process as the signal itself would.
    static void abort(int signal);

    /// 32 ERR_INVALID_URL without a post when the base URL was refused.
    ErrorCode execute_login_tavrin_api(const std::string& api_key);
    ErrorCode execute_login_tavrin(const std::string& username, const std::string& password);

    /// Reads a log-in reply posted by the caller and keeps its token; 32
    /// ERR_INVALID_URL, reading nothing, when the base URL was refused.
    ErrorCode get_token(std::string& reply);

    /// Why the last log-in failed, in a text without secrets; empty when it did not.
    std::string login_failure_reason() const;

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

    // ---- result readers (ResultParsers.h), as members ---------------------------

    bool parse_task_result(const std::string& result_str, std::map<std::string, double>& result);
    bool parse_task_result(const std::vector<std::string>& result_str,
                           std::vector<std::map<std::string, double>>& result);
    bool parse_task_result(const std::vector<std::string>& result_str,
                           std::vector<std::map<std::string, size_t>>& result);
    ErrorCode parser_probability_result(JsonMsg::JsonParser& reply, std::vector<std::map<std::string, double>>& result);
    ErrorCode parser_expectation_result(JsonMsg::JsonParser& reply, std::vector<double>& result);
    bool parse_qst_density(const std::string& text, std::vector<std::map<std::string, double>>& result);
    bool parse_qst_fidelity(const std::string& text, double& result);

    // ---- expectation values, error mitigation and noise learning ---------------

    ErrorCode execute_expectation_task(const CalcConfig& config, const std::vector<unsigned int>& qubits,
                                       std::vector<double>& result);
    /// `text` becomes "task not execute" first; `result` gets the values.
    ErrorCode execute_em_compute_task(const std::string& parameter_json, std::string& text,
                                      std::vector<double>& result);
    /// `task_id` becomes "task not execute" first, then the task id or "task execute error".
    ErrorCode execute_noise_learning_task(const std::string& parameter_json, std::string& task_id);
    /// Noise kind (a Zorvex3::NOISE_MODEL value) and its values: three per list
    /// for the decoherence kind, one for every other. False leaves `params` as it was.
    static bool build_noise_params(const unsigned int& noise_model, const std::vector<double>& single_params,
                                   const std::vector<double>& double_params, TavrinNoiseParams& params);

    // ---- task queries ---------------------------------------------------------------

    /// False without a post when the query cannot go (a refused URL, a failed
    /// log-in: see ready_machine); the record then carries the code that
    /// stopped it and why, and is otherwise left as it was.
    bool execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result);
    /// The same; false also says why in `failure`.
    bool execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result, TaskQueryFailure& failure);
    /// False without a post when the query cannot go (see ready_machine).
    bool execute_query_compile_prog(std::string task_id, std::string& prog, bool& without_compensate);

    // ---- runs on the cloud's simulators, posted to "/task/run" ------------------------

    using ProbabilityMap = std::map<std::string, double>;
    using AmplitudeMap = std::map<std::string, std::complex<double>>;

    ErrorCode execute_run_simulator_task(const std::string& prog, ProbabilityMap& result, const std::string& cluster_id,
                                         const std::uint32_t& shot);
    ErrorCode execute_run_simulator_task(const std::string& prog, const std::vector<std::uint32_t>& qubits,
                                         ProbabilityMap& result, const std::string& cluster_id);
    ErrorCode execute_noise_measure_task(const std::string& prog, const TavrinNoiseParams& noise,
                                         ProbabilityMap& result, const std::string& cluster_id,
                                         const std::uint32_t& shot);
    ErrorCode execute_partial_amplitude_task(const std::string& prog, const std::vector<std::string>& states,
                                             AmplitudeMap& result, const std::string& cluster_id);
    ErrorCode execute_single_amplitude_task(const std::string& prog, const std::string& state,
                                            std::complex<double>& result, const std::string& cluster_id);
    ErrorCode execute_full_amplitude_expectation(const std::string& prog, const QuantumHamiltonianData& hamiltonian,
                                                 const std::vector<std::uint32_t>& qubits, double& result,
                                                 const std::string& cluster_id);

    // ---- callback forms: submit, and file the callback under the task id ------------
    // A filed callback runs when a synchronous wait of the same machine client
    // receives the task's result message.

    using ProbabilityCallback = std::function<void(ErrorCode, const ProbabilityMap&)>;
    using NoiseProbabilityCallback = std::function<void(ErrorCode, ProbabilityMap&)>;
    using AmplitudeCallback = std::function<void(ErrorCode, const AmplitudeMap&)>;
    using SingleAmplitudeCallback = std::function<void(ErrorCode, const std::complex<double>&)>;
    using ExpectationCallback = std::function<void(ErrorCode, double)>;

    ErrorCode execute_run_simulator_task(const std::string& prog, const ProbabilityCallback& callback,
                                         const std::string& cluster_id, const std::uint32_t& shot);
    ErrorCode execute_run_simulator_task(const std::string& prog, const std::vector<std::uint32_t>& qubits,
                                         const ProbabilityCallback& callback, const std::string& cluster_id);
    ErrorCode execute_measure_task(const CalcConfig& config, const ProbabilityCallback& callback);
    ErrorCode execute_noise_measure_task(const std::string& prog, const TavrinNoiseParams& noise,
                                         const NoiseProbabilityCallback& callback, const std::string& cluster_id,
                                         const std::uint32_t& shot);
    ErrorCode execute_partial_amplitude_task(const std::string& prog, const std::vector<std::string>& states,
                                             const AmplitudeCallback& callback, const std::string& cluster_id);
    ErrorCode execute_single_amplitude_task(const std::string& prog, const std::string& state,
                                            const SingleAmplitudeCallback& callback, const std::string& cluster_id);
    ErrorCode execute_full_amplitude_expectation(const std::string& prog, const QuantumHamiltonianData& hamiltonian,
                                                 const std::vector<std::uint32_t>& qubits,
                                                 const ExpectationCallback& callback, const std::string& cluster_id);

private:
    /// What a task needs before anything is built or sent.
    enum class Needs {
        client, ///< an initialised machine client
        token,  ///< that, and its body carries "token": a failed log-in stops it while no token is held
    };

    /// The machine client, initialised from the base URL and log flag, after
    /// `start_line` (when given) is logged; null, with nothing logged and
    /// `stop` set, when the task cannot go: 32 ERR_INVALID_URL when the base
    /// URL yields no host or port (a URL without a port among them), the
    /// failed log-in's code when the task needs the token and none is held.
    /// Every task wrapper asks for it first and contacts nothing without it.
    QTavrinMachineImp* ready_machine(Needs needs, ErrorCode& stop, const char* start_line = nullptr);
    /// The initialised machine client, or null.
    QTavrinMachineImp* ready_machine();

    /// `task` run on the ready machine client, or the code that stopped it
    /// with nothing built or sent.
    template <typename Task> ErrorCode run_task(Needs needs, const char* start_line, Task&& task)
    {
        ErrorCode stop = ErrorCode::NO_ERROR_FOUND;
        QTavrinMachineImp* machine = ready_machine(needs, stop, start_line);
        return machine != nullptr ? task(*machine) : stop;
    }

    /// `call` on the machine client, which it does not initialise (a log-in
    /// reaches the stored URL), unless the URL was refused (32
    /// ERR_INVALID_URL: it reaches no service) or there is no client yet.
    template <typename Call> ErrorCode on_usable_url(Call&& call)
    {
        if (!url_problem().empty()) {
            return ErrorCode::ERR_INVALID_URL;
        }
        return m_machine ? call(*m_machine) : ErrorCode::ERR_TCP_INIT_FATLT;
    }

    /// A result reader that is a member of the machine client, bound to it;
    /// it may be filed with a callback, which lives no longer than the client.
    template <typename Reader> static auto bound_reader(QTavrinMachineImp& machine, Reader reader)
    {
        return [&machine, reader](auto&... arguments) { return (machine.*reader)(arguments...); };
    }

    std::unique_ptr<QTavrinMachineImp> m_machine;
    std::string m_url;
    bool m_log_cout = false;
};

} // namespace QTavrinOS
