#pragma once
// The state engine: the operations every engine type (CPU, matrix-product
// state, GPU) offers to the engine-generic driver, with identical names and
// arguments. The driver holds its engine by value and calls nothing else, so an
// engine type is usable exactly when it passes check_state_engine<S>().
//
// A gate reaches an engine as a row-major matrix (entry (r, c) of the 2^k x 2^k
// matrix at r * 2^k + c, double precision for every engine precision) of the
// gate's own kind and parameters; controls travel as a separate list and the
// dagger as a flag. Matrices and qubit lists are taken by non-const reference:
// an engine may leave them edited, so callers pass vectors made for the one call.
#include <complex>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace Zorvex3 {

/// The row-major gate matrix as it reaches every engine.
using GateMatrix = std::vector<std::complex<double>>;

namespace state_engine_detail {

template <typename S> S& engine();
template <typename T> T& lvalue();

// One alias per operation: the expression the driver writes, and its result.
template <typename S> using init_state_t = decltype(engine<S>().init_state());
template <typename S>
using init_state_with_t = decltype(engine<S>().init_state(size_t{}, std::declval<const GateMatrix&>()));
template <typename S>
using apply_single_gate_t = decltype(engine<S>().apply_single_gate(size_t{}, lvalue<GateMatrix>(), bool{}, GateType{}));
template <typename S>
using apply_single_gate_with_control_t = decltype(engine<S>().apply_single_gate_with_control(
    size_t{}, lvalue<std::vector<size_t>>(), lvalue<GateMatrix>(), bool{}, GateType{}));
template <typename S>
using apply_double_gate_t =
    decltype(engine<S>().apply_double_gate(size_t{}, size_t{}, lvalue<GateMatrix>(), bool{}, GateType{}));
template <typename S>
using apply_double_gate_with_control_t = decltype(engine<S>().apply_double_gate_with_control(
    size_t{}, size_t{}, lvalue<std::vector<size_t>>(), lvalue<GateMatrix>(), bool{}, GateType{}));
template <typename S>
using apply_gate_t = decltype(engine<S>().apply_gate(lvalue<std::vector<size_t>>(), lvalue<GateMatrix>(), bool{}));
template <typename S>
using apply_control_gate_t = decltype(engine<S>().apply_control_gate(
    lvalue<std::vector<size_t>>(), std::declval<const std::vector<size_t>&>(), lvalue<GateMatrix>(), bool{}));
template <typename S> using apply_measure_t = decltype(engine<S>().apply_measure(size_t{}));
template <typename S>
using pmeasure_t = decltype(engine<S>().pmeasure(lvalue<std::vector<size_t>>(), lvalue<std::vector<double>>()));
template <typename S> using get_state_vector_t = decltype(engine<S>().get_state_vector());
template <typename S>
using get_expectation_value_t =
    decltype(engine<S>().get_expectation_value(std::vector<size_t>{}, lvalue<GateMatrix>()));

template <template <typename> class Op, typename S, typename = void> struct result_of_op {
    using type = struct missing;
};
template <template <typename> class Op, typename S> struct result_of_op<Op, S, std::void_t<Op<S>>> {
    using type = Op<S>;
};

/// Whether `engine.op(args...)` compiles and yields exactly Result.
template <template <typename> class Op, typename S, typename Result>
constexpr bool offers = std::is_same_v<typename result_of_op<Op, S>::type, Result>;

} // namespace state_engine_detail

/// Whether S offers the whole state engine operation set.
template <typename S>
constexpr bool is_state_engine_v = [] {
    using namespace state_engine_detail;
    return std::is_default_constructible_v<S> && offers<init_state_t, S, void> && offers<init_state_with_t, S, void> &&
           offers<apply_single_gate_t, S, void> && offers<apply_single_gate_with_control_t, S, void> &&
           offers<apply_double_gate_t, S, void> && offers<apply_double_gate_with_control_t, S, void> &&
           offers<apply_gate_t, S, void> && offers<apply_control_gate_t, S, void> && offers<apply_measure_t, S, bool> &&
           offers<pmeasure_t, S, void> && offers<get_state_vector_t, S, GateMatrix> &&
           offers<get_expectation_value_t, S, double>;
}();

/// Compile-time check with one message per missing operation; place
/// `static_assert(check_state_engine<S>())` beside an engine or its driver.
template <typename S> constexpr bool check_state_engine()
{
    using namespace state_engine_detail;
    static_assert(std::is_default_constructible_v<S>, "a state engine is default-constructible");
    static_assert(offers<init_state_t, S, void>, "void init_state()");
    static_assert(offers<init_state_with_t, S, void>, "void init_state(size_t, const GateMatrix&)");
    static_assert(offers<apply_single_gate_t, S, void>, "void apply_single_gate(size_t, GateMatrix&, bool, GateType)");
    static_assert(offers<apply_single_gate_with_control_t, S, void>,
                  "void apply_single_gate_with_control(size_t, std::vector<size_t>&, GateMatrix&, bool, GateType)");
    static_assert(offers<apply_double_gate_t, S, void>,
                  "void apply_double_gate(size_t, size_t, GateMatrix&, bool, GateType)");
    static_assert(offers<apply_double_gate_with_control_t, S, void>,
                  "void apply_double_gate_with_control(size_t, size_t, std::vector<size_t>&, GateMatrix&, bool, "
                  "GateType)");
    static_assert(offers<apply_gate_t, S, void>, "void apply_gate(std::vector<size_t>&, GateMatrix&, bool)");
    static_assert(offers<apply_control_gate_t, S, void>,
                  "void apply_control_gate(std::vector<size_t>&, const std::vector<size_t>&, GateMatrix&, bool)");
    static_assert(offers<apply_measure_t, S, bool>, "bool apply_measure(size_t)");
    static_assert(offers<pmeasure_t, S, void>, "void pmeasure(std::vector<size_t>&, std::vector<double>&)");
    static_assert(offers<get_state_vector_t, S, GateMatrix>, "GateMatrix get_state_vector()");
    static_assert(offers<get_expectation_value_t, S, double>,
                  "double get_expectation_value(std::vector<size_t>, GateMatrix&)");
    return true;
}

} // namespace Zorvex3
