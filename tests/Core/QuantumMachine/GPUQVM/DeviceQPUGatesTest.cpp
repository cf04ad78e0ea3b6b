// Gates on the GPU engine, checked against the circuit model's full unitary on
// an Eigen state vector, on one simulated device and spread over four.
#if ZORVEX_GPU_ENGINE

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"
#include "GpuTestSupport.h"
#include "support/CircuitBuilders.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using gpu_test::amplitude_bytes;
using gpu_test::HostDevices;
using tavrin_test::Amplitudes;
using tavrin_test::apply_as_driver;
using tavrin_test::apply_gate_reference;
using tavrin_test::describe;
using tavrin_test::max_distance;
using tavrin_test::random_state;
using tavrin_test::thrown_text;

// Six qubits leave room for a five-target oracle plus a control. Their 64 amplitudes split over
// the four-device layout as 20, 20, 20 and 4, so slice edges fall off powers of two and many gates
// pair amplitudes held on different devices.
constexpr size_t kQubits = 6;
constexpr size_t kAmplitudes = size_t(1) << kQubits;

/// Device layouts: the whole state on one device, and spread over four
/// (slices of 20, 20, 20 and 4 amplitudes).
const std::vector<std::pair<const char*, std::vector<size_t>>> kLayouts = {
    {"one device", {amplitude_bytes(kAmplitudes)}},
    {"four devices", {amplitude_bytes(20), amplitude_bytes(20), amplitude_bytes(20), amplitude_bytes(20)}},
};

// One gate kind with the parameters handed to the QGate constructor; the list is empty for kinds
// of fixed action.
struct KindCase {
    GateType kind;
    std::vector<double> params;
};

/// Every kind with a functor, with parameters where it takes them.
const std::vector<KindCase> kOneTargetKinds = {
    {P0, {}},
    {P1, {}},
    {I, {}},
    {X, {}},
    {Y, {}},
    {Z, {}},
    {X1, {}},
    {Y1, {}},
    {Z1, {}},
    {H, {}},
    {T, {}},
    {S, {}},
    {P, {0.7}},
    {RX, {0.3}},
    {RY, {-1.1}},
    {RZ, {2.3}},
    {RPHI, {0.4, 1.9}},
    {U1, {0.8}},
    {U2, {0.2, -0.5}},
    {U3, {1.2, 0.3, -0.9}},
    {U4, {0.1, 0.6, 1.4, -0.3}},
};
// Each two-target kind is built on targets 1 and 4 in both orders, so whichever target is listed
// first, the engine must read the matrix as the CPU engine does.
const std::vector<KindCase> kTwoTargetKinds = {
    {P00, {}},     {P11, {}},   {CNOT, {}},    {CZ, {}},     {CU, {0.3, 1.1, 0.7, -0.4}},
    {CP, {0.9}},   {MS, {}},    {RYY, {0.5}},  {RXX, {1.3}}, {RZZ, {-0.6}},
    {RZX, {0.75}}, {ISWAP, {}}, {SQISWAP, {}}, {SWAP, {}},
};

/// The state after `gate` through the engine, next to the reference and to the CPU engine.
void expect_gate_matches(QStateGPU& engine, const QGate& gate, const Amplitudes& start)
{
    // The trace names the gate, so a failure among the 304 cases of every_gate_case points at the
    // one that broke.
    SCOPED_TRACE(describe(gate));
    // Every gate starts from the same state; without this the engine would carry the previous
    // gate's result, and the references, built from start, would no longer agree.
    engine.init_state(kQubits, start);
    apply_as_driver(engine, gate);
    // The CPU engine takes the same driver path as a second reference, so the GPU result must
    // agree within 1e-12 both with the Eigen reference and with the CPU engine.
    QStateCPU<double> cpu;
    cpu.init_state(kQubits, start);
    apply_as_driver(cpu, gate);
    const Amplitudes gpu = engine.get_state_vector();
    EXPECT_LE(max_distance(gpu, apply_gate_reference(start, gate)), 1e-12);
    EXPECT_LE(max_distance(gpu, cpu.get_state_vector()), 1e-12);
}

/// The gate with each control list and dagger flag.
std::vector<QGate> variants(const QGate& gate, const std::vector<std::vector<size_t>>& control_lists)
{
    // Each control list yields an undaggered and a daggered copy, in that order. Two lists give
    // four gates, and every call below puts the empty list first, so the plain gate is always
    // covered.
    std::vector<QGate> result;
    for (const auto& controls : control_lists) {
        for (const bool dagger : {false, true}) {
            QGate variant(gate);
            // Controls are set on the copy before the dagger flag; the gate passed in is left as
            // it was.
            variant.control_in_place(controls);
            variant.set_dagger(dagger);
            result.push_back(variant);
        }
    }
    return result;
}

std::vector<QGate> every_gate_case()
{
    std::vector<QGate> gates;
    // add appends every variant of one gate: the 35 named kinds get 8 gates each and the six
    // oracles 4 each, 304 gates in all.
    const auto add = [&gates](const QGate& gate, const std::vector<std::vector<size_t>>& controls) {
        for (const QGate& variant : variants(gate, controls))
            gates.push_back(variant);
    };
    for (const auto& [kind, params] : kOneTargetKinds) {
        // The controls 5 and 0 are listed out of order and straddle target 2; the case on target 0
        // exercises the lowest bit.
        add(QGate(kind, {2}, params), {{}, {5, 0}});
        add(QGate(kind, {0}, params), {{}, {3}});
    }
    // Both orders of the targets: each kind reads its matrix as the CPU engine does.
    for (const auto& [kind, params] : kTwoTargetKinds) {
        add(QGate(kind, {1, 4}, params), {{}, {5, 0}});
        add(QGate(kind, {4, 1}, params), {{}, {2}});
    }
    // Oracles run from one to five targets, mostly listed out of order; five is the most the
    // engine takes, as the refusal test below shows. Each matrix has dimension 2^k for k targets.
    add(QOracle({3}, tavrin_test::random_unitary(2, 11)), {{}, {0, 5}});
    add(QOracle({1, 4}, tavrin_test::random_unitary(4, 12)), {{}, {0}});
    add(QOracle({4, 1}, tavrin_test::random_unitary(4, 13)), {{}, {5}});
    add(QOracle({4, 0, 2}, tavrin_test::random_unitary(8, 14)), {{}, {5, 1}});
    add(QOracle({5, 1, 3, 0}, tavrin_test::random_unitary(16, 15)), {{}, {2}});
    add(QOracle({3, 0, 5, 1, 2}, tavrin_test::random_unitary(32, 16)), {{}, {4}});
    return gates;
}

// Both layouts run the same 304 gates. HostDevices is declared before the engine, so the simulated
// devices outlive it.
TEST(DeviceQPUGates, EveryKindMatchesTheCircuitModelOnOneDeviceAndOnFour)
{
    const auto start = random_state(kQubits, 7);
    const auto gates = every_gate_case();
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        QStateGPU engine;
        for (const QGate& gate : gates)
            expect_gate_matches(engine, gate, start);
    }
}

// apply_gate takes the qubit list by reference. The cases list targets out of order, and the
// result must equal an oracle on the sorted list, so the smallest qubit is bit zero of the matrix
// index.
TEST(DeviceQPUGates, ApplyGateTakesTheSmallerTargetAsBitZeroAndSortsTheList)
{
    const auto start = random_state(kQubits, 8);
    const Eigen::MatrixXcd m4 = tavrin_test::random_unitary(4, 21);
    const Eigen::MatrixXcd m8 = tavrin_test::random_unitary(8, 22);
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        QStateGPU engine;
        const struct {
            std::vector<size_t> listed;
            std::vector<size_t> controls;
            Eigen::MatrixXcd matrix;
            QGate reference;
        } cases[] = {
            {{4, 1}, {}, m4, QOracle({1, 4}, m4)},
            {{5, 0, 3}, {}, m8, QOracle({0, 3, 5}, m8)},
            {{5, 0, 3}, {2, 4}, m8, QOracle({0, 3, 5}, m8).control(std::vector<size_t>{2, 4})},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(describe(c.reference));
            engine.init_state(kQubits, start);
            std::vector<size_t> qubits = c.listed;
            // The matrix goes in as a flat row-major vector, the layout these calls read.
            auto matrix = GateUnitaryMatrixUtils::matrix_to_vector_row_major(c.matrix);
            if (c.controls.empty())
                engine.apply_gate(qubits, matrix, false);
            else
                engine.apply_control_gate(qubits, c.controls, matrix, false);
            // The call leaves the caller's list sorted.
            EXPECT_TRUE(std::is_sorted(qubits.begin(), qubits.end()));
            EXPECT_LE(max_distance(engine.get_state_vector(), apply_gate_reference(start, c.reference)), 1e-12);
        }
    }
}

TEST(DeviceQPUGates, NamedKindsOfFixedActionIgnoreOrReadTheDaggerAsTheirOwn)
{
    // One device of four amplitudes holds the two-qubit state.
    HostDevices devices({amplitude_bytes(4)});
    QStateGPU engine;
    const std::complex<double> i(0, 1);
    const double r = std::sqrt(0.5);
    // Every entry of this matrix is nine. Each expected state below differs from what such a
    // matrix gives, so a match shows these kinds act by their kind alone and do not read the
    // matrix.
    std::vector<std::complex<double>> ignored = {9, 9, 9, 9};
    const struct {
        GateType kind;
        bool dagger;
        std::vector<std::complex<double>> expected; // of (|0> + |1>) / sqrt 2 on qubit 0 of two
    } cases[] = {
        {S, true, {r, -i * r, 0, 0}},                            // S daggered multiplies |1> by -i
        {S, false, {r, i * r, 0, 0}},   {H, true, {1, 0, 0, 0}}, // H daggered is H
        {I, false, {r, r, 0, 0}},                                // I and BARRIER change nothing
        {BARRIER, false, {r, r, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gate_type_to_name.at(c.kind));
        engine.init_state(2, {r, r, 0, 0});
        // A fresh copy for each case, so nothing the call does to its matrix argument reaches the
        // next case.
        auto matrix = ignored;
        engine.apply_single_gate(0, matrix, c.dagger, c.kind);
        EXPECT_LE(max_distance(engine.get_state_vector(), c.expected), 1e-15);
    }
    // ISWAP daggered multiplies both exchanged amplitudes by -i.
    engine.init_state(2, {0, 1, 0, 0});
    // The start is amplitude 1, with qubit 0 set. The matrix carries ISWAP's i entries; with the
    // dagger flag set the exchange lands on amplitude 2 as -i, its conjugate.
    std::vector<std::complex<double>> iswap = {1, 0, 0, 0, 0, 0, i, 0, 0, i, 0, 0, 0, 0, 0, 1};
    engine.apply_double_gate(0, 1, iswap, true, ISWAP);
    EXPECT_LE(max_distance(engine.get_state_vector(), Amplitudes{0, 0, -i, 0}), 1e-15);
}

// Each refusal must throw std::runtime_error with its exact text and leave every amplitude as it
// was.
TEST(DeviceQPUGates, RefusedGatesLeaveTheStateAsItWas)
{
    // One device with room for 128 amplitudes, a seven-qubit state.
    HostDevices devices({amplitude_bytes(128)});
    QStateGPU engine;
    const auto start = random_state(7, 3);
    std::vector<std::complex<double>> two_by_two = {0, 1, 1, 0};
    std::vector<std::complex<double>> four_by_four(16, 0.5);
    // 4096 entries is the 64-by-64 matrix of six targets, one target more than the five the engine
    // takes.
    std::vector<std::complex<double>> large(4096, 0.0);
    const struct {
        const char* what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"TOFFOLI has no functor", [&] { engine.apply_single_gate(0, two_by_two, false, TOFFOLI); }, "gate type"},
        {"a two-target kind on one target", [&] { engine.apply_single_gate(0, two_by_two, false, CNOT); }, "gate type"},
        {"a one-target kind on two targets", [&] { engine.apply_double_gate(0, 1, four_by_four, false, H); },
         "gate type"},
        {"six targets overflow the matrix buffer",
         [&] {
             std::vector<size_t> six = {0, 1, 2, 3, 4, 5};
             engine.apply_gate(six, large, false);
         },
         "gate on more than 5 target qubits."},
        {"a target past the state", [&] { engine.apply_single_gate(7, two_by_two, false, X); },
         "qubit index out of range."},
        {"a control past the state",
         [&] {
             std::vector<size_t> controls = {9};
             engine.apply_single_gate_with_control(0, controls, two_by_two, false, X);
         },
         "qubit index out of range."},
        {"a repeated target", [&] { engine.apply_double_gate(3, 3, four_by_four, false, SWAP); },
         "Repeated qubit positions found."},
        {"a matrix shorter than the gate's",
         [&] {
             // Three entries, one short of the four of a one-qubit matrix.
             std::vector<std::complex<double>> short_matrix = {1, 0, 0};
             engine.apply_single_gate(0, short_matrix, false, RX);
         },
         "gate matrix size error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is reset for each case, so a case that did change it would fail only in its
        // own check.
        engine.init_state(7, start);
        EXPECT_EQ(thrown_text<std::runtime_error>(c.action), c.message);
        // Exact equality, not a tolerance: a refused gate may not touch any amplitude, even by
        // rounding.
        EXPECT_EQ(engine.get_state_vector(), start);
    }
}

// fail makes the simulated platform report the given status for the given operation, and the
// thrown text must then be the platform's own text for that status. The gates differ so that a
// one-target matrix copy, a two-target matrix copy, a general gate's qubit copy, a launch and a
// stream wait are each reached.
TEST(DeviceQPUGates, FailedCopiesLaunchesAndWaitsAreReported)
{
    using Operation = QCuda::HostPlatform::Operation;
    const struct {
        const char* what;
        Operation operation;
        int code;
        QGate gate;
    } cases[] = {
        {"matrix copy of a one-target gate", Operation::CopyToDevice, QCuda::status::illegal_address,
         QGate(RX, {1}, {0.5})},
        {"matrix copy of a two-target gate", Operation::CopyToDevice, QCuda::status::illegal_address,
         QGate(RXX, {0, 2}, {0.5})},
        {"qubit copy of a general gate", Operation::CopyToDevice, QCuda::status::illegal_address,
         QOracle({0, 2, 3}, tavrin_test::random_unitary(8, 5))},
        {"launch", Operation::Launch, QCuda::status::launch_failure, QGate(H, {1}, {})},
        {"stream wait", Operation::Synchronize, QCuda::status::illegal_address, QGate(CNOT, {0, 3}, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh set of devices, so the failure it injects is set up on its own
        // platform.
        HostDevices devices({amplitude_bytes(16)});
        QStateGPU engine;
        // The state is set up before the failure is injected, so only the gate's copy, launch or
        // wait meets it.
        engine.init_state(4, {});
        devices.platform().fail(c.operation, c.code);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { apply_as_driver(engine, c.gate); }),
                  devices.platform().error_text(c.code));
    }
}

} // namespace

#endif
