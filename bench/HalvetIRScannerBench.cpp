// The HalvetIR scanner alone, token after token to the end, over a writer text
// of 10^6 gates and over the same text with as many comment bytes added. Each
// iteration first makes one plain pass over the same bytes through the same
// kind of stream (read a chunk at a time, line feeds counted): the floor that
// any reader of the text pays.
#include <algorithm>
#include <sstream>

#include <benchmark/benchmark.h>

#include "HalvetIRBenchText.h"

namespace {

using halvetir_bench::Clock;
using halvetir_bench::scan_to_end;
using halvetir_bench::seconds_since;
using halvetir_bench::writer_text;

/// The writer's text with a line comment after every statement and a block
/// comment of three lines before every sixteenth: about as many comment bytes
/// as statement bytes.
const std::string& commented_text()
{
    static const std::string text = [] {
        const std::string& plain = writer_text();
        std::string result;
        result.reserve(plain.size() * 2);
        size_t line = 0;
        for (size_t start = 0; start < plain.size();) {
            const size_t end = std::min(plain.find('\n', start), plain.size());
            if (line % 16 == 0) {
                result += "/* layer " + std::to_string(line / 16) +
                          ": gates of one step\n * checked against the chip's coupling map\n * before upload */\n";
            }
            result.append(plain, start, end - start);
            result += "  // gate " + std::to_string(line) + "\n";
            start = end + 1;
            ++line;
        }
        return result;
    }();
    return text;
}

/// Reads the stream's bytes a chunk at a time and counts line feeds.
size_t plain_pass(std::istream& input)
{
    static char chunk[1 << 16];
    size_t line_feeds = 0;
    for (;;) {
        const std::streamsize count = input.rdbuf()->sgetn(chunk, sizeof chunk);
        if (count <= 0) {
            return line_feeds;
        }
        line_feeds += static_cast<size_t>(std::count(chunk, chunk + count, '\n'));
    }
}

void scan_text(benchmark::State& state, const std::string& text)
{
    const auto kind_texts = CompilerHalvetIR::HalvetIRTokenHelper::make_kind_texts();
    double scanner_seconds = 0.0;
    double floor_seconds = 0.0;
    size_t tokens = 0;
    for (auto _ : state) {
        std::istringstream floor_input(text);
        auto scanner_input = std::make_shared<std::istringstream>(text);

        const auto floor_start = Clock::now();
        benchmark::DoNotOptimize(plain_pass(floor_input));
        floor_seconds += seconds_since(floor_start);

        const auto scanner_start = Clock::now();
        tokens = scan_to_end(scanner_input, kind_texts);
        const double seconds = seconds_since(scanner_start);
        scanner_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    state.counters["text_MB"] = megabytes;
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB_per_s"] = megabytes * iterations / scanner_seconds;
    state.counters["tokens_per_s"] = static_cast<double>(tokens) * iterations / scanner_seconds;
    state.counters["floor_MB_per_s"] = megabytes * iterations / floor_seconds;
    state.counters["ratio_to_floor"] = scanner_seconds / floor_seconds;
}

void BM_ScanWriterText(benchmark::State& state)
{
    scan_text(state, writer_text());
}

void BM_ScanCommentedText(benchmark::State& state)
{
    scan_text(state, commented_text());
}

BENCHMARK(BM_ScanWriterText)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanCommentedText)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
