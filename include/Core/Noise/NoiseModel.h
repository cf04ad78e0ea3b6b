#pragma once
// Which gate kinds on which qubits suffer which quantum errors, and which
// qubits misreport their measurement outcomes. A plain value type: filled by
// its add_ operations, then only read (runs take it by value). A model that
// holds nothing is not enabled, and a run then simulates the program as written.
//
// Registrations of one gate kind:
//  - for listed qubits (pairs for a two-qubit kind): the kind's stored qubits
//    grow by the listed ones, and the new error applies on every stored qubit
//    (every pair of stored qubits), not only on those named in the call;
//  - for every qubit (an empty list): the error applies on every qubit (pair),
//    whatever listed registrations came before or come after.
// A gate gets, in registration order, every error that applies on its target
// qubits (for a two-qubit kind, on its pair of targets in either order).
#include <cstddef>
#include <map>
#include <tuple>
#include <vector>

#include "Core/Noise/QuantumError.h"
#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace Zorvex3 {

/// I, X, Y, Z, X1, Y1, Z1, H, T, S, P, RX, RY, RZ, RPHI, U1, U2, U3, U4.
bool is_single_gate(GateType kind);
/// CNOT, CZ, CU, CP, MS, RYY, RXX, RZZ, RZX, ISWAP, SQISWAP, SWAP.
bool is_double_gate(GateType kind);

using ReadOutTable = std::vector<std::vector<double>>;

class NoiseModel {
public:
    /// Whether any error or read-out table is registered.
    bool is_enabled() const;
    /// Whether a gate of this kind on these target qubits is noisy.
    bool check(GateType kind, std::vector<size_t> qubits) const;
    /// The errors of a noisy gate, in registration order; "get_quantum_error"
    /// when `check` is false.
    std::vector<QuantumError> get_quantum_error(GateType kind, const std::vector<size_t>& qubits) const;
    /// check() and get_quantum_error() in one look-up, without a copy: the
    /// errors of the gate, or nullptr when it is not noisy. Valid until the
    /// model changes.
    const std::vector<QuantumError>* find_quantum_error(GateType kind, const std::vector<size_t>& qubits) const;

    /// For the listed qubits, or for every qubit when the list is empty.
    /// Refuses a kind that is neither a one- nor a two-qubit kind ("add_quantum_error
    /// gate type error.") and a single qubit for a two-qubit kind ("double gate
    /// error at least 2 qubits."), leaving the model unchanged.
    void add_quantum_error(const QuantumError& error, GateType kind, std::vector<size_t> qubits);
    /// Each kind in order; stops at the first refused kind, keeping the ones before.
    void add_quantum_error(const QuantumError& error, std::vector<GateType> kinds, std::vector<size_t> qubits);
    void add_all_qubit_quantum_error(const QuantumError& error, GateType kind);
    void add_all_qubit_quantum_error(const QuantumError& error, std::vector<GateType> kinds);

    /// Row t holds the probabilities of reporting 0 and 1 when the true outcome
    /// is t: two rows of two finite, non-negative entries summing to 1 within
    /// 1e-6. Qubit -1 stands for every qubit without a table of its own.
    void add_read_out_error(const ReadOutTable& table, int qubit);
    void add_all_qubit_read_out_error(const ReadOutTable& table);
    /// The qubit's own table, else the every-qubit table, else nullptr.
    const ReadOutTable* read_out_table(size_t qubit) const;

    // ---- steps of add_quantum_error ----
    /// Files the error for every listed qubit, or for every qubit.
    void set_single_gate_error(GateType kind, const QuantumError& error, const std::vector<size_t>& qubits);
    /// Files the error for every pair of listed qubits, or for every pair.
    void set_double_gate_error(GateType kind, const QuantumError& error, const std::vector<size_t>& qubits);
    /// Appends the error to the entry of a qubit, or of every qubit (-1). An
    /// every-qubit error also goes to each qubit's own entry, and a new qubit
    /// entry starts with the every-qubit errors, so each entry lists all the
    /// errors of its qubit in registration order.
    void update_error_tuple(GateType kind, int qubit, const QuantumError& error);
    /// As above for a pair of qubits (in either order), or every pair (-1, -1).
    void update_error_tuple(GateType kind, int first, int second, const QuantumError& error);

private:
    using SingleEntry = std::tuple<GateType, int, std::vector<QuantumError>>;
    using DoubleEntry = std::tuple<GateType, int, int, std::vector<QuantumError>>;

    const std::vector<QuantumError>* single_errors(GateType kind, int qubit) const;
    const std::vector<QuantumError>* double_errors(GateType kind, int first, int second) const;

    /// Per one-qubit kind, the listed qubits, ascending and distinct.
    std::map<GateType, std::vector<size_t>> m_single_qubits;
    /// Per two-qubit kind, the listed qubits, ascending and distinct.
    std::map<GateType, std::vector<size_t>> m_double_qubits;
    /// Qubit (-1: every qubit) to read-out table.
    std::map<int, ReadOutTable> m_read_out;
    /// (kind, qubit or -1, errors), in insertion order, one entry per kind and qubit.
    std::vector<SingleEntry> m_single_errors;
    /// (kind, smaller qubit, larger qubit, errors), or (kind, -1, -1, errors).
    std::vector<DoubleEntry> m_double_errors;
};

} // namespace Zorvex3
