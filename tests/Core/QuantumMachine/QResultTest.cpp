/*
 * Tests how QResult turns shots and amplitudes into probabilities. store_measure_result files the
 * current m_cbits as one shot, keyed by a string of the written bits with the highest bit first.
 * get_prob_list and get_prob_dict use those counts when there are shots; otherwise they sum
 * |amplitude|^2 of m_state over the listed qubits, with the first listed qubit as the lowest bit.
 * Qubits outside the state are refused with a message on standard error.
 */
#include "Core/QuantumMachine/QResult.h"

#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ThrownText.h"

namespace {

using tavrin_test::thrown_text;
using Zorvex3::QResult;
using Table = std::vector<double>;
using Dict = std::map<std::string, double>;

/// A record without shots whose state is the basis state `index` of n qubits.
QResult basis_record(size_t n, size_t index)
{
    // The state has 2^n entries with 1 at index. Every qubit 0 to n - 1 is listed in m_qubits.
    QResult record;
    record.m_state.assign(size_t{1} << n, 0.0);
    record.m_state[index] = 1.0;
    for (size_t q = 0; q < n; ++q)
        record.m_qubits.push_back(q);
    return record;
}

TEST(QResult, ShotsCountUnderTheWrittenBitsHighestFirst)
{
    QResult record;
    // Bit 2 comes first in the key, so bits 0 = 1, 1 = 1, 2 = 0 give "011", which is table index
    // 3.
    record.m_cbits = {{0, true}, {1, true}, {2, false}};
    for (int shot = 0; shot < 3; ++shot)
        record.store_measure_result();
    EXPECT_EQ(record.m_shots, 3u);
    EXPECT_EQ(record.m_counts, (std::unordered_map<std::string, size_t>{{"011", 3}}));
    EXPECT_EQ(record.get_prob_list({}), (Table{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(record.get_prob_dict({}), (Dict{{"011", 1.0}}));
    // With counts, the qubit list is not used, even an invalid one.
    EXPECT_EQ(record.get_prob_list({99}).size(), 8u);

    QResult gaps;
    // The key holds one character per written bit: bits 2 and 0 give "10", with no place for the
    // unwritten bit 1.
    gaps.m_cbits = {{0, false}, {2, true}};
    gaps.store_measure_result();
    EXPECT_EQ(gaps.m_counts, (std::unordered_map<std::string, size_t>{{"10", 1}}));
}

TEST(QResult, CountTableIsSizedFromTheLongestKey)
{
    // Later shots of a run may write a bit that earlier ones did not.
    QResult record;
    record.m_cbits = {{0, true}};
    record.store_measure_result();
    // Adding bits 1 and 2 makes later keys "101" while the first shot stays "1". The longest key
    // sets 8 entries, and "1" counts at index 1.
    record.m_cbits[1] = false;
    record.m_cbits[2] = true;
    record.store_measure_result();
    record.store_measure_result();
    EXPECT_EQ(record.m_counts, (std::unordered_map<std::string, size_t>{{"1", 1}, {"101", 2}}));
    EXPECT_EQ(record.get_prob_list({}), (Table{0, 1.0 / 3, 0, 0, 0, 2.0 / 3, 0, 0}));

    QResult without_measurements;
    // With no bits written, one shot yields a one-entry table holding 1.0.
    without_measurements.store_measure_result();
    EXPECT_EQ(without_measurements.get_prob_list({}), (Table{1.0}));

    QResult too_long;
    too_long.m_shots = 1;
    // A 31-character key would need a table of 2^31 entries, and the list call throws
    // length_error. The dict keeps only the one key.
    too_long.m_counts[std::string(31, '1')] = 1;
    testing::internal::CaptureStderr();
    EXPECT_NE(thrown_text<std::length_error>([&] { too_long.get_prob_list({}); }), "nothing thrown");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(too_long.get_prob_dict({}).size(), 1u);
}

TEST(QResult, StateTablesPutTheFirstListedQubitLowest)
{
    const QResult six = basis_record(3, 6); // qubits 1 and 2 set
    // Index 6 has qubits 1 and 2 set. With list {1, 2} both bits are 1, giving 3. With list {2, 0}
    // only bit 0 is 1, giving 1, and the dict key "01" writes that outcome highest bit first.
    EXPECT_EQ(six.get_prob_list({1, 2}), (Table{0, 0, 0, 1}));
    EXPECT_EQ(six.get_prob_list({2, 0}), (Table{0, 1, 0, 0}));
    EXPECT_EQ(six.get_prob_dict({2, 0}), (Dict{{"00", 0}, {"01", 1}, {"10", 0}, {"11", 0}}));
    EXPECT_EQ(six.get_prob_list({}), (Table{0, 0, 0, 0, 0, 0, 1, 0}));

    // 0.6|000> + 0.8i|101>: qubits 0 and 2 are equal, qubit 1 is 0.
    QResult mixed = basis_record(3, 0);
    mixed.m_state[0] = 0.6;
    mixed.m_state[5] = std::complex<double>(0, 0.8);
    // |101> is index 5 in both orders. List {2, 1, 0} maps qubit 2 to bit 0 and qubit 0 to bit 2,
    // and both are 1, so 0.64 lands at 5.
    const auto table = mixed.get_prob_list({2, 1, 0});
    const Table expected{0.36, 0, 0, 0, 0, 0.64, 0, 0};
    for (size_t v = 0; v < expected.size(); ++v)
        EXPECT_NEAR(table[v], expected[v], 1e-15) << v;
    const auto dict = mixed.get_prob_dict({1});
    // Qubit 1 is 0 in both components, so "0" gets 1 and "1" gets exactly 0.
    EXPECT_NEAR(dict.at("0"), 1.0, 1e-15);
    EXPECT_EQ(dict.at("1"), 0.0);
}

TEST(QResult, EmptyListMeansAllQubitsForTheTableAndTheRecordsQubitsForTheDict)
{
    QResult record = basis_record(3, 6);
    record.m_qubits = {2};
    // An empty list makes the table cover all 3 state qubits, while the dict covers m_qubits, here
    // only qubit 2.
    EXPECT_EQ(record.get_prob_list({}).size(), 8u);
    EXPECT_EQ(record.get_prob_dict({}), (Dict{{"0", 0}, {"1", 1}}));
}

TEST(QResult, StateQueriesRefuseQubitsOutsideTheState)
{
    const QResult record = basis_record(3, 6);
    testing::internal::CaptureStderr();
    // Qubit 3 is outside a 3-qubit state. Each refusal also prints its method name before the
    // message.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { record.get_prob_list({0, 3}); }), "qubits_list arg error.");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { record.get_prob_dict({3}); }), "qubits_list arg error.");
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("get_prob_list qubits_list arg error."), std::string::npos) << report;
    EXPECT_NE(report.find("get_prob_dict qubits_list arg error."), std::string::npos) << report;

    QResult empty;
    testing::internal::CaptureStderr();
    // A record with no state refuses even qubit 0.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { empty.get_prob_list({0}); }), "qubits_list arg error.");
    testing::internal::GetCapturedStderr();
}

} // namespace
