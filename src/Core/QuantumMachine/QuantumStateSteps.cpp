/*
 * Helper steps for the state driver, sharing no state. Control lists are merged into a sorted,
 * duplicate-free list that shares_qubit can search. Kraus nodes are checked, and one operator is
 * chosen from a uniform draw by walking the cumulative probabilities. Read-out tables are checked,
 * and the read-out takes its outcome without a draw when a row holds a single non-zero weight.
 * Ascending draws are dealt out to outcomes for sampling.
 */
#include "Core/QuantumMachine/QuantumStateSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace quantum_state {

// The result is ascending with each qubit once, e.g. own {3,1} and inherited {1,5} give {1,3,5}.
std::vector<size_t> merge_controls(const std::vector<size_t>& own, const std::vector<size_t>& inherited)
{
    std::vector<size_t> controls;
    controls.reserve(own.size() + inherited.size());
    controls.insert(controls.end(), own.begin(), own.end());
    controls.insert(controls.end(), inherited.begin(), inherited.end());
    std::sort(controls.begin(), controls.end());
    controls.erase(std::unique(controls.begin(), controls.end()), controls.end());
    return controls;
}

bool shares_qubit(const std::vector<size_t>& targets, const std::vector<size_t>& sorted_controls)
{
    // binary_search needs sorted_controls ascending, as merge_controls returns it.
    return std::any_of(targets.begin(), targets.end(), [&sorted_controls](size_t target) {
        return std::binary_search(sorted_controls.begin(), sorted_controls.end(), target);
    });
}

void check_karus_node(const std::vector<size_t>& qubits, const std::vector<GateMatrix>& matrices)
{
    if (qubits.empty())
        ZORVEX_THROW(std::invalid_argument, "Karus node has no qubits.");
    // 4^k entries must be countable; a node this wide could not be applied anyway.
    if (2 * qubits.size() >= static_cast<size_t>(std::numeric_limits<size_t>::digits))
        ZORVEX_THROW(std::invalid_argument, "Karus node on " << qubits.size() << " qubits is too wide.");
    // Sorting a copy puts repeated qubits side by side, so adjacent_find catches a repeat anywhere
    // in the list.
    auto sorted = qubits;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        ZORVEX_THROW(std::invalid_argument, "Karus node repeats a qubit.");
    if (matrices.empty())
        ZORVEX_THROW(std::invalid_argument, "Karus node holds no Kraus matrix.");
    // An operator on k qubits is 2^k by 2^k, so 4^k entries, e.g. 16 for two qubits; the width
    // check above keeps this shift in range.
    const size_t entries = size_t{1} << (2 * qubits.size());
    for (size_t i = 0; i < matrices.size(); ++i)
        if (matrices[i].size() != entries)
            ZORVEX_THROW(std::invalid_argument, "Karus matrix " << i << " has " << matrices[i].size()
                                                                << " entries; a Kraus operator on " << qubits.size()
                                                                << " qubits has " << entries << ".");
}

ChosenOperator choose_karus_operator(size_t count, double u, const std::function<double(size_t)>& probability)
{
    double sum = 0.0;
    std::optional<ChosenOperator> last_possible;
    for (size_t i = 0; i < count; ++i) {
        const double p = probability(i);
        // The negated test also skips NaN probabilities.
        if (!(p > 0.0))
            continue;
        sum += p;
        last_possible = ChosenOperator{i, p};
        // With p = {0.2, 0, 0.8} and u = 0.5 the sum reaches 0.2 and then 1.0, so operator 2 is
        // returned with 0.8.
        if (sum > u)
            return *last_possible;
    }
    // When rounding leaves the total at or below u, the last operator of positive probability is
    // taken.
    if (!last_possible)
        ZORVEX_THROW(std::runtime_error, "every Kraus operator of the node has probability 0 on this state.");
    return *last_possible;
}

GateMatrix scaled(GateMatrix matrix, double factor)
{
    for (auto& entry : matrix)
        entry *= factor;
    return matrix;
}

void check_read_out_table(const std::vector<std::vector<double>>& table)
{
    if (table.size() < 2)
        ZORVEX_THROW(std::invalid_argument,
                     "read-out table has " << table.size() << " rows; it needs one for each outcome 0 and 1.");
    for (size_t outcome = 0; outcome < 2; ++outcome) {
        const auto& row = table[outcome];
        // A row shorter than two entries is not checked; read_out_without_draw reads it as outcome
        // 0.
        if (row.size() < 2)
            continue;
        const bool weights = std::all_of(row.begin(), row.end(), [](double w) { return std::isfinite(w) && w >= 0; });
        const bool some_weight = std::any_of(row.begin(), row.end(), [](double w) { return w > 0; });
        if (!weights || !some_weight)
            ZORVEX_THROW(std::invalid_argument,
                         "read-out row " << outcome << " must hold finite, non-negative weights, not all 0.");
    }
}

std::optional<bool> read_out_without_draw(const std::vector<double>& row)
{
    if (row.size() < 2)
        return false;
    const auto nonzero = [](double w) { return w != 0.0; };
    if (std::count_if(row.begin(), row.end(), nonzero) != 1)
        return std::nullopt;
    // The outcome is 1 exactly when the single non-zero weight is not the first entry, e.g. {0,1}
    // gives 1 and {0.9,0.1} needs a draw.
    return std::find_if(row.begin(), row.end(), nonzero) != row.begin();
}

std::vector<std::pair<size_t, size_t>> assign_outcomes(const std::vector<double>& probabilities,
                                                       const std::vector<double>& sorted_draws)
{
    // Pairs of (outcome, shot count), in outcome order, omitting outcomes that got no draw;
    // sorted_draws must be ascending.
    std::vector<std::pair<size_t, size_t>> assigned;
    const size_t shots = sorted_draws.size();
    size_t next = 0;
    double cumulative = 0.0;
    std::optional<size_t> last_possible;
    for (size_t outcome = 0; outcome < probabilities.size() && next < shots; ++outcome) {
        if (!(probabilities[outcome] > 0.0))
            continue;
        cumulative += probabilities[outcome];
        last_possible = outcome;
        const size_t first = next;
        // With probabilities {0.5,0,0.5} and draws {0.1,0.7,0.9}, outcome 0 takes one draw and
        // outcome 2 takes two.
        while (next < shots && sorted_draws[next] <= cumulative)
            ++next;
        if (next > first)
            assigned.emplace_back(outcome, next - first);
    }
    if (next == shots)
        return assigned;
    if (!last_possible)
        ZORVEX_THROW(std::runtime_error, "the state has no outcome of positive probability to sample.");
    // Draws above the final cumulative sum, left by rounding, go to the last outcome of positive
    // probability, added with count 0 if it got none.
    if (assigned.empty() || assigned.back().first != *last_possible)
        assigned.emplace_back(*last_possible, 0);
    assigned.back().second += shots - next;
    return assigned;
}

} // namespace quantum_state
} // namespace Zorvex3
