#pragma once
// Gate kinds and the two name tables shared by the whole framework.
// The numeric values are fixed: matrices, engines and the transpiler select
// their behaviour by them.
#include <map>
#include <string>

namespace Zorvex3 {

enum GateType : int {
    GATE_NOP = 0,
    GATE_UNDEFINED = 1,
    P0 = 2,
    P1 = 3,
    I = 4,
    X = 5,
    Y = 6,
    Z = 7,
    X1 = 8,
    Y1 = 9,
    Z1 = 10,
    H = 11,
    T = 12,
    S = 13,
    // 14 has no name and no matrix.
    P = 15,
    RX = 16,
    RY = 17,
    RZ = 18,
    RPHI = 19,
    U1 = 20,
    U2 = 21,
    U3 = 22,
    U4 = 23,
    P00 = 24,
    P11 = 25,
    CNOT = 26,
    CZ = 27,
    CU = 28,
    CP = 29,
    MS = 30,
    RYY = 31,
    RXX = 32,
    RZZ = 33,
    RZX = 34,
    ISWAP = 35,
    SQISWAP = 36,
    SWAP = 37,
    ORACLE = 38,
    TOFFOLI = 39,
    // 40 to 54: unnamed singly-controlled forms of one-qubit kinds, produced by
    // basis translation only (see controlled_kind_base).
    BARRIER = 55,
    Measure = 56,
    ECHO = 57,
    IDLE = 58,
};

/// First and last value of the unnamed singly-controlled one-qubit kinds.
constexpr int FIRST_SINGLY_CONTROLLED_KIND = 40;
constexpr int LAST_SINGLY_CONTROLLED_KIND = 54;

/// The one-qubit kind that a singly-controlled kind (40 to 54) controls.
constexpr GateType controlled_kind_base(int kind)
{
    constexpr int base[] = {6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22};
    return static_cast<GateType>(base[kind - FIRST_SINGLY_CONTROLLED_KIND]);
}

/// The singly-controlled kind (40 to 54) of a one-qubit kind, or
/// GATE_UNDEFINED for a kind that has none (X, Z, P and U4 with one control
/// are the named CNOT, CZ, CP and CU instead).
constexpr GateType singly_controlled_kind(GateType base)
{
    for (int kind = FIRST_SINGLY_CONTROLLED_KIND; kind <= LAST_SINGLY_CONTROLLED_KIND; ++kind)
        if (controlled_kind_base(kind) == base)
            return static_cast<GateType>(kind);
    return GATE_UNDEFINED;
}

inline const std::map<GateType, std::string> gate_type_to_name = {
    {GATE_NOP, "GATE_NOP"},
    {GATE_UNDEFINED, "GATE_UNDEFINED"},
    {P0, "P0"},
    {P1, "P1"},
    {I, "I"},
    {X, "X"},
    {Y, "Y"},
    {Z, "Z"},
    {X1, "X1"},
    {Y1, "Y1"},
    {Z1, "Z1"},
    {H, "H"},
    {T, "T"},
    {S, "S"},
    {P, "P"},
    {RX, "RX"},
    {RY, "RY"},
    {RZ, "RZ"},
    {RPHI, "RPHI"},
    {U1, "U1"},
    {U2, "U2"},
    {U3, "U3"},
    {U4, "U4"},
    {P00, "P00"},
    {P11, "P11"},
    {CNOT, "CNOT"},
    {CZ, "CZ"},
    {CU, "CU"},
    {CP, "CP"},
    {MS, "MS"},
    {RYY, "RYY"},
    {RXX, "RXX"},
    {RZZ, "RZZ"},
    {RZX, "RZX"},
    {ISWAP, "ISWAP"},
    {SQISWAP, "SQISWAP"},
    {SWAP, "SWAP"},
    {ORACLE, "ORACLE"},
    {TOFFOLI, "TOFFOLI"},
    {BARRIER, "BARRIER"},
    {Measure, "Measure"},
    {ECHO, "ECHO"},
    {IDLE, "IDLE"},
};

/// The exact inverse of gate_type_to_name, plus "RPhi" for RPHI.
inline const std::map<std::string, GateType> gate_name_to_type = [] {
    std::map<std::string, GateType> table;
    for (const auto& [kind, name] : gate_type_to_name)
        table.emplace(name, kind);
    table.emplace("RPhi", RPHI);
    return table;
}();

} // namespace Zorvex3
