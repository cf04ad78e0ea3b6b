#pragma once
// Synthesis of an arbitrary n-qubit unitary into one-qubit "U4" gates, CZ-based
// two-qubit circuits and uniformly controlled rotations, by recursion on its
// block structure:
//  - a unitary within 1e-7 of the identity gives no gate;
//  - one qubit gives one "U4" gate; two qubits go to the two-qubit decomposer;
//  - a larger unitary is split by a cosine-sine decomposition
//      U = diag(L0, L1) [[C, -S], [S, C]] diag(R0, R1)
//    into two block-diagonal factors and a uniformly controlled RY on its most
//    significant qubit, unless it is block diagonal already;
//  - each block-diagonal factor is demultiplexed: in QSD mode into two
//    unitaries on one qubit fewer around a uniformly controlled RZ, in CSD
//    mode by further cosine-sine decompositions down to 2x2 blocks, which
//    become one uniformly controlled one-qubit gate.
//
// Bit order: the k-th qubit of the working qubit list is bit k of the matrix
// row and column index (the first qubit is the least significant bit). A list
// of diagonal blocks [B0, ..., Bm-1] stands for diag(B0, ..., Bm-1): the blocks
// act on the low qubits and the block index is the value of the high qubits.
// Every circuit lists its pieces in the order in which they act and equals its
// unitary up to a global phase.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"

namespace Zorvex3 {

class TwoQubitBasisDecomposer;

/// How block-diagonal factors are demultiplexed; every other value is refused.
enum DecompositionMode : std::int32_t {
    QSD = 2, ///< quantum Shannon: two smaller unitaries around an RZ multiplexer
    CSD = 3, ///< cosine-sine: further CSDs down to one multiplexed one-qubit gate
};

/// A plain aggregate; one object must not run two syntheses at once (the mode
/// is stored per call), distinct objects may share the two-qubit decomposer.
struct QSDecomposition {
    /// Stored by each synthesize_qcircuit call before the recursion, which reads it.
    DecompositionMode m_mode = QSD;
    /// Stored by each synthesize_qcircuit call; the qubit reversal is already
    /// applied when it is stored.
    bool m_little_endian = false;
    /// Not owned; by default the process-wide decomposer.
    TwoQubitBasisDecomposer* m_two_qubit_decomposer = shared_two_qubit_decomposer();

    /// The process-wide two-qubit decomposer, built on first use.
    static TwoQubitBasisDecomposer* shared_two_qubit_decomposer();

    /// The circuit of `unitary` on `qubits` (qubits[0] the least significant
    /// index bit when little_endian, the list reversed otherwise). Checks, in
    /// this order, each throwing std::runtime_error: "supports qsd or csd",
    /// "input repeated qubits, need check", "matrix dim not matching qubits
    /// size", "matrix dim need 2**qnum", "is not a unitary matrix" (not square,
    /// or not unitary within 1e-6).
    QCircuit synthesize_qcircuit(const Eigen::MatrixXcd& unitary, const std::vector<size_t>& qubits,
                                 DecompositionMode mode, bool little_endian);

    // The recursion's steps; they read the stored mode.

    /// One unitary on `qubits` (2^|qubits| square).
    QCircuit _decompose(const Eigen::MatrixXcd& unitary, const std::vector<size_t>& qubits);
    /// The block-diagonal unitary of `blocks` on `qubits`, by the stored mode.
    QCircuit _demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits);
    /// diag(U0, U1) = (I (x) V) (D (+) D^dagger) (I (x) W): W, the RZ multiplexer
    /// on the last qubit, V. Exactly two blocks, else "um_vec size != 2 ".
    QCircuit _qs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits);
    /// Every block (4x4 or larger) cosine-sine decomposed: the right factors,
    /// one RY multiplexer, the left factors.
    QCircuit _cs_demultiplex(const std::vector<Eigen::MatrixXcd>& blocks, const std::vector<size_t>& qubits);
    /// U = diag(L0, L1) [[C, -S], [S, C]] diag(R0, R1) with C = diag(cos theta_k),
    /// S = diag(sin theta_k), theta_k in [0, pi/2] appended to `theta` with the
    /// cosines ascending. A reconstruction off by more than 0.01 throws "csd fail!".
    void _cosine_sine_decomposition(const Eigen::MatrixXcd& unitary, Eigen::MatrixXcd& L0, Eigen::MatrixXcd& L1,
                                    std::vector<double>& theta, Eigen::MatrixXcd& R0, Eigen::MatrixXcd& R1);
};

} // namespace Zorvex3
