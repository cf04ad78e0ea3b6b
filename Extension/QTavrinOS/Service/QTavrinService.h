#pragma once
// The service class behind the Python class QTavrinServiceBase: programs in,
// task ids and parsed results out, every request through one backend.
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QTavrinOS/Common/ErrorCode.h"
#include "QTavrinOS/ResultChannel/TavrinTaskQueryResult.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Transport/RabbitDocument.h"

namespace Zorvex3 {

class QProg;

class QTavrinService {
public:
    using ProbResult = std::map<std::string, double>;
    using CountResult = std::map<std::string, size_t>;

    // ---- start-up and log-in ------------------------------------------------

    /// Start-up, then log-in with the API key. Never throws: failures are logged
    /// and show in later calls.
    QTavrinService(std::string url, bool log_cout, const std::string& api_key);
    /// Start-up, then log-in with user name and password.
    QTavrinService(std::string url, bool log_cout, const std::string& username, const std::string& password);
    ~QTavrinService();

    QTavrinService(const QTavrinService&) = delete;
    QTavrinService& operator=(const QTavrinService&) = delete;

    /// Start-up without log-in; a URL read from the override file is left in url.
    void init_config(std::string& url, bool log_cout);

    bool login_tavrin_with_api_key(const std::string& api_key);
    bool login_tavrin(const std::string& username, const std::string& password);

    /// "Version: 1.0".
    std::string version();

    /// Stores the token of a log-in reply that the caller posted itself.
    QTavrinOS::ErrorCode get_token(std::string& reply);
    /// The API-key log-in body, for a caller that posts it itself.
    std::string build_init_msg(std::string& api_key);

    // ---- synchronous measurement runs: an empty result is a failure -------------

    std::vector<ProbResult> run(const std::vector<QProg>& prog, int shot, const std::string& chip_id, bool is_amend,
                                bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                                const std::string& describe, int point_label);
    std::vector<ProbResult> run(const std::vector<std::string>& ir, int shot, const std::string& chip_id, bool is_amend,
                                bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                                const std::string& describe, int point_label);
    ProbResult run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                   bool is_optimization, const std::vector<unsigned int>& specified_block, const std::string& describe,
                   int point_label);
    ProbResult run(const std::string& ir, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                   bool is_optimization, const std::vector<unsigned int>& specified_block, const std::string& describe,
                   int point_label);

    std::vector<CountResult> real_chip_measure_prob_count(const std::vector<QProg>& prog, int shot,
                                                          const std::string& chip_id, bool is_mapping,
                                                          bool is_optimization,
                                                          const std::vector<unsigned int>& specified_block,
                                                          const std::string& describe, int point_label);
    std::vector<CountResult> real_chip_measure_prob_count(const std::vector<std::string>& ir, int shot,
                                                          const std::string& chip_id, bool is_mapping,
                                                          bool is_optimization,
                                                          const std::vector<unsigned int>& specified_block,
                                                          const std::string& describe, int point_label);
    CountResult real_chip_measure_prob_count(const QProg& prog, int shot, const std::string& chip_id, bool is_mapping,
                                             bool is_optimization, const std::vector<unsigned int>& specified_block,
                                             const std::string& describe, int point_label);
    CountResult real_chip_measure_prob_count(const std::string& ir, int shot, const std::string& chip_id,
                                             bool is_mapping, bool is_optimization,
                                             const std::vector<unsigned int>& specified_block,
                                             const std::string& describe, int point_label);

    // ---- asynchronous submissions: the task id, empty on failure -----------------

    std::string async_run(const std::vector<QProg>& prog, int shot, const std::string& chip_id, bool is_amend,
                          bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                          bool is_prob_counts, const std::string& describe, int point_lable);
    std::string async_run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                          bool is_optimization, const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                          const std::string& describe, int point_lable);
    std::string async_run(const std::vector<std::string>& ir, int shot, const std::string& chip_id, bool is_amend,
                          bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                          bool is_prob_counts, const std::string& describe, int point_lable);
    std::string async_run(const std::string& ir, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                          bool is_optimization, const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                          const std::string& describe, int point_lable);

    std::string async_real_chip_QST(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                    bool is_mapping, bool is_optimization,
                                    const std::vector<unsigned int>& specified_block, const std::string& describe,
                                    int point_lable);
    std::string async_real_chip_QST_density(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                            bool is_mapping, bool is_optimization,
                                            const std::vector<unsigned int>& specified_block,
                                            const std::string& describe, int point_lable);
    std::string async_real_chip_QST_fidelity(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                             bool is_mapping, bool is_optimization,
                                             const std::vector<unsigned int>& specified_block,
                                             const std::string& describe, int point_lable);
    std::string async_real_chip_expectation(const QProg& prog, const std::string& hamiltonian,
                                            const std::vector<unsigned int>& qubits, int shot,
                                            const std::string& chip_id, bool is_amend, bool is_mapping,
                                            bool is_optimization, const std::vector<unsigned int>& specified_block,
                                            const std::string& describe);

    // ---- runs configured by a JSON text -------------------------------------------

    /// The raw result text of the finished task, or a failure text.
    std::string run(const std::vector<QProg>& prog, const std::string& config_str);
    /// The task id, or a failure text.
    std::string async_run(const std::vector<QProg>& prog, const std::string& config_str);

    // ---- task bodies handed back unsent ----------------------------------------------

    std::string build_measure_task_msg(const std::vector<QProg>& prog, int shot, const std::string& chip_id,
                                       bool is_amend, bool is_mapping, bool is_optimization,
                                       const std::vector<unsigned int>& specified_block,
                                       const std::string& task_describe, int point_lable, int priority);
    std::string build_measure_task_proto_msg(int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                                             bool is_optimization, const std::vector<unsigned int>& specified_block,
                                             const std::string& task_describe, int point_lable, int priority);
    std::string build_expectation_task_msg(const QProg& prog, const std::string& hamiltonian,
                                           const std::vector<unsigned int>& qubits, int shot,
                                           const std::string& chip_id, bool is_amend, bool is_mapping,
                                           bool is_optimization, const std::vector<unsigned int>& specified_block,
                                           const std::string& task_describe);
    std::string build_qst_task_msg(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                   bool is_mapping, bool is_optimization,
                                   const std::vector<unsigned int>& specified_block, const std::string& task_describe);
    std::string build_query_msg(const std::string& task_id);

    /// Append request members to a caller's document, in a fixed order;
    /// rabbit::type_mismatch when its root is not an object.
    void construct_cluster_task_json(rabbit::document& doc, std::string prog, std::string api_key,
                                     std::uint64_t machine_type, std::uint64_t qubit_num, std::uint64_t cbit_num,
                                     std::uint64_t measure_type);
    void construct_real_chip_task_json(rabbit::document& doc, std::string prog, std::string api_key, bool is_amend,
                                       bool is_mapping, bool is_optimization, std::uint64_t machine_type,
                                       std::uint64_t qubit_num, std::uint64_t cbit_num, std::uint64_t measure_type,
                                       std::uint64_t shot, const std::string& chip_id);

    // ---- result readers, forwarded to the backend; their exceptions pass ---------

    bool parse_task_result(const std::string& result_str, std::map<std::string, double>& result);
    bool parse_task_result(const std::vector<std::string>& result_str, std::vector<ProbResult>& result);
    bool parse_task_result(const std::vector<std::string>& result_str, std::vector<CountResult>& result);
    /// Reads a result reply text (not JSON reads as an empty reply).
    QTavrinOS::ErrorCode parser_probability_result(const std::string& json_str, std::vector<ProbResult>& result);
    QTavrinOS::ErrorCode parser_expectation_result(const std::string& json_str, std::vector<double>& result);
    bool parse_qst_density(const std::string& text, std::vector<ProbResult>& result);
    bool parse_qst_fidelity(const std::string& text, double& result);

    // ---- expectation values, error mitigation and noise learning ---------------

    /// The first expectation value of the finished task. 0.0 on failure, which
    /// is logged; the asynchronous form and get_expectation_result carry the error.
    double real_chip_expectation(const QProg& prog, const std::string& hamiltonian,
                                 const std::vector<unsigned int>& qubits, int shot, const std::string& chip_id,
                                 bool is_amend, bool is_mapping, bool is_optimization,
                                 const std::vector<unsigned int>& specified_block, const std::string& describe);
    /// The mitigated values, empty on failure.
    std::vector<double> em_compute(const std::string& parameter_json);
    /// The task id, empty on failure.
    std::string async_em_compute(const std::string& parameter_json);
    /// The task id, or "task not execute" / "task execute error".
    std::string noise_learning(const std::string& parameter_json);
    /// The tomography fidelity last read by parser_result_json (nothing is sent).
    double get_state_fidelity(QProg& prog, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                              bool is_optimization);

    // ---- task queries and result polling ------------------------------------------

    bool query_result(const std::string& task_id, QTavrinOS::TavrinTaskQueryResult& result);
    /// With is_save, a finished task's reply goes to "<milliseconds>.json" in the
    /// directory file_path names; file_path becomes the saved file's path.
    bool query_result(const std::string& task_id, QTavrinOS::TavrinTaskQueryResult& result, bool is_save,
                      std::string& file_path);
    /// The getters query every Pauses::result_getter_poll until the task has
    /// ended, waiting through failed queries; false with the task's error code
    /// and text, with the last failed query's after Pauses::result_query_failures
    /// of them in a row (or at once when asking again cannot help: a refused
    /// URL, a failed log-in, an empty task id, a reply over the size bound),
    /// or, when reading the result throws, with both left as they were.
    bool get_measure_result(const std::string& task_id, std::vector<CountResult>& result,
                            QTavrinOS::ErrorCode& err_code, std::string& err_info);
    bool get_measure_result(const std::string& task_id, std::vector<ProbResult>& result, QTavrinOS::ErrorCode& err_code,
                            std::string& err_info);
    bool get_qst_result(const std::string& task_id, std::vector<ProbResult>& result, QTavrinOS::ErrorCode& err_code,
                        std::string& err_info);
    bool get_qst_density_result(const std::string& task_id, std::vector<ProbResult>& result,
                                QTavrinOS::ErrorCode& err_code, std::string& err_info);
    bool get_qst_fidelity_result(const std::string& task_id, double& result, QTavrinOS::ErrorCode& err_code,
                                 std::string& err_info);
    bool get_expectation_result(const std::string& task_id, double& result, QTavrinOS::ErrorCode& err_code,
                                std::string& err_info);
    bool query_compile_prog(std::string task_id, std::string& prog, bool without_compensate);
    /// Waits on the result channel at ip, port + 1 for the task's result message.
    bool tcp_recv(const std::string& ip, const unsigned short& port, const std::string& task_id, std::string& result);

    // ---- runs on the cloud's simulators: failures throw std::runtime_error ---------

    ProbResult run_simulator(QProg& prog, int shot);
    ProbResult run_simulator(QProg& prog, std::vector<size_t> qubits);
    std::complex<double> single_amplitude_pmeasure(QProg& prog, std::string amplitude);
    std::map<std::string, std::complex<double>> partial_amplitude_pmeasure(QProg& prog,
                                                                           std::vector<std::string> amplitudes);

    // ---- readers of the service's "success"/"obj" reply form -----------------------

    /// The task id of an accepted submission; every failure throws.
    bool parser_submit_json(std::string& recv_json, std::string& task_id);
    /// False once a finished task's result is stored in its slot, true while
    /// the task is pending. Removes the newlines of recv_json in place.
    bool parser_result_json(std::string& recv_json, std::string& task_id);
    void json_string_transfer_encoding(std::string& str);
    /// The decimal text of a binary digit string (at most 64 digits).
    std::string binary_to_inter(std::string& str);

    /// Result slots written by parser_result_json.
    int task_state() const { return m_task_state; }
    const std::map<std::string, double>& prob_result() const { return m_prob_result; }
    const std::string& err_message() const { return m_err_message; }
    const std::map<std::string, std::complex<double>>& amplitude_result() const { return m_amplitude_result; }
    const std::vector<std::vector<std::complex<double>>>& qst_density() const { return m_qst_density; }
    double qst_fidelity() const { return m_qst_fidelity; }
    double expectation() const { return m_expectation; }
    std::complex<double> single_amplitude() const { return m_single_amplitude; }

private:
    /// The start-up shared by both constructors and init_config: log switch,
    /// override file, new backend, then `log_in` (may be empty), then the
    /// closing log line. Nothing leaves it as an exception.
    void start_up(std::string& url, bool log_cout, const std::function<void()>& log_in, const char* closing_line);

    std::unique_ptr<QTavrinOS::QTavrinBackend> m_tavrin_backend;
    int m_task_state = 2;
    std::string m_api_key;
    std::map<std::string, double> m_prob_result;
    std::string m_err_message;
    std::map<std::string, std::complex<double>> m_amplitude_result;
    std::vector<std::vector<std::complex<double>>> m_qst_density;
    double m_qst_fidelity = 0.0;
    double m_expectation = 0.0;
    std::complex<double> m_single_amplitude{0.0, 0.0};
};

} // namespace Zorvex3
