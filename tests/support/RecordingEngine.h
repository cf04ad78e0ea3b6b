/*
 * Each engine method appends one EngineCall and returns nothing or a scripted value, so a test
 * checks the driver by comparing `calls` or `operations()` with the list it expects. The query
 * methods, apply_measure and get_expectation_value, pop their answers from the front of their
 * queues through take. Fields a call has no use for keep their defaults: empty lists, false,
 * GATE_UNDEFINED and an empty matrix.
 */
#pragma once
// A state engine that only records the calls it receives, for tests of the
// state driver: it shows the driver's exact calls (operation, targets,
// controls, dagger flag, gate kind, matrix) and stands in for engines that
// cannot run here. Measurement outcomes and expectation values are scripted.
#include <cstddef>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "Core/QuantumMachine/StateEngine.h"

namespace tavrin_test {

// One recorded call. For calls on one or two qubits, the targets are kept in the order the driver
// passed them.
struct EngineCall {
    std::string operation;
    /// init_state(n, state) records n here and the state as the matrix.
    std::vector<size_t> targets;
    std::vector<size_t> controls;
    bool dagger = false;
    Zorvex3::GateType type = Zorvex3::GATE_UNDEFINED;
    Zorvex3::GateMatrix matrix;

    bool operator==(const EngineCall& other) const
    {
        // Every field takes part, so two calls that differ only in dagger flag, gate type or one
        // matrix entry are unequal.
        return operation == other.operation && targets == other.targets && controls == other.controls &&
               dagger == other.dagger && type == other.type && matrix == other.matrix;
    }
};

inline std::ostream& operator<<(std::ostream& out, const EngineCall& call)
{
    // Writes the values separated by commas with none trailing, so {0, 2} prints as "0,2" and an
    // empty list prints nothing.
    const auto list = [&out](const std::vector<size_t>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            out << (i > 0 ? "," : "") << values[i];
    };
    out << call.operation << " t=";
    list(call.targets);
    out << " c=";
    list(call.controls);
    // The dagger flag prints as 0 or 1 and the gate kind as its integer value.
    out << " dag=" << call.dagger << " type=" << static_cast<int>(call.type) << " matrix=";
    // Matrix entries are written back to back with no separator.
    for (const auto& entry : call.matrix)
        out << entry;
    return out;
}

class RecordingEngine {
public:
    std::vector<EngineCall> calls;
    /// Outcomes that apply_measure returns in turn; false once used up.
    std::deque<bool> outcomes;
    /// Values that get_expectation_value returns in turn; 0 once used up.
    std::deque<double> expectation_values;

    // The no-argument form records a call with no targets and no matrix, unlike the (n, state)
    // form.
    void init_state() { calls.push_back({"init_state", {}, {}, false, Zorvex3::GATE_UNDEFINED, {}}); }
    void init_state(size_t n, const Zorvex3::GateMatrix& state)
    {
        calls.push_back({"init_state", {n}, {}, false, Zorvex3::GATE_UNDEFINED, state});
    }
    // The matrix is copied into the record when the call is made, so later changes to the caller's
    // matrix do not alter what was recorded.
    void apply_single_gate(size_t q, Zorvex3::GateMatrix& matrix, bool dagger, Zorvex3::GateType type)
    {
        calls.push_back({"apply_single_gate", {q}, {}, dagger, type, matrix});
    }
    void apply_single_gate_with_control(size_t q, std::vector<size_t>& controls, Zorvex3::GateMatrix& matrix,
                                        bool dagger, Zorvex3::GateType type)
    {
        calls.push_back({"apply_single_gate_with_control", {q}, controls, dagger, type, matrix});
    }
    void apply_double_gate(size_t q0, size_t q1, Zorvex3::GateMatrix& matrix, bool dagger, Zorvex3::GateType type)
    {
        calls.push_back({"apply_double_gate", {q0, q1}, {}, dagger, type, matrix});
    }
    void apply_double_gate_with_control(size_t q0, size_t q1, std::vector<size_t>& controls,
                                        Zorvex3::GateMatrix& matrix, bool dagger, Zorvex3::GateType type)
    {
        calls.push_back({"apply_double_gate_with_control", {q0, q1}, controls, dagger, type, matrix});
    }
    void apply_gate(std::vector<size_t>& qubits, Zorvex3::GateMatrix& matrix, bool dagger)
    {
        calls.push_back({"apply_gate", qubits, {}, dagger, Zorvex3::GATE_UNDEFINED, matrix});
    }
    void apply_control_gate(std::vector<size_t>& qubits, const std::vector<size_t>& controls,
                            Zorvex3::GateMatrix& matrix, bool dagger)
    {
        calls.push_back({"apply_control_gate", qubits, controls, dagger, Zorvex3::GATE_UNDEFINED, matrix});
    }
    bool apply_measure(size_t q)
    {
        calls.push_back({"apply_measure", {q}, {}, false, Zorvex3::GATE_UNDEFINED, {}});
        // With outcomes {true}, the first measurement returns true and every later one returns
        // false.
        return take(outcomes, false);
    }
    // The probability vector is left untouched, so the caller gets back whatever it passed in.
    void pmeasure(std::vector<size_t>& qubits, std::vector<double>&)
    {
        calls.push_back({"pmeasure", qubits, {}, false, Zorvex3::GATE_UNDEFINED, {}});
    }
    Zorvex3::GateMatrix get_state_vector()
    {
        calls.push_back({"get_state_vector", {}, {}, false, Zorvex3::GATE_UNDEFINED, {}});
        // Always empty, so a test can check that the state was asked for but not what it held.
        return {};
    }
    double get_expectation_value(std::vector<size_t> qubits, Zorvex3::GateMatrix& matrix)
    {
        calls.push_back({"get_expectation_value", qubits, {}, false, Zorvex3::GATE_UNDEFINED, matrix});
        // The observable matrix is recorded along with the qubits, so a test can check which
        // matrix the driver built.
        return take(expectation_values, 0.0);
    }

    /// The names of the recorded operations, in order.
    std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        // Empty when nothing has been recorded.
        for (const auto& call : calls)
            names.push_back(call.operation);
        return names;
    }

private:
    // Returns the front value and removes it, so values come out in the order the test queued
    // them. An empty queue gives the fallback and stays empty.
    template <typename Value> static Value take(std::deque<Value>& queue, Value fallback)
    {
        if (queue.empty())
            return fallback;
        const Value value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace tavrin_test
