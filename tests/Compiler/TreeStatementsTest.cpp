// The tree-building front end reads keyword kinds that no text scanner makes,
// so these tests feed it token lists.
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Compiler/TokenReplayScanner.h"
#include "support/HalvetIRText.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace CompilerParser;
using CompilerHalvetIR::IRQProgNodeCollectorParser;
using K = Token::Kind;

// The helpers build bare tokens for the replay scanner; parser_over sets their line and column
// later.
Token k(K kind)
{
    Token token;
    token.kind = kind;
    return token;
}

Token id(const std::string& name)
{
    Token token = k(Token::Identifier);
    token.text = name;
    return token;
}

Token integer(int64_t value)
{
    Token token = k(Token::IntegerLiteral);
    token.intValue = value;
    // The float value is set as the scanner sets it for an integer literal, so a parser reading
    // this token as a double sees the same number.
    token.floatValue = static_cast<double>(value);
    return token;
}

Token fp(double value)
{
    Token token = k(Token::FloatLiteral);
    token.floatValue = value;
    return token;
}

/// A statement parser over `tokens`, standing on the first; token i stands at
/// line 1, column i + 1.
std::unique_ptr<IRQProgNodeCollectorParser> parser_over(std::vector<Token> tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        tokens[i].line = 1;
        tokens[i].column = i + 1;
    }
    auto parser = std::make_unique<IRQProgNodeCollectorParser>(tavrin_test::kind_texts(),
                                                               std::make_shared<DebugCallTree>("test"));
    parser->pushScannerState(std::make_shared<TokenReplayScanner>(std::move(tokens), tavrin_test::kind_texts()));
    // The parser holds a None token until its first scan; scanning until the kind changes makes
    // the first replayed token current. The positions set above let tests check debug-info
    // columns.
    while (parser->currentKind() == Token::None)
        parser->scan();
    return parser;
}

/// What a parse operation over `tokens` threw (CompilerError or the
/// kind-text failure).
template <typename Parse> std::string failure_of(std::vector<Token> tokens, Parse parse)
{
    // Both streams are captured because the parser prints before throwing, and the parser is built
    // inside the captures so all its output is kept out of the test log.
    tavrin_test::StderrCapture quiet_errors;
    tavrin_test::StdoutCapture quiet_output;
    auto parser = parser_over(std::move(tokens));
    return tavrin_test::thrown_text([&] { parse(*parser); });
}

// q[0]
std::vector<Token> indexed(const std::string& name, int64_t index)
{
    return {id(name), k(Token::LBracket), integer(index), k(Token::RBracket)};
}

// Concatenates token groups in order, so a statement can be written in pieces.
std::vector<Token> join(std::initializer_list<std::vector<Token>> parts)
{
    std::vector<Token> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(TreeStatements, GateCallWithModifiersArgumentsAndOperands)
{
    // inv @ ctrl(2) @ negctrl @ pow(0.5) @ u(0.25, 1,) q[0], r, ;
    auto parser = parser_over(
        join({{k(Token::InvKeyword), k(Token::At), k(Token::CtrlKeyword),    k(Token::LParen), integer(2),
               k(Token::RParen),     k(Token::At), k(Token::NegCtrlKeyword), k(Token::At),     k(Token::PowKeyword),
               k(Token::LParen),     fp(0.5),      k(Token::RParen),         k(Token::At),     id("u"),
               k(Token::LParen),     fp(0.25),     k(Token::Comma),          integer(1),       k(Token::Comma),
               k(Token::RParen)},
              indexed("q", 0),
              {k(Token::Comma), id("r"), k(Token::Comma), k(Token::Semicolon), id("after")}}));
    // The parse consumes through the semicolon, leaving the next token, "after", current.
    const auto call = parser->parseGateCallStatement();
    EXPECT_EQ(parser->current().text, "after");
    EXPECT_EQ(call->m_name, "u");
    // The debug info points at the statement's first token, the inv modifier, not at the gate
    // name.
    EXPECT_EQ(call->m_debug_info->column, 1U);
    ASSERT_EQ(call->m_modifiers.size(), 4U);
    EXPECT_NE(dynamic_cast<InvGateModifier*>(call->m_modifiers[0].get()), nullptr);
    const auto* ctrl = dynamic_cast<CtrlGateModifier*>(call->m_modifiers[1].get());
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->m_is_ctrl_keyword);
    EXPECT_EQ(ctrl->m_argument->getUInt(), 2U);
    // ctrl and negctrl both build a CtrlGateModifier, told apart by m_is_ctrl_keyword; without
    // parentheses the argument stays null.
    const auto* negctrl = dynamic_cast<CtrlGateModifier*>(call->m_modifiers[2].get());
    ASSERT_NE(negctrl, nullptr);
    EXPECT_FALSE(negctrl->m_is_ctrl_keyword);
    EXPECT_EQ(negctrl->m_argument, nullptr);
    const auto* power = dynamic_cast<PowGateModifier*>(call->m_modifiers[3].get());
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->m_exponent->getFP(), 0.5);
    // A trailing comma is accepted both after the last parameter and after the last operand.
    ASSERT_EQ(call->m_params.size(), 2U);
    EXPECT_EQ(call->m_params[0]->getFP(), 0.25);
    ASSERT_EQ(call->m_operands.size(), 2U);
    EXPECT_EQ(call->m_operands[0]->m_name, "q");
    EXPECT_EQ(call->m_operands[0]->m_index->getUInt(), 0U);
    EXPECT_EQ(call->m_operands[1]->m_name, "r");
    EXPECT_EQ(call->m_operands[1]->m_index, nullptr);
}

TEST(TreeStatements, GlobalPhaseAndSGateNames)
{
    // The gphase keyword names the call "gphase" with no operands; the s keyword names it "s", and
    // empty parentheses give no parameters.
    auto gphase =
        parser_over({k(Token::GPhaseKeyword), k(Token::LParen), fp(0.5), k(Token::RParen), k(Token::Semicolon)})
            ->parseGateCallStatement();
    EXPECT_EQ(gphase->m_name, "gphase");
    EXPECT_TRUE(gphase->m_operands.empty());
    auto s = parser_over(join({{k(Token::SGateKeyword), k(Token::LParen), k(Token::RParen)},
                               indexed("q", 1),
                               {k(Token::Semicolon)}}))
                 ->parseGateCallStatement();
    EXPECT_EQ(s->m_name, "s");
    EXPECT_TRUE(s->m_params.empty());
    EXPECT_EQ(s->m_operands.size(), 1U);
}

TEST(TreeStatements, RefuseMalformedStatements)
{
    const auto call = [](IRQProgNodeCollectorParser& p) { p.parseGateCallStatement(); };
    const auto assignment = [](IRQProgNodeCollectorParser& p) { p.parseAssignmentStatement(); };
    // Builds the two-line message of a failed expectation: kind texts first, then numeric kinds,
    // where 113 is the Identifier kind, as the token tests' table shows.
    const auto expected = [](const char* found) {
        return std::string("Expected ',', got '") + found + "'.\nExpected(int) '64', got(int) '113'.";
    };
    // Each case breaks one rule: no operands, a designator after the gate name, operands without a
    // comma, a modifier without "@", a name where a modifier must stand, a second index, an array
    // value, and "==" in place of an assignment operator.
    EXPECT_EQ(failure_of({id("h"), k(Token::Semicolon)}, call), "Expected gate operands");
    EXPECT_EQ(
        failure_of({id("h"), k(Token::LBracket), integer(1), k(Token::RBracket), id("q"), k(Token::Semicolon)}, call),
        "Designator not yet supported for gate call statements");
    EXPECT_EQ(failure_of({id("cx"), id("a"), id("b"), k(Token::Semicolon)}, call), expected("Identifier"));
    EXPECT_EQ(failure_of({k(Token::InvKeyword), id("h"), id("q"), k(Token::Semicolon)}, call),
              "Expected '@', got 'Identifier'.\nExpected(int) '79', got(int) '113'.");
    EXPECT_EQ(failure_of({id("h")}, [](IRQProgNodeCollectorParser& p) { p.parseGateModifier(); }),
              "Expected gate modifier");
    EXPECT_EQ(failure_of(join({indexed("c", 1),
                               {k(Token::LBracket), integer(2), k(Token::RBracket), k(Token::Equals), integer(1),
                                k(Token::Semicolon)}}),
                         assignment),
              "Multidimensional indexing not supported yet.");
    EXPECT_EQ(failure_of({id("c"), k(Token::Equals), k(Token::LBracket), k(Token::Semicolon)}, assignment),
              "Array expressions not supported yet");
    EXPECT_EQ(failure_of({id("c"), k(Token::EqualsEquals), integer(1), k(Token::Semicolon)}, assignment),
              "Expected assignment operator");
}

TEST(TreeStatements, AssignmentsAndMeasurements)
{
    // Each assignment token maps to a fixed m_op code; these pairs pin the codes of six operators.
    const std::pair<K, int> operators[] = {{Token::Equals, 0},         {Token::PlusEquals, 1},
                                           {Token::CaretEquals, 8},    {Token::GreaterGreaterEquals, 10},
                                           {Token::PercentEquals, 11}, {Token::AsteriskAsteriskEquals, 12}};
    for (const auto& [kind, code] : operators) {
        auto assignment =
            parser_over(join({indexed("c", 3), {k(kind), fp(2.5), k(Token::Semicolon)}}))->parseAssignmentStatement();
        EXPECT_EQ(assignment->m_op, code) << kind;
        EXPECT_EQ(assignment->m_target->name(), "c");
        EXPECT_EQ(assignment->m_index->getUInt(), 3U);
        EXPECT_EQ(assignment->m_value->getFP(), 2.5);
    }

    // measure q[1] -> c[2];
    auto measure = parser_over(join({{k(Token::MeasureKeyword)},
                                     indexed("q", 1),
                                     {k(Token::Arrow)},
                                     indexed("c", 2),
                                     {k(Token::Semicolon)}}))
                       ->parseMeasureStatement();
    // A measurement reads as an assignment with code 0 whose value wraps a MeasureExpression of
    // the measured operand, with target and index from the part after "->".
    EXPECT_EQ(measure->m_op, 0);
    EXPECT_EQ(measure->m_target->name(), "c");
    EXPECT_EQ(measure->m_index->getUInt(), 2U);
    const auto* measured = dynamic_cast<MeasureExpression*>(measure->m_value->expression().get());
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->operand()->m_name, "q");
}

TEST(TreeStatements, GateDefinitionsAndDeclarations)
{
    // gate g(theta, phi) a, b { h a; reset b; barrier; }
    auto parser = parser_over(join({{k(Token::GateKeyword),
                                     id("g"),
                                     k(Token::LParen),
                                     id("theta"),
                                     k(Token::Comma),
                                     id("phi"),
                                     k(Token::RParen),
                                     id("a"),
                                     k(Token::Comma),
                                     id("b"),
                                     k(Token::LBrace),
                                     id("h"),
                                     id("a"),
                                     k(Token::Semicolon),
                                     k(Token::ResetKeyword),
                                     id("b"),
                                     k(Token::Semicolon),
                                     k(Token::BarrierKeyword),
                                     k(Token::Semicolon),
                                     k(Token::RBrace)}}));
    const auto gate = parser->parseGateDefinition();
    EXPECT_EQ(gate->m_name, "g");
    EXPECT_FALSE(gate->m_opaque);
    EXPECT_EQ(gate->m_params->identifiers().size(), 2U);
    EXPECT_EQ(gate->m_qubits->identifiers()[1]->name(), "b");
    // "h a", "reset b" and "barrier" each give one body statement, and the barrier without
    // operands keeps an empty operand list.
    ASSERT_EQ(gate->m_body.size(), 3U);
    EXPECT_NE(std::dynamic_pointer_cast<GateCallStatement>(gate->m_body[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ResetStatement>(gate->m_body[1]), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<BarrierStatement>(gate->m_body[2])->m_operands.empty());

    auto opaque =
        parser_over({k(Token::OpaqueKeyword), id("o"), id("a"), k(Token::Semicolon)})->parseOpaqueGateDefinition();
    EXPECT_TRUE(opaque->m_opaque);
    // An opaque gate written without parentheses still gets a non-null, empty parameter list.
    ASSERT_NE(opaque->m_params, nullptr);
    EXPECT_TRUE(opaque->m_params->identifiers().empty());
    EXPECT_TRUE(opaque->m_body.empty());

    // A body token that starts no quantum statement, or the end of the input,
    // ends the read with an error instead of a loop.
    const auto definition = [](IRQProgNodeCollectorParser& p) { p.parseGateDefinition(); };
    EXPECT_EQ(failure_of({k(Token::GateKeyword), id("g"), id("a"), k(Token::LBrace), k(Token::MeasureKeyword), id("a"),
                          k(Token::RBrace)},
                         definition),
              "Expected a gate call, reset or barrier in the body of gate g, got token kind 50.");
    // Matched with find, since the message goes on past "EOF".
    EXPECT_NE(failure_of({k(Token::GateKeyword), id("g"), id("a"), k(Token::LBrace)}, definition)
                  .find("Expected a gate call, reset or barrier in the body of gate g, got EOF"),
              std::string::npos);
    // Empty parentheses in a definition fail with an expected identifier, unlike the empty
    // parentheses the s gate call accepts above.
    EXPECT_NE(failure_of({k(Token::GateKeyword), id("g"), k(Token::LParen), k(Token::RParen), id("a"), k(Token::LBrace),
                          k(Token::RBrace)},
                         definition)
                  .find("Expected 'Identifier'"),
              std::string::npos);
}

TEST(TreeStatements, IfBodiesAreReadByTheProgramDispatch)
{
    // if (c == 1) { H q[0] X q[0] }  then a statement after it
    auto parser = parser_over(
        join({{k(Token::IfKeyword), k(Token::LParen),   id("c"),          k(Token::EqualsEquals), integer(1),
               k(Token::RParen),    k(Token::LBrace),   k(Token::H_KEY),  k(Token::Q_KEY),        k(Token::LBracket),
               integer(0),          k(Token::RBracket), k(Token::X_KEY),  k(Token::Q_KEY),        k(Token::LBracket),
               integer(0),          k(Token::RBracket), k(Token::RBrace), k(Token::ElseKeyword),  k(Token::Y_KEY),
               k(Token::Q_KEY),     k(Token::LBracket), integer(0),       k(Token::RBracket)}}));
    // The collector is told of one qubit before the bodies, which act on q[0].
    parser->node_collector().set_qbit_total(1);
    const auto branch = parser->parseIfStatement();
    // The then body has one entry per statement, but the entries are null: the statements go to
    // the node collector, which ends with three nodes for H, X and the else branch's Y. An else
    // without braces reads one statement.
    EXPECT_EQ(branch->m_then_body.size(), 2U);
    EXPECT_EQ(branch->m_else_body.size(), 1U);
    EXPECT_EQ(branch->m_then_body[0], nullptr);
    EXPECT_EQ(parser->node_collector().get_nodes().size(), 3U);
    // Parsing stops at the end of input, right after the else statement.
    EXPECT_EQ(parser->currentKind(), Token::EndOfFile);

    // Without an else branch the else body is empty.
    auto plain = parser_over({k(Token::IfKeyword), k(Token::LParen), integer(1), k(Token::RParen), k(Token::LBrace),
                              k(Token::RBrace)})
                     ->parseIfStatement();
    EXPECT_TRUE(plain->m_then_body.empty());
    EXPECT_TRUE(plain->m_else_body.empty());

    // A closing token of another block inside braces, or the end of the
    // input, ends the list and fails the "}".
    const auto read = [](IRQProgNodeCollectorParser& p) { p.parseBlockOrStatement(); };
    EXPECT_EQ(failure_of({k(Token::LBrace), k(Token::QENDIF_KEY), k(Token::RBrace)}, read),
              "Expected '}', got 'QENDIF'.\nExpected(int) '57', got(int) '182'.");
    EXPECT_EQ(failure_of({k(Token::LBrace)}, read), "Expected '}', got 'EOF'.\nExpected(int) '57', got(int) '62'.");
    // An if without "(" fails with a message ending in "after if keyword.".
    EXPECT_NE(failure_of({k(Token::IfKeyword), id("c")}, [](IRQProgNodeCollectorParser& p) { p.parseIfStatement(); })
                  .find("after if keyword."),
              std::string::npos);
}

TEST(TreeStatements, VersionAndEmptyAnswers)
{
    // The trailing integer 7 stays unread, so the calls below can show they return null without
    // consuming it.
    auto parser = parser_over({k(Token::VersionKeyword), fp(3.0), k(Token::Semicolon), integer(7)});
    const auto version = parser->parseVersionDeclaration();
    EXPECT_EQ(version->m_version, 3.0);
    EXPECT_EQ(version->m_debug_info->column, 1U);
    // Neither a declaration nor a quantum statement starts at an integer: both give null and leave
    // 7 current.
    EXPECT_EQ(parser->parseDeclaration(true), nullptr);
    EXPECT_EQ(parser->parseQuantumStatement().get(), nullptr);
    EXPECT_EQ(parser->current().intValue, 7);
    // The designator value is read from the tokens "[4]".
    const auto designator = parser_over({k(Token::LBracket), integer(4), k(Token::RBracket)})->parseTypeDesignator();
    EXPECT_EQ(designator->getUInt(), 4U);
}

} // namespace
