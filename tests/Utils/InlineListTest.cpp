/*
 * Checks Utils::InlineList with two values stored in place. The sizes list crosses the point where
 * storage moves to the heap. Copies, moves, assignments and push_back must keep the values in
 * order on both sides of that point. Moved-from lists must be empty and usable again.
 */
#include "Utils/InlineList.h"

#include <numeric>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using List = Utils::InlineList<size_t, 2>;

/// 0, 1, ..., n-1: two values fit in place, three and more go to the heap.
std::vector<size_t> first_values(size_t n)
{
    std::vector<size_t> values(n);
    std::iota(values.begin(), values.end(), size_t{0});
    return values;
}

// Sizes 0 to 2 stay in place and 3 and 7 use the heap, so each test covers both storage kinds and
// the switch between them.
const size_t sizes[] = {0, 1, 2, 3, 7};

TEST(InlineListTest, CopiesAndMovesKeepTheValuesInPlaceAndOnTheHeap)
{
    for (const size_t n : sizes) {
        SCOPED_TRACE(n);
        const std::vector<size_t> values = first_values(n);
        List original(values);
        EXPECT_EQ(original.to_vector(), values);

        List copy(original);
        EXPECT_EQ(copy.to_vector(), values);
        if (n > 0) {
            // The copy owns its values, so writing to it must leave the original's first value at
            // 0.
            copy[0] = 100; // the copy owns its values
            EXPECT_EQ(original[0], 0u);
        }

        List moved(std::move(original));
        EXPECT_EQ(moved.to_vector(), values);
        EXPECT_TRUE(original.empty());
        original.push_back(5); // a moved-from list is usable again
        EXPECT_EQ(original.to_vector(), std::vector<size_t>{5});
    }
}

TEST(InlineListTest, AssignmentBetweenEverySizeKeepsTheSource)
{
    // All 25 pairs of sizes are tried, so in-place data is assigned over heap data and the
    // reverse.
    for (const size_t from : sizes) {
        for (const size_t to : sizes) {
            SCOPED_TRACE(testing::Message() << from << " over " << to);
            const List source(first_values(from));
            List target(first_values(to));
            target = source;
            EXPECT_EQ(target.to_vector(), first_values(from));
            EXPECT_EQ(source.to_vector(), first_values(from));

            List moved_into(first_values(to));
            List moved_from(source);
            moved_into = std::move(moved_from);
            EXPECT_EQ(moved_into.to_vector(), first_values(from));
            EXPECT_TRUE(moved_from.empty());

            // Self-assignment through a reference must leave the values unchanged.
            List self(first_values(from));
            List& alias = self;
            self = alias;
            EXPECT_EQ(self.to_vector(), first_values(from));
        }
    }
}

TEST(InlineListTest, PushBackGrowsPastTheInlineValuesInOrder)
{
    // Forty push_backs force repeated growth past the two in-place slots; clear must then empty
    // the list so that push_back starts again at the front.
    List list;
    for (size_t i = 0; i < 40; ++i)
        list.push_back(i);
    EXPECT_EQ(list.to_vector(), first_values(40));
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(9);
    EXPECT_EQ(list.to_vector(), std::vector<size_t>{9});
}

} // namespace
