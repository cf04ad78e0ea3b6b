// The chip instruction JSON written by QProg::to_instruction.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/Framework/ChipBackend.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;

constexpr double pi = 3.141592653589793;

// The durations set here give the start times in the expected JSON: RPhi takes 30, CZ takes 40 and
// ECHO takes 7. The groups map a qubit pair to a CZ group number.
ChipBackend chip(std::map<std::pair<size_t, size_t>, int> groups = {})
{
    ChipBackend backend;
    backend.rphi_time = 30;
    backend.cz_time = 40;
    backend.echo_time = 7;
    backend.cz_pair_group = std::move(groups);
    return backend;
}

QGate rphi(size_t q, double theta = pi / 2, double phi = 0.0)
{
    return QGate(RPHI, {q}, {theta, phi});
}

std::string instructions(QProg program, bool strict, const ChipBackend& backend = chip())
{
    return program.to_instruction(backend, 1, strict);
}

// Qubits are written 1-based. The CZ starts once the 30-long RPhi ends, and the measurement starts
// at 30 + 40 = 70. Measured qubits are listed by classical bit, highest first, so cbit 1's qubit 2
// comes before cbit 0's qubit 1.
TEST(ChipInstruction, WritesLayersWithTheirStartTimesAndStoresTheTotal)
{
    for (const bool strict : {false, true}) {
        QProg program;
        program << rphi(0) << QGate(CZ, {0, 1}, {}) << QMeasure(Qubit(0), CBit(0)) << QMeasure(Qubit(1), CBit(1));
        EXPECT_EQ(program.to_instruction(chip(), 1, strict),
                  R"([{"RPhi":[1,0.0,90.0,0]},{"CZ":[1,2,30]},{"Measure":[[2,1],70]}])");
        // to_instruction also stores the finish time on the program.
        EXPECT_EQ(program.total_time(), 70);
    }
}

TEST(ChipInstruction, StrictLayeringKeepsRPhiAndCzApart)
{
    QProg program;
    program << rphi(0) << QGate(CZ, {1, 2}, {}) << rphi(1);
    // Relaxed: the CZ joins the RPhi's layer, which lasts the longer CZ.
    EXPECT_EQ(instructions(program, false),
              R"([{"RPhi":[1,0.0,90.0,0]},{"CZ":[2,3,0]},{"RPhi":[2,0.0,90.0,40]},{"Measure":[[],70]}])");
    // In strict mode the RPhi runs from 0 to 30, the CZ from 30 to 70 and the second RPhi from 70
    // to 100. The relaxed run ends at 40 + 30 = 70.
    EXPECT_EQ(instructions(program, true),
              R"([{"RPhi":[1,0.0,90.0,0]},{"CZ":[2,3,30]},{"RPhi":[2,0.0,90.0,70]},{"Measure":[[],100]}])");
}

// In strict mode, CZ pairs from different groups go into separate layers: the second starts at 40
// and the total is 80. Pairs from one group, or a pair with no group, share layer 0 and the total
// is 40.
TEST(ChipInstruction, StrictLayeringSharesACzLayerOnlyWithinOneGroup)
{
    struct Case {
        const char* name;
        std::map<std::pair<size_t, size_t>, int> groups;
        const char* expected;
    };
    const char* apart = R"([{"CZ":[1,2,0]},{"CZ":[3,4,40]},{"Measure":[[],80]}])";
    const char* shared = R"([{"CZ":[1,2,0]},{"CZ":[3,4,0]},{"Measure":[[],40]}])";
    const std::vector<Case> cases = {{"groups 1 and 2", {{{0, 1}, 1}, {{2, 3}, 2}}, apart},
                                     {"one group", {{{0, 1}, 1}, {{2, 3}, 1}}, shared},
                                     {"second pair ungrouped", {{{0, 1}, 1}}, shared}};
    for (const auto& c : cases) {
        QProg program;
        program << QGate(CZ, {0, 1}, {}) << QGate(CZ, {3, 2}, {});
        // The second CZ's qubits are written in its own order, 4 before 3.
        std::string expected = c.expected;
        // Overwrites the four characters "[3,4" with "[4,3" and keeps the comma that follows.
        expected.replace(expected.find("[3,4,"), 4, "[4,3");
        EXPECT_EQ(instructions(program, true, chip(c.groups)), expected) << c.name;
    }
}

// The barrier holds qubit 1's RPhi until qubit 0's two RPhi gates end at 60. ECHO and IDLE share
// layers with the RPhi gates, so each layer still lasts 30. The IDLE length 12.7 is written as 12.
TEST(ChipInstruction, BarriersAlignTheirQubitsAndEchoAndIdleTakeTheirTimes)
{
    QProg program;
    program << rphi(0) << rphi(0) << QGate(BARRIER, {0, 1}, {}) << rphi(1) << QGate(ECHO, {2}, {})
            << QGate(IDLE, {2}, {12.7});
    EXPECT_EQ(instructions(program, false), R"([{"RPhi":[1,0.0,90.0,0]},{"ECHO":[3,0]},{"RPhi":[1,0.0,90.0,30]},)"
                                            R"({"IDLE":[3,12,30]},{"RPhi":[2,0.0,90.0,60]},{"Measure":[[],90]}])");
}

TEST(ChipInstruction, AnglesAreWrittenInDegreesWithinOneTurn)
{
    QProg program;
    // An RPhi entry is written as qubit, phi and theta in degrees, then the start time. Theta -π/2
    // becomes 270.0, phi 3π becomes 180.0, and -2π and -4π come out as -0.0.
    program << rphi(0, -pi / 2, 3 * pi) << rphi(0, -2 * pi, -4 * pi);
    EXPECT_EQ(instructions(program, false), R"([{"RPhi":[1,180.0,270.0,0]},{"RPhi":[1,-0.0,-0.0,30]},)"
                                            R"({"Measure":[[],60]}])");
}

TEST(ChipInstruction, MeasurementsAreListedByClassicalBitHighestFirst)
{
    QProg only_measured;
    only_measured << QMeasure(Qubit(0), CBit(1)) << QMeasure(Qubit(2), CBit(0)) << QMeasure(Qubit(1), CBit(3));
    // Sorted by classical bit 3, 1, 0, the qubits are written as 2, 1 and 3. An empty program
    // still gets an empty Measure entry at time 0.
    EXPECT_EQ(instructions(only_measured, false), R"([{"Measure":[[2,1,3],0]}])");
    EXPECT_EQ(instructions(QProg(), true), R"([{"Measure":[[],0]}])");
}

TEST(ChipInstruction, RefusesWhatTheChipCannotRunAndStoresNothing)
{
    // A branch on classical bit 0 that holds one RPhi; to_instruction refuses it because it is
    // neither a gate nor a measurement.
    QProg branch = QProg::create_branch();
    branch.add_condition_branch(CBitConditionExpression({0}), QProg() << rphi(0));
    branch.finished_branch();

    struct Case {
        const char* name;
        QProg program;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"H gate", QProg() << QGate(H, {0}, {}), "to_instruction: The prog contains QGate other than RPHI and CZ"},
        {"branch", QProg() << rphi(0) << branch,
         "prog_to_instruction: The input prog contains operations other than QGate and QMeasure"},
        {"gate after its qubit's measurement", QProg() << QMeasure(Qubit(1), CBit(0)) << QGate(CZ, {0, 1}, {}),
         "to_instruction: a gate acts on qubit 1 after its measurement, which the chip makes last"},
        {"IDLE beyond 32 bits", QProg() << QGate(IDLE, {0}, {3e9}),
         "to_instruction: the IDLE length 3000000000 does not fit a 32-bit integer"},
        {"total beyond 32 bits", QProg() << QGate(IDLE, {0}, {2e9}) << QGate(IDLE, {0}, {2e9}),
         "to_instruction: the total time 4000000000 does not fit a 32-bit integer"},
    };
    // The total time is set to 5 before each call, so the check afterwards shows that a failing
    // call leaves the stored total unchanged. A single IDLE of 2e9 fits in 32 bits, but two of
    // them sum to 4e9, which does not.
    for (auto c : cases) {
        c.program.set_total_time(5);
        EXPECT_EQ(thrown_text([&] { c.program.to_instruction(chip(), 1, false); }), c.error) << c.name;
        EXPECT_EQ(c.program.total_time(), 5) << c.name;
    }
    // A barrier after a measurement runs nothing and is let through.
    QProg measured_then_barrier;
    measured_then_barrier << QMeasure(Qubit(0), CBit(0)) << QGate(BARRIER, {0}, {});
    EXPECT_EQ(instructions(measured_then_barrier, false), R"([{"Measure":[[1],0]}])");
}

} // namespace
