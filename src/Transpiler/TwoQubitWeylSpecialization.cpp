// The nine special classes of the Weyl chamber. Each specialisation snaps the
// coordinates onto its class and rewrites the local factors so that the
// factorisation still holds: the second layer is folded into the first, or an
// outer rotation of k2 that commutes with the class's core moves into k1.
// Every right-hand side reads the factors as they were on entry.
#include <complex>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Transpiler/OneQubitEulerAngles.h"
#include "Transpiler/TwoQubitWeylDecomposition.h"
#include "WeylChamberSteps.h"

namespace Zorvex3 {
namespace {

namespace wc = weyl_chamber;
// The rotation matrices of the circuit model's RX, RY and RZ gates.
namespace G = GateUnitaryMatrix;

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
    const auto [theta_l, phi_l, lambda_l, phase_l] = params_xyx_inner(k2_left);
    const auto [theta_r, phi_r, lambda_r, phase_r] = params_xyx_inner(k2_right);
    global_phase = global_phase + phase_l + phase_r;
    // RX (x) RX commutes with Ud(a, 0, 0).
    k1_left = k1_left * G::RX(phi_l);
    k1_right = k1_right * G::RX(phi_r);
    k2_left = G::RY(theta_l) * G::RX(lambda_l);
    k2_right = G::RY(theta_r) * G::RX(lambda_r);
}

void TwoQubitWeylDecomposition::MirrorControlledEquivSpecialize()
{
    a = b = wc::kQuarterPi;
    const auto [theta_l, phi_l, lambda_l, phase_l] = params_zyz_inner(k2_left);
    const auto [theta_r, phi_r, lambda_r, phase_r] = params_zyz_inner(k2_right);
    global_phase = global_phase + phase_l + phase_r;
    // Ud(pi/4, pi/4, c) holds a SWAP: a Z rotation passes through it to the other side.
    k1_left = k1_left * G::RZ(phi_r);
    k1_right = k1_right * G::RZ(phi_l);
    k2_left = G::RY(theta_l) * G::RZ(lambda_l);
    k2_right = G::RY(theta_r) * G::RZ(lambda_r);
}

void TwoQubitWeylDecomposition::fSimaabEquivSpecialize()
{
    // a and b keep their computed values, also when they differ a little.
    const auto [theta_l, phi_l, lambda_l, phase_l] = params_zyz_inner(k2_left);
    global_phase += phase_l;
    k1_left = k1_left * G::RZ(phi_l);
    k1_right = k1_right * G::RZ(phi_l);
    k2_left = G::RY(theta_l) * G::RZ(lambda_l);
    k2_right = G::RZ(-phi_l) * k2_right;
}

void TwoQubitWeylDecomposition::fSimabbEquivSpecialize()
{
    b = c = (b + c) / 2;
    const auto [theta_l, phi_l, lambda_l, phase_l] = params_xyx_inner(k2_left);
    global_phase += phase_l;
    k1_left = k1_left * G::RX(phi_l);
    k1_right = k1_right * G::RX(phi_l);
    k2_left = G::RY(theta_l) * G::RX(lambda_l);
    k2_right = G::RX(-phi_l) * k2_right;
}

void TwoQubitWeylDecomposition::fSimabmbEquivSpecialize()
{
    b = (b - c) / 2;
    c = -b;
    const auto [theta_l, phi_l, lambda_l, phase_l] = params_xyx_inner(k2_left);
    global_phase += phase_l;
    const Eigen::Matrix2cd& iZ = wc::iZ();
    k1_left = k1_left * G::RX(phi_l);
    k1_right = k1_right * iZ * G::RX(phi_l) * iZ;
    k2_left = G::RY(theta_l) * G::RX(lambda_l);
    k2_right = iZ * G::RX(-phi_l) * iZ * k2_right;
}

void TwoQubitWeylDecomposition::GeneralSpecialize() {}

} // namespace Zorvex3
