// Cost of reading a large probability result (2^20 basis states) into its map:
// the bare result text (45 MB) through parse_task_result, and the result
// message that carries it inside a JSON string (47 MB) as a synchronous run
// reads it. Every iteration also times, on the same bytes, the floors:
// `dom_ms`, a plain RapidJSON DOM parse followed by hinted inserts into the
// map (for the message: both parses, then the inserts), and `pass_ms`, one
// plain pass over the bytes. `x_dom` is the reader's time over the DOM floor.
// bench/probability_result_json_loads.py times Python's json.loads and the
// module's parser on the same texts.
//
//     build/bench/ProbabilityResultParseBench
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace {

using Clock = std::chrono::steady_clock;
using ProbabilityMap = std::map<std::string, double>;

constexpr int kQubits = 20;
constexpr std::size_t kStates = std::size_t{1} << kQubits;
constexpr int kIterations = 8;
constexpr int kRepetitions = 3;

/// {"key":["000...0",...],"value":[p,...]} with 2^20 equal probabilities.
std::string probability_text()
{
    const double probability = 1.0 / static_cast<double>(kStates);
    std::string text = R"({"key":[)";
    for (std::size_t i = 0; i < kStates; ++i) {
        text += fmt::format("{}\"{:0{}b}\"", i == 0 ? "" : ",", i, kQubits);
    }
    text += R"(],"value":[)";
    for (std::size_t i = 0; i < kStates; ++i) {
        text += fmt::format("{}{}", i == 0 ? "" : ",", probability);
    }
    return text + "]}";
}

/// The result message that carries the text, as the service sends it.
std::string result_reply(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("taskId");
    writer.String("bench");
    writer.Key("errCode");
    writer.Int(0);
    writer.Key("taskResult");
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    writer.EndObject();
    return buffer.GetString();
}

double seconds_of(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The DOM floor of one result text: a plain parse, then every pair inserted
/// with the end as its hint.
void dom_parse_and_insert(const char* text, std::size_t length, ProbabilityMap& map)
{
    rapidjson::Document document;
    document.Parse(text, length);
    const rapidjson::Value& keys = document["key"];
    const rapidjson::Value& values = document["value"];
    for (rapidjson::SizeType i = 0; i < keys.Size(); ++i) {
        map.emplace_hint(map.end(), std::string(keys[i].GetString(), keys[i].GetStringLength()), values[i].GetDouble());
    }
}

/// The floor of the message: its parse, then the DOM floor of its result text.
void dom_parse_message(const std::string& reply, ProbabilityMap& map)
{
    rapidjson::Document document;
    document.Parse(reply.data(), reply.size());
    const rapidjson::Value& text = document["taskResult"];
    dom_parse_and_insert(text.GetString(), text.GetStringLength(), map);
}

/// One plain pass over the bytes: every quote counted.
std::size_t plain_pass(const std::string& bytes)
{
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '"'));
}

/// Times the reader and both floors on `bytes` in every iteration; the
/// reader's time is the iteration's.
template <typename Floor, typename Read>
void time_beside_floors(benchmark::State& state, const std::string& bytes, Floor&& dom_floor, Read&& read)
{
    double dom_seconds = 0, pass_seconds = 0, read_seconds = 0;
    for (auto _ : state) {
        pass_seconds += seconds_of([&] { benchmark::DoNotOptimize(plain_pass(bytes)); });
        dom_seconds += seconds_of([&] {
            ProbabilityMap map;
            dom_floor(bytes, map);
            benchmark::DoNotOptimize(map.size());
        });
        const double seconds = seconds_of([&] {
            ProbabilityMap map;
            read(bytes, map);
            if (map.size() != kStates) {
                state.SkipWithError("wrong number of states");
            }
        });
        read_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["dom_ms"] = benchmark::Counter(dom_seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["pass_ms"] = benchmark::Counter(pass_seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_dom"] = read_seconds / dom_seconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ProbabilityResultText(benchmark::State& state)
{
    static const std::string text = probability_text();
    time_beside_floors(
        state, text,
        [](const std::string& bytes, ProbabilityMap& map) { dom_parse_and_insert(bytes.data(), bytes.size(), map); },
        [](const std::string& bytes, ProbabilityMap& map) { QTavrinOS::parse_task_result(bytes, map); });
}

void BM_ProbabilityResultMessage(benchmark::State& state)
{
    static const std::string reply = result_reply(probability_text());
    std::ostringstream sink; // the reader prints a time report per call
    std::streambuf* const saved = std::cout.rdbuf(sink.rdbuf());
    time_beside_floors(state, reply, dom_parse_message, [&sink](const std::string& bytes, ProbabilityMap& map) {
        JsonMsg::JsonParser reader;
        reader.load_json(bytes.c_str());
        QTavrinOS::_parser_probability_result(reader, map);
        sink.str("");
    });
    std::cout.rdbuf(saved);
}

// Each iteration takes about a second with its floors: a few warm
// repetitions give figures that reproduce, where one cold call did not.
BENCHMARK(BM_ProbabilityResultText)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ProbabilityResultMessage)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

} // namespace
