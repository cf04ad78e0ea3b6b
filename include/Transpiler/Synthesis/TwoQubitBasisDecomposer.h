#pragma once
// Writes any two-qubit unitary as at most three CZ gates and one-qubit U4 gates.
//
// decompose(U, {q0, q1}) implements the ORACLE of U on (q0, q1): the
// low-order index of U (the Weyl record's right factors) goes to q0, the
// high-order index to q1. For n CZ gates the one-qubit matrices come in n + 1
// layers: layer k acts after CZ number k and before CZ number k + 1 ("first"
// names q0, "second" q1; "after" and "before" name the parts on either side of
// the RZ rotation inserted between them).
#include <array>
#include <complex>
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Transpiler/Synthesis/TwoQubitWeylDecomposition.h"

namespace Zorvex3 {

class TwoQubitBasisDecomposer {
public:
    /// Layer 0 first qubit, layer 0 second qubit, layer 1 first qubit, ...
    using Layers = std::vector<Eigen::Matrix2cd>;

    /// A decomposer for the basis gate CZ on qubits 0 and 1.
    TwoQubitBasisDecomposer();

    /// The process-wide decomposer, built on first use; only read afterwards,
    /// so concurrent decompositions share it without a lock.
    static TwoQubitBasisDecomposer& getInstance();

    /// Fills the nineteen basis-dependent matrices from basis_decomposition.
    void computeMatrices();

    /// The circuit of `target` on qubits[0] and qubits[1]: CZ gates on
    /// (qubits[0], qubits[1]) and U4 gates, the global phase carried by the last
    /// U4 gate. A U4 matrix equal to the identity up to a phase is left out
    /// with the phase it carries. Throws std::invalid_argument for a target that
    /// is not 4x4 ("Expected a 4x4 matrix for target.") and for fewer than two
    /// or two equal qubits.
    QCircuit decompose(const Eigen::MatrixXcd& target, const std::vector<size_t>& qubits) const;

    /// The traces T_0 .. T_3 that decompositions with 0 .. 3 CZ gates reach on the target.
    std::vector<std::complex<double>> traces(const TwoQubitWeylDecomposition& target) const;
    /// The smallest number of CZ gates that reproduces the unitary exactly.
    int num_basis_gates(const Eigen::Matrix4cd& unitary) const;
    /// (a, b, c) of the unitary, without local factors.
    std::array<double, 3> weyl_coordinates(const Eigen::Matrix4cd& unitary) const;

    Layers decomp0(const TwoQubitWeylDecomposition& target, double tolerance) const;
    Layers decomp1(const TwoQubitWeylDecomposition& target) const;
    Layers decomp2_supercontrolled(const TwoQubitWeylDecomposition& target) const;
    Layers decomp3_supercontrolled(const TwoQubitWeylDecomposition& target) const;

    /// The Weyl record of the basis gate CZ (written W below).
    TwoQubitWeylDecomposition basis_decomposition;
    // Products of the fixed factors F1 .. F11 with W's local factors.
    Eigen::Matrix2cd three_layer3_second;        // F9 W.k1_left^dagger
    Eigen::Matrix2cd three_layer3_first;         // F10 W.k1_right^dagger
    Eigen::Matrix2cd three_layer2_second;        // W.k2_left^dagger F5 W.k1_left^dagger
    Eigen::Matrix2cd three_layer2_first_after;   // W.k2_right^dagger F11
    Eigen::Matrix2cd three_layer2_first_before;  // F6 W.k1_right^dagger
    Eigen::Matrix2cd three_layer1_second_after;  // W.k2_left^dagger F7
    Eigen::Matrix2cd three_layer1_second_before; // F1 W.k1_left^dagger
    Eigen::Matrix2cd three_layer1_first_after;   // W.k2_right^dagger F8
    Eigen::Matrix2cd three_layer1_first_before;  // F2 W.k1_right^dagger
    Eigen::Matrix2cd three_layer0_second;        // W.k2_left^dagger F3
    Eigen::Matrix2cd three_layer0_first;         // W.k2_right^dagger F4
    Eigen::Matrix2cd two_layer2_second;          // F3^dagger W.k1_left^dagger
    Eigen::Matrix2cd two_layer2_first;           // F4^dagger iZ W.k1_right^dagger
    Eigen::Matrix2cd two_layer1_second_after;    // W.k2_left^dagger F1^dagger
    Eigen::Matrix2cd two_layer1_second_before;   // F1 W.k1_left^dagger
    Eigen::Matrix2cd two_layer1_first_after;     // W.k2_right^dagger iZ F2^dagger
    Eigen::Matrix2cd two_layer1_first_before;    // F2 W.k1_right^dagger
    Eigen::Matrix2cd two_layer0_second;          // W.k2_left^dagger F3
    Eigen::Matrix2cd two_layer0_first;           // W.k2_right^dagger F4
    /// W lies at (pi/4, ., 0); true for CZ.
    bool is_super_controlled = false;

private:
    Layers layers_for(const TwoQubitWeylDecomposition& target, int basis_gates) const;
    std::vector<std::complex<double>> traces_at(double a, double b, double c) const;
};

/// CZ on (first, second) from the process-wide gate factory. The U4 gates come
/// from u4_gate of the circuit model.
QGate cz_gate(size_t first, size_t second);

} // namespace Zorvex3
