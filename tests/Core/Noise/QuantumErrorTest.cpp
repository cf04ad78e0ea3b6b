/*
 * Checks QuantumError, which holds a noise channel as a map from Pauli strings to probabilities
 * (ERROR_OPS) or as a list of Kraus matrices (KARUS_MATRICES), and the factories that build common
 * channels. Tests cover construction and refusal of malformed input, the maps and Kraus lists each
 * factory yields, and the completeness of every factory's channel. They also cover sampling error
 * circuits from the Pauli form, and compose, expand and tensor with their in-place forms. The last
 * test runs a CZ under a tensored error on a CPU simulator to fix which listed target each factor
 * lands on.
 */
#include "Core/Noise/QuantumError.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumMachine/CPUQVM.h"
#include "Utils/RandomEngine.h"
#include "support/CircuitBuilders.h"
#include "support/KarusAssert.h"
#include "support/MatrixAssert.h"
#include "support/SeededRandom.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::completeness_sum;
using tavrin_test::from_row_major;
using tavrin_test::I2;
using tavrin_test::karus_lists_near;
using tavrin_test::kron;
using tavrin_test::matrices_near;
using tavrin_test::thrown_text;
using tavrin_test::times;
using tavrin_test::to_row_major;
using tavrin_test::X2;
using tavrin_test::Y2;
using tavrin_test::Z2;

/// The gates of an error circuit as one text, "" for no gate.
std::string gates_of(const QCircuit& circuit)
{
    std::string text;
    for (const auto& gate : circuit.gate_operations())
        text += (text.empty() ? "" : "; ") + tavrin_test::describe(gate);
    return text;
}

/// How often each gate text comes out of `draws` samples.
std::map<std::string, double> frequencies(const QuantumError& error, const std::vector<size_t>& qubits, int draws)
{
    // Each draw adds 1/draws, so the values are fractions summing to 1 across keys, with "" for
    // draws that gave no gate.
    std::map<std::string, double> seen;
    for (int i = 0; i < draws; ++i)
        seen[gates_of(error.error_circuit(qubits))] += 1.0 / draws;
    return seen;
}

/// what() of the runtime_error and whether a report line went to standard error.
std::pair<std::string, bool> refusal(const std::function<void()>& action)
{
    // Capture starts before the action so its report line is caught; an empty capture means the
    // refusal was silent.
    testing::internal::CaptureStderr();
    const auto text = thrown_text<std::runtime_error>(action);
    const bool reported = !testing::internal::GetCapturedStderr().empty();
    return {text, reported};
}

class QuantumErrorTest : public tavrin_test::SeededRandom {};

// ---------------------------------------------------------------- construction

TEST(QuantumError, PauliMapGivesItsQubitCountAndForm)
{
    // The key length gives the qubit count, so "XZ" makes 2; an error built from a map has no
    // one-qubit Kraus list.
    const QuantumError error(PauliOperatorMap{{"XZ", 0.1}, {"II", 0.9}});
    EXPECT_EQ(error.qubit_num(), 2U);
    EXPECT_EQ(error.error_type(), ERROR_OPS);
    EXPECT_EQ(static_cast<int>(error.error_type()), 2);
    EXPECT_TRUE(error.one_qubit_karus_matrices().empty());

    // One 16-entry matrix makes a two-qubit Kraus error, and an error built from Kraus matrices
    // has no Pauli map.
    const QuantumError karus(KarusMatrices{KarusMatrix(16, 0.5)});
    EXPECT_EQ(karus.qubit_num(), 2U);
    EXPECT_EQ(karus.error_type(), KARUS_MATRICES);
    EXPECT_TRUE(karus.error_ops().empty());
}

TEST(QuantumError, RefusesMalformedMapsAndKarusLists)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty map is refused without a report line, and every other map here is reported;
    // negative or NaN weights give a message containing "is not in [0, 1]".
    const struct {
        PauliOperatorMap ops;
        std::string message;
        bool reported;
    } maps[] = {
        {{}, "quantum error ops is empty.", false},
        {{{"XA", 1.0}}, "quantum error ops in [X, Y, Z, I]", true},
        {{{"x", 1.0}}, "quantum error ops in [X, Y, Z, I]", true},
        {{{"X", 0.5}, {"XX", 0.5}}, "quantum error ops keys must be non-empty and of one length.", true},
        {{{"", 1.0}}, "quantum error ops keys must be non-empty and of one length.", true},
        {{{"X", -0.1}, {"I", 1.1}}, "", true},
        {{{"X", nan}, {"I", 1.0}}, "", true},
        {{{"X", 0.0}, {"I", 0.0}}, "quantum error ops probabilities are all 0.", true},
    };
    for (const auto& c : maps) {
        const auto [text, reported] = refusal([&] { QuantumError{c.ops}; });
        if (c.message.empty())
            EXPECT_NE(text.find("is not in [0, 1]"), std::string::npos) << text;
        else
            EXPECT_EQ(text, c.message);
        EXPECT_EQ(reported, c.reported) << text;
    }

    // An empty Kraus list, mixed sizes, and a 64-entry (8x8) matrix are refused.
    EXPECT_EQ(thrown_text([] { QuantumError{KarusMatrices{}}; }), "karus matrices is empty");
    EXPECT_EQ(thrown_text([] { QuantumError(KarusMatrices{X2, KarusMatrix(16, 0)}); }), "matrices param error");
    EXPECT_EQ(thrown_text([] { QuantumError(KarusMatrices{KarusMatrix(64, 0.125)}); }), "karus matrices size error");
}

TEST(QuantumError, FactoriesRefuseArgumentsOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each factory refuses -0.1, 1 + 1e-9, NaN and infinity, and accepts both ends, 0 and 1.
    const std::function<QuantumError(double)> probability_factories[] = {
        pauli_x_error, pauli_y_error, pauli_z_error, depolarizing_error, amplitude_damping_error, phase_damping_error,
    };
    for (const auto& factory : probability_factories) {
        for (const double p : {-0.1, 1.0 + 1e-9, nan, inf})
            EXPECT_NE(thrown_text<std::runtime_error>([&] { factory(p); }).find("is not in [0, 1]"), std::string::npos)
                << p;
        EXPECT_NO_THROW(factory(0.0));
        EXPECT_NO_THROW(factory(1.0));
    }
    const struct {
        double T1, T2, t;
    } bad_times[] = {{0, 1, 1}, {1, 0, 1}, {-1, 1, 1}, {1, 1, -1}, {1, 2.5, 1}, {1, 1, inf}, {nan, 1, 1}};
    for (const auto& c : bad_times)
        EXPECT_NE(
            thrown_text<std::runtime_error>([&] { decoherence_error(c.T1, c.T2, c.t); }).find("decoherence_error"),
            std::string::npos)
            << c.T1 << " " << c.T2 << " " << c.t;
    EXPECT_NO_THROW(decoherence_error(1, 2, 1)); // a dephasing rate of exactly 0
}

// ---------------------------------------------------------------- factories

TEST(QuantumError, FactoryMapsAndKarusListsByHand)
{
    const double p = 0.3;
    const struct {
        const char* name;
        QuantumError error;
        PauliOperatorMap ops;
        KarusMatrices karus;
    } cases[] = {
        {"pauli_x", pauli_x_error(p), {{"X", p}, {"I", 1 - p}}, {times(I2, std::sqrt(1 - p)), times(X2, std::sqrt(p))}},
        {"pauli_y", pauli_y_error(p), {{"Y", p}, {"I", 1 - p}}, {times(I2, std::sqrt(1 - p)), times(Y2, std::sqrt(p))}},
        {"pauli_z", pauli_z_error(p), {{"Z", p}, {"I", 1 - p}}, {times(I2, std::sqrt(1 - p)), times(Z2, std::sqrt(p))}},
        {"depolarizing(1): four equal weights in both forms",
         depolarizing_error(1),
         {{"X", 0.25}, {"Y", 0.25}, {"Z", 0.25}, {"I", 0.25}},
         {times(I2, 0.5), times(X2, 0.5), times(Y2, 0.5), times(Z2, 0.5)}},
        {"depolarizing(0.4)",
         depolarizing_error(0.4),
         {{"X", 0.1}, {"Y", 0.1}, {"Z", 0.1}, {"I", 0.7}},
         {times(I2, std::sqrt(0.7)), times(X2, std::sqrt(0.1)), times(Y2, std::sqrt(0.1)), times(Z2, std::sqrt(0.1))}},
        {"amplitude_damping(1)", amplitude_damping_error(1), {}, {{1, 0, 0, 0}, {0, 1, 0, 0}}},
        {"phase_damping(0.64): Z with (1 - 0.6) / 2",
         phase_damping_error(0.64),
         {{"Z", 0.2}, {"I", 0.8}},
         {times(I2, std::sqrt(0.8)), times(Z2, std::sqrt(0.2))}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.qubit_num(), 1U) << c.name;
        // Amplitude damping has an empty map here and reports the Kraus form; the rest report the
        // map form while still carrying a one-qubit Kraus list.
        EXPECT_EQ(c.error.error_type(), c.ops.empty() ? KARUS_MATRICES : ERROR_OPS) << c.name;
        ASSERT_EQ(c.error.error_ops().size(), c.ops.size()) << c.name;
        for (const auto& [key, weight] : c.ops)
            EXPECT_NEAR(c.error.error_ops().at(key), weight, 1e-15) << c.name << " " << key;
        EXPECT_TRUE(karus_lists_near(c.error.one_qubit_karus_matrices(), c.karus, 1e-15)) << c.name;
    }
}

TEST(QuantumError, DecoherenceByHand)
{
    // At t = 0 nothing happens: the identity and three zero operators, kept.
    EXPECT_TRUE(karus_lists_near(decoherence_error(2, 3, 0).one_qubit_karus_matrices(),
                                 {I2, KarusMatrix(4, 0), KarusMatrix(4, 0), KarusMatrix(4, 0)}));

    // p_amp = 1 - e^(-1/2) ≈ 0.393 and p_phase = (1 - e^(-(1/3 - 1/4))) / 2 ≈ 0.040; the four
    // matrices combine the keep or decay root with the phase roots a and b.
    const double T1 = 2, T2 = 3, t = 1;
    const double p_amp = 1 - std::exp(-t / T1);
    const double p_phase = (1 - std::exp(-(t / T2 - t / (2 * T1)))) / 2;
    const double keep = std::sqrt(1 - p_amp), decay = std::sqrt(p_amp);
    const double a = std::sqrt(1 - p_phase), b = std::sqrt(p_phase);
    EXPECT_TRUE(karus_lists_near(
        decoherence_error(T1, T2, t).one_qubit_karus_matrices(),
        {{a, 0, 0, a * keep}, {b, 0, 0, -b * keep}, {0, a * decay, 0, 0}, {0, -b * decay, 0, 0}}, 1e-15));
}

TEST(QuantumError, EveryFactoryIsACompleteChannel)
{
    // For each factory the completeness sum of its Kraus list must match the 2x2 identity at both
    // probability ends and between them; decoherence is checked up to t = 50.
    const Eigen::MatrixXcd identity = Eigen::MatrixXcd::Identity(2, 2);
    for (const double p : {0.0, 0.05, 0.5, 1.0}) {
        for (const auto& error : {pauli_x_error(p), pauli_y_error(p), pauli_z_error(p), depolarizing_error(p),
                                  amplitude_damping_error(p), phase_damping_error(p)})
            EXPECT_TRUE(matrices_near(completeness_sum(error.one_qubit_karus_matrices()), identity, 1e-14)) << p;
    }
    for (const double t : {0.0, 0.1, 1.0, 50.0})
        EXPECT_TRUE(
            matrices_near(completeness_sum(decoherence_error(1.5, 2.0, t).one_qubit_karus_matrices()), identity, 1e-14))
            << t;
}

// ---------------------------------------------------------------- sampling

TEST_F(QuantumErrorTest, ErrorCircuitSamplesOperatorStringsByWeight)
{
    const struct {
        const char* name;
        QuantumError error;
        std::vector<size_t> qubits;
        std::map<std::string, double> expected;
    } cases[] = {
        {"one-qubit X error on two qubits, each independently",
         pauli_x_error(0.2),
         {0, 1},
         {{"X 0; X 1", 0.04}, {"X 0", 0.16}, {"X 1", 0.16}, {"", 0.64}}},
        {"phase_damping(1) is Z half the time", phase_damping_error(1), {2}, {{"Z 2", 0.5}, {"", 0.5}}},
        {"depolarizing(0.6)", depolarizing_error(0.6), {4}, {{"X 4", 0.15}, {"Y 4", 0.15}, {"Z 4", 0.15}, {"", 0.55}}},
        {"two-qubit map, letter i on qubit i",
         QuantumError(PauliOperatorMap{{"XZ", 0.3}, {"YI", 0.7}}),
         {5, 3},
         {{"X 5; Z 3", 0.3}, {"Y 5", 0.7}}},
    };
    for (const auto& c : cases) {
        // With 20000 draws a frequency's standard deviation is at most sqrt(0.25 / 20000) ≈
        // 0.0035, so 0.01 allows about three; the size check rules out any outcome not listed.
        const auto seen = frequencies(c.error, c.qubits, 20000);
        for (const auto& [gates, p] : c.expected)
            EXPECT_NEAR(seen.count(gates) ? seen.at(gates) : 0.0, p, 0.01) << c.name << ": \"" << gates << "\"";
        EXPECT_EQ(seen.size(), c.expected.size()) << c.name;
    }
}

TEST_F(QuantumErrorTest, CertainErrorsAlwaysGiveTheirGates)
{
    for (int i = 0; i < 50; ++i) {
        // Weight 1 or 0 leaves nothing to chance; phase_damping(0) puts weight (1 - 1) / 2 = 0 on
        // Z.
        EXPECT_EQ(gates_of(pauli_x_error(1).error_circuit({3})), "X 3");
        EXPECT_EQ(gates_of(pauli_x_error(0).error_circuit({3})), "");
        EXPECT_EQ(gates_of(phase_damping_error(0).error_circuit({1})), "");
    }
}

TEST_F(QuantumErrorTest, SingleEntryMapDrawsNothing)
{
    // Both runs reseed with 7, so the coin's 64 outcomes match only if sampling the one-entry
    // error in between uses no random draw.
    const QuantumError coin = pauli_x_error(0.5);
    const QuantumError certain(PauliOperatorMap{{"Y", 1.0}});
    const auto draws = [&](bool interleave) {
        set_random_seed(7);
        std::string seen;
        for (int i = 0; i < 64; ++i) {
            seen += gates_of(coin.error_circuit({0})).empty() ? '0' : '1';
            if (interleave) {
                EXPECT_EQ(gates_of(certain.error_circuit({0})), "Y 0");
            }
        }
        return seen;
    };
    EXPECT_EQ(draws(false), draws(true));
}

TEST(QuantumError, ErrorCircuitRefusals)
{
    // The cases refuse a two-qubit map on one qubit, a Kraus-form error, and qubit counts other
    // than 1 or 2; each one also writes a report line.
    const QuantumError two_qubit(PauliOperatorMap{{"XZ", 1.0}});
    const struct {
        const char* name;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"two-qubit error on one qubit", [&] { two_qubit.error_circuit({0}); },
         "single gate quantum error qubits != 1."},
        {"Kraus form", [] { amplitude_damping_error(0.5).error_circuit({0}); },
         "error_circuit needs a quantum error of ops, not of karus matrices."},
        {"three qubits",
         [] {
             pauli_x_error(0.5).error_circuit({0, 1, 2});
         },
         "error_circuit takes one or two qubits, not 3."},
        {"no qubit", [] { pauli_x_error(0.5).error_circuit({}); }, "error_circuit takes one or two qubits, not 0."},
    };
    for (const auto& c : cases) {
        const auto [text, reported] = refusal(c.action);
        EXPECT_EQ(text, c.message) << c.name;
        EXPECT_TRUE(reported) << c.name;
    }
}

// ---------------------------------------------------------------- combining

TEST(QuantumError, ComposeAndExpandByHand)
{
    const double p = 0.3, q = 0.2;
    // The products take this error's matrix on the left, with the outer loop over this error; the
    // last is X * Z = [[0, -1], [1, 0]] with weight sqrt(0.3 * 0.2).
    const QuantumError composed = pauli_x_error(p).compose(pauli_z_error(q));
    EXPECT_EQ(composed.error_type(), KARUS_MATRICES);
    EXPECT_EQ(composed.qubit_num(), 1U);
    EXPECT_TRUE(karus_lists_near(composed.one_qubit_karus_matrices(),
                                 {times(I2, std::sqrt((1 - p) * (1 - q))), times(Z2, std::sqrt((1 - p) * q)),
                                  times(X2, std::sqrt(p * (1 - q))), times({0, -1, 1, 0}, std::sqrt(p * q))},
                                 1e-15));
    // expand puts the other error's matrices on the left.
    EXPECT_TRUE(karus_lists_near(pauli_x_error(p).expand(pauli_z_error(q)).one_qubit_karus_matrices(),
                                 {times(I2, std::sqrt((1 - q) * (1 - p))), times(X2, std::sqrt((1 - q) * p)),
                                  times(Z2, std::sqrt(q * (1 - p))), times({0, 1, -1, 0}, std::sqrt(q * p))},
                                 1e-15));

    // Composing an error with itself: X twice is I, so {sqrt(1-p) I, sqrt(p) X}
    // twice is {sqrt((1-p)^2 + p^2) I, sqrt(2p(1-p)) X}.
    QuantumError twice = pauli_x_error(p);
    twice.compose_inplace();
    const KarusMatrices expected{times(I2, std::sqrt((1 - p) * (1 - p) + p * p)),
                                 times(X2, std::sqrt(2 * p * (1 - p)))};
    EXPECT_TRUE(karus_lists_near(twice.one_qubit_karus_matrices(), expected, 1e-15));
    QuantumError expanded = pauli_x_error(p);
    // When both factors are the same error, the side each matrix goes on does not change the list,
    // so expand_inplace matches compose_inplace.
    expanded.expand_inplace();
    EXPECT_TRUE(karus_lists_near(expanded.one_qubit_karus_matrices(), expected, 1e-15));
}

TEST(QuantumError, CombiningRefusals)
{
    const QuantumError from_map(PauliOperatorMap{{"X", 0.1}, {"I", 0.9}});
    // A 16-entry matrix makes a two-qubit error; compose needs equal qubit counts, expand and
    // tensor need one-qubit errors, and tensor needs the same form on both sides.
    const QuantumError two_qubit(KarusMatrices{KarusMatrix(16, 0.25)});
    const QuantumError damping = amplitude_damping_error(0.5);
    const struct {
        const char* name;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        // An error made from a map alone has no Kraus list to combine.
        {"compose with a map-only error", [&] { damping.compose(from_map); },
         "compose needs quantum errors with karus matrices."},
        {"compose of a map-only error", [&] { from_map.compose(damping); },
         "compose needs quantum errors with karus matrices."},
        {"expand with a map-only error", [&] { damping.expand(from_map); },
         "expand needs quantum errors with karus matrices."},
        {"compose_inplace of a map-only error", [&] { QuantumError(from_map).compose_inplace(); },
         "compose_inplace needs quantum errors with karus matrices."},
        {"compose across qubit counts", [&] { damping.compose(two_qubit); }, "compose qubit num error"},
        {"expand of a two-qubit error", [&] { two_qubit.expand(two_qubit); }, "expand qubit num error"},
        {"expand with a two-qubit error", [&] { damping.expand(two_qubit); }, "expand qubit num error"},
        {"tensor of a two-qubit error", [&] { two_qubit.tensor(damping); }, "tensor qubit num error"},
        {"tensor across forms", [&] { pauli_x_error(0.1).tensor(damping); }, "tensor error_type error"},
        {"tensor_inplace of 16-entry matrices", [&] { QuantumError(two_qubit).tensor_inplace(); },
         "karus matrices size error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrown_text<std::runtime_error>(c.action), c.message) << c.name;
}

TEST(QuantumError, TensorActsOnTheFirstThenTheSecondQubit)
{
    // Pauli form: this error's letter first.
    const QuantumError pauli = pauli_x_error(0.1).tensor(pauli_z_error(0.2));
    EXPECT_EQ(pauli.qubit_num(), 2U);
    EXPECT_EQ(pauli.error_type(), ERROR_OPS);
    EXPECT_TRUE(pauli.one_qubit_karus_matrices().empty());
    // Keys join this error's letter and then the other's: XZ = 0.1 * 0.2 = 0.02 and IZ = 0.9 * 0.2
    // = 0.18.
    const PauliOperatorMap expected_ops{{"XZ", 0.02}, {"XI", 0.08}, {"IZ", 0.18}, {"II", 0.72}};
    ASSERT_EQ(pauli.error_ops().size(), expected_ops.size());
    for (const auto& [key, weight] : expected_ops)
        EXPECT_NEAR(pauli.error_ops().at(key), weight, 1e-15) << key;

    // Kraus form: this error's matrices as the low-order factor (bit 0, the first listed qubit).
    const QuantumError a = amplitude_damping_error(0.3);
    const QuantumError b = amplitude_damping_error(0.5);
    const QuantumError product = a.tensor(b);
    EXPECT_EQ(product.qubit_num(), 2U);
    EXPECT_EQ(product.error_type(), KARUS_MATRICES);
    KarusMatrices expected;
    for (const auto& kb : b.one_qubit_karus_matrices())
        for (const auto& ka : a.one_qubit_karus_matrices())
            expected.push_back(to_row_major(kron(from_row_major(kb), from_row_major(ka))));
    EXPECT_TRUE(karus_lists_near(product.one_qubit_karus_matrices(), expected, 1e-15));
    // The tensored list is still a complete two-qubit channel.
    EXPECT_TRUE(
        matrices_near(completeness_sum(product.one_qubit_karus_matrices()), Eigen::MatrixXcd::Identity(4, 4), 1e-14));

    QuantumError squared = pauli_x_error(0.1);
    // Tensoring an error with itself gives two qubits, with XX = 0.1 * 0.1 = 0.01, and keeps the
    // map form.
    squared.tensor_inplace();
    EXPECT_EQ(squared.qubit_num(), 2U);
    EXPECT_NEAR(squared.error_ops().at("XX"), 0.01, 1e-15);
    EXPECT_TRUE(squared.one_qubit_karus_matrices().empty());
    // two_qubit_karus_matrices gives the same list as the error tensored with itself.
    EXPECT_TRUE(karus_lists_near(a.two_qubit_karus_matrices(), a.tensor(a).one_qubit_karus_matrices()));
}

// e1 (a certain X flip) tensored with e2 (no flip), on the gate's two
// targets in either order: both forms flip the first listed target.
TEST_F(QuantumErrorTest, TensorPutsThisErrorOnTheFirstListedQubitInBothForms)
{
    const QuantumError flip = pauli_x_error(1), keep = pauli_x_error(0);
    const struct {
        const char* name;
        QuantumError error;
    } forms[] = {
        {"Pauli form", flip.tensor(keep)},
        {"Kraus form",
         QuantumError(flip.one_qubit_karus_matrices()).tensor(QuantumError(keep.one_qubit_karus_matrices()))},
    };
    for (const auto& form : forms) {
        NoiseModel model;
        model.add_all_qubit_quantum_error(form.error, CZ);
        for (const std::vector<size_t>& targets : {std::vector<size_t>{0, 1}, std::vector<size_t>{1, 0}}) {
            QProg program;
            program << tavrin_test::make_gate(CZ, targets) << QMeasure(0, 0) << QMeasure(1, 1);
            CPUQVM<double> machine;
            // With a certain flip on one target, all 20 shots must read the same key.
            machine.run(program, 20, model);
            // Keys hold classical bit 1 first: a flip of qubit 0 reads "01".
            const std::string flipped_first = targets[0] == 0 ? "01" : "10";
            EXPECT_EQ(machine.result().m_counts, (std::unordered_map<std::string, size_t>{{flipped_first, 20}}))
                << form.name << " on CZ(" << targets[0] << ", " << targets[1] << ")";
        }
    }
}

} // namespace
