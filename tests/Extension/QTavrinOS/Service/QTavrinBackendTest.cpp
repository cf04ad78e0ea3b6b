/*
 * Checks QTavrinBackend set-up: signal handling after init, URL and configuration-file checks,
 * token handling, the query body, and the calls' results when the URL is unusable. The signal
 * tests run the backend in a forked child and read its wait status, so a raised signal ends only
 * the child. Configuration files live in a scratch directory through TempFile. No test needs a
 * listening service.
 */
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "support/ScratchDir.h"

namespace {

using QTavrinOS::ErrorCode;
using QTavrinOS::QTavrinBackend;

/// A configuration file in a scratch directory, removed with it.
class TempFile {
public:
    // The temporary ofstream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    explicit TempFile(const std::string& content) { std::ofstream(path()) << content; }
    std::string path() const { return m_dir.file("config.json"); }

private:
    tavrin_test::ScratchDir m_dir;
};

/// Runs `body` in a child process and returns its wait status.
template <typename Body> int status_of_child(const Body& body)
{
    // If body returns, the child leaves through _exit(99), which skips atexit handlers and stdio
    // flushing inherited from the parent. An exit status of 99 therefore means the signal did not
    // end the child.
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Does nothing; its address is what identifies the host handler after init.
void record_sigint(int) {}

/// True when nothing in this process has taken the signal over yet (a
/// sanitizer runtime owns SIGSEGV, for example).
bool has_default_action(int signal)
{
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

TEST(QTavrinBackendSignals, TerminationAndCrashSignalsEndTheProcessAsTheSignalWould)
{
    // Signals whose action something else already took over are skipped, since the outcome would
    // then depend on that handler.
    for (const int signal : {SIGTERM, SIGSEGV, SIGABRT, SIGINT}) {
        if (!has_default_action(signal)) {
            continue;
        }
        const int status = status_of_child([signal] {
            QTavrinBackend backend;
            backend.init("http://127.0.0.1:1", false);
            std::raise(signal);
        });
        // The child must end by the raised signal itself, not by exit status 99 from
        // status_of_child.
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << " ended the child with exit status "
                                         << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(QTavrinBackendSignals, HandlersOfTheHostProcessStayInstalled)
{
    // The interpreter's Ctrl-C handler is such a handler.
    struct sigaction host {};
    host.sa_handler = &record_sigint;
    sigemptyset(&host.sa_mask);
    struct sigaction before {};
    // before keeps the earlier action so it can be restored at the end, leaving later tests with
    // the process state they started with.
    sigaction(SIGINT, &host, &before);

    QTavrinBackend backend;
    backend.init("http://127.0.0.1:1", false);

    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, &record_sigint);
    sigaction(SIGINT, &before, nullptr);
}

TEST(QTavrinBackendInit, UrlWithoutUsablePortFailsWithItsReason)
{
    QTavrinBackend backend;
    // A URL with a numeric port is accepted and leaves url_problem empty; an empty URL, a
    // non-numeric port and a missing port each fail with a reason.
    EXPECT_TRUE(backend.init("http://127.0.0.1:8080", false));
    EXPECT_EQ(backend.url_problem(), "");
    for (const char* url : {"", "http://127.0.0.1:port", "http://127.0.0.1"}) {
        QTavrinBackend refused;
        EXPECT_FALSE(refused.init(url, false)) << url;
        EXPECT_FALSE(refused.url_problem().empty()) << url;
    }
}

TEST(QTavrinBackendConfigFile, MembersAreReadAsIfTheFileWereOneLine)
{
    // The blank inside the URL is dropped with every other white space.
    TempFile file("{\n  \"log_cout\": false,\n  \"tavrin_url\":\n    \"http://127.0.0.1: 8080\"\n}\n");
    QTavrinBackend backend;
    // build_measure_task_msg returns "" when no usable URL is set, so a non-empty body shows that
    // the URL, with its blank removed, was taken.
    EXPECT_TRUE(backend.init_with_config(file.path()));
    // The URL took effect: task bodies can be built without a network.
    CalcConfig config;
    config.chip_id = "72";
    EXPECT_FALSE(backend.build_measure_task_msg(config).empty());
}

TEST(QTavrinBackendConfigFile, UnusableFilesGiveFalse)
{
    // Logging is on for the whole test, but only the missing-file call is captured; that call logs
    // an error and an example configuration.
    QTavrinOS::QTavrinLog::get_instance().set_log_on(true);
    const struct {
        const char* content;
        const char* why;
    } cases[] = {
        {"", "empty file"},
        {"[]", "root not an object"},
        {"plain words", "not JSON"},
        {R"({"log_cout": "true"})", "no URL"},
    };
    for (const auto& c : cases) {
        TempFile file(c.content);
        EXPECT_FALSE(QTavrinBackend().init_with_config(file.path())) << c.why;
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QTavrinBackend().init_with_config("/nonexistent/tavrin.json"));
    const std::string log = testing::internal::GetCapturedStdout();
    QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
    EXPECT_NE(log.find("Error: tavrinmachine configure error:"), std::string::npos) << log;
    EXPECT_NE(log.find(R"({"log_out":false,"tavrin_url":"https://ip:port"})"), std::string::npos) << log;
}

TEST(QTavrinBackendConfigFile, ReadOnlyFileCountsAsMissing)
{
    // The superuser ignores the 0444 mode bits, so the refusal could not be shown.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write any file";
    }
    TempFile file(R"({"tavrin_url":"http://127.0.0.1:8080"})");
    chmod(file.path().c_str(), 0444);
    EXPECT_FALSE(QTavrinBackend().init_with_config(file.path()));
}

TEST(QTavrinBackendConfigFile, AUrlWhosePortIsNoNumberGivesFalse)
{
    TempFile file(R"({"tavrin_url":"http://127.0.0.1:port"})");
    EXPECT_FALSE(QTavrinBackend().init_with_config(file.path()));
}

TEST(QTavrinBackendToken, LogInRepliesAreReadAndTheirTokenKept)
{
    QTavrinBackend backend;
    backend.init("http://127.0.0.1:8080", false);
    // Rows run in order on one backend, so each row's token_after depends on the rows above. Once
    // "t1" is stored, a reply with no token, an empty token or a nonzero errCode leaves it in
    // place. Empty, non-object and errCode-less replies give UNDEFINED_ERROR, and errCode 5 maps
    // to ERR_TASK_BUF_OVERFLOW.
    const struct {
        std::string reply;
        ErrorCode code;
        const char* token_after;
    } cases[] = {
        {"", ErrorCode::UNDEFINED_ERROR, ""},
        {"[]", ErrorCode::UNDEFINED_ERROR, ""},
        {R"({"token":"t0"})", ErrorCode::UNDEFINED_ERROR, ""},
        {R"({"errCode":0,"token":"t1"})", ErrorCode::NO_ERROR_FOUND, "t1"},
        {R"({"errCode":0})", ErrorCode::NO_ERROR_FOUND, "t1"},
        {R"({"errCode":0,"token":""})", ErrorCode::NO_ERROR_FOUND, "t1"},
        {R"({"errCode":1001,"token":"t2"})", QTavrinOS::error_code_from_int(1001), "t1"},
        {R"({"errCode":5})", ErrorCode::ERR_TASK_BUF_OVERFLOW, "t1"},
    };
    for (auto c : cases) {
        EXPECT_EQ(backend.get_token(c.reply), c.code) << c.reply;
        EXPECT_EQ(backend.build_query_msg("id"), std::string(R"({"token":")") + c.token_after + R"(","taskId":"id"})")
            << c.reply;
    }
}

TEST(QTavrinBackendToken, RefusedLogInIsLoggedWithoutItsSecrets)
{
    QTavrinBackend backend;
    backend.init("http://127.0.0.1:8080", false);
    // The refused reply carries a token, and the log line must not show it.
    std::string reply = R"({"errCode":1001,"token":"secret-token-value"})";
    QTavrinOS::QTavrinLog::get_instance().set_log_on(true);
    testing::internal::CaptureStdout();
    backend.get_token(reply);
    const std::string log = testing::internal::GetCapturedStdout();
    QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
    EXPECT_NE(log.find("Login failed! response: "), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-token-value"), std::string::npos) << log;
}

TEST(QTavrinBackendQueryBody, WritesTokenThenTaskIdCompactly)
{
    // Before any init there is no client and so no token; the id is not examined.
    QTavrinBackend backend;
    EXPECT_EQ(backend.build_query_msg(""), R"({"token":"","taskId":""})");
    // The quote in the id is escaped on output: a"b is written as a\"b.
    EXPECT_EQ(backend.build_query_msg("a\"b"), R"({"token":"","taskId":"a\"b"})");
}

TEST(QTavrinBackendTasks, UnusableUrlPostsNothing)
{
    QTavrinBackend backend;
    // init("") leaves the URL unusable, so every call below fails with ERR_INVALID_URL, an empty
    // text or false instead of posting.
    backend.init("", false);
    CalcConfig config;
    std::vector<std::map<std::string, double>> probabilities;
    std::string task_id;
    EXPECT_EQ(backend.execute_measure_task_vec(config, probabilities), ErrorCode::ERR_INVALID_URL);
    EXPECT_EQ(backend.async_execute_measure_task_vec(config, task_id), ErrorCode::ERR_INVALID_URL);
    EXPECT_EQ(task_id, "task not execute");
    task_id.clear();
    EXPECT_EQ(backend.async_execute_em_compute_task("{}", task_id), ErrorCode::ERR_INVALID_URL);
    EXPECT_EQ(task_id, "task not execute");
    EXPECT_EQ(backend.async_execute_measure_task(config), "");
    std::vector<double> unused;
    EXPECT_EQ(backend.async_execute_expectation_task(config, {0}, unused), "");
    EXPECT_EQ(backend.build_measure_task_msg(config), "");
    EXPECT_EQ(backend.build_qst_task_msg(config), "");

    // Neither log-ins nor queries go out; a query's record says why.
    EXPECT_EQ(backend.execute_login_tavrin_api("key"), ErrorCode::ERR_INVALID_URL);
    EXPECT_EQ(backend.execute_login_tavrin("user", "pw"), ErrorCode::ERR_INVALID_URL);
    std::string reply = R"({"errCode":0,"token":"t"})";
    EXPECT_EQ(backend.get_token(reply), ErrorCode::ERR_INVALID_URL);
    // taskState is set beforehand to show that the failed query writes only errCode 32 and the
    // reason into the record.
    QTavrinOS::TavrinTaskQueryResult record;
    record.taskState = "2";
    EXPECT_FALSE(backend.execute_query_task_state("task-1", record));
    EXPECT_EQ(record.errCode, 32u);
    EXPECT_EQ(record.errInfo, "unusable URL \"\": it is empty");
    EXPECT_EQ(record.taskState, "2");
}

} // namespace
