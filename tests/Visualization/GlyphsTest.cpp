/*
 * Checks that ulongToUtf8 spells a value as its non-zero bytes, most significant first, and that
 * the Glyph table's values spell the box-drawing characters the pictures use.
 */
#include "Visualization/Glyphs.h"

#include <gtest/gtest.h>

namespace {

using Zorvex3::ulongToUtf8;

TEST(UlongToUtf8, NonZeroBytesFromTheMostSignificant)
{
    struct Case {
        unsigned long value;
        std::string text;
    };
    // A worked case: 0x41000042 has the bytes 41, 00, 00, 42; both zeros drop out, leaving "AB".
    // The value 0 has no non-zero byte, so it gives the empty string.
    const Case cases[] = {
        {0xE29480, "─"},        {0xE29590, "═"}, {0xE295AB, "╫"}, {42, "*"},
        {0xE20094, "\xE2\x94"}, // a zero byte between others is dropped
        {0x41000042, "AB"},     {0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ulongToUtf8(c.value), c.text) << std::hex << c.value;
}

TEST(UlongToUtf8, GlyphTableSpellsTheBoxDrawingCharacters)
{
    namespace G = Zorvex3::Glyph;
    // One comparison over all thirteen glyphs checks their order as well as their bytes.
    EXPECT_EQ(ulongToUtf8(G::TOP_LEFT) + ulongToUtf8(G::TOP_RIGHT) + ulongToUtf8(G::BOTTOM_LEFT) +
                  ulongToUtf8(G::BOTTOM_RIGHT) + ulongToUtf8(G::RIGHT_EDGE) + ulongToUtf8(G::LEFT_EDGE) +
                  ulongToUtf8(G::CONNECT_BELOW) + ulongToUtf8(G::CONNECT_ABOVE) + ulongToUtf8(G::CROSS) +
                  ulongToUtf8(G::VERTICAL) + ulongToUtf8(G::DOUBLE_VERTICAL) + ulongToUtf8(G::MEASURE_LEAVE) +
                  ulongToUtf8(G::MEASURE_ARRIVE),
              "┌┐└┘├┤┬┴┼│║╥╩");
}

} // namespace
