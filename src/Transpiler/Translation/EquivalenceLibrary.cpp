// The equivalence library and its standard table of rewrite rules.
#include "Transpiler/Translation/EquivalenceLibrary.h"

#include <initializer_list>

#include "Transpiler/Translation/TranslationRules.h"

namespace Zorvex3 {

// XOR of the kinds does not depend on the order in which the set is iterated. This matches
// LibraryNodeEqual, which compares members rather than order, and sets whose hashes collide are
// told apart by that equality.
size_t Hasher::operator()(const GateKindSet& kinds) const
{
    size_t hash = 0;
    for (const GateType kind : kinds)
        hash ^= static_cast<size_t>(kind);
    return hash;
}

// Equal size plus every member of a being found in b means the two sets hold the same members,
// since a set holds each kind once.
bool LibraryNodeEqual::operator()(const GateKindSet& a, const GateKindSet& b) const
{
    // Different sizes settle inequality at once, without any member lookups.
    if (a.size() != b.size())
        return false;
    for (const GateType kind : a)
        if (b.count(kind) == 0)
            return false;
    return true;
}

// Rules are keyed by a one-kind set holding the source and are appended in call order. A repeated
// source, even with the same basis, adds another rule rather than replacing one.
void EquivalenceLibrary::add_equivalence(GateType source, GateKindSet basis, RewriteRule rule)
{
    m_rules[GateKindSet{source}].emplace_back(std::move(basis), std::move(rule));
}

// This returns nullptr for a source with no rules. Otherwise the pointer refers to the library's
// own list, in the order add_equivalence received the rules.
const std::vector<EquivalenceRule>* EquivalenceLibrary::rules_of(GateType source) const
{
    // The key is built exactly as in add_equivalence, so Hasher and LibraryNodeEqual find the same
    // entry.
    const auto found = m_rules.find(GateKindSet{source});
    return found == m_rules.end() ? nullptr : &found->second;
}

namespace {

using RuleFunction = GateList (*)(const QGate&);

// One row of the standard table, holding a source kind, the basis kind set it is listed under, and
// the function that rewrites one gate of the source kind.
struct StandardRule {
    GateType source;
    std::initializer_list<GateType> basis;
    RuleFunction rule;
};

// This is constexpr so the table below can call it in a constant expression, which also requires
// singly_controlled_kind to be usable there.
constexpr GateType controlled(GateType base)
{
    return singly_controlled_kind(base);
}

/// The standard rules in table order; per source kind this order is the
/// order in which the search tries rules of equal score. Constant data, so
/// pass objects built while the module loads may read it.
constexpr StandardRule standard_rules[] = {
    {U3, {RZ, RX}, translate_u3_to_rx_rz},                       // 1
    {U3, {U4}, translate_u3_to_u4},                              // 2
    {H, {RZ, X1}, translate_h_to_RZ_X1},                         // 3
    {S, {RZ}, translate_s_to_RZ},                                // 4
    {T, {RZ}, translate_t_to_RZ},                                // 5
    {P, {RZ}, translate_p_to_RZ},                                // 6
    {X, {X1}, translate_x_to_x1},                                // 7
    {Y, {RZ, X1}, translate_y_to_x1_rz},                         // 8
    {Z, {RZ}, translate_z_to_rz},                                // 9
    {I, {U1}, translate_i_to_u1},                                // 10
    {U3, {RPHI, RZ}, translate_u3_to_rphi_rz},                   // 11
    {Y1, {RZ, X1}, translate_y1_to_rz_x1},                       // 12
    {Z1, {RZ}, translate_z1_to_rz},                              // 13
    {RX, {RZ, X1}, translate_rx_to_rz_x1},                       // 14
    {RY, {RZ, X1}, translate_ry_to_rz_x1},                       // 15
    {RPHI, {U3}, translate_rphi_to_u3},                          // 16
    {RZ, {U1}, translate_rz_to_u1},                              // 17
    {Z, {U1}, translate_z_to_u1},                                // 18
    {T, {U1}, translate_t_to_u1},                                // 19
    {P, {U1}, translate_p_to_u1},                                // 20
    {S, {U1}, translate_s_to_u1},                                // 21
    {U1, {U3}, translate_u1_to_u3},                              // 22
    {U2, {U3}, translate_u2_to_u3},                              // 23
    {U4, {U3}, translate_u4_to_u3},                              // 24
    {Y, {U3}, translate_y_to_u3},                                // 25
    {RY, {U3}, translate_ry_to_u3},                              // 26
    {X, {U3}, translate_x_to_u3},                                // 27
    {RX, {U3}, translate_rx_to_u3},                              // 28
    {H, {U2}, translate_h_to_u2},                                // 29
    {X, {RX}, translate_x_to_rx},                                // 30
    {X1, {RX}, translate_x1_to_rx},                              // 31
    {Y, {RY}, translate_y_to_ry},                                // 32
    {H, {RX, RY}, translate_h_to_rx_ry},                         // 33
    {controlled(H), {CNOT, H, P}, translate_ch_to_cx_h_p},       // 34
    {controlled(U1), {CNOT, U1}, translate_cu1_to_cx_u1},        // 35
    {controlled(U2), {CNOT, U1, U3}, translate_cu2_to_cx_u1_u3}, // 36
    {controlled(U3), {CNOT, U1, U3}, translate_cu3_to_cx_u1_u3}, // 37
    {CU, {CNOT, P, U3}, translate_cu4_to_cx_p_u3},               // 38
    {CP, {CNOT, P}, translate_cp_to_cx_p},                       // 39
    {controlled(T), {CNOT, P}, translate_cp_to_cx_p},            // 40
    {controlled(S), {CNOT, P}, translate_cp_to_cx_p},            // 41
    {controlled(Y), {CNOT, P}, translate_cy_to_cx_p},            // 42
    {CZ, {CNOT, H}, translate_cz_to_cx_h},                       // 43
    {controlled(RX), {CNOT, U1, U3}, translate_crx_to_cx_u1_u3}, // 44
    {controlled(X1), {CNOT, U1, U3}, translate_crx_to_cx_u1_u3}, // 45
    {controlled(RY), {CNOT, RY}, translate_cry_to_cx_ry},        // 46
    {controlled(Y1), {CNOT, RY}, translate_cry_to_cx_ry},        // 47
    {controlled(RZ), {CNOT, RZ}, translate_crz_to_cx_rz},        // 48
    {controlled(Z1), {CNOT, RZ}, translate_crz_to_cx_rz},        // 49
    {controlled(RPHI), {ORACLE}, translate_crphi_to_oracle},     // 50
    {RXX, {CNOT, RZ, H}, translate_rxx_to_cx_rz_h},              // 51
    {RYY, {CNOT, RX, RZ}, translate_ryy_to_cx_rx_rz},            // 52
    {RZX, {CNOT, RZ, H}, translate_rzx_to_cx_rz_h},              // 53
    {RZZ, {CNOT, RZ}, translate_rzz_to_cx_rz},                   // 54
    {MS, {CZ, U3}, translate_ms_to_cz_u3},                       // 55
    {CZ, {MS, RPHI}, translate_cz_to_ms_u3},                     // 56
    {ISWAP, {CNOT, S, H}, translate_iswap_to_cx_s_h},            // 57
    {SQISWAP, {CZ, RZ, X1}, translate_sqiswap_to_cz_rz_x1},      // 58
    {SWAP, {CNOT}, translate_swap_to_cx},                        // 59
    {CNOT, {CZ, RZ, X1}, translate_cx_to_cz_rz_x1},              // 60
    {CNOT, {CP, U3}, translate_cx_to_cp_u3},                     // 61
    {ORACLE, {CZ, U4}, translate_oracle_to_cz_u4},               // 62
};

} // namespace

// Each call builds a fresh library, filled in table order. So U3 holds rules 1, 2 and 11 in that
// order, X holds 7, 27 and 30, CZ holds 43 then 56, and CNOT holds 60 then 61. Several rows share
// one function, such as translate_cp_to_cx_p for CP and the controlled T and S kinds.
EquivalenceLibrary EquivalenceLibrary::get_std_library()
{
    EquivalenceLibrary library;
    for (const auto& row : standard_rules)
        library.add_equivalence(row.source, GateKindSet(row.basis), row.rule);
    return library;
}

// Both are std::set, so iterating either one yields the kinds in enum order, not the order listed
// here. They share RX, RY, RZ, P and U1, and differ in H, X, Y, Z against X1, Y1, Z1.
const std::set<GateType> support_set = {H, X, Y, Z, RX, RY, RZ, P, U1};
const std::set<GateType> merge_set = {X1, Y1, Z1, RX, RY, RZ, P, U1};

} // namespace Zorvex3
