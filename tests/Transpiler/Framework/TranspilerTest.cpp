/*
 * Tests that Transpiler runs its passes in list order on one DAG, handing each the same parameter,
 * and that a pass which throws ends the run while changes from earlier passes stay. RecordingPass
 * makes the order visible twice: it logs a line per call and appends an X on its own qubit, so
 * both the log and the gate list show which passes ran. The circuit and program forms of transpile
 * are checked through their returned gates. Two further tests check that SchedulingPass leaves
 * gates alone and that TranspilationParameter fills the coupling graph from the edges it is given.
 */
#include "Transpiler/Framework/Transpiler.h"
#include "Transpiler/Framework/SchedulingPass.h"
#include "support/CircuitBuilders.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::describe;
using tavrin_test::make_gate;
using Topology = std::vector<std::vector<int>>;

/// A pass that appends X on qubit `m_pass_level` and notes its name and what
/// the run's parameter held.
class RecordingPass : public TranspilationPass {
public:
    // The log is held by reference, so the vector passed in must outlive the pass and every
    // Transpiler that runs it.
    RecordingPass(const std::string& name, int qubit, std::vector<std::string>& log)
        : TranspilationPass(name, qubit), m_log(log)
    {
    }
    // Logs the pass name with the level and routing method from the parameter, then appends X on
    // the qubit given as the pass level, so each call leaves one gate at the end of the DAG.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override
    {
        m_log.push_back(m_name + " level " + std::to_string(param.optimization_level) + " routing " +
                        param.routing_method);
        dag.append(make_gate(X, {static_cast<size_t>(m_pass_level)}));
    }
    // Returns an empty DAG; the circuit and program test still expects this pass's X 3, which this
    // overload could not supply.
    DAGQCircuit operate(const QCircuit&, const TranspilationParameter&) const override { return {}; }

private:
    std::vector<std::string>& m_log;
};

// Throws from the DAG form on every call; the message is only the text the failure test compares.
class FailingPass : public TranspilationPass {
public:
    FailingPass() : TranspilationPass("failing", 1) {}
    void operate(DAGQCircuit&, const TranspilationParameter&) const override
    {
        throw std::runtime_error("optimization_level only supports 0,1,2");
    }
    DAGQCircuit operate(const QCircuit&, const TranspilationParameter&) const override { return {}; }
};

// Fixes every method string, with "decay" as the third one, the routing method (it shows up as
// "routing decay" in the log), and CZ as the only basic gate; the level defaults to 1.
void run(Transpiler& transpiler, DAGQCircuit& dag, const Topology& topology = {}, int level = 1)
{
    transpiler.transpile(dag, topology, "default", "default", "decay", "default", "default", "default", level, {CZ});
}

TEST(Transpiler, PassesRunInListOrderOnOneDag)
{
    std::vector<std::string> log;
    RecordingPass first("first", 1, log);
    RecordingPass second("second", 2, log);
    // first appears twice, so a pass may occur more than once in the list and runs at each place
    // it occurs.
    Transpiler transpiler({first, second, first});
    DAGQCircuit dag;
    dag.append(make_gate(H, {0}));
    run(transpiler, dag, {}, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"first level 2 routing decay", "second level 2 routing decay",
                                             "first level 2 routing decay"}));
    // The passes' X gates come after the H that was already there, in pass order: first on qubit
    // 1, second on 2, first again on 1.
    EXPECT_EQ(describe(dag.gate_list()), (std::vector<std::string>{"H 0", "X 1", "X 2", "X 1"}));
}

TEST(Transpiler, EmptyPassListLeavesTheDagAsItWas)
{
    Transpiler transpiler(Transpiler::PassList{});
    DAGQCircuit dag;
    dag.append(make_gate(H, {0}));
    dag.append(make_gate(CNOT, {0, 1}));
    dag.build();
    // Even with a topology given, an empty pass list must keep the gates and the edges built
    // above.
    run(transpiler, dag, {{0, 1}});
    EXPECT_EQ(describe(dag.gate_list()), (std::vector<std::string>{"H 0", "CNOT 0,1"}));
    EXPECT_EQ(dag.edges(), (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST(Transpiler, AFailingPassEndsTheRun)
{
    std::vector<std::string> log;
    RecordingPass before("before", 1, log);
    RecordingPass after("after", 2, log);
    FailingPass failing;
    Transpiler transpiler({before, failing, after});
    DAGQCircuit dag;
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { run(transpiler, dag); }),
              "optimization_level only supports 0,1,2");
    // Only "before" logged, so "after" never ran once failing threw.
    EXPECT_EQ(log, std::vector<std::string>{"before level 1 routing decay"});
    // The X 1 from "before" stays in the DAG; the run does not undo earlier passes.
    EXPECT_EQ(describe(dag.gate_list()), std::vector<std::string>{"X 1"});
}

TEST(Transpiler, CircuitAndProgramForms)
{
    std::vector<std::string> log;
    RecordingPass pass("pass", 3, log);
    SchedulingPass scheduling("default", 1);
    Transpiler transpiler({pass, scheduling});

    QCircuit circuit;
    // The BARRIER is absent from the result below, which holds only H 0 and the pass's X 3.
    circuit << make_gate(H, {0}) << make_gate(BARRIER, {0});
    const auto dag =
        transpiler.transpile(circuit, {}, "default", "default", "default", "default", "default", "default", 0, {});
    EXPECT_EQ(describe(dag.gate_list()), (std::vector<std::string>{"H 0", "X 3"}));

    QProg program;
    program << make_gate(H, {0}) << QMeasure(0, 2);
    const auto result =
        transpiler.transpile(program, {}, "default", "default", "default", "default", "default", "default", 0, {});
    // Three elements: H, the measurement, then the pass's X 3, so the measurement keeps its place
    // and its classical bit 2.
    ASSERT_EQ(result.elements().size(), 3U);
    EXPECT_EQ(std::get<QMeasure>(result.elements()[1]).get_cbit().get_cbit_addr(), 2U);
    EXPECT_EQ(describe(std::get<QGate>(result.elements()[2])), "X 3");
    // Two log lines, one per transpile call above; SchedulingPass adds none.
    EXPECT_EQ(log.size(), 2U);
}

TEST(Transpiler, SchedulingPassChangesNothing)
{
    const SchedulingPass scheduling("default", 1);
    const TranspilationParameter param({}, "default", "default", "default", "default", "default", "default", 1, {});
    QCircuit circuit;
    // The Measure gate drops out of the DAG's gate list while H and CZ stay in order.
    circuit << make_gate(H, {0}) << make_gate(Measure, {0}, {0.0}) << make_gate(CZ, {0, 1});
    const auto dag = scheduling.operate(circuit, param);
    EXPECT_EQ(describe(dag.gate_list()), (std::vector<std::string>{"H 0", "CZ 0,1"}));
    // Running the DAG form on a copy must leave its gates as they were.
    auto same = dag;
    scheduling.operate(same, param);
    EXPECT_EQ(describe(same.gate_list()), describe(dag.gate_list()));
}

TEST(TranspilationParameter, FillsTheCouplingGraphOnceForAChip)
{
    // Neighbour lists follow edge order, so 0 lists 2 before 1; the distance from 1 to 3 is 3 hops
    // along 1-0-2-3; the component preorder from 0 visits 2 and 3 before 1.
    const TranspilationParameter chip({{0, 2}, {0, 1}, {2, 3}}, "i", "l", "r", "t", "o", "s", 2, {CZ, RPHI});
    EXPECT_EQ(chip.coupling_graph.m_adj_mat, (std::vector<std::vector<int>>{{2, 1}, {0}, {0, 3}, {2}}));
    EXPECT_EQ(chip.coupling_graph.m_distances[1][3], 3);
    EXPECT_EQ(chip.coupling_graph.m_largest_component, (std::vector<size_t>{0, 2, 3, 1}));
    EXPECT_EQ(std::vector<std::string>({chip.init_method, chip.layout_method, chip.routing_method,
                                        chip.translation_method, chip.optimization_method, chip.scheduling_method}),
              (std::vector<std::string>{"i", "l", "r", "t", "o", "s"}));
    EXPECT_EQ(chip.optimization_level, 2);
    EXPECT_EQ(chip.basic_gate_types, (std::vector<GateType>{CZ, RPHI}));

    // With no edges, the coupling graph keeps its vertices, neighbour lists and distances empty.
    const TranspilationParameter no_chip({}, "", "", "", "", "", "", 0, {});
    EXPECT_TRUE(no_chip.coupling_graph.m_vertices.empty());
    EXPECT_TRUE(no_chip.coupling_graph.m_adj_mat.empty());
    EXPECT_TRUE(no_chip.coupling_graph.m_distances.empty());
}

} // namespace
