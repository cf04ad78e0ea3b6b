/*
 * Tests how DrawPicture joins rows and splits long pictures. merge lays an upper text row over a
 * lower one, character by character. The Wrapping tests set the linewidth option, print H, X or Z
 * layers and compare the text against pictures split into segments; every segment but the last
 * ends in '>'. A DisplayOptionsGuard lives in the fixture around those option writes. The last
 * test builds two wires, appends the time-sequence line and reads back the rows of each wire's
 * last piece.
 */
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/DrawPicture.h"
#include "support/CircuitBuilders.h"
#include "support/PictureText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::picture_text;
using tavrin_test::printed;

// merge writes its result into lower, so the helper takes lower by value and returns that copy.
std::string merged(const std::string& upper, std::string lower)
{
    DrawPicture::merge(upper, lower);
    return lower;
}

TEST(Merge, UpperRowOverLowerRow)
{
    struct Case {
        std::string upper, lower, result;
    };
    // Each case is {upper, lower, result}. For example, "└" over "┐" gives "┼", because the upper
    // piece's lines join the lower piece's lines into a cross. A blank meeting "!" gives a blank
    // on either row, while a box line meeting "!" keeps the box line.
    const Case cases[] = {
        {"└─┘", "┌─┐", "├─┤"},
        {"─┘", "─┐", "─┤"},
        {"!", " ", " "},
        {":", "X", "@"},
        // blanks give way to what is on the other row
        {"  ", "┌┐", "┌┐"},
        {"└┘", "  ", "└┘"},
        {" ", "!", " "},
        {"!", "!", "!"},
        {":", ":", ":"},
        {":", " ", ":"},
        {">", ">", ">"},
        // box lines meeting each other or a connector
        {"└", "┐", "┼"},
        {"└", "─", "┴"},
        {"─", "┌", "┬"},
        {"─", "┐", "┬"},
        {"─", "!", "─"},
        {"!", "─", "─"},
        {"│", "┴", "┴"},
        {"┬", "│", "┬"},
        {"╥", "║", "╥"},
        {"┘", "┌", "┼"},
        {"┘", "─", "┴"},
        {"─", "┴", "@"},
        // a name written between two wires is copied through
        {"│     │", "│  U  │", "│  U  │"},
        {"│        │", "│  CNOT  │", "│  CNOT  │"},
        // the longer row's rest is kept
        {"   └─┘", "   ", "   └─┘"},
        {"   ", "     ┌┐", "     ┌┐"},
        {"", "┌─┐", "┌─┐"},
        {"└─┘", "", "└─┘"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged(c.upper, c.lower), c.result) << "\"" << c.upper << "\" over \"" << c.lower << "\"";
}

class Wrapping : public ::testing::Test {
protected:
    /// Six layers of H on qubit 0.
    static QProg six_layers()
    {
        // Every H acts on qubit 0, so each one is a layer of its own. The label "q_0:  |0>─" takes
        // 10 columns and each layer takes 4, so six layers end at 34.
        QProg prog;
        for (int i = 0; i < 6; ++i)
            prog << make_gate(H, {0});
        return prog;
    }
    // Lives for each test, around its writes to cout_options["linewidth"].
    tavrin_test::DisplayOptionsGuard m_options;
};

TEST_F(Wrapping, NarrowWidthClosesASegmentAndTheLastThreeLayersStay)
{
    // Continuation segments drop the label's trailing '─' and the classical row's '═', so their
    // wire starts at column 9, not 10.
    ZorvexOptions::cout_options["linewidth"] = 20;
    // The third layer's separator brings the wire to 22 columns; the last three
    // layers end at 21 but never start a segment.
    const auto expected = picture_text({
        {
            "          ┌─┐ ┌─┐ ┌─┐ >",
            "q_0:  |0>─┤H├ ┤H├ ┤H├ >",
            "          └─┘ └─┘ └─┘ >",
            " c :   / ═",
            "          ",
        },
        {
            "         ┌─┐ ┌─┐ ┌─┐ ",
            "q_0:  |0>┤H├ ┤H├ ┤H├ ",
            "         └─┘ └─┘ └─┘ ",
            " c :   / ",
            "         ",
        },
    });
    EXPECT_EQ(printed(six_layers()), expected);
}

TEST_F(Wrapping, ZeroNegativeOrAmpleWidthKeepsOneSegment)
{
    const auto expected = picture_text({{
        "          ┌─┐ ┌─┐ ┌─┐ ┌─┐ ┌─┐ ┌─┐ ",
        "q_0:  |0>─┤H├ ┤H├ ┤H├ ┤H├ ┤H├ ┤H├ ",
        "          └─┘ └─┘ └─┘ └─┘ └─┘ └─┘ ",
        " c :   / ═",
        "          ",
    }});
    // 34 is exactly the picture's length (10 + 6 × 4), so a width equal to the length still gives
    // one segment.
    for (const int width : {0, -1, 34, 120}) {
        ZorvexOptions::cout_options["linewidth"] = width;
        EXPECT_EQ(printed(six_layers()), expected) << "linewidth " << width;
    }
}

TEST_F(Wrapping, EverySegmentOfAWireStartsWithItsLabel)
{
    // Each X and Z pair shares a layer, with "├─┤" joining the two boxes. Even one layer runs past
    // 12: 10 + 4 = 14 in the first segment, and 9 + 4 = 13 in the second.
    ZorvexOptions::cout_options["linewidth"] = 12;
    QProg prog;
    for (int i = 0; i < 5; ++i)
        prog << make_gate(X, {1}) << make_gate(Z, {0});
    // Two segments close after the first and second layer; the last three stay.
    const auto expected = picture_text({
        {
            "          ┌─┐ >",
            "q_0:  |0>─┤Z├ >",
            "          ├─┤ >",
            "q_1:  |0>─┤X├ >",
            "          └─┘ >",
            " c :   / ═",
            "          ",
        },
        {
            "         ┌─┐ >",
            "q_0:  |0>┤Z├ >",
            "         ├─┤ >",
            "q_1:  |0>┤X├ >",
            "         └─┘ >",
            " c :   / ",
            "         ",
        },
        {
            "         ┌─┐ ┌─┐ ┌─┐ ",
            "q_0:  |0>┤Z├ ┤Z├ ┤Z├ ",
            "         ├─┤ ├─┤ ├─┤ ",
            "q_1:  |0>┤X├ ┤X├ ┤X├ ",
            "         └─┘ └─┘ └─┘ ",
            " c :   / ",
            "         ",
        },
    });
    EXPECT_EQ(printed(prog), expected);
}

TEST(TimeSequenceLine, ValueOnTheFirstWireMarksOnTheOthers)
{
    QProg prog;
    prog << make_gate(H, {0}) << make_gate(H, {1});
    DrawPicture picture(prog, {{"all", 1}}, 0);
    // The value 12 fills two columns of the first wire's top row, so that wire reaches column 12.
    // The second wire only gets a one-column ':' mark and ends at 11.
    picture.set_time_sequence(12);
    picture.init({0, 1}, {});
    picture.append_time_sequence_line();
    // The time-sequence pieces are read from the back of each wire's list of pieces.
    const auto& first = *picture.quantum_wires().at(0).back();
    const auto& second = *picture.quantum_wires().at(1).back();
    EXPECT_EQ(first.getTopLine(), "          12");
    EXPECT_EQ(first.getMidLine(), "q_0:  |0>─:─");
    EXPECT_EQ(first.getBotLine(), "          : ");
    EXPECT_EQ(first.getWireLength(), 12);
    EXPECT_EQ(second.getTopLine(), "          :");
    EXPECT_EQ(second.getMidLine(), "q_1:  |0>─:");
    EXPECT_EQ(second.getBotLine(), "          :");
}

} // namespace
