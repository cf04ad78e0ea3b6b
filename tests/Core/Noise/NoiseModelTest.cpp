/*
 * Checks NoiseModel: which gate kinds count as one- or two-qubit, when a model counts as enabled,
 * and how every-qubit and listed registrations of quantum errors stack per gate kind and qubits.
 * It also covers which registrations are refused and how read-out tables are stored and refused.
 * The errors are pauli_x_error objects told apart by their X weight. errors_on turns each lookup
 * into that list of weights after checking that check() and get_quantum_error() agree.
 */
#include "Core/Noise/NoiseModel.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/ThrownText.h"

namespace {

using namespace Zorvex3;
using tavrin_test::thrown_text;

// Errors told apart by their map: the probability of X is the label.
const QuantumError e1 = pauli_x_error(0.01);
const QuantumError e2 = pauli_x_error(0.02);
const QuantumError e3 = pauli_x_error(0.03);
const QuantumError every = pauli_x_error(0.5);

// Reads each error's weight under the key "X"; at() throws if an error lacks that key.
std::vector<double> labels(const std::vector<QuantumError>& errors)
{
    std::vector<double> out;
    for (const auto& error : errors)
        out.push_back(error.error_ops().at("X"));
    return out;
}

/// The labels of the errors a gate gets; empty when it is not noisy, after
/// checking that check() and get_quantum_error() agree.
std::vector<double> errors_on(const NoiseModel& model, GateType kind, const std::vector<size_t>& qubits)
{
    // When check() says no, get_quantum_error must throw with what() exactly "get_quantum_error",
    // so any disagreement between the two fails the test.
    if (!model.check(kind, qubits)) {
        EXPECT_EQ(thrown_text([&] { model.get_quantum_error(kind, qubits); }), "get_quantum_error");
        return {};
    }
    // The weights come back in registration order, which the expectations below rely on.
    return labels(model.get_quantum_error(kind, qubits));
}

TEST(NoiseModel, GateKindClasses)
{
    // Kinds are plain ints so the table can also hold values 14 and 40, cast to GateType below,
    // which have no named kind here.
    const struct {
        int kind;
        bool single;
        bool pair;
    } cases[] = {{P1, false, false},  {I, true, false},       {S, true, false},       {14, false, false},
                 {P, true, false},    {U4, true, false},      {P00, false, false},    {P11, false, false},
                 {CNOT, false, true}, {SWAP, false, true},    {ORACLE, false, false}, {TOFFOLI, false, false},
                 {40, false, false},  {BARRIER, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_single_gate(static_cast<GateType>(c.kind)), c.single) << c.kind;
        EXPECT_EQ(is_double_gate(static_cast<GateType>(c.kind)), c.pair) << c.kind;
    }
}

TEST(NoiseModel, EnabledOnlyOnceSomethingIsRegistered)
{
    NoiseModel model;
    EXPECT_FALSE(model.is_enabled());
    EXPECT_FALSE(model.check(X, {0}));
    EXPECT_FALSE(model.check(CNOT, {0, 1}));
    // With nothing registered, no qubit has a read-out table, so the lookup gives nullptr.
    EXPECT_EQ(model.read_out_table(0), nullptr);

    NoiseModel read_out_only;
    read_out_only.add_all_qubit_read_out_error({{0.9, 0.1}, {0.2, 0.8}});
    EXPECT_TRUE(read_out_only.is_enabled());

    NoiseModel error_only;
    error_only.add_quantum_error(e1, CZ, {0, 1});
    EXPECT_TRUE(error_only.is_enabled());
}

TEST(NoiseModel, SingleQubitRegistrations)
{
    NoiseModel all;
    all.add_all_qubit_quantum_error(e1, X);
    all.add_all_qubit_quantum_error(e2, X);
    EXPECT_EQ(errors_on(all, X, {5}), (std::vector<double>{0.01, 0.02}));
    EXPECT_EQ(errors_on(all, Y, {5}), (std::vector<double>{}));

    // A listed registration applies on every qubit listed so far for the kind.
    NoiseModel listed;
    listed.add_quantum_error(e1, X, {0});
    listed.add_quantum_error(e2, X, {1});
    // e1 on qubit 0, then e2 on qubit 1: qubit 0 gets both, qubit 1 only e2, and qubit 2 nothing.
    EXPECT_EQ(errors_on(listed, X, {0}), (std::vector<double>{0.01, 0.02}));
    EXPECT_EQ(errors_on(listed, X, {1}), (std::vector<double>{0.02}));
    EXPECT_EQ(errors_on(listed, X, {2}), (std::vector<double>{}));

    NoiseModel kinds;
    // A vector of kinds registers the same error for each kind: T on qubit 3 gets e1 from the
    // listed registration and then e2 from the every-qubit one.
    kinds.add_quantum_error(e1, std::vector<GateType>{H, T}, {3});
    kinds.add_all_qubit_quantum_error(e2, std::vector<GateType>{T, S});
    EXPECT_EQ(errors_on(kinds, H, {3}), (std::vector<double>{0.01}));
    EXPECT_EQ(errors_on(kinds, T, {3}), (std::vector<double>{0.01, 0.02}));
    EXPECT_EQ(errors_on(kinds, T, {4}), (std::vector<double>{0.02}));
    EXPECT_EQ(errors_on(kinds, S, {4}), (std::vector<double>{0.02}));
}

TEST(NoiseModel, PairRegistrationsCoverEveryPairOfListedQubits)
{
    NoiseModel model;
    // Three listed qubits make every pair of them noisy in either order; a pair with an unlisted
    // qubit such as {0, 3}, another kind, or a one-qubit CNOT is not.
    model.add_quantum_error(e1, CNOT, {2, 0, 1});
    for (const auto& pair : std::vector<std::vector<size_t>>{{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}})
        EXPECT_EQ(errors_on(model, CNOT, pair), (std::vector<double>{0.01})) << pair[0] << "," << pair[1];
    EXPECT_EQ(errors_on(model, CNOT, {0, 3}), (std::vector<double>{}));
    EXPECT_EQ(errors_on(model, CZ, {0, 1}), (std::vector<double>{}));
    EXPECT_FALSE(model.check(CNOT, {0}));

    // The later pair {3, 0} gets only e2, while {0, 1}, noisy from before, now gets e1 then e2.
    model.add_quantum_error(e2, CNOT, {3, 0});
    EXPECT_EQ(errors_on(model, CNOT, {3, 0}), (std::vector<double>{0.02}));
    EXPECT_EQ(errors_on(model, CNOT, {0, 1}), (std::vector<double>{0.01, 0.02}));

    NoiseModel all;
    all.add_all_qubit_quantum_error(e1, SWAP);
    EXPECT_EQ(errors_on(all, SWAP, {7, 4}), (std::vector<double>{0.01}));
}

// Every-qubit and listed registrations of one kind both keep applying, in
// registration order, whichever comes first.
TEST(NoiseModel, MixedRegistrationsAgreeBetweenCheckAndLookUp)
{
    NoiseModel every_first;
    every_first.add_all_qubit_quantum_error(every, X);
    every_first.add_quantum_error(e1, X, {1});
    every_first.add_all_qubit_quantum_error(e2, X);
    // Qubit 1 gets every, e1 and e2 in registration order; qubit 6, never listed, gets only the
    // every-qubit errors.
    EXPECT_EQ(errors_on(every_first, X, {1}), (std::vector<double>{0.5, 0.01, 0.02}));
    EXPECT_EQ(errors_on(every_first, X, {6}), (std::vector<double>{0.5, 0.02}));

    NoiseModel listed_first;
    listed_first.add_quantum_error(e1, X, {0});
    listed_first.add_all_qubit_quantum_error(every, X);
    listed_first.add_quantum_error(e3, X, {2});
    // Qubit 0, listed before e3 was registered, still gets e3; qubit 2, listed only with e3, does
    // not get e1.
    EXPECT_EQ(errors_on(listed_first, X, {0}), (std::vector<double>{0.01, 0.5, 0.03}));
    EXPECT_EQ(errors_on(listed_first, X, {2}), (std::vector<double>{0.5, 0.03}));
    EXPECT_EQ(errors_on(listed_first, X, {6}), (std::vector<double>{0.5}));

    NoiseModel pair_first;
    pair_first.add_quantum_error(e1, CZ, {0, 1});
    pair_first.add_all_qubit_quantum_error(every, CZ);
    // Pair lookups ignore order: {1, 0} matches the {0, 1} registration.
    EXPECT_EQ(errors_on(pair_first, CZ, {1, 0}), (std::vector<double>{0.01, 0.5}));
    EXPECT_EQ(errors_on(pair_first, CZ, {2, 3}), (std::vector<double>{0.5}));

    NoiseModel every_pair_first;
    every_pair_first.add_all_qubit_quantum_error(every, CZ);
    every_pair_first.add_quantum_error(e1, CZ, {4, 2});
    // {2, 4} matches the registration made as {4, 2}, after the every-qubit error.
    EXPECT_EQ(errors_on(every_pair_first, CZ, {2, 4}), (std::vector<double>{0.5, 0.01}));
    EXPECT_EQ(errors_on(every_pair_first, CZ, {2, 3}), (std::vector<double>{0.5}));
}

TEST(NoiseModel, RefusedRegistrationsLeaveTheModelUnchanged)
{
    // Refusals also print a report line; capture starts here and the report is searched once all
    // refusals are done.
    testing::internal::CaptureStderr();
    NoiseModel model;
    EXPECT_EQ(thrown_text([&] { model.add_quantum_error(e1, CNOT, {1}); }), "double gate error at least 2 qubits.");
    EXPECT_EQ(thrown_text([&] { model.add_quantum_error(e1, TOFFOLI, {}); }), "add_quantum_error gate type error.");
    EXPECT_EQ(thrown_text([&] { model.add_quantum_error(e1, BARRIER, {0}); }), "add_quantum_error gate type error.");
    // Qubit index 2^40 is refused with a message containing "out of range".
    EXPECT_NE(thrown_text([&] { model.add_quantum_error(e1, X, {size_t{1} << 40}); }).find("out of range"),
              std::string::npos);
    // None of the refused registrations left anything behind, so the model is still disabled.
    EXPECT_FALSE(model.is_enabled());
    EXPECT_EQ(thrown_text([&] { model.set_single_gate_error(CNOT, e1, {0}); }), "set qubits error");
    EXPECT_EQ(thrown_text([&] { model.set_double_gate_error(X, e1, {0, 1}); }), "set qubits error");
    // The one-qubit form refuses a pair kind, the two-qubit form refuses a one-qubit kind, and a
    // pair made of the same qubit is refused.
    EXPECT_EQ(thrown_text([&] { model.update_error_tuple(CZ, 0, e1); }), "update quantum error tuple error");
    EXPECT_EQ(thrown_text([&] { model.update_error_tuple(H, 0, 1, e1); }), "update quantum error tuple error");
    EXPECT_EQ(thrown_text([&] { model.update_error_tuple(CZ, 1, 1, e1); }), "update quantum error tuple error");
    EXPECT_FALSE(model.is_enabled());

    // A list of kinds keeps the registrations made before the refused kind.
    EXPECT_EQ(thrown_text([&] {
                  model.add_quantum_error(e1, std::vector<GateType>{Y, TOFFOLI, Z}, {0});
              }),
              "add_quantum_error gate type error.");
    const auto report = testing::internal::GetCapturedStderr();
    // The report line is the function name followed by the thrown message.
    EXPECT_NE(report.find("add_quantum_error add_quantum_error gate type error."), std::string::npos) << report;
    // Y was registered before TOFFOLI was refused, and Z, listed after it, never was.
    EXPECT_TRUE(model.check(Y, {0}));
    EXPECT_FALSE(model.check(Z, {0}));
}

TEST(NoiseModel, ReadOutTables)
{
    const ReadOutTable every_qubit{{0.9, 0.1}, {0.2, 0.8}};
    const ReadOutTable own{{0.7, 0.3}, {0.0, 1.0}};
    NoiseModel model;
    model.add_all_qubit_read_out_error(every_qubit);
    model.add_read_out_error(own, 2);
    ASSERT_NE(model.read_out_table(2), nullptr);
    EXPECT_EQ(*model.read_out_table(2), own);
    ASSERT_NE(model.read_out_table(0), nullptr);
    // Qubit 0 has no table of its own, so it falls back to the every-qubit table.
    EXPECT_EQ(*model.read_out_table(0), every_qubit);

    testing::internal::CaptureStderr();
    // A wrong row count and a negative qubit give the generic message; a row that does not sum to
    // 1 (0.9 + 0.2), has three entries, or has entries outside [0, 1] gives the single-qubit
    // message.
    const struct {
        ReadOutTable table;
        int qubit;
        std::string message;
    } refused[] = {
        {{{0.9, 0.2}, {0.2, 0.8}}, 0, "single qubit read out arg error."},
        {{{0.9, 0.1}, {0.2, 0.8}, {0.5, 0.5}}, 0, "add_read_out_error arg error."},
        {{{1.0, 0.0}}, 0, "add_read_out_error arg error."},
        {{{0.9, 0.1, 0.0}, {0.2, 0.8}}, 0, "single qubit read out arg error."},
        {{{1.2, -0.2}, {0.0, 1.0}}, 0, "single qubit read out arg error."},
        {{{1.0, 0.0}, {0.0, 1.0}}, -2, "add_read_out_error arg error."},
    };
    NoiseModel untouched;
    for (const auto& c : refused)
        EXPECT_EQ(thrown_text([&] { untouched.add_read_out_error(c.table, c.qubit); }), c.message);
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("add_read_out_error single qubit read out arg error."), std::string::npos) << report;
    // Every refused table left the model empty.
    EXPECT_FALSE(untouched.is_enabled());
}

} // namespace
