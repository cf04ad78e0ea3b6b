#pragma once
// The subgraph search's time budget as tests run it: wide enough that a search
// never runs out of time on a loaded machine, so its result is repeatable.
#include <chrono>

#include "Transpiler/Layout/CouplingGraph.h"

namespace tavrin_test {

/// Puts `budget` in force while it lives; the designed 2 ms return with its end.
class ScopedMatchBudget {
public:
    explicit ScopedMatchBudget(std::chrono::nanoseconds budget = std::chrono::seconds(10))
    {
        Zorvex3::MatchBudget::set(budget);
    }
    ~ScopedMatchBudget() { Zorvex3::MatchBudget::reset(); }
    ScopedMatchBudget(const ScopedMatchBudget&) = delete;
    ScopedMatchBudget& operator=(const ScopedMatchBudget&) = delete;
};

} // namespace tavrin_test
