/*
 * Tests KeywordTable lookups. A table built from spelling-to-kind pairs matches spellings exactly
 * and by case. A repeated spelling keeps the last kind given, and find can take a length so that a
 * prefix of a longer text can be looked up.
 */
#include "Compiler/KeywordTable.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::KeywordTable;
using CompilerParser::Token;

TEST(KeywordTable, FindsExactSpellingsOnly)
{
    const KeywordTable table = {
        {"RX", Token::RX_KEY}, {"RXX", Token::RXX_KEY}, {"RPhi", Token::RPHI_KEY}, {"RPHI", Token::RPHI_KEY},
        {"q", Token::Q_KEY},   {"H", Token::X_KEY},     {"H", Token::H_KEY},
    };
    // The table holds six entries because the second "H" replaces the first one's X_KEY kind.
    EXPECT_EQ(table.size(), 6U); // a repeated spelling keeps its last kind
    const std::pair<const char*, Token::Kind> found[] = {
        {"RX", Token::RX_KEY},     {"RXX", Token::RXX_KEY}, {"RPhi", Token::RPHI_KEY},
        {"RPHI", Token::RPHI_KEY}, {"q", Token::Q_KEY},     {"H", Token::H_KEY},
    };
    for (const auto& [spelling, kind] : found) {
        const Token::Kind* looked_up = table.find(spelling);
        ASSERT_NE(looked_up, nullptr) << spelling;
        EXPECT_EQ(*looked_up, kind) << spelling;
    }
    // Case variants, partial matches, longer texts and the empty string all miss.
    for (const char* other : {"R", "RXXX", "rx", "Rphi", "", "Q", "h"}) {
        EXPECT_EQ(table.find(other), nullptr) << other;
    }
    // A prefix of a longer text, as a scanner hands it over.
    EXPECT_NE(table.find("RXYZ", 2), nullptr);
    EXPECT_EQ(KeywordTable().find("RX"), nullptr);
}

} // namespace
