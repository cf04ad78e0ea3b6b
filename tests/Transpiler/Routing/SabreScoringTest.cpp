#include "Transpiler/Routing/RoutingPass.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;

/// Hop distances of the line 0 - 1 - ... - (n-1), written out.
DistanceMatrix line_distances(int n)
{
    DistanceMatrix d(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(n)));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            d[static_cast<size_t>(a)][static_cast<size_t>(b)] = a > b ? a - b : b - a;
    return d;
}

std::vector<int> no_partners(int n)
{
    return std::vector<int>(static_cast<size_t>(n), -1);
}

class SabreScoring : public ::testing::Test {
protected:
    const RoutingPass pass{"default", 1};
    const DistanceMatrix d = line_distances(6);
};

TEST_F(SabreScoring, CandidatesMoveEachFrontPartnerToEachOfItsNeighbours)
{
    auto partners = no_partners(5);
    partners[2] = 4;
    partners[4] = 2;
    const std::vector<std::vector<int>> adjacency{{1}, {0, 2}, {1, 3}, {2, 4}, {3}};
    std::vector<ScoredSWAP> out;
    pass.get_gate_swap_candidate_list(partners, adjacency, out);
    // Position 2 names its partner 4 first.
    ASSERT_EQ(out.size(), 3u);
    const std::vector<std::pair<int, int>> expected{{4, 3}, {2, 1}, {2, 3}};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(std::make_pair(out[i].first, out[i].second), expected[i]);
        EXPECT_EQ(out[i].score, 2147483647.0);
    }
    // The list is appended to; the search clears it itself between steps.
    pass.get_gate_swap_candidate_list(partners, adjacency, out);
    EXPECT_EQ(out.size(), 6u);
}

TEST_F(SabreScoring, BasicCostIsTheFrontChangeWeightedByTheLargerDecay)
{
    // Front pair on positions 0 and 3 of a line.
    auto partners = no_partners(6);
    partners[0] = 3;
    partners[3] = 0;
    std::vector<double> decay(6, 1.0);
    decay[2] = 1.5;
    // (3,2): 3 -> 2 is one closer to 0; decay max(1.0, 1.5).
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(3, 2, d, partners, decay), -1.5);
    // (3,4): one further.
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(3, 4, d, partners, decay), 1.0);
    // (0,1) moves the other end closer; (4,5) touches no front qubit.
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(0, 1, d, partners, decay), -1.0);
    EXPECT_DOUBLE_EQ(pass.basic_cost_function(4, 5, d, partners, decay), 0.0);
}

TEST_F(SabreScoring, LookaheadDividesByTheCountsOnlyWhenTheyAreNotZero)
{
    // Front pair at 0 and 3; upcoming partners: position 3 waits for 5, position 0 for 1.
    auto partners = no_partners(6);
    partners[0] = 3;
    partners[3] = 0;
    std::vector<std::vector<int>> extended(6);
    extended[3] = {5};
    extended[5] = {3};
    extended[0] = {1};
    extended[1] = {0};
    // Swap (3,2): front 3 + (-1); extended: from 3 to 5 was 2, from 2 it is 3;
    // nothing listed at 2, so the change is +1.
    const double front = 3 - 1;
    const double upcoming = 2 + 1; // extended distance 2 passed in, plus the change
    EXPECT_DOUBLE_EQ(pass.lookahead_cost_function(3, 2, 0, 0, 3, 2, d, partners, extended), front + 0.1 * upcoming);
    EXPECT_DOUBLE_EQ(pass.lookahead_cost_function(3, 2, 2, 4, 3, 2, d, partners, extended),
                     front / 2 + 0.1 * upcoming / 4);
    // Both swapped positions have upcoming partners, each measured from the
    // other position after the swap: before d[0][1] + d[1][0] = 2, after
    // d[1][1] + d[0][0] = 0.
    EXPECT_DOUBLE_EQ(pass.lookahead_cost_function(0, 1, 1, 1, 3, 2, d, partners, extended),
                     (3 - 1) + 0.1 * (2 + 0 - 2));
}

TEST_F(SabreScoring, DecayCostIsTheLookaheadCostTimesTheLargerDecay)
{
    auto partners = no_partners(6);
    partners[1] = 4;
    partners[4] = 1;
    std::vector<std::vector<int>> extended(6);
    extended[4] = {5};
    extended[5] = {4};
    std::vector<double> decay(6, 1.0);
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{4, 3}, {1, 2}, {4, 5}, {1, 0}}) {
        const double lookahead = pass.lookahead_cost_function(a, b, 1, 2, 3, 1, d, partners, extended);
        EXPECT_DOUBLE_EQ(pass.decay_cost_function(a, b, 1, 2, 3, 1, d, partners, extended, decay), lookahead);
    }
    decay[3] = 1.25;
    EXPECT_DOUBLE_EQ(pass.decay_cost_function(4, 3, 1, 2, 3, 1, d, partners, extended, decay),
                     1.25 * pass.lookahead_cost_function(4, 3, 1, 2, 3, 1, d, partners, extended));
    pass.reset_qubit_decay(decay);
    EXPECT_EQ(decay, std::vector<double>(6, 1.0));
}

TEST_F(SabreScoring, ExtendedSetTakesOneUpcomingGatePerFrontQubitAndSweep)
{
    // Logical = physical. Front gate between qubits 0 and 3 (already taken
    // off the queues); qubit 0 next meets 1, qubit 3 next meets 4 and then 2.
    // Qubit 5 has a gate left but is not in the front.
    GateQueues queues(6);
    queues[0] = {{2, 1}};
    queues[1] = {{2, 0}};
    queues[3] = {{3, 4}, {4, 2}};
    queues[4] = {{3, 3}};
    queues[2] = {{4, 3}};
    queues[5] = {{9, 1}};
    const std::vector<int> v2p{0, 1, 2, 3, 4, 5};
    auto partners = no_partners(6);
    partners[0] = 3;
    partners[3] = 0;
    std::vector<std::vector<int>> extended(6);
    const std::vector<size_t> indices{0, 1, 2, 3, 4, 5};
    // Sweep 1: (0,1) distance 1, (3,4) distance 1; sweep 2: (3,2) distance 1; sweep 3 adds nothing.
    EXPECT_EQ(pass.get_extended_set(queues, v2p, partners, d, extended, indices), std::make_pair(1, 3));
    EXPECT_EQ(extended, (std::vector<std::vector<int>>{{1}, {0}, {3}, {4, 2}, {3}, {}}));
}

TEST_F(SabreScoring, ExtendedSetStopsAfterTheSweepThatPassesNineteenEntries)
{
    // Three front qubits with ten upcoming gates each: sweeps add 3 at a time,
    // so the sweep that ends at 21 is the last.
    GateQueues queues(6);
    for (int gate = 0; gate < 10; ++gate) {
        queues[0].emplace_back(gate, 1);
        queues[2].emplace_back(10 + gate, 3);
        queues[4].emplace_back(20 + gate, 5);
    }
    const std::vector<int> v2p{0, 1, 2, 3, 4, 5};
    const std::vector<int> partners{2, -1, 0, -1, 5, 4};
    std::vector<std::vector<int>> extended(6);
    const auto [half_sum, count] = pass.get_extended_set(queues, v2p, partners, d, extended, {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(count, 21);
    EXPECT_EQ(half_sum, 10); // 21 gates at distance 1, halved and rounded down
    EXPECT_EQ(extended[0].size(), 7u);
}

TEST_F(SabreScoring, ExtendedSetMeetsAGateBetweenTwoFrontQubitsFromBothSides)
{
    // Front gates (0,1) and (4,5); both 0 and 5 next meet each other.
    GateQueues queues(6);
    queues[0] = {{7, 5}};
    queues[5] = {{7, 0}};
    const std::vector<int> v2p{0, 1, 2, 3, 4, 5};
    const std::vector<int> partners{1, 0, -1, -1, 5, 4};
    std::vector<std::vector<int>> extended(6);
    EXPECT_EQ(pass.get_extended_set(queues, v2p, partners, d, extended, {0, 1, 2, 3, 4, 5}), std::make_pair(5, 2));
    EXPECT_EQ(extended[0], (std::vector<int>{5, 5}));
    EXPECT_EQ(extended[5], (std::vector<int>{0, 0}));
}

} // namespace
