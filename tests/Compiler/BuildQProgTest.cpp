/*
 * Drives QProgNodeCollector directly. Gate names must match a listed spelling, and qubit and cbit
 * indices are checked against the set totals before anything is added, so a refused call leaves
 * the node list unchanged. Blocks fold into controlled or daggered circuits, and the program-level
 * block can be neither popped while empty nor ended. Branch and loop nodes are stored as shared
 * copies. node_texts flattens circuits into bracketed gates and marks branches and loops as
 * "flow".
 */
#include "Compiler/BuildQProg.h"
#include "support/CircuitBuilders.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::describe;
using tavrin_test::thrown_text;
using ZorvexCompiler::QProgNodeCollector;

const char* const too_few_qubits = "too little qubits is allocated";

/// The gates of a node list (its circuits flattened), described.
std::vector<std::string> node_texts(const std::vector<QProgNode>& nodes)
{
    std::vector<std::string> texts;
    for (const auto& node : nodes) {
        if (const auto* gate = std::get_if<QGate>(&node))
            texts.push_back(describe(*gate));
        else if (const auto* circuit = std::get_if<QCircuit>(&node))
            for (const auto& text : describe(circuit->gate_operations()))
                texts.push_back("[" + text + "]");
        else if (const auto* measure = std::get_if<QMeasure>(&node))
            texts.push_back("M " + std::to_string(measure->get_qubit()) + "->" +
                            std::to_string(measure->get_cbit().m_index));
        else
            texts.push_back("flow");
    }
    return texts;
}

struct Builder : QProgNodeCollector {
    // The cbit total defaults to 0, so a measurement needs an explicit count.
    explicit Builder(size_t qubits, size_t cbits = 0)
    {
        set_qbit_total(qubits);
        set_cbit_total(cbits);
    }
};

TEST(QProgNodeCollector, AcceptsNamesExactlyAsRegistered)
{
    Builder builder(2);
    // Both the lower and the upper spelling are accepted and both are described as CNOT.
    builder.add_qgate("cnot", {0, 1}, {});
    builder.add_qgate("CNOT", {1, 0}, {});
    EXPECT_EQ(node_texts(builder.get_nodes()), (std::vector<std::string>{"CNOT 0,1", "CNOT 1,0"}));

    // A mixed-case spelling is refused. BARRIER passes the name check, but its creator lookup
    // throws, and the map's at() text is appended to the message.
    const std::pair<const char*, std::string> refused[] = {
        {"CNot", "BuildQProg | QProgNodeCollector | add_qgate |CNot is not supported by QGate. exit.\n"},
        {"rphi", "BuildQProg | QProgNodeCollector | add_qgate |rphi is not supported by QGate. exit.\n"},
        // Supported names without a creator: barriers are made by statements only.
        {"BARRIER", "BuildQProg | QProgNodeCollector | add_qgate | failed to create qgate_Map_base::at"},
        {"barrier", "BuildQProg | QProgNodeCollector | add_qgate | failed to create qgate_Map_base::at"},
    };
    for (const auto& [name, message] : refused)
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_qgate(name, {0}, {}); }), message) << name;
    // is_supported still reports barrier, and the refused calls added nothing to the two nodes.
    EXPECT_TRUE(builder.is_supported("barrier"));
    EXPECT_EQ(builder.get_nodes().size(), 2U);
}

TEST(QProgNodeCollector, RefusesQubitsPastTheTotalBeforeMakingAnything)
{
    Builder builder(2);
    // The name is checked first, then every qubit; the all-ones index (q[-1])
    // is out of range like any other.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_qgate("nope", {5}, {}); }),
              "BuildQProg | QProgNodeCollector | add_qgate |nope is not supported by QGate. exit.\n");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_qgate("H", {2}, {}); }), too_few_qubits);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_qgate("H", {SIZE_MAX, 1}, {}); }), too_few_qubits);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_qgate("BARRIER", {2}, {}); }), too_few_qubits);
    EXPECT_TRUE(builder.get_nodes().empty());

    // Raising the total afterwards lets qubit 2 through.
    builder.set_qbit_total(3);
    builder.add_qgate("H", {2}, {});
    EXPECT_EQ(node_texts(builder.get_nodes()), std::vector<std::string>{"H 2"});
}

TEST(QProgNodeCollector, WrapsWhatTheGateMakerRefuses)
{
    Builder builder(3);
    tavrin_test::StderrCapture reports;
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  // The gate maker's own message follows the prefix with no separator.
                  builder.add_qgate("TOFFOLI", {0, 1, 0}, {});
              }),
              "BuildQProg | QProgNodeCollector | add_qgate | failed to create qgateYou have set same control and "
              "target qubit 0");
    const std::string short_list = thrown_text<std::runtime_error>([&] { builder.add_qgate("RX", {0}, {}); });
    EXPECT_EQ(short_list.rfind("BuildQProg | QProgNodeCollector | add_qgate | failed to create qgate", 0), 0U);
    EXPECT_NE(short_list.find("RX"), std::string::npos) << short_list;
    EXPECT_TRUE(builder.get_nodes().empty());
}

TEST(QProgNodeCollector, ChecksBothIndicesOfAMeasurement)
{
    Builder builder(2, 1);
    // With 2 qubits and 1 cbit, only cbit 0 and qubits 0 and 1 are in range.
    builder.add_measure_literal(1, 0);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_measure_literal(0, 1); }),
              "add_measure_literal too little cbits is allocated");
    // An undeclared qubit is not measured: QINIT never made it.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.add_measure_literal(7, 0); }),
              "add_measure_literal too little qubits is allocated");
    EXPECT_EQ(node_texts(builder.get_nodes()), std::vector<std::string>{"M 1->0"});
}

TEST(QProgNodeCollector, MakesBarriersOverListsAndOverEveryQubit)
{
    // With zero qubits, the all-qubit barrier has an empty list and describes as "BARRIER ". A
    // literal list keeps its order and repeats, and an empty literal is accepted.
    Builder none(0);
    none.add_barrier_all_qbit();
    Builder three(3);
    three.add_barrier_all_qbit();
    three.add_barrier_literal({2, 0, 2});
    three.add_barrier_literal({});
    EXPECT_EQ(node_texts(none.get_nodes()), std::vector<std::string>{"BARRIER "});
    EXPECT_EQ(node_texts(three.get_nodes()), (std::vector<std::string>{"BARRIER 0,1,2", "BARRIER 2,0,2", "BARRIER "}));
    // The refused barrier adds nothing, so three nodes remain.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { three.add_barrier_literal({1, SIZE_MAX}); }), too_few_qubits);
    EXPECT_EQ(three.get_nodes().size(), 3U);
}

TEST(QProgNodeCollector, RefusesResetsOnStandardErrorAndAsAnException)
{
    Builder builder(1);
    tavrin_test::StderrCapture errors;
    // The refusal printed to standard error is exactly the exception text.
    const std::string message = thrown_text<std::runtime_error>([&] { builder.add_reset_literal(0); });
    EXPECT_EQ(message, "Compiler | BuildQProg | QProgNodeCollector | add_reset_literal | Warrnig: The Reset operation "
                       "will be ok in future.Now, it doesn't work.Exit.\n");
    EXPECT_EQ(errors.text(), message);
    EXPECT_TRUE(builder.get_nodes().empty());
}

TEST(QProgNodeCollector, FoldsBlocksIntoControlledAndDaggeredCircuits)
{
    Builder builder(4);
    builder.start_add_block_qprog_nodes(); // DAGGER
    builder.add_qgate("S", {0}, {});
    builder.start_add_block_qprog_nodes(); // CONTROL q[3]
    builder.add_qgate("RX", {1}, {0.5});
    builder.add_qgate("H", {2}, {});
    // false ends a block as a control over qubit 3, and true ends one as a dagger. Each finished
    // block becomes one circuit inside its enclosing block.
    builder.end_add_block_qprog_nodes({3}, false);
    builder.start_add_block_qprog_nodes(); // an empty DAGGER
    builder.end_add_block_qprog_nodes({}, true);
    builder.end_add_block_qprog_nodes({}, true);

    // The outer dagger reverses the order and flips every gate, the inner
    // control block's included.
    const auto& nodes = builder.get_nodes();
    ASSERT_EQ(nodes.size(), 1U);
    EXPECT_EQ(node_texts(nodes), (std::vector<std::string>{"[H 2 c=3 dag]", "[RX 1 c=3 dag]", "[S 0 dag]"}));
    const auto& outer = std::get<QCircuit>(nodes[0]);
    // The outer block held S, the control circuit [RX, H] and the empty circuit. The dagger
    // reverses this to empty circuit, control circuit, S, and the empty circuit adds nothing to
    // node_texts.
    ASSERT_EQ(outer.operations().size(), 3U);
    EXPECT_TRUE(std::get<QCircuit>(outer.operations()[0]).operations().empty());
}

TEST(QProgNodeCollector, RefusesBlocksHoldingMoreThanGatesAndBadControls)
{
    const std::string not_a_gate =
        "Error: \n\t<Code Pos> QProgNodeCollector\n\t<Note>Now shouldn't add QMeasure to QCircuit.\n";
    Builder builder(3, 1);
    builder.start_add_block_qprog_nodes();
    builder.add_measure_literal(0, 0);
    // The measurement is only refused when the block ends and is folded into a circuit.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { builder.end_add_block_qprog_nodes({}, true); }), not_a_gate);

    Builder loops(3);
    loops.start_add_block_qprog_nodes();
    loops.add_qwhile_literal(QWhileNode{});
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { loops.end_add_block_qprog_nodes({1}, false); }), not_a_gate);

    Builder controls(3);
    controls.start_add_block_qprog_nodes();
    controls.add_qgate("X", {2}, {});
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  // Qubit 2 is both a control and the X's target.
                  controls.end_add_block_qprog_nodes({0, 2}, false);
              }),
              "You have set an illegal control qubit 2.");
    // Control qubits are qubits of the program: they must be declared.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { controls.end_add_block_qprog_nodes({3}, false); }), too_few_qubits);
}

TEST(QProgNodeCollector, KeepsTheProgramLevelBlock)
{
    Builder builder(1);
    // With no block opened, only the program level exists, so popping or ending it throws
    // logic_error.
    EXPECT_THROW(builder.pop_nodes(), std::logic_error);
    EXPECT_THROW(builder.end_add_block_qprog_nodes({}, false), std::logic_error);
    builder.add_qgate("H", {0}, {});
    // Once a gate is held, pop_nodes no longer throws and the held list comes back empty.
    builder.pop_nodes();
    EXPECT_TRUE(builder.get_nodes().empty());
}

TEST(QProgNodeCollector, StoresSharedCopiesOfBranchAndLoopNodes)
{
    Builder builder(1);
    QIFNode branch(QIFNode::QIF_ARM, {0});
    branch.m_body.emplace_back(tavrin_test::make_gate(X, {0}));
    builder.add_qif_literal(branch);
    // Changing the local node after adding it leaves the stored copy's bits at {0}.
    branch.m_bits = {5};
    const auto& stored = std::get<std::shared_ptr<QIFNode>>(builder.get_nodes()[0]);
    EXPECT_EQ(stored->m_bits, std::vector<size_t>{0});
    EXPECT_EQ(stored->m_body.size(), 1U);
}

TEST(QProgNodeCollector, NamesTheKindsOfSomeGates)
{
    // Both spellings of rphi map to RPHI here, although add_qgate refused rphi. RZ, rx, ECHO and
    // MS give GATE_NOP.
    const std::pair<const char*, int> cases[] = {
        {"CRY", 49},      {"rphi", RPHI},   {"RPhi", RPHI},     {"P00", P00},     {"BARRIER", BARRIER},
        {"RZ", GATE_NOP}, {"rx", GATE_NOP}, {"ECHO", GATE_NOP}, {"MS", GATE_NOP},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(QProgNodeCollector::get_gate_type_by_name(name), kind) << name;
}

} // namespace
