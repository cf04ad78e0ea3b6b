#include "Compiler/Parser.h"

#include <iostream>
#include <stdexcept>

#include "Compiler/ReaderLimits.h"

namespace CompilerParser {

namespace {

// File name shown in error reports for a state pushed without one.
const char* const input_name = "<input>";

bool is_pragma(Token::Kind kind)
{
    return kind == Token::PragmaI || kind == Token::PragmaO;
}

} // namespace

Parser::Parser(std::shared_ptr<const KindTexts> kind_texts, std::shared_ptr<DebugCallTree> call_tree)
    : m_kind_texts(std::move(kind_texts)), m_debug_call_tree(std::move(call_tree))
{
}

Parser::~Parser() = default;

std::shared_ptr<DeclarationExpression> Parser::parseDeclarationExpression()
{
    return nullptr;
}

std::shared_ptr<MeasureExpression> Parser::parseMeasureExpression()
{
    return nullptr;
}

void Parser::pushScannerState(std::shared_ptr<Scanner> scanner, std::optional<std::string> file_name)
{
    // Each state shares the parser's kind-text table. The active pointer is set to the back after
    // every push and pop, so it names the innermost scanner.
    ScannerState state;
    state.kindTexts = m_kind_texts;
    state.scanner = std::move(scanner);
    state.fileName = std::move(file_name);
    m_states.push_back(std::move(state));
    m_active = &m_states.back();
}

void Parser::failNoScanner()
{
    throw std::runtime_error("No scanner available");
}

void Parser::readGrammarToken(ScannerState& state, Token& out)
{
    for (;;) {
        state.scanner->nextInto(out);
        if (const auto& lexical = state.scanner->firstError()) {
            // The scanner has written its report line already.
            auto info = std::make_shared<DebugInfo>();
            info->line = lexical->line;
            info->column = lexical->column;
            info->fileName = state.fileName.value_or(input_name);
            info->callTreeNode = m_call_tree_node;
            throw CompilerError(lexical->message, std::move(info));
        }
        if (!is_pragma(out.kind)) {
            return;
        }
    }
}

bool Parser::scan()
{
    ScannerState& state = activeState();
    // The new token goes straight into its slot of the window: a token moved
    // once more per scan is a measurable share of reading a long text.
    readGrammarToken(state, state.turn());
    // Only an inner scanner's end of file pops its state, while the outermost one keeps returning
    // EndOfFile. A true result tells the caller that the active scanner changed.
    if (state.currentToken().kind != Token::EndOfFile || m_states.size() == 1) {
        return false;
    }
    m_states.pop_back();
    m_active = &m_states.back();
    if (m_call_tree_node) {
        m_call_tree_node = m_call_tree_node->parent;
    }
    return true;
}

Token Parser::expect(Token::Kind kind, const std::optional<std::string>& context)
{
    // The token is copied before scan, because scan overwrites the slot that current reads from.
    Token token = current();
    if (token.kind != kind) {
        failExpect(kind, context);
    }
    scan();
    return token;
}

void Parser::consume(Token::Kind kind)
{
    if (currentKind() != kind) {
        failExpect(kind, std::nullopt);
    }
    scan();
}

void Parser::failExpect(Token::Kind kind, const std::optional<std::string>& context)
{
    const Token& token = currentToken();
    // The found kind's text is looked up first: when neither kind has a text,
    // the failure names the found one.
    const std::string found = Token::kindToString(token.kind, m_kind_texts);
    // Expecting Semicolon while at a ')' gives "Expected ';', got ')'.", then the context if one
    // is given, then a second line with both kinds as integers.
    std::string message = "Expected '" + Token::kindToString(kind, m_kind_texts) + "', got '" + found + "'.";
    if (context) {
        message += " " + *context;
    }
    message += "\nExpected(int) '" + std::to_string(static_cast<int>(kind)) + "', got(int) '" +
               std::to_string(static_cast<int>(token.kind)) + "'.";
    error(token, message);
}

void Parser::error(const Token& token, const std::string& message)
{
    // The report reaches standard error before the throw, so it shows even when a caller catches
    // the exception.
    std::cerr << "Error at line " << token.line << ", column " << token.column << ": " << message << '\n';
    throw CompilerError(message, makeDebugInfo(token));
}

std::shared_ptr<DebugInfo> Parser::makeDebugInfo(const Token& token) const
{
    auto info = std::make_shared<DebugInfo>();
    info->line = token.line;
    info->column = token.column;
    info->fileName = activeState().fileName.value_or(input_name);
    info->callTreeNode = m_call_tree_node;
    return info;
}

Parser::NestingLevel::NestingLevel(Parser& parser, const Token& opening) : m_parser(parser)
{
    // The check runs before the count goes up. With a limit of 3, levels 0 to 2 open and the
    // fourth opening fails, leaving the count unchanged.
    if (m_parser.m_nesting >= ReaderLimits::get().nesting_depth) {
        m_parser.failNesting(opening);
    }
    ++m_parser.m_nesting;
}

std::shared_ptr<Expression> Parser::withinDepth(std::shared_ptr<Expression> node, const Token& at)
{
    // A node exactly at the limit passes, and only a deeper one fails, reported at the given
    // token.
    if (node->depth() > ReaderLimits::get().nesting_depth) {
        failNesting(at);
    }
    return node;
}

void Parser::failNesting(const Token& at)
{
    error(at, "Nesting deeper than " + std::to_string(ReaderLimits::get().nesting_depth) + " levels.");
}

} // namespace CompilerParser
