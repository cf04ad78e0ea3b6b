// Cost of turning a large program into a request: building the body, masking
// it for a log line, and compressing it for the wire.
#include <string>

#include <benchmark/benchmark.h>

#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/Transport/HttpCompression.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

namespace {

// Times three steps of turning a program into a request: building the chip measure task body from
// a CalcConfig, masking secrets in that body, and bzip2-compressing the program text. The
// generator appends RX lines over qubits 0 to 63 until the text reaches at least the requested
// size, so each benchmark works on roughly state.range(0) bytes. Byte rates use that argument,
// except masking, which uses the built body's size.
std::string large_program(size_t bytes)
{
    std::string program = "QINIT 64\nCREG 64\n";
    // The loop stops at the first size of at least `bytes`, so the text overshoots by less than
    // one line of about 22 characters.
    for (size_t i = 0; program.size() < bytes; ++i) {
        program += "RX q[" + std::to_string(i % 64) + "],(0.12345678)\n";
    }
    return program;
}

void BM_OneProgramBody(benchmark::State& state)
{
    QTavrinOS::QTavrinMachineImp client;
    client.set_token("token-value");
    CalcConfig config;
    config.chip_id = "72";
    config.ir = large_program(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.build_chip_measure_task_json_msg(config));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OneProgramBody)->Arg(1 << 16)->Arg(1 << 20);

void BM_MaskSecrets(benchmark::State& state)
{
    QTavrinOS::QTavrinMachineImp client;
    client.set_token("token-value");
    CalcConfig config;
    config.ir = large_program(static_cast<size_t>(state.range(0)));
    // The body is built once before the loop, so only masking is timed.
    const std::string body = client.build_chip_measure_task_json_msg(config);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QTavrinOS::mask_secrets(body));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_MaskSecrets)->Arg(1 << 16)->Arg(1 << 20);

void BM_CompressBody(benchmark::State& state)
{
    const std::string body = large_program(static_cast<size_t>(state.range(0)));
    std::string compressed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QTavrinOS::bzip2_compress(body, compressed));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompressBody)->Arg(1 << 21)->Unit(benchmark::kMillisecond);

} // namespace
