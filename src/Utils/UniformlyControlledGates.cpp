#include "Utils/UniformlyControlledGates.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Utils/ErrorReport.h"
#include "Utils/Utils.h"

namespace {

using cd = std::complex<double>;
using Zorvex3::QCircuit;
using Zorvex3::QGate;

// A loop with less work than this (in Gray codes, bit positions or angle
// transform entries, each a few nanoseconds) runs on the calling thread:
// below it, waking a thread team costs about as much as the loop, and far more
// on a loaded machine. Results do not depend on it.
constexpr long parallel_work_threshold = 1L << 18;

// Rotations of this magnitude or less are left out of the circuit.
constexpr double angle_tolerance = 1e-10;
// How far the modulus of a diagonal entry may differ from 1.
constexpr double modulus_tolerance = 1e-10;

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double root_half = 0.7071067811865476;
// The diagonal of RZ(-pi/2), diag(e^(i pi/4), e^(-i pi/4)).
const cd quarter_phase_00(0.7071067811865476, 0.7071067811865475);
const cd quarter_phase_11(0.7071067811865476, -0.7071067811865475);

// The widest index shift below the width of size_t.
constexpr size_t max_shift = 62;

int gray_code_of(int i)
{
    return i ^ (i >> 1);
}

QGate cnot(size_t control, size_t target)
{
    return Zorvex3::QGateImplementation::getInstance().implement(Zorvex3::CNOT, {control, target}, {}, {});
}

QGate rotation(Zorvex3::GateType kind, size_t target, double angle)
{
    return Zorvex3::QGateImplementation::getInstance().implement(kind, {target}, {}, {angle});
}

/// n for a count of exactly 2^n (n <= max_shift), else -1.
int exact_log2(size_t count)
{
    if (count == 0 || (count & (count - 1)) != 0)
        return -1;
    int n = 0;
    while ((count >> n) != 1)
        ++n;
    return n;
}

/// Number of the lowest set bit; the value is non-zero.
int lowest_set_bit(unsigned long long value)
{
    return __builtin_ctzll(value);
}

void refuse_repeated_qubits(std::vector<size_t> qubits)
{
    if (const auto repeated = Utils::repeated_qubit(std::move(qubits)))
        ZORVEX_THROW(std::invalid_argument,
                     fmt::format("qubit {} is used twice by one uniformly controlled operation", *repeated));
}

/// A multiplexer over n controls needs exactly 2^n blocks (angles or matrices).
void refuse_wrong_block_count(size_t controls, size_t blocks, const char* what)
{
    if (controls > max_shift || blocks != (size_t{1} << controls))
        ZORVEX_THROW(std::invalid_argument,
                     fmt::format("{} control qubits need 2^{} {}, got {}", controls, controls, what, blocks));
}

/// A NaN or infinite angle would be dropped by the magnitude test and leave a
/// plainly wrong circuit.
void refuse_non_finite(const std::vector<double>& angles)
{
    for (size_t j = 0; j < angles.size(); ++j)
        if (!std::isfinite(angles[j]))
            ZORVEX_THROW(std::invalid_argument, fmt::format("angle {} is not finite: {}", j, angles[j]));
}

void check_rotation_arguments(const std::vector<size_t>& controls, size_t target, const std::vector<double>& angles)
{
    refuse_wrong_block_count(controls.size(), angles.size(), "angles");
    refuse_non_finite(angles);
    std::vector<size_t> qubits = controls;
    qubits.push_back(target);
    refuse_repeated_qubits(std::move(qubits));
}

/// Entry i: the bit in which Gray codes i and (i + 1) mod 2^n differ, i.e.
/// which control's CNOT follows the i-th rotation.
std::vector<int> control_positions(const std::vector<int>& gray)
{
    const auto count = static_cast<long>(gray.size());
    std::vector<int> positions(gray.size());
#pragma omp parallel for schedule(static) if (count >= parallel_work_threshold)
    for (long i = 0; i < count; ++i)
        positions[i] = lowest_set_bit(static_cast<unsigned>(gray[i] ^ gray[(i + 1) % count]));
    return positions;
}

/// The Gray-code construction: rotation by theta[i], then the CNOT from the
/// control whose bit changes at step i. Each control has flipped the target
/// an even number of times at the end, so no X is left over.
QCircuit uniformly_controlled_rotation(Zorvex3::GateType kind, const std::vector<size_t>& controls, size_t target,
                                       const std::vector<double>& angles)
{
    check_rotation_arguments(controls, target, angles);
    QCircuit circuit;
    if (controls.empty()) {
        if (std::abs(angles[0]) > angle_tolerance)
            circuit << rotation(kind, target, angles[0]);
        return circuit;
    }
    const std::vector<double> theta = _compute_theta(angles);
    const std::vector<int> positions = control_positions(_gray_code(static_cast<int>(controls.size())));
    for (size_t i = 0; i < theta.size(); ++i) {
        if (std::abs(theta[i]) > angle_tolerance)
            circuit << rotation(kind, target, theta[i]);
        circuit << cnot(controls[static_cast<size_t>(positions[i])], target);
    }
    return circuit;
}

/// X on every sorted control whose character in the n-bit text of p (most
/// significant first) is '0', so that the controls all read 1 for pattern p.
QCircuit pattern_flips(const std::vector<size_t>& sorted_controls, size_t pattern)
{
    QCircuit flips;
    const size_t n = sorted_controls.size();
    for (size_t i = 0; i < n; ++i)
        if (((pattern >> (n - 1 - i)) & 1U) == 0)
            flips << Zorvex3::QGateImplementation::getInstance().implement(Zorvex3::X, {sorted_controls[i]}, {}, {});
    return flips;
}

bool has_unit_modulus(const cd& entry)
{
    // Written so that a NaN entry fails the test.
    return std::abs(std::abs(entry) - 1.0) <= modulus_tolerance;
}

/// One stage of the diagonal decomposition: the pairs (p[2i], p[2i+1]) differ
/// in the stage's target bit; each becomes the RZ angle p[2i+1] - p[2i] and
/// its mean, which moves to p[i] for the next stage.
std::vector<double> fold_phase_pairs(std::vector<double>& phases, size_t count)
{
    std::vector<double> angles;
    angles.reserve(count / 2);
    for (size_t i = 0; i < count; i += 2) {
        const double low = phases[i];
        const double high = phases[i + 1];
        angles.push_back(high - low);
        phases[i / 2] = (low + high) * 0.5;
    }
    return angles;
}

Eigen::Matrix2cd diagonal_matrix(const cd& d0, const cd& d1)
{
    Eigen::Matrix2cd m;
    m << d0, 0, 0, d1;
    return m;
}

const Eigen::Matrix2cd& hadamard()
{
    static const Eigen::Matrix2cd h = [] {
        Eigen::Matrix2cd m;
        m << root_half, root_half, root_half, -root_half;
        return m;
    }();
    return h;
}

const Eigen::Matrix2cd& quarter_phase()
{
    static const Eigen::Matrix2cd q = diagonal_matrix(quarter_phase_00, quarter_phase_11);
    return q;
}

/// One pair (a, b) of blocks that differ in one control: a is replaced by
/// v = D W^dagger R^dagger b and b by u = W, where W diagonalises R a b^dagger R
/// with eigenvalues D^2 = diag(i, -i); R = diag(r1, r2) is left over and is
/// pushed into later blocks or into the collected diagonal.
struct DemultiplexedPair {
    Eigen::Matrix2cd v;
    Eigen::Matrix2cd u;
    cd r1;
    cd r2;
};

DemultiplexedPair demultiplex_pair(const Eigen::Matrix2cd& a, const Eigen::Matrix2cd& b)
{
    const Eigen::Matrix2cd x = a * b.adjoint();
    const cd det = x.partialPivLu().determinant();
    const cd x11 = x(0, 0) / std::sqrt(det);
    const double phi = std::arg(det);
    const double c = half_pi - phi / 2;
    const cd r1 = std::exp(cd(0, (c - std::arg(x11)) / 2));
    const cd r2 = std::exp(cd(0, (std::arg(x11) + c + pi) / 2));
    const Eigen::Matrix2cd r = diagonal_matrix(r1, r2);

    // R X R has trace 0 and determinant 1: its eigenvalues are i and -i.
    const Eigen::ComplexEigenSolver<Eigen::Matrix2cd> solver(r * x * r, true);
    Eigen::Vector2cd values = solver.eigenvalues();
    Eigen::Matrix2cd w = solver.eigenvectors();
    if (std::abs(values(0) + cd(0, 1)) < 1e-9) {
        std::swap(values(0), values(1));
        w.col(0).swap(w.col(1));
    }
    const Eigen::Matrix2cd d = diagonal_matrix(std::sqrt(values(0)), std::sqrt(values(1)));
    return {d * w.adjoint() * r.adjoint() * b, w, r1, r2};
}

/// The R of the last gate of a step becomes a diagonal over (target,
/// controls) that is collected instead of pushed into a later block.
void fold_into_diagonal(Eigen::VectorXcd& diagonal, const DemultiplexedPair& pair, size_t i, size_t gates,
                        size_t length)
{
    const cd low0 = std::conj(pair.r1) * quarter_phase_00;
    const cd low1 = std::conj(pair.r2) * quarter_phase_00;
    const cd high0 = pair.r1 * quarter_phase_11;
    const cd high1 = pair.r2 * quarter_phase_11;
    for (size_t gate = 0; gate < gates; ++gate) {
        const auto t = static_cast<Eigen::Index>(2 * (i + gate * length));
        const auto l = static_cast<Eigen::Index>(length);
        diagonal[t] *= low0;
        diagonal[t + 1] *= low1;
        diagonal[t + l] *= high0;
        diagonal[t + l + 1] *= high1;
    }
}

/// The matrix of the i-th U4 of count: the Hadamards turn each CNOT into a CZ,
/// and Q makes up for the phases the demultiplexing assumed.
Eigen::Matrix2cd framed_block(const Eigen::Matrix2cd& g, size_t i, size_t count)
{
    if (i == 0)
        return hadamard() * g;
    if (i + 1 == count)
        return g * quarter_phase() * hadamard();
    return hadamard() * g * quarter_phase() * hadamard();
}

} // namespace

std::vector<int> _gray_code(int n)
{
    if (n < 0 || n > 30)
        ZORVEX_THROW(std::invalid_argument, fmt::format("Gray codes of {} bits: need 0 to 30", n));
    const long count = 1L << n;
    std::vector<int> codes(static_cast<size_t>(count), 0);
#pragma omp parallel for schedule(static) if (count >= parallel_work_threshold)
    for (long i = 0; i < count; ++i)
        codes[i] = gray_code_of(static_cast<int>(i));
    return codes;
}

int _matrix_M_entry(int a, int b)
{
    const int v = a & gray_code_of(b);
    if (v <= 0)
        return 1;
    return __builtin_parity(static_cast<unsigned>(v)) ? -1 : 1;
}

std::vector<double> _compute_theta(std::vector<double> alpha)
{
    const auto count = static_cast<long>(alpha.size());
    std::vector<double> theta(alpha.size(), 0.0);
    if (count == 0)
        return theta;
    int k = 0;
    while ((count >> (k + 1)) != 0)
        ++k;
    const double divisor = std::ldexp(1.0, k);
    // Each sum runs in index order on one thread, so the result does not
    // depend on the number of threads.
#pragma omp parallel for schedule(static) if (count * count >= parallel_work_threshold)
    for (long i = 0; i < count; ++i) {
        const int gray = gray_code_of(static_cast<int>(i));
        double sum = 0.0;
        // _matrix_M_entry(j, i) * alpha[j], written out so that the loop needs
        // no call: j AND gray is never negative, and a negation is exact.
        for (long j = 0; j < count; ++j)
            sum += __builtin_parity(static_cast<unsigned>(j & gray)) ? -alpha[j] : alpha[j];
        theta[i] = sum / divisor;
    }
    return theta;
}

void _dec_uc_sqg(const std::vector<Eigen::MatrixXcd>& matrices, std::vector<Eigen::MatrixXcd>& list,
                 Eigen::VectorXcd& diagonal)
{
    const int k = exact_log2(matrices.size());
    if (k < 0 || static_cast<size_t>(k) >= max_shift)
        ZORVEX_THROW(std::invalid_argument, fmt::format("demultiplexing needs 2^k blocks, got {}", matrices.size()));
    std::vector<Eigen::Matrix2cd> blocks;
    blocks.reserve(matrices.size());
    for (const auto& m : matrices) {
        if (m.rows() != 2 || m.cols() != 2)
            ZORVEX_THROW(std::invalid_argument,
                         fmt::format("demultiplexing needs 2x2 blocks, got {}x{}", m.rows(), m.cols()));
        blocks.emplace_back(m);
    }
    diagonal = Eigen::VectorXcd::Ones(static_cast<Eigen::Index>(size_t{2} << k));

    // Step s splits each of its 2^s uniformly controlled gates (2^(k-s) blocks
    // long) into two of half the length; R of every gate but the last of the
    // step moves into the next gate's blocks.
    for (int step = 0; step < k; ++step) {
        const size_t gates = size_t{1} << step;
        const size_t length = size_t{1} << (k - step);
        const size_t half = length / 2;
        for (size_t gate = 0; gate < gates; ++gate) {
            for (size_t i = 0; i < half; ++i) {
                const size_t first = gate * length + i;
                const DemultiplexedPair pair = demultiplex_pair(blocks[first], blocks[first + half]);
                blocks[first] = pair.v;
                blocks[first + half] = pair.u;
                if (gate + 1 < gates) {
                    const Eigen::Matrix2cd r = diagonal_matrix(pair.r1, pair.r2);
                    const size_t next = first + length;
                    blocks[next] = blocks[next] * r.adjoint() * quarter_phase_00;
                    blocks[next + half] = blocks[next + half] * r * quarter_phase_11;
                } else {
                    fold_into_diagonal(diagonal, pair, i, gates, length);
                }
            }
        }
    }
    list.assign(blocks.begin(), blocks.end());
}

namespace Zorvex3 {

QCircuit ucry_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles)
{
    return uniformly_controlled_rotation(RY, controls, target, angles);
}

QCircuit ucrz_decomposition(std::vector<size_t> controls, size_t target, std::vector<double> angles)
{
    return uniformly_controlled_rotation(RZ, controls, target, angles);
}

QCircuit ucry_circuit(std::vector<size_t> controls, size_t target, std::vector<double> angles)
{
    check_rotation_arguments(controls, target, angles);
    std::sort(controls.begin(), controls.end());
    QCircuit circuit;
    for (size_t pattern = 0; pattern < angles.size(); ++pattern) {
        const QCircuit flips = pattern_flips(controls, pattern);
        circuit << flips;
        circuit << rotation(RY, target, angles[pattern]).control(controls);
        circuit << flips;
    }
    return circuit;
}

QCircuit diagonal_decomposition(std::vector<size_t> qubits, std::vector<std::complex<double>> diagonal)
{
    const size_t length = diagonal.size();
    // An empty diagonal is accepted and gives an empty circuit.
    const int n = length == 0 ? 0 : exact_log2(length);
    if (n < 0)
        throw std::runtime_error("diag size must be 2^k");
    if (qubits.size() < static_cast<size_t>(n))
        ZORVEX_THROW(std::invalid_argument,
                     fmt::format("a diagonal of {} entries needs {} qubits, got {}", length, n, qubits.size()));
    refuse_repeated_qubits(std::vector<size_t>(qubits.begin(), qubits.begin() + n));

    std::vector<double> phases;
    phases.reserve(length);
    for (const auto& entry : diagonal) {
        if (!has_unit_modulus(entry))
            ZORVEX_THROW(std::runtime_error, "val error");
        phases.push_back(std::arg(entry));
    }

    QCircuit circuit;
    int stage = 0;
    for (size_t count = length; count > 1; count /= 2, ++stage) {
        const std::vector<double> angles = fold_phase_pairs(phases, count);
        const std::vector<size_t> controls(qubits.begin() + stage + 1, qubits.begin() + n);
        circuit << ucrz_decomposition(controls, qubits[static_cast<size_t>(stage)], angles);
    }
    // phases[0], the mean phase, is the global phase left out.
    return circuit;
}

QCircuit uc_decomposition(std::vector<size_t> controls, size_t target, const std::vector<Eigen::MatrixXcd>& matrices,
                          bool up_to_diagonal)
{
    const int k = exact_log2(matrices.size());
    // An empty list counts as a power of two here and fails the control count.
    if (k < 0 && !matrices.empty())
        throw std::runtime_error("need power of 2");
    if (matrices.empty() || static_cast<size_t>(k) != controls.size())
        throw std::runtime_error("not correspond  ctrl qubits size");
    std::vector<size_t> qubits{target};
    qubits.insert(qubits.end(), controls.begin(), controls.end());
    refuse_repeated_qubits(qubits);
    for (const auto& m : matrices)
        if (m.rows() != 2 || m.cols() != 2 || !m.isUnitary(1e-6))
            ZORVEX_THROW(std::runtime_error, "uc_circuit not valid matrix!");

    QCircuit circuit;
    if (controls.empty()) {
        circuit << u4_gate(target, matrices[0]);
        return circuit;
    }
    std::vector<Eigen::MatrixXcd> blocks;
    Eigen::VectorXcd diagonal;
    _dec_uc_sqg(matrices, blocks, diagonal);
    for (size_t i = 0; i < blocks.size(); ++i) {
        circuit << u4_gate(target, framed_block(blocks[i], i, blocks.size()));
        if (i + 1 < blocks.size())
            circuit << cnot(controls[static_cast<size_t>(lowest_set_bit(i + 1))], target);
    }
    if (!up_to_diagonal)
        circuit << diagonal_decomposition(qubits, std::vector<cd>(diagonal.data(), diagonal.data() + diagonal.size()));
    return circuit;
}

} // namespace Zorvex3
