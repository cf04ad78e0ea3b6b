#pragma once
// The machine client of the cloud service: one per backend. It splits the base
// URL into the result channel's host and port, posts every request through
// curl_post, logs in, builds the task bodies and submits tasks.
#include <atomic>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "QTavrinOS/Common/ErrorCode.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/ResultChannel/TavrinTaskQueryResult.h"
#include "QTavrinOS/Service/CalcConfig.h"
#include "QTavrinOS/Service/QMType.h"
#include "QTavrinOS/Service/QuantumHamiltonianData.h"
#include "QTavrinOS/Service/TavrinNoiseParams.h"
#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace QTavrinOS {

class QTavrinMachineImp {
public:
    using ResultCallback = std::function<void(std::shared_ptr<JsonMsg::JsonParser>)>;

    /// Takes one reference on libcurl's global state.
    QTavrinMachineImp();
    /// Releases the reference the constructor took.
    virtual ~QTavrinMachineImp();
    QTavrinMachineImp(const QTavrinMachineImp&) = delete;
    QTavrinMachineImp& operator=(const QTavrinMachineImp&) = delete;

    // --- set-up and transport ---------------------------------------------

    /// Splits the base URL into host and port. True at once after an earlier
    /// success; false for a URL that names a scheme other than http or https,
    /// or yields no host or no port in 0..65535 (a URL without a port among
    /// them), with the reason in url_problem().
    bool init(const std::string& url, bool log);
    /// Why the last init refused its URL; empty when it did not.
    const std::string& url_problem() const { return m_url_problem; }

    /// One POST of a JSON object body (the flag member appended, bzip2 above
    /// 1 MiB). True with the reply body whatever the HTTP status; false with
    /// libcurl's error text when the transfer failed, or when the body is not
    /// a JSON object (nothing sent, `reply` untouched). Only http and https
    /// are spoken: a URL of any other scheme fails as an unsupported protocol.
    bool curl_post(const std::string& url, const std::string& body, std::string& reply);

    /// How one post ended: with a reply, or with a failure that another try
    /// may change (a refused connection, a time-out) or cannot (a certificate
    /// that fails verification, an unsupported protocol, a malformed URL, a
    /// reply over Pauses::reply_size_limit).
    enum class PostOutcome { replied, retryable, final_failure, reply_too_large };
    /// curl_post, telling how it ended.
    PostOutcome post_once(const std::string& url, const std::string& body, std::string& reply);
    /// The code a call reports for a post that got no reply: `designed` for
    /// a failed transfer, ERR_TASK_BUF_OVERFLOW for a reply over the bound.
    static ErrorCode failed_post_code(PostOutcome outcome, ErrorCode designed);

    const std::string& url() const { return m_url; }
    const std::string& token() const { return m_token; }
    /// Keeps the token, which from now on is masked in every logged or printed text.
    void set_token(const std::string& token);
    const std::string& tcp_host() const { return m_tcp_host; }
    std::uint16_t tcp_port() const { return m_tcp_port; }
    bool is_initialized() const { return m_initialized.load(); }
    bool log_flag() const { return m_log.load(); }

    // --- log-in --------------------------------------------------------------

    /// Why the last log-in failed: its code and a text without secrets.
    struct LoginFailure {
        ErrorCode code = ErrorCode::NO_ERROR_FOUND;
        std::string reason;
    };

    /// The key and the password are masked in every logged or printed text
    /// for as long as the client lives.
    ErrorCode execute_login_tavrin_api(const std::string& api_key);
    ErrorCode execute_login_tavrin(const std::string& username, const std::string& password);
    /// JSON_FIELD_ERROR when every post failed; else read_login_reply's code.
    ErrorCode login_tavrin_execute(const std::string& url, const std::string& body);
    /// Reads a log-in reply: UNDEFINED_ERROR without an object root or an
    /// "errCode"; JSON_FIELD_ERROR for an "errCode" that is no integer; a
    /// non-zero code as it is; for 0, a non-empty "token" is kept.
    ErrorCode read_login_reply(const std::string& reply);
    /// The failure of the last log-in; code NO_ERROR_FOUND after a successful
    /// one, or when none was tried.
    const LoginFailure& login_failure() const { return m_login_failure; }
    /// What stops a request that must carry the token: the failed log-in's
    /// code while no token is held, else NO_ERROR_FOUND (also when no log-in
    /// was tried: such a request goes out without a token, as designed).
    ErrorCode missing_token_code() const;

    // --- real-chip task bodies ------------------------------------------------

    void build_meta_json(JsonArray& programs, JsonObject& body, const CalcConfig& config, QMType machine_type,
                         bool chip_form) const;
    std::string build_chip_measure_task_json_msg_vec(const CalcConfig& config) const;
    std::string build_chip_measure_task_json_msg(const CalcConfig& config) const;
    std::string build_chip_measure_tasks_json_msg_without_prog(const CalcConfig& config) const;
    std::string build_chip_expectation_task_json_msg(const CalcConfig& config,
                                                     const std::vector<unsigned int>& qubits) const;
    std::string build_chip_qst_task_json_msg(const CalcConfig& config) const;
    /// Throws std::runtime_error("Parameter error!") for a parameter text
    /// without a string "ir", an array "expectations" or an int "qem_method".
    static std::string build_chip_em_compute_task_json_msg(const std::string& parameter_json);

    // --- simulator task bodies -----------------------------------------------

    std::string build_run_simulator_task_json_msg(const std::string& prog, const std::string& cluster_id,
                                                  const unsigned int& shot) const;
    std::string build_run_simulator_task_json_msg(const std::string& prog, const std::vector<unsigned int>& qubits,
                                                  const std::string& cluster_id) const;
    std::string build_noise_measure_task_json_msg(const std::string& prog, const TavrinNoiseParams& noise,
                                                  const std::string& cluster_id, const unsigned int& shot) const;
    std::string build_partial_amplitude_task_json_msg(const std::string& prog, const std::vector<std::string>& states,
                                                      const std::string& cluster_id) const;
    std::string build_single_amplitude_task_json_msg(const std::string& prog, const std::string& state,
                                                     const std::string& cluster_id) const;
    std::string build_full_amplitude_expectation_task_json_msg(const std::string& prog,
                                                               const QuantumHamiltonianData& hamiltonian,
                                                               const std::vector<unsigned int>& qubits,
                                                               const std::string& cluster_id) const;

    // --- asynchronous submission ---------------------------------------------

    /// One post; the task id on success. JSON_FIELD_ERROR for a reply
    /// without a non-empty "taskId" text; a reply with one whose "errCode" is
    /// not 0 yields that code.
    ErrorCode asynchronous_execute(const std::string& url, const std::string& body, std::string& task_id);
    ErrorCode asynchronous_execute_vec(const std::string& url, const std::string& body, std::string& task_id);
    /// The task id, or an empty text when the submission failed.
    std::string async_execute_measure_task(const CalcConfig& config);
    ErrorCode async_execute_measure_task_vec(const CalcConfig& config, std::string& task_id);
    ErrorCode async_execute_em_compute_task(const std::string& parameter_json, std::string& task_id);
    /// Synchronous error-mitigation run; `text` is neither read nor written.
    /// Any failure to build or run the task gives ERR_PARAMETER.
    ErrorCode execute_em_compute_task(const std::string& parameter_json, std::string& text,
                                      std::vector<double>& values);

    // --- noise learning and the compiled-program query -----------------------

    ErrorCode execute_noise_learning_task(const std::string& parameter_json, std::string& task_id);
    /// Throws std::runtime_error("Parameter error!") without a string "ir".
    static std::string build_chip_noise_learning_task_json_msg(const std::string& parameter_json);
    ErrorCode synchronous_noise_learning(const std::string& url, const std::string& body, std::string& task_id);
    bool execute_query_compile_prog(std::string task_id, std::string& prog, bool& without_compensate);
    bool query_compile_prog_execute(const std::string& url, const std::string& body, bool& without_compensate,
                                    std::string& prog);

    // --- result delivery and callbacks (ResultDelivery.h/.cpp) ----------------

    /// Runs the callback filed for the message's "taskId" once, or files the
    /// text for get_result_blocking (a text filed earlier for the id stays).
    void handle_recv_msg(std::string& msg);
    /// Takes the filed message of a task out of the map, looking up to three
    /// times, Pauses::result_lookup apart; "error" when none was filed.
    std::string get_result_blocking(const std::string& task_id);
    /// Posts once like asynchronous_execute; on success files, unless one is
    /// filed already for the task id, a delivery function that runs `parser`
    /// on the result message and hands its code and result to `callback`.
    /// `result` only fixes the result type.
    template <typename ParserFunc, typename CbFunc, typename ResultTy>
    ErrorCode asynchronous_execute(const std::string& url, const std::string& body, CbFunc&& callback,
                                   ParserFunc&& parser, ResultTy&& result);

    // --- task-state query (TaskStateQuery.cpp) --------------------------------

    /// Posts a ready body with retries; true with the reply of the first post
    /// that got one, false with the last transport error text.
    bool query_task_state_execute(const std::string& url, const std::string& body, std::string& reply);
    /// Asks for the task named by the body's "taskId" (only that member is
    /// posted) and fills the record from a reply with the five required members.
    bool query_task_state_execute(const std::string& url, const std::string& body, TavrinTaskQueryResult& result);
    /// The same; false also says why in `failure`, leaving the record as it was.
    bool query_task_state_execute(const std::string& url, const std::string& body, TavrinTaskQueryResult& result,
                                  TaskQueryFailure& failure);
    bool execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result);
    bool execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result, TaskQueryFailure& failure);

    // --- synchronous execution (SynchronousExecution.h/.cpp) -------------------

    /// Posts the body, waits for the result on the TCP result channel or by
    /// polling the task state, and returns what `parser(reader, outputs...)`
    /// returns on the result; the outputs are touched only by the parser.
    template <typename Parser, typename... Outputs>
    ErrorCode synchronous_execute(const std::string& url, const std::string& body, Parser&& parser,
                                  Outputs&&... outputs);
    /// The same run for the several-program readers.
    template <typename Parser, typename... Outputs>
    ErrorCode synchronous_execute_vec(const std::string& url, const std::string& body, Parser&& parser,
                                      Outputs&&... outputs);

    // --- amplitude and expectation results (AmplitudeResultReaders.cpp) --------

    /// Throw rabbit::parse_error, rabbit::type_mismatch or std::out_of_range
    /// for a malformed result text, after a log line.
    ErrorCode parser_amplitude_result(JsonMsg::JsonParser& message,
                                      std::map<std::string, std::complex<double>>& amplitudes);
    ErrorCode parser_single_amplitude_result(JsonMsg::JsonParser& message, const std::string& key,
                                             std::complex<double>& amplitude);
    ErrorCode parser_expectation_result(JsonMsg::JsonParser& message, double& value);

    // --- amplitude and expectation task runs (AmplitudeExpectationTasks.cpp) ---

    ErrorCode execute_full_amplitude_expectation(const std::string& prog, const QuantumHamiltonianData& hamiltonian,
                                                 const std::vector<unsigned int>& qubits, double& value,
                                                 const std::string& cluster_id);

    /// Tries of a request that must reach the service.
    static constexpr int max_post_tries = 11;

protected:
    /// Posts up to max_post_tries times, pausing Pauses::post_retry after each
    /// failed post but the last; `on_failed_post` gets the transport's error
    /// text of each failure. Ends at the first post that got a reply, or at
    /// the first failure that no further try can change.
    PostOutcome post_with_retries(const std::string& url, const std::string& body, std::string& reply,
                                  const std::function<void(const std::string& error)>& on_failed_post);

private:
    /// Posts a task-state query with retries, logging each failed post.
    PostOutcome post_task_query(const std::string& url, const std::string& body, std::string& reply);
    /// Appends "token" while a token is held; otherwise logs "token is empty".
    void add_token_when_held(JsonObject& body) const;
    ErrorCode submit_once(const std::string& url, const std::string& body, std::string& task_id);

    /// Reads the result of a synchronous run: the parser bound to its outputs.
    using ResultReader = std::function<ErrorCode(JsonMsg::JsonParser&)>;
    /// The two spellings of the synchronous run's texts.
    enum class SyncForm { single, vec };
    ErrorCode run_synchronously(SyncForm form, const std::string& url, const std::string& body,
                                const ResultReader& read_result);
    /// Files a delivery function under the task id unless one is there already.
    void file_callback(const std::string& task_id, ResultCallback delivery);

    /// Records a failed log-in and returns its code; `reason` has its outside
    /// parts masked already.
    ErrorCode fail_login(ErrorCode code, std::string reason);

    std::string m_url;
    std::string m_url_problem;
    std::string m_token;
    HeldSecrets m_secrets; ///< the token, the API key and the password
    LoginFailure m_login_failure;
    std::atomic<bool> m_log{false};
    std::string m_tcp_host;
    std::uint16_t m_tcp_port = 0;

    std::mutex m_callback_mutex; ///< taken before m_msg_mutex, never after it
    std::unordered_map<std::string, ResultCallback> m_callbacks;
    std::mutex m_msg_mutex;
    std::condition_variable m_msg_cv;
    std::unordered_map<std::string, std::string> m_msgs;

    std::atomic<bool> m_initialized{false};
};

} // namespace QTavrinOS

#include "QTavrinOS/ResultChannel/ResultDelivery.h"
#include "QTavrinOS/ResultChannel/SynchronousExecution.h"
