#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Service/TaskResultFile.h"
#include "support/ScratchDir.h"
#include "support/ServiceFixture.h"

namespace {

using QTavrinOS::ErrorCode;
using QTavrinOS::TavrinTaskQueryResult;
using tavrin_test::ScratchDir;
using tavrin_test::ServiceFixture;

// Adds one submission helper to `ServiceFixture`, which supplies the `service` under test and the
// `standin` server that records each request it gets.
class ResultPolling : public ServiceFixture {
protected:
    /// Submits one Bell measurement and returns its task id.
    std::string submit()
    {
        const std::string task_id = service->async_run(bell_program(), 1000, "72", true, true, true, {}, false, "", 0);
        // `EXPECT` rather than `ASSERT`, because gtest's `ASSERT_*` macros can only be used in
        // functions returning void.
        EXPECT_FALSE(task_id.empty());
        return task_id;
    }
};

const std::map<std::string, double> kBell = {{"00", 0.5}, {"11", 0.5}};

// Counts overlapping matches, because each search resumes one character after the last hit: "aaa"
// with "aa" gives 2.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Reads the whole file as text; a file that cannot be opened gives empty text, so comparisons fail
// instead of throwing.
std::string file_text(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(ResultPolling, QueryGivesStateResultsAndError)
{
    // With "times":1 the rule shapes only the next submission. Each query advances through the
    // listed states, so the first query reads state 2 and the second reads state 4 with the error.
    standin.script(
        R"([{"path":"/task/realQuantum/run","times":1,"task":{"states":["2","4"],"errCode":12,"errInfo":"chip busy"}}])");
    const std::string task_id = submit();

    TavrinTaskQueryResult record;
    ASSERT_TRUE(service->query_result(task_id, record));
    EXPECT_EQ(record.taskState, "2");
    // While the task still runs, the scripted code 12 is not reported; it shows only once the
    // failed state 4 is reached.
    EXPECT_EQ(record.errCode, 0u);

    ASSERT_TRUE(service->query_result(task_id, record));
    EXPECT_EQ(record.taskState, "4");
    EXPECT_EQ(record.errCode, 12u);
    EXPECT_EQ(record.errInfo, "chip busy");

    const std::string finished = submit();
    ASSERT_TRUE(service->query_result(finished, record));
    EXPECT_EQ(record.taskState, "3");
    ASSERT_EQ(record.taskResultVec.size(), 1u);
    // The result is kept as the service's JSON text, not parsed into a map.
    EXPECT_EQ(record.taskResultVec[0], R"({"key":["00","11"],"value":[0.5,0.5]})");
}

TEST_F(ResultPolling, SavingWritesTheReplyIntoTheGivenDirectory)
{
    ScratchDir dir;
    const std::string task_id = submit();
    // Passes the directory both with and without a trailing slash; either way the saved path must
    // contain exactly one separator before the file name.
    for (const std::string& given : {dir.path(), dir.path() + "/"}) {
        // `file_path` goes in as the directory and comes back as the full path of the file that
        // was written.
        std::string file_path = given;
        TavrinTaskQueryResult record;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(service->query_result(task_id, record, true, file_path));
        const std::string out = testing::internal::GetCapturedStdout();

        // Takes what follows the directory and its one slash. The next checks require it to be
        // digits followed by ".json", for example "1700000000123.json".
        const std::string name = file_path.substr(dir.path().size() + 1);
        EXPECT_EQ(file_path, dir.path() + "/" + name);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_GT(name.size(), 5u);
        EXPECT_EQ(name.substr(name.size() - 5), ".json");
        EXPECT_EQ(name.find_first_not_of("0123456789"), name.size() - 5) << name;
        // The file holds the raw reply text exactly, and that reply records the finished state
        // "3".
        EXPECT_EQ(file_text(file_path), record.replyJson);
        EXPECT_NE(record.replyJson.find("\"taskState\":\"3\""), std::string::npos);
        // The save message must be the last thing printed, with the full path and a newline.
        const std::string saved_line = "task result is saved in file: " + file_path + "\n";
        ASSERT_GE(out.size(), saved_line.size());
        EXPECT_EQ(out.substr(out.size() - saved_line.size()), saved_line);
    }
    EXPECT_EQ(dir.files().size(), 2u); // two saves, two files: neither replaced the other
}

TEST_F(ResultPolling, NothingIsSavedForARunningTaskOrAFailedQuery)
{
    ScratchDir dir;
    // The task has only state 2, so every query finds it running.
    standin.script(R"([{"path":"/task/realQuantum/run","times":1,"task":{"states":["2"]}}])");
    const std::string running = submit();
    TavrinTaskQueryResult record;
    std::string file_path = dir.path();
    // The query still succeeds for a running task, but `file_path` stays the directory: nothing is
    // written until the task is finished.
    EXPECT_TRUE(service->query_result(running, record, true, file_path));
    EXPECT_EQ(file_path, dir.path());

    // An empty task id makes the query fail, and no file is written for it either.
    EXPECT_FALSE(service->query_result("", record, true, file_path));
    EXPECT_TRUE(dir.files().empty());

    // A directory that does not exist makes the whole call return false even though the task
    // itself finished.
    std::string missing = dir.path() + "/no-such-dir";
    const std::string finished = submit();
    EXPECT_FALSE(service->query_result(finished, record, true, missing));
}

TEST(TaskResultFile, PathEndsInTheMillisecondsWhateverTheDirectory)
{
    // The millisecond count is appended after a '/' unless the directory is empty, already ends in
    // '/', or is the two-character "C:". "ab:" gets a separator, and "../x.json" is treated as a
    // directory like any other text.
    const std::pair<std::string, std::string> cases[] = {
        {"", "1700000000123.json"},
        {"out", "out/1700000000123.json"},
        {"out/", "out/1700000000123.json"},
        {"/", "/1700000000123.json"},
        {"C:", "C:1700000000123.json"},
        {"ab:", "ab:/1700000000123.json"},
        {"../x.json", "../x.json/1700000000123.json"},
    };
    for (const auto& [directory, path] : cases) {
        EXPECT_EQ(QTavrinOS::task_result_file_path(directory, 1700000000123), path) << directory;
    }
}

// The save must not follow a symlink it finds at its chosen name. The victim file must keep its
// text, and `lstat`, which does not follow links, must see a regular file at the returned path.
TEST(TaskResultFile, ALinkOrFileAtTheNameIsNeverWrittenThrough)
{
    ScratchDir dir;
    ScratchDir elsewhere;
    const std::string victim = elsewhere.path() + "/victim";
    std::ofstream(victim) << "keep";
    // Every name of the next few seconds is a link to the victim.
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Covers the twenty millisecond names from now to now+19, so a save made within that window
    // meets a link at its first candidate name.
    for (long long ms = now; ms < now + 20; ++ms) {
        // `symlink` returns 0 once the link, pointing at the victim, has been created at that
        // candidate path.
        ASSERT_EQ(symlink(victim.c_str(), QTavrinOS::task_result_file_path(dir.path(), ms).c_str()), 0);
    }
    std::string file_path = dir.path();
    // `file_path` goes in as the directory and comes back as the path actually written.
    ASSERT_TRUE(QTavrinOS::save_task_result(file_path, "reply"));
    EXPECT_EQ(file_text(victim), "keep");
    EXPECT_EQ(file_text(file_path), "reply");
    struct stat info {};
    ASSERT_EQ(lstat(file_path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(ResultPolling, GetterWaitsThroughRunningStatesAndPrintsEach)
{
    // Without "times" the rule holds for every submission. The task passes through states 1, 5 and
    // 2 before finishing in 3, with one query per state.
    standin.script(R"([{"path":"/task/realQuantum/run","task":{"states":["1","5","2","3"]}}])");
    const std::string task_id = submit();
    std::vector<std::map<std::string, double>> result;
    ErrorCode code = ErrorCode::UNDEFINED_ERROR;
    // Starts the outputs as "stale" and `UNDEFINED_ERROR` so the checks show that a success sets
    // both.
    std::string info = "stale";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(service->get_measure_result(task_id, result, code, info));
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(code, ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(info, "");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], kBell);
    // The three running states are printed in order, each on its own line between blank lines; the
    // fourth "state:" is the final state 3.
    EXPECT_NE(out.find("\nstate:1\n\nstate:5\n\nstate:2\n"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "state:"), 4u) << out;
    EXPECT_EQ(standin.requests("/task/realQuantum/query").size(), 4u);
}

TEST_F(ResultPolling, CountsComeFromTheCountForm)
{
    const std::string task_id = submit();
    std::vector<std::map<std::string, size_t>> counts;
    ErrorCode code = ErrorCode::UNDEFINED_ERROR;
    std::string info;
    testing::internal::CaptureStdout();
    // The result is captured but not checked here; only the failure code and the empty output
    // matter.
    const bool ok = service->get_measure_result(task_id, counts, code, info);
    testing::internal::GetCapturedStdout();
    // The stand-in's counts are worked out from the shot number, 1000 here, but
    // its measurement reply carries probability texts in "taskResult": the count
    // form reads those as counts and refuses floating-point values.
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, ErrorCode::JSON_FIELD_ERROR);
    // On failure the output vector is left empty.
    EXPECT_TRUE(counts.empty());

    // Scripting integer values makes the count form succeed; 480 and 520 come back exactly.
    standin.script(
        R"([{"path":"/task/realQuantum/run","task":{"members":{"taskResult":["{\"key\":[\"00\",\"11\"],\"value\":[480,520]}"]}}}])");
    const std::string counted = submit();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(service->get_measure_result(counted, counts, code, info));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], (std::map<std::string, size_t>{{"00", 480}, {"11", 520}}));
}

TEST_F(ResultPolling, FailedTasksGiveTheirCodeAndText)
{
    // Each case gives a task script, the code the getter must report, and the text it must return,
    // which also follows "Task failed!, errInfo: " in the printed output.
    struct Case {
        const char* task;
        ErrorCode code;
        const char* info;
    };
    // Task codes are turned into the library's codes: 12 gives `ERR_PRE_ESTIMATE` and 35 gives
    // `ERR_CHIP_OFFLINE`. Failures without a task code get a text built from the state.
    const Case cases[] = {
        // The task's own code and text.
        {R"({"states":["2","4"],"errCode":12,"errInfo":"chip busy"})", ErrorCode::ERR_PRE_ESTIMATE, "chip busy"},
        // A finished task with an error code is no success either.
        {R"({"states":["3"],"errCode":35,"errInfo":"chip offline"})", ErrorCode::ERR_CHIP_OFFLINE, "chip offline"},
        // Ended in a failure state without a code: still a failure.
        {R"({"states":["35"],"members":{}})", ErrorCode::UNDEFINED_ERROR, "task ended in state 35"},
        // A state no task is in while it runs ends the wait too: one rule for every path.
        {R"({"states":["2","7"],"members":{}})", ErrorCode::UNDEFINED_ERROR, "task ended in state 7"},
        // Finished without results.
        {R"({"states":["3"],"members":{"taskResult":[]}})", ErrorCode::JSON_FIELD_ERROR,
         "the finished task holds no result"},
        // Finished with results the probability parser refuses (integer values).
        {R"({"states":["3"],"members":{"taskResult":["{\"key\":[\"0\"],\"value\":[1]}"]}})",
         ErrorCode::JSON_FIELD_ERROR, "the task's result texts could not be read"},
    };
    for (const Case& c : cases) {
        // The case's JSON is spliced in as the task value, and "times":1 keeps it to this case's
        // own submission.
        standin.script(std::string(R"([{"path":"/task/realQuantum/run","times":1,"task":)") + c.task + "}]");
        const std::string task_id = submit();
        std::vector<std::map<std::string, double>> result;
        // Starts at `NO_ERROR_FOUND` so every case must overwrite it with its failure code.
        ErrorCode code = ErrorCode::NO_ERROR_FOUND;
        std::string info;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(service->get_measure_result(task_id, result, code, info)) << c.task;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code) << c.task;
        EXPECT_EQ(info, c.info) << c.task;
        EXPECT_TRUE(result.empty()) << c.task;
        EXPECT_NE(out.find(std::string("Task failed!, errInfo: ") + c.info), std::string::npos) << out;
    }
}

TEST_F(ResultPolling, AStateOrCodeOfAnotherKindEndsTheWait)
{
    // Valid Bell results, so only the state and code members decide each case.
    const char* const results = R"("taskResult":["{\"key\":[\"00\",\"11\"],\"value\":[0.5,0.5]}"])";
    struct Case {
        const char* members;
        ErrorCode code;
        const char* fault; ///< part of the error text
    };
    // A numeric state 3 is accepted, but a null or object state, or a code given as a string, is a
    // field error naming the bad field. A bad code ends the wait even while the state still reads
    // running.
    const Case cases[] = {
        {R"("taskState":3,"errCode":0)", ErrorCode::NO_ERROR_FOUND, ""},
        {R"("taskState":null,"errCode":0)", ErrorCode::JSON_FIELD_ERROR, "taskState"},
        {R"("taskState":{},"errCode":0)", ErrorCode::JSON_FIELD_ERROR, "taskState"},
        {R"("taskState":"3","errCode":"0")", ErrorCode::JSON_FIELD_ERROR, "errCode"},
        {R"("taskState":"2","errCode":"33")", ErrorCode::JSON_FIELD_ERROR, "errCode"},
    };
    for (const Case& c : cases) {
        const std::string task_id = submit();
        // Scripted after the submission because the reply must carry the task id. With "times":1
        // it answers only the first query.
        standin.script(std::string(R"([{"path":"/task/realQuantum/query","times":1,"reply":{"taskId":")") + task_id +
                       R"(","errInfo":"",)" + results + "," + c.members + "}}]");
        std::vector<std::map<std::string, double>> result;
        ErrorCode code = ErrorCode::UNDEFINED_ERROR;
        std::string info;
        testing::internal::CaptureStdout();
        // Only the success case may return true.
        EXPECT_EQ(service->get_measure_result(task_id, result, code, info), c.code == ErrorCode::NO_ERROR_FOUND);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code) << c.members;
        EXPECT_NE(info.find(c.fault), std::string::npos) << info;
        // Every case ends at the first reply; none of them leads to a second query.
        EXPECT_EQ(standin.requests("/task/realQuantum/query").size(), 1u) << "one query ends the wait: " << c.members;
        // Clears the rules and the recorded requests, so the next case counts its queries from
        // zero.
        standin.reset();
    }
}

TEST_F(ResultPolling, FailingQueriesEndTheWaitInsteadOfPollingForEver)
{
    std::vector<std::map<std::string, double>> result;
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    std::string info;

    // An unknown task id: the service answers state 4 with its code.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service->get_measure_result("no-such-task", result, code, info));
    EXPECT_EQ(code, ErrorCode::ERR_NOT_FOUND_TASK_ID);

    // An empty task id is never queried.
    EXPECT_FALSE(service->get_measure_result("", result, code, info));
    EXPECT_EQ(code, ErrorCode::ERR_PARAMETER);

    // A service that drops every query: each query is posted 11 times, and
    // the run of failed queries ends the wait at its bound.
    const std::string task_id = submit();
    // No "times", so every query in this call has its connection dropped.
    standin.script(R"([{"path":"/task/realQuantum/query","close":true}])");
    // Resets the code so the check below proves this call set it.
    code = ErrorCode::NO_ERROR_FOUND;
    EXPECT_FALSE(service->get_measure_result(task_id, result, code, info));
    // This ends the capture started before the first call, so all three calls' output is
    // discarded.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, ErrorCode::JSON_FIELD_ERROR);
    EXPECT_NE(info.find(task_id), std::string::npos) << info;
    // Eleven tries per query (the transport may reconnect once within a try), then no more.
    const size_t bound = QTavrinOS::Pauses::get().result_query_failures;
    // Each of the `bound` failed queries is posted 11 to 22 times; with a bound of 3 that is 33 to
    // 66 requests.
    EXPECT_GE(standin.requests("/task/realQuantum/query").size(), 11u * bound);
    EXPECT_LE(standin.requests("/task/realQuantum/query").size(), 22u * bound);

    // A reply over the size bound would be over it again: one query, and its code.
    standin.reset();
    const std::string large = submit();
    // Takes a copy of the current settings, lowers the reply size limit to 100 bytes and installs
    // it globally.
    QTavrinOS::Pauses pauses = QTavrinOS::Pauses::get();
    pauses.reply_size_limit = 100;
    QTavrinOS::Pauses::set(pauses);
    // The raw reply is scripted to come out larger than the 100-byte limit.
    standin.script(R"([{"path":"/task/realQuantum/query","raw":true,"reply":"0123456789","repeat":11}])");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(service->get_measure_result(large, result, code, info));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, ErrorCode::ERR_TASK_BUF_OVERFLOW);
    EXPECT_NE(info.find("larger than 100 bytes"), std::string::npos) << info;
    // An oversized reply is not queried again: one request, and the overflow code is returned at
    // once.
    EXPECT_EQ(standin.requests("/task/realQuantum/query").size(), 1u);
}

// Four kinds of failed query: an HTML page, a 503 from a proxy, an error object with code 12, and
// a dropped connection. Each string is left open so `failing` can add a count and the closing
// brace.
const char* const kHtmlPage = R"({"path":"/task/realQuantum/query","raw":true,"reply":"<html>busy</html>")";
const char* const kBusyProxy =
    R"({"path":"/task/realQuantum/query","status":503,"raw":true,"reply":"<html>503</html>")";
const char* const kErrorObject = R"({"path":"/task/realQuantum/query","error_code":12)";
const char* const kDroppedConnection = R"({"path":"/task/realQuantum/query","close":true)";

/// A rule from one of the failure kinds above, for `times` queries (every one when 0).
std::string failing(const char* kind, size_t times)
{
    // For example, `failing(kHtmlPage, 2)` ends in `,"times":2}`. With a count of 0 no "times" is
    // added, so the rule never runs out.
    return std::string(kind) + (times == 0 ? "}" : ",\"times\":" + std::to_string(times) + "}");
}

TEST_F(ResultPolling, FailedQueriesBeforeTheEndAreWaitedThrough)
{
    const std::string task_id = submit();
    // Two of each kind, then the task's own reply; the dropped connections are
    // retried by the post itself.
    standin.script("[" + failing(kBusyProxy, 2) + "," + failing(kHtmlPage, 2) + "," + failing(kErrorObject, 2) + "," +
                   failing(kDroppedConnection, 2) + "]");
    std::vector<std::map<std::string, double>> result;
    ErrorCode code = ErrorCode::UNDEFINED_ERROR;
    std::string info = "stale";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(service->get_measure_result(task_id, result, code, info));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(info, "");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], kBell);
    EXPECT_GE(standin.requests("/task/realQuantum/query").size(), 9u);
    // Failed queries print no state; only the final answered query does.
    EXPECT_EQ(count_of(out, "state:"), 1u) << "only a query that was answered has a state to show: " << out;
}

TEST_F(ResultPolling, EveryGetterWaitsThroughAFailedQuery)
{
    standin.script(
        R"([{"path":"/task/realQuantum/run","times":1,"task":{"members":{"taskResult":["{\"key\":[\"00\",\"11\"],\"value\":[480,520]}"]}}}])");
    const std::string counted = submit();
    const std::string measured = submit();
    const std::string qst =
        service->async_real_chip_QST_density(bell_program(), 1000, "72", true, true, true, {}, "", 0);
    const std::string expectation =
        service->async_real_chip_expectation(bell_program(), "Z0 Z1", {0, 1}, 1000, "72", true, true, true, {}, "");
    std::vector<std::map<std::string, size_t>> counts;
    std::vector<std::map<std::string, double>> probabilities;
    std::vector<std::map<std::string, double>> tomography;
    std::vector<std::map<std::string, double>> density;
    double fidelity = 0.0;
    double value = 0.0;
    ErrorCode code = ErrorCode::UNDEFINED_ERROR;
    std::string info;
    // Each getter is paired with a name for failure messages. The lambdas capture by reference, so
    // their results land in the locals above.
    const std::pair<const char*, std::function<bool()>> getters[] = {
        {"counts", [&] { return service->get_measure_result(counted, counts, code, info); }},
        {"probabilities", [&] { return service->get_measure_result(measured, probabilities, code, info); }},
        {"qst", [&] { return service->get_qst_result(qst, tomography, code, info); }},
        {"density", [&] { return service->get_qst_density_result(qst, density, code, info); }},
        {"fidelity", [&] { return service->get_qst_fidelity_result(qst, fidelity, code, info); }},
        {"expectation", [&] { return service->get_expectation_result(expectation, value, code, info); }},
    };
    for (const auto& [name, get] : getters) {
        // One busy-proxy failure, then the task's own reply, for each getter in turn.
        standin.script("[" + failing(kBusyProxy, 1) + "]");
        code = ErrorCode::UNDEFINED_ERROR;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(get()) << name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, ErrorCode::NO_ERROR_FOUND) << name << ": " << info;
    }
    EXPECT_EQ(counts, (std::vector<std::map<std::string, size_t>>{{{"00", 480}, {"11", 520}}}));
    EXPECT_EQ(probabilities, (std::vector<std::map<std::string, double>>{kBell}));
    EXPECT_EQ(tomography, (std::vector<std::map<std::string, double>>{kBell}));
    EXPECT_EQ(density.size(), 4u);
    EXPECT_DOUBLE_EQ(fidelity, 0.98);
    EXPECT_DOUBLE_EQ(value, 0.25);
    // Each getter met its failed query before the task's own reply.
    EXPECT_EQ(standin.requests("/task/realQuantum/query").size(), 2u * std::size(getters));
}

TEST_F(ResultPolling, ARunOfFailedQueriesEndsTheWaitWithTheLastFailure)
{
    const size_t bound = QTavrinOS::Pauses::get().result_query_failures;
    const std::string task_id = submit();
    // One failure short of the bound, one answer that the task still runs
    // (which starts the count again), then failures without end whose last
    // kind differs from the first.
    const std::string running = R"({"path":"/task/realQuantum/query","times":1,"reply":{"taskId":")" + task_id +
                                R"(","taskState":"2","taskResult":[],"errCode":0,"errInfo":""}})";
    // With a bound of 3: 2 HTML pages, 1 running reply, 2 proxy failures, then error objects. The
    // third failure in a row is the first error object, so 6 = 2×bound queries are made.
    standin.script("[" + failing(kHtmlPage, bound - 1) + "," + running + "," + failing(kBusyProxy, bound - 1) + "," +
                   failing(kErrorObject, 0) + "]");
    std::vector<std::map<std::string, double>> result;
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    std::string info;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service->get_measure_result(task_id, result, code, info));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(standin.requests("/task/realQuantum/query").size(), 2 * bound);
    // The code and text come from the last failure, the error object with code 12, not from the
    // HTML page that opened the count.
    EXPECT_EQ(code, ErrorCode::ERR_PRE_ESTIMATE);
    EXPECT_NE(info.find(task_id), std::string::npos) << info;
    EXPECT_NE(info.find("scripted error"), std::string::npos) << info;
    EXPECT_TRUE(result.empty());
    // The printed failure line carries the whole returned text.
    EXPECT_NE(out.find("Task failed!, errInfo: " + info), std::string::npos) << out;

    // An HTML page last: a reply that is no JSON object, with its own text.
    standin.reset();
    const std::string other = submit();
    // One error object, then HTML pages without end. The run reaches `bound` on an HTML page, so
    // that page's "not a JSON object" text is what is reported.
    standin.script("[" + failing(kErrorObject, 1) + "," + failing(kHtmlPage, 0) + "]");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service->get_measure_result(other, result, code, info));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(standin.requests("/task/realQuantum/query").size(), bound);
    EXPECT_EQ(code, ErrorCode::JSON_FIELD_ERROR);
    EXPECT_NE(info.find(other), std::string::npos) << info;
    EXPECT_NE(info.find("not a JSON object"), std::string::npos) << info;
}

TEST_F(ResultPolling, WithoutATokenTheGetterStopsAtOnce)
{
    standin.script(R"([{"path":"/management/tavrinosmachinelogin","error_code":5}])");
    Zorvex3::QTavrinService refused(standin.base_url(), false, "wrong-key");
    double value = 0.0;
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    std::string info;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(refused.get_expectation_result("some-task", value, code, info));
    testing::internal::GetCapturedStdout();
    // The log-in's own code and reason, not a failed query.
    EXPECT_EQ(code, ErrorCode::ERR_TASK_BUF_OVERFLOW);
    EXPECT_EQ(info, "the log-in failed: the service refused it: scripted error");
    // The getter stops before querying the task at all.
    EXPECT_TRUE(standin.requests("/task/realQuantum/query").empty());
}

TEST_F(ResultPolling, TomographyAndExpectationGetters)
{
    const std::string qst =
        service->async_real_chip_QST_density(bell_program(), 1000, "72", true, true, true, {}, "", 0);
    ASSERT_FALSE(qst.empty());
    ErrorCode code = ErrorCode::UNDEFINED_ERROR;
    std::string info;
    testing::internal::CaptureStdout();

    std::vector<std::map<std::string, double>> density;
    ASSERT_TRUE(service->get_qst_density_result(qst, density, code, info));
    const std::vector<std::map<std::string, double>> expected_density = {
        {{"r", 0.5}, {"i", 0.0}}, {{"r", 0.0}, {"i", 0.0}}, {{"r", 0.0}, {"i", 0.0}}, {{"r", 0.5}, {"i", 0.0}}};
    EXPECT_EQ(density, expected_density);

    double fidelity = 0.0;
    ASSERT_TRUE(service->get_qst_fidelity_result(qst, fidelity, code, info));
    EXPECT_DOUBLE_EQ(fidelity, 0.98);

    std::vector<std::map<std::string, double>> probabilities;
    ASSERT_TRUE(service->get_qst_result(qst, probabilities, code, info));
    ASSERT_EQ(probabilities.size(), 1u);
    EXPECT_EQ(probabilities[0], kBell);

    const std::string expectation =
        service->async_real_chip_expectation(bell_program(), "Z0 Z1", {0, 1}, 1000, "72", true, true, true, {}, "");
    double value = 0.0;
    ASSERT_TRUE(service->get_expectation_result(expectation, value, code, info));
    EXPECT_DOUBLE_EQ(value, 0.25);

    // Without "times", every later submission finishes with the result text "n/a", which cannot be
    // read as a number.
    standin.script(R"([{"path":"/task/realQuantum/run","task":{"members":{"taskResult":["n/a"]}}}])");
    const std::string unreadable =
        service->async_real_chip_expectation(bell_program(), "Z0", {0}, 1000, "72", true, true, true, {}, "");
    // Sentinel values, so the checks below show the getter left every output untouched.
    value = -1.0;
    code = ErrorCode::UNDEFINED_ERROR;
    info = "before";
    EXPECT_FALSE(service->get_expectation_result(unreadable, value, code, info));
    const std::string out = testing::internal::GetCapturedStdout();
    // The conversion's exception ends the getter without touching the outputs.
    EXPECT_DOUBLE_EQ(value, -1.0);
    EXPECT_EQ(code, ErrorCode::UNDEFINED_ERROR);
    EXPECT_EQ(info, "before");
    EXPECT_NE(out.find("Exception happended: stod"), std::string::npos) << out;
}

TEST_F(ResultPolling, CompiledProgramWithOrWithoutCompensation)
{
    const std::string task_id = submit();
    std::string with_compensation;
    std::string without_compensation;
    ASSERT_TRUE(service->query_compile_prog(task_id, with_compensation, false));
    ASSERT_TRUE(service->query_compile_prog(task_id, without_compensation, true));
    EXPECT_FALSE(with_compensation.empty());
    EXPECT_EQ(without_compensation, with_compensation + "\n"); // the stand-in's two texts differ so
    // Each call posts one task-info request, with the task id in its body under "taskid".
    const auto queries = standin.requests("/management/query/taskinfo");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_NE(queries[0].body.find("\"taskid\":\"" + task_id + "\""), std::string::npos);

    // An error reply leaves the output string as it was.
    standin.script(R"([{"path":"/management/query/taskinfo","reply":{"errCode":"7","errInfo":"no such task"}}])");
    std::string prog = "unchanged";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service->query_compile_prog(task_id, prog, true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(prog, "unchanged");
}

TEST_F(ResultPolling, ChannelWaitDeliversTheResultMessageOrFailsWhenRefused)
{
    const std::string task_id = submit();
    const auto port = static_cast<unsigned short>(standin.port());
    std::string message;
    ASSERT_TRUE(service->tcp_recv("127.0.0.1", port, task_id, message));
    EXPECT_NE(message.find("\"taskId\":\"" + task_id + "\""), std::string::npos) << message;

    // Turns off listening on the channel, so the connection is refused; `tcp_recv` then fails and
    // leaves the message empty.
    standin.control("POST", "channel", R"({"listening":false})");
    std::string nothing;
    EXPECT_FALSE(service->tcp_recv("127.0.0.1", port, task_id, nothing));
    EXPECT_TRUE(nothing.empty());
}

} // namespace
