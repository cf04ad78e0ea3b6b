/*
 * Declares one non-copyable service object that owns a single backend and offers four families of
 * calls: synchronous measurement runs, asynchronous submissions, runs configured by a JSON text,
 * and builders that return request bodies without sending them. Each constructor performs start-up
 * and then a log-in, while init_config performs start-up alone, after which login_tavrin or
 * login_tavrin_with_api_key can log in. Most run and submit calls come as overloads for one
 * program or a list, given either as QProg objects or as IR text.
 */
#pragma once
// The service class behind the Python class QTavrinServiceBase: programs in,
// task ids and parsed results out, every request through one backend.
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QTavrinOS/ErrorCode.h"
#include "QTavrinOS/QTavrinBackend.h"

namespace Zorvex3 {

// Only declared here, because this header uses QProg only by const reference and as a vector
// element type in declarations; code that builds those arguments needs its full definition.
class QProg;

// Holds the owned backend plus a set of result fields whose initializers give their values before
// anything writes them.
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
    // Destroying the service destroys the backend it owns through m_tavrin_backend.
    ~QTavrinService();

    // Copying is deleted so that two objects never refer to one owned backend; since a copy
    // constructor is user-declared, no implicit move exists either, so a service stays the object
    // it was built as.
    QTavrinService(const QTavrinService&) = delete;
    QTavrinService& operator=(const QTavrinService&) = delete;

    /// Start-up without log-in; a URL read from the override file is left in url.
    void init_config(std::string& url, bool log_cout);

    // Both log-in calls return true on success; they pair with init_config, which starts up
    // without logging in.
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
    // The IR overloads take program text that is already serialized, with the same run settings as
    // the QProg forms.
    std::vector<ProbResult> run(const std::vector<std::string>& ir, int shot, const std::string& chip_id, bool is_amend,
                                bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                                const std::string& describe, int point_label);
    // The single-program forms return one map rather than a list; an empty map is the failure
    // signal named in the section note.
    ProbResult run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                   bool is_optimization, const std::vector<unsigned int>& specified_block, const std::string& describe,
                   int point_label);
    ProbResult run(const std::string& ir, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                   bool is_optimization, const std::vector<unsigned int>& specified_block, const std::string& describe,
                   int point_label);

    // Same settings as run except is_amend, and each result maps a state to a count of type size_t
    // instead of a probability.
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
    // async_run adds is_prob_counts to the parameters of run; point_lable is the same label that
    // run calls point_label.
    std::string async_run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                          bool is_optimization, const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                          const std::string& describe, int point_lable);
    std::string async_run(const std::vector<std::string>& ir, int shot, const std::string& chip_id, bool is_amend,
                          bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                          bool is_prob_counts, const std::string& describe, int point_lable);
    std::string async_run(const std::string& ir, int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                          bool is_optimization, const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                          const std::string& describe, int point_lable);

    // The QST submissions take exactly one QProg and no is_prob_counts flag.
    std::string async_real_chip_QST(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                    bool is_mapping, bool is_optimization,
                                    const std::vector<unsigned int>& specified_block, const std::string& describe,
                                    int point_lable);
    // Same arguments as async_real_chip_QST; only the kind of result asked for differs by name.
    std::string async_real_chip_QST_density(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                            bool is_mapping, bool is_optimization,
                                            const std::vector<unsigned int>& specified_block,
                                            const std::string& describe, int point_lable);
    std::string async_real_chip_QST_fidelity(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                             bool is_mapping, bool is_optimization,
                                             const std::vector<unsigned int>& specified_block,
                                             const std::string& describe, int point_lable);
    // Takes the Hamiltonian as text with the qubits it concerns, and unlike the other submissions
    // it has no point label.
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
    // Unlike build_measure_task_msg it takes no program, only the run settings and a priority.
    std::string build_measure_task_proto_msg(int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                                             bool is_optimization, const std::vector<unsigned int>& specified_block,
                                             const std::string& task_describe, int point_lable, int priority);
    std::string build_expectation_task_msg(const QProg& prog, const std::string& hamiltonian,
                                           const std::vector<unsigned int>& qubits, int shot,
                                           const std::string& chip_id, bool is_amend, bool is_mapping,
                                           bool is_optimization, const std::vector<unsigned int>& specified_block,
                                           const std::string& task_describe);
    // The QST and expectation builders take neither a point label nor a priority.
    std::string build_qst_task_msg(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                   bool is_mapping, bool is_optimization,
                                   const std::vector<unsigned int>& specified_block, const std::string& task_describe);
    // Builds the body of a query for one task id, for a caller that sends it itself.
    std::string build_query_msg(const std::string& task_id);

private:
    /// The start-up shared by both constructors and init_config.
    void start_up(std::string& url, bool log_cout);

    // The only backend the service talks through, owned alone and freed with the service.
    std::unique_ptr<QTavrinOS::QTavrinBackend> m_tavrin_backend;
    // Starts at 2 before any task state has been stored.
    int m_task_state = 2;
    std::string m_api_key;
    // Result holders for the different task kinds: probabilities by state, amplitudes by state, a
    // density matrix as rows of complex numbers, a fidelity, an expectation value and a single
    // amplitude.
    std::map<std::string, double> m_prob_result;
    std::string m_err_message;
    std::map<std::string, std::complex<double>> m_amplitude_result;
    std::vector<std::vector<std::complex<double>>> m_qst_density;
    double m_qst_fidelity = 0.0;
    double m_expectation = 0.0;
    std::complex<double> m_single_amplitude{0.0, 0.0};
};

} // namespace Zorvex3
