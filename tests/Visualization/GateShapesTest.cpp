/*
 * Checks the drawn shape of each kind of gate on small programs built by on_wires: controlled
 * gates, swaps, barriers, boxes over several qubits and measurements. It also checks the errors
 * raised when a gate names a qubit that has no wire. Some tests drive DrawPicture directly with
 * init and append_oracle_gate, then read each wire's last piece before the rows are merged. The
 * error tests also confirm that nothing is drawn before the refusal.
 */
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/DrawPicture.h"
#include "support/CircuitBuilders.h"
#include "support/PictureText.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::picture_text;
using tavrin_test::printed;
using tavrin_test::thrown_text;

/// A program on the qubits 0 .. wires-1 holding one gate.
QProg on_wires(size_t wires, const QGate& gate)
{
    QProg prog(wires);
    prog << gate;
    return prog;
}

TEST(GateShapes, ControlledGateCrossesTheWiresBetween)
{
    const auto expected = picture_text({{
        "                 ",
        "q_0:  |0>────*── ",
        "             │   ",
        "q_1:  |0>────┼── ",
        "          ┌──┴─┐ ",
        "q_2:  |0>─┤CNOT├ ",
        "          └────┘ ",
        " c :   / ═",
        "          ",
    }});
    // Wire 1 lies between the control and the target, so it gets "┼" where the vertical line
    // crosses it.
    EXPECT_EQ(printed(on_wires(3, make_gate(CNOT, {0, 2}))), expected);
}

TEST(GateShapes, OneTargetWithTwoControls)
{
    // The box shows a one-character label, so its connection sits in column 1.
    const auto expected = picture_text({{
        "              ",
        "q_0:  |0>──*─ ",
        "           │  ",
        "q_1:  |0>──*─ ",
        "          ┌┴┐ ",
        "q_2:  |0>─┤X├ ",
        "          └─┘ ",
        " c :   / ═",
        "          ",
    }});
    // Both control marks are joined by one vertical line down into the box's top glyph.
    EXPECT_EQ(printed(on_wires(3, make_gate(X, {2}, {0, 1}, {}))), expected);
}

TEST(GateShapes, ControlBelowTheBoxAcrossAWire)
{
    const auto expected = picture_text({{
        "          ┌─┐ ",
        "q_0:  |0>─┤H├ ",
        "          └┬┘ ",
        "q_1:  |0>──┼─ ",
        "           │  ",
        "q_2:  |0>──*─ ",
        "              ",
        " c :   / ═",
        "          ",
    }});
    // The control sits below the box, so the box's bottom border carries "┬" and wire 1 is
    // crossed.
    EXPECT_EQ(printed(on_wires(3, make_gate(H, {0}, {2}, {}))), expected);
}

TEST(GateShapes, SwapMarksJoinedAcrossTheWireBetween)
{
    const auto expected = picture_text({{
        "            ",
        "q_0:  |0>─X ",
        "          │ ",
        "q_1:  |0>─┼ ",
        "          │ ",
        "q_2:  |0>─X ",
        "            ",
        " c :   / ═",
        "          ",
    }});
    // SWAP lists qubit 2 before 0, yet both ends draw the same "X". The joining line crosses wire
    // 1.
    EXPECT_EQ(printed(on_wires(3, make_gate(SWAP, {2, 0}))), expected);
}

TEST(GateShapes, BarrierMarksOnlyItsQubits)
{
    const auto expected = picture_text({{
        "              ! ",
        "q_0:  |0>─────! ",
        "                ",
        "q_1:  |0>─────  ",
        "                ",
        "q_2:  |0>─────! ",
        "              ! ",
        " c :   / ═",
        "          ",
    }});
    // Only qubits 0 and 2 get "!". Wire 1 gets a blank in the barrier column, and the marks extend
    // into the rows above and below their wires.
    EXPECT_EQ(printed(on_wires(3, make_gate(BARRIER, {0, 2}))), expected);
}

TEST(GateShapes, BarrierOnNeighboursIsOneColumn)
{
    const auto expected = picture_text({{
        "              ! ",
        "q_0:  |0>─────! ",
        "              ! ",
        "q_1:  |0>─────! ",
        "              ! ",
        " c :   / ═",
        "          ",
    }});
    // On neighbouring qubits the marks fill the row between the wires as well, making one unbroken
    // column.
    EXPECT_EQ(printed(on_wires(2, make_gate(BARRIER, {0, 1}))), expected);
}

TEST(GateShapes, OracleRowsBeforeMerging)
{
    DrawPicture picture(QProg(3), {}, 0);
    picture.init({0, 1, 2}, {});
    // Each wire's last piece is one part of the box: the top piece on q_0, the named middle piece
    // on q_1, and the bottom piece on q_2, each with its position number.
    picture.append_oracle_gate("U", {0, 1, 2});
    const char* expected[3][3] = {
        {"          ┌─────┐", "q_0:  |0>─┤0    ├", "          │     │"},
        {"          │     │", "q_1:  |0>─┤1 U  ├", "          │     │"},
        {"          │     │", "q_2:  |0>─┤2    ├", "          └─────┘"},
    };
    for (int q = 0; q < 3; ++q) {
        const auto& wire = *picture.quantum_wires().at(q).back();
        EXPECT_EQ(wire.getTopLine(), expected[q][0]) << "wire " << q;
        EXPECT_EQ(wire.getMidLine(), expected[q][1]) << "wire " << q;
        EXPECT_EQ(wire.getBotLine(), expected[q][2]) << "wire " << q;
    }
}

TEST(GateShapes, TwoQubitBoxOnNeighboursNamedBetweenThem)
{
    tavrin_test::DisplayOptionsGuard options;
    ZorvexOptions::cout_options["param_show"] = 0;
    // Position labels follow the gate's own qubit order (1, 0).
    const auto expected = picture_text({{
        "          ┌───────┐ ",
        "q_0:  |0>─┤1      ├ ",
        "          │  RZZ  │ ",
        "q_1:  |0>─┤0      ├ ",
        "          └───────┘ ",
        " c :   / ═",
        "          ",
    }});
    // Position labels follow the gate's own qubit list, so q_0 shows 1 and q_1 shows 0. The name
    // sits on the row between the two wires.
    EXPECT_EQ(printed(on_wires(2, make_gate(RZZ, {1, 0}, {0.5}))), expected);
}

TEST(GateShapes, TwoQubitBoxOverFourWiresNamedAboveTheThird)
{
    tavrin_test::DisplayOptionsGuard options;
    ZorvexOptions::cout_options["param_show"] = 0;
    const auto expected = picture_text({{
        "          ┌───────┐ ",
        "q_0:  |0>─┤0      ├ ",
        "          │       │ ",
        "q_1:  |0>─┤       ├ ",
        "          │  RZZ  │ ",
        "q_2:  |0>─┤       ├ ",
        "          │       │ ",
        "q_3:  |0>─┤1      ├ ",
        "          └───────┘ ",
        " c :   / ═",
        "          ",
    }});
    // Only the two gate qubits get position labels. The wires in between are covered by blank box
    // rows, and the name sits on the row above q_2.
    EXPECT_EQ(printed(on_wires(4, make_gate(RZZ, {0, 3}, {0.5}))), expected);
}

TEST(GateShapes, OracleOverElevenQubitsKeepsItsEdgesInLine)
{
    DrawPicture picture(QProg(11), {}, 0);
    std::vector<size_t> qubits;
    for (size_t q = 0; q < 11; ++q)
        qubits.push_back(q);
    picture.init(qubits, {});
    picture.append_oracle_gate("U", qubits);
    // Position 10 needs two digits, so every piece widens by one column (8 instead of 7) and the
    // box edges stay in line on all eleven wires.
    EXPECT_EQ(picture.quantum_wires().at(0).back()->getMidLine(), "q_0:  |0>─┤0     ├");
    EXPECT_EQ(picture.quantum_wires().at(5).back()->getMidLine(), "q_5:  |0>─┤5  U  ├");
    EXPECT_EQ(picture.quantum_wires().at(10).back()->getMidLine(), "q_10: |0>─┤10    ├");
    EXPECT_EQ(picture.quantum_wires().at(10).back()->getBotLine(), "          └──────┘");
}

TEST(GateShapes, MeasurementsWriteTheirClassicalBitsRightAligned)
{
    QProg prog;
    // Qubit 0 measures into bit 9 and qubit 1 into bit 10. The bit numbers are right-aligned in
    // two columns under "╩", and the second measurement moves to the next column.
    prog << QMeasure(0, 9) << QMeasure(1, 10);
    const auto expected = picture_text({{
        "           ┌─┐    ",
        "q_0:  |0>──┤M├─── ",
        "           └╥┘┌─┐ ",
        "q_1:  |0>───╫─┤M├ ",
        "            ║ └╥┘ ",
        " c :   / ═══╩══╩═",
        "             9 10",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST(GateShapes, AQubitWithoutAWireIsRefusedBeforeAnythingIsDrawn)
{
    QProg prog;
    prog << make_gate(CNOT, {0, 1});
    DrawPicture picture(prog, {{"all", 1}}, 0);
    picture.init({0}, {});
    // The program uses qubits 0 and 1, but only qubit 0 has a wire, so draw_by_layer must throw
    // out_of_range for qubit 1.
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { picture.draw_by_layer(); }),
              "A controlled gate on qubit 1 cannot be drawn: the picture has no wire for it.");
    // The control mark on qubit 0 would come first; it is not there.
    EXPECT_EQ(picture.quantum_wires().at(0).back()->getMidLine(), "q_0:  |0>─");

    struct Case {
        const char* shape;
        std::function<void(DrawPicture&)> draw;
        std::string message;
    };
    // Each case draws on a fresh picture that has only wire 0. For the oracle listed as 0, 2, 1,
    // the message names qubit 2, the first missing one in list order. An empty oracle gets its own
    // message.
    const Case cases[] = {
        {"measurement", [](DrawPicture& p) { p.appendMeasure(QMeasure(3, 0)); },
         "A measurement on qubit 3 cannot be drawn: the picture has no wire for it."},
        {"oracle",
         [](DrawPicture& p) {
             p.append_oracle_gate("U", {0, 2, 1});
         },
         "A box over several qubits on qubit 2 cannot be drawn: the picture has no wire for it."},
        {"empty oracle", [](DrawPicture& p) { p.append_oracle_gate("U", {}); },
         "A box over several qubits without qubits cannot be drawn."},
        {"swap",
         [](DrawPicture& p) {
             p.append_swap_gate("SWAP", {0, 1}, {});
         },
         "A swap gate on qubit 1 cannot be drawn: the picture has no wire for it."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thrown_text<std::out_of_range>([&] {
                      DrawPicture p(QProg(), {}, 0);
                      p.init({0}, {});
                      c.draw(p);
                  }),
                  c.message)
            << c.shape;
    }
}

} // namespace
