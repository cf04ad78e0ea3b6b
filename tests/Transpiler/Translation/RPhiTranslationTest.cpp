/*
 * Runs BasicTranslationPass end to end: prepare_translation builds the input, then
 * merage_and_translation writes a QProg. With basis {RPHI, CZ}, the output may hold only RPHI, CZ
 * and BARRIER. Z rotations are folded into later RPHI phases and a trailing one is dropped, so
 * results are compared by outcome probabilities rather than by unitaries. as_run_on_chip adds back
 * the RZ turns the chip's CZ applies, which lets compensated output be checked against the source.
 * Further tests cover the plain road when CZ is missing from the basis, empty inputs, a CZ on a
 * pair without angles, and the JSON form's chip instruction text.
 */
#include <algorithm>
#include <complex>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Transpiler/Framework/ChipBackend.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "support/SeededRandom.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationSamples.h"
#include "support/TranslationUnitaries.h"

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;
using tavrin_test::unitary_of;

// Three qubits keep every unitary at 8x8.
constexpr size_t kQubits = 3;

/// Below this a probability is read as equal: the rule chains and angle
/// splits lose no more than rounding.
constexpr double kProbabilityTolerance = 1e-9;

/// What the chip's own CZ does: a CZ that also turns its qubits by RZ(-angle),
/// the angles the chip lists to be compensated.
std::vector<QGate> as_run_on_chip(const std::vector<QGate>& gates, const CompensationAngles& compensation)
{
    std::vector<QGate> chip;
    // Every gate is copied first; a CZ then gets its two RZ turns right after it.
    for (const auto& gate : gates) {
        chip.push_back(gate);
        // Non-CZ gates, and every gate when no compensation is given, are copied alone.
        if (gate.gate_type() != CZ || compensation.empty())
            continue;
        const auto q = gate.qubits();
        // Keys hold the lower qubit first, so CZ(1, 0) finds the (0, 1) entry, and its first angle
        // turns qubit 0.
        const auto [low, high] = std::minmax(q[0], q[1]);
        // at throws if the pair has no entry.
        const auto angles = compensation.at({low, high});
        chip.push_back(QGate(RZ, {low}, {-angles.first}));
        chip.push_back(QGate(RZ, {high}, {-angles.second}));
    }
    return chip;
}

/// The largest difference of outcome probabilities over a few random input
/// states: a final Z rotation, which the RPhi form drops, changes none.
double distribution_distance(const Eigen::MatrixXcd& expected, const Eigen::MatrixXcd& actual)
{
    double worst = 0;
    // Seeds 1 to 3 give the same three inputs on every run, so a failure repeats.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const auto input = tavrin_test::random_state(kQubits, seed);
        // The reference state is viewed in place as an Eigen vector of its own length.
        const Eigen::VectorXcd psi = Eigen::Map<const Eigen::VectorXcd>(input.data(), Eigen::Index(input.size()));
        const Eigen::VectorXcd a = expected * psi, b = actual * psi;
        for (Eigen::Index i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(std::norm(a[i]) - std::norm(b[i])));
    }
    return worst;
}

bool only_kinds(const QProg& out, const std::unordered_set<int>& kinds)
{
    const auto gates = out.gate_operations(false);
    // An empty program passes, because all_of holds on an empty range.
    return std::all_of(gates.begin(), gates.end(), [&](const QGate& g) { return kinds.count(g.gate_type()) > 0; });
}

class RPhiTranslation : public tavrin_test::SeededRandom {
protected:
    QProg translate(std::vector<QGate> gates, int level, const std::vector<GateType>& basic,
                    const CompensationAngles& compensation = {}, bool chunked = false) const
    {
        // prepare_translation supplies the gates, the qubits present, the highest qubit and the
        // heavy count that the translation call needs.
        TranslationInput input = pass.prepare_translation(std::move(gates));
        // A count above 2000 sends even a short list through the chunks.
        const size_t heavy = chunked ? 2001 : input.heavy_count;
        QProg out;
        // Compensation is switched on only when a map was given, the same flag decompose_to_RPhi
        // reads.
        pass.merage_and_translation(input.gates, out, input.present, input.max_qubit, heavy, level, basic, compensation,
                                    !compensation.empty());
        return out;
    }

    // One pass object serves every call a test makes.
    const BasicTranslationPass pass{"default", 1};
};

TEST_F(RPhiTranslation, EmitsOnlyRPhiCzAndPassThroughWithTheInputsDistribution)
{
    // One entry for each pair of the three qubits, so any CZ between them finds its angles.
    const CompensationAngles compensation = {{{0, 1}, {0.1, 0.2}}, {{0, 2}, {-0.4, 0.7}}, {{1, 2}, {1.3, -2.2}}};
    // A fixed seed keeps the random gate lists the same across runs.
    std::mt19937 engine(11);
    for (int trial = 0; trial < 3; ++trial) {
        const auto source = tavrin_test::random_gates_of_every_kind(engine, kQubits);
        const Eigen::MatrixXcd expected = tavrin_test::source_unitary(source, kQubits);
        // Each trial runs 2 levels × serial/chunked × with and without compensation, which is 8
        // translations.
        for (const int level : {0, 1})
            for (const bool chunked : {false, true})
                for (const auto& angles : {CompensationAngles{}, compensation}) {
                    SCOPED_TRACE("trial " + std::to_string(trial) + " level " + std::to_string(level) +
                                 (chunked ? " chunked" : " serial") + (angles.empty() ? "" : " compensated"));
                    const QProg out = translate(source, level, {RPHI, CZ}, angles, chunked);
                    EXPECT_TRUE(only_kinds(out, {RPHI, CZ, BARRIER}));
                    // When angles is empty, as_run_on_chip copies the output unchanged.
                    const auto chip = as_run_on_chip(out.gate_operations(false), angles);
                    EXPECT_LT(distribution_distance(expected, unitary_of(chip, kQubits)), kProbabilityTolerance);
                }
    }
}

TEST_F(RPhiTranslation, ZRotationsAloneEmitNothingAndMeasurementsPassThrough)
{
    // RZ and Z on qubit 0 are only phase, so nothing is emitted for them. The Measure's parameter
    // 2.0 becomes classical bit 2.
    const QProg out = translate({QGate(RZ, {0}, {0.3}), QGate(Z, {0}, {}), QGate(Measure, {0}, {2.0}),
                                 QGate(X, {1}, {}), QGate(CZ, {0, 1}, {})},
                                0, {RPHI, CZ});
    const auto gates = out.gate_operations(false);
    // Only the RPHI from X on qubit 1 and the CZ remain.
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_EQ(gates[0].gate_type(), RPHI);
    EXPECT_EQ(gates[0].qubits(), std::vector<size_t>{1});
    EXPECT_EQ(gates[1].gate_type(), CZ);
    // The measurement is not a gate operation; it is kept in the measure lists as qubit 0 to bit
    // 2.
    ASSERT_EQ(out.measure_qubits(), std::vector<size_t>{0});
    EXPECT_EQ(out.measure_cbits(), std::vector<size_t>{2});
}

TEST_F(RPhiTranslation, WithoutCzInTheBasisThePlainRoadRuns)
{
    // RPHI and U3 without CZ: not the RPhi road, so the CNOT stays a CNOT's
    // translation into the list given, and U3 gates remain.
    const QProg out = translate({QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})}, 1, {RPHI, CNOT, U3});
    // RPHI is listed but not emitted, because this road writes only CNOT and U3.
    EXPECT_TRUE(only_kinds(out, {CNOT, U3}));
    EXPECT_NEAR(distribution_distance(tavrin_test::source_unitary({QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})}, 3),
                                      unitary_of(out, 3)),
                0.0, kProbabilityTolerance);
}

TEST_F(RPhiTranslation, EmptyInputsWriteNothing)
{
    // An empty gate list gives an empty program.
    EXPECT_TRUE(translate({}, 1, {RPHI, CZ}).elements().empty());
    // An empty basis also gives an empty program rather than an error.
    EXPECT_TRUE(translate({QGate(H, {0}, {})}, 1, {}).elements().empty());
}

TEST_F(RPhiTranslation, ACzOnAPairWithoutAnglesStopsTheTranslation)
{
    // The serial and chunked paths throw the same message, so chunking does not skip the pair
    // check.
    for (const bool chunked : {false, true})
        EXPECT_EQ(
            thrown_text([&] {
                // H makes qubit 3 present, while the map holds only (0, 1).
                translate({QGate(H, {3}, {}), QGate(CZ, {3, 1}, {})}, 1, {RPHI, CZ}, {{{0, 1}, {0.1, 0.2}}}, chunked);
            }),
            "invaild compensate qubit pair 3, 1");
}

TEST_F(RPhiTranslation, JsonFormWritesTheChipInstructionsOfItsRPhiProgram)
{
    TranslationInput input =
        pass.prepare_translation({QGate(X1, {0}, {}), QGate(CZ, {0, 1}, {}), QGate(Measure, {1}, {0.0})});
    QProg out, rphi_out;
    // 30 and 40 match the rphi_time and cz_time set on the chip below.
    const std::string json =
        pass.merage_and_translation_to_json(input.gates, out, rphi_out, input.present, input.max_qubit,
                                            input.heavy_count, 0, {RPHI, RZ}, {}, false, 30, 40, 5, 0, {});
    // The same input lands in both programs: out in U3/CZ form and rphi_out in RPHI/CZ form, each
    // keeping the measurement.
    EXPECT_TRUE(only_kinds(out, {U3, CZ}));
    EXPECT_TRUE(only_kinds(rphi_out, {RPHI, CZ}));
    EXPECT_EQ(out.measure_qubits(), std::vector<size_t>{1});
    EXPECT_EQ(rphi_out.measure_qubits(), std::vector<size_t>{1});
    ChipBackend chip;
    chip.rphi_time = 30;
    chip.cz_time = 40;
    EXPECT_EQ(json, QProg(rphi_out).to_instruction(chip, 1, false));
    // One RPHI of 30 followed by one CZ of 40 gives 70.
    EXPECT_EQ(rphi_out.total_time(), 70);
    // The CZ starts at 30, after the RPHI, and qubits 0 and 1 appear as 1 and 2 in the text.
    EXPECT_NE(json.find("{\"CZ\":[1,2,30]}"), std::string::npos) << json;
    // Qubit 1 is measured as 2 at time 70, after the CZ ends.
    EXPECT_NE(json.find("{\"Measure\":[[2],70]}"), std::string::npos) << json;

    QProg unused, unused_rphi;
    // An empty basis makes the JSON form return an empty string and write nothing to out.
    EXPECT_EQ(pass.merage_and_translation_to_json(input.gates, unused, unused_rphi, input.present, input.max_qubit,
                                                  input.heavy_count, 0, {}, {}, false, 30, 40, 5, 0, {}),
              "");
    EXPECT_TRUE(unused.elements().empty());
}

} // namespace
