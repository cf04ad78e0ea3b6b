// The public transpile forms: checks, the pass list and translation on one
// DAG per piece, branch, loop and Kraus programs, and concurrent calls.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Transpiler/Framework/Transpiler.h"
#include "Transpiler/Layout/ChipTopology.h"
#include "support/ChipShapes.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/NearProductBlocks.h"
#include "support/ProgramDistribution.h"
#include "support/ScopedMatchBudget.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationUnitaries.h"

namespace {

using namespace Zorvex3;
using tavrin_test::backend_of;
using tavrin_test::thrown_text;
using Topology = std::vector<std::vector<int>>;
using Mapping = std::unordered_map<int, int>;

/// Outcome probabilities agree to rounding of the rule chains and routing.
constexpr double kProbabilityTolerance = 1e-9;

/// On the default pass list, whose pass objects every default driver shares.
class PublicTranspile : public tavrin_test::SeededRandom {
protected:
    // The driver every test in this fixture calls, including the test that calls it from two
    // threads at once.
    Transpiler transpiler;
};

// Appends each gate to a fresh top-level program in the given order.
QProg program_of(const std::vector<QGate>& gates)
{
    QProg program;
    for (const auto& gate : gates)
        program << gate;
    return program;
}

// Wraps arm in a branch program with a single arm conditioned on classical bit 0. finished_branch
// closes the branch after that arm is added.
QProg one_arm_branch(const QProg& arm)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), arm);
    branch.finished_branch();
    return branch;
}

// True when every two-qubit gate other than a barrier lies on a coupler of topology, with
// direction ignored. Each edge is stored as (smaller, larger), so a CNOT on (2, 1) matches edge
// {1, 2}. One-qubit gates and gates on three or more qubits are not checked, and an empty program
// passes.
bool on_edges(const QProg& program, const Topology& topology)
{
    std::set<std::pair<size_t, size_t>> edges;
    for (const auto& e : topology)
        edges.insert({std::min(e[0], e[1]), std::max(e[0], e[1])});
    for (const auto& gate : program.gate_operations(false)) {
        const auto q = gate.qubits();
        if (q.size() == 2 && gate.gate_type() != BARRIER &&
            edges.count({std::min(q[0], q[1]), std::max(q[0], q[1])}) == 0)
            return false;
    }
    return true;
}

// True when every gate's kind is in kinds, with barrier, echo and idle always added to the
// accepted set. kinds is taken by value, so those additions stay local to the call. An empty
// program passes.
bool only_kinds(const QProg& program, std::set<int> kinds)
{
    kinds.insert({BARRIER, ECHO, IDLE});
    const auto gates = program.gate_operations(false);
    return std::all_of(gates.begin(), gates.end(), [&](const QGate& g) { return kinds.count(g.gate_type()) != 0; });
}

// The public form validates in this order: gate names first, so a bad name wins over a bad
// mapping, and the first bad name is the one reported. Next comes the mapping's size against the
// program's two used qubits (0 and 3). Then each entry's physical qubit is checked before its
// logical one. Last come the one-to-one rule and the one-component rule.
TEST_F(PublicTranspile, ChecksNamesThenTheMappingsSizeThenItsEntries)
{
    // Qubits 0 and 3 on a line 0-1-2-3 with a separate coupler 5-6.
    const QProg prog = program_of({QGate(H, {0}, {}), QGate(CNOT, {0, 3}, {})});
    // Qubit 4 is absent and 5-6 is a separate component, so mapping logical 3 to physical 5 splits
    // the placement across two components.
    const Topology chip = {{0, 1}, {1, 2}, {2, 3}, {5, 6}};
    struct Case {
        const char* name;
        std::vector<std::string> gates;
        Mapping mapping;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"bad name before bad mapping", {"FOO", "CZ"}, {{0, 9}}, "FOO not supported by the basic_gates"},
        {"second name bad", {"CZ", "BAR"}, {}, "BAR not supported by the basic_gates"},
        {"size", {"CZ", "U3"}, {{0, 0}}, "Error: init_mapping.size() != prog.qubits_num()"},
        {"physical before logical",
         {"CZ", "U3"},
         {{7, 9}, {3, 1}},
         "The physical qubit 9 in init_mapping  are not in the chip_topology"},
        {"logical", {"CZ", "U3"}, {{0, 1}, {5, 2}}, "The logic qubit 5 in init_mapping are not in the prog"},
        {"one-to-one",
         {"CZ", "U3"},
         {{0, 1}, {3, 1}},
         "The logic qubits 0 and 3 in init_mapping share the physical qubit 1"},
        {"one component",
         {"CZ", "U3"},
         {{0, 0}, {3, 5}},
         "The physical qubits in init_mapping are not all in one connected component of the chip_topology"},
    };
    // Each case must throw exactly its expected text, and the case name labels any failure.
    for (const auto& c : cases)
        EXPECT_EQ(thrown_text([&] { transpiler.transpile(prog, chip, c.mapping, 1, c.gates); }), c.error) << c.name;
    // With an empty topology, every physical qubit in the mapping is off the chip, even qubit 0.
    EXPECT_EQ(thrown_text([&] {
                  transpiler.transpile(program_of({QGate(H, {0}, {})}), {}, {{0, 0}}, 1, {});
              }),
              "The physical qubit 0 in init_mapping  are not in the chip_topology");
}

// The chip form runs the mapping checks as well, but it wants one entry per qubit number up to the
// highest used: 0 to 3, so four entries. It rejects a used qubit that has no entry, checks the
// backend's gate names, and refuses branch and loop programs.
TEST_F(PublicTranspile, TheChipFormWantsAnEntryPerQubitNumberAndRefusesControlFlow)
{
    const QProg prog = program_of({QGate(H, {0}, {}), QGate(CNOT, {0, 3}, {})});
    const Topology chip = {{0, 1}, {1, 2}, {2, 3}, {5, 6}};
    // Two qubits used: the public form takes two entries, the chip form four.
    const QProg routed = transpiler.transpile(prog, chip, {{0, 1}, {3, 2}}, 1, {"CZ", "U3"});
    // Starting from 0→1 and 3→2, the routed result must still keep every two-qubit gate on a
    // coupler.
    EXPECT_TRUE(on_edges(routed, chip));
    struct Case {
        const char* name;
        Mapping mapping;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"size", {{0, 1}, {3, 2}}, "Error: init_mapping.size() != prog.qubits_num()"},
        {"off the chip", {{0, 0}, {1, 1}, {2, 2}, {3, 9}}, "The qubits in init_mapping  are not in the chip_topology"},
        {"used qubit unmapped",
         {{0, 0}, {1, 1}, {2, 2}, {5, 3}},
         "The logic qubit 3 of the prog has no entry in init_mapping"},
        {"one-to-one",
         {{0, 0}, {1, 1}, {2, 2}, {3, 2}},
         "The logic qubits 2 and 3 in init_mapping share the physical qubit 2"},
        {"one component",
         {{0, 0}, {1, 1}, {2, 2}, {3, 5}},
         "The physical qubits in init_mapping are not all in one connected component of the chip_topology"},
    };
    // Every case uses the same CZ-and-U3 backend, so only the mapping differs between them.
    for (const auto& c : cases)
        EXPECT_EQ(thrown_text([&] {
                      transpiler.transpile(prog, backend_of(chip, {"CZ", "U3"}), c.mapping, 1);
                  }),
                  c.error)
            << c.name;
    // A bad gate name inside the backend description is reported with the same text the public
    // form uses.
    EXPECT_EQ(thrown_text([&] {
                  transpiler.transpile(prog, backend_of(chip, {"CZ", "FOO"}), {}, 1);
              }),
              "FOO not supported by the basic_gates");
    // A branch wrapping an otherwise valid program is refused, even with a valid chip and gate
    // set.
    EXPECT_EQ(
        thrown_text([&] { transpiler.transpile(QProg() << one_arm_branch(prog), backend_of(chip, {"CZ"}), {}, 1); }),
        "transpile: a branch or loop program cannot become chip instructions, which hold no conditions");
}

// With no chip and no gate set, every level must leave the used qubits 1, 2 and 4 where they are.
// The three-qubit controlled X and controlled SWAP must be split into gates on at most two qubits,
// and the 5-qubit unitary must be kept up to global phase.
TEST_F(PublicTranspile, WithoutChipOrBasicGatesQubitsStayAndGatesAreOnOneOrTwoQubits)
{
    // As the virtual machine calls it: level 2, no chip, no gate set.
    const std::vector<QGate> gates = {QGate(H, {1}, {}),     QGate(CNOT, {1, 4}, {}),      QGate(X, {2}, {1, 4}, {}),
                                      QGate(RZ, {4}, {0.3}), QGate(SWAP, {2, 4}, {1}, {}), QGate(CZ, {4, 2}, {})};
    for (const int level : {0, 1, 2}) {
        const QProg out = transpiler.transpile(program_of(gates), {}, {}, level, {});
        std::set<size_t> qubits;
        for (const auto& gate : out.gate_operations(false)) {
            EXPECT_LE(gate.qubits_num(), 2u) << level;
            const auto on = gate.qubits();
            qubits.insert(on.begin(), on.end());
        }
        // Qubits 0 and 3 are unused by the source, so any gate landing on them, or any qubit
        // moved, makes this set differ.
        EXPECT_EQ(qubits, (std::set<size_t>{1, 2, 4})) << level;
        EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(out, 5),
                                                           tavrin_test::unitary_of(gates, 5), 1e-10))
            << level;
    }
}

// Level 2 resynthesises each block; one that is a tensor product only nearly
// keeps its unitary.
TEST_F(PublicTranspile, LevelTwoKeepsTheUnitaryOfNearProductBlocks)
{
    // Each block's output may hold only CZ and U3. Its two-qubit unitary is compared by overlap of
    // at least 1 - 1e-6, not by exact equality.
    for (const auto& block : tavrin_test::near_product_blocks()) {
        const QProg out = transpiler.transpile(program_of(block.gates), {}, {}, 2, {"CZ", "U3"});
        EXPECT_TRUE(only_kinds(out, {CZ, U3})) << block.name;
        EXPECT_GE(tavrin_test::overlap(tavrin_test::reference_unitary(block.gates, 2),
                                       tavrin_test::reference_unitary(out.gate_operations(false), 2)),
                  1 - 1e-6)
            << block.name;
    }
}

// Levels -1 and 3 pass the name and mapping checks and throw the optimisation's message. A driver
// with no passes still translates.
TEST_F(PublicTranspile, LevelsOutsideZeroToTwoFailInTheOptimisationAndAnEmptyListStillTranslates)
{
    const QProg prog = program_of({QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})});
    for (const int level : {-1, 3})
        EXPECT_EQ(thrown_text([&] {
                      transpiler.transpile(prog, {}, {}, level, {"CZ", "U3"});
                  }),
                  "optimization_level only supports 0,1,2")
            << level;
    // With an empty pass list, the level-0 result still holds only CZ and U3, so translation here
    // does not rest on any listed pass.
    Transpiler bare(Transpiler::PassList{});
    EXPECT_TRUE(only_kinds(bare.transpile(prog, {}, {}, 0, {"CZ", "U3"}), {CZ, U3}));
}

/// A random program of one- and two-qubit gates that measures every qubit
/// into the classical bit of its number at the end.
QProg random_program(std::mt19937& engine, size_t qubits, size_t count)
{
    // Every third gate (i = 2, 5, 8, ...) is a two-qubit gate and the rest are one-qubit gates, so
    // 36 gates give 12 two-qubit and 24 one-qubit gates.
    const std::vector<GateType> one = {H, X, Y, S, T, RX, RY, RZ, U3, X1};
    const std::vector<GateType> two = {CNOT, CZ, SWAP, CP, ISWAP, RZZ};
    std::uniform_int_distribution<size_t> qubit(0, qubits - 1);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    QProg program;
    for (size_t i = 0; i < count; ++i) {
        if (i % 3 == 2) {
            const size_t a = qubit(engine);
            size_t b = qubit(engine);
            // Redraws until b differs from a, so qubits must be at least 2 for this loop to end.
            while (b == a)
                b = qubit(engine);
            const GateType kind = two[engine() % two.size()];
            // One angle drawn from [-3, 3) fills every parameter the kind takes, and
            // gate_parameter_count gives how many that is.
            program << QGate(kind, {a, b}, std::vector<double>(gate_parameter_count(kind), angle(engine)));
        } else {
            const GateType kind = one[engine() % one.size()];
            program << QGate(kind, {qubit(engine)}, std::vector<double>(gate_parameter_count(kind), angle(engine)));
        }
    }
    // Qubit q is read into bit q, so outcomes stay keyed by program qubit wherever routing moves
    // the qubits.
    for (size_t q = 0; q < qubits; ++q)
        program << QMeasure(Qubit(q), CBit(q));
    return program;
}

// One past the highest index named in any edge, so gaps count: a chip numbered 5 to 8 gives 9, and
// an empty topology gives 1.
size_t chip_qubits(const Topology& topology)
{
    int highest = 0;
    for (const auto& edge : topology)
        highest = std::max({highest, edge[0], edge[1]});
    return static_cast<size_t>(highest) + 1;
}

// For each chip and level, a 5-qubit random program led by a Toffoli is transpiled three ways:
// CZ-U3 and CNOT-RX-RZ through the topology form, RPHI-CZ through the backend form. Each result
// must use only its kinds, sit on couplers and write bits 0 to 4. Where the chip is small enough
// to simulate, it must also match the source's measured distribution.
TEST_F(PublicTranspile, RandomProgramsReachTheChipsGatesAndEdgesWithTheirDistribution)
{
    struct Chip {
        const char* name;
        Topology topology;
    };
    const std::vector<Chip> chips = {{"line", generate_topology(6, "linear")},
                                     {"square", generate_topology(4, "square")},
                                     {"tokyo", tavrin_test::tokyo_chip()}};
    // A fixed seed gives the same programs on every run. The engine is shared across the loops, so
    // each chip and level draws a different program.
    std::mt19937 engine(5);
    for (const auto& chip : chips) {
        const size_t width = chip_qubits(chip.topology);
        for (const int level : {0, 1, 2}) {
            SCOPED_TRACE(std::string(chip.name) + " level " + std::to_string(level));
            QProg prog = random_program(engine, 5, 36);
            // One gate for the unrolling, before the final measurements.
            QProg with_toffoli;
            with_toffoli << QGate(X, {3}, {0, 2}, {}) << prog;
            prog = with_toffoli.flatten();
            // Reference outcome distribution of the source over its own 5 qubits.
            const auto expected = tavrin_test::measured_distribution(prog, 5);
            const std::vector<QProg> outs = {
                transpiler.transpile(prog, chip.topology, {}, level, {"CZ", "U3"}),
                transpiler.transpile(prog, chip.topology, {}, level, {"CNOT", "RX", "RZ"}),
                transpiler.transpile(prog, backend_of(chip.topology, {"RPHI", "CZ"}), {}, level)};
            const std::vector<std::set<int>> kinds = {{CZ, U3}, {CNOT, RX, RZ}, {RPHI, CZ}};
            for (size_t i = 0; i < outs.size(); ++i) {
                EXPECT_TRUE(only_kinds(outs[i], kinds[i])) << i;
                EXPECT_TRUE(on_edges(outs[i], chip.topology)) << i;
                // Measurements must still write exactly bits 0 to 4, whichever physical qubits
                // they read.
                EXPECT_EQ(outs[i].measure_cbits(), (std::vector<size_t>{0, 1, 2, 3, 4})) << i;
                // The distribution is compared only for chips of at most 10 qubits, because the
                // simulation spans every chip qubit.
                if (width <= 10) {
                    EXPECT_LT(tavrin_test::distribution_distance(expected,
                                                                 tavrin_test::measured_distribution(outs[i], width)),
                              kProbabilityTolerance)
                        << i;
                }
            }
        }
    }
}

/// A chip, and the qubits a program may be placed on: its largest component.
struct PlacementChip {
    const char* name;
    Topology topology;
    // The largest connected component; every gate, every measurement and every final place must
    // fall inside it.
    std::set<size_t> component;
};

/// A program that measures each of its qubits once, at its end.
struct PlacementProgram {
    const char* name;
    QProg program;
    // Program qubit count, which is also how many final-layout entries are required.
    size_t qubits;
};

/// What one transpile form gives: the gates and measurements on physical
/// qubits, and the physical qubit of each program qubit at the end.
struct Placed {
    std::vector<QGate> gates;
    std::vector<QMeasure> measures;
    // Program qubit to physical qubit at the end, taken from the result's measurements or from the
    // circuit form's DAG mapping.
    Mapping final_layout;
};

// Collects the measurements of the flattened program in order and skips every other element kind.
std::vector<QMeasure> measures_of(const QProg& program)
{
    std::vector<QMeasure> measures;
    for (const auto& element : program.flatten_operations())
        if (const auto* measure = std::get_if<QMeasure>(&element))
            measures.push_back(*measure);
    return measures;
}

/// The layout the result's measurements show: each source measurement's
/// classical bit is written once by the result, from the program qubit's
/// final place.
Mapping layout_from_measures(const QProg& source, const std::vector<QMeasure>& result)
{
    // Maps each classical bit to the physical qubit that writes it. A second write to the same bit
    // is a failure, and the first write is kept.
    std::map<size_t, size_t> qubit_of_bit;
    for (const auto& measure : result)
        EXPECT_TRUE(qubit_of_bit.emplace(measure.get_cbit().get_cbit_addr(), measure.get_qubit()).second)
            << "classical bit " << measure.get_cbit().get_cbit_addr() << " written twice";
    Mapping layout;
    // For each source measurement, the program qubit's final place is the physical qubit writing
    // the same bit. For example, if the source reads qubit 1 into bit 0 and the result reads qubit
    // 6 into bit 0, then layout[1] = 6. A bit that is never written is reported and skipped.
    for (const auto& measure : measures_of(source)) {
        const auto at = qubit_of_bit.find(measure.get_cbit().get_cbit_addr());
        if (at == qubit_of_bit.end()) {
            ADD_FAILURE() << "classical bit " << measure.get_cbit().get_cbit_addr() << " not written";
            continue;
        }
        layout[static_cast<int>(measure.get_qubit())] = static_cast<int>(at->second);
    }
    return layout;
}

// Splits a transpiled program into its gates, its measurements and the layout those measurements
// imply against the source.
Placed placed_program(const QProg& source, const QProg& result)
{
    const auto measures = measures_of(result);
    return {result.gate_operations(false), measures, layout_from_measures(source, measures)};
}

/// The source's state over `width` qubits with program qubit q on layout[q]
/// and every other qubit in |0>.
tavrin_test::Amplitudes placed_state(const QProg& source, size_t qubits, const Mapping& layout, size_t width)
{
    // Bit q of each amplitude index moves to bit layout[q]. With layout {0→2, 1→0}, index 0b01
    // becomes 0b100. Chip qubits holding no program qubit stay 0, and layout.at throws if a
    // program qubit has no entry.
    const auto state = tavrin_test::final_state(source, qubits);
    tavrin_test::Amplitudes placed(size_t{1} << width, 0.0);
    for (size_t index = 0; index < state.size(); ++index) {
        size_t moved = 0;
        for (size_t q = 0; q < qubits; ++q)
            if ((index >> q) & 1)
                moved |= size_t{1} << layout.at(static_cast<int>(q));
        placed[moved] = state[index];
    }
    return placed;
}

// Turns the amplitudes into a one-column Eigen matrix so the matrix comparison helpers can take a
// state.
Eigen::MatrixXcd column_of(const tavrin_test::Amplitudes& state)
{
    Eigen::MatrixXcd column(static_cast<Eigen::Index>(state.size()), 1);
    for (size_t i = 0; i < state.size(); ++i)
        column(static_cast<Eigen::Index>(i), 0) = state[i];
    return column;
}

// Takes the squared modulus of each amplitude, then casts back to complex so the same comparison
// helpers apply.
Eigen::MatrixXcd probabilities_of(const tavrin_test::Amplitudes& state)
{
    Eigen::MatrixXcd column = column_of(state);
    return column.cwiseAbs2().cast<std::complex<double>>();
}

/// Every gate and measurement on the chip's component, two-qubit gates on
/// couplers, program qubits on distinct places, and the source's state
/// through that layout (its probabilities only, where the form tracks Z
/// rotations as phases rather than emitting them).
void expect_on_chip(const Placed& placed, const PlacementChip& chip, const PlacementProgram& program,
                    bool phases_tracked)
{
    for (const auto& gate : placed.gates) {
        for (const size_t q : gate.qubits())
            EXPECT_EQ(chip.component.count(q), 1u) << "gate of kind " << gate.gate_type() << " on qubit " << q;
    }
    EXPECT_TRUE(on_edges(program_of(placed.gates), chip.topology));
    for (const auto& measure : placed.measures)
        EXPECT_EQ(chip.component.count(measure.get_qubit()), 1u) << "measurement on qubit " << measure.get_qubit();
    std::set<int> places;
    for (size_t q = 0; q < program.qubits; ++q) {
        // ASSERT stops this check at the first program qubit with no place, because placed_state
        // below needs every entry.
        ASSERT_EQ(placed.final_layout.count(static_cast<int>(q)), 1u) << "program qubit " << q;
        const int place = placed.final_layout.at(static_cast<int>(q));
        EXPECT_EQ(chip.component.count(static_cast<size_t>(place)), 1u) << "program qubit " << q << " on " << place;
        places.insert(place);
    }
    // The set size equals the program qubit count only if no two program qubits share a place.
    EXPECT_EQ(places.size(), program.qubits);
    const size_t width = chip_qubits(chip.topology);
    const auto expected = placed_state(program.program, program.qubits, placed.final_layout, width);
    tavrin_test::Amplitudes zero(size_t{1} << width, 0.0);
    zero[0] = 1.0;
    // Runs only the placed gates, starting from |0...0> over the whole chip width; measurements
    // are not applied.
    const auto actual = tavrin_test::apply_gates_reference(zero, placed.gates);
    // Forms that track Z rotations as phases are compared on outcome probabilities; all other
    // forms are compared on the state up to global phase.
    if (phases_tracked)
        EXPECT_TRUE(tavrin_test::matrices_near(probabilities_of(actual), probabilities_of(expected), 1e-10));
    else
        EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(column_of(actual), column_of(expected), 1e-10));
}

// Covers every chip, program, form and level. Three forms return programs with measurements. The
// circuit form returns a DAG that carries no measurements, and its qubit mapping gives the final
// layout.
TEST_F(PublicTranspile, EveryProgramQubitIsPlacedOnTheChipsLargestComponentInEveryForm)
{
    const tavrin_test::ScopedMatchBudget budget;
    const std::vector<PlacementChip> chips = {
        {"numbered from 0", {{0, 1}, {1, 2}, {2, 3}}, {0, 1, 2, 3}},
        {"numbered from 5", {{5, 6}, {6, 7}, {7, 8}}, {5, 6, 7, 8}},
        {"without qubit 2", {{0, 1}, {1, 3}, {3, 4}}, {0, 1, 3, 4}},
        {"in two parts", {{0, 1}, {3, 4}, {4, 5}, {5, 6}}, {3, 4, 5, 6}},
    };
    // Measures qubit q into bits[q], so bit order can differ from qubit order, as with {2, 0, 1}.
    const auto measured = [](QProg program, std::vector<size_t> bits) {
        for (size_t q = 0; q < bits.size(); ++q)
            program << QMeasure(Qubit(q), CBit(bits[q]));
        return program;
    };
    const std::vector<PlacementProgram> programs = {
        {"one-qubit gates",
         measured(program_of({QGate(X, {1}, {}), QGate(RY, {2}, {0.7}), QGate(H, {0}, {})}), {2, 0, 1}), 3},
        {"measurements only", measured(QProg(), {1, 0}), 2},
        {"one CNOT and an idle qubit",
         measured(program_of({QGate(RY, {0}, {0.4}), QGate(CNOT, {0, 1}, {}), QGate(RX, {2}, {1.1})}), {0, 1, 2}), 3},
    };
    struct Form {
        const char* name;
        std::function<Placed(const QProg&, const Topology&, int)> run;
        bool phases_tracked;
        bool takes_measurements;
    };
    const std::vector<Form> forms = {
        {"program, CNOT and U3",
         [&](const QProg& source, const Topology& chip, int level) {
             return placed_program(source, transpiler.transpile(source, chip, {}, level, {"CNOT", "U3"}));
         },
         false, true},
        {"chip description, CZ and U3",
         [&](const QProg& source, const Topology& chip, int level) {
             return placed_program(source, transpiler.transpile(source, backend_of(chip, {"CZ", "U3"}), {}, level));
         },
         false, true},
        {"chip description, RPhi and CZ",
         [&](const QProg& source, const Topology& chip, int level) {
             return placed_program(source, transpiler.transpile(source, backend_of(chip, {"RPHI", "CZ"}), {}, level));
         },
         true, true},
        {"circuit",
         [&](const QProg& source, const Topology& chip, int level) {
             // The circuit gets the source's qubit count and its gates only; the measurements are
             // left out.
             QCircuit circuit(source.qubits().size());
             for (const auto& gate : source.gate_operations(false))
                 circuit << gate;
             // Level 2 passes "decay" in the fifth option slot, and every other option string is
             // "default".
             const DAGQCircuit dag =
                 transpiler.transpile(circuit, chip, "default", "default", level == 2 ? "decay" : "default", "default",
                                      "default", "default", level, {});
             // No measurements are returned, and the DAG's qubit mapping serves as the final
             // layout.
             return Placed{dag.gate_list(), {}, dag.m_qubit_mapping};
         },
         false, false},
    };
    for (const auto& chip : chips) {
        for (const auto& program : programs) {
            // A program with no gates only measures, which a circuit cannot express, so the
            // circuit form is skipped for it.
            const bool measurements_only = program.program.gate_operations(false).empty();
            for (const auto& form : forms) {
                if (measurements_only && !form.takes_measurements)
                    continue; // a circuit holds no measurement
                for (const int level : {0, 1, 2}) {
                    SCOPED_TRACE(std::string(chip.name) + ", " + program.name + ", " + form.name + ", level " +
                                 std::to_string(level));
                    expect_on_chip(form.run(program.program, chip.topology, level), chip, program, form.phases_tracked);
                }
            }
        }
    }
}

// The five qubits fit within the chip's numbering of 0 to 6, but not within its largest component,
// 3-4-5-6. Both forms must refuse at every level with the same message.
TEST_F(PublicTranspile, AProgramWiderThanTheChipsLargestComponentIsRefused)
{
    const tavrin_test::ScopedMatchBudget budget;
    // Five qubits without a two-qubit gate; the largest part of the chip has four.
    const Topology two_parts = {{0, 1}, {3, 4}, {4, 5}, {5, 6}};
    QProg prog;
    for (size_t q = 0; q < 5; ++q)
        prog << QGate(H, {q}, {}) << QMeasure(Qubit(q), CBit(q));
    // The 4 here is the size of the largest component, not the six qubits the edges name.
    const std::string error = "Your circuit contains 5 qubits that exceed the topology's range 4";
    for (const int level : {0, 1, 2}) {
        EXPECT_EQ(thrown_text([&] {
                      transpiler.transpile(prog, two_parts, {}, level, {"CNOT", "U3"});
                  }),
                  error)
            << level;
        EXPECT_EQ(thrown_text([&] {
                      transpiler.transpile(prog, backend_of(two_parts, {"CZ", "U3"}), {}, level);
                  }),
                  error)
            << level;
    }
}

// A single edge from qubit 3 to itself declares a one-qubit chip. Both forms must put every gate
// on qubit 3 and place program qubit 0 there.
TEST_F(PublicTranspile, AChipOfOneQubitGivenAsASelfLoopTakesTheProgramOnThatQubit)
{
    const tavrin_test::ScopedMatchBudget budget;
    const Topology one_qubit = {{3, 3}};
    const QProg prog = program_of({QGate(X, {0}, {})}) << QMeasure(Qubit(0), CBit(0));
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        for (const auto& placed :
             {placed_program(prog, transpiler.transpile(prog, one_qubit, {}, level, {"CNOT", "U3"})),
              placed_program(prog, transpiler.transpile(prog, backend_of(one_qubit, {"CZ", "U3"}), {}, level))}) {
            // At least one gate must come out, so an output whose gates all vanished cannot pass
            // the loop below trivially.
            ASSERT_FALSE(placed.gates.empty());
            for (const auto& gate : placed.gates)
                EXPECT_EQ(gate.qubits(), std::vector<size_t>{3}) << tavrin_test::describe(gate);
            EXPECT_EQ(placed.final_layout, (Mapping{{0, 3}}));
        }
    }
}

// At level 0 with no chip, the top level must keep its four elements in order. The branch must
// keep both conditions, bits {0, 1} and then else. The else arm's CNOT must become CZ and U3 with
// the same unitary.
TEST_F(PublicTranspile, BranchArmsAreTranspiledAndConditionsKept)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0, 1}), program_of({QGate(H, {0}, {})}));
    branch.add_condition_branch(CBitConditionExpression::else_condition(), program_of({QGate(CNOT, {0, 1}, {})}));
    branch.finished_branch();
    QProg prog;
    prog << QGate(X, {0}, {}) << QMeasure(Qubit(0), CBit(0)) << branch << QMeasure(Qubit(1), CBit(1));

    const QProg out = transpiler.transpile(prog, {}, {}, 0, {"CZ", "U3"});
    const auto& elements = out.elements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<QGate>(elements[0]));
    EXPECT_TRUE(std::holds_alternative<QMeasure>(elements[1]));
    EXPECT_TRUE(std::holds_alternative<QMeasure>(elements[3]));
    const QProg& arms = std::get<QProg>(elements[2]);
    ASSERT_EQ(arms.kind(), QProg::BRANCH_PROG);
    ASSERT_EQ(arms.branch_exps().size(), 2u);
    EXPECT_EQ(arms.branch_exps()[0].bits(), (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(arms.branch_exps()[1].is_else());
    // The else arm is the branch's second element.
    const auto& else_arm = std::get<QProg>(arms.elements()[1]);
    EXPECT_TRUE(only_kinds(else_arm, {CZ, U3}));
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(else_arm, 2),
                                                       tavrin_test::unitary_of({QGate(CNOT, {0, 1}, {})}, 2), 1e-12));

    // An empty branch comes back as an empty branch without throwing, despite the unsupported name
    // FOO and the entry 0→9, which is off the one-coupler chip.
    const QProg empty = QProg::create_branch();
    const QProg copy = transpiler.transpile(empty, {{0, 1}}, {{0, 9}}, 1, {"FOO"});
    EXPECT_EQ(copy.kind(), QProg::BRANCH_PROG);
    EXPECT_TRUE(copy.elements().empty());
}

TEST_F(PublicTranspile, ALoopBodyEndsInTheLayoutItStartedFrom)
{
    const Topology line = {{0, 1}, {1, 2}};
    const QProg loop = QProg::create_while(CBitConditionExpression({0}), program_of({QGate(CNOT, {0, 2}, {})}));
    // Unwraps the result's first element, which is the loop, then the loop's first element, which
    // is the body.
    const auto body_of = [](const QProg& out) {
        return std::get<QProg>(std::get<QProg>(out.elements()[0]).elements()[0]);
    };

    // From the caller's layout: the body is the CNOT itself on the chip.
    const QProg mapped = transpiler.transpile(QProg() << loop, line, {{0, 0}, {2, 2}}, 1, {"CNOT", "U3"});
    const QProg body = body_of(mapped);
    EXPECT_TRUE(on_edges(body, line));
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(body, 3),
                                                       tavrin_test::unitary_of({QGate(CNOT, {0, 2}, {})}, 3), 1e-12));

    // From a layout found: whatever it is, two rounds of the body undo each
    // other only when the body returns its qubits to where it found them.
    const QProg found = transpiler.transpile(loop, line, {}, 1, {"CNOT", "U3"});
    // Here the loop itself was transpiled, so its body is the result's first element directly.
    const QProg& found_body = std::get<QProg>(found.elements()[0]);
    EXPECT_TRUE(on_edges(found_body, line));
    const Eigen::MatrixXcd round = tavrin_test::unitary_of(found_body, 3);
    // CNOT is its own inverse, so the body squared is the 8x8 identity only if each round ends in
    // the layout it started from.
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(round * round, Eigen::MatrixXcd::Identity(8, 8), 1e-12));
}

// Without a chip, the Kraus node stays between its neighbours' translations. Given any chip
// topology, transpile refuses it.
TEST_F(PublicTranspile, KrausNodesStayInPlaceOffTheChipAndAreRefusedOnIt)
{
    const double r = std::sqrt(0.5);
    const Karus noise({0}, {{r, 0, 0, r}, {0, r, r, 0}});
    QProg prog;
    prog << QGate(H, {0}, {}) << noise << QGate(CNOT, {0, 1}, {});
    const QProg out = transpiler.transpile(prog, {}, {}, 1, {"CZ", "U3"});
    const auto& elements = out.elements();
    const auto kraus = std::find_if(elements.begin(), elements.end(),
                                    [](const ProgElement& e) { return std::holds_alternative<Karus>(e); });
    ASSERT_NE(kraus, elements.end());
    // H before it, the CNOT's translation after it.
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(
        tavrin_test::unitary_of(program_of({std::get<QGate>(elements.front())}), 2),
        tavrin_test::unitary_of({QGate(H, {0}, {})}, 2), 1e-12));
    // Counting from the Kraus node to the end finds exactly one CZ, the CNOT's translation, so the
    // CNOT stayed after the noise.
    EXPECT_EQ(std::count_if(kraus, elements.end(),
                            [](const ProgElement& e) {
                                return std::holds_alternative<QGate>(e) && std::get<QGate>(e).gate_type() == CZ;
                            }),
              1);
    // Adding a single coupler is enough to make the same program refused.
    EXPECT_EQ(thrown_text([&] {
                  transpiler.transpile(prog, {{0, 1}}, {}, 1, {"CZ", "U3"});
              }),
              "transpile: a Kraus-operator node cannot be routed on a chip topology");
}

// Two threads call the same driver at once, one with a 5-qubit line and one with no chip, for four
// rounds. The routed result must sit on the line, and the other must keep the source's unitary, so
// neither call may pick up the other's chip.
TEST_F(PublicTranspile, ConcurrentCallsOnSharedPassesKeepTheirOwnChip)
{
    const Topology line = generate_topology(5, "linear");
    // CNOT(0, 4) and CZ(4, 0) span the whole line, so the call with the chip has to route them.
    const QProg prog = program_of({QGate(CNOT, {0, 4}, {}), QGate(CNOT, {1, 3}, {}), QGate(CZ, {4, 0}, {})});
    for (int round = 0; round < 4; ++round) {
        QProg routed, kept;
        // Both lambdas write their results by reference, and both threads are joined before either
        // result is read.
        std::thread with_chip([&] { routed = transpiler.transpile(prog, line, {}, 2, {}); });
        std::thread without([&] { kept = transpiler.transpile(prog, {}, {}, 2, {}); });
        with_chip.join();
        without.join();
        EXPECT_TRUE(on_edges(routed, line));
        EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(kept, 5),
                                                           tavrin_test::unitary_of(prog, 5), 1e-12));
    }
}

} // namespace
