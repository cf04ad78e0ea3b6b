/*
 * Checks the seeded random sources. set_random_seed must make random_generator19937, draw_seed and
 * every SharedEngine repeat their draws. Sources with different names must draw different
 * sequences. An engine without a global seed takes its DesignedSeed once. Uniform draws must stay
 * in [low, high), and threads drawing from one engine must share its single sequence. The fixture
 * clears the global seed after each test, so no seed leaks into the next.
 */
#include "Utils/RandomEngine.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

std::vector<double> draws(int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Zorvex3::random_generator19937(0, 1));
    return values;
}

class RandomEngine : public ::testing::Test {
protected:
    void TearDown() override { Zorvex3::clear_random_seed(); }
};

TEST_F(RandomEngine, SetSeedRepeatsEverySource)
{
    Zorvex3::set_random_seed(42);
    const auto first = draws(5);
    // Two draws under one name must differ, yet the same pair must come back after reseeding with
    // 42.
    const auto seed_a = Zorvex3::draw_seed("trial");
    const auto seed_b = Zorvex3::draw_seed("trial");
    Zorvex3::set_random_seed(42);
    EXPECT_EQ(draws(5), first);
    EXPECT_EQ(Zorvex3::draw_seed("trial"), seed_a);
    EXPECT_EQ(Zorvex3::draw_seed("trial"), seed_b);
    EXPECT_NE(seed_a, seed_b);
    Zorvex3::set_random_seed(43);
    EXPECT_NE(draws(5), first);
}

TEST_F(RandomEngine, SourcesOfOtherNamesDrawOtherSequences)
{
    Zorvex3::set_random_seed(7);
    Zorvex3::SharedEngine a("a", Zorvex3::clock_seed);
    Zorvex3::SharedEngine b("b", Zorvex3::clock_seed);
    EXPECT_NE(a.next(), b.next());
}

TEST_F(RandomEngine, DefaultsAreTheDesignedSeeds)
{
    // The counter shows the designed seed is asked for once per engine, not on every draw. With no
    // global seed set, because TearDown cleared it, the engine must match mt19937_64 seeded with
    // 5489.
    static int designed_calls = 0;
    const Zorvex3::DesignedSeed designed = [] {
        ++designed_calls;
        return std::uint64_t{5489};
    };
    Zorvex3::SharedEngine engine("counted", designed);
    std::mt19937_64 reference(5489);
    EXPECT_EQ(engine.next(), reference());
    EXPECT_EQ(engine.next(), reference());
    EXPECT_EQ(designed_calls, 1) << "a plain run seeds once";
    // Without a global seed, draw_seed must return the designed seed's value as it is.
    EXPECT_EQ(Zorvex3::draw_seed("per call", designed), 5489u);
}

TEST_F(RandomEngine, UniformStaysInItsHalfOpenRange)
{
    Zorvex3::set_random_seed(1);
    for (const double u : draws(1000)) {
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    Zorvex3::SharedEngine engine("scaled", Zorvex3::clock_seed);
    const double v = engine.uniform(-2, -1);
    EXPECT_GE(v, -2.0);
    EXPECT_LT(v, -1.0);
}

TEST_F(RandomEngine, ThreadsShareOneSequenceWithoutLosingDraws)
{
    Zorvex3::set_random_seed(9);
    Zorvex3::SharedEngine engine("shared", Zorvex3::clock_seed);
    // Four threads take 2000 draws each. Comparing the set of values with the first 8000 draws of
    // a replay engine with the same name and seed shows that no value was lost or drawn twice,
    // whatever the interleaving.
    std::vector<std::vector<std::uint64_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& out : seen)
        threads.emplace_back([&engine, &out] {
            for (int i = 0; i < 2000; ++i)
                out.push_back(engine.next());
        });
    for (auto& t : threads)
        t.join();
    std::set<std::uint64_t> all;
    for (const auto& out : seen)
        all.insert(out.begin(), out.end());
    Zorvex3::SharedEngine replay("shared", Zorvex3::clock_seed);
    std::set<std::uint64_t> expected;
    for (int i = 0; i < 8000; ++i)
        expected.insert(replay.next());
    EXPECT_EQ(all, expected);
}

} // namespace
