// The state engine operation set, checked at compile time.
#include "Core/QuantumMachine/StateEngine.h"

#include <gtest/gtest.h>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

namespace {

using Zorvex3::GateMatrix;
using Zorvex3::GateType;

/// Offers every operation.
struct Complete {
    // The bodies are empty, because the check looks only at the signatures.
    void init_state() {}
    void init_state(size_t, const GateMatrix&) {}
    void apply_single_gate(size_t, GateMatrix&, bool, GateType) {}
    void apply_single_gate_with_control(size_t, std::vector<size_t>&, GateMatrix&, bool, GateType) {}
    void apply_double_gate(size_t, size_t, GateMatrix&, bool, GateType) {}
    void apply_double_gate_with_control(size_t, size_t, std::vector<size_t>&, GateMatrix&, bool, GateType) {}
    void apply_gate(std::vector<size_t>&, GateMatrix&, bool) {}
    void apply_control_gate(std::vector<size_t>&, const std::vector<size_t>&, GateMatrix&, bool) {}
    bool apply_measure(size_t) { return false; }
    void pmeasure(std::vector<size_t>&, std::vector<double>&) {}
    GateMatrix get_state_vector() { return {}; }
    double get_expectation_value(std::vector<size_t>, GateMatrix&) { return 0; }
};

/// Lacks pmeasure.
struct WithoutPmeasure : Complete {
    // Declaring any pmeasure in the derived type hides the inherited overload, so the vector form
    // is no longer reachable and the check refuses the type.
    void pmeasure() = delete;
};

/// Returns the outcome of a measurement as an integer.
struct WrongMeasureResult : Complete {
    // This hides the bool-returning apply_measure. The check refuses an int result.
    int apply_measure(size_t) { return 0; }
};

/// Takes the matrix by value.
struct MatrixByValue : Complete {
    // This four-parameter overload taking the matrix by value hides the inherited apply_gate, so
    // the three-argument call with a mutable matrix no longer resolves.
    void apply_gate(std::vector<size_t>&, GateMatrix, bool, int) {}
};

TEST(StateEngine, CheckAcceptsTheEnginesAndRefusesIncompleteTypes)
{
    static_assert(Zorvex3::is_state_engine_v<Complete>);
    static_assert(Zorvex3::is_state_engine_v<Zorvex3::QStateCPU<double>>);
    static_assert(Zorvex3::is_state_engine_v<Zorvex3::QStateCPU<float>>);
    static_assert(!Zorvex3::is_state_engine_v<WithoutPmeasure>);
    static_assert(!Zorvex3::is_state_engine_v<WrongMeasureResult>);
    static_assert(!Zorvex3::is_state_engine_v<MatrixByValue>);
    // A type without members at all is refused.
    static_assert(!Zorvex3::is_state_engine_v<int>);
    SUCCEED();
}

} // namespace
