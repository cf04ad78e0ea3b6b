// Zero-bit insertion and group expansion of amplitude indices.
#include "Core/QuantumMachine/CPUQVM/AmplitudeIndex.h"

#include <gtest/gtest.h>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

namespace {

using Engine = Zorvex3::QStateCPU<double>;

/// Insertion one position after the other, by the definition.
long insert_each(long i, std::vector<size_t> positions)
{
    // Sorting ascending lets each insertion count its position in the index already widened by the
    // lower ones: 5 (101) with zeros at 1 then 3 becomes 1001 (9), then 10001 (17).
    std::sort(positions.begin(), positions.end());
    for (const size_t p : positions)
        i = ((i >> p) << (p + 1)) | (i & ((1L << p) - 1));
    return i;
}

TEST(AmplitudeIndex, InsertionPlacesZeroBits)
{
    EXPECT_EQ(Engine::_insert(5, 1), 9);
    // 3 has no bits at or above 4, so nothing moves.
    EXPECT_EQ(Engine::_insert(3, 4), 3);
    EXPECT_EQ(Engine::_insert(5, 3, 1), 17);
    // The order of the positions does not change the result.
    EXPECT_EQ(Engine::_insert(5, 1, 3), 17);
    std::vector<size_t> positions = {3, 1};
    EXPECT_EQ(Engine::_insert(5, positions), 17);
    // The vector form sorts the caller's vector in place.
    EXPECT_EQ(positions, (std::vector<size_t>{1, 3}));
    EXPECT_EQ(Engine::_insert(positions, 2, 5), 17);
    // With a count of zero the index is returned unchanged.
    EXPECT_EQ(Engine::_insert(positions, 0, 5), 5);
}

TEST(AmplitudeIndex, InsertionIsSixtyFourBitWide)
{
    std::vector<size_t> forty = {40};
    // Bit 40 moves to bit 41, which needs a 64-bit long.
    EXPECT_EQ(Engine::_insert(forty, 1, (1L << 40) + 5), (1L << 41) + 5);
    std::vector<size_t> high = {2, 35};
    EXPECT_EQ(Engine::_insert((1L << 36) + 7, high), insert_each((1L << 36) + 7, {2, 35}));
}

TEST(AmplitudeIndex, OneStepFormsEqualInsertionOneAfterTheOther)
{
    const std::vector<std::vector<size_t>> lists = {
        {0, 1, 2}, {1, 3, 5}, {0, 4, 9, 10}, {2, 3, 7, 8, 30}, {0, 1, 2, 3, 4}};
    for (const auto& p : lists)
        for (const long i : {0L, 1L, 5L, 0x2AAAAL, 0x12345L, (1L << 33) + 3}) {
            long one_step = 0;
            if (p.size() == 3)
                one_step = Engine::_insert(i, p[0], p[1], p[2]);
            else if (p.size() == 4)
                one_step = Engine::_insert(i, p[0], p[1], p[2], p[3]);
            else
                one_step = Engine::_insert(i, p[0], p[1], p[2], p[3], p[4]);
            EXPECT_EQ(one_step, insert_each(i, p)) << "i=" << i << " positions of size " << p.size();
        }
}

TEST(AmplitudeIndex, GroupExpansionListsTheMembers)
{
    long out[8] = {};
    // The members are 17 plus every sum of 2, 8 and 32, with the position-1 bit varying fastest:
    // 17, 19, 25, 27, 49, 51, 57, 59.
    Engine::load_index(17, 3, out, 8, {1, 3, 5});
    EXPECT_EQ(std::vector<long>(out, out + 8), (std::vector<long>{17, 19, 25, 27, 49, 51, 57, 59}));
    long untouched[1] = {-1};
    // A group of size zero writes nothing.
    Engine::load_index(17, 0, untouched, 0, {});
    EXPECT_EQ(untouched[0], -1);
}

} // namespace
