#pragma once
// The table of gate equivalences that basis translation works from, and the
// search for rule chains through it.
//
// A rule rewrites one gate of its source kind into a list of gates whose kinds
// all lie in the rule's basis. The search trusts the basis and never looks at
// what a rule actually returns. Rules read a gate's kind, qubits (controls
// first, then targets) and parameters, never its dagger flag: whoever applies
// them daggers and reverses the output of a daggered gate.
//
// A library is filled once and then only read, so any number of searches may
// run on one library at once; rules and chain steps keep no state and run on
// several threads at once.
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

using GateKindSet = std::unordered_set<GateType>;
using RewriteRule = std::function<std::vector<QGate>(const QGate&)>;
/// (basis, rule): the basis names every kind the rule can emit.
using EquivalenceRule = std::pair<GateKindSet, RewriteRule>;

/// XOR of the kinds' values, so a set hashes alike in any insertion order.
struct Hasher {
    size_t operator()(const GateKindSet& kinds) const;
};

/// Set equality.
struct LibraryNodeEqual {
    bool operator()(const GateKindSet& a, const GateKindSet& b) const;
};

/// One step of a rule chain: every gate of one kind in the list is replaced,
/// in place, by its rule's output; every other gate is copied unchanged.
using ChainStep = std::function<std::vector<QGate>(const std::vector<QGate>&)>;
using RuleChain = std::vector<ChainStep>;
/// A chain per gate kind; a kind without an entry is translated by no step.
using RuleChains = std::unordered_map<GateType, RuleChain>;

class EquivalenceLibrary {
public:
    using RuleTable = std::unordered_map<GateKindSet, std::vector<EquivalenceRule>, Hasher, LibraryNodeEqual>;

    /// Appends (basis, rule) to the rules of `source`; no duplicate check.
    void add_equivalence(GateType source, GateKindSet basis, RewriteRule rule);

    /// A fresh library holding the 62 standard rules, in their table order.
    static EquivalenceLibrary get_std_library();

    /// A chain per present kind that ends in basic kinds only. A kind that is
    /// already basic, or whose chain is empty, gets no entry. Throws
    /// std::runtime_error "Cannot convert to the current basic gates" when a
    /// present kind has no chain, and "gate type<NAME> cannot convert to the
    /// current basic gates" when the search meets a kind that is not basic and
    /// has no rule at all.
    RuleChains basic_search(GateKindSet present, std::vector<GateType> basic) const;

    /// The rules of one source kind in the order they were added; nullptr
    /// when the kind has none.
    const std::vector<EquivalenceRule>* rules_of(GateType source) const;

    /// Keyed by the one-element set {source kind}.
    RuleTable m_rules;
};

/// The gates one gate becomes through the chains: the gate itself when its
/// kind has no chain; otherwise each step of its chain in order, starting from
/// [gate]. A daggered gate's result is reversed with every dagger flag flipped.
std::vector<QGate> apply_rule_chain(const RuleChains& chains, const QGate& gate);

/// Kept for the exported interface; nothing in the framework reads them.
extern const std::set<GateType> support_set;
extern const std::set<GateType> merge_set;

} // namespace Zorvex3

/// The rules found for the kinds on the current search path, in depth-first
/// pre-order: a kind's rule first, then the rules for the kinds it produces.
using RulePath = std::vector<std::pair<Zorvex3::GateType, Zorvex3::RewriteRule>>;
/// Which kind sets lie on the current recursion path.
using VisitedMap = std::unordered_map<Zorvex3::GateKindSet, bool, Zorvex3::Hasher, Zorvex3::LibraryNodeEqual>;
/// Rules by score, highest first; equal scores keep the rules' order.
using ScoreMap = std::multimap<size_t, Zorvex3::EquivalenceRule, std::greater<size_t>>;

/// Whether every kind of `current` is basic or reaches basic kinds through
/// rules whose basis is not on the recursion path; the rules found are
/// appended to `path`. Kinds are visited in ascending kind value. On false
/// the path may keep the steps of kinds handled before the failing one; the
/// caller cuts it back.
bool dfs(const Zorvex3::EquivalenceLibrary& library, const Zorvex3::GateKindSet& current,
         const Zorvex3::GateKindSet& basic, VisitedMap& visited, RulePath& path);

/// Each rule scores 100 per basic CNOT, CP or CZ in its basis and 1 per other
/// basic kind in it.
ScoreMap calculate_score(const std::vector<Zorvex3::EquivalenceRule>& rules, const Zorvex3::GateKindSet& basic);
