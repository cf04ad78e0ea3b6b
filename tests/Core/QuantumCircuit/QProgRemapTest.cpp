/*
 * Checks remap, which renumbers qubits and classical bits across a program. The map form takes
 * old-to-new pairs, while the vector form hands new indices to the used indices in ascending
 * order. Gates, measurements, branch and loop conditions, circuit control runs and Kraus nodes all
 * move, and the qubit list and counts follow. Each refused input leaves the HalvetIR text
 * unchanged.
 */
#include "Core/QuantumCircuit/HalvetIRWriter.h"
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;
using Qubits = std::vector<size_t>;
using Descriptions = std::vector<std::string>;
using tavrin_test::describe;
using tavrin_test::make_gate;

QProg two_gates()
{
    QProg program;
    program << make_gate(H, {0}) << make_gate(X, {1});
    return program;
}

TEST(QProgRemap, MapFormMovesGatesAndRemapsTheCache)
{
    QProg queried = two_gates();
    ASSERT_EQ(queried.qubits(), (Qubits{0, 1}));
    // Because the list was queried first, the remapped query reads {0, 2}; the program below is
    // never queried first and reports first-use order {2, 0}. Both count 3 qubits, one past index
    // 2.
    queried.remap({{0, 2}, {1, 0}}, {});
    EXPECT_EQ(describe(queried.gate_operations()), (Descriptions{"H 2", "X 0"}));
    EXPECT_EQ(queried.qubits(), (Qubits{0, 2}));
    EXPECT_EQ(queried.qubits_num(), 3U);

    QProg fresh = two_gates();
    fresh.remap({{0, 2}, {1, 0}}, {});
    EXPECT_EQ(fresh.qubits(), (Qubits{2, 0}));
    EXPECT_EQ(fresh.qubits_num(), 3U);
}

TEST(QProgRemap, MapFormRefusesDuplicateTargets)
{
    QProg program = two_gates();
    program << QMeasure(0, 0) << QMeasure(1, 1);
    // Sending qubits 0 and 1 both to 1, or bits 0 and 1 both to 4, is refused with the repeated
    // target named.
    EXPECT_EQ(thrown_text([&] { program.remap({{0, 1}, {1, 1}}, {}); }), "remap map contains duplicate bits: 1");
    EXPECT_EQ(thrown_text([&] { program.remap({}, {{0, 4}, {1, 4}}); }), "remap map contains duplicate bits: 4");
    // The unchanged text shows that a refused remap moves nothing.
    EXPECT_EQ(program.halvetir(2), "QINIT 2\nCREG 2\nH q[0]\nX q[1]\nMEASURE q[0],c[0]\nMEASURE q[1],c[1]\n");
}

TEST(QProgRemap, VectorFormMovesSortedIndicesInOrder)
{
    QProg program = two_gates();
    program << QMeasure(1, 2);
    // The used qubits in ascending order are {0, 1}, so 0 goes to 5 and 1 to 3, and the only used
    // bit, 2, goes to 0. QINIT 6 is one past qubit 5, and CREG 1 counts the single bit.
    program.remap({5, 3}, {0});
    EXPECT_EQ(describe(program.gate_operations()), (Descriptions{"H 5", "X 3"}));
    EXPECT_EQ(program.halvetir(2), "QINIT 6\nCREG 1\nH q[5]\nX q[3]\nMEASURE q[3],c[0]\n");
    EXPECT_EQ(program.cbits(), (Qubits{0}));
    EXPECT_EQ(program.qubits(), (Qubits{3, 5}));
}

TEST(QProgRemap, VectorFormHandlesHugeIndicesWithoutATableAsLongAsThem)
{
    const size_t far = size_t{1} << 40;
    QProg program;
    program << make_gate(X, {far}) << QMeasure(far, far);
    // Qubit and bit 2^40 map to 3 and 4 without the remap needing a list that long.
    program.remap({3}, {4});
    EXPECT_EQ(program.qubits(), (Qubits{3}));
    EXPECT_EQ(program.cbits(), (Qubits{4}));
    EXPECT_EQ(describe(program.gate_operations()), (Descriptions{"X 3"}));
}

TEST(QProgRemap, VectorFormRefusesBadListsAndChangesNothing)
{
    struct Case {
        std::vector<int> qubits;
        std::vector<int> cbits;
        std::string message;
        bool reported;
    };
    // The program uses two qubits and one bit, so a single qubit entry or no bit entries is a size
    // error. Only size errors are also written to stderr, which the reported flag checks.
    const std::vector<Case> cases{
        {{5}, {0}, "remap qubits size error.", true},
        {{5, 3}, {}, "remap cbits size error.", true},
        {{5, -1}, {0}, "remap_qubits contains negative values.", false},
        {{5, 5}, {0}, "remap_qubits contains duplicate values.", false},
        {{5, 3}, {-2}, "remap_cbits contains negative values.", false},
        {{5, 3}, {1, 1}, "remap_cbits contains duplicate values.", false},
    };
    for (const auto& c : cases) {
        QProg program = two_gates();
        program << QMeasure(1, 2);
        const auto before = program.halvetir(2);
        tavrin_test::StderrCapture capture;
        EXPECT_EQ(thrown_text([&] { program.remap(c.qubits, c.cbits); }), c.message);
        EXPECT_EQ(capture.text().find(c.message) != std::string::npos, c.reported) << c.message;
        EXPECT_EQ(program.halvetir(2), before);
    }
}

TEST(QProgRemap, MeasurementsConditionsControlRunsAndKrausNodesMove)
{
    QCircuit circuit;
    circuit << make_gate(X, {1});
    circuit.control_in_place({0});
    QProg arm;
    arm << circuit << QMeasure(1, 2) << Karus({0, 1}, {});
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({2}), arm);
    QProg body;
    body << QMeasure(0, 2);
    QProg program;
    program << branch << QProg::create_while(CBitConditionExpression({2}), body);

    // Qubit 0 becomes 4, qubit 1 becomes 3 and bit 2 becomes 0, alike in the branch arm, its
    // control, its Kraus node, and the loop body and condition.
    program.remap({{0, 4}, {1, 3}}, {{2, 0}});
    EXPECT_EQ(describe(program.gate_operations()), (Descriptions{"X 3 c=4"}));
    const auto& moved_arm = std::get<QProg>(std::get<QProg>(program.elements()[0]).elements()[0]);
    EXPECT_EQ(std::get<QCircuit>(moved_arm.elements()[0]).control_qubits(), (Qubits{4}));
    // Kraus qubits keep their order, so {0, 1} turns into {4, 3}.
    EXPECT_EQ(std::get<Karus>(moved_arm.elements()[2]).qubits(), (Qubits{4, 3}));
    EXPECT_EQ(program.cbits(), (Qubits{0}));
    EXPECT_EQ(program.qubits(), (Qubits{4, 3}));

    // stderr is captured only to keep it out of the test output; the returned text is what gets
    // checked.
    testing::internal::CaptureStderr();
    const auto text = program.halvetir(1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "QINIT 5\nCREG 1\n"
                    "QIF c[0]\nCONTROL q[4]\nX q[3]\nENDCONTROL\nMEASURE q[3],c[0]\n// Karus\nQENDIF\n"
                    "QWHILE c[0]\nMEASURE q[4],c[0]\nQENDWHILE\n");
}

} // namespace
