#include "Transpiler/Synthesis/TwoQubitWeylDecomposition.h"

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>

#include <Eigen/Eigenvalues>

#include "Transpiler/Synthesis/TwoQubitProductGate.h"
#include "WeylChamberSteps.h"

namespace Zorvex3 {
namespace {

namespace wc = weyl_chamber;
using cd = std::complex<double>;

constexpr int kDiagonalisationAttempts = 100;

/// One real combination u Re(m2) + v Im(m2) that the diagonalisation tries.
struct Combination {
    double u;
    double v;
};

/// The combinations tried in turn: pairs of standard normal deviates drawn
/// once from the generator's default seed. Where eigenvalues of m2 coincide,
/// as they do for CZ, SWAP and the identity, the eigenvectors within their
/// eigenspace are whatever the combination makes them, and the local factors
/// follow them. A fixed sequence makes the record a function of the unitary
/// alone: the basis decomposer then meets its own record of CZ when CZ is the
/// target, and leaves no layer around it.
const std::array<Combination, kDiagonalisationAttempts>& combinations()
{
    static const auto table = [] {
        std::mt19937 generator;
        std::normal_distribution<double> normal(0.0, 1.0);
        std::array<Combination, kDiagonalisationAttempts> pairs;
        for (Combination& pair : pairs) {
            pair.u = normal(generator);
            pair.v = normal(generator);
        }
        return pairs;
    }();
    return table;
}

Eigen::Matrix4cd checked_two_qubit_matrix(const Eigen::MatrixXcd& unitary)
{
    if (unitary.rows() != 4 || unitary.cols() != 4)
        throw std::invalid_argument("TwoQubitWeylDecomposition: expected a 4x4 matrix.");
    return unitary;
}

/// det(U); a zero or non-finite determinant would make the normalisation
/// U det^(-1/4) non-finite and every later step meaningless.
cd checked_determinant(const Eigen::Matrix4cd& U)
{
    const cd det = U.determinant();
    if (!std::isfinite(det.real()) || !std::isfinite(det.imag()) || det == 0.0)
        throw std::invalid_argument("TwoQubitWeylDecomposition: the matrix is singular or not finite.");
    return det;
}

/// Reorders the three coordinates, the first three half phases and the first
/// three columns of P by `order`.
void permute_by(const std::array<int, 3>& order, std::array<double, 3>& cs, Eigen::Vector4d& d, Eigen::Matrix4cd& P)
{
    const std::array<double, 3> old_cs = cs;
    const Eigen::Vector4d old_d = d;
    const Eigen::Matrix4cd old_P = P;
    for (int i = 0; i < 3; ++i) {
        cs[i] = old_cs[order[i]];
        d[i] = old_d[order[i]];
        P.col(i) = old_P.col(order[i]);
    }
}

/// What one folding move does to the local factors and the phase: k1_left is
/// multiplied on the right by the constant; a shift multiplies k1_right on the
/// right too, a reflection multiplies k2_right on the left. Unwrapping changes
/// only the phase.
struct FoldEffect {
    const Eigen::Matrix2cd& (*constant)();
    bool reflects;
    double phase;
    bool turns_on_single_reflection; // a further -pi when exactly one reflection was made
};

const FoldEffect& fold_effect(wc::ChamberMove move)
{
    using wc::ChamberMove;
    static const FoldEffect table[] = {
        /* ShiftFirst    */ {wc::iY, false, wc::kHalfPi, false},
        /* ShiftSecond   */ {wc::iX, false, wc::kHalfPi, false},
        /* ReflectFirst  */ {wc::iY, true, -wc::kHalfPi, false},
        /* ReflectSecond */ {wc::iX, true, wc::kHalfPi, true},
        /* ShiftThird    */ {wc::iZ, false, wc::kHalfPi, true},
        /* ReflectThird  */ {wc::iZ, true, wc::kHalfPi, false},
        /* LowerThird    */ {wc::iZ, false, -wc::kHalfPi, false},
        /* Unwrap        */ {nullptr, false, wc::kPi, false},
    };
    return table[static_cast<int>(move)];
}

} // namespace

TwoQubitWeylDecomposition::TwoQubitWeylDecomposition()
    : k1_left(Eigen::Matrix2cd::Zero()), k1_right(Eigen::Matrix2cd::Zero()), k2_left(Eigen::Matrix2cd::Zero()),
      k2_right(Eigen::Matrix2cd::Zero())
{
}

TwoQubitWeylDecomposition::TwoQubitWeylDecomposition(const Eigen::MatrixXcd& unitary, double tolerance)
    : TwoQubitWeylDecomposition()
{
    build(unitary, tolerance);
}

void TwoQubitWeylDecomposition::build(const Eigen::MatrixXcd& unitary, [[maybe_unused]] double tolerance)
{
    Eigen::Matrix4cd U = checked_two_qubit_matrix(unitary);
    const cd det = checked_determinant(U);
    const double det_arg = std::arg(det);
    // The principal power det^(-1/4), in polar form: std::pow would take the
    // complex logarithm, whose extra-precise path for |det| near 1 is slow.
    U *= std::polar(std::pow(std::abs(det), -0.25), -0.25 * det_arg);
    global_phase = det_arg / 4;

    const Eigen::Matrix4cd Up = transform_to_magic_basis(U, true);
    const Eigen::Matrix4cd M2 = Up.transpose() * Up;
    Eigen::Matrix4d m2_real;
    Eigen::Matrix4cd P;
    Eigen::Vector4cd D;
    decompose_matrix(M2, m2_real, P, D);

    Eigen::Vector4d d = wc::half_phases(D);
    std::array<double, 3> cs = wc::raw_coordinates(d);
    permute_by(wc::chamber_order(cs), cs, d, P);
    if (P.determinant().real() < 0)
        P.col(3) = -P.col(3);

    Eigen::Vector4cd phases;
    for (int k = 0; k < 4; ++k)
        phases[k] = std::polar(1.0, d[k]);
    const Eigen::Matrix4cd K1 = transform_to_magic_basis(Up * P * phases.asDiagonal(), false);
    const Eigen::Matrix4cd K2 = transform_to_magic_basis(P.transpose(), false);
    double phase1 = 0;
    double phase2 = 0;
    std::tie(k1_left, k1_right, phase1) = decompose_two_qubit_product_gate(K1);
    std::tie(k2_left, k2_right, phase2) = decompose_two_qubit_product_gate(K2);
    global_phase = global_phase + phase1 + phase2;

    fold_coordinates(cs);
    a = cs[1];
    b = cs[0];
    c = cs[2];
    const double a0 = a, b0 = b, c0 = c;
    specialize();
    correct_phase(a0, b0, c0);
}

void TwoQubitWeylDecomposition::fold_coordinates(std::array<double, 3>& cs)
{
    wc::fold_into_chamber(cs, [this](wc::ChamberMove move, int reflections) {
        const FoldEffect& effect = fold_effect(move);
        if (effect.constant != nullptr) {
            const Eigen::Matrix2cd& constant = effect.constant();
            k1_left = k1_left * constant;
            if (effect.reflects)
                k2_right = constant * k2_right;
            else
                k1_right = k1_right * constant;
        }
        global_phase += effect.phase;
        if (effect.turns_on_single_reflection && reflections == 1)
            global_phase -= wc::kPi;
    });
}

void TwoQubitWeylDecomposition::specialize()
{
    using Record = TwoQubitWeylDecomposition;
    struct Row {
        bool (*applies)(const Record&);
        void (Record::*snap_onto_class)();
    };
    constexpr double q = wc::kQuarterPi;
    // The first row whose class holds the record wins.
    static const Row rows[] = {
        {[](const Record& r) { return r._is_close(0, 0, 0) != 0.0; }, &Record::IdEquivSpecialize},
        {[](const Record& r) { return r._is_close(q, q, q) != 0.0; }, &Record::SWAPEquivSpecialize},
        {[](const Record& r) { return r._is_close(q, q, -q) != 0.0; }, &Record::SWAPEquivSpecialize},
        {[](const Record& r) {
             const double x = _closest_partial_swap(r.a, r.b, r.c);
             return r._is_close(x, x, x) != 0.0;
         },
         &Record::PartialSWAPEquivSpecialize},
        {[](const Record& r) {
             const double y = _closest_partial_swap(r.a, r.b, -r.c);
             return r._is_close(y, y, y) != 0.0;
         },
         &Record::PartialSWAPFlipEquivSpecialize},
        {[](const Record& r) { return r._is_close(r.a, 0, 0) != 0.0; }, &Record::ControlledEquivSpecialize},
        {[](const Record& r) { return r._is_close(q, q, r.c) != 0.0; }, &Record::MirrorControlledEquivSpecialize},
        {[](const Record& r) {
             const double ab = (r.a + r.b) / 2;
             return r._is_close(ab, ab, r.c) != 0.0;
         },
         &Record::fSimaabEquivSpecialize},
        {[](const Record& r) {
             const double bc = (r.b + r.c) / 2;
             return r._is_close(r.a, bc, bc) != 0.0;
         },
         &Record::fSimabbEquivSpecialize},
        {[](const Record& r) { return r._is_close(r.a, (r.b - r.c) / 2, (r.c - r.b) / 2) != 0.0; },
         &Record::fSimabmbEquivSpecialize},
    };
    for (const Row& row : rows) {
        if (row.applies(*this)) {
            (this->*row.snap_onto_class)();
            return;
        }
    }
    GeneralSpecialize();
}

void TwoQubitWeylDecomposition::correct_phase(double a0, double b0, double c0)
{
    // The snapped core differs from the computed one by a near-identity that
    // carries a phase; its trace gives it. A flipped record compares with the
    // mirrored point (pi/2 - a, b, -c).
    const double db = b0 - b;
    const double da = is_flipped ? wc::kHalfPi - a0 - a : a0 - a;
    const double dc = is_flipped ? -c0 - c : c0 - c;
    global_phase += std::arg(wc::coordinate_trace(da, db, dc));
}

void TwoQubitWeylDecomposition::decompose_matrix(const Eigen::Matrix4cd& m2, Eigen::Matrix4d& m2_real,
                                                 Eigen::Matrix4cd& p, Eigen::Vector4cd& d)
{
    // A random real combination of the commuting real and imaginary parts of a
    // symmetric unitary has, almost surely, their common eigenvectors.
    const Eigen::Matrix4d re = m2.real();
    const Eigen::Matrix4d im = m2.imag();
    const double m2_norm = m2.squaredNorm();
    for (const auto& [u, v] : combinations()) {
        m2_real = u * re + v * im;
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> solver(m2_real);
        if (solver.info() != Eigen::Success)
            throw std::runtime_error("Eigen decomposition failed!");
        // P is real, so P^T m2 P and P diag(d) P^T split into real and
        // imaginary parts: real products only.
        const Eigen::Matrix4d& P = solver.eigenvectors();
        const Eigen::Vector4d d_re = P.cwiseProduct(re * P).colwise().sum();
        const Eigen::Vector4d d_im = P.cwiseProduct(im * P).colwise().sum();
        const Eigen::Matrix4d r_re = P * d_re.asDiagonal() * P.transpose();
        const Eigen::Matrix4d r_im = P * d_im.asDiagonal() * P.transpose();
        p = P.cast<cd>();
        d.real() = d_re;
        d.imag() = d_im;
        const double residual = (r_re - re).squaredNorm() + (r_im - im).squaredNorm();
        const double r_norm = r_re.squaredNorm() + r_im.squaredNorm();
        if (residual <= 1e-26 * std::min(m2_norm, r_norm))
            return;
    }
}

double TwoQubitWeylDecomposition::_is_close(double ap, double bp, double cp) const
{
    const double fidelity = wc::trace_fidelity(wc::coordinate_trace(a - ap, b - bp, c - cp));
    return fidelity >= 0.999999999 ? 1.0 : 0.0;
}

double TwoQubitWeylDecomposition::_closest_partial_swap(double a, double b, double c)
{
    const double m = (a + b + c) / 3;
    const double am = a - m, bm = b - m, cm = c - m;
    const double ab = a - b, bc = b - c, ca = c - a;
    // The last term is the product of the two squares, not their sum.
    return m + am * bm * cm * (6 + ab * ab + bc * bc * ca * ca) / 18;
}

void TwoQubitWeylDecomposition::reorder_to_weyl_chamber(Eigen::Vector3d& cs, Eigen::Vector4d& /*d*/,
                                                        Eigen::Matrix4cd& /*p*/)
{
    for (int i = 0; i < 3; ++i)
        if (std::fmod(cs[i], wc::kHalfPi) > wc::kQuarterPi)
            cs[i] = wc::kHalfPi - cs[i];
}

Eigen::Matrix4cd transform_to_magic_basis(const Eigen::Matrix4cd& u, bool reverse)
{
    static const Eigen::Matrix4cd B = [] {
        const cd i(0, 1);
        Eigen::Matrix4cd m;
        m << 1, i, 0, 0, //
            0, 0, i, 1,  //
            0, 0, i, -1, //
            1, -i, 0, 0;
        return m;
    }();
    static const Eigen::Matrix4cd B_dagger_half = B.adjoint() / 2.0;
    return reverse ? Eigen::Matrix4cd(B_dagger_half * u * B) : Eigen::Matrix4cd(B * u * B_dagger_half);
}

} // namespace Zorvex3
