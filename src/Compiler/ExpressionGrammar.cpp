// The recursive-descent expression grammar of the parser base. The levels, from
// the loosest: "+" and "-" (with a prefix on the first term), comparisons, "*"
// and "/", "^", primaries. So "+" and "-" bind more loosely than the
// comparisons: 1 + 2 < 3 is 1 + (2 < 3). Every chain folds from the left.
#include "Compiler/Parser.h"

namespace CompilerParser {

namespace {

/// The value of the PI keyword, kept at the 12 digits stored texts were
/// written against; the name "pi" evaluates to the full-precision value.
constexpr double pi_keyword_value = 3.14159265359;

std::optional<UnaryExpression::Operator> prefix_operator(Token::Kind kind)
{
    switch (kind) {
    case Token::Minus:
        return UnaryExpression::Negate;
    case Token::ExclamationPoint:
        return UnaryExpression::LogicalNot;
    case Token::Tilde:
        return UnaryExpression::BitNot;
    default:
        return std::nullopt;
    }
}

std::optional<BinaryExpression::Operator> additive_operator(Token::Kind kind)
{
    switch (kind) {
    case Token::Plus:
        return BinaryExpression::Add;
    case Token::Minus:
        return BinaryExpression::Sub;
    default:
        return std::nullopt;
    }
}

std::optional<BinaryExpression::Operator> comparison_operator(Token::Kind kind)
{
    switch (kind) {
    case Token::EqualsEquals:
        return BinaryExpression::Equal;
    case Token::ExclamationPointEquals:
        return BinaryExpression::NotEqual;
    case Token::Less:
        return BinaryExpression::Less;
    case Token::LessEquals:
        return BinaryExpression::LessEqual;
    case Token::Greater:
        return BinaryExpression::Greater;
    case Token::GreaterEquals:
        return BinaryExpression::GreaterEqual;
    default:
        return std::nullopt;
    }
}

std::optional<BinaryExpression::Operator> multiplicative_operator(Token::Kind kind)
{
    switch (kind) {
    case Token::Asterisk:
        return BinaryExpression::Mul;
    case Token::Slash:
        return BinaryExpression::Div;
    default:
        return std::nullopt;
    }
}

std::optional<BinaryExpression::Operator> power_operator(Token::Kind kind)
{
    if (kind == Token::Caret) {
        return BinaryExpression::Pow;
    }
    return std::nullopt;
}

bool is_function_keyword(Token::Kind kind)
{
    return kind >= Token::SinKeyword && kind <= Token::SqrtKeyword;
}

} // namespace

std::shared_ptr<Expression> Parser::parseExpression()
{
    std::shared_ptr<Expression> result;
    if (const auto prefix = prefix_operator(currentKind())) {
        const Token prefix_token = current();
        scan();
        auto operand = term();
        result = withinDepth(std::make_shared<UnaryExpression>(*prefix, std::move(operand)), prefix_token);
    } else {
        result = comparison();
    }
    while (const auto op = additive_operator(currentKind())) {
        const Token op_token = current();
        scan();
        auto rhs = comparison();
        result = withinDepth(std::make_shared<BinaryExpression>(*op, std::move(result), std::move(rhs)), op_token);
    }
    return result;
}

std::shared_ptr<Expression> Parser::comparison()
{
    auto result = term();
    while (const auto op = comparison_operator(currentKind())) {
        const Token op_token = current();
        scan();
        auto rhs = term();
        result = withinDepth(std::make_shared<BinaryExpression>(*op, std::move(result), std::move(rhs)), op_token);
    }
    return result;
}

std::shared_ptr<Expression> Parser::term()
{
    auto result = factor();
    while (const auto op = multiplicative_operator(currentKind())) {
        const Token op_token = current();
        scan();
        auto rhs = factor();
        result = withinDepth(std::make_shared<BinaryExpression>(*op, std::move(result), std::move(rhs)), op_token);
    }
    return result;
}

std::shared_ptr<Expression> Parser::factor()
{
    auto result = exponentiation();
    while (const auto op = power_operator(currentKind())) {
        const Token op_token = current();
        scan();
        auto rhs = exponentiation();
        result = withinDepth(std::make_shared<BinaryExpression>(*op, std::move(result), std::move(rhs)), op_token);
    }
    return result;
}

std::shared_ptr<Expression> Parser::exponentiation()
{
    const Token token = current();
    switch (token.kind) {
    case Token::PI_KEY:
        scan();
        return Constant::floating(pi_keyword_value);
    case Token::TrueLiteral:
    case Token::FalseLiteral:
        scan();
        return Constant::boolean(token.kind == Token::TrueLiteral);
    case Token::LParen: {
        const NestingLevel level(*this, token);
        scan();
        auto inner = parseExpression();
        expect(Token::RParen);
        return inner;
    }
    case Token::Minus: {
        const NestingLevel level(*this, token);
        scan();
        auto operand = exponentiation();
        return withinDepth(std::make_shared<UnaryExpression>(UnaryExpression::Negate, std::move(operand)), token);
    }
    case Token::Identifier:
        scan();
        return std::make_shared<IdentifierExpression>(token.text);
    case Token::IntegerLiteral:
        scan();
        return Constant::integer(token.intValue, token.isSigned);
    case Token::FloatLiteral:
        scan();
        return Constant::floating(token.floatValue);
    default:
        break;
    }
    if (!is_function_keyword(token.kind)) {
        error(token, "Expected expression, got " + token.toString(kindTexts()) + ".");
    }
    const NestingLevel level(*this, token);
    scan();
    expect(Token::LParen);
    auto argument = parseExpression();
    expect(Token::RParen);
    const auto op = static_cast<UnaryExpression::Operator>(UnaryExpression::Sin + (token.kind - Token::SinKeyword));
    return withinDepth(std::make_shared<UnaryExpression>(op, std::move(argument)), token);
}

} // namespace CompilerParser
