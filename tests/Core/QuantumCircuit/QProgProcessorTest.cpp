/*
 * Drives QProgProcessor through RecordingWalker, a subclass that logs each gate together with the
 * dagger flag and control list held in m_traversal_info when the gate arrives. It also logs
 * measurements and Kraus nodes, and answers condition reads from a bit table or a replaceable
 * function. The circuit tests show daggers reversing order and toggling the flag per level,
 * controls stacking outer-first and being popped after the walk, and dagger or control runs
 * applying only to the gates present when they were added. Later tests trace which branch arm
 * runs, how many reads each needs, where the loop limit stops, when the pre-pass keeps measurement
 * deferral, and that the base hooks throw.
 */
#include "Core/QuantumCircuit/QProgProcessor.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CircuitBuilders.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::describe;
using tavrin_test::make_gate;
using tavrin_test::thrown_text;

/// Records every gate with the traversal state it was handed under, and
/// answers conditions from a table of bit values.
class RecordingWalker : public QProgProcessor {
public:
    // One process_gate call: the gate's description with the dagger flag and control list that
    // were current for it. operator== compares all three so whole visit lists can go into
    // EXPECT_EQ, and the operator<< below lets gtest print a mismatch.
    struct Visit {
        std::string gate;
        bool dagger;
        std::vector<size_t> controls;
        bool operator==(const Visit& other) const
        {
            return gate == other.gate && dagger == other.dagger && controls == other.controls;
        }
    };

    std::vector<Visit> visits;
    std::vector<std::string> nodes;
    // Counts get_cbit_vals calls, which is one per condition evaluated, however many bits the
    // condition names.
    size_t cbit_reads = 0;
    /// Values of the condition bits; by default the table below.
    std::function<bool(size_t)> bit_value = [this](size_t bit) { return bits.count(bit) != 0 && bits.at(bit); };
    // Bits missing from this table read as 0 through the default bit_value.
    std::map<size_t, bool> bits;

    void process_gate(const QGate& gate) override
    {
        // The state is read from m_traversal_info at call time, so the record shows exactly what
        // the walk had pushed for this gate.
        visits.push_back({describe(gate), m_traversal_info.m_is_dagger, m_traversal_info.m_controls});
    }
    void process_karus(const Karus&) override { nodes.push_back("karus"); }
    void process_measure(const QMeasure& measure) override
    {
        nodes.push_back("measure " + std::to_string(measure.get_qubit()));
    }
    std::vector<bool> get_cbit_vals(std::vector<size_t>& cbits) override
    {
        // Counted before any bit is evaluated, so a bit_value that looks at cbit_reads sees 1 on
        // the first read, 2 on the second, and so on.
        ++cbit_reads;
        std::vector<bool> values;
        for (const auto bit : cbits)
            values.push_back(bit_value(bit));
        return values;
    }

    // Gate descriptions only, for tests that check order but not traversal state.
    std::vector<std::string> gates() const
    {
        std::vector<std::string> names;
        for (const auto& visit : visits)
            names.push_back(visit.gate);
        return names;
    }
};

std::ostream& operator<<(std::ostream& out, const RecordingWalker::Visit& visit)
{
    // Booleans print as 0 or 1, and the control list ends with a trailing space.
    out << visit.gate << " flag=" << visit.dagger << " stack=";
    for (const auto control : visit.controls)
        out << control << ' ';
    return out;
}

// Builds a circuit from the gates in the order given.
QCircuit circuit_of(std::initializer_list<QGate> gates)
{
    QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    return circuit;
}

// Three single-qubit gates on distinct qubits, so the visit order shows whether a run was
// reversed.
const QGate A = make_gate(H, {0});
const QGate B = make_gate(X, {1});
const QGate C = make_gate(Y, {2});

// ---------------------------------------------------------------- circuits

TEST(QProgProcessor, DaggerLevelsSetOrderAndFlag)
{
    QCircuit inner = circuit_of({A, B, C});
    // At one dagger level the walk must visit Y, X, H with the flag set, and clear the flag once
    // it is done.
    inner.dagger_in_place();

    RecordingWalker one_level;
    one_level.process_circuit(inner);
    EXPECT_EQ(one_level.visits,
              (std::vector<RecordingWalker::Visit>{{"Y 2", true, {}}, {"X 1", true, {}}, {"H 0", true, {}}}));
    EXPECT_FALSE(one_level.traversal_info().m_is_dagger);

    QCircuit outer;
    outer << inner;
    // A dagger over a circuit that holds a daggered circuit cancels it, giving the original order
    // with the flag false.
    outer.dagger_in_place();
    RecordingWalker two_levels;
    two_levels.process_circuit(outer);
    EXPECT_EQ(two_levels.visits,
              (std::vector<RecordingWalker::Visit>{{"H 0", false, {}}, {"X 1", false, {}}, {"Y 2", false, {}}}));
}

TEST(QProgProcessor, NestedControlsStackUpAndAreRemovedAfterwards)
{
    QCircuit inner = circuit_of({make_gate(X, {0})});
    inner.add_control_in_place({6});
    QCircuit outer;
    outer << inner;
    // Control 5 is added to the outer circuit after the inner one is placed, yet the walk lists it
    // first, giving the stack {5, 6}, and pops both afterwards.
    outer.add_control_in_place({5});

    RecordingWalker walker;
    walker.process_circuit(outer);
    EXPECT_EQ(walker.visits, (std::vector<RecordingWalker::Visit>{{"X 0", false, {5, 6}}}));
    EXPECT_TRUE(walker.traversal_info().m_controls.empty());
}

TEST(QProgProcessor, RunsCoveringPartOfACircuitApplyOnlyToWhatTheyCover)
{
    // Daggered while it held A and B, then C appended: C stays as it is.
    QCircuit partial_dagger = circuit_of({A, B});
    partial_dagger.dagger_in_place();
    partial_dagger << C;
    // Controlled by 3 while it held A, then B appended.
    QCircuit partial_control = circuit_of({A});
    partial_control.add_control_in_place({3});
    partial_control << B;
    // Controlled while empty: the control covers nothing.
    QCircuit control_over_nothing;
    control_over_nothing.add_control_in_place({3});
    control_over_nothing << B;

    using Visits = std::vector<RecordingWalker::Visit>;
    // Each case holds its own copy of the circuit, and the loop below also checks that the flag
    // and the control stack are back to their starting values after each walk.
    const struct {
        const char* name;
        QCircuit circuit;
        Visits expected;
    } cases[] = {
        {"partial dagger", partial_dagger, Visits{{"X 1", true, {}}, {"H 0", true, {}}, {"Y 2", false, {}}}},
        {"partial control", partial_control, Visits{{"H 0", false, {3}}, {"X 1", false, {}}}},
        {"control over nothing", control_over_nothing, Visits{{"X 1", false, {}}}},
    };
    for (const auto& c : cases) {
        RecordingWalker walker;
        walker.process_circuit(c.circuit);
        EXPECT_EQ(walker.visits, c.expected) << c.name;
        EXPECT_TRUE(walker.traversal_info().m_controls.empty()) << c.name;
        EXPECT_FALSE(walker.traversal_info().m_is_dagger) << c.name;
    }
}

// ---------------------------------------------------------------- branches and loops

QProg body_with(size_t qubit)
{
    QProg body;
    body << make_gate(X, {qubit});
    return body;
}

TEST(QProgProcessor, BranchRunsTheFirstArmThatHoldsOrTheElseArm)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), body_with(10));
    branch.add_condition_branch(CBitConditionExpression({1}), body_with(11));
    branch.add_condition_branch(CBitConditionExpression::else_condition(), body_with(12));
    // finished_branch closes the arm list; the cases below reach the three arms in the order they
    // were added.
    branch.finished_branch();

    // Read counts follow from checking arms in order and stopping at the first that holds. With
    // bit 0 false and bit 1 true, two reads pick arm 11. With both false, the two reads fail and
    // the else arm runs without a third. With bit 0 true, one read is enough.
    const struct {
        bool c0, c1;
        std::vector<std::string> walked;
        size_t reads;
    } cases[] = {
        {false, true, {"X 11"}, 2},
        {false, false, {"X 12"}, 2}, // the else arm reads no bits
        {true, true, {"X 10"}, 1},
    };
    for (const auto& c : cases) {
        RecordingWalker walker;
        walker.bits = {{0, c.c0}, {1, c.c1}};
        walker.process_program(branch);
        EXPECT_EQ(walker.gates(), c.walked) << c.c0 << c.c1;
        EXPECT_EQ(walker.cbit_reads, c.reads) << c.c0 << c.c1;
    }

    QProg without_else = QProg::create_branch();
    without_else.add_condition_branch(CBitConditionExpression({0}), body_with(10));
    RecordingWalker walker;
    // With no else arm and an empty bit table, bit 0 reads 0, so no arm runs.
    walker.process_program(without_else);
    EXPECT_TRUE(walker.visits.empty());

    // process_qif_prog on a plain program is refused with the same message branch_exps() gives.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { walker.process_qif_prog(QProg()); }),
              "The prog is not branch qprog. Shouldn't use branch_exps()");
}

TEST(QProgProcessor, LoopRunsWhileItsBitsHoldAndStopsAtTheLimit)
{
    const QProg loop = QProg::create_while(CBitConditionExpression({0}), body_with(0));
    // The loop gives up after 10000 body runs and throws this text, spelled as the walker produces
    // it.
    const std::string limit_error = "Warrning: The loop body of qwhile node has been processed max_loop_times(10000).";

    const struct {
        const char* name;
        size_t true_reads; // reads that see the bit 1; every later one sees 0
        size_t runs;
        size_t reads;
        std::string error;
    } cases[] = {
        {"ends after three runs", 3, 3, 4, "nothing thrown"},
        {"bit stays 1", SIZE_MAX, 10000, 10000, limit_error},
        // The limit is checked before the condition is read again.
        {"bit turns 0 after the last allowed run", 10000, 10000, 10000, limit_error},
        {"bit 0 from the start", 0, 0, 1, "nothing thrown"},
    };
    for (const auto& c : cases) {
        RecordingWalker walker;
        // Read n sees cbit_reads == n. So true_reads 3 gives three true reads, three body runs and
        // a fourth read that ends the loop, while true_reads 0 fails the first read, leaving zero
        // runs and one read. In both limit cases the walk stops after run 10000 with 10000 reads,
        // whatever the next read would have returned.
        walker.bit_value = [&walker, &c](size_t) { return walker.cbit_reads <= c.true_reads; };
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { walker.process_program(loop); }), c.error) << c.name;
        EXPECT_EQ(walker.visits.size(), c.runs) << c.name;
        EXPECT_EQ(walker.cbit_reads, c.reads) << c.name;
    }
}

TEST(QProgProcessor, ProgramsVisitEveryElementKindInOrderOrReversed)
{
    QProg inner;
    inner << make_gate(Z, {4});
    QProg program;
    program << A << QMeasure(1, 0) << Karus({0}, {{1, 0, 0, 1}}) << inner;

    RecordingWalker forward;
    // A forward walk hands gates and nodes over in program order, visiting the nested program's
    // gate at the place where that program sits.
    forward.process_program(program);
    EXPECT_EQ(forward.gates(), (std::vector<std::string>{"H 0", "Z 4"}));
    EXPECT_EQ(forward.nodes, (std::vector<std::string>{"measure 1", "karus"}));

    RecordingWalker reversed;
    // With the reverse flag the elements are walked last to first, so Z 4 comes before H 0 and the
    // Kraus node before the measurement.
    reversed.process_operations(program.elements(), true);
    EXPECT_EQ(reversed.gates(), (std::vector<std::string>{"Z 4", "H 0"}));
    EXPECT_EQ(reversed.nodes, (std::vector<std::string>{"karus", "measure 1"}));
}

// ---------------------------------------------------------------- pre-pass

TEST(QProgProcessor, PrePassKeepsDeferralOnlyWhileNoGateTouchesAMeasuredQubit)
{
    // Every case that uses this starts by measuring qubit 0 into bit 0, so the later elements are
    // judged against that measured qubit.
    const auto measure_q0 = [] {
        QProg program;
        program << QMeasure(0, 0);
        return program;
    };
    QCircuit controlled_by_q0 = circuit_of({make_gate(X, {1})});
    controlled_by_q0.add_control_in_place({0});
    QCircuit control_over_nothing;
    control_over_nothing.add_control_in_place({0});
    control_over_nothing << make_gate(X, {1});
    QProg holds_branch;
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), body_with(1));
    holds_branch << branch;

    // In these cases, deferral survives only while nothing after the measurement touches qubit 0
    // as target, control or barrier operand, and a circuit's control counts only if it covers
    // gates. Any branch, read-out noise or Kraus node, even on another qubit or nested, ends
    // deferral.
    const struct {
        const char* name;
        std::function<QProg()> build;
        bool deferred;
    } cases[] = {
        {"gate on another qubit", [&] { return measure_q0() << make_gate(H, {1}); }, true},
        {"gate on the measured qubit", [&] { return measure_q0() << make_gate(X, {0}); }, false},
        {"gate controlled by it", [&] { return measure_q0() << make_gate(X, {1}, {0}, {}); }, false},
        {"barrier on it", [&] { return measure_q0() << make_gate(BARRIER, {0}); }, false},
        {"circuit controlled by it", [&] { return measure_q0() << controlled_by_q0; }, false},
        {"circuit whose control covers nothing", [&] { return measure_q0() << control_over_nothing; }, true},
        {"sub-program holding a branch", [&] { return measure_q0() << holds_branch; }, false},
        {"branch before any measurement", [&] { return QProg() << branch; }, false},
        {"measurement with a noisy read-out table",
         [&] {
             QMeasure noisy(1, 1);
             // A read-out error table on a later measurement ends deferral, even though it
             // measures another qubit.
             noisy.set_read_out_error({{0.9, 0.1}, {0.2, 0.8}});
             return measure_q0() << noisy;
         },
         false},
        {"Kraus node after deferral ended",
         [&] {
             return measure_q0() << make_gate(X, {0}) << Karus({0}, {{1, 0, 0, 1}});
         },
         false},
        // One pass would sample every shot from a single trajectory of the channel.
        {"Kraus node before any measurement",
         [&] {
             return QProg() << Karus({0}, {{1, 0, 0, 1}}) << QMeasure(0, 0);
         },
         false},
        {"Kraus node on another qubit",
         [&] {
             return measure_q0() << Karus({1}, {{1, 0, 0, 1}});
         },
         false},
        {"sub-program holding a Kraus node",
         [&] {
             QProg inner;
             inner << Karus({1}, {{1, 0, 0, 1}});
             return measure_q0() << inner;
         },
         false},
    };
    for (const auto& c : cases) {
        RecordingWalker walker;
        // Each walker is reset with true before the pre-pass, and cases expected to defer must
        // still report deferral afterwards.
        walker.traversal_info().reset(true);
        // The stored elements, so that circuits reach pre_process_circuit.
        walker.pre_process_operations(c.build().elements());
        EXPECT_EQ(walker.is_optimize_measure(), c.deferred) << c.name;
        // Controls pushed for controlled circuits must be popped again by the end of the pre-pass.
        EXPECT_TRUE(walker.traversal_info().m_controls.empty()) << c.name;
    }
}

TEST(QProgProcessor, PrePassKeepsOneEntryPerClassicalBit)
{
    QProg program;
    // Bit 0 is measured twice, and the later measurement of qubit 1 replaces qubit 0. The pairs
    // therefore become bit 0 with qubit 1 and bit 1 with qubit 2, with no entry repeated.
    program << QMeasure(0, 0) << QMeasure(2, 1) << QMeasure(1, 0);
    RecordingWalker walker;
    walker.traversal_info().reset(true);
    walker.pre_process_operations(program.operations());
    EXPECT_TRUE(walker.is_optimize_measure());
    EXPECT_EQ(walker.traversal_info().m_measure_qubits, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(walker.traversal_info().m_measure_cbits, (std::vector<size_t>{0, 1}));
}

TEST(QProgProcessor, BaseOperationsMustBeReplaced)
{
    // A subclass with no overrides, so every hook runs its base version.
    struct Bare : QProgProcessor {};
    Bare walker;
    std::vector<size_t> bits{0};
    // Each of the five calls must throw the same text, walking a one-gate circuit included.
    const std::function<void()> calls[] = {
        [&] { walker.process_gate(A); },
        [&] { walker.process_karus(Karus({0}, {})); },
        [&] { walker.process_measure(QMeasure(0, 0)); },
        [&] { walker.get_cbit_vals(bits); },
        [&] { walker.process_circuit(circuit_of({A})); },
    };
    // stderr is captured because the base get_cbit_vals also writes its own name with the message
    // there.
    testing::internal::CaptureStderr();
    for (const auto& call : calls)
        EXPECT_EQ(thrown_text<std::runtime_error>(call), "must be implemented by subclass.");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("get_cbit_vals must be implemented by subclass."),
              std::string::npos);
}

} // namespace
