#pragma once
// The rewrite rules of basis translation: each takes one gate and returns the
// gates that replace it, equal to it up to a global phase.
//
// A one-qubit rule acts on q, the first of the gate's qubits(); a two-qubit
// rule on c and t, the first and second of qubits() (control and target of
// the controlled kinds). θ, φ, λ are the first, second and third parameters.
// The rules ignore the dagger flag. Every output gate is made by the gate
// factory, without controls.
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

using GateList = std::vector<QGate>;

// ---- one-qubit kinds towards U1, RZ, RX, RY, X1, U2 ----
GateList translate_i_to_u1(const QGate& gate);
GateList translate_z_to_u1(const QGate& gate);
GateList translate_s_to_u1(const QGate& gate);
GateList translate_t_to_u1(const QGate& gate);
GateList translate_rz_to_u1(const QGate& gate);
GateList translate_p_to_u1(const QGate& gate);
GateList translate_z_to_rz(const QGate& gate);
GateList translate_s_to_RZ(const QGate& gate);
GateList translate_z1_to_rz(const QGate& gate);
GateList translate_t_to_RZ(const QGate& gate);
GateList translate_p_to_RZ(const QGate& gate);
GateList translate_x_to_rx(const QGate& gate);
GateList translate_x1_to_rx(const QGate& gate);
GateList translate_y_to_ry(const QGate& gate);
GateList translate_x_to_x1(const QGate& gate);
GateList translate_y_to_x1_rz(const QGate& gate);
GateList translate_y1_to_rz_x1(const QGate& gate);
GateList translate_h_to_RZ_X1(const QGate& gate);
GateList translate_h_to_rx_ry(const QGate& gate);
GateList translate_h_to_u2(const QGate& gate);
/// RPHI(π/2, 0) on the first target.
GateList translate_x1_to_rphi(const QGate& gate);

// ---- one-qubit kinds towards U3 and U4 ----
GateList translate_u1_to_u3(const QGate& gate);
GateList translate_u2_to_u3(const QGate& gate);
GateList translate_x_to_u3(const QGate& gate);
GateList translate_y_to_u3(const QGate& gate);
GateList translate_rx_to_u3(const QGate& gate);
GateList translate_ry_to_u3(const QGate& gate);
GateList translate_u4_to_u3(const QGate& gate);
GateList translate_u3_to_u4(const QGate& gate);
/// U3 of the RPHI gate's matrix, global phase dropped.
GateList translate_rphi_to_u3(const QGate& gate);

// ---- rotations by angle case ----
// The angles are first brought into [0, 2π) by normalize_angle; θ′ within
// 1e-6 of 0, π/2, π or 3π/2 (tested in that order) takes a shorter sequence.
GateList translate_rx_to_rz_x1(const QGate& gate);
GateList translate_ry_to_rz_x1(const QGate& gate);
/// U3 as RZ gates around RPHI(π/2, 0) or RPHI(π, 0).
GateList translate_u3_to_rphi_rz(const QGate& gate);
/// U3 as RZ gates around X1 or X.
GateList translate_u3_to_x1_rz(const QGate& gate);
/// U3 as RZ gates around RX(π/2) or RX(π), on the first target; a gate that
/// is not U3 gives an empty list.
GateList translate_u3_to_rx_rz(const QGate& gate);
/// U4(α, β, γ, δ) as translate_u3_to_x1_rz of U3(γ, β, δ).
GateList translate_u4_to_x1_rz(const QGate& gate);

// ---- one-qubit kinds with one control (kinds 40 to 54, CP, CU) ----
GateList translate_cy_to_cx_p(const QGate& gate);
GateList translate_ch_to_cx_h_p(const QGate& gate);
/// CP(θ); kind 45 (T with a control) takes θ = π/4, kind 46 (S) θ = π/2.
GateList translate_cp_to_cx_p(const QGate& gate);
GateList translate_cu1_to_cx_u1(const QGate& gate);
/// Kind 49 (RY with a control); kind 42 (Y1) takes θ = π/2.
GateList translate_cry_to_cx_ry(const QGate& gate);
/// Kind 50 (RZ with a control); kind 43 (Z1) takes θ = π/2.
GateList translate_crz_to_cx_rz(const QGate& gate);
/// Kind 48 (RX with a control); kind 41 (X1) takes θ = π/2.
GateList translate_crx_to_cx_u1_u3(const QGate& gate);
GateList translate_cu3_to_cx_u1_u3(const QGate& gate);
/// U2(θ, φ) with a control, as the controlled U3(π/2, θ, φ).
GateList translate_cu2_to_cx_u1_u3(const QGate& gate);
GateList translate_cu4_to_cx_p_u3(const QGate& gate);
/// RPHI with a control as one ORACLE gate on the two qubits.
GateList translate_crphi_to_oracle(const QGate& gate);

// ---- two-qubit kinds ----
GateList translate_cz_to_cx_h(const QGate& gate);
GateList translate_cx_to_cz_h(const QGate& gate);
GateList translate_cx_to_cz_rz_x1(const QGate& gate);
GateList translate_cx_to_cp_u3(const QGate& gate);
GateList translate_swap_to_cx(const QGate& gate);
GateList translate_iswap_to_cx_s_h(const QGate& gate);
GateList translate_sqiswap_to_cz_rz_x1(const QGate& gate);
GateList translate_rzz_to_cx_rz(const QGate& gate);
GateList translate_rzx_to_cx_rz_h(const QGate& gate);
GateList translate_rxx_to_cx_rz_h(const QGate& gate);
GateList translate_ryy_to_cx_rx_rz(const QGate& gate);
GateList translate_ms_to_cz_u3(const QGate& gate);
/// CZ as MS and RPHI gates.
GateList translate_cz_to_ms_u3(const QGate& gate);
/// A two-qubit oracle (controls counted) as CZ and U4 gates through the
/// process-wide two-qubit decomposer; more qubits throw std::runtime_error
/// "translate_oracle_to_cx_u4 only support two qubits oracle".
GateList translate_oracle_to_cz_u4(const QGate& gate);

/// The U3 angles (θ, φ, λ) of a 2x2 unitary, its global phase dropped:
/// V = m det(m)^(-1/2) (principal root), θ = 2 atan2(|V10|, |V00|),
/// φ = arg V11 + arg V10, λ = arg V11 - arg V10.
std::vector<double> u3_parameters(const Eigen::Matrix2cd& m);

} // namespace Zorvex3

/// fmod(a, 2π) moved into [0, 2π): a negative remainder gets 2π added, so a
/// negative angle closer to zero than the rounding step of 2π comes back as
/// exactly 2π; -0.0 stays -0.0; NaN and infinities give NaN.
double normalize_angle(double angle);
