// Reading 10^5 calls of a user-defined gate with three parameters, each call
// binding its values into the body's three parameter expressions, beside the
// same 10^5 gates written as plain statements, read in the same iteration.
// The difference per parameter is what binding and evaluating one stored
// expression costs.
#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "HalvetIRBenchText.h"

namespace {

using namespace halvetir_bench;

constexpr size_t call_count = 100000;
constexpr size_t params_per_call = 3;
constexpr size_t qubits = 8;

struct Texts {
    std::string calls;
    std::string plain;
};

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

/// The call text and the plain text of the same gates: the body's
/// expressions are worked out here for the plain statements.
const Texts& texts()
{
    static const Texts both = [] {
        std::mt19937 engine(22);
        std::uniform_real_distribution<double> angle(-3.0, 3.0);
        Texts made;
        const std::string header = "QINIT " + std::to_string(qubits) + "\n";
        made.calls = header + "QGATE rot a,(theta,phi,lambda)\nU3 a,(theta*2,phi - 1,lambda/2)\nENDQGATE\n";
        made.plain = header;
        for (size_t i = 0; i < call_count; ++i) {
            const double theta = angle(engine), phi = angle(engine), lambda = angle(engine);
            const std::string qubit = "q[" + std::to_string(i % qubits) + "]";
            made.calls += "rot " + qubit + ",(" + number(theta) + "," + number(phi) + "," + number(lambda) + ")\n";
            made.plain +=
                "U3 " + qubit + ",(" + number(theta * 2) + "," + number(phi - 1) + "," + number(lambda / 2) + ")\n";
        }
        return made;
    }();
    return both;
}

template <typename Read> double timed(Read&& read)
{
    const auto start = Clock::now();
    read();
    return seconds_since(start);
}

void BM_ReadUserGateCalls(benchmark::State& state)
{
    const Texts& text = texts();
    double calls_seconds = 0, plain_seconds = 0;
    for (auto _ : state) {
        plain_seconds += timed([&] {
            const Zorvex3::QProg program(text.plain, false);
            benchmark::DoNotOptimize(program.elements().data());
        });
        const double seconds = timed([&] {
            const Zorvex3::QProg program(text.calls, false);
            if (program.elements().size() != call_count)
                state.SkipWithError("the calls made the wrong number of gates");
        });
        calls_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double params = static_cast<double>(call_count * params_per_call * state.iterations());
    state.counters["us_per_param"] = calls_seconds / params * 1e6;
    state.counters["plain_us_per_param"] = plain_seconds / params * 1e6;
    state.counters["extra_us_per_param"] = (calls_seconds - plain_seconds) / params * 1e6;
    state.counters["calls_over_plain"] = calls_seconds / plain_seconds;
}

BENCHMARK(BM_ReadUserGateCalls)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
