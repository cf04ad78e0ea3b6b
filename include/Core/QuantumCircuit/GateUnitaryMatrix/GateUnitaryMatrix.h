#pragma once
// The matrices of the unitary gate kinds.
//
// Two-qubit matrices are indexed 2*h + l (h the high, l the low qubit), the
// Toffoli matrix 4*a + 2*b + c (a the most significant qubit). In the kinds'
// own order the control of CNOT, CU and CP is the high qubit and the Z factor
// of RZX sits on the low qubit.
#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace Zorvex3 {

class QGate;

/// The matrices of the fixed kinds, built once per process.
struct ConstUnitaryMatrixData {
    ConstUnitaryMatrixData();

    Eigen::Matrix2cd P0, P1;
    Eigen::Matrix4cd P00, P11;
    Eigen::Matrix2cd I, X, Y, Z, X1, Y1, Z1, H, T, T_DAGGER, S, S_DAGGER;
    Eigen::Matrix4cd CZ, CNOT, MS, SWAP, ISWAP, SQISWAP;
    Eigen::MatrixXcd TOFFOLI;
};

const ConstUnitaryMatrixData& get_const_unitary_data();

namespace GateUnitaryMatrix {

const Eigen::Matrix2cd& P0();
const Eigen::Matrix2cd& P1();
const Eigen::Matrix4cd& P00();
const Eigen::Matrix4cd& P11();
const Eigen::Matrix2cd& I();
const Eigen::Matrix2cd& X();
const Eigen::Matrix2cd& Y();
const Eigen::Matrix2cd& Z();
const Eigen::Matrix2cd& X1();
const Eigen::Matrix2cd& Y1();
const Eigen::Matrix2cd& Z1();
const Eigen::Matrix2cd& H();
const Eigen::Matrix2cd& T();
const Eigen::Matrix2cd& T_DAGGER();
const Eigen::Matrix2cd& S();
const Eigen::Matrix2cd& S_DAGGER();
const Eigen::Matrix4cd& CZ();
const Eigen::Matrix4cd& CNOT();
const Eigen::Matrix4cd& MS();
const Eigen::Matrix4cd& SWAP();
const Eigen::Matrix4cd& ISWAP();
const Eigen::Matrix4cd& SQISWAP();
const Eigen::MatrixXcd& TOFFOLI();

// Parametric kinds, angles in radians.
Eigen::Matrix2cd P(double theta);
Eigen::Matrix2cd U1(double theta);
Eigen::Matrix2cd RX(double theta);
Eigen::Matrix2cd RY(double theta);
Eigen::Matrix2cd RZ(double theta);
Eigen::Matrix2cd RPHI(double theta, double phi);
Eigen::Matrix2cd U2(double phi, double lambda);
Eigen::Matrix2cd U3(double theta, double phi, double lambda);
/// e^{i alpha} RZ(beta) RY(gamma) RZ(delta).
Eigen::Matrix2cd U4(double alpha, double beta, double gamma, double delta);
Eigen::Matrix4cd RXX(double theta);
Eigen::Matrix4cd RYY(double theta);
Eigen::Matrix4cd RZZ(double theta);
Eigen::Matrix4cd RZX(double theta);
Eigen::Matrix4cd CP(double theta);
Eigen::Matrix4cd CU(double alpha, double beta, double gamma, double delta);

} // namespace GateUnitaryMatrix

/// Index permutations that exchange qubits of a two- or three-qubit matrix.
class SingletonPermutation {
public:
    static const SingletonPermutation& get_instance();

    /// Exchange of the two qubits of a 4x4 matrix.
    const std::array<int32_t, 4> two_qubit_exchange;
    const std::array<std::array<int32_t, 8>, 5> three_qubit_exchanges;

private:
    SingletonPermutation();
};

using OneArgGateFunctions = std::unordered_map<GateType, std::function<Eigen::MatrixXcd(double)>>;

/// The ten one-parameter kinds: P, RX, RY, RZ, U1, RXX, RYY, RZZ, RZX, CP.
const OneArgGateFunctions& gate_with_one_arg_functions();

/// The U4 parameters (alpha, beta, gamma, delta) of a 2x2 unitary m, with
/// arg z = atan2(Im z, Re z) and psi = arg det m: (psi/2, arg m11 + arg m10 - psi,
/// 2 atan2(|m10|, |m00|), arg m11 - arg m10). GateUnitaryMatrix::U4 of them gives
/// m back, global phase included. The one place this formula lives.
std::vector<double> u4_parameters(const Eigen::Matrix2cd& m);

/// The principal p-th power of a 2x2 unitary u: u = V diag(l0, l1) V^dagger
/// with V unitary, each eigenvalue raised on the principal branch (a positive
/// real one as a real power; otherwise arg in [-pi, pi], so -1 with imaginary
/// part +0 takes arg pi and with -0 arg -pi). V is the Schur basis, which stays
/// unitary where the two eigenvalues (nearly) coincide and eigenvectors would not.
Eigen::Matrix2cd principal_power(const Eigen::Matrix2cd& u, double p);

/// Number of real parameters the matrix of `kind` reads.
size_t gate_parameter_count(GateType kind);

/// Whether a gate of `kind` has a matrix: P0 to TOFFOLI except 14 (ORACLE
/// gates carry their own).
constexpr bool has_gate_matrix(int kind)
{
    return kind >= Zorvex3::P0 && kind <= Zorvex3::TOFFOLI && kind != 14;
}

/// The matrix of a kind in its own qubit order. Kinds without a matrix (0, 1,
/// 14, ORACLE, 40 and above) write the error report line and throw
/// "invalid gate type : <kind>".
Eigen::MatrixXcd get_unitary_matrix(GateType kind, std::vector<double> params);

/// The matrix of `gate` with its targets re-indexed so the target with the
/// larger qubit index is the more significant bit; parameters from `params`.
Eigen::MatrixXcd get_unitary_matrix_order(const QGate& gate, std::vector<double> params);

} // namespace Zorvex3
