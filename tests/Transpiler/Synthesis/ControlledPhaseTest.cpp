/*
 * Checks three synthesis helpers against reference unitaries. gate_list_unitary's matrix index
 * bits follow the qubit list passed to it. global_phase_between recovers a known phase factor
 * between two matrices. phase_on_controls gives gates that multiply by e^(i theta) only the basis
 * states where every listed control is 1.
 */
#include "Transpiler/Synthesis/ControlledPhase.h"

#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/MatrixAssert.h"
#include "support/TranslationUnitaries.h"

using namespace Zorvex3;
using tavrin_test::make_gate;

TEST(ControlledPhase, GateListUnitaryFollowsTheQubitList)
{
    const std::vector<QGate> gates = {make_gate(H, {2}), tavrin_test::cnot(2, 0), make_gate(RY, {1}, {0}, {0.4}),
                                      make_gate(CU, {1, 2}, {0.1, 0.2, 0.3, 0.4}).set_dagger(true)};
    EXPECT_TRUE(
        tavrin_test::matrices_near(gate_list_unitary(gates, {0, 1, 2}), tavrin_test::unitary_of(gates, 3), 1e-12));
    // Listing the qubits in another order permutes the index bits: qubit 2 becomes bit 0.
    std::vector<QGate> renamed = gates;
    // Mapping q to (q + 1) % 3 sends 0 to 1, 1 to 2 and 2 to 0, so the renamed gates in natural
    // order match the originals listed as {2, 0, 1}.
    for (auto& gate : renamed)
        gate.remap_qubits([](size_t q) { return (q + 1) % 3; });
    EXPECT_TRUE(
        tavrin_test::matrices_near(gate_list_unitary(gates, {2, 0, 1}), tavrin_test::unitary_of(renamed, 3), 1e-12));
    // A list that leaves out qubit 2, which the gates use, must be refused.
    EXPECT_THROW(gate_list_unitary(gates, {0, 1}), std::invalid_argument);
}

TEST(ControlledPhase, PhaseOnControlsIsExact)
{
    const Eigen::MatrixXcd u = make_gate(RX, {0}, {0.9}).matrix(true);
    EXPECT_NEAR(global_phase_between(std::polar(1.0, 0.7) * u, u), 0.7, 1e-12);

    EXPECT_TRUE(phase_on_controls({}, 0.5).empty());
    // A phase of 2 pi is a full turn, so no gates are needed.
    EXPECT_TRUE(phase_on_controls({0, 1}, 2 * 3.141592653589793).empty());
    for (const std::vector<size_t>& controls : {std::vector<size_t>{1}, {2, 0}, {0, 1, 2}}) {
        Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(8, 8);
        size_t all_set = 0;
        for (const size_t c : controls)
            all_set |= size_t{1} << c;
        // For controls {2, 0}, all_set is 0b101, so only indices 5 and 7 carry the phase.
        for (Eigen::Index i = 0; i < 8; ++i)
            if ((static_cast<size_t>(i) & all_set) == all_set)
                expected(i, i) = std::polar(1.0, -1.3);
        EXPECT_TRUE(
            tavrin_test::matrices_near(tavrin_test::unitary_of(phase_on_controls(controls, -1.3), 3), expected, 1e-12));
    }
}
