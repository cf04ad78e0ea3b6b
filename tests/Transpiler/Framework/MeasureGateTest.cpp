// Measurements as Measure gates: the read-out table travels with the qubit and
// the classical bit through the DAG and back, and through every rewrite of a
// program, the virtual machine's road for wide programs included.
#include "Transpiler/Framework/MeasureGate.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/CPUQVM.h"
#include "Transpiler/Framework/Transpiler.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "support/ChipShapes.h"
#include "support/CircuitBuilders.h"
#include "support/ScopedThreads.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::backend_of;
using tavrin_test::make_gate;
using tavrin_test::thrown_text;
using Table = std::vector<std::vector<double>>;
using Topology = std::vector<std::vector<int>>;

/// Row r: the chances of reporting 0 and 1 when the qubit is found in r.
const Table kTableA = {{0.7, 0.3}, {0.2, 0.8}};
const Table kTableB = {{0.9, 0.1}, {0.4, 0.6}};

TEST(MeasureGate, TheReadOutTableComesBackWithTheQubitAndTheBit)
{
    const Table tables[] = {
        {{1, 0}, {0, 1}}, kTableA, {{0, 1}, {1, 0}}, {{1}, {0.1, 0.2, 0.7}}, {{0.5, 0.5}, {0, 1}, {2, 3}}, {},
    };
    for (const auto& table : tables) {
        QMeasure measure(4, 9);
        measure.set_read_out_error(table);
        const QMeasure back = measurement_of(measure_gate(measure));
        EXPECT_EQ(back.get_qubit(), 4U);
        EXPECT_EQ(back.get_cbit().get_cbit_addr(), 9U);
        EXPECT_EQ(back.get_read_out_probs(), table) << table.size() << " rows";
    }
}

// After the index: a row count, then each row's length and entries. Counts
// that overrun the parameters, are not counts, or leave some unread are refused.
TEST(MeasureGate, ParametersThatAreNotATableAreRefused)
{
    const std::vector<double> lists[] = {
        {3, 2}, {3, 1, 5, 0.1}, {3, 1, 2, 0.5, 0.5, 7}, {3, -1}, {3, std::nan(""), 0}, {3, 1, INFINITY},
    };
    for (const auto& params : lists)
        EXPECT_EQ(thrown_text([&] { measurement_of(QGate(Measure, {1}, params)); }),
                  "a Measure gate's parameters after the classical-bit index are not a read-out table")
            << params.size() << " parameters";
}

QMeasure measured_with(size_t qubit, size_t cbit, const Table& table)
{
    QMeasure measure(qubit, cbit);
    measure.set_read_out_error(table);
    return measure;
}

/// Qubit 2 flipped, qubits 0 and 1 left at 0 by gates that need unrolling and,
/// on a line of three qubits, a swap (every control reads 0); qubit 0 read
/// into bit 0 through table A, qubit 2 into bit 1 through table B. Wider
/// programs read their last qubit into bit 2.
QProg read_out_program(size_t width)
{
    QProg program;
    program << make_gate(X, {2}) << make_gate(CNOT, {0, 1}) << make_gate(X, {1}, {0, 2}, {}) << make_gate(CNOT, {0, 2})
            << measured_with(0, 0, kTableA) << measured_with(2, 1, kTableB);
    if (width > 3)
        program << QMeasure(width - 1, 2);
    return program;
}

/// Qubit 3 flipped and read into bit 3, then a branch on bit 3 whose arm is
/// the program above.
QProg branch_program(size_t width)
{
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({3}), read_out_program(3));
    branch.finished_branch();
    QProg program;
    program << make_gate(X, {3}) << QMeasure(3, 3) << branch;
    if (width > 4)
        program << QMeasure(width - 1, 2);
    return program;
}

/// Bit to the chance it reads 1: bit 0 from row 0 of table A, bit 1 from row
/// 1 of table B, the far qubit's bit 2 never, a branch's bit 3 always.
std::map<size_t, double> expected_ones(bool far_bit, bool branch)
{
    std::map<size_t, double> ones{{0, kTableA[0][1]}, {1, kTableB[1][1]}};
    if (far_bit)
        ones[2] = 0.0;
    if (branch)
        ones[3] = 1.0;
    return ones;
}

/// The share of shots in which `bit` read 1. A count key holds one character
/// per written bit, the highest bit first.
double share_of_ones(const QResult& result, size_t bit)
{
    size_t from_right = 0;
    for (const auto& [written, value] : result.m_cbits)
        from_right += written < bit ? 1 : 0;
    size_t ones = 0;
    for (const auto& [key, count] : result.m_counts)
        if (key.at(key.size() - 1 - from_right) == '1')
            ones += count;
    return static_cast<double>(ones) / static_cast<double>(result.m_shots);
}

class ReadOutThroughRewrites : public tavrin_test::SeededRandom {
protected:
    Transpiler transpiler;
};

TEST_F(ReadOutThroughRewrites, EveryRewriteReadsThroughTheTable)
{
    const Topology line3 = {{0, 1}, {1, 2}};
    const Topology line4 = {{0, 1}, {1, 2}, {2, 3}};
    const QProg narrow = read_out_program(3);
    const auto transpiled = [&](const QProg& program, const Topology& chip, int level, std::vector<std::string> gates) {
        return [=, &program] { return transpiler.transpile(program, chip, {}, level, gates); };
    };
    const auto on_backend = [&](const ChipBackend& backend, int level) {
        return [=, &narrow] { return transpiler.transpile(narrow, backend, {}, level); };
    };
    const auto as_is = [](QProg program) { return [program] { return program; }; };
    // The translation pass's own roads start from a DAG of one- and two-qubit gates.
    const auto unrolled = [&] {
        DAGQCircuit dag;
        dag.from_qprog(transpiler.transpile(narrow, {}, {}, 2, {}), false, false);
        return dag;
    };
    const auto basic_road = [&] {
        DAGQCircuit dag = unrolled();
        std::vector<GateType> basic = {CNOT, U3};
        QProg out;
        BasicTranslationPass("default", 1).operate(dag, out, basic);
        return out;
    };
    const auto json_road = [&](bool rphi_form) {
        return [=] {
            const BasicTranslationPass pass("default", 1);
            TranslationInput input = pass.prepare_translation(unrolled().gate_list());
            QProg out, rphi_out;
            pass.merage_and_translation_to_json(input.gates, out, rphi_out, input.present, input.max_qubit,
                                                input.heavy_count, 1, {RPHI, RZ}, {}, false, 30, 40, 5, 0, {});
            return rphi_form ? rphi_out : out;
        };
    };
    const QProg branch = branch_program(4);

    // Each shot of the 20-qubit program walks 2^20 amplitudes: fewer shots.
    constexpr size_t shots = 4000;
    constexpr size_t wide_shots = 200;
    const struct {
        std::string name;
        std::function<QProg()> rewrite;
        bool far_bit;
        bool branch;
        size_t shots;
    } cases[] = {
        {"machine, 10 qubits", as_is(read_out_program(10)), true, false, shots},
        {"machine, 11 qubits", as_is(read_out_program(11)), true, false, shots},
        {"machine, 20 qubits", as_is(read_out_program(20)), true, false, wide_shots},
        {"machine, branch, 11 qubits", as_is(branch_program(11)), true, true, shots},
        {"no gate set, level 2", transpiled(narrow, {}, 2, {}), false, false, shots},
        {"CNOT U3, level 0", transpiled(narrow, {}, 0, {"CNOT", "U3"}), false, false, shots},
        {"CNOT U3, level 1", transpiled(narrow, {}, 1, {"CNOT", "U3"}), false, false, shots},
        {"CNOT U3, level 2", transpiled(narrow, {}, 2, {"CNOT", "U3"}), false, false, shots},
        {"line, CZ U3, level 0", transpiled(narrow, line3, 0, {"CZ", "U3"}), false, false, shots},
        {"line, CZ U3, level 1", transpiled(narrow, line3, 1, {"CZ", "U3"}), false, false, shots},
        {"line, CZ U3, level 2", transpiled(narrow, line3, 2, {"CZ", "U3"}), false, false, shots},
        {"chip form, CZ U3, level 2", on_backend(backend_of(line3, {"CZ", "U3"}), 2), false, false, shots},
        {"chip form, RPhi CZ, level 0", on_backend(backend_of(line3, {"RPhi", "CZ"}), 0), false, false, shots},
        {"chip form, RPhi CZ, level 2", on_backend(backend_of(line3, {"RPhi", "CZ"}), 2), false, false, shots},
        {"translation pass into a program", basic_road, false, false, shots},
        {"JSON road, U3 level", json_road(false), false, false, shots},
        {"JSON road, RPhi form", json_road(true), false, false, shots},
        {"branch, CNOT U3, level 2", transpiled(branch, {}, 2, {"CNOT", "U3"}), false, true, shots},
        {"branch, line, CZ U3, level 2", transpiled(branch, line4, 2, {"CZ", "U3"}), false, true, shots},
    };
    // One thread: on a shared machine a team of spinning threads is slower.
    const tavrin_test::ScopedThreads team(1);
    for (const auto& c : cases) {
        CPUQVM<double> machine;
        machine.run(c.rewrite(), c.shots);
        const QResult result = machine.result();
        ASSERT_EQ(result.m_shots, c.shots) << c.name;
        // Six standard deviations of a share at its widest (p = 0.5): 0.047
        // at 4000 shots, 0.21 at 200. A lost table reads bit 0 as 0 and bit 1
        // as 1 in every shot, 0.3 and 0.4 off.
        const double bound = 6 * 0.5 / std::sqrt(static_cast<double>(c.shots));
        for (const auto& [bit, expected] : expected_ones(c.far_bit, c.branch))
            EXPECT_NEAR(share_of_ones(result, bit), expected, bound) << c.name << ", bit " << bit;
    }
}

} // namespace
