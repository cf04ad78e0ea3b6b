/*
 * Parses one arithmetic expression and requires the input to end right after it. evaluateFP reads
 * the expression from text through a HalvetIRScanner and returns its floating value. parseBound
 * replays recorded tokens instead. There, a floating literal whose name is a key of the bindings
 * map becomes a BoundParameter that points at that map's value, not a constant. attachScanner must
 * run before parseExpression, because it pushes the scanner state that the parse reads.
 */
#include "Compiler/HalvetIRExpressionParser.h"

#include <sstream>

#include "Compiler/HalvetIRScanner.h"
#include "Compiler/TokenReplayScanner.h"

namespace CompilerParser {

HalvetIRExpressionParser::HalvetIRExpressionParser(std::shared_ptr<const KindTexts> kind_texts,
                                                   std::shared_ptr<DebugCallTree> call_tree)
    : Parser(std::move(kind_texts), std::move(call_tree))
{
}

void HalvetIRExpressionParser::attachScanner(std::shared_ptr<Scanner> scanner)
{
    m_scanner = scanner;
    pushScannerState(std::move(scanner));
    // A new state holds two empty tokens before the first one of the text.
    for (int i = 0; i < 2 && currentKind() == Token::None; ++i) {
        // This runs at most twice, and stops early once a real token is current.
        scan();
    }
}

std::shared_ptr<Expression> HalvetIRExpressionParser::parseExpression()
{
    auto expression = Parser::parseExpression();
    // The token after the expression must be the end of input, so no trailing tokens are accepted.
    expect(Token::EndOfFile);
    return expression;
}

double HalvetIRExpressionParser::evaluateFP(const std::string& text, std::shared_ptr<const KindTexts> kind_texts)
{
    auto call_tree = std::make_shared<DebugCallTree>("HalvetIR Expression Parse");
    auto input = std::make_shared<std::istringstream>(text);
    HalvetIRExpressionParser parser(kind_texts, call_tree);
    parser.attachScanner(std::make_shared<CompilerHalvetIR::HalvetIRScanner>(call_tree, std::move(input), kind_texts));
    return parser.parseExpression()->getFP();
}

std::shared_ptr<Expression> HalvetIRExpressionParser::parseBound(std::vector<Token> tokens,
                                                                 const std::map<std::string, double>& bindings,
                                                                 std::shared_ptr<const KindTexts> kind_texts)
{
    HalvetIRExpressionParser parser(kind_texts, std::make_shared<DebugCallTree>("HalvetIR Expression Parse"));
    // The address is kept, and bound parameters point into this map, so the map must outlive the
    // returned expression.
    parser.m_bindings = &bindings;
    parser.attachScanner(std::make_shared<TokenReplayScanner>(std::move(tokens), kind_texts));
    return parser.parseExpression();
}

std::shared_ptr<Expression> HalvetIRExpressionParser::floatingLiteral(const Token& literal)
{
    // A literal from a scanner has no text; a bound one carries its name.
    if (m_bindings != nullptr && !literal.text.empty()) {
        // An unknown name falls through to the plain literal below.
        const auto binding = m_bindings->find(literal.text);
        if (binding != m_bindings->end()) {
            return std::make_shared<BoundParameter>(&binding->second);
        }
    }
    return Parser::floatingLiteral(literal);
}

} // namespace CompilerParser
