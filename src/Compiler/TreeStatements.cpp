// The tree-building front end of the statement parser: gate calls with their
// modifiers, gate definitions and declarations, measurements, resets,
// barriers, if statements and assignments, each read into a statement tree.
#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerHalvetIR {

using namespace CompilerParser;

namespace {

bool is_modifier(Token::Kind kind)
{
    // These four modifier keywords can each begin a gate call, and parseGateCallStatement reads
    // them before the gate name.
    return kind == Token::InvKeyword || kind == Token::PowKeyword || kind == Token::CtrlKeyword ||
           kind == Token::NegCtrlKeyword;
}

/// The code of an assignment operator; -1 for any other token.
int assignment_code(Token::Kind kind)
{
    // The code is stored in the AssignmentStatement, and measure statements use 0, the same as
    // "=". The range test needs the kinds from PlusEquals to AsteriskAsteriskEquals to stay
    // contiguous in the enum.
    if (kind == Token::Equals) {
        return 0;
    }
    if (kind >= Token::PlusEquals && kind <= Token::AsteriskAsteriskEquals) {
        // "+=" to ">>=" are 1 to 10, then "%=" 11 and "**=" 12, in kind order.
        return kind - Token::PlusEquals + 1;
    }
    return -1;
}

} // namespace

std::string IRQProgNodeCollectorParser::token_description(const Token& token) const
{
    // The keyword kinds of this grammar have no text to name them by.
    if (kindTexts()->count(token.kind) == 0) {
        return "token kind " + std::to_string(static_cast<int>(token.kind));
    }
    return token.toString(kindTexts());
}

std::vector<std::shared_ptr<GateOperand>> IRQProgNodeCollectorParser::parse_gate_operands()
{
    std::vector<std::shared_ptr<GateOperand>> operands;
    // Operands are read up to ';', with a comma after each one that is not last. A trailing comma,
    // as in "q, ;", is accepted, and an immediate ';' gives an empty list for the caller to judge.
    // The ';' itself is left for the caller.
    while (currentKind() != Token::Semicolon) {
        operands.push_back(parseGateOperand());
        if (currentKind() != Token::Semicolon) {
            consume(Token::Comma);
        }
    }
    return operands;
}

std::shared_ptr<GateCallStatement> IRQProgNodeCollectorParser::parseGateCallStatement()
{
    // The first token is kept for the statement's debug position before the modifiers move the
    // scanner on.
    const Token first = current();
    std::vector<std::shared_ptr<GateModifier>> modifiers;
    // Each modifier must be followed by '@', as in "ctrl @ inv @ x q;".
    while (is_modifier(currentKind())) {
        modifiers.push_back(parseGateModifier());
        consume(Token::At);
    }

    std::string name;
    bool global_phase = false;
    // gphase and s scan as keyword kinds rather than Identifier, so their names are set here.
    if (currentKind() == Token::GPhaseKeyword) {
        scan();
        name = "gphase";
        global_phase = true;
    } else if (currentKind() == Token::SGateKeyword) {
        scan();
        name = "s";
    } else {
        name = expect(Token::Identifier).text;
    }

    std::vector<std::shared_ptr<Expression>> params;
    if (currentKind() == Token::LParen) {
        scan();
        while (currentKind() != Token::RParen) {
            params.push_back(parseExpression());
            if (currentKind() != Token::RParen) {
                consume(Token::Comma);
            }
        }
        consume(Token::RParen);
    }
    if (currentKind() == Token::LBracket) {
        error(currentToken(), "Designator not yet supported for gate call statements");
    }

    auto operands = parse_gate_operands();
    // Only gphase may be called without operands.
    if (operands.empty() && !global_phase) {
        error(currentToken(), "Expected gate operands");
    }
    consume(Token::Semicolon);
    return std::make_shared<GateCallStatement>(makeDebugInfo(first), std::move(name), std::move(modifiers),
                                               std::move(params), std::move(operands));
}

std::shared_ptr<GateModifier> IRQProgNodeCollectorParser::parseGateModifier()
{
    switch (currentKind()) {
    case Token::InvKeyword:
        scan();
        return std::make_shared<InvGateModifier>();
    case Token::PowKeyword: {
        scan();
        consume(Token::LParen);
        auto exponent = parseExpression();
        consume(Token::RParen);
        return std::make_shared<PowGateModifier>(std::move(exponent));
    }
    case Token::CtrlKeyword:
    case Token::NegCtrlKeyword: {
        // ctrl and negctrl share one modifier type and are told apart by this flag. The
        // parenthesised argument is optional and stays null without it.
        const bool is_ctrl_keyword = currentKind() == Token::CtrlKeyword;
        scan();
        std::shared_ptr<Expression> argument;
        if (currentKind() == Token::LParen) {
            scan();
            argument = parseExpression();
            consume(Token::RParen);
        }
        return std::make_shared<CtrlGateModifier>(is_ctrl_keyword, std::move(argument));
    }
    default:
        // error always throws, so control never falls off the end of the switch.
        error(currentToken(), "Expected gate modifier");
    }
}

std::shared_ptr<GateOperand> IRQProgNodeCollectorParser::parseGateOperand()
{
    auto operand = std::make_shared<GateOperand>();
    operand->m_name = expect(Token::Identifier).text;
    if (currentKind() == Token::LBracket) {
        scan();
        operand->m_index = parseExpression();
        consume(Token::RBracket);
    }
    return operand;
}

std::shared_ptr<IdentifierList> IRQProgNodeCollectorParser::parseIdentifierList()
{
    // At least one identifier is required, and commas separate any further ones.
    std::vector<std::shared_ptr<IdentifierExpression>> names;
    names.push_back(std::make_shared<IdentifierExpression>(expect(Token::Identifier).text));
    while (currentKind() == Token::Comma) {
        scan();
        names.push_back(std::make_shared<IdentifierExpression>(expect(Token::Identifier).text));
    }
    return std::make_shared<IdentifierList>(std::move(names));
}

IRQProgNodeCollectorParser::GateHeader IRQProgNodeCollectorParser::parse_gate_header(Kind keyword)
{
    GateHeader header;
    // The debug position is that of the keyword token returned by expect.
    header.debug_info = makeDebugInfo(expect(keyword));
    header.name = expect(Token::Identifier).text;
    if (currentKind() == Token::LParen) {
        scan();
        header.params = parseIdentifierList();
        consume(Token::RParen);
    } else {
        // Without a parameter list the header gets an empty list, not null.
        header.params = std::make_shared<IdentifierList>(std::vector<std::shared_ptr<IdentifierExpression>>{});
    }
    header.qubits = parseIdentifierList();
    return header;
}

std::shared_ptr<GateDeclaration> IRQProgNodeCollectorParser::parseGateDefinition()
{
    GateHeader header = parse_gate_header(Token::GateKeyword);
    consume(Token::LBrace);
    std::vector<std::shared_ptr<QuantumStatement>> body;
    while (currentKind() != Token::RBrace) {
        auto statement = parseQuantumStatement();
        if (!statement) {
            // Nothing was read at this token, so asking again would not end.
            error(currentToken(), "Expected a gate call, reset or barrier in the body of gate " + header.name +
                                      ", got " + token_description(currentToken()) + ".");
        }
        body.push_back(std::move(statement));
    }
    consume(Token::RBrace);
    // The last argument is false here and true for opaque declarations, which have an empty body.
    return std::make_shared<GateDeclaration>(std::move(header.debug_info), std::move(header.name),
                                             std::move(header.params), std::move(header.qubits), std::move(body),
                                             false);
}

std::shared_ptr<GateDeclaration> IRQProgNodeCollectorParser::parseOpaqueGateDefinition()
{
    GateHeader header = parse_gate_header(Token::OpaqueKeyword);
    consume(Token::Semicolon);
    return std::make_shared<GateDeclaration>(std::move(header.debug_info), std::move(header.name),
                                             std::move(header.params), std::move(header.qubits),
                                             std::vector<std::shared_ptr<QuantumStatement>>{}, true);
}

std::shared_ptr<AssignmentStatement> IRQProgNodeCollectorParser::parseMeasureStatement()
{
    // "measure q[0] -> c[0];" becomes the same tree as "c[0] = measure q[0];": an assignment with
    // code 0 whose value wraps a MeasureExpression.
    const Token first = expect(Token::MeasureKeyword);
    auto measured = parseGateOperand();
    consume(Token::Arrow);
    auto target = std::make_shared<IdentifierExpression>(expect(Token::Identifier).text);
    std::shared_ptr<Expression> index;
    if (currentKind() == Token::LBracket) {
        scan();
        index = parseExpression();
        consume(Token::RBracket);
    }
    consume(Token::Semicolon);
    auto value = std::make_shared<DeclarationExpression>(std::make_shared<MeasureExpression>(std::move(measured)));
    return std::make_shared<AssignmentStatement>(makeDebugInfo(first), 0, std::move(target), std::move(index),
                                                 std::move(value));
}

std::shared_ptr<ResetStatement> IRQProgNodeCollectorParser::parseResetStatement()
{
    const Token first = expect(Token::ResetKeyword);
    auto operand = parseGateOperand();
    consume(Token::Semicolon);
    return std::make_shared<ResetStatement>(makeDebugInfo(first), std::move(operand));
}

std::shared_ptr<BarrierStatement> IRQProgNodeCollectorParser::parseBarrierStatement()
{
    const Token first = expect(Token::BarrierKeyword);
    auto operands = parse_gate_operands();
    consume(Token::Semicolon);
    return std::make_shared<BarrierStatement>(makeDebugInfo(first), std::move(operands));
}

std::shared_ptr<IfStatement> IRQProgNodeCollectorParser::parseIfStatement()
{
    const Token first = expect(Token::IfKeyword);
    // The context string follows the standard mismatch text in the error message.
    expect(Token::LParen, std::string("after if keyword."));
    auto condition = parseExpression();
    expect(Token::RParen, std::string("after if condition."));
    auto then_body = parseBlockOrStatement();
    StatementList else_body;
    // else binds to the nearest if, because an inner if statement reads it first. Without an else,
    // the else body is an empty list.
    if (currentKind() == Token::ElseKeyword) {
        scan();
        else_body = parseBlockOrStatement();
    }
    return std::make_shared<IfStatement>(makeDebugInfo(first), std::move(condition), std::move(then_body),
                                         std::move(else_body));
}

Parser::StatementList IRQProgNodeCollectorParser::parseBlockOrStatement()
{
    StatementList statements;
    // A statement without braces becomes a one-element list.
    if (currentKind() != Token::LBrace) {
        statements.push_back(parseStatement());
        return statements;
    }
    scan();
    // The HalvetIR dispatch reads nothing at a closing token, so the list
    // ends at any of them; one other than "}" then fails the expectation.
    while (!is_closing(currentKind())) {
        statements.push_back(parseStatement());
    }
    consume(Token::RBrace);
    return statements;
}

std::shared_ptr<AssignmentStatement> IRQProgNodeCollectorParser::parseAssignmentStatement()
{
    const Token first = expect(Token::Identifier);
    auto target = std::make_shared<IdentifierExpression>(first.text);
    std::shared_ptr<Expression> index;
    if (currentKind() == Token::LBracket) {
        scan();
        index = parseExpression();
        consume(Token::RBracket);
    }
    // A second bracket after the first index is rejected.
    if (currentKind() == Token::LBracket) {
        error(currentToken(), "Multidimensional indexing not supported yet.");
    }
    const int code = assignment_code(currentKind());
    if (code < 0) {
        error(currentToken(), "Expected assignment operator");
    }
    // The operator token is skipped only after its code has been checked.
    scan();
    auto value = parseDeclarationExpression();
    consume(Token::Semicolon);
    return std::make_shared<AssignmentStatement>(makeDebugInfo(first), code, std::move(target), std::move(index),
                                                 std::move(value));
}

std::shared_ptr<DeclarationExpression> IRQProgNodeCollectorParser::parseDeclarationExpression()
{
    // A measure on the right-hand side is wrapped the same way parseMeasureStatement wraps one. A
    // '[' is rejected, and anything else is an ordinary expression.
    if (currentKind() == Token::MeasureKeyword) {
        return std::make_shared<DeclarationExpression>(parseMeasureExpression());
    }
    if (currentKind() == Token::LBracket) {
        error(currentToken(), "Array expressions not supported yet");
    }
    return std::make_shared<DeclarationExpression>(parseExpression());
}

std::shared_ptr<MeasureExpression> IRQProgNodeCollectorParser::parseMeasureExpression()
{
    consume(Token::MeasureKeyword);
    return std::make_shared<MeasureExpression>(parseGateOperand());
}

// Reads a bracketed expression such as "[32]" and returns the inner expression.
std::shared_ptr<Expression> IRQProgNodeCollectorParser::parseTypeDesignator()
{
    consume(Token::LBracket);
    auto expression = parseExpression();
    consume(Token::RBracket);
    return expression;
}

std::shared_ptr<QuantumStatement> IRQProgNodeCollectorParser::parseQuantumStatement()
{
    const Kind kind = currentKind();
    if (is_modifier(kind) || kind == Token::Identifier || kind == Token::GPhaseKeyword || kind == Token::SGateKeyword) {
        return parseGateCallStatement();
    }
    if (kind == Token::ResetKeyword) {
        return parseResetStatement();
    }
    if (kind == Token::BarrierKeyword) {
        return parseBarrierStatement();
    }
    // Any other kind returns null with nothing consumed, so the caller decides whether that is an
    // error.
    return nullptr;
}

std::shared_ptr<VersionDeclaration> IRQProgNodeCollectorParser::parseVersionDeclaration()
{
    const Token first = expect(Token::VersionKeyword);
    // The version must scan as a float literal: "version 3.0;" is accepted, but "version 3;" fails
    // because 3 scans as an IntegerLiteral.
    const Token version = expect(Token::FloatLiteral);
    consume(Token::Semicolon);
    return std::make_shared<VersionDeclaration>(makeDebugInfo(first), version.floatValue);
}

} // namespace CompilerHalvetIR
