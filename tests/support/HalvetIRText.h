#pragma once
// Reading short HalvetIR texts in the reader's tests: the kind-text table, the
// tokens of a text, an expression or statement parser over a text, and whole
// reads with what they throw and report.
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Compiler/HalvetIRExpressionParser.h"
#include "Compiler/HalvetIRScanner.h"
#include "Compiler/HalvetIRTokenHelper.h"
#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/TestSupport.h"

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

/// A statement parser over `text`, standing on its first token.
inline std::unique_ptr<CompilerHalvetIR::IRQProgNodeCollectorParser> statement_parser(const std::string& text)
{
    auto parser = std::make_unique<CompilerHalvetIR::IRQProgNodeCollectorParser>(
        kind_texts(), std::make_shared<DebugCallTree>("test"));
    parser->pushScannerState(make_scanner(text));
    while (parser->currentKind() == CompilerParser::Token::None) {
        parser->scan();
    }
    return parser;
}

/// The flattened gates of a program, described as "NAME targets c=controls dag".
inline std::vector<std::string> gate_texts(const Zorvex3::QProg& program)
{
    return describe(program.gate_operations());
}

/// What a failed read of `text` threw and wrote to standard error.
struct ReadFailure {
    std::string message; ///< what(), or "nothing thrown"
    std::string report;  ///< standard error during the read
};

template <typename Exception = std::exception> ReadFailure read_failure(const std::string& text)
{
    StderrCapture errors;
    try {
        Zorvex3::QProg program(text, false);
    } catch (const Exception& error) {
        return {error.what(), errors.text()};
    }
    return {"nothing thrown", errors.text()};
}

} // namespace tavrin_test
