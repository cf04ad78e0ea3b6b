/*
 * Checks how a gate name, qubit list and parameter list become one gate. Each table row is run
 * through a fresh QProgNodeCollector, and the single node it makes is turned into text and
 * compared, together with its parameters. Further tests check which spellings the collector
 * accepts, and that a barrier keeps its qubit list as given, with repeats and order intact.
 */
#include "Compiler/BuildQProg.h"
#include "support/CircuitBuilders.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using ZorvexCompiler::QProgNodeCollector;

// The outcome of one add_qgate call: either the gate's text description, or a note of how many
// nodes were made when that was not exactly one, plus the gate's parameters.
struct Made {
    std::string gate;
    std::vector<double> params;
};

/// The one gate `name` makes on `qubits` with `params`.
Made make_one(const std::string& name, const std::vector<size_t>& qubits, const std::vector<double>& params)
{
    QProgNodeCollector builder;
    // Eight qubits are more than any case needs, since the highest index used is 4.
    builder.set_qbit_total(8);
    builder.add_qgate(name, qubits, params);
    const auto& nodes = builder.get_nodes();
    // A node count other than one goes into the gate text. The comparison then fails with the
    // count shown, instead of std::get failing on a missing node.
    if (nodes.size() != 1)
        return {"made " + std::to_string(nodes.size()) + " nodes", {}};
    const auto& gate = std::get<QGate>(nodes[0]);
    return {tavrin_test::describe(gate), gate.parameters()};
}

TEST(GateCreators, MakeEachNameAsTheGateItStandsFor)
{
    const std::vector<double> none;
    struct Case {
        const char* name;
        std::vector<size_t> qubits;
        std::vector<double> params;
        const char* gate;
        std::vector<double> made_params;
    };
    // Each row gives the name as spelled, its operands, and the gate text and parameters expected.
    // Several spellings map to one kind: CU1, cphase, CR and cr all give CP, with the operand
    // order kept.
    const Case cases[] = {
        {"U0", {1}, {}, "I 1", none},
        {"id", {1}, {}, "I 1", none},
        {"cx", {0, 1}, {}, "CNOT 0,1", none},
        {"phase", {2}, {0.25}, "P 2", {0.25}},
        {"PHASE", {2}, {0.25}, "P 2", {0.25}},
        {"CU1", {0, 1}, {0.5}, "CP 0,1", {0.5}},
        {"cphase", {0, 1}, {0.5}, "CP 0,1", {0.5}},
        {"CR", {1, 0}, {0.5}, "CP 1,0", {0.5}},
        {"cr", {1, 0}, {0.5}, "CP 1,0", {0.5}},
        {"RPHI", {0}, {0.1, 0.2}, "RPHI 0", {0.1, 0.2}},
        {"RPhi", {0}, {0.1, 0.2}, "RPHI 0", {0.1, 0.2}},
        {"cu", {0, 1}, {1, 2, 3, 4}, "CU 0,1", {1, 2, 3, 4}},
        // S-dagger is the phase gate P(-pi/2); the parameters given are not read.
        {"SDG", {3}, {0.3}, "P 3", {-1.5707963267948966}},
        {"Sdg", {3}, {}, "P 3", {-1.5707963267948966}},
        // A Toffoli is an X gate with two controls, not a gate of kind TOFFOLI.
        {"TOFFOLI", {0, 1, 2}, {}, "X 2 c=0,1", none},
        {"ccx", {4, 0, 1}, {}, "X 1 c=4,0", none},
        {"CRX", {3, 1}, {0.7}, "RX 1 c=3", {0.7}},
        {"crz", {0, 2}, {0.7}, "RZ 2 c=0", {0.7}},
        // Further entries of the lists are ignored.
        {"H", {0, 1}, {9}, "H 0", none},
        // IDLE keeps whole durations.
        {"IDLE", {0}, {2.7}, "IDLE 0", {2}},
    };
    for (const auto& c : cases) {
        const Made made = make_one(c.name, c.qubits, c.params);
        // The name is streamed with each failure so the failing row can be found.
        EXPECT_EQ(made.gate, c.gate) << c.name;
        EXPECT_EQ(made.params, c.made_params) << c.name;
    }
}

TEST(GateCreators, KnowOnlyTheRegisteredSpellings)
{
    const QProgNodeCollector builder;
    // Spellings are matched exactly as registered: lower-case idle and rphi are refused, while
    // IDLE and RPhi are accepted.
    for (const char* name : {"sqiswap", "echo", "idle", "rphi", "CNot", "Cx", "MS", "TOFFOLi"})
        EXPECT_FALSE(builder.is_supported(name)) << name;
    for (const char* name : {"SQISWAP", "ECHO", "IDLE", "RPhi", "U0", "cphase", "xx_plus_yy", "Tdg", "BARRIER"})
        EXPECT_TRUE(builder.is_supported(name)) << name;
}

TEST(GateCreators, MakeBarriersOverTheListAsGiven)
{
    // The list 2,0,2 holds a repeat and is out of order; the barrier keeps it as it is, with no
    // controls.
    const QGate barrier = ZorvexCompiler::make_barrier_gate({2, 0, 2});
    EXPECT_EQ(barrier.gate_type(), BARRIER);
    EXPECT_EQ(barrier.target_qubits(), (std::vector<size_t>{2, 0, 2}));
    EXPECT_TRUE(barrier.control_qubits().empty());
}

} // namespace
