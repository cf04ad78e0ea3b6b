#pragma once
// Circuits for isometries: a 2^n x 2^m complex matrix V (m <= n) with
// orthonormal columns becomes a circuit on n qubits that maps the input state
// |j> (the m lowest qubits holding j, every other qubit |0>) to column j of V,
// up to one global phase. State preparation is m = 0, unitary synthesis m = n.
//
// Row index bit j belongs to qubits[j] (qubits[0] is the least significant bit).
//
// Two schemes:
//  - Knill: extend V to a square unitary and synthesise that with the quantum
//    Shannon decomposition;
//  - column by column (CCD): reduce V one column and one qubit at a time to the
//    first 2^m columns of the identity with multi-controlled and uniformly
//    controlled one-qubit gates, correct the phases left with one diagonal
//    gate, and return the inverse of that circuit. After every piece the
//    partly reduced isometry is multiplied by the piece's exact unitary.
//
// In the CCD a column index k and a qubit step s give a(k, s) = k / 2^s,
// b(k, s) = k mod 2^s and k_s = bit s of k. It works on the reversed qubit
// list R (R[l] = qubits[n-1-l]); label l names R[l], the target label of step s
// is n-1-s, and the label bit string of k has character l = bit n-1-l of k.
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"

namespace Zorvex3 {

enum IsoScheme : int {
    CCD = 0,   ///< column by column
    KNILL = 1, ///< extension to a unitary, then the quantum Shannon decomposition
};

/// A stateless holder of the two schemes and their steps.
class IsometryDecomposition {
public:
    /// The circuit of `isometry` on `qubits` by `scheme`. Another scheme writes
    /// the error report line "type error!" and throws std::runtime_error with
    /// that text in double quotes. The CCD refuses, with std::invalid_argument,
    /// a shape other than 2^n x 2^m with m <= n, a qubit list other than
    /// 0, 1, ..., n-1, and columns that are not orthonormal within 1e-6; the
    /// Knill scheme fails as the quantum Shannon decomposition does.
    QCircuit decompose(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, IsoScheme scheme);

    // The steps of the schemes.

    QCircuit _knill(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, size_t rows, size_t cols);
    /// [V | N], N an orthonormal basis of the complement of V's columns;
    /// V itself when square. More columns than rows are refused.
    Eigen::MatrixXcd _extend_to_unitary(const Eigen::MatrixXcd& isometry, size_t rows, size_t cols);
    QCircuit _ccd(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, size_t n, size_t m);
    /// Brings column k of `W` to a multiple of e_k of modulus one, keeping the
    /// columns before it in that form; W is updated piece by piece.
    QCircuit _decompose_column(const std::vector<size_t>& reversed_qubits, size_t n, size_t k, Eigen::MatrixXcd& W);
    /// The 2x2 unitary that turns (W[k][k], W[k + 2^s][k]) into (norm, 0).
    Eigen::MatrixXcd _mc_unitary(const Eigen::MatrixXcd& W, size_t k, size_t s);
    /// The 2^(n-s-1) blocks of step s for column k, block i for the value i of
    /// the qubits above the target.
    std::vector<Eigen::MatrixXcd> _uc_unitaries(const Eigen::MatrixXcd& W, size_t n, size_t k, size_t s);
    /// The 2x2 unitary sending v = (x, y) to |v| |basis_state>; the identity
    /// when |v| < 1e-6.
    Eigen::MatrixXcd _unitary(const Eigen::MatrixXcd& v, int basis_state);
    /// G on R[target_label], controlled by the qubits of the labels whose
    /// character in `label_bits` is '1', up to a diagonal.
    QCircuit _mc_gate(const Eigen::MatrixXcd& G, const std::vector<size_t>& reversed_qubits,
                      const std::vector<size_t>& labels, const size_t& target_label, const std::string& label_bits);
    /// W = (the unitary of `piece` over the qubits of R) * W.
    void _update_isometry(const QCircuit& piece, const std::vector<size_t>& reversed_qubits, Eigen::MatrixXcd& W);
};

/// IsometryDecomposition().decompose(isometry, qubits, scheme).
QCircuit isometry_decomposition(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, IsoScheme scheme);

} // namespace Zorvex3
