#pragma once
// Gates of every kind for tests that run one program on several state engines
// (and on the reference of StateVectorReference.h), and drivers loaded with a
// state to run them on.
#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumMachine/QuantumState.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

namespace tavrin_test {

/// The kinds with a one-target matrix; the projectors P0 and P1 are not unitary.
inline const std::vector<Zorvex3::GateType> ONE_TARGET_KINDS = {
    Zorvex3::P0, Zorvex3::P1, Zorvex3::I,    Zorvex3::X,  Zorvex3::Y,  Zorvex3::Z,  Zorvex3::X1,
    Zorvex3::Y1, Zorvex3::Z1, Zorvex3::H,    Zorvex3::T,  Zorvex3::S,  Zorvex3::P,  Zorvex3::RX,
    Zorvex3::RY, Zorvex3::RZ, Zorvex3::RPHI, Zorvex3::U1, Zorvex3::U2, Zorvex3::U3, Zorvex3::U4};
/// The kinds with a two-target matrix; the projectors P00 and P11 are not unitary.
inline const std::vector<Zorvex3::GateType> TWO_TARGET_KINDS = {
    Zorvex3::P00, Zorvex3::P11, Zorvex3::CNOT, Zorvex3::CZ,  Zorvex3::CU,    Zorvex3::CP,      Zorvex3::MS,
    Zorvex3::RYY, Zorvex3::RXX, Zorvex3::RZZ,  Zorvex3::RZX, Zorvex3::ISWAP, Zorvex3::SQISWAP, Zorvex3::SWAP};

inline bool is_projector(Zorvex3::GateType kind)
{
    return kind == Zorvex3::P0 || kind == Zorvex3::P1 || kind == Zorvex3::P00 || kind == Zorvex3::P11;
}

/// A gate of `kind` with as many of `params` as the kind reads.
inline Zorvex3::QGate kind_gate(Zorvex3::GateType kind, std::vector<size_t> targets, std::vector<size_t> controls,
                                bool dagger, const std::vector<double>& params = {0.3, -1.1, 0.7, 2.1})
{
    const size_t count = Zorvex3::gate_parameter_count(kind);
    Zorvex3::QGate gate(kind, std::move(targets), std::move(controls),
                        std::vector<double>(params.begin(), params.begin() + static_cast<long>(count)));
    return gate.set_dagger(dagger);
}

/// An "ORACLE" gate holding a random unitary fixed by `seed`.
inline Zorvex3::QGate oracle_gate(std::vector<size_t> targets, std::vector<size_t> controls, bool dagger,
                                  unsigned seed = 11)
{
    const Eigen::MatrixXcd u = random_unitary(Eigen::Index{1} << targets.size(), seed);
    Zorvex3::QGate gate(u, std::move(targets));
    return gate.control(controls).set_dagger(dagger);
}

/// `count` unitary gates on `qubits` qubits (at least 5): random targets in
/// random order, so most pairs are not neighbours, random angles, up to two
/// controls, a dagger flag by coin, now and then a TOFFOLI or an ORACLE on
/// three targets. The kinds come in turn, so 60 gates hold every unitary kind.
inline std::vector<Zorvex3::QGate> random_unitary_gates(std::mt19937& engine, size_t count, size_t qubits)
{
    using namespace Zorvex3;
    std::vector<GateType> one, two;
    std::copy_if(ONE_TARGET_KINDS.begin(), ONE_TARGET_KINDS.end(), std::back_inserter(one),
                 [](GateType k) { return !is_projector(k); });
    std::copy_if(TWO_TARGET_KINDS.begin(), TWO_TARGET_KINDS.end(), std::back_inserter(two),
                 [](GateType k) { return !is_projector(k); });
    std::uniform_int_distribution<size_t> shape(0, 19), control_count(0, 2);
    std::uniform_real_distribution<double> angle(-3.2, 3.2);
    std::bernoulli_distribution coin(0.5);
    std::vector<size_t> all(qubits);
    for (size_t q = 0; q < qubits; ++q)
        all[q] = q;

    size_t next_one = 0, next_two = 0;
    std::vector<QGate> gates;
    for (size_t i = 0; i < count; ++i) {
        std::shuffle(all.begin(), all.end(), engine);
        const size_t s = shape(engine);
        const size_t targets = s < 9 ? 1 : s < 18 ? 2 : 3;
        const size_t controls = s % 3 == 0 ? control_count(engine) : 0;
        std::vector<size_t> target_list(all.begin(), all.begin() + static_cast<long>(targets));
        std::vector<size_t> control_list(all.begin() + static_cast<long>(targets),
                                         all.begin() + static_cast<long>(targets + controls));
        const bool dagger = coin(engine);
        const std::vector<double> params = {angle(engine), angle(engine), angle(engine), angle(engine)};
        if (targets == 1)
            gates.push_back(kind_gate(one[next_one++ % one.size()], target_list, control_list, dagger, params));
        else if (targets == 2)
            gates.push_back(kind_gate(two[next_two++ % two.size()], target_list, control_list, dagger, params));
        else if (s == 18)
            gates.push_back(kind_gate(TOFFOLI, target_list, control_list, dagger));
        else
            gates.push_back(oracle_gate(target_list, control_list, dagger, static_cast<unsigned>(engine())));
    }
    return gates;
}

/// A driver over engine S loaded with `state` (n qubits), or with |0...0> when it is empty.
template <typename S> struct LoadedDriver : Zorvex3::QuantumState<S> {
    LoadedDriver(size_t n, const Amplitudes& state) { this->state().init_state(n, state); }
};

/// The state after the gates, from the reference (bit q of an index is qubit q).
inline Amplitudes reference_after(size_t n, const std::vector<Zorvex3::QGate>& gates, Amplitudes state = {})
{
    if (state.empty()) {
        state.assign(size_t{1} << n, 0.0);
        state[0] = 1.0;
    }
    for (const auto& gate : gates)
        state = apply_gate_reference(state, gate);
    return state;
}

/// Runs "ORACLE" gates that hold no matrix (the kind rewritten on gates of
/// other kinds) through the driver over engine S: on one, two and three
/// targets, with and without controls, each is refused with the gate's own
/// error and leaves the state as it was.
template <typename S> void expect_oracles_without_matrix_refused()
{
    using Zorvex3::QGate;
    const Amplitudes start = random_state(3, 5);
    const std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> shapes = {
        {{1}, {}}, {{2, 0}, {}}, {{0, 1, 2}, {}}, {{0}, {2}}, {{2, 0}, {1}}};
    StderrCapture capture;
    for (const auto& [targets, controls] : shapes) {
        QGate gate(Zorvex3::H, targets, controls, {});
        gate.set_gate_type(Zorvex3::ORACLE);
        LoadedDriver<S> driver(3, start);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { driver.process_gate(gate); }),
                  "QGate::matrix() error gate identifier : 38")
            << targets.size() << " targets, " << controls.size() << " controls";
        EXPECT_LE(max_distance(driver.state().get_state_vector(), start), 1e-12);
    }
}

} // namespace tavrin_test
