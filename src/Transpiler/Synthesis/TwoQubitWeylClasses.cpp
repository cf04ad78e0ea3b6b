// The nine special classes of the Weyl chamber. Each class step snaps the
// coordinates onto its class and rewrites the local factors so that the
// factorisation still holds: the second layer is folded into the first, or an
// outer rotation of k2 that commutes with the class's core moves into k1.
// Every right-hand side reads the factors as they were on entry.
#include <complex>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Transpiler/Synthesis/OneQubitEulerAngles.h"
#include "Transpiler/Synthesis/TwoQubitWeylDecomposition.h"
#include "WeylChamberSteps.h"

namespace Zorvex3 {
namespace {

namespace wc = weyl_chamber;
// The rotation matrices of the circuit model's RX, RY and RZ gates.
namespace G = GateUnitaryMatrix;

using EulerSplit = EulerAngles (*)(const Eigen::Matrix2cd&);
using Rotation = Eigen::Matrix2cd (*)(double);

/// The controlled classes: k2_left = e^(i pl) R(phi_l) RY(theta_l) R(lambda_l)
/// and likewise k2_right; the outer rotations R(phi_l) (x) R(phi_r) commute
/// with the class's core (crossed: they swap sides through it) and move into
/// the first layer, the phases into the global phase.
void move_outer_rotations(TwoQubitWeylDecomposition& r, EulerSplit euler, Rotation rotation, bool crossed)
{
    const auto [theta_l, phi_l, lambda_l, phase_l] = euler(r.k2_left);
    const auto [theta_r, phi_r, lambda_r, phase_r] = euler(r.k2_right);
    r.global_phase = r.global_phase + phase_l + phase_r;
    r.k1_left = r.k1_left * rotation(crossed ? phi_r : phi_l);
    r.k1_right = r.k1_right * rotation(crossed ? phi_l : phi_r);
    r.k2_left = G::RY(theta_l) * rotation(lambda_l);
    r.k2_right = G::RY(theta_r) * rotation(lambda_r);
}

/// The fSim classes: the outer rotation of k2_left, left(phi_l), moves into
/// k1_left and, as right(phi_l), into k1_right; k2_right takes right(-phi_l)
/// so that the pair still matches the core.
void move_left_outer_rotation(TwoQubitWeylDecomposition& r, EulerSplit euler, Rotation left, Rotation right)
{
    const auto [theta_l, phi_l, lambda_l, phase_l] = euler(r.k2_left);
    r.global_phase += phase_l;
    r.k1_left = r.k1_left * left(phi_l);
    r.k1_right = r.k1_right * right(phi_l);
    r.k2_left = G::RY(theta_l) * left(lambda_l);
    r.k2_right = right(-phi_l) * r.k2_right;
}

QGate rotation_gate(GateType kind, double t)
{
    return QGateImplementation::getInstance().implement(kind, {0}, {}, {t});
}

} // namespace

QGate rx_gate(double t)
{
    return rotation_gate(GateType::RX, t);
}

QGate ry_gate(double t)
{
    return rotation_gate(GateType::RY, t);
}

QGate rz_gate(double t)
{
    return rotation_gate(GateType::RZ, t);
}

void TwoQubitWeylDecomposition::IdEquivSpecialize()
{
    a = b = c = 0;
    k1_left = k1_left * k2_left;
    k1_right = k1_right * k2_right;
    k2_left.setIdentity();
    k2_right.setIdentity();
}

void TwoQubitWeylDecomposition::SWAPEquivSpecialize()
{
    const bool positive = c > 0;
    a = b = c = wc::kQuarterPi;
    if (positive) {
        k1_left = k1_left * k2_right;
        k1_right = k1_right * k2_left;
    } else {
        is_flipped = true;
        global_phase += wc::kHalfPi;
        k1_left = k1_left * wc::iZ() * k2_right;
        k1_right = k1_right * wc::iZ() * k2_left;
    }
    k2_left.setIdentity();
    k2_right.setIdentity();
}

void TwoQubitWeylDecomposition::PartialSWAPEquivSpecialize()
{
    a = b = c = _closest_partial_swap(a, b, c);
    k1_left = k1_left * k2_left;
    k1_right = k1_right * k2_left;
    k2_right = k2_left.adjoint() * k2_right;
    k2_left.setIdentity();
}

void TwoQubitWeylDecomposition::PartialSWAPFlipEquivSpecialize()
{
    const double x = _closest_partial_swap(a, b, -c);
    a = b = x;
    c = -x;
    const Eigen::Matrix2cd& iZ = wc::iZ();
    k1_left = k1_left * k2_left;
    k1_right = k1_right * iZ * k2_left * iZ;
    k2_right = iZ * k2_left.adjoint() * iZ * k2_right;
    k2_left.setIdentity();
}

void TwoQubitWeylDecomposition::ControlledEquivSpecialize()
{
    b = c = 0;
    // RX (x) RX commutes with Ud(a, 0, 0).
    move_outer_rotations(*this, params_xyx_inner, G::RX, false);
}

void TwoQubitWeylDecomposition::MirrorControlledEquivSpecialize()
{
    a = b = wc::kQuarterPi;
    // Ud(pi/4, pi/4, c) holds a SWAP: a Z rotation passes through it to the other side.
    move_outer_rotations(*this, params_zyz_inner, G::RZ, true);
}

void TwoQubitWeylDecomposition::fSimaabEquivSpecialize()
{
    // a and b keep their computed values, also when they differ a little.
    move_left_outer_rotation(*this, params_zyz_inner, G::RZ, G::RZ);
}

void TwoQubitWeylDecomposition::fSimabbEquivSpecialize()
{
    b = c = (b + c) / 2;
    move_left_outer_rotation(*this, params_xyx_inner, G::RX, G::RX);
}

void TwoQubitWeylDecomposition::fSimabmbEquivSpecialize()
{
    b = (b - c) / 2;
    c = -b;
    // With c = -b the right factor sees the X rotation conjugated by iZ.
    const Rotation conjugated_rx = [](double t) -> Eigen::Matrix2cd { return wc::iZ() * G::RX(t) * wc::iZ(); };
    move_left_outer_rotation(*this, params_xyx_inner, G::RX, conjugated_rx);
}

void TwoQubitWeylDecomposition::GeneralSpecialize() {}

} // namespace Zorvex3
