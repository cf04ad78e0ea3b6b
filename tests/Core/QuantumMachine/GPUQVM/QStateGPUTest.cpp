// The GPU state engine as the state driver uses it.
#if ZORVEX_GPU_ENGINE

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"
#include "GpuTestSupport.h"
#include "support/ChildProcess.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"

namespace {

using gpu_test::amplitude_bytes;
using gpu_test::HostDevices;
using gpu_test::outcome_of;
using QCuda::HostPlatform;
using tavrin_test::Amplitudes;
using tavrin_test::ChildProcess;
using tavrin_test::random_state;
using tavrin_test::thrown_text;
using Zorvex3::GateMatrix;

TEST(QStateGPU, StateLengthMustBeTwoToTheQubitCount)
{
    HostDevices devices({amplitude_bytes(64)});
    // One device of 64 amplitudes holds the 8 amplitudes of three qubits.
    QStateGPU engine;
    const auto kept = random_state(3, 2);
    engine.init_state(3, kept);
    // Lengths 9 and 7 are not powers of two. Length 4 is a power of two but not 2^3 = 8, so all
    // three must be refused.
    for (const size_t length : {9u, 4u, 7u}) {
        SCOPED_TRACE(length);
        Amplitudes wrong(length, 0.25);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine.init_state(3, wrong); }), "Error: init_state size.");
        // After each refusal the size is still 8 and the vector is still the kept one: a refused
        // call leaves the earlier state alone.
        EXPECT_EQ(engine.get_qstate_size(), 8u);
        EXPECT_EQ(engine.get_state_vector(), kept);
    }
}

TEST(QStateGPU, InitialisationKeepsTheGivenStateForLaterInitialisations)
{
    // Two devices of 8 amplitudes each hold the 16 amplitudes of four qubits.
    HostDevices devices({amplitude_bytes(8), amplitude_bytes(8)});
    QStateGPU engine;
    const Amplitudes zero_state = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    engine.init_state(4, {});
    EXPECT_EQ(engine.get_state_vector(), zero_state);
    // A state made from an empty vector is |0000>, yet the stored size stays 0, since no vector
    // was kept.
    EXPECT_EQ(engine.get_qstate_size(), 0u);

    const auto given = random_state(4, 9);
    engine.init_state(4, given);
    EXPECT_EQ(engine.get_qstate_size(), 16u);
    Amplitudes x = {0, 1, 1, 0};
    engine.apply_single_gate(3, x, false, Zorvex3::X);
    // init_state() with no arguments undoes the X on qubit 3 and brings back the vector given
    // before.
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), given);

    // A state read back is what init_state() restores from then on.
    engine.apply_single_gate(3, x, false, Zorvex3::X);
    const auto read_back = engine.get_state_vector();
    engine.init_state();
    EXPECT_EQ(engine.get_state_vector(), read_back);

    // Zero qubits: one amplitude.
    engine.init_state(0, {});
    // 2^0 = 1, so the zero-qubit state is the single amplitude 1.
    EXPECT_EQ(engine.get_state_vector(), (Amplitudes{1}));
}

TEST(QStateGPU, AFailedInitialisationLeavesNoDevicesAndTheNextStartsAfresh)
{
    // Three qubits on two devices of four amplitudes each; a device fault at
    // one step of init_state(3, state). Each case runs in a process of its own,
    // as a half-built engine may take its process down.
    const struct {
        const char* step;
        bool initialised_before; // the failing call reuses a state of the same count
        HostPlatform::Operation operation;
        // Skip selects which call of the operation carries the fault; the step names say which
        // call that is.
        int skip;
    } cases[] = {
        {"copying a slice list", false, HostPlatform::Operation::CopyToDevice, 0},
        {"copying the state", false, HostPlatform::Operation::CopyToDevice, 2},
        {"zeroing the state of the same count", true, HostPlatform::Operation::Fill, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Declared before the child, so its destructor runs after the child has been waited on and
        // removes whatever the child left.
        gpu_test::RemoveTableAfterwards cleanup;
        ChildProcess child([&c](ChildProcess::Channel& channel) {
            HostDevices devices({amplitude_bytes(4), amplitude_bytes(4)});
            QStateGPU engine;
            if (c.initialised_before)
                engine.init_state(3, {});
            // From here on, the chosen device operation reports an illegal-address status.
            devices.platform().fail(c.operation, QCuda::status::illegal_address, c.skip);
            channel.send(outcome_of([&] {
                engine.init_state(3, random_state(3, 4));
                return "done";
            }));
            // "slices 0" is expected: the failed call leaves the engine holding no device slices.
            channel.send("slices " + std::to_string(engine.device().slices().size()));
            for (const size_t q : {size_t{2}, size_t{0}})
                channel.send(outcome_of([&] { return std::to_string(engine.apply_measure(q)); }));
            channel.send(outcome_of([&] {
                engine.apply_reset(1);
                return "done";
            }));
            channel.send(outcome_of([&] {
                const double s = 1 / std::sqrt(2.0);
                GateMatrix h = {s, s, s, -s};
                engine.apply_single_gate(0, h, false, Zorvex3::H);
                return "done";
            }));
            // A fresh start of the stored qubit count works in full.
            engine.init_state();
            const Amplitudes zero = {1, 0, 0, 0, 0, 0, 0, 0};
            channel.send(engine.get_state_vector() == zero ? "|000>" : "another state");
            GateMatrix x = {0, 1, 1, 0};
            engine.apply_single_gate(2, x, false, Zorvex3::X);
            // X on qubit 2 turns |000> into a basis state with that qubit set, so the measure must
            // give 1.
            channel.send("measured " + std::to_string(engine.apply_measure(2)));
        });
        const std::vector<std::string> expected = {"an illegal memory access was encountered",
                                                   "slices 0",
                                                   "qubit measure error.",
                                                   "qubit measure error.",
                                                   "qubit measure error.",
                                                   "done",
                                                   "|000>",
                                                   "measured 1"};
        for (const std::string& line : expected)
            EXPECT_EQ(child.receive(), line);
        // The child must also exit cleanly, not only send the expected lines.
        EXPECT_TRUE(ChildProcess::succeeded(child.wait()));
    }
}

TEST(QStateGPU, ExpectationValuesAreTheCpuEnginesOnTheSameState)
{
    // Three devices of 12 amplitudes give 36 slots for the 32 amplitudes of five qubits.
    HostDevices devices({amplitude_bytes(12), amplitude_bytes(12), amplitude_bytes(12)});
    QStateGPU engine;
    const auto start = random_state(5, 12);
    engine.init_state(5, start);
    Zorvex3::QStateCPU<double> cpu;
    cpu.init_state(5, start);

    // A Kraus operator of amplitude damping on one qubit, a non-unitary product on two.
    const GateMatrix damping = {1, 0, 0, std::sqrt(0.7)};
    // 16 entries form a 4x4 matrix for two qubits. It is not unitary, so the test does not depend
    // on the norm being kept.
    const GateMatrix pair = {0.5, {0, 0.1}, 0, 0.2, 0, 0.9, 0, 0, {0.3, -0.3}, 0, 0.4, 0, 0, 0, 0, 1};
    const struct {
        std::vector<size_t> qubits;
        GateMatrix matrix;
    } cases[] = {{{4}, damping}, {{0}, damping}, {{3, 1}, pair}, {{0, 4}, pair}};
    for (const auto& c : cases) {
        // Each engine gets its own copy of the matrix, so neither call sees what the other does to
        // its argument.
        GateMatrix on_gpu = c.matrix;
        GateMatrix on_cpu = c.matrix;
        EXPECT_NEAR(engine.get_expectation_value(c.qubits, on_gpu), cpu.get_expectation_value(c.qubits, on_cpu), 1e-14);
    }
    // Taking expectation values must leave the state vector exactly as it started.
    EXPECT_EQ(engine.get_state_vector(), start);

    // 64 entries make an 8x8 matrix for three qubits, which must be refused with
    // "get_expectation_value error".
    GateMatrix eight(64, 0.0);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  engine.get_expectation_value({0, 1, 2}, eight);
              }),
              "get_expectation_value error");
}

} // namespace

#endif
