#include "Transpiler/Synthesis/QSDecomposition.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <stdexcept>

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"
#include "Utils/ErrorReport.h"
#include "Utils/UniformlyControlledGates.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

using cd = std::complex<double>;
using Eigen::Index;
using Eigen::MatrixXcd;

// A unitary this close to the identity, entry by entry, needs no gate.
constexpr double identity_tolerance = 1e-7;
// Eigen's isUnitary precision for inputs and demultiplexed factors.
constexpr double unitary_precision = 1e-6;
// Off-diagonal blocks with no entry above this make a block-diagonal unitary.
constexpr double zero_block_tolerance = 1e-8;
// How far a factorisation may miss its input before it is a failure, not noise.
constexpr double reconstruction_tolerance = 0.01;
// R of the QR factors is taken as complex once an entry's imaginary part
// exceeds this; diagonal entries up to the second bound carry no phase.
constexpr double complex_entry_tolerance = 1e-12;
constexpr double phase_free_tolerance = 1e-11;

double arg(cd z)
{
    return std::atan2(z.imag(), z.real());
}

/// floor(log2 n) for n >= 1, -1 for n < 1.
int floor_log2(Index n)
{
    int bits = -1;
    for (auto rest = static_cast<unsigned long long>(std::max<Index>(n, 0)); rest != 0; rest >>= 1)
        ++bits;
    return bits;
}

std::vector<size_t> without_last(const std::vector<size_t>& qubits)
{
    return {qubits.begin(), qubits.end() - 1};
}

std::vector<size_t> without_first(const std::vector<size_t>& qubits)
{
    return {qubits.begin() + 1, qubits.end()};
}

/// The steps below index qubits by matrix bits: a shape that does not fit
/// the qubit list would read past it.
void require_square_on(const MatrixXcd& unitary, const std::vector<size_t>& qubits, const char* step)
{
    const int n = floor_log2(unitary.rows());
    if (unitary.rows() != unitary.cols() || n < 0 || unitary.rows() != (Index{1} << n) ||
        static_cast<size_t>(n) != qubits.size())
        throw std::invalid_argument(fmt::format("{}: a {}x{} matrix does not act on {} qubits", step, unitary.rows(),
                                                unitary.cols(), qubits.size()));
}

void require_equal_blocks(const std::vector<MatrixXcd>& blocks, Index min_side, const char* step)
{
    if (blocks.empty())
        throw std::invalid_argument(fmt::format("{}: no block to demultiplex", step));
    for (const auto& block : blocks)
        if (block.rows() != blocks.front().rows() || block.cols() != block.rows() || block.rows() < min_side)
            throw std::invalid_argument(
                fmt::format("{}: blocks must be square, equal and at least {}x{}", step, min_side, min_side));
}

bool off_diagonal_blocks_vanish(const MatrixXcd& unitary, Index half)
{
    const double bound = zero_block_tolerance * zero_block_tolerance;
    return unitary.bottomLeftCorner(half, half).cwiseAbs2().maxCoeff() <= bound &&
           unitary.topRightCorner(half, half).cwiseAbs2().maxCoeff() <= bound;
}

/// Makes R's diagonal real and non-negative, moving each phase and sign into
/// the matching column of Q, and returns that diagonal.
Eigen::VectorXd real_positive_diagonal(MatrixXcd& R, MatrixXcd& Q)
{
    const Index p = R.rows();
    if ((R.imag().cwiseAbs().array() > complex_entry_tolerance).any()) {
        for (Index k = 0; k < p; ++k) {
            const double modulus = std::abs(R(k, k));
            if (modulus <= phase_free_tolerance)
                continue;
            const cd phase = std::conj(R(k, k)) / modulus;
            R(k, k) *= phase;
            Q.col(k) /= phase;
        }
    }
    Eigen::VectorXd diagonal(p);
    for (Index k = 0; k < p; ++k) {
        diagonal[k] = R(k, k).real();
        if (diagonal[k] < 0) {
            diagonal[k] = -diagonal[k];
            Q.col(k) = -Q.col(k);
        }
    }
    return diagonal;
}

/// Square roots d_k of the eigenvalues of X = V diag(d)^2 V^dagger, with V.
/// A Hermitian X (entry by entry) takes the self-adjoint solver and the
/// principal roots of its real eigenvalues; any other the Schur form, whose
/// triangle is diagonal for the normal X up to rounding.
void square_root_eigen(const MatrixXcd& X, MatrixXcd& V, Eigen::VectorXcd& d)
{
    if (X == X.adjoint()) {
        const Eigen::SelfAdjointEigenSolver<MatrixXcd> solver(X, Eigen::ComputeEigenvectors);
        V = solver.eigenvectors();
        d = solver.eigenvalues().unaryExpr([](double lambda) { return std::sqrt(cd(lambda, 0.0)); });
        return;
    }
    const Eigen::ComplexSchur<MatrixXcd> schur(X, true);
    V = schur.matrixU();
    d = schur.matrixT().diagonal().unaryExpr([](cd lambda) { return std::sqrt(lambda); });
}

/// The unitary closest to V: its thin SVD's left factor times the adjoint of
/// its right factor.
MatrixXcd closest_unitary(const MatrixXcd& V)
{
    const Eigen::BDCSVD<MatrixXcd> svd(V, Eigen::ComputeThinU | Eigen::ComputeThinV);
    return svd.matrixU() * svd.matrixV().adjoint();
}

bool is_square_unitary(const MatrixXcd& m)
{
    return m.rows() == m.cols() && m.isUnitary(unitary_precision);
}

} // namespace

TwoQubitBasisDecomposer* QSDecomposition::shared_two_qubit_decomposer()
{
    return &TwoQubitBasisDecomposer::getInstance();
}

QCircuit QSDecomposition::synthesize_qcircuit(const Eigen::MatrixXcd& unitary, const std::vector<size_t>& qubits,
                                              DecompositionMode mode, bool little_endian)
{
    std::vector<size_t> working = qubits;
    const int n = floor_log2(unitary.rows());
    if (mode != QSD && mode != CSD)
        throw std::runtime_error("supports qsd or csd");
    if (Utils::repeated_qubit(working))
        throw std::runtime_error("input repeated qubits, need check");
    if (n < 0 || static_cast<size_t>(n) != working.size())
        throw std::runtime_error("matrix dim not matching qubits size");
    if (unitary.rows() != (Index{1} << n))
        throw std::runtime_error("matrix dim need 2**qnum");
    if (unitary.rows() != unitary.cols() || !unitary.isUnitary(unitary_precision))
        throw std::runtime_error("is not a unitary matrix");

    if (!little_endian)
        std::reverse(working.begin(), working.end());
    m_mode = mode;
    m_little_endian = little_endian;
    return _decompose(unitary, working);
}

QCircuit QSDecomposition::_decompose(const Eigen::MatrixXcd& unitary, const std::vector<size_t>& qubits)
{
    require_square_on(unitary, qubits, "_decompose");
    const Index d = unitary.rows();
    QCircuit circuit(qubits.size());
    // A 1x1 unitary is a global phase, which no circuit here records.
    if (d < 2 || Utils::is_approx(unitary, MatrixXcd::Identity(d, d), identity_tolerance))
        return circuit;
    if (d == 2) {
        circuit << u4_gate(qubits[0], unitary);
        return circuit;
    }
    if (d == 4) {
        // A caller that cleared the pointer gets the shared decomposer.
        const TwoQubitBasisDecomposer* decomposer =
            m_two_qubit_decomposer != nullptr ? m_two_qubit_decomposer : shared_two_qubit_decomposer();
        circuit << decomposer->decompose(unitary, qubits);
        return circuit;
    }

    const Index p = d / 2;
    if (off_diagonal_blocks_vanish(unitary, p))
        return _demultiplex({unitary.topLeftCorner(p, p), unitary.bottomRightCorner(p, p)}, qubits);

    MatrixXcd L0, L1, R0, R1;
    std::vector<double> theta;
    _cosine_sine_decomposition(unitary, L0, L1, theta, R0, R1);
    std::vector<double> angles(theta.size());
    std::transform(theta.begin(), theta.end(), angles.begin(), [](double t) { return 2 * t; });
    circuit << _demultiplex({R0, R1}, qubits) << ucry_decomposition(without_last(qubits), qubits.back(), angles)
            << _demultiplex({L0, L1}, qubits);
    return circuit;
}

QCircuit QSDecomposition::_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits)
{
    switch (m_mode) {
    case QSD:
        return _qs_demultiplex(blocks, qubits);
    case CSD:
        if (!blocks.empty() && blocks.front().rows() == 2) {
            if (qubits.empty())
                throw std::invalid_argument("_demultiplex: no qubit for the blocks");
            return uc_decomposition(without_first(qubits), qubits.front(), blocks, false);
        }
        return _cs_demultiplex(blocks, qubits);
    default:
        ZORVEX_THROW(std::runtime_error, "QSDecomposition DecompositionMode error.");
    }
}

QCircuit QSDecomposition::_qs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks,
                                          const std::vector<size_t>& qubits)
{
    if (blocks.size() != 2)
        throw std::runtime_error("um_vec size != 2 ");
    require_equal_blocks(blocks, 1, "_qs_demultiplex");
    if (blocks.front().rows() * 2 != (Index{1} << std::min<size_t>(qubits.size(), 62)))
        throw std::invalid_argument(fmt::format("_qs_demultiplex: two {}x{} blocks do not act on {} qubits",
                                                blocks.front().rows(), blocks.front().rows(), qubits.size()));
    const MatrixXcd& U0 = blocks[0];
    const MatrixXcd& U1 = blocks[1];

    // diag(U0, U1) = (I (x) V)(D (+) D^dagger)(I (x) W) with V D^2 V^dagger = U0 U1^dagger.
    MatrixXcd V;
    Eigen::VectorXcd d;
    square_root_eigen(U0 * U1.adjoint(), V, d);
    if (!is_square_unitary(V)) {
        std::cout << "need closest unitary" << std::endl;
        V = closest_unitary(V);
    }
    const MatrixXcd W = d.asDiagonal() * V.adjoint() * U1;
    // D stays a diagonal expression: each product below is one matrix product.
    const Eigen::VectorXcd d_conj = d.conjugate();
    if (!is_square_unitary(V) || !is_square_unitary(W) ||
        !Utils::is_approx(U0, V * d.asDiagonal() * W, reconstruction_tolerance) ||
        !Utils::is_approx(U1, V * d_conj.asDiagonal() * W, reconstruction_tolerance))
        ZORVEX_THROW(std::runtime_error, "Demultiplexing of unitary not correct!");

    // RZ(phi) = diag(e^(-i phi / 2), e^(i phi / 2)) is diag(d_k, conj d_k) for phi = -2 arg d_k.
    std::vector<double> phi(static_cast<size_t>(d.size()));
    for (Index k = 0; k < d.size(); ++k)
        phi[static_cast<size_t>(k)] = -2 * arg(d[k]);
    const auto low = without_last(qubits);
    QCircuit circuit;
    circuit << _decompose(W, low) << ucrz_decomposition(low, qubits.back(), phi) << _decompose(V, low);
    return circuit;
}

QCircuit QSDecomposition::_cs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks,
                                          const std::vector<size_t>& qubits)
{
    require_equal_blocks(blocks, 4, "_cs_demultiplex");
    const auto side = static_cast<size_t>(blocks.front().rows());
    const bool powers_of_two = (blocks.size() & (blocks.size() - 1)) == 0 && (side & (side - 1)) == 0;
    const auto h = static_cast<size_t>(floor_log2(static_cast<Index>(2 * blocks.size())));
    if (!powers_of_two ||
        floor_log2(blocks.front().rows()) + static_cast<int>(h) - 1 != static_cast<int>(qubits.size()))
        throw std::invalid_argument(fmt::format("_cs_demultiplex: {} blocks of {}x{} do not act on {} qubits",
                                                blocks.size(), side, side, qubits.size()));
    std::vector<MatrixXcd> right, left;
    std::vector<double> angles;
    for (const auto& block : blocks) {
        MatrixXcd L0, L1, R0, R1;
        std::vector<double> theta;
        _cosine_sine_decomposition(block, L0, L1, theta, R0, R1);
        right.push_back(std::move(R0));
        right.push_back(std::move(R1));
        for (const double t : theta)
            angles.push_back(2 * t);
        left.push_back(std::move(L0));
        left.push_back(std::move(L1));
    }

    // The multiplexed RY acts on the highest qubit inside a block, the h-th
    // from the top for 2^h halves; every other qubit, in list order, is a control.
    const size_t target = qubits[qubits.size() - h];
    std::vector<size_t> controls = qubits;
    controls.erase(std::find(controls.begin(), controls.end(), target));

    QCircuit circuit;
    circuit << _demultiplex(right, qubits) << ucry_decomposition(controls, target, angles)
            << _demultiplex(left, qubits);
    return circuit;
}

void QSDecomposition::_cosine_sine_decomposition(const Eigen::MatrixXcd& unitary, Eigen::MatrixXcd& L0,
                                                 Eigen::MatrixXcd& L1, std::vector<double>& theta, Eigen::MatrixXcd& R0,
                                                 Eigen::MatrixXcd& R1)
{
    if (unitary.rows() != unitary.cols() || unitary.rows() < 2 || unitary.rows() % 2 != 0)
        throw std::invalid_argument(
            fmt::format("_cosine_sine_decomposition: a {}x{} matrix has no halves", unitary.rows(), unitary.cols()));
    const Index p = unitary.rows() / 2;
    const MatrixXcd U00 = unitary.topLeftCorner(p, p);
    const MatrixXcd U01 = unitary.topRightCorner(p, p);
    const MatrixXcd U10 = unitary.bottomLeftCorner(p, p);
    const MatrixXcd U11 = unitary.bottomRightCorner(p, p);

    // U00 = L0 C R0 with the cosines ascending (the SVD's order reversed).
    const Eigen::BDCSVD<MatrixXcd> svd(U00, Eigen::ComputeFullU | Eigen::ComputeFullV);
    L0 = svd.matrixU().rowwise().reverse();
    const MatrixXcd Z = svd.matrixV().rowwise().reverse();
    const Eigen::VectorXd c = svd.singularValues().reverse();
    R0 = Z.adjoint();

    // U10 Z = L1 S: the columns of U10 Z are orthogonal, so its QR factors give
    // L1 and a diagonal R holding the sines.
    const Eigen::HouseholderQR<MatrixXcd> qr(U10 * Z);
    L1 = qr.householderQ();
    MatrixXcd R = qr.matrixQR().triangularView<Eigen::Upper>();
    const Eigen::VectorXd s = real_positive_diagonal(R, L1);

    // Row k of R1 from whichever of -S R1 = L0^dagger U01 and C R1 = L1^dagger U11
    // divides by the larger of s_k and c_k.
    const MatrixXcd from_sines = L0.adjoint() * U01;
    const MatrixXcd from_cosines = L1.adjoint() * U11;
    R1 = MatrixXcd::Zero(p, p);
    for (Index k = 0; k < p; ++k) {
        if (s[k] > c[k])
            R1.row(k) = -from_sines.row(k) / s[k];
        else
            R1.row(k) = from_cosines.row(k) / c[k];
        theta.push_back(std::atan2(s[k], c[k]));
    }

    const Eigen::VectorXcd C = c.cast<cd>();
    const Eigen::VectorXcd S = s.cast<cd>();
    MatrixXcd rebuilt(2 * p, 2 * p);
    rebuilt << L0 * C.asDiagonal() * R0, -(L0 * S.asDiagonal() * R1), L1 * S.asDiagonal() * R0,
        L1 * C.asDiagonal() * R1;
    if (!Utils::is_approx(rebuilt, unitary, reconstruction_tolerance))
        ZORVEX_THROW(std::runtime_error, "csd fail!");
}

} // namespace Zorvex3
