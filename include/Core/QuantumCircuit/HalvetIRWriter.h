#pragma once
// The HalvetIR text writer: one statement per line, qubits as q[i], classical
// bits as c[i], gate parameters fixed-point with the requested decimals. It
// appends to one buffer and tracks the highest qubit and classical bit written,
// which the "QINIT" and "CREG" header lines need.
#include <cstddef>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"

namespace Zorvex3 {

class HalvetIRWriter {
public:
    HalvetIRWriter(unsigned precision, size_t max_qubit, size_t max_cbit)
        : m_precision(precision), m_max_qubit(max_qubit), m_max_cbit(max_cbit)
    {
    }

    void write_gate(const QGate& gate);
    void write_measure(const QMeasure& measure);
    void write_circuit(const QCircuit& circuit);
    void write_program(const QProg& program);

    size_t max_qubit() const { return m_max_qubit; }
    size_t max_cbit() const { return m_max_cbit; }
    std::string& text() { return m_text; }

private:
    /// "q[i]" or "c[i]".
    void write_index(char register_letter, size_t index);
    /// Over a gate's own lists or a vector; defined and used in the writer's unit only.
    template <typename Qubits> void write_qubits(const Qubits& qubits);
    template <typename Parameters> void write_parameters(const Parameters& parameters);
    /// Fixed-point with m_precision decimals.
    void write_fixed(double value);
    /// The gate's name as program text names it ("CR" for CP, "RPhi" for
    /// RPHI), followed by one blank.
    void write_name_field(GateType kind);
    void write_circuit_elements(const QCircuit& circuit, bool in_original_order);
    void write_branch(const QProg& program);
    void write_loop(const QProg& program);
    void write_plain(const QProg& program);

    unsigned m_precision;
    size_t m_max_qubit;
    size_t m_max_cbit;
    std::string m_text;
};

} // namespace Zorvex3
