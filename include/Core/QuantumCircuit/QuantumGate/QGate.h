#pragma once
// One quantum gate as a plain value: kind, name, target and control qubits,
// dagger flag, parameters and, for an "ORACLE" gate, its own matrix.
//
// Matrix convention of matrix(true): bit i of the basis index belongs to the
// i-th smallest of the gate's qubits (controls and targets together), so the
// qubit with the larger index is the more significant bit.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/Boxed.h"
#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Utils/ErrorReport.h"
#include "Utils/InlineList.h"

namespace Zorvex3 {

class QGate {
public:
    /// A gate without controls. A kind without a name (14, 40 to 54, out of
    /// range) throws std::out_of_range, and ORACLE throws "Oracle gate arg
    /// error.": only the matrix constructor gives an oracle its matrix.
    QGate(GateType kind, const std::vector<size_t>& targets, const std::vector<double>& params);
    /// The control list is taken over as passed, without any check.
    QGate(GateType kind, const std::vector<size_t>& targets, const std::vector<size_t>& controls,
          const std::vector<double>& params);
    /// An "ORACLE" gate holding `matrix` on `qubits` as targets; the matrix side
    /// must be 2^qubits (whole part of log2), else "Oracle gate arg error.".
    QGate(const Eigen::MatrixXcd& matrix, const std::vector<size_t>& qubits);

    /// The kind's name from gate_type_to_name.
    std::string name() const { return gate_type_to_name.at(m_type); }
    GateType gate_type() const { return m_type; }
    bool is_dagger() const { return m_is_dagger; }
    std::vector<size_t> target_qubits() const { return m_targets.to_vector(); }
    std::vector<size_t> control_qubits() const { return m_controls.to_vector(); }
    std::vector<double> parameters() const { return m_params.to_vector(); }

    /// The controls in their order, then the targets in their order.
    std::vector<size_t> qubits() const;
    size_t qubits_num() const { return m_targets.size() + m_controls.size(); }

    /// Rewrites only the kind, without the name check of the constructors:
    /// basis translation marks a one-qubit gate with one control by the
    /// unnamed kinds 40 to 54 this way.
    QGate& set_gate_type(GateType kind)
    {
        m_type = kind;
        return *this;
    }

    QGate dagger() const;
    QGate& dagger_in_place();
    QGate& set_dagger(bool is_dagger);

    /// "control" replaces the control list, "add_control" appends a qubit not
    /// held yet. The forms marked checked refuse kinds above 54.
    QGate control(const std::vector<size_t>& controls) const;     // checked
    QGate control(size_t qubit) const;                            // refuses the first target
    QGate add_control(size_t qubit) const;                        // checked
    QGate& control_in_place(const std::vector<size_t>& controls); // checked
    QGate& add_control_in_place(size_t qubit);
    QGate& add_control_in_place(const std::vector<size_t>& qubits);
    void clear_control();

    /// The kind's own matrix on the targets in stored order; no controls, no dagger.
    Eigen::MatrixXcd matrix_not_expanded() const;
    /// The kind's matrix re-indexed so the larger target qubit is the more
    /// significant bit; no controls, no dagger.
    Eigen::MatrixXcd matrix_expanded() const;
    /// expanded false: matrix_not_expanded(). expanded true: the unitary over
    /// controls and targets (ascending significance), conjugate-transposed when
    /// the dagger flag is set.
    Eigen::MatrixXcd matrix(bool expanded) const;

    /// A one-target gate raised to the real power p (principal branch), as a
    /// "U4" gate on the same target that keeps this gate's controls and dagger
    /// flag. Gates without exactly one target come back unchanged.
    QGate power(double p) const;

    /// The gate's HalvetIR lines; raises `max_qubit` to every qubit written.
    /// Defined with the program-text writer.
    std::string ir_str(size_t& max_qubit, unsigned precision) const;

    /// Replaces every control and then every target qubit q by image(q); used
    /// when circuits and programs are remapped.
    template <typename Image> QGate& remap_qubits(const Image& image)
    {
        for (auto& qubit : m_controls)
            qubit = image(qubit);
        for (auto& qubit : m_targets)
            qubit = image(qubit);
        return *this;
    }

private:
    friend class HalvetIRWriter;

    void check_control_allowed() const;
    void append_control(size_t qubit);

    // The name is not stored: it is always the kind's name, and leaving it out
    // keeps gates, and so every element of circuits and programs, small. The
    // qubits and parameters of all but the largest gates stay inside the gate
    // and the rare oracle matrix is boxed, so that a gate is one block of
    // memory, no larger than the other program elements.
    using QubitList = Utils::InlineList<size_t, 2>;
    using ParameterList = Utils::InlineList<double, 4>;

    int m_node_type = 0;
    bool m_is_dagger = false;
    GateType m_type = GATE_UNDEFINED;
    QubitList m_targets;
    QubitList m_controls;
    ParameterList m_params;
    Boxed<Eigen::MatrixXcd> m_matrix;
};

/// The checked maker of gates: refuses a qubit that is both target and control.
/// Every failure writes the error report line (function "implement") and
/// arrives as std::runtime_error.
class QGateImplementation {
public:
    static QGateImplementation& getInstance()
    {
        static QGateImplementation m_gate_instance;
        return m_gate_instance;
    }

    QGate implement(const GateType& kind, const std::vector<size_t>& targets, const std::vector<size_t>& controls,
                    const std::vector<double>& params) const
    {
        try {
            refuse_shared_qubit(targets, controls);
            return QGate(kind, targets, controls, params);
        } catch (const std::exception& e) {
            throw reported_error(__FILE__, __LINE__, __func__, e.what());
        }
    }

    QGateImplementation(const QGateImplementation&) = delete;
    QGateImplementation& operator=(const QGateImplementation&) = delete;

private:
    QGateImplementation() = default;
    static void refuse_shared_qubit(const std::vector<size_t>& targets, const std::vector<size_t>& controls);
};

} // namespace Zorvex3
