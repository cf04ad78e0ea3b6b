#pragma once
// The Weyl-chamber decomposition of a two-qubit unitary:
//
//   U = e^(i global_phase) (k1_left (x) k1_right) Ud(a, b, c) (k2_left (x) k2_right),
//   Ud(a, b, c) = exp(i (a XX + b YY + c ZZ)).
//
// A 4x4 matrix is indexed 2 p + q; "left" factors act on the high-order index
// p, "right" factors on the low-order index q. After the folding the
// coordinates lie in the chamber pi/4 >= a >= b >= |c|; a record close to one
// of nine special classes is then snapped onto it, and its local factors are
// rewritten so that fewer one-qubit parameters remain.
#include <array>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

class TwoQubitWeylDecomposition {
public:
    /// An unbuilt record (zero factors, not flipped), for build() to fill.
    TwoQubitWeylDecomposition();
    /// Builds the record of `unitary`. The second argument has no effect.
    TwoQubitWeylDecomposition(const Eigen::MatrixXcd& unitary, double tolerance);

    /// Computes every field from `unitary`; `is_flipped` is only ever set.
    /// A matrix that is not 4x4, not finite or singular throws
    /// std::invalid_argument before any other work; the unitarity is not checked.
    void build(const Eigen::MatrixXcd& unitary, double tolerance);

    /// Diagonalises the complex symmetric m2 as p diag(d) p^T with a real
    /// orthogonal p, through real combinations of its real and imaginary parts
    /// taken in turn from one fixed pseudo-random sequence: the same m2 always
    /// gives the same p and d. m2_real receives the last combination tried.
    static void decompose_matrix(const Eigen::Matrix4cd& m2, Eigen::Matrix4d& m2_real, Eigen::Matrix4cd& p,
                                 Eigen::Vector4cd& d);

    /// 1.0 when the record's (a, b, c) lies within the class fidelity of
    /// (ap, bp, cp), else 0.0.
    double _is_close(double ap, double bp, double cp) const;
    /// The common value x of the partial-SWAP point (x, x, x) chosen for (a, b, c).
    static double _closest_partial_swap(double a, double b, double c);
    /// Reflects each entry of cs whose remainder by pi/2 exceeds pi/4; d and p are unchanged.
    static void reorder_to_weyl_chamber(Eigen::Vector3d& cs, Eigen::Vector4d& d, Eigen::Matrix4cd& p);

    // The specialisations; build() calls exactly one of them.
    void IdEquivSpecialize();
    void SWAPEquivSpecialize();
    void PartialSWAPEquivSpecialize();
    void PartialSWAPFlipEquivSpecialize();
    void ControlledEquivSpecialize();
    void MirrorControlledEquivSpecialize();
    void fSimaabEquivSpecialize();
    void fSimabbEquivSpecialize();
    void fSimabmbEquivSpecialize();
    void GeneralSpecialize();

    double a = 0;
    double b = 0;
    double c = 0;
    double global_phase = 0;
    // Fixed 2x2: the record carries no heap storage, which keeps a
    // decomposition free of allocations.
    Eigen::Matrix2cd k1_left;
    Eigen::Matrix2cd k1_right;
    Eigen::Matrix2cd k2_left;
    Eigen::Matrix2cd k2_right;
    /// Set by the SWAP specialisation when c <= 0: the phase correction then
    /// mirrors a and c.
    bool is_flipped = false;

private:
    void fold_coordinates(std::array<double, 3>& cs);
    void specialize();
    void correct_phase(double a0, double b0, double c0);
};

/// (B^dagger/2) u B when reverse is true, B u (B^dagger/2) otherwise, with the
/// magic basis B of rows [1, i, 0, 0], [0, 0, i, 1], [0, 0, i, -1], [1, -i, 0, 0].
Eigen::Matrix4cd transform_to_magic_basis(const Eigen::Matrix4cd& u, bool reverse);

/// RX(t), RY(t) and RZ(t) on qubit 0 from the process-wide gate factory.
QGate rx_gate(double t);
QGate ry_gate(double t);
QGate rz_gate(double t);

} // namespace Zorvex3
