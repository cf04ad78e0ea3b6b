/*
 * Tests merage_and_translation and optimization_q1_gate. At level 1 a run of one-qubit gates on a
 * qubit is multiplied into one matrix and emitted as a U4, or passed through U4's chain for other
 * basic sets. Two-qubit gates, barriers and measurements end runs, and level 0 translates each
 * gate alone. The translate helper prepares gates the way the public forms do and then calls
 * merage_and_translation with what preparation returns. Long gate lists are split into chunks, and
 * the chunked output is checked against the serial run by comparing unitaries up to a global
 * phase.
 */
#include <algorithm>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "support/GateListAssert.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationSamples.h"
#include "support/TranslationUnitaries.h"

namespace {

using namespace Zorvex3;
using tavrin_test::gates_are;
using tavrin_test::matrices_near;
using tavrin_test::matrices_near_up_to_phase;
using tavrin_test::unitary_of;

constexpr double pi = 3.141592653589793;

// The five basic sets that the random test translates towards.
const std::vector<std::vector<GateType>> kChipBasicSets = {
    {CZ, U3}, {CNOT, U3}, {CZ, RZ, X1}, {CNOT, RX, RZ}, {CZ, U4}};

class MergeAndTranslation : public tavrin_test::SeededRandom {
protected:
    /// As the public transpile forms call it: the gates through
    /// handle_control, with their kinds, highest qubit and count above CZ.
    QProg translate(std::vector<QGate> gates, int level, const std::vector<GateType>& basic) const
    {
        // Preparation returns the gates after handle_control, the kinds present, the highest qubit
        // and the count above CZ, which the translation call then uses.
        TranslationInput input = pass.prepare_translation(std::move(gates));
        QProg out;
        pass.merage_and_translation(input.gates, out, input.present, input.max_qubit, input.heavy_count, level, basic);
        return out;
    }

    const BasicTranslationPass pass{"default", 1};
};

TEST_F(MergeAndTranslation, LevelZeroTranslatesGateByGate)
{
    // At level 0 the daggered RZ stays as it is, the daggered S becomes a daggered RZ(π/2), and H
    // becomes RZ X1 RZ.
    const QProg out =
        translate({QGate(RZ, {0}, {0.4}).dagger(), QGate(S, {1}, {}).dagger(), QGate(H, {1}, {})}, 0, {RZ, X1});
    EXPECT_TRUE(gates_are(
        out.gate_operations(false),
        {{RZ, {0}, {0.4}, true}, {RZ, {1}, {pi / 2}, true}, {RZ, {1}, {pi / 2}}, {X1, {1}}, {RZ, {1}, {pi / 2}}}));
}

TEST_F(MergeAndTranslation, LevelOneMergesEachRunIntoOneU4)
{
    // H, H is the identity: nothing is emitted for it.
    EXPECT_TRUE(translate({QGate(H, {0}, {}), QGate(H, {0}, {})}, 1, {CZ, U3}).elements().empty());
    // X before a CZ comes out as U4(π/2, -π, π, 0), the CZ after it.
    EXPECT_TRUE(gates_are(translate({QGate(X, {0}, {}), QGate(CZ, {0, 1}, {})}, 1, {CZ, U4}).gate_operations(false),
                          {{U4, {0}, {pi / 2, -pi, pi, 0.0}}, {CZ, {0, 1}}}));
    // Towards {CZ, U3} that U4 goes on through U4's chain.
    EXPECT_TRUE(gates_are(translate({QGate(X, {0}, {}), QGate(CZ, {0, 1}, {})}, 1, {CZ, U3}).gate_operations(false),
                          {{U3, {0}, {pi, -pi, 0.0}}, {CZ, {0, 1}}}));
}

TEST_F(MergeAndTranslation, ABarrierLetsAnIdentityProductRunOnAndATwoQubitGateDoesNot)
{
    // RZ(π) RZ(π) = -I. Across a BARRIER the qubit keeps that product, so the
    // run after it carries its sign; a CZ drops it.
    const Eigen::Matrix2cd minus_rz = -GateUnitaryMatrix::RZ(0.3);
    // Rebuilds the last U4's matrix, so the check below compares the full phase, not just the
    // matrix up to phase.
    const auto last_u4 = [](const QProg& out) {
        const auto gates = out.gate_operations(false);
        const auto p = gates.back().parameters();
        return GateUnitaryMatrix::U4(p[0], p[1], p[2], p[3]);
    };
    const QProg across_barrier = translate(
        {QGate(RZ, {0}, {pi}), QGate(RZ, {0}, {pi}), QGate(BARRIER, {0}, {}), QGate(RZ, {0}, {0.3})}, 1, {CZ, U4});
    // Only the BARRIER and one U4 come out; that U4 carries the -I from before the barrier times
    // RZ(0.3).
    ASSERT_EQ(across_barrier.elements().size(), 2U);
    EXPECT_TRUE(matrices_near(last_u4(across_barrier), minus_rz));

    const QProg across_cz = translate(
        {QGate(RZ, {0}, {pi}), QGate(RZ, {0}, {pi}), QGate(CZ, {0, 1}, {}), QGate(RZ, {0}, {0.3})}, 1, {CZ, U4});
    // The CZ emits the -I run first, so the last U4 is plain RZ(0.3).
    EXPECT_TRUE(matrices_near(last_u4(across_cz), -minus_rz));
}

TEST_F(MergeAndTranslation, MeasurementsEndRunsAndBecomeMeasurements)
{
    const QProg out = translate({QGate(H, {0}, {}), QGate(Measure, {0}, {1.0})}, 1, {CZ, U4});
    const auto& elements = out.elements();
    ASSERT_EQ(elements.size(), 2U);
    EXPECT_EQ(std::get<QGate>(elements[0]).gate_type(), U4);
    EXPECT_EQ(std::get<QMeasure>(elements[1]).get_cbit().get_cbit_addr(), 1U);

    // Without basic gates every gate is copied, Measure gates as gates.
    const QProg copied = translate({QGate(H, {0}, {}), QGate(Measure, {0}, {1.0})}, 1, {});
    ASSERT_EQ(copied.elements().size(), 2U);
    EXPECT_EQ(std::get<QGate>(copied.elements()[1]).gate_type(), Measure);
}

TEST_F(MergeAndTranslation, AQubitAboveTheGivenHighestQubitIsRefused)
{
    std::vector<QGate> gates = {QGate(H, {0}, {}), QGate(X, {3}, {})};
    std::unordered_set<GateType> present = {H, X};
    QProg out;
    // The highest qubit is given as 2, but X acts on qubit 3, so the per-qubit lookup throws
    // out_of_range.
    EXPECT_THROW(pass.merage_and_translation(gates, out, present, 2, 0, 1, {CZ, U3}), std::out_of_range);
}

TEST_F(MergeAndTranslation, ManyHeavyGatesRunInTwentyChunksThatEachEndTheirRuns)
{
    // 2001 gates in 20 chunks of 101, the last holding 82: each chunk flushes
    // its own product RZ(101 a), the last RZ(82 a). The serial run makes one.
    const double a = 0.01;
    std::vector<QGate> gates(2001, QGate(RZ, {0}, {a}));
    // A heavy count of 2001 makes the call split the work into chunks, while 0 keeps it serial.
    for (const size_t heavy_count : {size_t{2001}, size_t{0}}) {
        std::unordered_set<GateType> present = {RZ};
        QProg out;
        pass.merage_and_translation(gates, out, present, 0, heavy_count, 1, {CZ, U4});
        const auto u4s = out.gate_operations(false);
        ASSERT_EQ(u4s.size(), heavy_count == 0 ? 1U : 20U);
        for (size_t i = 0; i < u4s.size(); ++i) {
            // For example, chunk 0 should hold RZ(101 × 0.01) = RZ(1.01), and the last chunk
            // RZ(0.82).
            const double run = heavy_count == 0 ? 2001 : i + 1 < u4s.size() ? 101 : 82;
            const auto p = u4s[i].parameters();
            EXPECT_TRUE(
                matrices_near(GateUnitaryMatrix::U4(p[0], p[1], p[2], p[3]), GateUnitaryMatrix::RZ(run * a), 1e-12))
                << i;
        }
        // The emitted U4 kind is added to the present set.
        EXPECT_EQ(present.count(U4), 1U);
    }
}

TEST_F(MergeAndTranslation, ChunkedRunKeepsTheUnitaryOfTheSerialRun)
{
    std::mt19937 engine(5);
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::vector<QGate> gates;
    for (size_t i = 0; i < 3000; ++i) {
        // t is c + 1 or c + 2 modulo 3, so it never equals c. For example, i = 0 gives c = 0, t =
        // 1, and i = 3 gives c = 0, t = 2.
        const size_t c = i % 3, t = (i + 1 + i / 3 % 2) % 3;
        switch (pick(engine)) {
        case 0:
            gates.push_back(QGate(CP, {c, t}, {angle(engine)}));
            break;
        case 1:
            gates.push_back(QGate(RZZ, {c, t}, {angle(engine)}));
            break;
        case 2:
            // RY on t with c as its control, so handle_control has to turn it into a two-qubit
            // kind.
            gates.push_back(QGate(RY, {t}, {c}, {angle(engine)}));
            break;
        case 3:
            gates.push_back(QGate(SWAP, {c, t}, {}));
            break;
        case 4:
            gates.push_back(QGate(ISWAP, {c, t}, {}));
            break;
        case 5:
            gates.push_back(QGate(U2, {t}, {c}, {angle(engine), angle(engine)}));
            break;
        case 6:
            gates.push_back(QGate(H, {c}, {}));
            break;
        default:
            gates.push_back(QGate(RX, {t}, {angle(engine)}).dagger());
            break;
        }
    }
    const Eigen::MatrixXcd source = unitary_of(gates, 3);
    const QProg chunked = translate(gates, 1, {CZ, U3}); // well over 2000 kinds above CZ
    EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(chunked, 3), source, 1e-8));

    // The serial run prepares the gates by hand and passes a heavy count of 0, so it is never
    // split into chunks.
    std::vector<QGate> prepared = gates;
    std::unordered_set<GateType> present;
    for (auto& gate : prepared) {
        pass.handle_control(gate);
        present.insert(gate.gate_type());
    }
    QProg serial;
    pass.merage_and_translation(prepared, serial, present, 2, 0, 1, {CZ, U3});
    EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(serial, 3), source, 1e-8));
    EXPECT_GT(chunked.elements().size(), serial.elements().size()); // runs end at chunk boundaries
}

TEST_F(MergeAndTranslation, RandomProgramsOfEveryKindKeepTheirUnitary)
{
    // Every basic set at both levels on 3 and 6 qubits; the unitary of 8
    // qubits costs 4^8 entries a gate, so that width takes two of them.
    struct Run {
        size_t qubits;
        std::vector<std::vector<GateType>> basic_sets;
        std::vector<int> levels;
    };
    // The 8-qubit width runs only at level 1 and for two sets.
    const Run runs[] = {{3, kChipBasicSets, {0, 1}}, {6, kChipBasicSets, {0, 1}}, {8, {{CZ, RZ, X1}, {CNOT, U3}}, {1}}};
    std::mt19937 engine(23);
    for (const auto& run : runs) {
        const auto source = tavrin_test::random_gates_of_every_kind(engine, run.qubits);
        const Eigen::MatrixXcd expected = unitary_of(source, run.qubits);
        for (const auto& basic : run.basic_sets) {
            // BARRIER may also appear in the output, whatever the basic set.
            const GateKindSet allowed(basic.begin(), basic.end());
            for (const int level : run.levels) {
                const QProg out = translate(source, level, basic);
                for (const auto& gate : out.gate_operations(false))
                    EXPECT_TRUE(allowed.count(gate.gate_type()) == 1 || gate.gate_type() == BARRIER)
                        << gate.gate_type();
                EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(out, run.qubits), expected, 1e-8))
                    << run.qubits << " qubits, level " << level << ", basic " << basic[0] << ", " << basic[1];
            }
        }
    }
}

TEST_F(MergeAndTranslation, OneQubitRunsOfAProgramMergeIntoU4Gates)
{
    QProg prog;
    prog << QGate(H, {0}, {}) << QGate(T, {0}, {}) << QGate(CNOT, {0, 1}, {}) << QGate(RX, {1}, {0.7})
         << QGate(BARRIER, {1}, {}) << QGate(S, {1}, {}).dagger() << QMeasure(Qubit(1), CBit(0)) << QGate(Y, {0}, {});
    const std::vector<QGate> source = prog.gate_operations(false);
    // optimization_q1_gate rewrites prog in place.
    pass.optimization_q1_gate(prog, {CZ, U4});
    std::vector<GateType> kinds;
    for (const auto& element : prog.elements())
        kinds.push_back(std::holds_alternative<QMeasure>(element) ? Measure : std::get<QGate>(element).gate_type());
    // H T merge into one U4 before the CNOT; the BARRIER and the measurement
    // end the runs on qubit 1; Y is flushed at the end.
    EXPECT_EQ(kinds, (std::vector<GateType>{U4, CNOT, U4, BARRIER, U4, Measure, U4}));
    EXPECT_TRUE(matrices_near_up_to_phase(unitary_of(prog, 2), unitary_of(source, 2), 1e-12));

    // An empty program stays empty, and a branch throws runtime_error.
    QProg empty;
    pass.optimization_q1_gate(empty, {CZ, U4});
    EXPECT_TRUE(empty.elements().empty());
    QProg branch = QProg::create_branch();
    EXPECT_THROW(pass.optimization_q1_gate(branch, {CZ, U4}), std::runtime_error);
}

TEST(MatrixToGate, U4KeepsThePhaseAndU3DropsIt)
{
    // An anti-diagonal matrix, a random unitary and a phased H. matrix_to_u4 must reproduce each
    // one exactly, while matrix_to_u3 only has to match up to a global phase.
    Eigen::Matrix2cd anti = Eigen::Matrix2cd::Zero();
    anti(0, 1) = std::polar(1.0, 0.7);
    anti(1, 0) = std::polar(1.0, -2.2);
    const Eigen::Matrix2cd random = tavrin_test::random_unitary(2, 31);
    for (const Eigen::Matrix2cd& m : {anti, random, Eigen::Matrix2cd(std::polar(1.0, 1.3) * GateUnitaryMatrix::H())}) {
        const QGate u4 = matrix_to_u4(3, m);
        EXPECT_EQ(u4.gate_type(), U4);
        EXPECT_EQ(u4.qubits(), (std::vector<size_t>{3}));
        EXPECT_TRUE(matrices_near(u4.matrix(true), m));
        const QGate u3 = matrix_to_u3(3, m);
        EXPECT_EQ(u3.gate_type(), U3);
        EXPECT_TRUE(matrices_near_up_to_phase(u3.matrix(true), m));
    }
}

} // namespace
