/*
 * Turns an isometry, a matrix with orthonormal columns, into a circuit by one of two schemes
 * chosen in decompose. KNILL completes it to a square unitary with the complement basis from a QR
 * factorisation and hands that to Shannon decomposition. CCD reduces a working copy W column by
 * column: _decompose_column emits multi-controlled and uniformly controlled one-qubit gates, and
 * after each piece _update_isometry multiplies W by that piece's unitary, so later steps read the
 * reduced matrix. The leftover diagonal phases are then cancelled, and the daggered reduction is
 * returned.
 */
#include "Transpiler/Synthesis/IsometryDecomposition.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/QSDecomposition.h"
#include "Utils/ErrorReport.h"
#include "Utils/UniformlyControlledGates.h"

namespace Zorvex3 {
namespace {

using cd = std::complex<double>;
using Eigen::Index;
using Eigen::MatrixXcd;

// Isometry columns must be orthonormal to this precision (Eigen's isUnitary).
constexpr double orthonormal_precision = 1e-6;
// A sub-vector shorter than this is left alone: an identity block.
constexpr double negligible_norm = 1e-6;
// The widest register whose index still fits a shift of size_t.
constexpr size_t widest_register = 62;

/// floor(log2 n) for n >= 1; 0 for n = 0.
size_t whole_log2(size_t n)
{
    // Example: n = 8 halves to 4, 2, 1, giving 3; n = 6 gives 2, so a size that is not a power of
    // two is caught later by the row check.
    size_t bits = 0;
    while (n > 1) {
        n >>= 1;
        ++bits;
    }
    return bits;
}

size_t low_bits(size_t k, size_t s)
{
    return k & ((size_t{1} << s) - 1);
}

size_t bit(size_t k, size_t s)
{
    return (k >> s) & 1U;
}

Index at(size_t i)
{
    return static_cast<Index>(i);
}

/// The CCD indexes simulated unitaries by absolute qubit numbers and sizes W
/// by the rows: anything else would multiply matrices of different sizes.
void require_ccd_input(const MatrixXcd& isometry, const std::vector<size_t>& qubits, size_t n, size_t m)
{
    const auto rows = static_cast<size_t>(isometry.rows());
    const auto cols = static_cast<size_t>(isometry.cols());
    // n above 62 would overflow the shift, and rows or columns that are not exact powers of two
    // fail the comparison with 1 << n.
    if (n > widest_register || m > n || rows != size_t{1} << n || cols != size_t{1} << m)
        ZORVEX_THROW(std::invalid_argument, "isometry must be 2^n x 2^m with m <= n, got " << rows << "x" << cols);
    bool qubits_in_order = qubits.size() == n;
    for (size_t j = 0; qubits_in_order && j < n; ++j)
        qubits_in_order = qubits[j] == j;
    if (!qubits_in_order)
        ZORVEX_THROW(std::invalid_argument,
                     "the column-by-column scheme needs the qubits 0 to n - 1 in this order, n = " << n << " for "
                                                                                                   << rows << " rows");
    if (!isometry.isUnitary(orthonormal_precision))
        ZORVEX_THROW(std::invalid_argument, "isometry columns are not orthonormal");
}

} // namespace

QCircuit IsometryDecomposition::decompose(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits,
                                          IsoScheme scheme)
{
    const auto rows = static_cast<size_t>(isometry.rows());
    const auto cols = static_cast<size_t>(isometry.cols());
    switch (scheme) {
    case CCD:
        // The logs are floored here, so a wrong shape reaches the checks in require_ccd_input and
        // throws there.
        return _ccd(isometry, qubits, whole_log2(rows), whole_log2(cols));
    case KNILL:
        return _knill(isometry, qubits, rows, cols);
    default:
        write_error_report(__FILE__, __LINE__, __func__, "type error!");
        throw std::runtime_error("\"type error!\"");
    }
}

QCircuit IsometryDecomposition::_knill(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, size_t rows,
                                       size_t cols)
{
    // The KNILL route completes the isometry to a square unitary, then runs quantum Shannon
    // decomposition on it over the given qubits.
    const MatrixXcd unitary = _extend_to_unitary(isometry, rows, cols);
    QSDecomposition synthesis{QSD, false, QSDecomposition::shared_two_qubit_decomposer()};
    return synthesis.synthesize_qcircuit(unitary, qubits, QSD, true);
}

Eigen::MatrixXcd IsometryDecomposition::_extend_to_unitary(const Eigen::MatrixXcd& isometry, size_t rows, size_t cols)
{
    if (rows != static_cast<size_t>(isometry.rows()) || cols != static_cast<size_t>(isometry.cols()) || cols > rows)
        ZORVEX_THROW(std::invalid_argument, "cannot extend a " << isometry.rows() << "x" << isometry.cols()
                                                               << " matrix to a " << rows << "x" << rows << " unitary");
    if (rows == cols)
        return isometry;
    // The last rows - cols columns of the full Q of V's QR factors are an
    // orthonormal basis of the complement of V's columns.
    const Eigen::HouseholderQR<MatrixXcd> qr(isometry);
    const MatrixXcd q = qr.householderQ();
    MatrixXcd unitary(at(rows), at(rows));
    // V's own columns come first, so the leading block of the unitary is the isometry unchanged;
    // for a 4x1 V, the last three columns of Q are appended.
    unitary << isometry, q.rightCols(at(rows - cols));
    return unitary;
}

QCircuit IsometryDecomposition::_ccd(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, size_t n,
                                     size_t m)
{
    require_ccd_input(isometry, qubits, n, m);
    QCircuit reduction;
    MatrixXcd W = isometry;
    const std::vector<size_t> reversed(qubits.rbegin(), qubits.rend());
    const size_t columns = size_t{1} << m;
    for (size_t k = 0; k < columns; ++k)
        reduction << _decompose_column(reversed, n, k, W);

    // Column j is now a phase times e_j; with no input qubit the phase is global.
    if (m > 0) {
        std::vector<cd> phases(columns);
        for (size_t j = 0; j < columns; ++j)
            phases[j] = std::polar(1.0, -std::arg(W(at(j), at(j))));
        reduction << diagonal_decomposition(qubits, phases);
    }
    // With the diagonal, the reduction maps the isometry onto the first identity columns, so its
    // inverse prepares the isometry from them.
    return reduction.dagger();
}

QCircuit IsometryDecomposition::_decompose_column(const std::vector<size_t>& reversed_qubits, size_t n, size_t k,
                                                  Eigen::MatrixXcd& W)
{
    QCircuit circuit;
    if (n == 0)
        return circuit;
    // label_bits[l] is bit n-1-l of k, most significant first: n = 3 and k = 5 give "101".
    std::string label_bits(n, '0');
    for (size_t l = 0; l < n; ++l)
        label_bits[l] = bit(k, n - 1 - l) != 0 ? '1' : '0';

    for (size_t s = 0; s < n; ++s) {
        // Bit s of the index belongs to label n-1-s, that is reversed_qubits[n-1-s], which is
        // qubits[s].
        const size_t target_label = n - 1 - s;
        // A column whose bit s is 0 but has lower bits set first clears the
        // entry at bit s = 1 with a gate controlled by k's other set bits.
        if (bit(k, s) == 0 && low_bits(k, s + 1) != 0) {
            // G rotates the two entries of column k that differ only in bit s onto the entry whose
            // bit s is 0.
            const MatrixXcd G = _mc_unitary(W, k, s);
            std::vector<size_t> labels;
            for (size_t l = 0; l < n; ++l)
                if (l != target_label)
                    labels.push_back(l);
            // Of the labels passed, only those whose bit in k is 1 become controls of G.
            const QCircuit piece = _mc_gate(G, reversed_qubits, labels, target_label, label_bits);
            _update_isometry(piece, reversed_qubits, W);
            circuit << piece;
        }

        // Controls: the qubits above the target, the one next above it first.
        const std::vector<size_t> controls(reversed_qubits.rend() - static_cast<long>(target_label),
                                           reversed_qubits.rend());
        // There is one 2x2 block per value of the control qubits, and each one rotates one pair of
        // entries of column k.
        const QCircuit piece =
            uc_decomposition(controls, reversed_qubits[target_label], _uc_unitaries(W, n, k, s), true);
        _update_isometry(piece, reversed_qubits, W);
        circuit << piece;
    }
    return circuit;
}

Eigen::MatrixXcd IsometryDecomposition::_mc_unitary(const Eigen::MatrixXcd& W, size_t k, size_t s)
{
    // Example: k = 5 (101), s = 1 gives a = 1, b = 1, step = 2, so the rows read are 5 and 7,
    // which differ only in bit 1.
    const size_t a = k >> (s + 1);
    const size_t b = low_bits(k, s + 1);
    const size_t step = size_t{1} << s;
    Eigen::Vector2cd v(W(at(2 * a * step + b), at(k)), W(at((2 * a + 1) * step + b), at(k)));
    return _unitary(v, 0);
}

std::vector<Eigen::MatrixXcd> IsometryDecomposition::_uc_unitaries(const Eigen::MatrixXcd& W, size_t n, size_t k,
                                                                   size_t s)
{
    // There is one block per setting of the bits above s: n = 3 and s = 0 give four.
    const size_t count = size_t{1} << (n - s - 1);
    const size_t a = k >> (s + 1);
    // Pair i covers rows 2i*step + b and (2i+1)*step + b. Pairs below first_moved stay identity,
    // and pair a is skipped as well when k has a set bit at or below s.
    const size_t first_moved = low_bits(k, s + 1) == 0 ? a : a + 1;
    const size_t b = low_bits(k, s);
    const size_t step = size_t{1} << s;
    // The pair's whole weight is sent to the row whose bit s equals k's.
    const int basis_state = static_cast<int>(bit(k, s));

    std::vector<MatrixXcd> blocks;
    blocks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i < first_moved) {
            blocks.push_back(MatrixXcd::Identity(2, 2));
            continue;
        }
        Eigen::Vector2cd v(W(at(2 * i * step + b), at(k)), W(at((2 * i + 1) * step + b), at(k)));
        blocks.push_back(_unitary(v, basis_state));
    }
    return blocks;
}

Eigen::MatrixXcd IsometryDecomposition::_unitary(const Eigen::MatrixXcd& v, int basis_state)
{
    if (v.size() != 2 || (basis_state != 0 && basis_state != 1))
        throw std::invalid_argument("_unitary: needs a 2-entry vector and a basis state 0 or 1");
    const cd x = v(0), y = v(1);
    const double r = std::sqrt(std::norm(x) + std::norm(y));
    // A near-zero pair has nothing to rotate, and returning the identity also avoids dividing by
    // r.
    if (r < negligible_norm)
        return MatrixXcd::Identity(2, 2);
    MatrixXcd u(2, 2);
    // With basis_state 0 and v = (x, y), row 0 gives (|x|^2 + |y|^2)/r = r and row 1 gives -yx +
    // xy = 0, so u v = (r, 0); basis_state 1 swaps the two rows.
    u.row(basis_state) << std::conj(x) / r, std::conj(y) / r;
    u.row(1 - basis_state) << -y / r, x / r;
    return u;
}

QCircuit IsometryDecomposition::_mc_gate(const Eigen::MatrixXcd& G, const std::vector<size_t>& reversed_qubits,
                                         const std::vector<size_t>& labels, const size_t& target_label,
                                         const std::string& label_bits)
{
    std::vector<size_t> controls;
    for (const size_t l : labels)
        if (label_bits.at(l) == '1')
            controls.push_back(reversed_qubits.at(l));
    std::reverse(controls.begin(), controls.end());

    // G acts exactly when every control is |1>: the last block.
    std::vector<MatrixXcd> blocks((size_t{1} << controls.size()) - 1, MatrixXcd::Identity(2, 2));
    // With c controls, 2^c - 1 identities come before G; with no controls, G alone acts
    // unconditionally.
    blocks.push_back(G);
    return uc_decomposition(controls, reversed_qubits.at(target_label), blocks, true);
}

void IsometryDecomposition::_update_isometry(const QCircuit& piece, const std::vector<size_t>& reversed_qubits,
                                             Eigen::MatrixXcd& W)
{
    // Identities on every qubit make the unitary span them all, used or not.
    QCircuit spanning;
    for (const size_t q : reversed_qubits)
        spanning << create_gate("I", {q}, {});
    spanning << piece;
    const MatrixXcd unitary = spanning.matrix();
    // The piece's unitary must have one column per row of W, that is 2^n for n qubits.
    if (unitary.cols() != W.rows())
        ZORVEX_THROW(std::invalid_argument, "a " << unitary.rows() << "x" << unitary.cols()
                                                 << " piece cannot act on an isometry with " << W.rows() << " rows");
    // Left-multiplying keeps each column of W equal to the image of the original column under
    // every piece applied so far.
    W = unitary * W;
}

QCircuit isometry_decomposition(const Eigen::MatrixXcd& isometry, const std::vector<size_t>& qubits, IsoScheme scheme)
{
    // Builds a temporary IsometryDecomposition and forwards to decompose.
    return IsometryDecomposition().decompose(isometry, qubits, scheme);
}

} // namespace Zorvex3
