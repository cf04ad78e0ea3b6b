/*
 * Checks how kinds and tokens become text through the shared kind-text table: kinds map to the
 * spellings that messages use, and a kind with no text prints a diagnostic line to standard output
 * and throws. toString adds the value in parentheses for names, strings and number literals.
 */
#include "Compiler/Token.h"
#include "support/HalvetIRText.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::Token;
using tavrin_test::kind_texts;

TEST(Token, KindTextsNameKindsAsMessagesShowThem)
{
    const std::pair<int, const char*> cases[] = {
        {116, "Integer_Literal"},
        {185, "MEASURE_KEY"},
        {150, "RPhi"},
        {117, "FloatLiteral"},
        {0, "None"},
        {62, "EOF"},
        {110, "\""},
        {112, "\\"},
        {113, "Identifier"},
        {115, "StringLiteral"},
        {92, "<<="},
        {95, "**="},
        {66, "->"},
        {126, "halvetir"},
        {189, "REALEXP"},
        {192, "*/"},
    };
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ(Token::kindToString(static_cast<Token::Kind>(kind), kind_texts()), text) << kind;
    }
    // 52 generic texts, "None", 61 + 4 keyword texts and the three literal kinds.
    EXPECT_EQ(kind_texts()->size(), 121U);
}

TEST(Token, KindWithoutTextPrintsALineAndFails)
{
    // None of these kinds has an entry in the table, and each failure prints the same diagnostic
    // line whatever the kind.
    for (const int kind : {1, 52, 114, 124, 125, 187}) {
        tavrin_test::StdoutCapture output;
        EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>(
                      [&] { Token::kindToString(static_cast<Token::Kind>(kind), kind_texts()); }),
                  "Error: CompilerParser::Token::kindToString | The kind is without string. The kind's enum val is " +
                      std::to_string(kind));
        EXPECT_EQ(output.text(), "int(Kind::FloatLiteral):117\n");
    }
}

Token make_token(Token::Kind kind, std::string text = {}, int64_t int_value = 0, double float_value = 0.0)
{
    Token token;
    token.kind = kind;
    token.text = std::move(text);
    token.intValue = int_value;
    token.floatValue = float_value;
    return token;
}

TEST(Token, RendersValuesOfNamesStringsAndNumbers)
{
    // Keyword kinds print only their kind text even with text set; strings get double quotes;
    // floats show six significant digits, so 3.14159265 gives 3.14159 and 1e-7 gives 1e-07.
    const std::pair<Token, const char*> cases[] = {
        {Token{}, "None"},
        {make_token(Token::QGATE_KEY, "QGATE"), "QGATE"},
        {make_token(Token::Identifier, "q1"), "Identifier (q1)"},
        {make_token(Token::StringLiteral, "lib"), "StringLiteral (\"lib\")"},
        {make_token(Token::IntegerLiteral, "", -5), "Integer_Literal (-5)"},
        {make_token(Token::FloatLiteral, "", 0, 0.5), "FloatLiteral (0.5)"},
        {make_token(Token::FloatLiteral, "", 0, 3.14159265), "FloatLiteral (3.14159)"},
        {make_token(Token::FloatLiteral, "", 0, 1e-7), "FloatLiteral (1e-07)"},
    };
    for (const auto& [token, rendered] : cases) {
        EXPECT_EQ(token.toString(kind_texts()), rendered);
    }
    tavrin_test::StdoutCapture output;
    EXPECT_THROW(make_token(Token::PragmaI, "// i 1").toString(kind_texts()), std::runtime_error);
}

} // namespace
