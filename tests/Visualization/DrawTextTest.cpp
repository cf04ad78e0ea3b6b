/*
 * Checks the text written when a program or circuit is streamed, under the options in
 * ZorvexOptions::cout_options. The StreamOutput fixture holds a DisplayOptionsGuard for each test,
 * since tests set or erase precision, linewidth and param_show. The cases cover a full picture
 * with a measurement, empty input, the stream's content around the picture, parameter display,
 * options missing from the map, and nested, daggered or controlled circuits.
 */
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/ZorvexOptions.h"
#include "support/CircuitBuilders.h"
#include "support/PictureText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::picture_text;
using tavrin_test::printed;

// Even an empty program draws the qubit 0 wire and the classical wire, with a blank line before
// and after the picture.
const std::string EMPTY_PICTURE = "\n"
                                  "          \n"
                                  "q_0:  |0>─\n"
                                  "          \n"
                                  " c :   / ═\n"
                                  "          \n"
                                  "\n";

class StreamOutput : public ::testing::Test {
protected:
    tavrin_test::DisplayOptionsGuard m_options;
};

TEST_F(StreamOutput, HadamardCnotMeasurement)
{
    QProg prog;
    // Each layer is followed by a space column. The measurement's bit 0 is written under "╩" on
    // the classical wire.
    prog << make_gate(H, {0}) << make_gate(CNOT, {0, 1}) << QMeasure(0, 0);
    const std::string expected = "\n"
                                 "          ┌─┐         ┌─┐ \n"
                                 "q_0:  |0>─┤H├ ───*── ─┤M├ \n"
                                 "          └─┘ ┌──┴─┐  └╥┘ \n"
                                 "q_1:  |0>──── ┤CNOT├ ──╫─ \n"
                                 "              └────┘   ║  \n"
                                 " c :   / ══════════════╩═\n"
                                 "                        0\n"
                                 "\n";
    EXPECT_EQ(printed(prog), expected);
    // Drawing reads the program and leaves it as it was.
    EXPECT_EQ(printed(prog), expected);
}

TEST_F(StreamOutput, EmptyProgramOrCircuitDrawsQubitZero)
{
    EXPECT_EQ(printed(QProg()), EMPTY_PICTURE);
    EXPECT_EQ(printed(QCircuit()), EMPTY_PICTURE);
}

TEST_F(StreamOutput, StreamKeepsWhatWasWrittenBefore)
{
    std::ostringstream out;
    // The picture is inserted between the surrounding text, with nothing before it overwritten.
    out << "before" << QProg() << "after";
    EXPECT_EQ(out.str(), "before" + EMPTY_PICTURE + "after");
}

TEST_F(StreamOutput, ParametersShownWithTheDefaults)
{
    QProg prog;
    // Expects π/2 shown with 8 decimals, giving a 14-character label inside the box.
    prog << make_gate(RX, {0}, {M_PI / 2});
    const auto expected = picture_text({{
        "          ┌──────────────┐ ",
        "q_0:  |0>─┤RX(1.57079633)├ ",
        "          └──────────────┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST_F(StreamOutput, ParamShowOffGivesBareNames)
{
    // With param_show at 0 both the parameters and the ".dag" suffix are left out.
    ZorvexOptions::cout_options["param_show"] = 0;
    QProg prog;
    prog << make_gate(RX, {0}, {M_PI / 2}).dagger();
    const auto expected = picture_text({{
        "          ┌──┐ ",
        "q_0:  |0>─┤RX├ ",
        "          └──┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST_F(StreamOutput, MissingOptionsReadAsZeroAndComeBack)
{
    auto& options = ZorvexOptions::cout_options;
    QProg prog;
    prog << make_gate(RX, {0}, {M_PI / 2}).dagger();

    // An erased option reads as 0 and is put back into the map with that value. Precision 0 rounds
    // π/2 to "2", and linewidth 0 still lets the picture be drawn.
    options.erase("precision");
    options.erase("linewidth");
    EXPECT_EQ(printed(prog), picture_text({{
                                 "          ┌─────────┐ ",
                                 "q_0:  |0>─┤RX(2).dag├ ",
                                 "          └─────────┘ ",
                                 " c :   / ═",
                                 "          ",
                             }}));
    EXPECT_EQ(options.at("precision"), 0);
    EXPECT_EQ(options.at("linewidth"), 0);

    // An erased param_show likewise reads as 0, which gives the bare name.
    options.erase("param_show");
    EXPECT_EQ(printed(prog), picture_text({{
                                 "          ┌──┐ ",
                                 "q_0:  |0>─┤RX├ ",
                                 "          └──┘ ",
                                 " c :   / ═",
                                 "          ",
                             }}));
    EXPECT_EQ(options.at("param_show"), 0);
}

TEST_F(StreamOutput, ProgramDrawsTheGatesOfItsNestedCircuits)
{
    QCircuit controlled;
    controlled << make_gate(X, {1});
    // control_in_place adds qubit 0 as a control, so the program draws X with a control mark on
    // q_0.
    controlled.control_in_place({0});
    QProg prog;
    prog << controlled;
    const auto expected = picture_text({{
        "              ",
        "q_0:  |0>──*─ ",
        "          ┌┴┐ ",
        "q_1:  |0>─┤X├ ",
        "          └─┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST_F(StreamOutput, CircuitDrawsItsGatesWithDaggerApplied)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(S, {1});
    // dagger_in_place marks every gate of the circuit, so each box shows ".dag".
    circuit.dagger_in_place();
    const auto expected = picture_text({{
        "          ┌─────┐ ",
        "q_0:  |0>─┤H.dag├ ",
        "          ├─────┤ ",
        "q_1:  |0>─┤S.dag├ ",
        "          └─────┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(circuit), expected);
}

TEST_F(StreamOutput, CircuitControlQubitRepeatedInItsListIsOneWire)
{
    QCircuit circuit;
    circuit << make_gate(H, {0});
    // The circuit lists its control qubit 1 before target 0. The control is drawn once, as "*" on
    // q_1, joined to the bottom of H's box.
    circuit.control_in_place({1});
    ASSERT_EQ(circuit.qubits(), (std::vector<size_t>{1, 0}));
    ASSERT_EQ(circuit.control_qubits(), (std::vector<size_t>{1}));
    const auto expected = picture_text({{
        "          ┌─┐ ",
        "q_0:  |0>─┤H├ ",
        "          └┬┘ ",
        "q_1:  |0>──*─ ",
        "              ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(circuit), expected);
}

} // namespace
