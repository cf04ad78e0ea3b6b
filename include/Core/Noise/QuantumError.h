#pragma once
// One noise channel on one or two qubits, in Pauli-operator form (a map from
// operator strings such as "X" or "XZ" to probabilities, turned into a circuit
// of Pauli gates by sampling one string) or in Kraus form (a list of Kraus
// matrices, turned into a Kraus node that the state driver samples per visit).
// Free factories build the usual one-qubit channels.
//
// A two-qubit error acts on the qubits it is applied to in their listed
// order, in both forms: letter i of an operator string and bit i of a Kraus
// matrix's row and column index belong to qubits[i] (so the first listed qubit
// is the low-order bit of a Kraus matrix, as in a Kraus node of ascending
// qubits).
#include <cstddef>
#include <vector>

#include "Core/Noise/Karus.h"
#include "Core/Noise/NoiseUtils.h"
#include "Core/QuantumCircuit/QCircuit.h"

namespace Zorvex3 {

enum NoiseOpType : int {
    KARUS_MATRICES = 1,
    ERROR_OPS = 2,
};

class QuantumError {
public:
    /// Pauli-operator form. Refuses an empty map ("quantum error ops is
    /// empty."), a letter other than X, Y, Z, I ("quantum error ops in [X, Y,
    /// Z, I]"), keys of different lengths, and probabilities that are not
    /// finite, lie outside [0, 1] or are all 0. The weights need not sum to 1:
    /// sampling normalises them.
    explicit QuantumError(const PauliOperatorMap& ops);
    /// Kraus form, on one qubit (4-entry matrices) or two (16-entry matrices).
    explicit QuantumError(const KarusMatrices& karus_matrices);

    size_t qubit_num() const { return m_qubit_num; }
    NoiseOpType error_type() const { return m_error_type; }
    const PauliOperatorMap& error_ops() const { return m_error_ops; }

    /// Samples one operator string and returns its Pauli gates on `qubits`
    /// (letter i on qubits[i]; I adds nothing). A one-qubit error on two qubits
    /// acts on each independently. Draws once from a process-wide engine,
    /// except for a single-entry map. Pauli-operator form only.
    QCircuit error_circuit(const std::vector<size_t>& qubits) const;
    /// A node holding the Kraus list on `qubits`; nothing is checked. Two-qubit
    /// matrices are re-indexed for the node's ascending bit order when the two
    /// qubits are listed in descending order.
    Karus error_karus(const std::vector<size_t>& qubits) const;

    KarusMatrices one_qubit_karus_matrices() const { return m_karus_matrices; }
    /// The Kraus list tensored with itself.
    KarusMatrices two_qubit_karus_matrices() const;
    /// Replaces the Kraus list only; the qubit count and the form stay.
    void set_karus_matrices(const KarusMatrices& karus_matrices) { m_karus_matrices = karus_matrices; }

    /// This error on the first listed qubit and `other` on the second, in both
    /// forms (in Kraus form this error's matrices are the low-order factor);
    /// both one-qubit errors of one form.
    QuantumError tensor(const QuantumError& other) const;
    /// `other` first, then this error (Kraus products K_i * O_j); both need a
    /// Kraus list and one qubit count.
    QuantumError compose(const QuantumError& other) const;
    /// This error first, then `other` (Kraus products O_j * K_i); both need a
    /// Kraus list and one qubit.
    QuantumError expand(const QuantumError& other) const;
    /// The error tensored, composed or expanded with itself.
    void tensor_inplace();
    void compose_inplace();
    void expand_inplace();

private:
    size_t m_qubit_num = 1;
    NoiseOpType m_error_type = ERROR_OPS;
    KarusMatrices m_karus_matrices;
    PauliOperatorMap m_error_ops;
};

// ---- factories: one-qubit errors; probabilities must lie in [0, 1] ----
QuantumError pauli_x_error(double p);
QuantumError pauli_y_error(double p);
QuantumError pauli_z_error(double p);
/// X, Y and Z with p/4 each, I with 1 - 3p/4; its Kraus list is the same channel.
QuantumError depolarizing_error(double p);
QuantumError amplitude_damping_error(double gamma);
/// The Pauli-Z error of probability (1 - sqrt(1 - lambda)) / 2.
QuantumError phase_damping_error(double lambda);
/// Relaxation time T1 and dephasing time T2 (both above 0, with a dephasing
/// rate 1/T2 - 1/(2 T1) of at least 0) over a duration t >= 0.
QuantumError decoherence_error(double T1, double T2, double t);

} // namespace Zorvex3
