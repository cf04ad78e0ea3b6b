// Calls of user-defined gates, each beside the same gates written as plain
// statements, read in the same iteration: 10^5 calls of a gate with three
// parameters, each call binding its values into the body's three parameter
// expressions; and one call of a chain of gates that each call the one before
// twice, which expands into 2^20 gates, every nested expansion printing its
// definition (to /dev/null here).
#include <cstdio>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

constexpr size_t chain_levels = 20;

/// g0 makes one H; each g<l> calls g<l-1> twice; g20 is called once.
std::string chain_text()
{
    std::string text = "QINIT 1\nQGATE g0 a\nH a\nENDQGATE\n";
    for (size_t level = 1; level <= chain_levels; ++level) {
        const std::string callee = "g" + std::to_string(level - 1) + " a\n";
        text += "QGATE g" + std::to_string(level) + " a\n" + callee + callee + "ENDQGATE\n";
    }
    return text + "g" + std::to_string(chain_levels) + " q[0]\n";
}

/// Standard output goes to /dev/null while it lives.
class QuietOutput {
public:
    QuietOutput() : m_saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int m_saved;
};

void BM_ReadDoublingChain(benchmark::State& state)
{
    const std::string chain = chain_text();
    const size_t gates = size_t{1} << chain_levels;
    std::string plain = "QINIT 1\n";
    for (size_t i = 0; i < gates; ++i)
        plain += "H q[0]\n";
    double chain_seconds = 0, plain_seconds = 0;
    for (auto _ : state) {
        plain_seconds += timed([&] {
            const Zorvex3::QProg program(plain, false);
            benchmark::DoNotOptimize(program.elements().data());
        });
        const QuietOutput quiet;
        const double seconds = timed([&] {
            const Zorvex3::QProg program(chain, false);
            if (program.elements().size() != gates)
                state.SkipWithError("the chain made the wrong number of gates");
        });
        chain_seconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["chain_s"] = chain_seconds / iterations;
    state.counters["us_per_gate"] = chain_seconds / (static_cast<double>(gates) * iterations) * 1e6;
    state.counters["plain_us_per_gate"] = plain_seconds / (static_cast<double>(gates) * iterations) * 1e6;
    state.counters["chain_over_plain"] = chain_seconds / plain_seconds;
}

BENCHMARK(BM_ReadDoublingChain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
