// Reading the writer's text of 10^6 gates and 20 measurements (22 MB) into a
// program, beside references measured in the same iteration: writing the same
// program (the writer's time, the bar for the reader), the scanner alone over
// the same bytes, and building the same program in code (what a reader that
// makes every gate pays at least, also in memory). Peak memory is the
// process's high-water mark, reset before each step, with the text itself
// resident.
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>

#include "HalvetIRBenchText.h"
#include "PeakMemory.h"

namespace {

using namespace halvetir_bench;
using tavrin_bench::PeakMemory;

/// Time and peak memory of one step over the iterations.
struct Totals {
    double seconds = 0;
    double last_seconds = 0;
    double peak_mb = 0;

    template <typename Step> auto add(Step&& step)
    {
        PeakMemory::reset();
        const auto start = Clock::now();
        auto result = step();
        last_seconds = seconds_since(start);
        seconds += last_seconds;
        peak_mb = std::max(peak_mb, PeakMemory::peak_mb());
        return result;
    }
};

void BM_ReadWriterText(benchmark::State& state)
{
    const std::string& text = writer_text();
    const auto kind_texts = CompilerHalvetIR::HalvetIRTokenHelper::make_kind_texts();
    Totals read, write, scan, build;
    size_t elements = 0;
    for (auto _ : state) {
        auto scanner_input = std::make_shared<std::istringstream>(text);
        benchmark::DoNotOptimize(scan.add([&] { return scan_to_end(scanner_input, kind_texts); }));
        {
            const Zorvex3::QProg built = build.add([] { return measured_program(); });
            const std::string written = write.add([&] { return built.halvetir(8); });
            if (written != text)
                state.SkipWithError("the writer wrote another text");
        }
        std::string copy = text; // the entry takes the text by value
        const Zorvex3::QProg program = read.add([&] { return Zorvex3::QProg(std::move(copy), false); });
        elements = program.elements().size();
        state.SetIterationTime(read.last_seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    state.counters["text_MB"] = megabytes;
    state.counters["MB_per_s"] = megabytes * iterations / read.seconds;
    state.counters["elements_per_s"] = static_cast<double>(elements) * iterations / read.seconds;
    state.counters["read_over_write"] = read.seconds / write.seconds;
    state.counters["write_ms"] = write.seconds / iterations * 1e3;
    state.counters["peak_MB"] = read.peak_mb;
    state.counters["build_peak_MB"] = build.peak_mb;
    state.counters["peak_over_build"] = read.peak_mb / build.peak_mb;
    state.counters["read_over_build"] = read.seconds / build.seconds;
    state.counters["scan_MB_per_s"] = megabytes * iterations / scan.seconds;
    state.counters["read_over_scan"] = read.seconds / scan.seconds;
}

BENCHMARK(BM_ReadWriterText)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
