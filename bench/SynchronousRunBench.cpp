// Wall time of a synchronous run of a 100-gate program against the local
// stand-in of the cloud service, beside its floor measured in the same
// repetition: a minimal raw client doing the same exchange (the same bytes
// posted, the subscription on the result channel, the result frame read and
// acknowledged). 200 repetitions; the median and p90 of each, and of the
// run's time over the raw client's (`over_raw_ms`). The run's designed cost
// beyond the exchange is the 20 ms pause before the heartbeat thread is joined.
//
//     build/bench/SynchronousRunBench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>

#include "Core/QuantumCircuit/QProg.h"
#include "MixedProgram.h"
#include "QTavrinOS/ResultChannel/TCPMsg.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"
#include "support/CloudStandIn.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 200;
constexpr std::size_t kGates = 100;
constexpr std::size_t kQubits = 8;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

size_t append_reply(char* data, size_t size, size_t count, void* reply)
{
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

/// One POST with a fresh handle and the client's header lines, as the machine
/// client makes it; the reply body.
std::string raw_post(const std::string& url, const std::string& body)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    curl_slist* headers = nullptr;
    for (const char* line : {"Content-Type: application/json;charset=UTF-8", "Server: nginx/1.16.1",
                             "Connection: keep-alive", "Transfer-Encoding: chunked"}) {
        headers = curl_slist_append(headers, line);
    }
    std::string reply;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, append_reply);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply);
    const CURLcode code = curl_easy_perform(handle.get());
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(code));
    }
    return reply;
}

bool read_exactly(int sock, char* buffer, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::recv(sock, buffer, count, 0);
        if (n <= 0) {
            return false;
        }
        buffer += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool send_whole(int sock, const std::string& frame)
{
    return ::send(sock, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

/// Subscribes to the task on the channel, reads one whole frame and
/// acknowledges it; the frame's body.
std::string raw_channel_result(int port, const std::string& task_id)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string body;
    char header[TCPMsg::kHeaderSize];
    const bool done = ::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      send_whole(sock, TCPMsg::make_frame(TCPMsg::HEART_BEAT, task_id)) &&
                      read_exactly(sock, header, sizeof header) &&
                      [&] {
                          body.resize(TCPMsg::read_frame_header(header).length + TCPMsg::kTrailerSize);
                          return read_exactly(sock, body.data(), body.size());
                      }() &&
                      send_whole(sock, TCPMsg::make_frame(TCPMsg::TASK_RESULT_ACK, task_id));
    ::close(sock);
    if (!done) {
        throw std::runtime_error("the raw client got no result frame");
    }
    body.resize(body.size() - TCPMsg::kTrailerSize);
    return body;
}

/// The floor: the same exchange without the client's heartbeat, log lines,
/// result delivery and parsing.
void raw_exchange(const tavrin_test::CloudStandIn& standin, const std::string& body)
{
    rapidjson::Document reply;
    reply.Parse(raw_post(standin.base_url() + QTavrinOS::endpoint::kChipRun, body).c_str());
    if (!reply.IsObject() || !reply.HasMember("taskId") || !reply["taskId"].IsString()) {
        throw std::runtime_error("the raw client's submission was refused");
    }
    benchmark::DoNotOptimize(raw_channel_result(standin.channel_port(), reply["taskId"].GetString()));
}

double percentile_90(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

struct Fixture {
    tavrin_test::CloudStandIn standin;
    Zorvex3::QTavrinService service{standin.base_url(), false, std::string("bench-key")};
    std::vector<Zorvex3::QProg> programs{mixed_program(kGates, kQubits)};
    std::string body; ///< the submission as the run posts it, bytes as sent

    Fixture()
    {
        run();
        const auto submissions = standin.requests(QTavrinOS::endpoint::kChipRun);
        if (submissions.empty()) {
            throw std::runtime_error("the run posted no submission");
        }
        body = submissions.front().raw_body;
    }

    void run()
    {
        const auto results = service.run(programs, 1000, "72", true, true, true, {}, "", 0);
        if (results.size() != 1) {
            throw std::runtime_error("the synchronous run gave no result");
        }
    }
};

void BM_SynchronousRun(benchmark::State& state)
{
    static Fixture fixture;
    for (auto _ : state) {
        auto start = Clock::now();
        raw_exchange(fixture.standin, fixture.body);
        const double raw_ms = milliseconds_since(start);

        start = Clock::now();
        fixture.run();
        const double run_ms = milliseconds_since(start);

        state.SetIterationTime(run_ms / 1e3);
        state.counters["raw_ms"] = raw_ms;
        state.counters["run_ms"] = run_ms;
        state.counters["over_raw_ms"] = run_ms - raw_ms;
    }
    fixture.standin.reset(); // the stand-in keeps every request and task it saw
}
BENCHMARK(BM_SynchronousRun)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p90", percentile_90)
    ->ReportAggregatesOnly(true);

} // namespace
