#include "Core/QuantumCircuit/NestingDepth.h"
#include "Compiler/ReaderLimits.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QCircuitFusion.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/CPUQVM.h"
#include "Transpiler/Framework/Decompose.h"
#include "Transpiler/Framework/Transpiler.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/PictureText.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"
#include "support/TranslationUnitaries.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <complex>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Zorvex3;
using tavrin_test::describe;
using tavrin_test::make_gate;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::max_distance;
using tavrin_test::printed;
using tavrin_test::thrown_text;
using tavrin_test::unitary_of;

const std::string refusal = "Nesting of circuits and programs deeper than 1000 levels.";

// The innermost level of every nest (a circuit or a program): H on qubit 0,
// then CNOT from 0 to 1.
template <typename Nest> Nest bell()
{
    Nest nest;
    nest << make_gate(H, {0}) << make_gate(CNOT, {0, 1});
    return nest;
}

QCircuit bell_circuit()
{
    return bell<QCircuit>();
}

QProg bell_program()
{
    return bell<QProg>();
}

// Its unitary worked out by hand (qubit 0 the low bit): |00> and |11> from
// the columns of q1 = 0, |01> and |10> from those of q1 = 1.
Eigen::MatrixXcd bell_unitary()
{
    const double r = 1.0 / std::sqrt(2.0);
    return tavrin_test::matrix_rows({r, r, 0, 0, 0, 0, r, -r, 0, 0, r, r, r, -r, 0, 0});
}

/// A nest of `levels` circuits, or plain programs, the bell one the deepest.
template <typename Nest> Nest nest_of(size_t levels)
{
    Nest nest = bell<Nest>();
    for (size_t level = 1; level < levels; ++level) {
        Nest outer;
        outer << std::move(nest);
        nest = std::move(outer);
    }
    return nest;
}

QCircuit circuit_nest(size_t levels)
{
    return nest_of<QCircuit>(levels);
}

QProg program_nest(size_t levels)
{
    return nest_of<QProg>(levels);
}

/// A nest of `levels` branch programs, each with one arm that always holds
/// (no condition bits), around the bell program.
QProg branch_nest(size_t levels)
{
    QProg nest = bell_program();
    for (size_t level = 1; level < levels; ++level) {
        QProg branch = QProg::create_branch();
        branch.add_condition_branch(CBitConditionExpression({}), nest);
        branch.finished_branch();
        nest = std::move(branch);
    }
    return nest;
}

/// A reader's branch node whose one arm holds `body`.
std::shared_ptr<QIFNode> branch_node(QProgNode body)
{
    auto node = std::make_shared<QIFNode>(QIFNode::QIF_ARM, std::vector<size_t>{0});
    node->m_body.push_back(std::move(body));
    return node;
}

/// What putting `element` into one more circuit or program of its own kind
/// throws: "nothing thrown" below the bound.
std::string wrapping_refusal(const ProgElement& element)
{
    tavrin_test::StderrCapture report;
    if (const auto* circuit = std::get_if<QCircuit>(&element))
        return thrown_text<std::invalid_argument>([&] { QCircuit() << *circuit; });
    return thrown_text<std::invalid_argument>([&] { QProg() << std::get<QProg>(element); });
}

/// A circuit or program holding a gate, then `inner`, put in with <<.
template <typename Receiver, typename Inner> ProgElement after_a_gate(Inner inner)
{
    Receiver receiver;
    receiver << make_gate(X, {3}) << std::move(inner);
    return receiver;
}

struct Nesting {
    const char* name;
    /// A circuit or program of max_nesting_depth levels made this way.
    std::function<ProgElement()> make_at_bound;
};

// Every way a circuit or program comes to hold another.
const std::vector<Nesting> nestings = {
    {"circuit << circuit", [] { return after_a_gate<QCircuit>(circuit_nest(max_nesting_depth - 1)); }},
    {"program << circuit", [] { return after_a_gate<QProg>(circuit_nest(max_nesting_depth)); }},
    {"program << program", [] { return after_a_gate<QProg>(program_nest(max_nesting_depth - 1)); }},
    {"appended circuit element",
     [] {
         QProg program;
         program.append(circuit_nest(max_nesting_depth));
         return program;
     }},
    {"appended program element",
     [] {
         QProg program;
         program.append(program_nest(max_nesting_depth - 1));
         return program;
     }},
    {"program of a circuit", [] { return QProg(circuit_nest(max_nesting_depth)); }},
    {"loop body",
     [] { return QProg::create_while(CBitConditionExpression({0}), program_nest(max_nesting_depth - 1)); }},
    {"branch arm",
     [] {
         QProg branch = QProg::create_branch();
         branch.add_condition_branch(CBitConditionExpression({0}), program_nest(max_nesting_depth - 1));
         return branch;
     }},
    {"reader circuit node copied",
     [] {
         std::vector<QProgNode> nodes{make_gate(X, {3}), circuit_nest(max_nesting_depth)};
         QProg program;
         program.from_qprog_nodes(nodes);
         return program;
     }},
    {"reader circuit node moved",
     [] {
         QProg program;
         program.from_qprog_nodes(std::vector<QProgNode>{make_gate(X, {3}), circuit_nest(max_nesting_depth)});
         return program;
     }},
    // The program holds the branch program, which holds its arm program.
    {"reader branch node",
     [] {
         QProg program;
         program.from_qprog_nodes(std::vector<QProgNode>{branch_node(circuit_nest(max_nesting_depth - 2))});
         return program;
     }},
};

TEST(NestingDepth, EveryWayOfNestingReachesTheBoundAndNoFurther)
{
    for (const auto& nesting : nestings) {
        std::string wrapped;
        EXPECT_NO_THROW(wrapped = wrapping_refusal(nesting.make_at_bound())) << nesting.name;
        EXPECT_EQ(wrapped, refusal) << nesting.name;
    }
}

/// The receivers of the refused insertions, each holding one element.
struct Receivers {
    QCircuit circuit;
    QProg program;
    QProg branch = QProg::create_branch();

    Receivers()
    {
        circuit << make_gate(X, {3});
        program << make_gate(X, {3});
    }
    std::vector<size_t> sizes() const
    {
        return {circuit.operations().size(), program.elements().size(), branch.branch_exps().size()};
    }
};

struct Insertion {
    const char* name;
    /// Puts a nest of max_nesting_depth levels (of circuits or programs) into a receiver.
    std::function<void(Receivers&, const QCircuit&, const QProg&)> insert;
};

// Every way of nesting that puts a level above what it is given.
const std::vector<Insertion> insertions = {
    {"circuit << circuit", [](Receivers& r, const QCircuit& c, const QProg&) { r.circuit << c; }},
    {"program << program", [](Receivers& r, const QCircuit&, const QProg& p) { r.program << p; }},
    {"appended program element", [](Receivers& r, const QCircuit&, const QProg& p) { r.program.append(p); }},
    {"loop body",
     [](Receivers&, const QCircuit&, const QProg& p) { QProg::create_while(CBitConditionExpression({0}), p); }},
    {"branch arm", [](Receivers& r, const QCircuit&,
                      const QProg& p) { r.branch.add_condition_branch(CBitConditionExpression({0}), p); }},
    {"reader branch node", [](Receivers& r, const QCircuit& c,
                              const QProg&) { r.program.from_qprog_nodes(std::vector<QProgNode>{branch_node(c)}); }},
};

TEST(NestingDepth, OneLevelPastTheBoundIsRefusedAndChangesNothing)
{
    const QCircuit circuits = circuit_nest(max_nesting_depth);
    const QProg programs = program_nest(max_nesting_depth);
    tavrin_test::StderrCapture report;
    for (const auto& insertion : insertions) {
        Receivers receivers;
        const auto before = receivers.sizes();
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { insertion.insert(receivers, circuits, programs); }), refusal)
            << insertion.name;
        EXPECT_EQ(receivers.sizes(), before) << insertion.name;
        // The refused arm's condition was not taken.
        EXPECT_NO_THROW(receivers.branch.add_condition_branch(CBitConditionExpression({0}), bell_program()))
            << insertion.name;
    }
    EXPECT_NE(report.text().find(refusal), std::string::npos);
}

TEST(NestingDepth, FlatteningKeepsTheLevelsOfBranchPrograms)
{
    QProg branches;
    branches << branch_nest(max_nesting_depth - 1);
    EXPECT_EQ(wrapping_refusal(branches.flatten()), refusal);
    QProg circuits(circuit_nest(max_nesting_depth));
    EXPECT_EQ(wrapping_refusal(circuits.flatten()), "nothing thrown");
}

TEST(NestingDepth, EmptiedCircuitsAndProgramsCountAsOneLevel)
{
    QCircuit circuit = circuit_nest(max_nesting_depth);
    QCircuit taken(std::move(circuit));
    circuit << bell_circuit();
    taken.clear();
    taken << make_gate(H, {0});
    QCircuit outer = circuit_nest(max_nesting_depth - 1);
    EXPECT_NO_THROW(outer << circuit);
    outer = circuit_nest(max_nesting_depth - 1);
    EXPECT_NO_THROW(outer << taken);

    QProg program = program_nest(max_nesting_depth);
    QProg moved(std::move(program));
    program.from_qprog_nodes(std::vector<QProgNode>{make_gate(H, {0})});
    QProg holder = program_nest(max_nesting_depth - 1);
    EXPECT_NO_THROW(holder << program);
}

#if defined(__SANITIZE_ADDRESS__)
// Instrumented walks over circuits take up to 5 KB a level.
constexpr size_t walk_stack_bytes = size_t{8} << 20;
#else
constexpr size_t walk_stack_bytes = size_t{2} << 20;
#endif

/// Runs `work` on a thread with a stack of `bytes`, passing on what it throws.
void on_stack_of(size_t bytes, const std::function<void()>& work)
{
    struct Job {
        const std::function<void()>* work;
        std::exception_ptr failure;
    } job{&work, nullptr};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* running = static_cast<Job*>(argument);
            try {
                (*running->work)();
            } catch (...) {
                running->failure = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
    if (job.failure)
        std::rethrow_exception(job.failure);
}

const std::vector<std::string> bell_gates = {"H 0", "CNOT 0,1"};
const std::string bell_text = "QINIT 2\nCREG 1\nH q[0]\nCNOT q[0],q[1]\n";

std::vector<std::complex<double>> bell_state()
{
    const double r = 1.0 / std::sqrt(2.0);
    return {r, 0, 0, r};
}

TEST(NestingDepth, EveryWalkTakesACircuitNestAtTheBoundOnASmallStack)
{
    on_stack_of(walk_stack_bytes, [] {
        const QCircuit nest = circuit_nest(max_nesting_depth);
        const QCircuit copy(nest);
        EXPECT_TRUE(matrices_near(copy.matrix(), bell_unitary()));
        EXPECT_EQ(describe(nest.gate_operations()), bell_gates);
        EXPECT_EQ(nest.halvetir(8), bell_text);
        EXPECT_EQ(describe(nest.control({2}).gate_operations()), (std::vector<std::string>{"H 0 c=2", "CNOT 0,1 c=2"}));
        EXPECT_TRUE(matrices_near(nest.dagger().matrix(), bell_unitary().adjoint()));
        EXPECT_EQ(printed(nest), printed(bell_circuit()));

        CPUQVM<double> machine;
        EXPECT_LE(max_distance(machine.evolve(nest, {1, 0, 0, 0}), bell_state()), 1e-12);
        machine.run(QProg(nest), 1);
        EXPECT_LE(max_distance(machine.current_state(), bell_state()), 1e-12);

        QCircuit fused(nest);
        fused.fusion();
        EXPECT_TRUE(matrices_near(fused.matrix(), bell_unitary(), 1e-9));
        EXPECT_TRUE(matrices_near_up_to_phase(decompose(nest, {"CNOT", "U3"}).matrix(), bell_unitary(), 1e-9));
    });
}

TEST(NestingDepth, EveryWalkTakesAProgramNestAtTheBoundOnASmallStack)
{
    on_stack_of(walk_stack_bytes, [] {
        const QProg nest = program_nest(max_nesting_depth);
        const QProg copy(nest);
        EXPECT_EQ(describe(copy.gate_operations()), bell_gates);
        const QProg flat = nest.flatten();
        EXPECT_EQ(flat.elements().size(), 2U);
        EXPECT_EQ(describe(flat.gate_operations()), bell_gates);
        EXPECT_EQ(nest.halvetir(8), bell_text);
        EXPECT_EQ(printed(nest), printed(bell_program()));

        CPUQVM<double> machine;
        machine.run(nest, 1);
        EXPECT_LE(max_distance(machine.current_state(), bell_state()), 1e-12);

        QProg fused(nest);
        HCircuitFusion().fusion(fused);
        EXPECT_TRUE(matrices_near(unitary_of(fused, 2), bell_unitary(), 1e-9));
        const QProg transpiled = Transpiler().transpile(nest, {}, {}, 1, {});
        EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(transpiled, 2), bell_unitary(), 1e-9));
        EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(decompose(nest, {"CNOT", "U3"}), 2), bell_unitary(), 1e-9));
    });
}

// Branch programs are walked arm by arm: the virtual machine decides each
// condition and the transpiler takes each arm on its own, its deepest walk.
TEST(NestingDepth, BranchNestAtTheBoundRunsAndTranspilesOnASmallStack)
{
    on_stack_of(walk_stack_bytes, [] {
        const QProg nest = branch_nest(max_nesting_depth);
        CPUQVM<double> machine;
        machine.run(nest, 1);
        EXPECT_LE(max_distance(machine.current_state(), bell_state()), 1e-12);

        const QProg transpiled = Transpiler().transpile(nest, {}, {}, 1, {});
        EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(transpiled, 2), bell_unitary(), 1e-9));
        EXPECT_EQ(describe(nest.flatten().gate_operations()), bell_gates);
    });
}

// The reader makes two levels of each nested QIF (the branch and its arm):
// its own bound stays within the model's.
TEST(NestingDepth, ReaderNestAtItsOwnBoundFits)
{
    const size_t blocks = CompilerParser::ReaderLimits().nesting_depth;
    std::string text = "QINIT 1\nCREG 1\nMEASURE q[0],c[0]\n";
    for (size_t level = 0; level < blocks; ++level)
        text += "QIF c[0]\n";
    text += "H q[0]\n";
    for (size_t level = 0; level < blocks; ++level)
        text += "QENDIF\n";
    const QProg program(text, false);
    EXPECT_EQ(describe(program.gate_operations()), (std::vector<std::string>{"H 0"}));
}

} // namespace
