/*
 * Tests the HalvetIR scanner by scanning short texts and checking the kind, text and value of each
 * token it returns. The rendered helper turns a whole scan into printable strings, and the other
 * tests read the kinds directly. Keywords match only by exact spelling, and a minus sign sticks to
 * the number right after it.
 */
#include "Compiler/HalvetIRScanner.h"
#include "support/HalvetIRText.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::Token;
using tavrin_test::kind_texts;
using tavrin_test::scan_tokens;

// Renders each token with the shared kind texts, including the closing EOF token, so one vector
// comparison checks a whole scan.
std::vector<std::string> rendered(const std::string& text)
{
    std::vector<std::string> result;
    for (const auto& token : scan_tokens(text)) {
        result.push_back(token.toString(kind_texts()));
    }
    return result;
}

TEST(HalvetIRScanner, ReadsAGateStatement)
{
    EXPECT_EQ(rendered("H q[0];"), (std::vector<std::string>{"H", "q", "[", "Integer_Literal (0)", "]", ";", "EOF"}));
}

TEST(HalvetIRScanner, ReadsEveryKeywordFromItsKindText)
{
    // The kind texts spell the keywords, apart from the three kinds whose
    // keyword is spelled otherwise.
    for (int kind = Token::HALVETIR_KEY; kind <= Token::RESET_KEY; ++kind) {
        if (kind == Token::MEASURE_KEY) {
            continue;
        }
        // Scans the keyword's own spelling, taken from the kind texts. It must give exactly the
        // keyword token followed by EOF.
        const auto tokens = scan_tokens(Token::kindToString(static_cast<Token::Kind>(kind), kind_texts()));
        ASSERT_EQ(tokens.size(), 2U) << kind;
        EXPECT_EQ(tokens[0].kind, kind);
    }
}

TEST(HalvetIRScanner, TellsKeywordsFromNamesByExactSpelling)
{
    // Each spelling must scan as one token of the listed kind, keep its text, and carry no integer
    // value. Changing the case of a keyword, or adding a suffix, turns it into the same kind that
    // plain names such as "h" get.
    const std::pair<const char*, int> cases[] = {
        {"RPhi", 150},
        {"RPHI", 150},
        {"rphi", 113},
        {"MEASURE", 185},
        {"measure", 113},
        {"MEASURE_KEY", 113},
        {"halvetir", 126},
        {"HALVETIR", 113},
        {"h", 113},
        {"Q", 113},
        {"REALEXP", 189},
        {"IntegerLiteral", 116},
        {"FloatLiteral", 117},
        {"Integer_Literal", 113},
        {"_q0", 113},
    };
    for (const auto& [text, kind] : cases) {
        const auto tokens = scan_tokens(text);
        ASSERT_EQ(tokens.size(), 2U) << text;
        EXPECT_EQ(tokens[0].kind, kind) << text;
        EXPECT_EQ(tokens[0].text, text) << text;
        EXPECT_EQ(tokens[0].intValue, 0) << text;
    }
}

TEST(HalvetIRScanner, JoinsAMinusBeforeADigitToTheNumber)
{
    // A minus joins the number only when a digit follows it directly. In "x - 1" the space keeps
    // it separate, and in "-.5" the dot does, so only the 0.5 becomes a number.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"3-2", {"Integer_Literal (3)", "Integer_Literal (-2)", "EOF"}},
        {"x-1", {"Identifier (x)", "Integer_Literal (-1)", "EOF"}},
        {"x - 1", {"Identifier (x)", "-", "Integer_Literal (1)", "EOF"}},
        {"-.5", {"-", "FloatLiteral (0.5)", "EOF"}},
        {"2*-0.5", {"Integer_Literal (2)", "*", "FloatLiteral (-0.5)", "EOF"}},
        {"q[-1]", {"q", "[", "Integer_Literal (-1)", "]", "EOF"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(rendered(text), expected) << text;
    }
    const auto tokens = scan_tokens("3-2");
    EXPECT_FALSE(tokens[0].isSigned);
    EXPECT_TRUE(tokens[1].isSigned);
    // The joined "-2" starts at the minus, which is column 2 of "3-2". Columns count from 1.
    EXPECT_EQ(tokens[1].column, 2U);
}

} // namespace
