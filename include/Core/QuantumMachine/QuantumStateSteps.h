#pragma once
// The steps of the state driver that do not depend on the engine: merging
// controls, checking Kraus nodes and read-out tables before the state changes,
// choosing a Kraus operator and assigning sampled shots to outcomes. Compiled
// once, whatever the number of engines the driver is instantiated for.
#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Core/QuantumMachine/StateEngine.h"

namespace Zorvex3 {
namespace quantum_state {

/// The gate's own controls and the inherited ones, ascending, each once.
std::vector<size_t> merge_controls(const std::vector<size_t>& own, const std::vector<size_t>& inherited);

/// Whether a target is among the (ascending) controls.
bool shares_qubit(const std::vector<size_t>& targets, const std::vector<size_t>& sorted_controls);

/// Refuses, with std::invalid_argument, a node without qubits, with a repeated
/// qubit, without matrices, or with a matrix other than 4^k entries for its k
/// qubits.
void check_karus_node(const std::vector<size_t>& qubits, const std::vector<GateMatrix>& matrices);

struct ChosenOperator {
    size_t index;
    double probability;
};

/// The first operator i, in order, whose probability is positive and lifts
/// the running sum of probabilities above the draw u in [0, 1). A draw that
/// no sum passes (probabilities summing below 1 by rounding, or an incomplete
/// set) takes the last operator of positive probability: an operator of
/// probability 0 is never chosen. `probability(i)` is asked once per operator
/// at most, in order. All probabilities 0: std::runtime_error.
ChosenOperator choose_karus_operator(size_t count, double u, const std::function<double(size_t)>& probability);

/// Every entry multiplied by the real factor.
GateMatrix scaled(GateMatrix matrix, double factor);

/// Refuses, with std::invalid_argument, a read-out table without rows for
/// outcomes 0 and 1, or whose row 0 or 1 (of two entries or more) holds a
/// negative or non-finite weight or only zeros.
void check_read_out_table(const std::vector<std::vector<double>>& table);

/// The reported bit when the row decides it without a draw: a row of fewer
/// than two entries reports 0, a row with one non-zero weight reports whether
/// that weight is not entry 0. Otherwise nothing.
std::optional<bool> read_out_without_draw(const std::vector<double>& row);

/// Assigns each draw, ascending in [0, 1), to the first outcome of positive
/// probability whose cumulative probability reaches it; draws above the final
/// sum (rounding, single precision) go to the last outcome of positive
/// probability. Returns (outcome, number of draws) in ascending outcome order.
/// All probabilities 0 with draws to assign: std::runtime_error.
std::vector<std::pair<size_t, size_t>> assign_outcomes(const std::vector<double>& probabilities,
                                                       const std::vector<double>& sorted_draws);

} // namespace quantum_state
} // namespace Zorvex3
