// Read-outs of the matrix-product state: probabilities, state vector, density
// matrix and amplitudes named by bit strings or numbers, none of which changes
// the engine.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::Amplitudes;
using tavrin_test::max_distance;
using tavrin_test::thrown_text;
using Sizes = std::vector<size_t>;
using cd = std::complex<double>;

// 1/sqrt(2) ≈ 0.7071, the Hadamard entry and the GHZ amplitude checked below.
const double H = 1 / std::sqrt(2.0);

void apply_x(QStateMPS& mps, size_t q)
{
    GateMatrix x = {0, 1, 1, 0};
    mps.apply_single_gate(q, x, false, X);
}

void apply_h(QStateMPS& mps, size_t q)
{
    GateMatrix h = {H, H, H, -H};
    mps.apply_single_gate(q, h, false, GateType::H);
}

void apply_cnot(QStateMPS& mps, size_t control, size_t target)
{
    // Row-major 4 x 4 matrix: it keeps the first two basis rows and swaps the last two, with
    // control as the first argument.
    GateMatrix cnot = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    mps.apply_double_gate(control, target, cnot, false, CNOT);
}

// Wraps pmeasure so a test can compare the whole probability list in one expression.
std::vector<double> probabilities(const QStateMPS& mps, Sizes qubits)
{
    std::vector<double> probs;
    mps.pmeasure(qubits, probs);
    return probs;
}

/// The probabilities of the listed qubits from the amplitudes: bit j of an outcome is qubits[j].
std::vector<double> probabilities_of(const Amplitudes& state, const Sizes& qubits)
{
    // There are 2^k outcomes for k listed qubits. An empty list gives one entry that sums every
    // norm, so for a normalised state it is 1.
    std::vector<double> probs(size_t{1} << qubits.size(), 0.0);
    for (size_t i = 0; i < state.size(); ++i) {
        size_t outcome = 0;
        for (size_t j = 0; j < qubits.size(); ++j)
            outcome |= ((i >> qubits[j]) & 1) << j;
        probs[outcome] += std::norm(state[i]);
    }
    return probs;
}

/// The reduced density matrix from the amplitudes, bit j of an index being qubits[j].
Eigen::MatrixXcd density_of(const Amplitudes& state, const Sizes& qubits)
{
    // Builds the partial trace from the amplitudes. Entry (local(a), local(b)) sums a times
    // conj(b) over every pair of indices that agree on all unlisted qubits. The cost is quadratic
    // in the state length, which suits 5 qubits.
    const size_t side = size_t{1} << qubits.size();
    Eigen::MatrixXcd rho = Eigen::MatrixXcd::Zero(side, side);
    const auto local = [&](size_t i) {
        size_t value = 0;
        for (size_t j = 0; j < qubits.size(); ++j)
            value |= ((i >> qubits[j]) & 1) << j;
        return value;
    };
    size_t listed_mask = 0;
    for (const size_t q : qubits)
        listed_mask |= size_t{1} << q;
    for (size_t a = 0; a < state.size(); ++a)
        for (size_t b = 0; b < state.size(); ++b)
            if ((a & ~listed_mask) == (b & ~listed_mask))
                rho(local(a), local(b)) += state[a] * std::conj(state[b]);
    return rho;
}

/// A 5-qubit random state whose layout is not the identity (gates between distant qubits).
QStateMPS scrambled(Amplitudes& state)
{
    // Builds a fixed 5-qubit state. It then applies one random 4 x 4 unitary to the chain on (4,
    // 0) and its adjoint on (1, 3), and applies the same two gates to the amplitudes for
    // reference.
    state = tavrin_test::random_state(5, 17);
    QStateMPS mps;
    mps.init_state(5, state);
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(4, 2);
    mps.execute_two_qubit_gate(4, 0, u);
    mps.execute_two_qubit_gate(1, 3, u.adjoint());
    // The reference lists each pair in the opposite order to execute_two_qubit_gate. Both copies
    // rely on this correspondence to end in the same state.
    state = tavrin_test::apply_on_qubits(tavrin_test::apply_on_qubits(state, u, {0, 4}), u.adjoint(), {3, 1});
    return mps;
}

TEST(QStateMPSReadouts, OneFlippedQubitOfThree)
{
    QStateMPS mps;
    mps.init_state(3, {});
    // In |000> qubit 1 is 0 with probability 1.
    EXPECT_EQ(probabilities(mps, {1}), (std::vector<double>{1, 0}));
    EXPECT_EQ(mps.pmeasure_bin_index("000"), cd(1.0));
    apply_x(mps, 2);
    // X on qubit 2 gives index 4. With list {2, 0}, qubit 2 is outcome bit 0, so outcome 1 has
    // probability 1.
    EXPECT_EQ(probabilities(mps, {2, 0}), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_EQ(mps.get_state_vector(), (Amplitudes{0, 0, 0, 0, 1, 0, 0, 0}));
    // The leftmost character is the highest qubit: "100" names index 4, and "001" names a state
    // that has amplitude 0.
    EXPECT_EQ(mps.pmeasure_bin_index("100"), cd(1.0));
    EXPECT_EQ(mps.pmeasure_bin_index("001"), cd(0.0));
    EXPECT_EQ(mps.pmeasure_dec_index("4"), cd(1.0));

    QStateMPS two;
    two.init_state(2, {});
    apply_x(two, 0);
    // In two qubits with qubit 0 flipped, the rightmost character is qubit 0.
    EXPECT_EQ(two.pmeasure_bin_index("01"), cd(1.0));
}

TEST(QStateMPSReadouts, ScrambledLayoutReadsLikeTheAmplitudesAndStaysAsItIs)
{
    Amplitudes state;
    QStateMPS mps = scrambled(state);
    const Sizes order = mps.qubits_order();
    // Guards the premise: the scramble must really have moved qubits off their sites.
    ASSERT_NE(order, (Sizes{0, 1, 2, 3, 4}));
    // The second pass repeats every read-out. Earlier reads must not have moved the layout or
    // changed the amplitudes.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_LT(max_distance(mps.get_state_vector(), state), 1e-12);
        for (const Sizes& qubits : {Sizes{0}, Sizes{4, 1}, Sizes{3, 0, 2}, Sizes{2, 4, 0, 1, 3}}) {
            const auto probs = probabilities(mps, qubits);
            const auto expected = probabilities_of(state, qubits);
            ASSERT_EQ(probs.size(), expected.size());
            for (size_t i = 0; i < probs.size(); ++i)
                EXPECT_NEAR(probs[i], expected[i], 1e-12) << qubits.size() << " outcome " << i;
        }
        EXPECT_EQ(mps.qubits_order(), order);
    }
    // An empty list gives a single outcome with probability 1.
    EXPECT_NEAR(probabilities(mps, {})[0], 1.0, 1e-12);
}

TEST(QStateMPSReadouts, DensityMatrixIndexFollowsTheListOrder)
{
    QStateMPS bell;
    bell.init_state(2, {});
    apply_h(bell, 0);
    apply_cnot(bell, 0, 1);
    // Qubit 0 of a Bell pair alone is maximally mixed: diag(0.5, 0.5).
    EXPECT_TRUE(
        tavrin_test::matrices_near(bell.density_matrix({0}), tavrin_test::matrix_rows({0.5, 0, 0, 0.5}), 1e-15));
    Eigen::MatrixXcd corners = Eigen::MatrixXcd::Zero(4, 4);
    // For (|00> + |11>)/sqrt(2), the full density matrix has 0.5 at its four corners and zero
    // elsewhere.
    corners(0, 0) = corners(0, 3) = corners(3, 0) = corners(3, 3) = 0.5;
    EXPECT_TRUE(tavrin_test::matrices_near(bell.density_matrix({0, 1}), corners, 1e-15));

    Amplitudes state;
    const QStateMPS mps = scrambled(state);
    const Sizes order = mps.qubits_order();
    // {4, 0} and {0, 4} are both checked, so the matrix index must follow the list order and not
    // the qubit numbers.
    for (const Sizes& qubits : {Sizes{3}, Sizes{4, 0}, Sizes{0, 4}, Sizes{2, 0, 3}})
        EXPECT_TRUE(tavrin_test::matrices_near(mps.density_matrix(qubits), density_of(state, qubits), 1e-12))
            << qubits.size() << " from " << qubits[0];
    EXPECT_EQ(mps.qubits_order(), order);
    // An empty list gives a 1 x 1 matrix holding the trace, 1.
    EXPECT_NEAR(mps.density_matrix({})(0, 0).real(), 1.0, 1e-12);
}

TEST(QStateMPSReadouts, ChainSplitFromAVectorReadsTheVector)
{
    const Amplitudes state = tavrin_test::random_state(4, 23);
    QStateMPS mps;
    mps.init_state(4, state);
    const Sizes reversed = {3, 2, 1, 0};
    EXPECT_LT(max_distance(mps.get_state_vector(), state), 1e-12);
    // "0110" is binary 6, so it must return amplitude 6 of the vector.
    EXPECT_NEAR(std::abs(mps.pmeasure_bin_index("0110") - state[6]), 0.0, 1e-12);
    const auto probs = probabilities(mps, {1, 3});
    const auto expected = probabilities_of(state, {1, 3});
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(probs[i], expected[i], 1e-12);
    EXPECT_TRUE(tavrin_test::matrices_near(mps.density_matrix({1, 3}), density_of(state, {1, 3}), 1e-12));
    // Reading leaves the reversed layout from the split in place.
    EXPECT_EQ(mps.qubits_order(), reversed);
}

TEST(QStateMPSReadouts, NumbersNameBasisStatesByTheirLowBits)
{
    const Amplitudes state = tavrin_test::random_state(4, 29);
    QStateMPS mps;
    mps.init_state(4, state);
    // The engine has 4 qubits, so only the low 4 bits of a number name the state. "17" names 1,
    // "0X1f" (31) names 15, and the long hexadecimal text names 3. A leading 0 reads as octal, so
    // "012" is 10. An apostrophe separates digits. "", "+" and "0x" read as 0.
    const struct {
        const char* text;
        size_t index;
    } cases[] = {
        {"1", 1},   {"+1", 1},    {"0x1", 1},  {"01", 1},
        {"0'1", 1}, {"10", 10},   {"0xA", 10}, {"012", 10},
        {"17", 1},  {"0", 0},     {"", 0},     {"+", 0},
        {"0x", 0},  {"0X1f", 15}, {"1'0", 10}, {"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF3", 3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(std::abs(mps.pmeasure_dec_index(c.text) - state[c.index]), 0.0, 1e-12) << '"' << c.text << '"';
    // A subset returns one amplitude per text, in the order given.
    const auto subset = mps.pmeasure_dec_subset({"3", "0x8"});
    ASSERT_EQ(subset.size(), 2u);
    EXPECT_NEAR(std::abs(subset[0] - state[3]), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(subset[1] - state[8]), 0.0, 1e-12);
}

// A text that is no number must not name the state with every qubit 1: on a
// GHZ state that amplitude is 1/sqrt(2), a plausible answer to a wrong question.
TEST(QStateMPSReadouts, TextsThatAreNoNumberAreRefusedByName)
{
    QStateMPS ghz;
    // The 80-qubit GHZ chain is built gate by gate, so no amplitude vector of that size is ever
    // needed.
    ghz.init_state(80, {});
    apply_h(ghz, 0);
    for (size_t q = 0; q + 1 < 80; ++q)
        apply_cnot(ghz, q, q + 1);
    // Each text here is refused. The list covers a letter after digits, a sign, inner, leading or
    // trailing characters, a bad hexadecimal digit, a 9 after an octal 0, and a sign after "0x".
    for (const char* text : {"12a", "-1", "1 2", "0x1g", "abc", " 1", "019", "1-", "0x+1"}) {
        const std::string quoted = std::string("\"") + text + "\"";
        // The message must name the method and quote the refused text.
        const std::string single = thrown_text<std::runtime_error>([&] { ghz.pmeasure_dec_index(text); });
        EXPECT_NE(single.find("pmeasure_dec_index"), std::string::npos) << single;
        EXPECT_NE(single.find(quoted), std::string::npos) << single;
        // One bad text among good ones refuses the whole list.
        const std::string listed = thrown_text<std::runtime_error>([&] { ghz.pmeasure_dec_subset({"0", text}); });
        EXPECT_NE(listed.find(quoted), std::string::npos) << listed;
    }
}

TEST(QStateMPSReadouts, BitStringsOfTheWrongLengthOrCharactersAreRefused)
{
    QStateMPS mps;
    mps.init_state(4, {});
    // A bit string must have exactly one character per qubit, here 4. Shorter and longer strings
    // both give the size error.
    for (const char* bits : {"000", "00000"})
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { mps.pmeasure_bin_index(bits); }),
                  "pmeasure_bin_index str size error")
            << bits;
    // A character other than 0 or 1 gives the separate "str error" message.
    for (const char* bits : {"0020", "00 0"})
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { mps.pmeasure_bin_index(bits); }),
                  "pmeasure_bin_index str error")
            << bits;
    // An empty list returns an empty result.
    EXPECT_TRUE(mps.pmeasure_bin_subset({}).empty());
    // The lengths are checked first: a bad character before a wrong length still gives the size error.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  mps.pmeasure_bin_subset({"0000", "2000", "00000"});
              }),
              "pmeasure_bin_index str size error");
    // On |0000>, "0000" has amplitude 1 and "0001", with only qubit 0 set, has 0.
    EXPECT_EQ(mps.pmeasure_bin_subset({"0000", "0001"}), (std::vector<cd>{1.0, 0.0}));
}

TEST(QStateMPSReadouts, HundredQubitGhzStateKeepsBondTwo)
{
    QStateMPS ghz;
    ghz.init_state(100, {});
    apply_h(ghz, 0);
    for (size_t q = 0; q + 1 < 100; ++q)
        apply_cnot(ghz, q, q + 1);
    // A CNOT ladder from one H keeps every one of the 99 bonds at dimension 2 across 100 qubits.
    EXPECT_EQ(ghz.bond_dimensions(), Sizes(99, 2));
    EXPECT_NEAR(std::abs(ghz.pmeasure_bin_index(std::string(100, '0')) - H), 0.0, 1e-14);
    EXPECT_NEAR(std::abs(ghz.pmeasure_bin_index(std::string(100, '1')) - H), 0.0, 1e-14);
    // Only qubit 0 is set here, which is not a GHZ component, so the amplitude is exactly 0.
    EXPECT_EQ(ghz.pmeasure_bin_index(std::string(99, '0') + "1"), cd(0.0));
    // 2^100 - 1: 25 hexadecimal digits F.
    EXPECT_NEAR(std::abs(ghz.pmeasure_dec_index("0x" + std::string(25, 'F')) - H), 0.0, 1e-14);
    // With list {99, 0, 50}, outcome 0 means all three are 0 and outcome 7 means all three are 1.
    // Each has probability 1/2.
    const auto probs = probabilities(ghz, {99, 0, 50});
    EXPECT_NEAR(probs[0], 0.5, 1e-14);
    EXPECT_NEAR(probs[7], 0.5, 1e-14);
    // 100 qubits would need 2^100 amplitudes, and the engine refuses with invalid_argument.
    EXPECT_THROW(ghz.get_state_vector(), std::invalid_argument);
}

} // namespace
