/*
 * Checks DrawPicture's wire setup. Wires follow qubit numbers in ascending order, and a long qubit
 * number widens its label. init makes one quantum wire per distinct qubit and one classical wire.
 * A picture with no quantum wire is refused by both draw_by_layer and present with the same
 * message.
 */
#include "Visualization/DrawPicture.h"
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/PictureText.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::picture_text;
using tavrin_test::printed;
using tavrin_test::thrown_text;

TEST(DrawPicture, WiresOrderedByQubitNumber)
{
    QProg prog;
    // H on qubit 5 is added before X on qubit 2, yet q_2 is drawn first. The boxes on adjacent
    // wires share the "├─┤" border.
    prog << make_gate(H, {5}) << make_gate(X, {2});
    const auto expected = picture_text({{
        "          ┌─┐ ",
        "q_2:  |0>─┤X├ ",
        "          ├─┤ ",
        "q_5:  |0>─┤H├ ",
        "          └─┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST(DrawPicture, LongQubitNumberWidensItsLabel)
{
    QProg prog;
    // "q_1000:" fills the label field with no padding, so everything after it shifts right one
    // column.
    prog << make_gate(H, {1000});
    const auto expected = picture_text({{
        "           ┌─┐ ",
        "q_1000:|0>─┤H├ ",
        "           └─┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST(DrawPicture, InitMakesOneWirePerQubitNumber)
{
    DrawPicture picture(QProg(), {}, 0);
    // The repeated qubit 3 gives one wire, and wires are keyed by qubit number. The classical bit
    // 7 still gives a single classical wire, keyed 0. Each start piece is 10 columns.
    picture.init({3, 1, 3}, {7});
    ASSERT_EQ(picture.quantum_wires().size(), 2U);
    EXPECT_EQ(picture.quantum_wires().at(1).front()->getMidLine(), "q_1:  |0>─");
    EXPECT_EQ(picture.quantum_wires().at(3).front()->getMidLine(), "q_3:  |0>─");
    EXPECT_EQ(picture.quantum_wires().at(3).front()->getWireLength(), 10);
    ASSERT_EQ(picture.class_wires().size(), 1U);
    EXPECT_EQ(picture.class_wires().at(0).front()->getMidLine(), " c :   / ═");
    EXPECT_EQ(picture.class_wires().at(0).front()->getWireLength(), 10);
}

TEST(DrawPicture, PictureWithoutQuantumWireIsRefused)
{
    DrawPicture picture(QProg(), {}, 0);
    picture.init({}, {});
    const std::string message = "The picture has no quantum wire: init needs at least one qubit.";
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { picture.draw_by_layer(); }), message);
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { picture.present(""); }), message);
}

} // namespace
