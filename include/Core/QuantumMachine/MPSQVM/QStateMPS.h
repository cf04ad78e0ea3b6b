#pragma once
// The matrix-product-state engine: an n-qubit state as a chain of n site
// tensors joined by n-1 bonds in canonical (Vidal) form, so that weakly
// entangled states of many qubits fit in memory that grows with the bond
// dimensions instead of with 2^n.
//
// With G_i[s] component s of site i and L_i the diagonal of bond i (between
// sites i and i+1), the amplitude of a basis state is the single entry of
// G_0[s_0] L_0 G_1[s_1] ... L_(n-2) G_(n-1)[s_(n-1)], s_i being the bit of the
// qubit site i holds. Gates between distant qubits move them together by
// neighbour exchanges that are not undone, so the site of a qubit drifts:
// qubits_order() (site -> qubit) and qubits_location() (qubit -> site) say
// where each one is. Every split keeps the singular values above 1e-9
// (absolute), with no cap on a bond and no renormalisation.
//
// Qubit order of matrices:
// - the state engine operations read a matrix exactly as the CPU engine's
//   operation of the same name does: one-target gates plainly; two targets by
//   kind (CNOT, CZ, CU, CP, ISWAP, SQISWAP and SWAP take their first target as
//   the high bit, RZX, ORACLE and every other kind as the low bit); apply_gate,
//   apply_control_gate and Kraus matrices put bit f on the f-th smallest
//   target; get_expectation_value on two qubits takes the first listed as bit 0;
// - the execute_* operations and the expectation helpers below them take the
//   first listed qubit as the most significant bit, and a controlled matrix
//   lists its controls first.
//
// Every operation checks its qubits and matrix sizes first and refuses qubits
// at or beyond n, repeated qubits and wrong sizes with std::invalid_argument
// before anything changes.
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"
#include "Core/QuantumMachine/StateEngine.h"

namespace Zorvex3 {

class QStateMPS {
public:
    using Matrix = MPS_Tensor::Matrix;

    // ---- sites, bonds and initial states ----

    /// Stores `state` (2^n amplitudes, bit q of an index is qubit q; squared
    /// norm 1 within 1e-6, else "state error"; kept unnormalised) and builds
    /// the chain from it; an empty state drops the stored one and builds
    /// |0...0> of n qubits. A refused state leaves the engine as it was.
    void init_state(size_t n, const GateMatrix& state);
    /// Rebuilds the chain: from the stored amplitudes when there are some, else |0...0>.
    void init_state();
    /// Builds the chain of n sites from the stored amplitudes (their split puts
    /// qubit n-1 on site 0), or |0...0>; the first two arguments are not used.
    void init_state(size_t, size_t, size_t n);
    /// Copies another engine's chain and layout (not its stored amplitudes).
    void init_state(const QStateMPS& other);
    /// Replaces the chain by the n-site split of M (r rows, 2^n * c columns:
    /// left bond r, right bond c), site 0 taking the most significant bit of
    /// the column block. Failure: "svd error".
    void init_matrix_state(size_t n, const Matrix& M);
    /// V with column j multiplied by s(j).
    static Matrix mul_v_by_s(const Matrix& V, const Eigen::VectorXd& s);

    size_t qubits_num() const { return m_qubits_num; }
    /// Site -> qubit.
    const std::vector<size_t>& qubits_order() const { return m_qubits_order; }
    /// Qubit -> site.
    const std::vector<size_t>& qubits_location() const { return m_qubits_location; }
    const std::vector<MPS_Tensor>& gamma() const { return m_gamma; }
    /// Entry i: the values of the bond between sites i and i+1.
    const std::vector<Eigen::VectorXd>& lambda() const { return m_lambda; }
    /// The length of every bond, site 0's right bond first.
    std::vector<size_t> bond_dimensions() const;

    // ---- state engine gate operations (CPU engine's qubit order, see above) ----

    /// The gate kind is not read: the matrix alone decides.
    void apply_single_gate(size_t qubit, GateMatrix& matrix, bool is_dagger, GateType type);
    /// Appends the target to `controls`.
    void apply_single_gate_with_control(size_t qubit, std::vector<size_t>& controls, GateMatrix& matrix, bool is_dagger,
                                        GateType type);
    /// `type` decides only which target is the matrix's high bit.
    void apply_double_gate(size_t qubit0, size_t qubit1, GateMatrix& matrix, bool is_dagger, GateType type);
    /// Appends both targets to `controls`, the matrix's high one first.
    void apply_double_gate_with_control(size_t qubit0, size_t qubit1, std::vector<size_t>& controls, GateMatrix& matrix,
                                        bool is_dagger, GateType type);
    /// Sorts `targets` ascending; bit f of the matrix index is targets[f].
    void apply_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool is_dagger);
    /// As apply_gate, only where every control qubit is 1.
    void apply_control_gate(std::vector<size_t>& targets, const std::vector<size_t>& controls, GateMatrix& matrix,
                            bool is_dagger);
    /// Leaves the qubit in 0: a collapsing measurement (one draw), then X on an outcome 1.
    void reset(size_t qubit);

    // ---- execution paths, blocks and moves (first listed qubit = high bit) ----

    void execute_one_qubit_gate(size_t qubit, const Matrix& M);
    /// M (4x4) on q0 (high bit) and q1; q1 is moved next to q0.
    void execute_two_qubit_gate(size_t q0, size_t q1, const Matrix& M);
    /// M (2^k x 2^k) on the listed qubits, gathered in list order at the right
    /// end of their run; only that block is re-split ("svd error").
    void execute_multi_qubit_gate(const std::vector<size_t>& qubits, const Matrix& M);
    /// Sites first..last contracted into one tensor with both outer bonds absorbed.
    MPS_Tensor convert_qstate_to_mps_form(size_t first, size_t last) const;
    /// Sites a and b exchange their qubits (2|a-b| - 1 neighbour exchanges).
    void swap_qubits_location(size_t a, size_t b);
    /// The qubit at site `from` moves to site `to`; those between shift towards `from`.
    void change_qubits_location(size_t from, size_t to);
    /// Gathers the listed sites, in their left-to-right order, onto the
    /// consecutive sites `targets` around their median; `sorted` gets the sites sorted.
    void centralize_and_sort_qubits(const std::vector<size_t>& sites, std::vector<size_t>& sorted,
                                    std::vector<size_t>& targets);
    /// Gathers the listed sites, in list order, into one run that ends at the
    /// rightmost of them; new_sites (k entries) gets the run, tracker (0..n-1
    /// on entry) the original site of each position's qubit.
    void move_qubits_to_right_end(const std::vector<size_t>& sites, std::vector<size_t>& new_sites,
                                  std::vector<size_t>& tracker);
    /// Restores the identity layout: site q holds qubit q.
    void move_all_qubits_to_sorted_ordering();
    /// True for an empty list, one entry, or entries that each exceed the one before by 1.
    static bool is_consecutive(const std::vector<size_t>& sites);

    // ---- measurement and sampling ----

    /// Collapsing measurement of one qubit with one draw of random_generator19937;
    /// true for outcome 1. Sorts the layout first when it is not the identity.
    bool apply_measure(size_t qubit);
    bool measure_one_collapsing(size_t qubit);
    bool qubit_measure(size_t qubit);
    /// Measures the listed qubits one after another, each collapsing the state
    /// before the next; one outcome (0 or 1) per listed qubit.
    std::vector<size_t> apply_measure(std::vector<size_t> qubits);
    /// `shots` independent samples of the listed qubits, each from the current
    /// state, which stays as it is (only its layout may be sorted). The draws
    /// are taken in shot order before the shots run, so a seeded run repeats
    /// whatever the number of threads.
    std::vector<std::vector<size_t>> measure_all_noncollapsing(std::vector<size_t> qubits, int shots);

    // ---- expectation values ----

    /// <psi| Z on every listed qubit |psi>, by a transfer-matrix contraction over
    /// the sites between them.
    std::complex<double> expectation_value_pauli(const std::vector<size_t>& qubits) const;
    /// The contraction over sites first..last: `paulis` reversed, then one I per
    /// filler, pair with `sites` (the listed sites, then the fillers) entry by entry.
    std::complex<double> expectation_value_pauli_internal(const std::vector<size_t>& sites,
                                                          const std::vector<GateType>& paulis, size_t first,
                                                          size_t last, size_t fillers) const;
    /// ||M psi||^2 for M on one qubit, or on two with the first listed as bit 0
    /// of M's index (the CPU engine's order); other counts report and throw
    /// "expectation_value param error", a qubit listed twice "insert error".
    double get_expectation_value(std::vector<size_t> qubits, GateMatrix& matrix) const;
    /// The same with the first listed of two qubits as the high bit.
    double get_expectation_value(const std::vector<size_t>& qubits, const Matrix& matrix) const;
    double single_expectation_value(const std::vector<size_t>& qubits, const Matrix& matrix) const;
    double double_expectation_value(const std::vector<size_t>& qubits, const Matrix& matrix) const;

    // ---- probabilities, amplitudes, state vector and density matrix ----

    /// probs (resized to 2^k): entry i is the probability that listed qubit j shows bit j of i.
    void pmeasure(std::vector<size_t>& qubits, std::vector<double>& probs) const;
    /// The 2^n amplitudes; bit q of an index is qubit q.
    GateMatrix get_state_vector() const;
    /// The reduced density matrix of the listed qubits; bit j of a row or column index is qubits[j].
    Matrix density_matrix(const std::vector<size_t>& qubits) const;
    /// The amplitude of the basis state written as n characters '0'/'1', qubit 0
    /// last; "pmeasure_bin_index str size error" or "pmeasure_bin_index str error".
    std::complex<double> pmeasure_bin_index(std::string bits) const;
    /// The amplitude of the basis state whose number (decimal, 0x hex, 0 octal,
    /// an optional '+', apostrophes between digits, up to 128 bits) the text
    /// gives; only its n low bits count. A text that is no such number is
    /// refused with std::runtime_error naming it ("pmeasure_dec_index str
    /// error: ...").
    std::complex<double> pmeasure_dec_index(std::string number) const;
    std::vector<std::complex<double>> pmeasure_bin_subset(const std::vector<std::string>& bits) const;
    /// Every text is read before any amplitude is computed.
    std::vector<std::complex<double>> pmeasure_dec_subset(const std::vector<std::string>& numbers) const;

private:
    /// A new engine holding this one's chain and layout, for read-outs to work on.
    QStateMPS chain_copy() const;
    void build_product_state(size_t n);
    /// Sites of the qubits after gathering them, on this engine, onto one run:
    /// the block tensor of the run and the position of each listed qubit in it.
    struct Block {
        MPS_Tensor tensor;
        std::vector<size_t> rank;
    };
    Block gather_block(const std::vector<size_t>& qubits);
    /// The paths behind the gate operations, arguments checked; `unitary` false
    /// re-canonicalises the whole chain afterwards.
    void apply_site(size_t qubit, const Matrix& M, bool unitary);
    void apply_pair(size_t q0, size_t q1, const Matrix& M, bool unitary);
    void apply_block(const std::vector<size_t>& qubits, const Matrix& M, bool unitary);
    /// Identity updates of every pair from sites `last` rightwards and from
    /// `first` leftwards: after a non-unitary matrix on sites first..last the
    /// values of every bond are Schmidt values again.
    void recanonicalize(size_t first, size_t last);
    /// The collapse of one qubit for a given draw in [0, 1), the layout already sorted.
    bool collapse(size_t qubit, double draw);
    /// Identity updates around a projected site, each way up to the first product cut.
    void sweep_identity_updates(size_t site);
    /// The two neighbouring sites (c, c + 1) replaced by the split of `pair`
    /// (outer bonds absorbed); nothing changes when the split fails.
    void replace_pair(size_t c, MPS_Tensor pair);
    /// The pair (c, c + 1) contracted with both outer bonds absorbed.
    MPS_Tensor absorbed_pair(size_t c) const;
    const Eigen::VectorXd& bond_left_of(size_t site) const;
    const Eigen::VectorXd& bond_right_of(size_t site) const;
    void rebuild_locations();

    std::vector<std::complex<double>> m_init_state;
    std::vector<size_t> m_qubits_order;
    std::vector<size_t> m_qubits_location;
    size_t m_qubits_num = 0;
    bool m_has_init_state = false;
    std::vector<MPS_Tensor> m_gamma;
    std::vector<Eigen::VectorXd> m_lambda;
};

} // namespace Zorvex3
