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

// Maps a token that may open an expression to its unary operator. Any other kind gives no value,
// so parseExpression reads a plain comparison instead.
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

using Precedence = Parser::Precedence;

struct BinaryToken {
    Precedence level;
    Token::Kind kind;
    BinaryExpression::Operator op;
};

// Each row ties a token to an operator at one level only. The same Minus token is Sub here but
// Negate in the prefix and primary rules, so the level asked for decides.
constexpr BinaryToken binary_tokens[] = {
    {Precedence::Additive, Token::Plus, BinaryExpression::Add},
    {Precedence::Additive, Token::Minus, BinaryExpression::Sub},
    {Precedence::Comparison, Token::EqualsEquals, BinaryExpression::Equal},
    {Precedence::Comparison, Token::ExclamationPointEquals, BinaryExpression::NotEqual},
    {Precedence::Comparison, Token::Less, BinaryExpression::Less},
    {Precedence::Comparison, Token::LessEquals, BinaryExpression::LessEqual},
    {Precedence::Comparison, Token::Greater, BinaryExpression::Greater},
    {Precedence::Comparison, Token::GreaterEquals, BinaryExpression::GreaterEqual},
    {Precedence::Multiplicative, Token::Asterisk, BinaryExpression::Mul},
    {Precedence::Multiplicative, Token::Slash, BinaryExpression::Div},
    {Precedence::Power, Token::Caret, BinaryExpression::Pow},
};

// A linear search over the rows. A token listed only at another level, such as "<" asked at
// Additive, gives no value and ends that level's chain.
std::optional<BinaryExpression::Operator> binary_operator(Precedence level, Token::Kind kind)
{
    for (const auto& entry : binary_tokens) {
        if (entry.level == level && entry.kind == kind) {
            return entry.op;
        }
    }
    return std::nullopt;
}

bool is_function_keyword(Token::Kind kind)
{
    // Relies on the function keywords being declared as one contiguous run of kinds from
    // SinKeyword to SqrtKeyword.
    return kind >= Token::SinKeyword && kind <= Token::SqrtKeyword;
}

} // namespace

std::shared_ptr<Expression> Parser::floatingLiteral(const Token& literal)
{
    return Constant::floating(literal.floatValue);
}

std::shared_ptr<Expression> Parser::parseExpression()
{
    std::shared_ptr<Expression> first;
    // The operand of a leading prefix is a single term, read before any comparison. So -2 * 3 + 1
    // becomes (-(2 * 3)) + 1, and -2 ^ 2 becomes -(2 ^ 2), which is -4.
    if (const auto prefix = prefix_operator(currentKind())) {
        const Token prefix_token = current();
        scan();
        auto operand = term();
        first = withinDepth(std::make_shared<UnaryExpression>(*prefix, std::move(operand)), prefix_token);
    } else {
        first = comparison();
    }
    return foldFromLeft(std::move(first), Precedence::Additive, &Parser::comparison);
}

std::shared_ptr<Expression> Parser::comparison()
{
    return foldFromLeft(term(), Precedence::Comparison, &Parser::term);
}

std::shared_ptr<Expression> Parser::term()
{
    return foldFromLeft(factor(), Precedence::Multiplicative, &Parser::factor);
}

std::shared_ptr<Expression> Parser::factor()
{
    return foldFromLeft(exponentiation(), Precedence::Power, &Parser::exponentiation);
}

// Takes an already parsed left operand. While the current token is an operator of this level, it
// scans that operator, parses the next operand with the given member and makes the running result
// the left side. So 8 - 2 - 1 is (8 - 2) - 1, giving 5.
std::shared_ptr<Expression> Parser::foldFromLeft(std::shared_ptr<Expression> first, Precedence level,
                                                 std::shared_ptr<Expression> (Parser::*operand)())
{
    std::shared_ptr<Expression> result = std::move(first);
    while (const auto op = binary_operator(level, currentKind())) {
        const Token op_token = current();
        scan();
        auto rhs = (this->*operand)();
        result = withinDepth(std::make_shared<BinaryExpression>(*op, std::move(result), std::move(rhs)), op_token);
    }
    return result;
}

std::shared_ptr<Expression> Parser::exponentiation()
{
    // The token is copied before scan() moves past it, because its kind, text and values are read
    // after the scan.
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
        // The level object lives until the return, so the nested parseExpression and the closing
        // parenthesis are read inside it.
        const NestingLevel level(*this, token);
        scan();
        auto inner = parseExpression();
        consume(Token::RParen);
        return inner;
    }
    // A minus met inside an operand, as in 3 * -2 ^ 2, negates only the next primary, and "^" then
    // applies to that result: (-2) ^ 2 is 4, so the whole is 12.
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
        return floatingLiteral(token);
    default:
        break;
    }
    if (!is_function_keyword(token.kind)) {
        error(token, "Expected expression, got " + token.toString(kindTexts()) + ".");
    }
    const NestingLevel level(*this, token);
    scan();
    consume(Token::LParen);
    auto argument = parseExpression();
    consume(Token::RParen);
    // The keyword's distance from SinKeyword is added to UnaryExpression::Sin, so the function
    // operators must be declared in the same order as the keywords. For example, the third
    // function keyword gives Sin + 2.
    const auto op = static_cast<UnaryExpression::Operator>(UnaryExpression::Sin + (token.kind - Token::SinKeyword));
    return withinDepth(std::make_shared<UnaryExpression>(op, std::move(argument)), token);
}

} // namespace CompilerParser
