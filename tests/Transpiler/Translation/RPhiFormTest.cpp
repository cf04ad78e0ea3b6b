#include "Transpiler/Translation/RPhiForm.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "support/GateListAssert.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::gates_are;
using tavrin_test::thrown_text;

constexpr double pi = 3.141592653589793;

TEST(DecomposeToRPhi, ZRotationsBecomeThePhaseOfLaterRotations)
{
    // Every entry starts at 0, so only qubit 2's entry moves in this test.
    std::vector<double> phase(3, 0.0);
    const CompensationAngles none;
    const QGate rz = decompose_to_RPhi(QGate(RZ, {2}, {0.3}), phase, none, false);
    EXPECT_EQ(rz.gate_type(), I);
    EXPECT_EQ(phase, (std::vector<double>{0.0, 0.0, -0.3}));
    // The phase is read at each call: X gives angle pi, X1 gives pi/2 and a daggered X1 gives
    // -pi/2, all with phase -0.3. Qubit 0 was never rotated, so it keeps phase 0.
    EXPECT_TRUE(gates_are({decompose_to_RPhi(QGate(X, {2}, {}), phase, none, false),
                           decompose_to_RPhi(QGate(X1, {2}, {}), phase, none, false),
                           decompose_to_RPhi(QGate(X1, {2}, {}).dagger(), phase, none, false),
                           decompose_to_RPhi(QGate(X1, {0}, {}), phase, none, false)},
                          {{RPHI, {2}, {pi, -0.3}},
                           {RPHI, {2}, {pi / 2, -0.3}},
                           {RPHI, {2}, {-pi / 2, -0.3}},
                           {RPHI, {0}, {pi / 2, 0.0}}}));
    // A daggered RZ turns the phase back.
    decompose_to_RPhi(QGate(RZ, {2}, {0.3}).dagger(), phase, none, false);
    // -0.3 + 0.3 brings the entry back to 0, compared with floating tolerance.
    EXPECT_DOUBLE_EQ(phase[2], 0.0);
}

TEST(DecomposeToRPhi, ACzTakesItsPairsCompensationOffBothPhases)
{
    // The key holds the lower qubit first; the first angle belongs to qubit 0 and the second to
    // qubit 1.
    const CompensationAngles compensation = {{{0, 1}, {0.1, 0.2}}};
    std::vector<double> phase(2, 0.0);
    // A CZ written as (1, 0) still finds the (0, 1) entry, and the gate is returned as given.
    EXPECT_TRUE(gates_are({decompose_to_RPhi(QGate(CZ, {1, 0}, {}), phase, compensation, true)}, {{CZ, {1, 0}}}));
    // Angles go by qubit, not by position in the CZ: qubit 0 loses 0.1 and qubit 1 loses 0.2.
    EXPECT_EQ(phase, (std::vector<double>{-0.1, -0.2}));
    EXPECT_TRUE(
        gates_are({decompose_to_RPhi(QGate(X1, {0}, {}), phase, compensation, true)}, {{RPHI, {0}, {pi / 2, -0.1}}}));

    // Without the flag the map is not read.
    std::vector<double> untouched(2, 0.0);
    // With the flag false the map is not read, so both entries stay at 0.
    decompose_to_RPhi(QGate(CZ, {0, 1}, {}), untouched, compensation, false);
    EXPECT_EQ(untouched, (std::vector<double>{0.0, 0.0}));
}

TEST(DecomposeToRPhi, RefusesOtherKindsUnknownPairsAndUntrackedQubits)
{
    const CompensationAngles compensation = {{{0, 1}, {0.1, 0.2}}};
    // Four entries make qubit 3 tracked, while the map has no (1, 3) pair.
    std::vector<double> phase(4, 0.0);
    // The message names the qubits in the gate's own order, 3 then 1.
    EXPECT_EQ(thrown_text([&] {
                  decompose_to_RPhi(QGate(CZ, {3, 1}, {}), phase, compensation, true);
              }),
              "invaild compensate qubit pair 3, 1");
    EXPECT_EQ(thrown_text([&] { decompose_to_RPhi(QGate(H, {0}, {}), phase, compensation, true); }),
              "decompose_to_RPhi: Not case H");
    // Neither refused call changed any phase entry.
    EXPECT_EQ(phase, std::vector<double>(4, 0.0));
    // Qubit 4 lies past the end of a four-entry vector, so the lookup throws out_of_range.
    EXPECT_THROW(decompose_to_RPhi(QGate(RZ, {4}, {0.5}), phase, compensation, false), std::out_of_range);
}

} // namespace
