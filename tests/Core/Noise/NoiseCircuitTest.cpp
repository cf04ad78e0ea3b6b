/*
 * Checks the builder that turns a program and a NoiseModel into a noisy program, with sampled
 * error circuits, Kraus nodes and read-out tables added. Each test goes through the shared
 * instance from NoiseCircuit::get_instance(). elements_of flattens a built program into one text
 * per element, so a whole layout is compared in one assertion. The tests cover where errors land
 * after gates by target qubit and how dagger and control flags fold into copied gates. They also
 * cover the refusal of Kraus nodes, branches and loops, fresh sampling on each build, concurrent
 * builds with separate models, and the state a noisy program produces.
 */
#include "Core/Noise/NoiseCircuit.h"

#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/QuantumState.h"
#include "support/CircuitBuilders.h"
#include "support/KarusAssert.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::describe;
using tavrin_test::from_row_major;
using tavrin_test::karus_lists_near;
using tavrin_test::kron;
using tavrin_test::make_gate;
using tavrin_test::thrown_text;
using tavrin_test::to_row_major;

/// One text per stored element of the program: gates as describe() writes
/// them, error circuits as "[gates]", Kraus nodes as "karus <qubits>
/// <count>x<entries>", measurements as "measure <qubit>-><cbit>".
std::vector<std::string> elements_of(const QProg& prog)
{
    // Joins indices with commas and no spaces, so {0, 1} gives "0,1", the same form as expected
    // gate texts such as "CNOT 0,1".
    const auto join = [](const std::vector<size_t>& list) {
        std::string text;
        for (size_t i = 0; i < list.size(); ++i)
            text += (i > 0 ? "," : "") + std::to_string(list[i]);
        return text;
    };
    std::vector<std::string> texts;
    // Each element is a variant; get_if tries the alternatives in turn, and any alternative not
    // matched here is written as "prog".
    for (const auto& element : prog.elements()) {
        if (const auto* gate = std::get_if<QGate>(&element)) {
            texts.push_back(describe(*gate));
        } else if (const auto* circuit = std::get_if<QCircuit>(&element)) {
            std::string gates;
            for (const auto& g : circuit->gate_operations())
                gates += (gates.empty() ? "" : "; ") + describe(g);
            texts.push_back("[" + gates + "]");
        } else if (const auto* karus = std::get_if<Karus>(&element)) {
            const auto& matrices = karus->karus_matrices();
            // The count is the number of matrices and the entries are the size of the first one,
            // so four two-qubit matrices of 16 entries print as "4x16"; an empty list prints
            // "0x0".
            texts.push_back("karus " + join(karus->qubits()) + " " + std::to_string(matrices.size()) + "x" +
                            std::to_string(matrices.empty() ? 0 : matrices.front().size()));
        } else if (const auto* measure = std::get_if<QMeasure>(&element)) {
            texts.push_back("measure " + std::to_string(measure->get_qubit()) + "->" +
                            std::to_string(measure->get_cbit().m_index));
        } else {
            texts.push_back("prog");
        }
    }
    return texts;
}

// std::get throws if the element at index is not a QMeasure, so a shifted layout fails the test
// instead of reading the wrong element.
const QMeasure& measure_at(const QProg& prog, size_t index)
{
    return std::get<QMeasure>(prog.elements().at(index));
}

// Appends the elements in the given order, so a test can write a program layout inline.
QProg program_of(std::initializer_list<ProgElement> elements)
{
    QProg prog;
    for (const auto& element : elements)
        prog.append(element);
    return prog;
}

class NoiseCircuitTest : public tavrin_test::SeededRandom {};

TEST_F(NoiseCircuitTest, RebuildsGatesWithTheErrorsOfTheirTargets)
{
    const ReadOutTable every_qubit{{0.9, 0.1}, {0.2, 0.8}};
    const ReadOutTable own{{0.7, 0.3}, {0.0, 1.0}};
    const QuantumError damping = amplitude_damping_error(0.5);
    NoiseModel model;
    // Errors with probability 1 make every sampled Pauli circuit certain, so the layout checked
    // below is fixed despite sampling.
    model.add_all_qubit_quantum_error(pauli_x_error(1), H);
    model.add_all_qubit_quantum_error(damping, CNOT);
    model.add_all_qubit_quantum_error(damping, Y);
    // The X error is registered only for target 0: "X 1 c=0" targets qubit 1 and gets nothing,
    // while "X 0 c=2" targets qubit 0 and is followed by "[Z 0]".
    model.add_quantum_error(pauli_z_error(1), X, {0});
    model.add_all_qubit_read_out_error(every_qubit);
    // Qubit 1 gets its own table in place of the every-qubit one, as the two read-out checks at
    // the end show.
    model.add_read_out_error(own, 1);

    // The BARRIER does not appear in the expected layout, so the build leaves it out.
    const QProg prog =
        program_of({make_gate(H, {0}), make_gate(CNOT, {0, 1}), make_gate(BARRIER, {0, 1}), make_gate(Y, {2}),
                    make_gate(X, {1}, {0}, {}), make_gate(X, {0}, {2}, {}), QMeasure(0, 0), QMeasure(1, 1)});
    // Pauli-form errors come out as a sampled circuit "[...]" after the gate, and Kraus-form
    // errors as a Karus node on the gate's targets.
    const QProg noisy = NoiseCircuit::get_instance().build(prog, model);

    // The X controlled by qubit 0 is not noisy: errors go by the targets.
    EXPECT_EQ(elements_of(noisy),
              (std::vector<std::string>{"H 0", "[X 0]", "CNOT 0,1", "karus 0,1 4x16", "Y 2", "karus 2 2x4", "X 1 c=0",
                                        "X 0 c=2", "[Z 0]", "measure 0->0", "measure 1->1"}));

    // A one-qubit Kraus error on two targets acts on each of them.
    KarusMatrices on_both;
    // The expected two-qubit list is every kron(a, b) with qubit 0's factor on the left; two
    // damping matrices per qubit give 2 x 2 = 4 matrices.
    for (const auto& a : damping.one_qubit_karus_matrices())
        for (const auto& b : damping.one_qubit_karus_matrices())
            on_both.push_back(to_row_major(kron(from_row_major(a), from_row_major(b))));
    // Element 3 is the Kraus node after the CNOT and element 5 the one after Y 2 in the layout
    // above.
    EXPECT_TRUE(karus_lists_near(std::get<Karus>(noisy.elements()[3]).karus_matrices(), on_both));
    EXPECT_TRUE(
        karus_lists_near(std::get<Karus>(noisy.elements()[5]).karus_matrices(), damping.one_qubit_karus_matrices()));

    // Elements 9 and 10 are the two measurements; qubit 0 falls back to the every-qubit table.
    EXPECT_EQ(measure_at(noisy, 9).get_read_out_probs(), every_qubit);
    EXPECT_EQ(measure_at(noisy, 10).get_read_out_probs(), own);
}

TEST_F(NoiseCircuitTest, FoldsEnclosingDaggerAndControlsIntoTheCopies)
{
    QCircuit daggered;
    daggered << make_gate(S, {0}) << make_gate(T, {1}).dagger();
    // Daggering the circuit reverses its order and flips each gate's dagger flag, so the copies
    // come out as "T 1" and then "S 0 dag".
    daggered = daggered.dagger();
    QCircuit controlled;
    controlled << make_gate(H, {0}, {4}, {});
    // H 0 already controlled by 4, inside a circuit controlled by 1, is copied as "H 0 c=1,4",
    // with the controls merged and sorted.
    controlled = controlled.control({1});

    auto& builder = NoiseCircuit::get_instance();
    // The step methods are called directly here, so the handle returned by lock() is kept for the
    // whole test.
    const auto held = builder.lock();
    // An empty model adds no errors, so the program holds only the copied gates; the expected list
    // shows it starts empty after refill.
    builder.refill(NoiseModel());
    builder.process_circuit(daggered);
    builder.process_circuit(controlled);
    // Several control runs over one operation can stack a qubit twice; the
    // copy holds each control once, ascending.
    builder.traversal_info().m_controls = {5, 3, 5};
    builder.process_gate(make_gate(X, {0}, {3}, {}));
    // Cleared so the injected controls do not stay on the shared builder for later tests.
    builder.traversal_info().m_controls.clear();
    EXPECT_EQ(elements_of(builder.program()), (std::vector<std::string>{"T 1", "S 0 dag", "H 0 c=1,4", "X 0 c=3,5"}));
}

TEST_F(NoiseCircuitTest, RefusesKarusNodesBranchesAndLoops)
{
    NoiseModel model;
    model.add_all_qubit_read_out_error({{0.9, 0.1}, {0.1, 0.9}});
    const QProg body = program_of({make_gate(X, {0})});
    // A branch on classical bit 0 with body X 0; finished_branch closes it before it is placed in
    // a program.
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), body);
    branch.finished_branch();
    const struct {
        const char* name;
        QProg prog;
    } cases[] = {
        {"Kraus node", program_of({make_gate(H, {0}), Karus({0}, {{1, 0, 0, 1}})})},
        {"branch", program_of({QMeasure(0, 0), branch})},
        {"loop", program_of({QMeasure(0, 0), QProg::create_while(CBitConditionExpression({0}), body)})},
    };
    // Each refusal is thrown and also written to standard error, so stderr is captured per case
    // and searched for the same text.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(thrown_text([&] { NoiseCircuit::get_instance().build(c.prog, model); }),
                  "must be implemented by subclass.")
            << c.name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("must be implemented by subclass."), std::string::npos)
            << c.name;
    }
    // The failed walks released the builder.
    EXPECT_EQ(elements_of(NoiseCircuit::get_instance().build(body, model)), (std::vector<std::string>{"X 0"}));
}

TEST_F(NoiseCircuitTest, SamplesPauliErrorsAnewOnEveryBuild)
{
    NoiseModel model;
    model.add_all_qubit_quantum_error(pauli_x_error(0.5), H);
    const QProg prog = program_of({make_gate(H, {0})});
    int flipped = 0;
    // 400 builds of H 0 under a 0.5 X error; the mean is 200 and the standard deviation is
    // sqrt(400 * 0.25) = 10, so 150..250 allows five deviations each way.
    for (int i = 0; i < 400; ++i)
        flipped += elements_of(NoiseCircuit::get_instance().build(prog, model))[1] == "[X 0]" ? 1 : 0;
    EXPECT_GT(flipped, 150);
    EXPECT_LT(flipped, 250);
}

// Each thread builds with its own model; an unserialised refill would hand a
// thread another thread's errors.
TEST_F(NoiseCircuitTest, ConcurrentBuildsEachSeeTheirOwnModel)
{
    constexpr size_t threads = 4;
    QProg prog;
    for (size_t q = 0; q < threads; ++q)
        prog << make_gate(H, {q});
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            NoiseModel model;
            model.add_quantum_error(pauli_x_error(1), H, {t});
            std::vector<std::string> expected;
            for (size_t q = 0; q < threads; ++q) {
                expected.push_back("H " + std::to_string(q));
                if (q == t)
                    expected.push_back("[X " + std::to_string(q) + "]");
            }
            for (int i = 0; i < 50; ++i)
                wrong[t] += elements_of(NoiseCircuit::get_instance().build(prog, model)) == expected ? 0 : 1;
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, std::vector<int>(threads, 0));
}

// X 0 then CNOT 0,1 leave |11>; a certain error on both targets of the CNOT
// must bring the state back to |00>.
TEST_F(NoiseCircuitTest, NoisyProgramDrivesTheStateAsTheChannelSays)
{
    const struct {
        const char* name;
        QuantumError error;
    } cases[] = {
        {"Pauli form, X on each target", pauli_x_error(1)},
        {"Kraus form, full decay of each target", amplitude_damping_error(1)},
    };
    const QProg prog = program_of({make_gate(X, {0}), make_gate(CNOT, {0, 1})});
    // For each error form, a fresh two-qubit state is driven through the noisy operations;
    // amplitude 0 with magnitude 1 means the state is |00>.
    for (const auto& c : cases) {
        NoiseModel model;
        model.add_all_qubit_quantum_error(c.error, CNOT);
        const QProg noisy = NoiseCircuit::get_instance().build(prog, model);
        QuantumState<QStateCPU<double>> driver;
        driver.state().set_qubits_num(2);
        driver.state().init_state();
        driver.process_operations(noisy.operations(), false);
        const auto state = driver.state().get_state_vector();
        ASSERT_EQ(state.size(), 4U) << c.name;
        // For the Kraus case, full decay maps |1> to |0> with certainty on each target, so the
        // outcome is exact despite being a channel.
        EXPECT_NEAR(std::abs(state[0]), 1.0, 1e-12) << c.name;
    }
}

} // namespace
