/*
 * Checks HalvetIRExpressionParser in two ways. First, evaluateFP must read the whole text as one
 * expression, throwing CompilerError when any token is left over. Second, the statement-level
 * methods of this expression-only parser must return null or empty without moving the current
 * token. Standard error is captured around each failing evaluation.
 */
#include "Compiler/HalvetIRExpressionParser.h"
#include "support/HalvetIRText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using CompilerParser::CompilerError;
using CompilerParser::HalvetIRExpressionParser;
using CompilerParser::Token;

TEST(HalvetIRExpressionParser, RequiresTheEndOfTheTextAfterTheExpression)
{
    // 1-2 is the literal 1 followed by the literal -2; it once read as 1.
    const std::pair<const char*, const char*> cases[] = {
        {"1-2", "Expected 'EOF', got 'Integer_Literal'.\nExpected(int) '62', got(int) '116'."},
        {"theta/2 )", "Expected 'EOF', got ')'.\nExpected(int) '62', got(int) '59'."},
        {"1 2", "Expected 'EOF', got 'Integer_Literal'.\nExpected(int) '62', got(int) '116'."},
    };
    // "1 2" fails in the same way as "1-2": a literal left after the expression is refused.
    for (const auto& [text, message] : cases) {
        tavrin_test::StderrCapture errors;
        try {
            HalvetIRExpressionParser::evaluateFP(text, tavrin_test::kind_texts());
            // Reached only when no exception is thrown, which marks the case as failed.
            ADD_FAILURE() << text;
        } catch (const CompilerError& error) {
            EXPECT_EQ(error.message(), message) << text;
        }
    }
    // With blanks round the minus it is read as an operator, giving -1.
    EXPECT_EQ(HalvetIRExpressionParser::evaluateFP("1 - 2", tavrin_test::kind_texts()), -1.0);
}

TEST(HalvetIRExpressionParser, AnswersStatementOperationsEmptyWithoutReading)
{
    auto parser = tavrin_test::expression_parser("H q[0];");
    EXPECT_EQ(parser->parseStatement(), nullptr);
    EXPECT_TRUE(parser->parseProgram().empty());
    EXPECT_EQ(parser->parseQuantumStatement(), nullptr);
    parser->parseInclude();
    EXPECT_EQ(parser->parseGateCallStatement(), nullptr);
    EXPECT_EQ(parser->parseGateOperand(), nullptr);
    EXPECT_EQ(parser->parseDeclaration(true), nullptr);
    EXPECT_EQ(parser->parseIdentifierList(), nullptr);
    EXPECT_EQ(parser->parseDeclarationExpression(), nullptr);
    EXPECT_EQ(parser->parseMeasureExpression(), nullptr);
    EXPECT_TRUE(parser->parseBlockOrStatement().empty());
    // The current token is still H_KEY, so none of the calls above consumed anything.
    EXPECT_EQ(parser->currentKind(), Token::H_KEY);
}

} // namespace
