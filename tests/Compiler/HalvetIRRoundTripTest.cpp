// Programs built in code, written by the HalvetIR writer and read back. What
// does not come back unchanged is listed in the README beside these tests.
#include "Core/Noise/Karus.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Utils/RandomEngine.h"
#include "support/HalvetIRText.h"
#include "support/MatrixAssert.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using CompilerParser::CompilerError;
using tavrin_test::read_failure;

/// The writer keeps 8 decimals: a parameter comes back within half a unit of
/// the last one.
constexpr double parameter_tolerance = 5e-9;

// One table row: a gate kind with the number of target qubits and the number of parameters it
// takes.
struct KeywordGate {
    GateType kind;
    size_t qubits;
    size_t params;
};

/// Every gate kind that has a keyword and a matrix.
const KeywordGate keyword_gates[] = {
    {I, 1, 0},    {X, 1, 0},   {Y, 1, 0},   {Z, 1, 0},    {X1, 1, 0},  {Y1, 1, 0},    {Z1, 1, 0},      {H, 1, 0},
    {T, 1, 0},    {S, 1, 0},   {P, 1, 1},   {RX, 1, 1},   {RY, 1, 1},  {RZ, 1, 1},    {U1, 1, 1},      {U2, 1, 2},
    {RPHI, 1, 2}, {U3, 1, 3},  {U4, 1, 4},  {CNOT, 2, 0}, {CZ, 2, 0},  {ISWAP, 2, 0}, {SQISWAP, 2, 0}, {SWAP, 2, 0},
    {CP, 2, 1},   {RXX, 2, 1}, {RYY, 2, 1}, {RZZ, 2, 1},  {RZX, 2, 1}, {CU, 2, 4},    {TOFFOLI, 3, 0},
};

// SetUp seeds the library's random source and derives the fixture engine's seed from a fixed
// label, so the random qubits and parameters are the same on every run. TearDown clears the seed
// so later tests do not inherit it.
class HalvetIRRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_random_seed(21);
        m_engine.seed(draw_seed("halvetir round trip"));
    }
    void TearDown() override { clear_random_seed(); }

    /// `count` distinct qubits below `n`.
    std::vector<size_t> distinct_qubits(size_t count, size_t n)
    {
        std::vector<size_t> all(n);
        for (size_t i = 0; i < n; ++i)
            all[i] = i;
        // Shuffling 0 to n-1 and keeping the first count values gives count distinct qubits; count
        // must not exceed n.
        std::shuffle(all.begin(), all.end(), m_engine);
        return {all.begin(), all.begin() + static_cast<long>(count)};
    }

    /// Parameters in [-100, 100], the ends included now and then.
    std::vector<double> parameters(size_t count)
    {
        std::uniform_real_distribution<double> angle(-100.0, 100.0);
        std::vector<double> values;
        for (size_t i = 0; i < count; ++i)
            values.push_back(m_engine() % 8 == 0 ? (m_engine() % 2 == 0 ? 100.0 : -100.0) : angle(m_engine));
        return values;
    }

    /// Each keyword gate plain, controlled, daggered, and controlled and
    /// daggered, on random qubits below n (at least 5).
    QProg every_keyword_gate(size_t n)
    {
        QProg program;
        for (const auto& row : keyword_gates) {
            for (int variant = 0; variant < 4; ++variant) {
                // The extra-qubit count is variant%2 plus one more for variant 3: variants 0 to 3
                // get 0, 1, 0 and 2 controls. A TOFFOLI with two controls then needs 5 distinct
                // qubits, hence n of at least 5.
                const auto qubits = distinct_qubits(row.qubits + variant % 2 + (variant == 3 ? 1 : 0), n);
                const std::vector<size_t> targets(qubits.begin(), qubits.begin() + static_cast<long>(row.qubits));
                const std::vector<size_t> controls(qubits.begin() + static_cast<long>(row.qubits), qubits.end());
                QGate gate(row.kind, targets, controls, parameters(row.params));
                // Variants 2 and 3 are daggered, so the plain and controlled forms each come in a
                // daggered copy.
                if (variant >= 2)
                    gate.dagger_in_place();
                program << gate;
            }
        }
        // A circuit controlled and daggered as a whole, and a nested program.
        QCircuit circuit;
        circuit << QGate(RX, {0}, {1.25}) << QGate(CNOT, {0, 1}, {}) << QGate(U3, {1}, parameters(3));
        // The control and the dagger are applied to the circuit as a whole, after its three gates
        // are added.
        circuit.control_in_place({3});
        circuit.dagger_in_place();
        QProg nested;
        nested << QGate(H, {4}, {}) << circuit;
        program << nested;
        return program;
    }

    std::mt19937_64 m_engine;
};

/// The gate the reader makes for one the writer wrote: a TOFFOLI kind, which
/// flips its smallest qubit, comes back as X on that qubit controlled by the
/// other two, then by the gate's own controls.
QGate as_read_back(const QGate& gate)
{
    if (gate.gate_type() != TOFFOLI)
        return gate;
    auto controls = gate.target_qubits();
    // For targets 3,0,4 the target is 0 and the controls become 3,4, followed by the gate's own
    // controls in order.
    const auto smallest = std::min_element(controls.begin(), controls.end());
    const size_t target = *smallest;
    controls.erase(smallest);
    for (const size_t control : gate.control_qubits())
        controls.push_back(control);
    // The dagger flag is carried over from the written gate.
    return QGate(X, {target}, controls, {}).set_dagger(gate.is_dagger());
}

void expect_same_gate(const QGate& written, const QGate& read, const std::string& where)
{
    // The description is compared exactly. Parameters are compared within parameter_tolerance,
    // since the written text rounds them.
    const QGate expected = as_read_back(written);
    EXPECT_EQ(tavrin_test::describe(read), tavrin_test::describe(expected)) << where;
    const auto expected_params = expected.parameters();
    const auto read_params = read.parameters();
    // ASSERT stops here on a size mismatch, so the loop below never indexes past either list.
    ASSERT_EQ(read_params.size(), expected_params.size()) << where;
    for (size_t i = 0; i < read_params.size(); ++i)
        EXPECT_NEAR(read_params[i], expected_params[i], parameter_tolerance) << where << " parameter " << i;
}

void expect_same_program(const QProg& written, const QProg& read, const std::string& where);

void expect_same_conditions(const std::vector<CBitConditionExpression>& written,
                            const std::vector<CBitConditionExpression>& read, const std::string& where)
{
    // Conditions are matched in order by their bits and their else flag.
    ASSERT_EQ(read.size(), written.size()) << where;
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].bits(), written[i].bits()) << where << " condition " << i;
        EXPECT_EQ(read[i].is_else(), written[i].is_else()) << where << " condition " << i;
    }
}

/// The same flattened gates and measurements, and the same branch and loop
/// structure with the same conditions, at every depth.
void expect_same_program(const QProg& written, const QProg& read, const std::string& where)
{
    // The kinds must match before either side's branch or loop data is read.
    ASSERT_EQ(read.kind(), written.kind()) << where;
    if (written.kind() == QProg::BRANCH_PROG) {
        expect_same_conditions(written.branch_exps(), read.branch_exps(), where);
    } else if (written.kind() == QProg::WHILE_PROG) {
        EXPECT_EQ(read.while_condition()->bits(), written.while_condition()->bits()) << where;
    }
    // Branch and loop nodes hold their arms or body as QProg elements. These are compared one by
    // one under a path such as program/1.
    if (written.kind() != QProg::PLAIN_PROG) {
        ASSERT_EQ(read.elements().size(), written.elements().size()) << where;
        for (size_t i = 0; i < read.elements().size(); ++i)
            expect_same_program(std::get<QProg>(written.elements()[i]), std::get<QProg>(read.elements()[i]),
                                where + "/" + std::to_string(i));
        return;
    }
    // Plain programs are compared through their flattened operations.
    const auto written_elements = written.flatten_operations();
    const auto read_elements = read.flatten_operations();
    ASSERT_EQ(read_elements.size(), written_elements.size()) << where;
    for (size_t i = 0; i < read_elements.size(); ++i) {
        const std::string at = where + "." + std::to_string(i);
        // index() is the variant alternative. A gate, measurement or nested program must stand
        // where the written one does before std::get below picks it out.
        ASSERT_EQ(read_elements[i].index(), written_elements[i].index()) << at;
        if (const auto* gate = std::get_if<QGate>(&written_elements[i])) {
            expect_same_gate(*gate, std::get<QGate>(read_elements[i]), at);
        } else if (const auto* measure = std::get_if<QMeasure>(&written_elements[i])) {
            const auto& back = std::get<QMeasure>(read_elements[i]);
            EXPECT_EQ(back.get_qubit(), measure->get_qubit()) << at;
            EXPECT_EQ(back.get_cbit().m_index, measure->get_cbit().m_index) << at;
        } else {
            expect_same_program(std::get<QProg>(written_elements[i]), std::get<QProg>(read_elements[i]), at);
        }
    }
}

// qubits() and cbits() are compared as sets, with their order ignored.
std::vector<size_t> sorted(std::vector<size_t> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

QProg round_trip(const QProg& program)
{
    // Writer warnings go to the capture rather than the test output.
    tavrin_test::StderrCapture warnings;
    return QProg(program.halvetir(8), false);
}

TEST_F(HalvetIRRoundTrip, GateProgramsComeBackWithTheSameGatesAndUnitary)
{
    // Five qubits are the fewest that every_keyword_gate accepts.
    const QProg written = every_keyword_gate(5);
    const QProg read = round_trip(written);
    expect_same_program(written, read, "program");
    EXPECT_EQ(sorted(read.qubits()), sorted(written.qubits()));
    // Each parameter moves by at most 5e-9, and so the unitary by about that
    // much per gate.
    EXPECT_TRUE(tavrin_test::matrices_near(read.to_circuit().matrix(), written.to_circuit().matrix(), 1e-6));
}

TEST_F(HalvetIRRoundTrip, BranchesLoopsAndMeasurementsComeBackInTheirStructure)
{
    QProg then_arm = every_keyword_gate(5);
    then_arm << QMeasure(Qubit(2), CBit(2));
    QProg else_if_arm;
    else_if_arm << QGate(ECHO, {1}, {}) << QGate(IDLE, {0}, {25}) << QGate(BARRIER, {2, 0}, {});
    QProg inner_loop_body;
    inner_loop_body << QGate(H, {3}, {}) << QMeasure(Qubit(3), CBit(1));
    else_if_arm << QProg::create_while(CBitConditionExpression({1}), inner_loop_body);
    QProg else_arm;
    else_arm << QGate(X, {4}, {0}, {}).dagger();

    // The branch has a then arm, an else-if arm that holds its own while loop, and an else arm;
    // finished_branch follows the last arm.
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), then_arm);
    branch.add_condition_branch(CBitConditionExpression({2, 1}), else_if_arm);
    branch.add_condition_branch(CBitConditionExpression::else_condition(), else_arm);
    branch.finished_branch();

    QProg loop_body;
    loop_body << QGate(RY, {1}, {-0.5}) << branch;

    QProg written;
    written << QGate(H, {0}, {}) << QMeasure(Qubit(0), CBit(0)) << QMeasure(Qubit(1), CBit(2));
    // The branch sits inside a while loop, so structure is checked at three depths below the top
    // program.
    written << QProg::create_while(CBitConditionExpression({0, 2}), loop_body) << QGate(CZ, {0, 4}, {});

    const QProg read = round_trip(written);
    expect_same_program(written, read, "program");
    EXPECT_EQ(sorted(read.qubits()), sorted(written.qubits()));
    EXPECT_EQ(sorted(read.cbits()), sorted(written.cbits()));
    EXPECT_TRUE(read.is_control_flow());
}

TEST_F(HalvetIRRoundTrip, SomeGatesComeBackChangedButEqual)
{
    QProg written(6); // qubits 0 to 5 declared, only 1 to 3 used
    written << QGate(TOFFOLI, {1, 2, 3}, {}) << QGate(RX, {2}, {1}, {0.5}) << QGate(S, {1}, {}).dagger();
    const QProg read = round_trip(written);
    // The TOFFOLI on 1,2,3 comes back as X on 1 controlled by 2 and 3, and the controlled RX and
    // the daggered S come back with the same meaning.
    EXPECT_EQ(tavrin_test::gate_texts(read), (std::vector<std::string>{"X 1 c=2,3", "RX 2 c=1", "S 1 dag"}));
    std::vector<int> kinds;
    for (const auto& element : read.elements())
        kinds.push_back(static_cast<int>(element.index()));
    // Only the first element is a plain gate node: the controlled RX and the daggered S come back
    // as circuit nodes. Their unitary still agrees within 1e-12.
    EXPECT_EQ(kinds, (std::vector<int>{GATE_NODE, CIRCUIT_NODE, CIRCUIT_NODE}));
    EXPECT_EQ(sorted(read.qubits()), (std::vector<size_t>{1, 2, 3}));
    EXPECT_TRUE(tavrin_test::matrices_near(read.to_circuit().matrix(), written.to_circuit().matrix(), 1e-12));
}

TEST_F(HalvetIRRoundTrip, GatesWithoutKeywordsAndNonFiniteParametersAreRefused)
{
    Eigen::MatrixXcd swap = Eigen::MatrixXcd::Zero(4, 4);
    // The matrix swaps basis states 1 and 2, which makes a two-qubit gate given only by its
    // matrix.
    swap(0, 0) = swap(1, 2) = swap(2, 1) = swap(3, 3) = 1;
    const std::pair<QGate, std::string> no_keyword[] = {
        {QGate(MS, {0, 1}, {}), "MS"},   {QGate(P0, {0}, {}), "P0"},      {QGate(P1, {0}, {}), "P1"},
        {QGate(P00, {0, 1}, {}), "P00"}, {QGate(P11, {0, 1}, {}), "P11"}, {QGate(swap, {0, 1}), "ORACLE"},
    };
    for (const auto& [gate, name] : no_keyword) {
        QProg written;
        written << QGate(H, {0}, {}) << gate;
        // The writer still writes these gates, under a name the reader has no keyword for, so
        // reading fails at that identifier.
        const auto failure = read_failure<std::runtime_error>(written.halvetir(8));
        EXPECT_NE(failure.message.find("It's Identifier (" + name + ")\n\t<Result> Exit.\n"), std::string::npos)
            << failure.message;
    }
    // NaN, +inf and -inf are written out, but the reader refuses them. Only the message prefix is
    // compared, since the spelling varies.
    for (const double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        QProg written;
        written << QGate(RZ, {0}, {value});
        const auto failure = read_failure<CompilerError>(written.halvetir(8));
        EXPECT_EQ(failure.message.rfind("A gate parameter must be a finite number, got ", 0), 0U) << failure.message;
    }
}

TEST_F(HalvetIRRoundTrip, ArmsWithoutConditionBitsAndEmptyProgramsAreRefused)
{
    QProg arm;
    arm << QGate(H, {0}, {});
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({}), arm);
    QProg written;
    written << branch;
    // With no condition bits the arm is written without its c operand, so the reader finds H where
    // it expects c.
    EXPECT_EQ(read_failure<CompilerError>(written.halvetir(8)).message,
              "Expected 'c', got 'H'.\nExpected(int) '132', got(int) '137'.");
    EXPECT_EQ(read_failure(QProg().halvetir(8)).message, "Constructed a empty QProg object.\n");
}

TEST_F(HalvetIRRoundTrip, KrausNodesAreLostAndBareBarriersKept)
{
    QProg written;
    // The Karus node holds one matrix, and the barrier names no qubits.
    written << QGate(H, {0}, {}) << Karus({0}, {{1, 0, 0, 1}}) << QGate(BARRIER, {}, {}) << QGate(X, {1}, {});
    std::string text;
    {
        tavrin_test::StderrCapture warnings;
        text = written.halvetir(8);
        // The writer warns on standard error about the Karus node and puts a comment line in its
        // place.
        EXPECT_NE(warnings.text().find("Karus"), std::string::npos);
    }
    EXPECT_NE(text.find("// Karus\n"), std::string::npos);
    // A barrier with no operands is written with a trailing blank and comes back with the same
    // text.
    EXPECT_NE(text.find("BARRIER \n"), std::string::npos);
    EXPECT_EQ(tavrin_test::gate_texts(QProg(text, false)), (std::vector<std::string>{"H 0", "BARRIER ", "X 1"}));
}

TEST_F(HalvetIRRoundTrip, ConditionBitsAreNotComparedWithTheDeclaredBits)
{
    // The writer declares only the measured bits: CREG 1 here.
    QProg arm;
    arm << QGate(X, {0}, {});
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({5}), arm);
    QProg written;
    written << QMeasure(Qubit(0), CBit(0)) << branch;
    const std::string text = written.halvetir(8);
    // The text must start with QINIT 1 and CREG 1, although the condition reads bit 5. Reading
    // still succeeds and gives the same structure.
    ASSERT_EQ(text.rfind("QINIT 1\nCREG 1\n", 0), 0U) << text;
    expect_same_program(written, QProg(text, false), "program");
}

} // namespace
