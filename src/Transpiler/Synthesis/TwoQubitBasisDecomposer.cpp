/*
 * Rewrites a two-qubit unitary as zero to three CZ gates interleaved with one-qubit U4 gates,
 * using the Weyl decompositions of the target and of CZ. One shared instance decomposes CZ once
 * and precomputes the fixed one-qubit factors of the two- and three-CZ circuits from it. decompose
 * scores each CZ count by the trace fidelity at the target's Weyl coordinates, takes the best,
 * gets 2n+2 one-qubit matrices from the matching decomp routine and emits them pair by pair with a
 * CZ after each pair. The global phase still owed goes into the last gate on the second qubit.
 */
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"

#include <cmath>
#include <stdexcept>

#include <Eigen/Eigenvalues>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/OneQubitEulerAngles.h"
#include "Utils/Utils.h"
#include "WeylChamberSteps.h"

namespace Zorvex3 {
namespace {

namespace wc = weyl_chamber;
using cd = std::complex<double>;

/// The fixed factors of the two- and three-gate decompositions for a basis
/// whose second coordinate is b.
struct FixedFactors {
    // Constants that depend only on the basis coordinate b; computeMatrices combines them with the
    // basis gate's local factors.
    Eigen::Matrix2cd F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11;
};

FixedFactors fixed_factors(double b)
{
    const cd i(0, 1);
    // (1+i)(0.5-0.5i) = 0.5 + 0.5 = 1, so this is the inverse of 1+i; plus_half is likewise the
    // inverse of 1-i.
    const cd minus_half(0.5, -0.5); // 1/(1+i)
    const cd plus_half(0.5, 0.5);   // 1/(1-i)
    const double root_half = 0.7071067811865475;
    const cd em = std::exp(cd(0, -b)), ep = std::exp(cd(0, b));
    const cd em2 = std::exp(cd(0, -2 * b)), ep2 = std::exp(cd(0, 2 * b));
    const double cos2b = std::cos(2 * b), sin2b = std::sin(2 * b);

    FixedFactors f;
    f.F1 << -i * em, em, -i * ep, -ep;
    f.F1 *= minus_half;
    f.F2 << i * em, -em, ep, -i * ep;
    f.F2 *= root_half;
    f.F3 << i, i, -1.0, 1.0;
    f.F3 *= minus_half;
    f.F4 << i, 1.0, -1.0, -i;
    f.F4 *= root_half;
    f.F5 << 1.0 + i * cos2b, i * sin2b, i * sin2b, 1.0 - i * cos2b;
    f.F5 *= root_half;
    f.F6 << -i * em2, em2, i * ep2, ep2;
    f.F6 *= plus_half;
    f.F7 << 1.0, -1.0, 1.0, 1.0;
    f.F7 *= root_half;
    f.F8 << 0.0, 1.0, -1.0, 0.0;
    f.F9 << em, em, -ep, ep;
    f.F9 *= root_half;
    f.F10 << i * ep, 0.0, 0.0, -i * em;
    f.F11 << ep, -em, -i * ep, -i * em;
    f.F11 *= plus_half;
    return f;
}

/// The count whose expected fidelity is the largest; equal values keep the smaller count.
int best_basis_count(const std::vector<cd>& traces)
{
    // traces holds one entry per CZ count 0..3; only a strictly larger fidelity replaces the
    // current best, so on a tie the smaller count wins.
    int best = 0;
    double best_fidelity = wc::trace_fidelity(traces[0]);
    for (int k = 1; k < 4; ++k) {
        const double fidelity = wc::trace_fidelity(traces[static_cast<size_t>(k)]);
        if (fidelity > best_fidelity) {
            best = k;
            best_fidelity = fidelity;
        }
    }
    return best;
}

/// Appends the U4 gate of m on the qubit, unless m is the identity up to a phase.
void emit(QCircuit& circuit, const Eigen::Matrix2cd& m, size_t qubit)
{
    static const Eigen::MatrixXcd identity = Eigen::MatrixXcd::Identity(2, 2);
    // A near-identity factor adds no gate, which shortens layers whose local corrections cancel.
    if (Utils::matrix_distance_squared(m, identity) < 1e-12)
        return;
    circuit << u4_gate(qubit, m);
}

void check_qubits(const std::vector<size_t>& qubits)
{
    // Only the first two entries are read; any further qubits are ignored.
    if (qubits.size() < 2 || qubits[0] == qubits[1])
        throw std::invalid_argument("Expected two distinct qubits for the target.");
}

} // namespace

// ---------------------------------------------------------------- set-up

TwoQubitBasisDecomposer::TwoQubitBasisDecomposer()
{
    // CZ is decomposed first because computeMatrices reads its b and its k1/k2 factors.
    basis_decomposition.build(cz_gate(0, 1).matrix(true), 1e-15);
    // The two- and three-gate routines are named supercontrolled; this flag records whether the
    // basis has a = pi/4 and c = 0, within 1e-9.
    is_super_controlled =
        std::abs(basis_decomposition.a - wc::kQuarterPi) < 1e-9 && std::abs(basis_decomposition.c) < 1e-9;
    computeMatrices();
}

TwoQubitBasisDecomposer& TwoQubitBasisDecomposer::getInstance()
{
    // Built once on first use and shared, so CZ is decomposed only once per process.
    static TwoQubitBasisDecomposer instance;
    return instance;
}

void TwoQubitBasisDecomposer::computeMatrices()
{
    // Every layer below is a fixed factor joined to an adjoint of the basis gate's own local
    // factor, which cancels that factor when the CZ sits between layers.
    const FixedFactors f = fixed_factors(basis_decomposition.b);
    const Eigen::Matrix2cd k1_left_dagger = basis_decomposition.k1_left.adjoint();
    const Eigen::Matrix2cd k1_right_dagger = basis_decomposition.k1_right.adjoint();
    const Eigen::Matrix2cd k2_left_dagger = basis_decomposition.k2_left.adjoint();
    const Eigen::Matrix2cd k2_right_dagger = basis_decomposition.k2_right.adjoint();
    const Eigen::Matrix2cd& iZ = wc::iZ();

    three_layer3_second = f.F9 * k1_left_dagger;
    three_layer3_first = f.F10 * k1_right_dagger;
    three_layer2_second = (k2_left_dagger * f.F5) * k1_left_dagger;
    three_layer2_first_after = k2_right_dagger * f.F11;
    three_layer2_first_before = f.F6 * k1_right_dagger;
    three_layer1_second_after = k2_left_dagger * f.F7;
    three_layer1_second_before = f.F1 * k1_left_dagger;
    three_layer1_first_after = k2_right_dagger * f.F8;
    three_layer1_first_before = f.F2 * k1_right_dagger;
    three_layer0_second = k2_left_dagger * f.F3;
    three_layer0_first = k2_right_dagger * f.F4;
    two_layer2_second = f.F3.adjoint() * k1_left_dagger;
    two_layer2_first = (f.F4.adjoint() * iZ) * k1_right_dagger;
    two_layer1_second_after = k2_left_dagger * f.F1.adjoint();
    two_layer1_second_before = f.F1 * k1_left_dagger;
    two_layer1_first_after = (k2_right_dagger * iZ) * f.F2.adjoint();
    two_layer1_first_before = f.F2 * k1_right_dagger;
    two_layer0_second = k2_left_dagger * f.F3;
    two_layer0_first = k2_right_dagger * f.F4;
}

// ---------------------------------------------------------------- decomposition

QCircuit TwoQubitBasisDecomposer::decompose(const Eigen::MatrixXcd& target, const std::vector<size_t>& qubits) const
{
    if (target.rows() != 4 || target.cols() != 4)
        throw std::invalid_argument("Expected a 4x4 matrix for target.");
    check_qubits(qubits);

    // The target's Weyl record supplies its coordinates a, b, c, its local factors k1/k2 and its
    // global phase.
    const TwoQubitWeylDecomposition record(target, 1e-15);
    const int n = best_basis_count(traces(record));
    const Layers layers = layers_for(record, n);
    // Each CZ adds its own global phase, so n copies of it are removed from the target's phase;
    // the two-gate layers also need an extra pi.
    double phase = record.global_phase - n * basis_decomposition.global_phase;
    if (n == 2)
        phase += wc::kPi;

    const size_t first = qubits[0], second = qubits[1];
    QCircuit circuit;
    // Layer k gives entry 2k to the first qubit and 2k+1 to the second, then a CZ; n = 2 uses
    // entries 0..5 and two CZ gates.
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        emit(circuit, layers[2 * k], first);
        emit(circuit, layers[2 * k + 1], second);
        circuit << cz_gate(first, second);
    }
    emit(circuit, layers[2 * n], first);
    // The remaining global phase multiplies the last second-qubit matrix as e^(i phase) =
    // cos(phase) + i sin(phase).
    emit(circuit, layers[2 * n + 1] * cd(std::cos(phase), std::sin(phase)), second);
    return circuit;
}

TwoQubitBasisDecomposer::Layers TwoQubitBasisDecomposer::layers_for(const TwoQubitWeylDecomposition& target,
                                                                    int basis_gates) const
{
    // Each case returns 2n+2 matrices, which is what decompose's loop indexes: 2, 4, 6 or 8 for n
    // = 0..3.
    switch (basis_gates) {
    case 0:
        return decomp0(target, 1e-15);
    case 1:
        return decomp1(target);
    case 2:
        return decomp2_supercontrolled(target);
    default:
        return decomp3_supercontrolled(target);
    }
}

std::vector<std::complex<double>> TwoQubitBasisDecomposer::traces(const TwoQubitWeylDecomposition& target) const
{
    return traces_at(target.a, target.b, target.c);
}

// Entry k is the trace for k basis gates; three gates reach any coordinates, so their trace is the
// constant 4, and two gates are limited only by c.
std::vector<std::complex<double>> TwoQubitBasisDecomposer::traces_at(double a, double b, double c) const
{
    // T_1 takes the basis gate's first coordinate as pi/4 and ignores its third.
    return {wc::coordinate_trace(a, b, c), wc::coordinate_trace(wc::kQuarterPi - a, basis_decomposition.b - b, c),
            cd(4 * std::cos(c), 0), cd(4, 0)};
}

int TwoQubitBasisDecomposer::num_basis_gates(const Eigen::Matrix4cd& unitary) const
{
    const auto [a, b, c] = weyl_coordinates(unitary);
    return best_basis_count(traces_at(a, b, c));
}

std::array<double, 3> TwoQubitBasisDecomposer::weyl_coordinates(const Eigen::Matrix4cd& unitary) const
{
    const cd det = unitary.determinant();
    // Dividing by the fourth root of the determinant, magnitude and phase, gives U determinant 1,
    // because the root to the fourth power is det.
    const Eigen::Matrix4cd U = unitary / std::polar(std::pow(std::abs(det), 0.25), 0.25 * std::arg(det));
    const Eigen::Matrix4cd Up = transform_to_magic_basis(U, true);
    const Eigen::Matrix4cd M2 = Up.transpose() * Up;
    const Eigen::ComplexEigenSolver<Eigen::Matrix4cd> solver(M2, false);

    // The fold here only moves the coordinates into the chamber; the no-op callback discards the
    // moves, since no local factors are tracked.
    std::array<double, 3> cs = wc::raw_coordinates(wc::half_phases(solver.eigenvalues()));
    const auto order = wc::chamber_order(cs);
    cs = {cs[order[0]], cs[order[1]], cs[order[2]]};
    wc::fold_into_chamber(cs, [](wc::ChamberMove, int) {});
    // Coordinates are returned in the order (a, b, c) that traces_at expects, from the sorted
    // working order.
    return {cs[1], cs[0], cs[2]};
}

TwoQubitBasisDecomposer::Layers TwoQubitBasisDecomposer::decomp0(const TwoQubitWeylDecomposition& target,
                                                                 [[maybe_unused]] double tolerance) const
{
    // With no CZ the target is just its local factors: the right pair on the first qubit, the left
    // pair on the second.
    return {target.k1_right * target.k2_right, target.k1_left * target.k2_left};
}

TwoQubitBasisDecomposer::Layers TwoQubitBasisDecomposer::decomp1(const TwoQubitWeylDecomposition& target) const
{
    const TwoQubitWeylDecomposition& W = basis_decomposition;
    // With one CZ the target's coordinates are taken to be the basis gate's, so only the local
    // factors differ: the basis k2 is undone before the CZ and its k1 after.
    return {W.k2_right.adjoint() * target.k2_right, W.k2_left.adjoint() * target.k2_left,
            target.k1_right * W.k1_right.adjoint(), target.k1_left * W.k1_left.adjoint()};
}

TwoQubitBasisDecomposer::Layers
TwoQubitBasisDecomposer::decomp2_supercontrolled(const TwoQubitWeylDecomposition& target) const
{
    // The middle layer's RZ angles carry the target's b and a; the outer layers take the target's
    // k2 before and k1 after.
    return {two_layer0_first * target.k2_right,
            two_layer0_second * target.k2_left,
            two_layer1_first_after * rz_array(2 * target.b) * two_layer1_first_before,
            two_layer1_second_after * rz_array(-2 * target.a) * two_layer1_second_before,
            target.k1_right * two_layer2_first,
            target.k1_left * two_layer2_second};
}

TwoQubitBasisDecomposer::Layers
TwoQubitBasisDecomposer::decomp3_supercontrolled(const TwoQubitWeylDecomposition& target) const
{
    // The three-gate form also carries c, on the first qubit of the second layer; that layer's
    // second-qubit matrix is fixed.
    return {three_layer0_first * target.k2_right,
            three_layer0_second * target.k2_left,
            three_layer1_first_after * rz_array(2 * target.b) * three_layer1_first_before,
            three_layer1_second_after * rz_array(-2 * target.a) * three_layer1_second_before,
            three_layer2_first_after * rz_array(-2 * target.c) * three_layer2_first_before,
            three_layer2_second,
            target.k1_right * three_layer3_first,
            target.k1_left * three_layer3_second};
}

// ---------------------------------------------------------------- gates

QGate cz_gate(size_t first, size_t second)
{
    // A bare CZ from the gate factory, with no parameters, on the given control and target.
    return QGateImplementation::getInstance().implement(GateType::CZ, {first, second}, {}, {});
}

} // namespace Zorvex3
