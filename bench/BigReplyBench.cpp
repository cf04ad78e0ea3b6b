// Wall time of receiving a large HTTP reply through the machine client's
// curl_post, beside its floor measured in the same repetition: a minimal
// libcurl transfer of the same reply from the same local stand-in into one
// buffer allocated beforehand (and, for a bzip2 reply, one-shot decompression
// into a second such buffer). The client's designed work beyond the floor is
// the request's flag member and the reply's bzip2 check. Replies of 50 MB and
// 200 MB as they are, and 50 MB bzip2-compressed (a larger stream would
// decompress past the designed 128 MiB area and be handed back raw). Each
// repetition times the floor and the client back to back; the medians of the
// times and of their ratio (`over_floor`) are reported.
//
//     build/bench/BigReplyBench
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <curl/curl.h>

#include "QTavrinOS/Transport/HttpCompression.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "support/CloudStandIn.h"
#include "support/ScratchDir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 7;
constexpr std::size_t kMegabyte = 1000 * 1000;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// A result reply of about `size` bytes: the probability text of as many
/// basis states (24-bit keys, random values) quoted in a result message, as a
/// large simulation's result arrives.
std::string reply_text(std::size_t size)
{
    constexpr std::size_t bytes_per_state = 51; // "\"<24 digits>\"," and a value of about 19 characters
    const std::size_t states = size / bytes_per_state;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> probability(0.0, 1.0 / static_cast<double>(states));
    std::string keys, values;
    char piece[64];
    for (std::size_t state = 0; state < states; ++state) {
        for (int bit = 23; bit >= 0; --bit) {
            piece[23 - bit] = ((state >> bit) & 1) != 0 ? '1' : '0';
        }
        keys += (state == 0 ? "\\\"" : ",\\\"") + std::string(piece, 24) + "\\\"";
        std::snprintf(piece, sizeof piece, "%s%.12e", state == 0 ? "" : ",", probability(random));
        values += piece;
    }
    return R"({"taskId":"bench","errCode":0,"errInfo":"","taskState":"3","taskResult":["{\"key\":[)" + keys +
           R"(],\"value\":[)" + values + R"(]}"]})";
}

std::string bzip2_of(const std::string& text)
{
    std::string compressed;
    if (QTavrinOS::bzip2_compress(text, compressed) != BZ_OK) {
        throw std::runtime_error("the benchmark reply did not compress");
    }
    return compressed;
}

/// Bytes received into a buffer sized for them beforehand.
struct FixedBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
};

size_t write_into_fixed(char* data, size_t size, size_t count, void* user_data)
{
    auto& buffer = *static_cast<FixedBuffer*>(user_data);
    const size_t n = size * count;
    if (n > buffer.capacity - buffer.used) {
        return 0;
    }
    std::memcpy(buffer.bytes.get() + buffer.used, data, n);
    buffer.used += n;
    return n;
}

/// The floor: one POST with a fresh handle into the preallocated buffer.
void minimal_transfer(const std::string& url, FixedBuffer& buffer)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    static const char body[] = "{}";
    buffer.used = 0;
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE, 2L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, write_into_fixed);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &buffer);
    const CURLcode code = curl_easy_perform(handle.get());
    if (code != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(code));
    }
}

struct Reply {
    std::string path;
    std::size_t plain_size = 0;
    std::size_t sent_size = 0;
    bool compressed = false;
};

struct Fixture {
    tavrin_test::ScratchDir dir;
    tavrin_test::CloudStandIn standin;
    std::map<std::string, Reply> replies;

    /// The reply served at /<name>, written once.
    const Reply& reply(const std::string& name, std::size_t size, bool compressed)
    {
        const auto found = replies.find(name);
        if (found != replies.end()) {
            return found->second;
        }
        const std::string plain = reply_text(size);
        const std::string sent = compressed ? bzip2_of(plain) : plain;
        const std::string file = dir.file(name);
        std::ofstream(file, std::ios::binary).write(sent.data(), static_cast<std::streamsize>(sent.size()));
        standin.script(R"([{"path": "/)" + name + R"(", "reply_file": ")" + file + "\"}]");
        return replies[name] = {"/" + name, plain.size(), sent.size(), compressed};
    }
};

void BM_BigReply(benchmark::State& state)
{
    static Fixture fixture;
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const bool compressed = state.range(1) != 0;
    const std::string name = std::to_string(megabytes) + (compressed ? "mb-bzip2" : "mb");
    const Reply& reply = fixture.reply(name, megabytes * kMegabyte, compressed);
    const std::string url = fixture.standin.base_url() + reply.path;

    FixedBuffer received{std::make_unique<char[]>(reply.sent_size), reply.sent_size, 0};
    FixedBuffer plain{std::make_unique<char[]>(reply.plain_size), reply.plain_size, 0};
    QTavrinOS::QTavrinMachineImp client;
    std::string text;
    for (auto _ : state) {
        auto start = Clock::now();
        minimal_transfer(url, received);
        if (compressed) {
            auto out_size = static_cast<unsigned int>(plain.capacity);
            if (BZ2_bzBuffToBuffDecompress(plain.bytes.get(), &out_size, received.bytes.get(),
                                           static_cast<unsigned int>(received.used), 0, 0) != BZ_OK) {
                throw std::runtime_error("the floor's reply did not decompress");
            }
            plain.used = out_size;
        }
        const double floor_ms = milliseconds_since(start);

        start = Clock::now();
        if (!client.curl_post(url, "{}", text) || text.size() != reply.plain_size) {
            throw std::runtime_error("the client did not receive the whole reply");
        }
        const double client_ms = milliseconds_since(start);

        state.SetIterationTime(client_ms / 1e3);
        state.counters["floor_ms"] = floor_ms;
        state.counters["client_ms"] = client_ms;
        state.counters["over_floor"] = client_ms / floor_ms;
    }
}
BENCHMARK(BM_BigReply)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({50, 1})
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

} // namespace
