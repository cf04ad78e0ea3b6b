#pragma once
// Reading short HalvetIR texts in the reader's tests: the kind-text table, the
// tokens of a text, and an expression parser over a text.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Compiler/HalvetIRExpressionParser.h"
#include "Compiler/HalvetIRScanner.h"
#include "Compiler/HalvetIRTokenHelper.h"

namespace tavrin_test {

/// One filled kind-text table for all tests.
inline const std::shared_ptr<const CompilerParser::Token::KindTexts>& kind_texts()
{
    static const auto table = CompilerHalvetIR::HalvetIRTokenHelper::make_kind_texts();
    return table;
}

inline std::shared_ptr<CompilerHalvetIR::HalvetIRScanner> make_scanner(const std::string& text)
{
    auto call_tree = std::make_shared<DebugCallTree>("test");
    return std::make_shared<CompilerHalvetIR::HalvetIRScanner>(call_tree, std::make_shared<std::istringstream>(text),
                                                               kind_texts());
}

/// Every token of `text` up to and including the first "EOF"; a scanner that
/// gives no "EOF" within a million tokens stops there.
inline std::vector<CompilerParser::Token> scan_tokens(CompilerParser::Scanner& scanner)
{
    constexpr size_t token_limit = size_t{1} << 20;
    std::vector<CompilerParser::Token> tokens;
    do {
        tokens.push_back(scanner.next());
    } while (tokens.back().kind != CompilerParser::Token::EndOfFile && tokens.size() < token_limit);
    return tokens;
}

inline std::vector<CompilerParser::Token> scan_tokens(const std::string& text)
{
    return scan_tokens(*make_scanner(text));
}

/// An expression parser over `text`, standing on its first token.
inline std::unique_ptr<CompilerParser::HalvetIRExpressionParser> expression_parser(const std::string& text)
{
    auto parser = std::make_unique<CompilerParser::HalvetIRExpressionParser>(kind_texts(),
                                                                             std::make_shared<DebugCallTree>("test"));
    parser->attachScanner(make_scanner(text));
    return parser;
}

} // namespace tavrin_test
