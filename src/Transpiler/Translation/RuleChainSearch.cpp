// The search for rule chains: a depth-first walk over gate-kind sets, where a
// rule leads from its source kind to its basis and every kind of that basis
// that is not basic must again be reached through a rule.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "Transpiler/Translation/EquivalenceLibrary.h"

using namespace Zorvex3;

namespace {

/// The kinds of a set in ascending value: one fixed visiting order, whatever
/// order the set was built in.
std::vector<GateType> ascending_kinds(const GateKindSet& kinds)
{
    std::vector<GateType> sorted(kinds.begin(), kinds.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool all_basic(const GateKindSet& kinds, const GateKindSet& basic)
{
    return std::all_of(kinds.begin(), kinds.end(), [&](GateType kind) { return basic.count(kind) != 0; });
}

[[noreturn]] void refuse_kind_without_rules(GateType kind)
{
    // A kind without a name (14, 40 to 54) fails in the name lookup itself.
    throw std::runtime_error("gate type" + gate_type_to_name.at(kind) + " cannot convert to the current basic gates");
}

using RuleFunction = std::vector<QGate> (*)(const QGate&);

/// Two rules are the same when both hold the same plain function; other
/// callables are never taken for one another.
bool same_rule(const RewriteRule& a, const RewriteRule& b)
{
    const auto* fa = a.target<RuleFunction>();
    const auto* fb = b.target<RuleFunction>();
    return fa != nullptr && fb != nullptr && *fa == *fb;
}

/// Keeps the last occurrence of each repeated (kind, rule) step, so a step
/// runs once, at the latest point the search needed it.
RulePath without_repeated_steps(const RulePath& path)
{
    RulePath kept;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto repeats_later =
            std::any_of(path.begin() + static_cast<std::ptrdiff_t>(i) + 1, path.end(), [&](const auto& later) {
                return later.first == path[i].first && same_rule(later.second, path[i].second);
            });
        if (!repeats_later)
            kept.push_back(path[i]);
    }
    return kept;
}

/// Rewrites every gate of one kind in a list by its rule; gates the rule
/// makes are not revisited by the same step.
struct KindRewriteStep {
    GateType kind;
    RewriteRule rule;

    std::vector<QGate> operator()(const std::vector<QGate>& gates) const
    {
        std::vector<QGate> result;
        result.reserve(3 * gates.size());
        for (const auto& gate : gates) {
            if (gate.gate_type() != kind) {
                result.push_back(gate);
                continue;
            }
            auto rewritten = rule(gate);
            std::move(rewritten.begin(), rewritten.end(), std::back_inserter(result));
        }
        return result;
    }

    /// The same on a list the caller owns: a list without the kind is left
    /// as it is, and the other gates move instead of being copied.
    void apply_in_place(std::vector<QGate>& gates) const
    {
        const auto of_kind = [this](const QGate& gate) { return gate.gate_type() == kind; };
        if (std::none_of(gates.begin(), gates.end(), of_kind))
            return;
        std::vector<QGate> result;
        result.reserve(3 * gates.size());
        for (auto& gate : gates) {
            if (!of_kind(gate)) {
                result.push_back(std::move(gate));
                continue;
            }
            auto rewritten = rule(gate);
            std::move(rewritten.begin(), rewritten.end(), std::back_inserter(result));
        }
        gates = std::move(result);
    }
};

} // namespace

ScoreMap calculate_score(const std::vector<EquivalenceRule>& rules, const GateKindSet& basic)
{
    ScoreMap scores;
    for (const auto& rule : rules) {
        size_t score = 0;
        for (const GateType kind : rule.first) {
            if (basic.count(kind) == 0)
                continue;
            // A rule that lands on the chip's own two-qubit gate is worth far
            // more than any count of basic one-qubit kinds.
            score += (kind == CNOT || kind == CP || kind == CZ) ? 100 : 1;
        }
        scores.emplace(score, rule); // after the rules of equal score
    }
    return scores;
}

bool dfs(const EquivalenceLibrary& library, const GateKindSet& current, const GateKindSet& basic, VisitedMap& visited,
         RulePath& path)
{
    visited[current] = true;
    if (all_basic(current, basic)) {
        visited[current] = false;
        return true;
    }
    bool result = true;
    for (const GateType kind : ascending_kinds(current)) {
        if (basic.count(kind) != 0)
            continue;
        const auto* rules = library.rules_of(kind);
        if (rules == nullptr)
            refuse_kind_without_rules(kind);
        const size_t saved = path.size();
        bool reached = false;
        for (const auto& scored : calculate_score(*rules, basic)) {
            const EquivalenceRule& rule = scored.second;
            const auto on_path = visited.find(rule.first);
            if (on_path != visited.end() && on_path->second)
                continue;
            path.emplace_back(kind, rule.second);
            if (dfs(library, rule.first, basic, visited, path)) {
                reached = true;
                break;
            }
            path.resize(saved);
        }
        if (!reached)
            result = false;
    }
    visited[current] = false;
    return result;
}

namespace Zorvex3 {

RuleChains EquivalenceLibrary::basic_search(GateKindSet present, std::vector<GateType> basic) const
{
    const GateKindSet basic_set(basic.begin(), basic.end());
    RuleChains chains;
    for (const GateType kind : ascending_kinds(present)) {
        VisitedMap visited;
        RulePath path;
        if (!dfs(*this, GateKindSet{kind}, basic_set, visited, path))
            throw std::runtime_error("Cannot convert to the current basic gates");
        if (path.empty())
            continue;
        RuleChain& chain = chains[kind];
        for (auto& [step_kind, rule] : without_repeated_steps(path))
            chain.emplace_back(KindRewriteStep{step_kind, std::move(rule)});
    }
    return chains;
}

std::vector<QGate> apply_rule_chain(const RuleChains& chains, const QGate& gate)
{
    const auto found = chains.find(gate.gate_type());
    if (found == chains.end() || found->second.empty())
        return {gate};
    std::vector<QGate> gates{gate};
    for (const auto& step : found->second) {
        // The steps the search made are applied without copying the list.
        if (const auto* rewrite = step.target<KindRewriteStep>())
            rewrite->apply_in_place(gates);
        else
            gates = step(gates);
    }
    if (gate.is_dagger()) {
        for (auto& rewritten : gates)
            rewritten.dagger_in_place();
        std::reverse(gates.begin(), gates.end());
    }
    return gates;
}

} // namespace Zorvex3
