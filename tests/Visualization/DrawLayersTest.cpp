/*
 * Checks how DrawPicture splits a program into layers and how the DrawByLayer handler draws or
 * refuses each kind of node. It also covers gate parameter labels, the static qubit-list helpers
 * and the GetUsedQubits collector. A DrawPicture is built from a program, layer options and a
 * number. init sets up wires for the given qubits, and only then do draw_by_layer, the handlers or
 * present draw on it. Refusals are read through thrown_text, and several tests also check that a
 * refused node leaves the wires as they were.
 */
#include "Core/Noise/Karus.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/DrawPicture.h"
#include "Visualization/NodeHandlers.h"
#include "support/CircuitBuilders.h"
#include "support/PictureText.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::picture_text;
using tavrin_test::printed;
using tavrin_test::thrown_text;
using Qubits = std::vector<size_t>;

// Builds the string by repeating the dash, because "─" is a multi-byte UTF-8 string and
// std::string(n, c) only repeats a single char.
std::string border(size_t columns)
{
    std::string text;
    for (size_t i = 0; i < columns; ++i)
        text += "─";
    return text;
}

TEST(AppendGateParam, ParametersWithPrecisionDecimalsThenDagger)
{
    tavrin_test::DisplayOptionsGuard options;
    struct Case {
        std::string label;
        QGate gate;
        int precision;
        std::string result;
    };
    // Each case starts from a label and expects parameters at the given number of decimals, then
    // ".dag" if the gate is daggered. Precision 0 rounds π/2 to "2". Some whole labels are renamed
    // (CPHASE to CR, OracularGate to Unitary), while CPHASEX keeps its name, so the rename matches
    // the full label only.
    const Case cases[] = {
        {"RX", make_gate(RX, {0}, {M_PI / 2}), 8, "RX(1.57079633)"},
        {"U1", make_gate(U1, {0}, {0.5}).dagger(), 2, "U1(0.50).dag"},
        {"H", make_gate(H, {0}).dagger(), 8, "H.dag"},
        {"U3", make_gate(U3, {0}, {1, 2, 3}), 3, "U3(1.000, 2.000, 3.000)"},
        {"RZ", make_gate(RZ, {0}, {-0.3}), 1, "RZ(-0.3)"},
        {"RX", make_gate(RX, {0}, {M_PI / 2}), 0, "RX(2)"},
        // whole-label renames
        {"CPHASE", make_gate(CP, {0, 1}, {0.5}), 2, "CR(0.50)"},
        {"OracularGate", make_gate(H, {0}), 2, "Unitary"},
        {"CPHASEX", make_gate(H, {0}), 2, "CPHASEX"},
    };
    // One picture serves every case: append_gate_param rewrites the label passed by reference and
    // does not depend on earlier cases.
    DrawPicture picture(QProg(), {}, 0);
    for (const auto& c : cases) {
        ZorvexOptions::cout_options["precision"] = c.precision;
        std::string label = c.label;
        picture.append_gate_param(label, QProgOperation{c.gate});
        EXPECT_EQ(label, c.result);
    }
}

TEST(AppendGateParam, RefusesAnOperationThatIsNoGate)
{
    DrawPicture picture(QProg(), {}, 0);
    std::string label = "M";
    EXPECT_EQ(
        thrown_text<std::bad_variant_access>([&] { picture.append_gate_param(label, QProgOperation{QMeasure(0, 0)}); }),
        "Unexpected index");
}

TEST(DrawByLayer, ThreeTargetToffoliDrawsNothingButItsLayerSeparator)
{
    QProg prog;
    prog << make_gate(TOFFOLI, {0, 1, 2});
    // A three-target Toffoli adds no box. Each wire keeps only its start piece plus the trailing
    // separator column.
    const auto expected = picture_text({{
        "           ",
        "q_0:  |0>─ ",
        "           ",
        "q_1:  |0>─ ",
        "           ",
        "q_2:  |0>─ ",
        "           ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);
}

TEST(DrawByLayer, KrausNodeDrawsNothing)
{
    QProg prog;
    // The Kraus node on qubit 1 draws nothing. Wire 1 is only padded with dashes to match the
    // width of the H layer.
    prog << make_gate(H, {0}) << Karus({1}, {{1, 0, 0, 1}});
    const auto expected = picture_text({{
        "          ┌─┐ ",
        "q_0:  |0>─┤H├ ",
        "          └─┘ ",
        "q_1:  |0>──── ",
        "              ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(prog), expected);

    DrawPicture picture(QProg(), {}, 0);
    picture.init({1}, {});
    DrawByLayer handler(picture);
    QProgOperation kraus{Karus({1}, {{1, 0, 0, 1}})};
    // Handling the Kraus node directly must leave wire 1's last piece as the start label from
    // init.
    handler.handle_work(KARUS_NODE, kraus);
    EXPECT_EQ(picture.quantum_wires().at(1).back()->getMidLine(), "q_1:  |0>─");
}

TEST(DrawByLayer, HandlerOfAnotherKindRefusesTheOperation)
{
    DrawPicture picture(QProg(), {}, 0);
    picture.init({0}, {});
    DrawByLayer handler(picture);
    QProgOperation gate{make_gate(H, {0})};
    QProgOperation measure{QMeasure(0, 0)};
    // Each handle_* method reads only its own alternative of the operation, so passing any other
    // kind throws bad_variant_access.
    EXPECT_EQ(thrown_text<std::bad_variant_access>([&] { handler.handle_measure_node(gate); }), "Unexpected index");
    EXPECT_EQ(thrown_text<std::bad_variant_access>([&] { handler.handle_gate_node(measure); }), "Unexpected index");
    EXPECT_EQ(thrown_text<std::bad_variant_access>([&] { handler.handle_circuit_node(gate); }), "Unexpected index");
    EXPECT_EQ(thrown_text<std::bad_variant_access>([&] { handler.handle_prog_node(gate); }), "Unexpected index");
}

TEST(DrawByLayer, NodesWithoutQubitsAreRefused)
{
    DrawPicture picture(QProg(), {}, 0);
    picture.init({0}, {});
    DrawByLayer handler(picture);
    QProgOperation circuit{QCircuit()};
    QProgOperation prog{QProg()};
    const std::string message = "A box over several qubits without qubits cannot be drawn.";
    // An empty circuit or program has no qubits to span, so drawing it throws out_of_range. Wire 0
    // keeps only its start piece afterwards.
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { handler.handle_circuit_node(circuit); }), message);
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { handler.handle_prog_node(prog); }), message);
    EXPECT_EQ(picture.quantum_wires().at(0).back()->getMidLine(), "q_0:  |0>─");
}

TEST(DrawByLayer, NestedCircuitAndProgramKeptWholeAreBoxesNamedByThem)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(X, {1});
    QProg inner;
    inner << make_gate(Z, {2});
    QProg prog;
    prog << circuit << inner;

    // Without layer options nothing is expanded: one layer of two boxes.
    DrawPicture picture(prog, {}, 0);
    picture.init({0, 1, 2}, {});
    picture.draw_by_layer();

    // The circuit's two-wire box is wider than the program's one-wire box, so
    // wire 2 is padded to it; where the two boxes meet, their borders merge.
    const auto& c = circuit.name();
    const auto& p = inner.name();
    // n and m are the lengths of the two default names, and the expected rows are built from them.
    // The circuit box is n+6 columns wide. The program box is m+2 columns plus n−m+4 padding
    // dashes, which is also n+6. For example, n=7 and m=4 give 13 columns for both.
    const size_t n = c.size();
    const size_t m = p.size();
    ASSERT_GT(n, m);
    const std::string blanks_after_c(n + 3, ' ');
    const auto expected = picture_text({{
        "          ┌" + border(n + 4) + "┐ ",
        "q_0:  |0>─┤0" + blanks_after_c + "├ ",
        "          │  " + c + "  │ ",
        "q_1:  |0>─┤1" + blanks_after_c + "├ ",
        "          ├" + border(m) + "┬" + border(n - m + 3) + "┘ ",
        "q_2:  |0>─┤" + p + "├" + border(n - m + 4) + " ",
        "          └" + border(m) + "┘" + std::string(n - m + 4, ' ') + " ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(picture.present(""), expected);
}

TEST(AgainLayer, GateInsideTheSpanOfAnEarlierOneMovesToTheNextLayer)
{
    QCircuit wide_first;
    wide_first << make_gate(CNOT, {0, 2}) << make_gate(H, {1});
    // CNOT spans qubits 0 to 2, which includes qubit 1. The later H on qubit 1 therefore falls
    // inside that span and moves to a second layer, drawn after a space column.
    const auto two_layers = picture_text({{
        "                     ",
        "q_0:  |0>────*── ─── ",
        "             │   ┌─┐ ",
        "q_1:  |0>────┼── ┤H├ ",
        "          ┌──┴─┐ └─┘ ",
        "q_2:  |0>─┤CNOT├ ─── ",
        "          └────┘     ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(wide_first), two_layers);
    EXPECT_EQ(DrawPicture(wide_first, {{"all", 1}}, 0).layers().size(), 2U);

    // Only the later gate's qubits are tested against the earlier spans.
    QCircuit narrow_first;
    // H comes first and spans only qubit 1. The CNOT's qubits 0 and 2 are outside that span, so
    // both gates share one layer and the CNOT is drawn right of H.
    narrow_first << make_gate(H, {1}) << make_gate(CNOT, {0, 2});
    const auto one_layer = picture_text({{
        "                    ",
        "q_0:  |0>───────*── ",
        "          ┌─┐   │   ",
        "q_1:  |0>─┤H├───┼── ",
        "          └─┘┌──┴─┐ ",
        "q_2:  |0>────┤CNOT├ ",
        "             └────┘ ",
        " c :   / ═",
        "          ",
    }});
    EXPECT_EQ(printed(narrow_first), one_layer);
    EXPECT_EQ(DrawPicture(narrow_first, {{"all", 1}}, 0).layers().size(), 1U);
}

TEST(AgainLayer, KeepsOrderAndDropsOperationsThatAreNoGates)
{
    QCircuit circuit;
    // CNOT spans qubits 0 to 3. X on qubit 4 lies outside the span and joins the first layer. H on
    // 1 and Z on 2 lie inside it and form the second layer, each layer in program order.
    circuit << make_gate(CNOT, {0, 3}) << make_gate(H, {1}) << make_gate(X, {4}) << make_gate(Z, {2});
    const DrawPicture picture(circuit, {{"all", 1}}, 0);
    const auto& layers = picture.layers();
    ASSERT_EQ(layers.size(), 2U);
    const auto names = [](const std::vector<QProgOperation>& layer) {
        std::vector<std::string> described;
        for (const auto& operation : layer)
            described.push_back(tavrin_test::describe(std::get<QGate>(operation.m_operation)));
        return described;
    };
    EXPECT_EQ(names(layers[0]), (std::vector<std::string>{"CNOT 0,3", "X 4"}));
    EXPECT_EQ(names(layers[1]), (std::vector<std::string>{"H 1", "Z 2"}));
}

TEST(QubitLists, OverlapDifferenceAndMembership)
{
    // has_overlap tests each qubit against inclusive [low, high] spans. Qubit 1 is in [0, 2] and
    // qubit 3 is in [3, 3]. Neither 0 nor 4 is in [1, 3]. No spans at all means no overlap.
    EXPECT_TRUE(DrawPicture::has_overlap({5, 1}, {{3, 3}, {0, 2}}));
    EXPECT_TRUE(DrawPicture::has_overlap({3}, {{3, 3}}));
    EXPECT_FALSE(DrawPicture::has_overlap({0, 4}, {{1, 3}}));
    EXPECT_FALSE(DrawPicture::has_overlap({1}, {}));

    Qubits a{3, 1, 1, 2};
    Qubits b{1, 4};
    // The first argument comes back sorted in place, and the second is left as it was.
    EXPECT_EQ(DrawPicture::get_qvec_difference(a, b), (Qubits{1, 2, 3}));
    EXPECT_EQ(a, (Qubits{1, 1, 2, 3}));
    EXPECT_EQ(b, (Qubits{1, 4}));

    EXPECT_TRUE(DrawPicture::is_qubit_in_vec(2, {0, 2}));
    EXPECT_FALSE(DrawPicture::is_qubit_in_vec(1, {0, 2}));
    // -1 converts to the largest size_t value, which matches neither qubit.
    EXPECT_FALSE(DrawPicture::is_qubit_in_vec(-1, {0, 2}));
}

TEST(GetUsedQubits, CollectsPerKindWithControlsTwice)
{
    Qubits used;
    GetUsedQubits collector(used);
    // X on qubit 2 controlled by qubit 0 contributes 0, 2, 0: the control is added twice. The
    // measurement adds 1. The nested program prints "handle_prog_node" and adds 3 and 4, giving
    // the order checked below.
    QProgOperation gate{make_gate(X, {2}, {0}, {})};
    QProgOperation measure{QMeasure(1, 0)};
    QProg inner;
    inner << make_gate(H, {3}) << make_gate(H, {4});
    QProgOperation prog{inner};
    collector.handle_work(GATE_NODE, gate);
    collector.handle_work(MEASURE_NODE, measure);
    testing::internal::CaptureStdout();
    collector.handle_work(PROG_NODE, prog);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "handle_prog_node\n");
    EXPECT_EQ(used, (Qubits{0, 2, 0, 1, 3, 4}));
}

} // namespace
