#pragma once
// The unitary matrix of a gate or a circuit.
//
// By simulation, Unitary(circuit, type): the circuit runs on the CPU virtual
// machine from every basis state; the final state from basis state c is
// column c. The matrix acts on qubits 0 to n-1 (n = highest qubit of the
// circuit + 1) and qubit q is bit q of the row and column index.
//
// On an ordered qubit list, Unitary(order, gate or circuit, type): the
// product of the gates' matrices, each expanded onto the list; the first
// qubit of the list is the most significant bit (see MatrixInterface.h).
#include <complex>
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumInformation/MatrixInterface.h"
#include "Core/QuantumInformation/State.h"

namespace Zorvex3 {
namespace QuantumInformation {

class Unitary : public SquareMatrix<std::complex<double>>, public State {
public:
    using ComplexMatrix = Matrix<std::complex<double>>;
    using Amplitudes = std::vector<std::complex<double>>;

    /// The circuit's unitary by simulation, every entry stored. Columns are
    /// simulated on a bounded pool of threads; an error of any column reaches
    /// the caller once every column has finished.
    Unitary(const QCircuit& circuit, SystemType type);
    /// from_gate on the order; an empty order is refused.
    Unitary(std::vector<size_t> order, const QGate& gate, SystemType type);
    /// from_circuit on the order; an empty order is refused.
    Unitary(std::vector<size_t> order, const QCircuit& circuit, SystemType type);

    Eigen::MatrixXcd to_eigen() const& { return m_entries; }
    Eigen::MatrixXcd to_eigen() && { return std::move(m_entries); }

    void repair_dim() override {}
    ComplexMatrix get_state_data() const override { return ComplexMatrix(m_entries); }
    ComplexMatrix get_density_matrix() const override { return ComplexMatrix(); }
    int get_state_type() const override { return UNITARY_STATE; }

    /// Runs the program once, without noise, from `initial` (loaded as the
    /// machine's initial state) and writes its final state into `out`.
    static void evolve_cols(QProg& program, const Amplitudes& initial, Amplitudes& out);

    /// The gate's full matrix, matrix(true) (controls and dagger included), on
    /// the order. The order must be a permutation of 0 to m-1 holding every
    /// qubit of the gate; a "BARRIER" gives the identity.
    static ComplexMatrix from_gate(std::vector<size_t>& order, const QGate& gate, SystemType type);
    /// The product of the circuit's gates, flattened with its dagger and
    /// control runs, each on the order; the first gate acts first. A circuit
    /// without gates gives the identity of the order.
    static ComplexMatrix from_circuit(std::vector<size_t>& order, const QCircuit& circuit, SystemType type);
    /// The gate's own matrix, matrix(false): its targets only, no controls, no dagger.
    static ComplexMatrix matrix_from_gate(const QGate& gate);
    /// The 8 x 8 permutation exchanging basis states 6 and 7.
    static ComplexMatrix toffoli_matrix();
    /// The highest control or target qubit of the circuit's gates; 0 without gates.
    static size_t get_circuit_max_qbit_idx(const QCircuit& circuit);
};

} // namespace QuantumInformation
} // namespace Zorvex3
