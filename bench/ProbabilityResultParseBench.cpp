// Cost of reading a large probability result (2^20 basis states) into its map,
// as a synchronous run does with the result message: the reply is parsed, then
// the result text it carries. bench/probability_result_json_loads.py times
// Python's json.loads on the same texts for comparison.
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "QTavrinOS/JsonParser.h"
#include "QTavrinOS/ResultParsers.h"

namespace {

constexpr int kQubits = 20;

/// {"key":["000...0",...],"value":[p,...]} with 2^20 equal probabilities.
std::string probability_text()
{
    const std::size_t states = std::size_t{1} << kQubits;
    const double probability = 1.0 / static_cast<double>(states);
    std::string text = R"({"key":[)";
    for (std::size_t i = 0; i < states; ++i) {
        text += fmt::format("{}\"{:0{}b}\"", i == 0 ? "" : ",", i, kQubits);
    }
    text += R"(],"value":[)";
    for (std::size_t i = 0; i < states; ++i) {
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

void BM_ProbabilityResultReply(benchmark::State& state)
{
    const std::string reply = result_reply(probability_text());
    std::ostringstream sink; // the reader prints a time report per call
    std::streambuf* const saved = std::cout.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        JsonMsg::JsonParser reader;
        reader.load_json(reply.c_str());
        std::map<std::string, double> result;
        benchmark::DoNotOptimize(QTavrinOS::_parser_probability_result(reader, result));
        if (result.size() != (std::size_t{1} << kQubits)) {
            state.SkipWithError("wrong number of states");
        }
        sink.str("");
    }
    std::cout.rdbuf(saved);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_ProbabilityResultReply)->Unit(benchmark::kMillisecond);

void BM_ProbabilityResultText(benchmark::State& state)
{
    const std::string text = probability_text();
    for (auto _ : state) {
        std::map<std::string, double> result;
        benchmark::DoNotOptimize(QTavrinOS::parse_task_result(text, result));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ProbabilityResultText)->Unit(benchmark::kMillisecond);

} // namespace
