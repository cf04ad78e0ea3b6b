/*
 * Checks the expression grammar from text to value. evaluateFP parses and evaluates one
 * expression. parseExpression gives one tree that each getter reads in its own type. Syntax errors
 * come back as CompilerError messages. The cases fix operator precedence, left folding, where an
 * expression stops, and how the ReaderLimits nesting bound cuts off deep parentheses, prefix
 * chains and operator chains. ExpressionNesting resets ReaderLimits after each test, so a lowered
 * limit does not leak into later tests.
 */
#include "Compiler/Parser.h"
#include "Compiler/ReaderLimits.h"
#include "support/HalvetIRText.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using CompilerParser::CompilerError;
using CompilerParser::HalvetIRExpressionParser;
using CompilerParser::ReaderLimits;
using CompilerParser::Token;

double value_of(const std::string& text)
{
    return HalvetIRExpressionParser::evaluateFP(text, tavrin_test::kind_texts());
}

/// The error of reading `text` as one expression (its report line swallowed).
CompilerError syntax_error(const std::string& text)
{
    tavrin_test::StderrCapture errors;
    try {
        value_of(text);
    } catch (const CompilerError& error) {
        return error;
    }
    ADD_FAILURE() << "no CompilerError for " << text.substr(0, 40);
    // The empty CompilerError only lets the function return after ADD_FAILURE has already marked
    // the test failed.
    return CompilerError("", nullptr);
}

TEST(ExpressionGrammar, BindsByPrecedenceAndFoldsFromTheLeft)
{
    constexpr double pi = 3.141592653589793;
    // Folding is from the left even for "^": "2^3^2" is (2^3)^2 = 64, and "10/4/5" is (10/4)/5 =
    // 0.5.
    const std::pair<const char*, double> cases[] = {
        {"1 + 2 < 3", 2.0}, // "+" binds more loosely than "<": 1 + (2 < 3)
        {"(1 + 2) < 3", 0.0},
        {"2^3^2", 64.0},
        {"-2^2", 4.0},   // the literal -2, squared
        {"- 2^2", -4.0}, // a prefix on the first term
        {"7/2", 3.5},
        {"10/4/5", 0.5},
        {"1 < 2 < 3", 1.0},
        {"3 >= 3 == 1", 1.0},
        {"2+3*4", 14.0},
        {"(2+3)*4", 20.0},
        {"2*(3+4)^2", 98.0},
        {"2 - 1", 1.0},
        {"!(1 == 2)", 0.0}, // Equal compares truth values, and 1 and 2 are both true
        {"!0 + 1", 2.0},
        {"~0", -1.0},
        {".5*4", 2.0},
        {"0x10 + 0b1 + 0o10", 25.0},
        {"-(1)", -1.0},
        {"pi", pi},
        {"PI", 3.14159265359}, // the keyword keeps the 12 digits stored texts were written with
        {"(pi)", pi},
        {"-pi^2", -(pi * pi)},      // a leading prefix takes the whole first term
        {"2*-pi^2", 2 * (pi * pi)}, // a primary-level minus binds tightest
        {"0.10000000000000001*2", 0.2},
        {"2*-0.5", -1.0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_DOUBLE_EQ(value_of(text), value) << text;
    }
}

TEST(ExpressionGrammar, GivesOneTreeThatEachGetterReadsInItsType)
{
    const auto quotient = tavrin_test::expression_parser("7/2")->parseExpression();
    EXPECT_EQ(quotient->getFP(), 3.5);
    // getUInt on the same 7/2 tree truncates 3.5 toward zero to 3.
    EXPECT_EQ(quotient->getUInt(), 3U);
    EXPECT_EQ(tavrin_test::expression_parser("7.9")->parseExpression()->getUInt(), 7U);
    // The literal -1 read as unsigned wraps to 2^64 - 1.
    EXPECT_EQ(tavrin_test::expression_parser("-1")->parseExpression()->getUInt(), std::numeric_limits<uint64_t>::max());
    // Parentheses leave no node of their own, so "(x)" yields the identifier node itself.
    EXPECT_EQ(tavrin_test::expression_parser("(x)")->parseExpression()->getName(), "IdentifierExpr (x)");
}

TEST(ExpressionGrammar, ReportsWhatStandsWhereAnExpressionShould)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Expected expression, got EOF."},
        {"1 + !a", "Expected expression, got !."},
        {"q", "Expected expression, got q."},
        {"'s'", "Expected expression, got StringLiteral (\"s\")."},
        {"1 + IntegerLiteral * ;", "Expected expression, got ;."},
        {"(1", "Expected ')', got 'EOF'.\nExpected(int) '59', got(int) '62'."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(syntax_error(text).message(), message) << text;
    }
    // This text parses; the failure comes from evaluation, so it is a runtime_error with the
    // statement text rather than a CompilerError.
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([] { value_of("!(1 < 2)"); }),
              "Statement | The expression is not valid or not be supported. Exit. \n");
}

TEST(ExpressionGrammar, EndsAtTheFirstTokenThatCannotContinueIt)
{
    struct Case {
        const char* text;
        Token::Kind left_current;
        double value;
    };
    const Case cases[] = {
        {"pi % 2", Token::Percent, 3.141592653589793},
        {"2 && 3", Token::AmpersandAmpersand, 2.0},
        {"2 << 3", Token::LessLess, 2.0},
        {"!0 < 3", Token::Less, 1.0},
        {"2-1", Token::IntegerLiteral, 2.0}, // the literal -1 follows
        {"2 -1", Token::IntegerLiteral, 2.0},
        {"2 ]", Token::RBracket, 2.0},
    };
    for (const auto& c : cases) {
        auto parser = tavrin_test::expression_parser(c.text);
        // The qualified call reaches Parser's own parseExpression; afterwards the current token is
        // the first one it did not consume.
        const auto expression = parser->Parser::parseExpression();
        EXPECT_EQ(parser->currentKind(), c.left_current) << c.text;
        EXPECT_EQ(expression->getFP(), c.value) << c.text;
    }
}

class ExpressionNesting : public testing::Test {
protected:
    void TearDown() override { ReaderLimits::reset(); }
};

// Concatenates count copies of piece; a count of zero gives an empty text.
std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

TEST_F(ExpressionNesting, AcceptsTheLimitAndFailsAtTheTokenPastIt)
{
    // The default bound is 256: 256 parentheses around a literal fit, and so does a chain of 255
    // additions.
    ASSERT_EQ(ReaderLimits::get().nesting_depth, 256U);
    EXPECT_EQ(value_of(repeated("(", 256) + "1" + repeated(")", 256)), 1.0);
    EXPECT_EQ(value_of(repeated("1+", 255) + "1"), 256.0);

    const CompilerError parentheses = syntax_error(repeated("(", 257) + "1" + repeated(")", 257));
    EXPECT_EQ(parentheses.message(), "Nesting deeper than 256 levels.");
    // The 257th "(" is the token that crosses the bound, so the error points at column 257.
    EXPECT_EQ(parentheses.debugInfo()->column, 257U);

    // A chain of 256 additions is a tree 257 levels high; its last "+" crosses.
    const CompilerError chain = syntax_error(repeated("1+", 256) + "1");
    EXPECT_EQ(chain.message(), "Nesting deeper than 256 levels.");
    // Each "1+" takes two columns, so the 256th "+" sits at 2 * 256 = 512, the column reported.
    EXPECT_EQ(chain.debugInfo()->column, 512U);
}

TEST_F(ExpressionNesting, FailsCleanlyOnInputThatWouldExhaustTheStack)
{
    // Each shape is 100000 levels deep; every one must stop at the bound instead of recursing that
    // deep.
    const std::string texts[] = {
        repeated("(", 100000),        repeated("- ", 100000) + "1",  repeated("1+", 100000) + "1",
        repeated("2^", 100000) + "1", "1" + repeated("*(1", 100000),
    };
    for (const auto& text : texts) {
        // substr keeps the failure line short for these very long texts.
        EXPECT_EQ(syntax_error(text).message(), "Nesting deeper than 256 levels.") << text.substr(0, 10);
    }
}

TEST_F(ExpressionNesting, FollowsALoweredLimit)
{
    ReaderLimits limits;
    limits.nesting_depth = 4;
    // set installs the lowered bound for every later read until TearDown resets it.
    ReaderLimits::set(limits);
    EXPECT_EQ(value_of("((((1))))"), 1.0);
    EXPECT_EQ(syntax_error("(((((1)))))").message(), "Nesting deeper than 4 levels.");
    // Four parentheses fit a bound of 4 and five do not. Prefix minuses count with the literal's
    // level: three minuses make a tree 4 high and fit, while four make 5 and fail.
    EXPECT_EQ(value_of("- - - 1"), -1.0);
    EXPECT_EQ(syntax_error("- - - - 1").message(), "Nesting deeper than 4 levels.");
}

} // namespace
