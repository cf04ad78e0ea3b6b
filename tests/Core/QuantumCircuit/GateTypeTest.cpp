/*
 * Pins down the gate and noise name tables, the mapping between singly controlled kinds and their
 * bases, and the default print options. Gate names and kinds map one to one, except that RPHI is
 * also reached through "RPhi", so the name table holds one more entry than the kind table. Lookups
 * are exact and case sensitive, and at() throws std::out_of_range for an integer that has no
 * entry.
 */
#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/Noise/NoiseType.h"
#include "Core/QuantumCircuit/ZorvexOptions.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;

TEST(GateNameTables, SizesAndTheOneExtraName)
{
    EXPECT_EQ(gate_type_to_name.size(), 43u);
    EXPECT_EQ(gate_name_to_type.size(), 44u);
    // Every name except the "RPhi" alias round-trips through the kind table.
    for (const auto& [name, kind] : gate_name_to_type) {
        if (name != "RPhi") {
            EXPECT_EQ(gate_type_to_name.at(kind), name);
        }
    }
    EXPECT_EQ(gate_type_to_name.at(RPHI), "RPHI");
    EXPECT_EQ(gate_name_to_type.at("RPHI"), RPHI);
    EXPECT_EQ(gate_name_to_type.at("RPhi"), RPHI);
}

TEST(GateNameTables, ExactCaseSensitiveLookups)
{
    EXPECT_EQ(gate_name_to_type.at("Measure"), Measure);
    for (const char* absent : {"MEASURE", "measure", "rx", "CX"})
        EXPECT_EQ(gate_name_to_type.count(absent), 0u) << absent;
    // These integer values have no entry in the kind-to-name table.
    for (int absent : {14, 40, 54, 59})
        EXPECT_THROW(gate_type_to_name.at(static_cast<GateType>(absent)), std::out_of_range) << absent;
    EXPECT_EQ(gate_type_to_name.at(GATE_NOP), "GATE_NOP");
    EXPECT_EQ(gate_type_to_name.at(TOFFOLI), "TOFFOLI");
    EXPECT_EQ(static_cast<int>(IDLE), 58);
}

TEST(GateType, SinglyControlledKindsMapToTheirBase)
{
    EXPECT_EQ(controlled_kind_base(40), Y);
    EXPECT_EQ(controlled_kind_base(47), 14);
    EXPECT_EQ(controlled_kind_base(51), RPHI);
    EXPECT_EQ(controlled_kind_base(54), U3);
    // Each kind from 40 to 54 maps to a base kind and back to itself.
    for (int kind = 40; kind <= 54; ++kind)
        EXPECT_EQ(singly_controlled_kind(controlled_kind_base(kind)), kind);
    // Kinds that have no singly controlled form, CNOT among them, give GATE_UNDEFINED.
    for (GateType named : {X, Z, P, U4, CNOT})
        EXPECT_EQ(singly_controlled_kind(named), GATE_UNDEFINED) << named;
}

TEST(NoiseNames, ExactSpellings)
{
    const char* expected[] = {"BITFLIP_KRAUS_OPERATOR",     "BIT_PHASE_FLIP_OPRATOR",   "DAMPING_KRAUS_OPERATOR",
                              "DECOHERENCE_KRAUS_OPERATOR", "DEPHASING_KRAUS_OPERATOR", "DEPOLARIZING_KRAUS_OPERATOR",
                              "PHASE_DAMPING_OPRATOR"};
    ASSERT_EQ(noise_model_to_name.size(), 7u);
    // Spellings are compared exactly as stored, for enum values 0 through 6 in order.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(noise_model_to_name.at(static_cast<NOISE_MODEL>(i)), expected[i]);
}

TEST(ZorvexOptions, DefaultsAtLoad)
{
    const std::unordered_map<std::string, int> expected = {{"precision", 8}, {"param_show", 1}, {"linewidth", 120}};
    // Read before any test changes the options.
    EXPECT_EQ(ZorvexOptions::cout_options, expected);
}

} // namespace
