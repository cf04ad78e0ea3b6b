#pragma once
// Gates that HalvetIR text defines for itself: a QGATE block names the gate,
// its qubit parameters and its gate parameters, and lists the operations of
// its body over those names. A definition is kept at the level of the text:
// each call binds the names to its own qubits and values and resolves the
// body again.
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Compiler/Token.h"

namespace CompilerParser {

/// One operation of a definition's body.
struct HalvetIRGateOperation {
    /// A built-in gate keyword as written, or a user-defined gate's name.
    std::string m_name;
    /// Each parameter expression as text, its tokens joined without blanks.
    std::vector<std::string> m_param_exprs;
    /// The tokens of each parameter expression. The text above loses where
    /// one token ends ("theta - 1" becomes "theta-1", which scans as theta
    /// and -1), so calls bind and evaluate these instead.
    std::vector<std::vector<Token>> m_param_tokens;
    /// The operands, each a qubit parameter of the definition.
    std::vector<std::string> m_qubit_names;
    /// The actual qubits and parameter values, filled only while a call of
    /// the definition is expanded.
    std::vector<size_t> m_qubits;
    std::vector<double> m_params;
};

class CustomHalvetIRGate {
public:
    using KindTexts = Token::KindTexts;

    /// Empty, with the built-in names filled.
    CustomHalvetIRGate();

    /// Binds the i-th qubit parameter to the i-th qubit; the caller makes the
    /// sizes equal.
    void update_gate_qubit(const std::vector<size_t>& qubits);
    /// Binds the i-th gate parameter to the i-th value, likewise.
    void update_gate_param(const std::vector<double>& params);
    /// Resolves every body operation against the current bindings: its
    /// qubits, and the value of each parameter expression with every name of
    /// a gate parameter replaced, as one token, by its bound value. Each
    /// expression is parsed at its first use only; later calls evaluate the
    /// parsed expression with their bindings.
    void update_gate_operations(std::shared_ptr<const KindTexts> kind_texts);
    /// Empties the resolved qubits and values of every body operation.
    void clear_resolved_operations();
    /// Empties the name, both name lists, both binding maps and the body;
    /// the built-in names stay.
    void clear_definition();
    /// Writes the definition with its bindings and resolved operations to
    /// standard output in one piece, without flushing it: a nested expansion
    /// of a million gates prints as many definitions, so the caller flushes
    /// standard output once the call it expands is done.
    void print_custom_gate_info() const;
    /// Appends the text print_custom_gate_info writes to `text`.
    void append_custom_gate_info(std::string& text) const;

    std::string m_name;
    std::vector<std::string> m_qubit_names;
    std::vector<std::string> m_param_names;
    std::map<std::string, double> m_param_bindings;
    std::map<std::string, size_t> m_qubit_bindings;
    std::vector<HalvetIRGateOperation> m_operations;
    /// The built-in gate names, which no definition may take (case-sensitive).
    std::set<std::string> m_builtin_gate_names;

private:
    /// The body as calls use it: what update_gate_operations has looked up
    /// and parsed so far, pointing into the binding maps of one object.
    struct PreparedBody;
    /// The prepared body of this object: a copy starts its own.
    PreparedBody& prepared_body();

    std::shared_ptr<PreparedBody> m_prepared;
};

/// A parameter value as the stored expression texts write it: 17 significant
/// digits, enough to give back the same double ("0.10000000000000001", "2",
/// "1.0000000000000001e-05").
std::string gate_param_value_text(double value);

} // namespace CompilerParser
