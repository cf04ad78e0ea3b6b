#pragma once
// The steps that the Weyl decomposition and the basis decomposer's coordinate
// routine share: from the eigenvalues of M2 = Up^T Up (Up the normalised
// unitary in the magic basis) to coordinates folded into the Weyl chamber
// pi/4 >= a >= b >= |c|.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <utility>

#include <Eigen/Dense>

#include "Transpiler/Synthesis/AngleModulo.h"

namespace Zorvex3 {
namespace weyl_chamber {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kThreeHalvesPi = 4.71238898038469;

/// The constants iX, iY and iZ (each of determinant 1) by which the folding
/// multiplies the local factors; built on first use and only read afterwards.
inline const Eigen::Matrix2cd& iX()
{
    static const Eigen::Matrix2cd m =
        (Eigen::Matrix2cd() << 0, std::complex<double>(0, 1), std::complex<double>(0, 1), 0).finished();
    return m;
}

inline const Eigen::Matrix2cd& iY()
{
    static const Eigen::Matrix2cd m = (Eigen::Matrix2cd() << 0, 1, -1, 0).finished();
    return m;
}

inline const Eigen::Matrix2cd& iZ()
{
    static const Eigen::Matrix2cd m =
        (Eigen::Matrix2cd() << std::complex<double>(0, 1), 0, 0, std::complex<double>(0, -1)).finished();
    return m;
}

/// 4 (cos da cos db cos dc + i sin da sin db sin dc): the trace of
/// Ud(a, b, c)^dagger Ud(a', b', c') for coordinate differences (da, db, dc).
inline std::complex<double> coordinate_trace(double da, double db, double dc)
{
    return 4.0 *
           std::complex<double>(std::cos(da) * std::cos(db) * std::cos(dc), std::sin(da) * std::sin(db) * std::sin(dc));
}

/// (4 + |tr|^2) / 20: the average gate fidelity that a trace of modulus |tr| gives.
inline double trace_fidelity(std::complex<double> trace)
{
    const double modulus = std::abs(trace);
    return std::fma(modulus, modulus, 4.0) / 20.0;
}

/// d_k = -arg(lambda_k) / 2, with d_3 replaced so that the four sum to 0.
inline Eigen::Vector4d half_phases(const Eigen::Vector4cd& eigenvalues)
{
    Eigen::Vector4d d;
    for (int k = 0; k < 4; ++k)
        d[k] = -std::arg(eigenvalues[k]) / 2;
    d[3] = -(d[0] + d[1] + d[2]);
    return d;
}

/// cs_i = mod((d_i + d_3) / 2, 2 pi), each in [0, 2 pi).
inline std::array<double, 3> raw_coordinates(const Eigen::Vector4d& d)
{
    std::array<double, 3> cs;
    for (int i = 0; i < 3; ++i)
        cs[i] = mod((d[i] + d[3]) / 2, kTwoPi);
    return cs;
}

/// The order (middle, largest, smallest) of the three coordinates by their
/// distance to the nearest multiple of pi/2; ties keep the lower index first.
inline std::array<int, 3> chamber_order(const std::array<double, 3>& cs)
{
    std::array<double, 3> t;
    for (int i = 0; i < 3; ++i) {
        t[i] = std::fmod(cs[i], kHalfPi);
        t[i] = std::min(t[i], kHalfPi - t[i]);
    }
    // Insertion sort of three indices: stable, and free of the temporary
    // buffer that std::stable_sort allocates.
    std::array<int, 3> s = {0, 1, 2};
    for (int k = 1; k < 3; ++k)
        for (int j = k; j > 0 && t[s[j]] < t[s[j - 1]]; --j)
            std::swap(s[j], s[j - 1]);
    return {s[1], s[2], s[0]};
}

/// One move of the folding; each is a local gate pair applied on one side of
/// the canonical core, which the Weyl decomposition mirrors in its factors.
enum class ChamberMove {
    ShiftFirst,    // cs0 -= 3 pi/2
    ShiftSecond,   // cs1 -= 3 pi/2
    ReflectFirst,  // cs0 = pi/2 - cs0
    ReflectSecond, // cs1 = pi/2 - cs1
    ShiftThird,    // cs2 -= 3 pi/2
    ReflectThird,  // cs2 = pi/2 - cs2
    LowerThird,    // cs2 -= pi/2
    Unwrap,        // one coordinate moved by pi back to the chamber
};

/// Folds (cs0, cs1, cs2) into the chamber, in a fixed order. `on_move(move,
/// reflections)` runs after each move, with the number of reflections of the
/// first two coordinates made so far.
template <typename OnMove> void fold_into_chamber(std::array<double, 3>& cs, OnMove&& on_move)
{
    int reflections = 0;
    if (cs[0] > kHalfPi) {
        cs[0] -= kThreeHalvesPi;
        on_move(ChamberMove::ShiftFirst, reflections);
    }
    if (cs[1] > kHalfPi) {
        cs[1] -= kThreeHalvesPi;
        on_move(ChamberMove::ShiftSecond, reflections);
    }
    if (cs[0] > kQuarterPi) {
        cs[0] = kHalfPi - cs[0];
        ++reflections;
        on_move(ChamberMove::ReflectFirst, reflections);
    }
    if (cs[1] > kQuarterPi) {
        cs[1] = kHalfPi - cs[1];
        ++reflections;
        on_move(ChamberMove::ReflectSecond, reflections);
    }
    if (cs[2] > kHalfPi) {
        cs[2] -= kThreeHalvesPi;
        on_move(ChamberMove::ShiftThird, reflections);
    }
    if (reflections == 1) {
        cs[2] = kHalfPi - cs[2];
        on_move(ChamberMove::ReflectThird, reflections);
    }
    if (cs[2] > kQuarterPi) {
        cs[2] -= kHalfPi;
        on_move(ChamberMove::LowerThird, reflections);
    }
    // Two eigenvalues of M2 at -1 sit on the branch cut of arg: their half
    // phases can sum to a hair beyond pi, and the shift by 3 pi/2 above then
    // leaves a coordinate near -pi (or, reflected, near pi) instead of near 0.
    // Ud is pi-periodic in each coordinate up to the sign exp(i pi XX) = -I,
    // so moving it back by pi costs a phase of pi and keeps the factorisation.
    for (double& coordinate : cs) {
        if (coordinate > kHalfPi || coordinate < -kHalfPi) {
            coordinate -= std::copysign(kPi, coordinate);
            on_move(ChamberMove::Unwrap, reflections);
        }
    }
}

} // namespace weyl_chamber
} // namespace Zorvex3
