#include "Compiler/Parser.h"
#include "support/HalvetIRText.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::CompilerError;
using CompilerParser::HalvetIRExpressionParser;
using CompilerParser::Token;
using tavrin_test::expression_parser;

/// The error `action` throws, with what it wrote to standard error.
template <typename Action> std::pair<CompilerError, std::string> compiler_error(Action&& action)
{
    tavrin_test::StderrCapture errors;
    try {
        action();
    } catch (const CompilerError& error) {
        return {error, errors.text()};
    }
    // If no CompilerError is thrown, the test is marked as failed. An empty error with no debug
    // info is returned so the caller can still unpack the pair.
    ADD_FAILURE() << "no CompilerError";
    return {CompilerError("", nullptr), errors.text()};
}

TEST(Parser, ExpectReportsTheExpectedAndTheFoundKindAtTheToken)
{
    auto parser = expression_parser("\n\n      ;");
    const auto [error, report] = compiler_error([&] { parser->expect(Token::RBracket); });
    const std::string message = "Expected ']', got ';'.\nExpected(int) '55', got(int) '61'.";
    EXPECT_EQ(report, "Error at line 3, column 7: " + message + "\n");
    EXPECT_EQ(error.message(), message);
    EXPECT_STREQ(error.what(), message.c_str());
    ASSERT_NE(error.debugInfo(), nullptr);
    EXPECT_EQ(error.debugInfo()->line, 3U);
    EXPECT_EQ(error.debugInfo()->column, 7U);
    EXPECT_EQ(error.debugInfo()->fileName, "<input>");
}

TEST(Parser, ExpectAppendsItsContextToTheFirstLine)
{
    auto parser = expression_parser("q");
    const auto [error, report] = compiler_error([&] { parser->expect(Token::LParen, "after if keyword."); });
    // The context follows the first sentence. The numeric line stays last.
    EXPECT_EQ(error.message(), "Expected '(', got 'q'. after if keyword.\nExpected(int) '58', got(int) '131'.");
}

TEST(Parser, ExpectReturnsTheMatchedTokenAndAdvances)
{
    auto parser = expression_parser("x 5");
    const Token matched = parser->expect(Token::Identifier);
    EXPECT_EQ(matched.text, "x");
    const Token number = parser->current();
    EXPECT_EQ(number.kind, Token::IntegerLiteral);
    EXPECT_EQ(number.intValue, 5);
    // expect has consumed x, so the current token is 5, which starts at column 3 of "x 5".
    EXPECT_EQ(number.column, 3U);
}

TEST(Parser, StaysOnTheEndOfTheOnlyInput)
{
    auto parser = expression_parser("1");
    EXPECT_FALSE(parser->scan());
    for (int i = 0; i < 3; ++i) {
        // Once at the end, each further scan returns false and leaves the parser on EOF.
        EXPECT_FALSE(parser->scan());
        EXPECT_EQ(parser->currentKind(), Token::EndOfFile);
    }
}

TEST(Parser, NeedsAScannerState)
{
    HalvetIRExpressionParser parser(tavrin_test::kind_texts(), std::make_shared<DebugCallTree>("test"));
    // A parser with no scanner state pushed throws on any token access.
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { parser.current(); }), "No scanner available");
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { parser.scan(); }), "No scanner available");
}

TEST(Parser, ReturnsToTheIncluderWhenAnIncludedInputEnds)
{
    auto parser = expression_parser("1 2");
    parser->pushScannerState(tavrin_test::make_scanner("7"), "lib.ir");
    EXPECT_FALSE(parser->scan());
    EXPECT_FALSE(parser->scan());
    EXPECT_EQ(parser->current().intValue, 7);
    EXPECT_EQ(parser->makeDebugInfo(parser->current())->fileName, "lib.ir");
    // scan returns true at the step where the included input ends and control returns to the
    // includer. The includer resumes on its own current token, 1.
    EXPECT_TRUE(parser->scan()); // the included input's end
    EXPECT_EQ(parser->current().intValue, 1);
    // Debug info names the source of the token: the pushed file name while inside the included
    // input, and "<input>" after it.
    EXPECT_EQ(parser->makeDebugInfo(parser->current())->fileName, "<input>");
    parser->scan();
    EXPECT_EQ(parser->current().intValue, 2);
}

TEST(Parser, SkipsCommentPragmas)
{
    // Pragma comments once ended a read with the kind-text error; "multi 2"
    // makes one too.
    EXPECT_EQ(
        HalvetIRExpressionParser::evaluateFP("// i 1 2\n5 // multi 2 qubits\n// o 3\n+ 1", tavrin_test::kind_texts()),
        6.0);
}

TEST(Parser, FailsTheReadAtTheFirstLexicalError)
{
    struct Case {
        std::string text;
        std::string message;
        size_t line;
        size_t column;
    };
    const Case cases[] = {
        {"#!\n1", "Unknown character '35'", 1, 1},
        {"1 +\n $", "Unknown character '36'", 2, 2},
        {std::string("1\0", 2), "Unknown character '0'", 1, 2},
        {"0b1.1", "Float literals are only allowed in base 10", 1, 4},
        {"1 + 18446744073709551617", "Integer literal out of the signed 64-bit range", 1, 25},
        {"1e999", "Float literal out of the range of a double", 1, 6},
        {"1 /* open", "Expected '42', got ''", 1, 10},
    };
    for (const auto& c : cases) {
        const auto [error, report] =
            compiler_error([&] { HalvetIRExpressionParser::evaluateFP(c.text, tavrin_test::kind_texts()); });
        EXPECT_EQ(error.message(), c.message) << c.text;
        ASSERT_NE(error.debugInfo(), nullptr) << c.text;
        EXPECT_EQ(error.debugInfo()->line, c.line) << c.text;
        EXPECT_EQ(error.debugInfo()->column, c.column) << c.text;
        // The scanner's own report line comes first; nothing repeats it.
        const std::string first_line = "Error at line " + std::to_string(c.line) + ", column " +
                                       std::to_string(c.column) + ": " + c.message + "\n";
        EXPECT_EQ(report.substr(0, first_line.size()), first_line) << c.text;
        // Searching again from position 1 finds nothing, so the report line appears exactly once.
        EXPECT_EQ(report.find(first_line, 1), std::string::npos) << c.text;
    }
}

} // namespace
