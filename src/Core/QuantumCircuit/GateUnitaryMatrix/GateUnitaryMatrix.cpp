/*
 * Builds unitary matrices for gate kinds. Fixed matrices are made once into a static
 * ConstUnitaryMatrixData and handed out by reference, while parametrised ones are computed from
 * their angles on each call. get_unitary_matrix picks the fixed, multi-parameter or one-parameter
 * path by kind, and checks the parameter count first. get_unitary_matrix_order also reorders
 * two-qubit matrices by the order of a gate's target qubits. Helpers recover U4 angles from a 2x2
 * matrix and raise a 2x2 unitary to a real power.
 */
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"

#include <cmath>

#include <Eigen/Eigenvalues>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace {

using cd = std::complex<double>;

/// The double nearest to 1/sqrt(2).
constexpr double r = 0.7071067811865476;
// The imaginary unit i.
const cd i1{0.0, 1.0};

/// cos x + i sin x.
cd e(double x)
{
    return {std::cos(x), std::sin(x)};
}

Eigen::Matrix2cd matrix2(cd m00, cd m01, cd m10, cd m11)
{
    Eigen::Matrix2cd m;
    // Eigen's comma initializer fills row by row, so the arguments are read as m00, m01, then m10,
    // m11.
    m << m00, m01, m10, m11;
    return m;
}

Eigen::Matrix4cd diagonal4(cd d0, cd d1, cd d2, cd d3)
{
    return Eigen::Vector4cd(d0, d1, d2, d3).asDiagonal();
}

/// c on the diagonal and the given values on the anti-diagonal (0,3), (1,2), (2,1), (3,0).
Eigen::Matrix4cd cross4(cd c, cd a03, cd a12, cd a21, cd a30)
{
    Eigen::Matrix4cd m = c * Eigen::Matrix4cd::Identity();
    m(0, 3) = a03;
    m(1, 2) = a12;
    m(2, 1) = a21;
    m(3, 0) = a30;
    return m;
}

// Row r gets a single 1 in column p_r. For example, (0,1,3,2) exchanges the last two basis states,
// which is the CNOT form used below.
Eigen::Matrix4cd permutation4(int p0, int p1, int p2, int p3)
{
    Eigen::Matrix4cd m = Eigen::Matrix4cd::Zero();
    const int columns[] = {p0, p1, p2, p3};
    for (int row = 0; row < 4; ++row)
        m(row, columns[row]) = 1.0;
    return m;
}

/// R(sigma(j), sigma(k)) = M(j, k) with sigma the exchange of the two qubits.
Eigen::MatrixXcd exchange_two_qubits(const Eigen::MatrixXcd& m)
{
    // sigma is {0,2,1,3}, so indices 1 and 2 trade places and 0 and 3 stay put.
    const auto& sigma = SingletonPermutation::get_instance().two_qubit_exchange;
    Eigen::MatrixXcd rows(4, 4);
    for (int j = 0; j < 4; ++j)
        rows.row(sigma[j]) = m.row(j);
    Eigen::MatrixXcd result(4, 4);
    for (int k = 0; k < 4; ++k)
        result.col(sigma[k]) = rows.col(k);
    return result;
}

Eigen::MatrixXcd constant_matrix(GateType kind)
{
    // The static matrix is copied into a dynamic-size result. A kind with no case yields an empty
    // 0x0 matrix.
    const auto& d = get_const_unitary_data();
    switch (kind) {
    case Zorvex3::P0:
        return d.P0;
    case Zorvex3::P1:
        return d.P1;
    case Zorvex3::I:
        return d.I;
    case Zorvex3::X:
        return d.X;
    case Zorvex3::Y:
        return d.Y;
    case Zorvex3::Z:
        return d.Z;
    case Zorvex3::X1:
        return d.X1;
    case Zorvex3::Y1:
        return d.Y1;
    case Zorvex3::Z1:
        return d.Z1;
    case Zorvex3::H:
        return d.H;
    case Zorvex3::T:
        return d.T;
    case Zorvex3::S:
        return d.S;
    case Zorvex3::P00:
        return d.P00;
    case Zorvex3::P11:
        return d.P11;
    case Zorvex3::CNOT:
        return d.CNOT;
    case Zorvex3::CZ:
        return d.CZ;
    case Zorvex3::MS:
        return d.MS;
    case Zorvex3::ISWAP:
        return d.ISWAP;
    case Zorvex3::SQISWAP:
        return d.SQISWAP;
    case Zorvex3::SWAP:
        return d.SWAP;
    case Zorvex3::TOFFOLI:
        return d.TOFFOLI;
    default:
        return {};
    }
}

Eigen::MatrixXcd one_arg_matrix(GateType kind, const std::vector<double>& params)
{
    // at throws std::out_of_range for a kind missing from the table. Callers must first make sure
    // params holds at least one value.
    return gate_with_one_arg_functions().at(kind)(params[0]);
}

/// Refuses a parameter list shorter than the kind's matrix reads.
void require_parameters(GateType kind, const std::vector<double>& params)
{
    // Kinds with a count of 0 pass with any list, an empty one included.
    const size_t needed = gate_parameter_count(kind);
    if (params.size() < needed)
        ZORVEX_THROW(std::runtime_error, "gate " << gate_type_to_name.at(kind) << " needs " << needed
                                                 << " parameters, got " << params.size());
}

/// Refuses a two-qubit gate whose order is read from fewer than two targets.
void require_two_targets(const std::vector<size_t>& targets, GateType kind)
{
    if (targets.size() < 2)
        ZORVEX_THROW(std::runtime_error,
                     "gate " << gate_type_to_name.at(kind) << " needs 2 target qubits, got " << targets.size());
}

} // namespace

// Every fixed matrix is built here once; ISWAP, SQISWAP and TOFFOLI get entries corrected in the
// body after the initialiser list.
ConstUnitaryMatrixData::ConstUnitaryMatrixData()
    : P0(matrix2(1, 0, 0, 0)), P1(matrix2(0, 0, 0, 1)),
      // Kept as stored programs and peers read it: the identity with its last
      // diagonal entry 0, not the projector diag(1, 0, 0, 0).
      P00(diagonal4(1, 1, 1, 0)), P11(diagonal4(0, 0, 0, 1)), I(matrix2(1, 0, 0, 1)), X(matrix2(0, 1, 1, 0)),
      Y(matrix2(0, -i1, i1, 0)), Z(matrix2(1, 0, 0, -1)), X1(matrix2(r, -r * i1, -r * i1, r)), Y1(matrix2(r, -r, r, r)),
      Z1(matrix2(cd(r, -r), 0, 0, cd(r, r))), H(matrix2(r, r, r, -r)),
      T(matrix2(1, 0, 0, cd(0.7071067811865476, 0.7071067811865475))),
      T_DAGGER(matrix2(1, 0, 0, cd(0.7071067811865476, -0.7071067811865475))), S(matrix2(1, 0, 0, i1)),
      S_DAGGER(matrix2(1, 0, 0, -i1)), CZ(diagonal4(1, 1, 1, -1)), CNOT(permutation4(0, 1, 3, 2)),
      MS(cross4(r, -r * i1, -r * i1, -r * i1, -r * i1)), SWAP(permutation4(0, 2, 1, 3)), ISWAP(cross4(1, 0, i1, i1, 0)),
      SQISWAP(cross4(r, 0, r * i1, r * i1, 0)), TOFFOLI(Eigen::MatrixXcd::Identity(8, 8))
{
    // cross4 put 1 on the whole diagonal, so the middle two entries are cleared. That leaves 1, 0,
    // 0, 1 on the diagonal, with i at (1,2) and (2,1).
    ISWAP(0, 0) = ISWAP(3, 3) = 1.0;
    ISWAP(1, 1) = ISWAP(2, 2) = 0.0;
    // SQISWAP keeps r in the middle of its diagonal and gets 1 at the two corners.
    SQISWAP(0, 0) = SQISWAP(3, 3) = 1.0;
    // Starting from the 8x8 identity, swapping rows 6 and 7 exchanges basis states 110 and 111.
    TOFFOLI.row(6).swap(TOFFOLI.row(7));
}

const ConstUnitaryMatrixData& get_const_unitary_data()
{
    // A function-local static, built on the first call and shared by every later one.
    static const ConstUnitaryMatrixData data;
    return data;
}

namespace GateUnitaryMatrix {

const Eigen::Matrix2cd& P0()
{
    // Each accessor returns a reference into the shared static data.
    return get_const_unitary_data().P0;
}
const Eigen::Matrix2cd& P1()
{
    return get_const_unitary_data().P1;
}
const Eigen::Matrix4cd& P00()
{
    return get_const_unitary_data().P00;
}
const Eigen::Matrix4cd& P11()
{
    return get_const_unitary_data().P11;
}
const Eigen::Matrix2cd& I()
{
    return get_const_unitary_data().I;
}
const Eigen::Matrix2cd& X()
{
    return get_const_unitary_data().X;
}
const Eigen::Matrix2cd& Y()
{
    return get_const_unitary_data().Y;
}
const Eigen::Matrix2cd& Z()
{
    return get_const_unitary_data().Z;
}
const Eigen::Matrix2cd& X1()
{
    return get_const_unitary_data().X1;
}
const Eigen::Matrix2cd& Y1()
{
    return get_const_unitary_data().Y1;
}
const Eigen::Matrix2cd& Z1()
{
    return get_const_unitary_data().Z1;
}
const Eigen::Matrix2cd& H()
{
    return get_const_unitary_data().H;
}
const Eigen::Matrix2cd& T()
{
    return get_const_unitary_data().T;
}
const Eigen::Matrix2cd& T_DAGGER()
{
    return get_const_unitary_data().T_DAGGER;
}
const Eigen::Matrix2cd& S()
{
    return get_const_unitary_data().S;
}
const Eigen::Matrix2cd& S_DAGGER()
{
    return get_const_unitary_data().S_DAGGER;
}
const Eigen::Matrix4cd& CZ()
{
    return get_const_unitary_data().CZ;
}
const Eigen::Matrix4cd& CNOT()
{
    return get_const_unitary_data().CNOT;
}
const Eigen::Matrix4cd& MS()
{
    return get_const_unitary_data().MS;
}
const Eigen::Matrix4cd& SWAP()
{
    return get_const_unitary_data().SWAP;
}
const Eigen::Matrix4cd& ISWAP()
{
    return get_const_unitary_data().ISWAP;
}
const Eigen::Matrix4cd& SQISWAP()
{
    return get_const_unitary_data().SQISWAP;
}
const Eigen::MatrixXcd& TOFFOLI()
{
    return get_const_unitary_data().TOFFOLI;
}

Eigen::Matrix2cd P(double theta)
{
    // diag(1, e^{i theta}), the same matrix that U1 builds.
    return matrix2(1, 0, 0, e(theta));
}

Eigen::Matrix2cd U1(double theta)
{
    return matrix2(1, 0, 0, e(theta));
}

Eigen::Matrix2cd RX(double theta)
{
    // Half angles are used: RX(pi) has 0 on the diagonal and -i off it.
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    return matrix2(c, -i1 * s, -i1 * s, c);
}

Eigen::Matrix2cd RY(double theta)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    return matrix2(c, -s, s, c);
}

Eigen::Matrix2cd RZ(double theta)
{
    return matrix2(e(-theta / 2), 0, 0, e(theta / 2));
}

Eigen::Matrix2cd RPHI(double theta, double phi)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    return matrix2(c, -i1 * e(-phi) * s, -i1 * e(phi) * s, c);
}

Eigen::Matrix2cd U2(double phi, double lambda)
{
    // U2 is U3 with theta fixed to pi/2.
    return U3(1.5707963267948966, phi, lambda);
}

Eigen::Matrix2cd U3(double theta, double phi, double lambda)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    // With theta = 0 this reduces to diag(1, e^{i(phi+lambda)}).
    return matrix2(c, -e(lambda) * s, e(phi) * s, e(phi + lambda) * c);
}

Eigen::Matrix2cd U4(double alpha, double beta, double gamma, double delta)
{
    const double c = std::cos(gamma / 2), s = std::sin(gamma / 2);
    // The determinant is e^{2i alpha}. With beta = gamma = delta = 0 the matrix is e^{i alpha}
    // times I.
    return matrix2(e(alpha - beta / 2 - delta / 2) * c, -e(alpha - beta / 2 + delta / 2) * s,
                   e(alpha + beta / 2 - delta / 2) * s, e(alpha + beta / 2 + delta / 2) * c);
}

Eigen::Matrix4cd RXX(double theta)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    // cos(theta/2) on the diagonal and -i sin(theta/2) on the whole anti-diagonal.
    return cross4(c, -i1 * s, -i1 * s, -i1 * s, -i1 * s);
}

Eigen::Matrix4cd RYY(double theta)
{
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    // +i sin at the corners (0,3) and (3,0), and -i sin at (1,2) and (2,1).
    return cross4(c, i1 * s, -i1 * s, -i1 * s, i1 * s);
}

Eigen::Matrix4cd RZZ(double theta)
{
    // The phase is e^{-i theta/2} where the two bits agree (00, 11) and e^{+i theta/2} where they
    // differ.
    return diagonal4(e(-theta / 2), e(theta / 2), e(theta / 2), e(-theta / 2));
}

Eigen::Matrix4cd RZX(double theta)
{
    // cos(theta/2) I - i sin(theta/2) (X on the high qubit, Z on the low qubit).
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::Matrix4cd m = c * Eigen::Matrix4cd::Identity();
    // These entries pair basis states that differ in the high bit; the sign comes from the low
    // bit, -i for low 0 and +i for low 1.
    m(0, 2) = m(2, 0) = -i1 * s;
    m(1, 3) = m(3, 1) = i1 * s;
    return m;
}

Eigen::Matrix4cd CP(double theta)
{
    return GateUnitaryMatrixUtils::get_controlled_unitary(P(theta));
}

Eigen::Matrix4cd CU(double alpha, double beta, double gamma, double delta)
{
    return GateUnitaryMatrixUtils::get_controlled_unitary(U4(alpha, beta, gamma, delta));
}

} // namespace GateUnitaryMatrix

SingletonPermutation::SingletonPermutation()
    : two_qubit_exchange{0, 2, 1, 3}, three_qubit_exchanges{{{0, 2, 1, 3, 4, 6, 5, 7},
                                                             {0, 1, 4, 5, 2, 3, 6, 7},
                                                             {0, 2, 4, 6, 1, 3, 5, 7},
                                                             {0, 4, 1, 5, 2, 6, 3, 7},
                                                             {0, 4, 2, 6, 1, 5, 3, 7}}}
{
}

const SingletonPermutation& SingletonPermutation::get_instance()
{
    static const SingletonPermutation instance;
    return instance;
}

const OneArgGateFunctions& gate_with_one_arg_functions()
{
    namespace G = GateUnitaryMatrix;
    // Only one-parameter kinds are listed. Each lambda returns Eigen::MatrixXcd, so 2x2 and 4x4
    // results share one entry type.
    static const OneArgGateFunctions table = {
        {Zorvex3::P, [](double t) -> Eigen::MatrixXcd { return G::P(t); }},
        {Zorvex3::RX, [](double t) -> Eigen::MatrixXcd { return G::RX(t); }},
        {Zorvex3::RY, [](double t) -> Eigen::MatrixXcd { return G::RY(t); }},
        {Zorvex3::RZ, [](double t) -> Eigen::MatrixXcd { return G::RZ(t); }},
        {Zorvex3::U1, [](double t) -> Eigen::MatrixXcd { return G::U1(t); }},
        {Zorvex3::RXX, [](double t) -> Eigen::MatrixXcd { return G::RXX(t); }},
        {Zorvex3::RYY, [](double t) -> Eigen::MatrixXcd { return G::RYY(t); }},
        {Zorvex3::RZZ, [](double t) -> Eigen::MatrixXcd { return G::RZZ(t); }},
        {Zorvex3::RZX, [](double t) -> Eigen::MatrixXcd { return G::RZX(t); }},
        {Zorvex3::CP, [](double t) -> Eigen::MatrixXcd { return G::CP(t); }},
    };
    return table;
}

std::vector<double> u4_parameters(const Eigen::Matrix2cd& m)
{
    // arg gives the principal angle, in (-pi, pi].
    const auto arg = [](cd z) { return std::atan2(z.imag(), z.real()); };
    const cd det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    // U4's determinant is e^{2i alpha}, so alpha is half the determinant's phase, up to pi.
    const double alpha = arg(det) / 2;
    // arg m11 + arg m10 - arg det = (alpha+beta/2+delta/2) + (alpha+beta/2-delta/2) - 2 alpha =
    // beta, up to 2 pi.
    const double beta = arg(m(1, 1)) + arg(m(1, 0)) - arg(det);
    // |m00| = cos(gamma/2) and |m10| = sin(gamma/2), both at least 0, so gamma lies in [0, pi].
    const double gamma = 2 * std::atan2(std::abs(m(1, 0)), std::abs(m(0, 0)));
    // (alpha+beta/2+delta/2) - (alpha+beta/2-delta/2) = delta, up to 2 pi. When gamma is 0 the
    // matrix fixes only beta + delta.
    const double delta = arg(m(1, 1)) - arg(m(1, 0));
    return {alpha, beta, gamma, delta};
}

Eigen::Matrix2cd principal_power(const Eigen::Matrix2cd& u, double p)
{
    const auto eigenvalue_power = [p](cd lambda) -> cd {
        // A positive real eigenvalue takes the plain real power.
        if (lambda.imag() == 0.0 && lambda.real() > 0.0)
            return std::pow(lambda.real(), p);
        // Other eigenvalues take the principal branch: |lambda|^p and an angle of p times arg. For
        // lambda = -1 and p = 0.5, the angle is pi/2 and the result is i; a -0.0 imaginary part
        // gives -i instead.
        const double modulus = std::exp(p * std::log(std::abs(lambda)));
        const double angle = p * std::atan2(lambda.imag(), lambda.real());
        return {modulus * std::cos(angle), modulus * std::sin(angle)};
    };
    // A unitary is normal, so its Schur form is diagonal up to rounding and the
    // Schur vectors are its eigenvectors, orthonormal even for a repeated
    // eigenvalue (RX(2 pi) = -I plus rounding).
    const Eigen::ComplexSchur<Eigen::Matrix2cd> schur(u, true);
    const Eigen::Matrix2cd& T = schur.matrixT();
    const Eigen::Matrix2cd& V = schur.matrixU();
    const Eigen::Vector2cd powered(eigenvalue_power(T(0, 0)), eigenvalue_power(T(1, 1)));
    // V D^p V† rebuilds the power; V is unitary, so its adjoint is its inverse.
    return V * powered.asDiagonal() * V.adjoint();
}

size_t gate_parameter_count(GateType kind)
{
    // Fixed-matrix kinds and unknown kinds alike fall to the default and report 0.
    switch (kind) {
    case Zorvex3::P:
    case Zorvex3::RX:
    case Zorvex3::RY:
    case Zorvex3::RZ:
    case Zorvex3::U1:
    case Zorvex3::CP:
    case Zorvex3::RYY:
    case Zorvex3::RXX:
    case Zorvex3::RZZ:
    case Zorvex3::RZX:
        return 1;
    case Zorvex3::RPHI:
    case Zorvex3::U2:
        return 2;
    case Zorvex3::U3:
        return 3;
    case Zorvex3::U4:
    case Zorvex3::CU:
        return 4;
    default:
        return 0;
    }
}

Eigen::MatrixXcd get_unitary_matrix(GateType kind, std::vector<double> params)
{
    namespace G = GateUnitaryMatrix;
    // Fixed kinds return their stored matrix and ignore params.
    switch (kind) {
    case Zorvex3::P0:
    case Zorvex3::P1:
    case Zorvex3::I:
    case Zorvex3::X:
    case Zorvex3::Y:
    case Zorvex3::Z:
    case Zorvex3::X1:
    case Zorvex3::Y1:
    case Zorvex3::Z1:
    case Zorvex3::H:
    case Zorvex3::T:
    case Zorvex3::S:
    case Zorvex3::P00:
    case Zorvex3::P11:
    case Zorvex3::CNOT:
    case Zorvex3::CZ:
    case Zorvex3::MS:
    case Zorvex3::ISWAP:
    case Zorvex3::SQISWAP:
    case Zorvex3::SWAP:
    case Zorvex3::TOFFOLI:
        return constant_matrix(kind);
    default:
        break;
    }
    // A kind that reaches this point with a count of 0 has no matrix this function can build.
    if (gate_parameter_count(kind) == 0)
        ZORVEX_THROW(std::runtime_error, "invalid gate type : " << static_cast<int>(kind));
    require_parameters(kind, params);
    // Kinds not listed here go to the one-argument table, whose at rejects any kind missing from
    // it.
    switch (kind) {
    case Zorvex3::RPHI:
        return G::RPHI(params[0], params[1]);
    case Zorvex3::U2:
        return G::U2(params[0], params[1]);
    case Zorvex3::U3:
        return G::U3(params[0], params[1], params[2]);
    case Zorvex3::U4:
        return G::U4(params[0], params[1], params[2], params[3]);
    case Zorvex3::CU:
        return G::CU(params[0], params[1], params[2], params[3]);
    default:
        return one_arg_matrix(kind, params);
    }
}

Eigen::MatrixXcd get_unitary_matrix_order(const QGate& gate, std::vector<double> params)
{
    const GateType kind = gate.gate_type();
    if (!has_gate_matrix(kind))
        ZORVEX_THROW(std::runtime_error, "invalid gate type : " << static_cast<int>(kind));

    // The first target is the control of CNOT and CU and the Z qubit of RZX;
    // the target with the larger index becomes the high qubit.
    switch (kind) {
    case Zorvex3::CNOT: {
        const auto targets = gate.target_qubits();
        require_two_targets(targets, kind);
        // Targets (3,1) put the control on the high qubit, which matches the stored CNOT. Targets
        // (1,3) put it on the low qubit, so the inverse-controlled form of X is built.
        if (targets[0] > targets[1])
            return get_const_unitary_data().CNOT;
        return GateUnitaryMatrixUtils::get_inverse_controlled_unitary(get_const_unitary_data().X);
    }
    case Zorvex3::CU: {
        const auto targets = gate.target_qubits();
        require_two_targets(targets, kind);
        const Eigen::MatrixXcd cu = get_unitary_matrix(kind, std::move(params));
        // cu is returned as built when the control, the first target, has the larger index, and is
        // exchanged otherwise.
        return targets[0] > targets[1] ? cu : exchange_two_qubits(cu);
    }
    case Zorvex3::RZX: {
        const auto targets = gate.target_qubits();
        require_two_targets(targets, kind);
        const Eigen::MatrixXcd rzx = get_unitary_matrix(kind, std::move(params));
        // As built, RZX has its Z on the low qubit, so it stays when the first target has the
        // smaller index and is exchanged otherwise.
        return targets[0] < targets[1] ? rzx : exchange_two_qubits(rzx);
    }
    case Zorvex3::ORACLE: {
        const auto targets = gate.target_qubits();
        Eigen::MatrixXcd oracle = gate.matrix_not_expanded();
        // The stored matrix has the second listed target as its high qubit.
        if (targets.size() == 2 && targets[0] >= targets[1] && oracle.rows() > 2 && oracle.cols() > 2) {
            oracle.row(1).swap(oracle.row(2));
            oracle.col(1).swap(oracle.col(2));
        }
        return oracle;
    }
    default:
        // Other kinds ignore target order and use the plain matrix.
        return get_unitary_matrix(kind, std::move(params));
    }
}

} // namespace Zorvex3
