// The statement loop, the dispatch of one statement by its first token, and
// the declarations.
#include "Compiler/IRQProgNodeCollectorParser.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "Compiler/ReaderLimits.h"

namespace CompilerHalvetIR {

using CompilerParser::Token;

IRQProgNodeCollectorParser::IRQProgNodeCollectorParser(std::shared_ptr<const KindTexts> kind_texts,
                                                       std::shared_ptr<DebugCallTree> call_tree)
    : Parser(kind_texts, call_tree), m_ir_debug_call_tree(call_tree), m_node_collector(call_tree),
      m_ir_kind_texts(std::move(kind_texts))
{
    resolve_keyword_creators();
}

IRQProgNodeCollectorParser::~IRQProgNodeCollectorParser() = default;

bool IRQProgNodeCollectorParser::is_closing(Kind kind)
{
    switch (kind) {
    case Token::RBrace:
    case Token::EndOfFile:
    case Token::ENDQGATE_KEY:
    case Token::ENDDAGGER_KEY:
    case Token::ENDCONTROL_KEY:
    case Token::QELSEIF_KEY:
    case Token::QELSE_KEY:
    case Token::QENDIF_KEY:
    case Token::QENDWHILE_KEY:
        return true;
    default:
        return false;
    }
}

CompilerParser::Parser::StatementList IRQProgNodeCollectorParser::parseProgram()
{
    // Every statement's pointer is empty: the builder holds what they made.
    return StatementList(read_program());
}

size_t IRQProgNodeCollectorParser::read_program(const ProgramNodeReceiver& receiver)
{
    m_program_node_receiver = receiver;
    size_t statements = 0;
    // A fresh input holds empty tokens before its first one.
    while (currentKind() == Token::None) {
        scan();
    }
    while (currentKind() != Token::EndOfFile) {
        // A closing token here closes nothing, and the dispatch would leave it
        // unread for ever.
        if (is_closing(currentKind())) {
            report_invalid_statement();
        }
        parseStatement();
        ++statements;
        hand_on_program_nodes(nodes_per_batch);
    }
    hand_on_program_nodes(1);
    m_program_node_receiver = nullptr;
    return statements;
}

void IRQProgNodeCollectorParser::hand_on_program_nodes(size_t at_least)
{
    // Nodes may leave the program level only while nothing refers to them by
    // their place in it: no block is open and no branch is taking its nodes
    // from there.
    if (!m_program_node_receiver || m_open_branches != 0 || m_node_collector.open_blocks() != 0) {
        return;
    }
    std::vector<Zorvex3::QProgNode>& nodes = m_node_collector.get_nodes();
    if (nodes.size() >= at_least) {
        m_program_node_receiver(nodes);
        nodes.clear();
    }
}

std::shared_ptr<CompilerParser::Statement> IRQProgNodeCollectorParser::parseStatement()
{
    const Kind kind = currentKind();
    if (is_closing(kind)) {
        return nullptr;
    }
    if (kind == Token::INCLUDE_KEY) {
        parseInclude();
    }
    if (parse_declaration(false) || try_parse_quantum_gate_declaration()) {
        return nullptr;
    }
    switch (kind) {
    case Token::C_KEY:
        parse_assign_statement();
        break;
    case Token::BARRIER_KEY:
        parse_barrier_statement();
        break;
    case Token::MEASURE_KEY:
        parse_measure_statement();
        break;
    case Token::RESET_KEY:
        parse_reset_statement();
        break;
    case Token::DAGGER_KEY:
        parse_dagger_statement();
        break;
    case Token::CONTROL_KEY:
        parse_control_statement();
        break;
    case Token::QIF_KEY:
        parse_qif_statement();
        break;
    case Token::QWHILE_KEY:
        parse_qwhile_statement();
        break;
    case Token::QGATE_KEY:
        parse_custom_gate_definition();
        register_custom_gate();
        break;
    default:
        report_invalid_statement();
    }
    return nullptr;
}

void IRQProgNodeCollectorParser::report_invalid_statement()
{
    std::ostringstream report;
    report << "Error:\n"
           << "\t<Expected> HalvetIR Statement\n"
           << "\t<Problem> The string is invalid halvetir string.It's " << currentToken().toString(m_ir_kind_texts)
           << "\n"
           << "\t<Result> Exit.\n";
    const std::string text = report.str();
    std::cerr << text;
    throw std::runtime_error(text);
}

void IRQProgNodeCollectorParser::parseInclude()
{
    // The included file's statements would have to be read in its place;
    // since they are not, the statement is refused rather than dropped.
    const Token keyword = expect(Token::INCLUDE_KEY);
    const Token file = expect(Token::StringLiteral);
    error(keyword, "include \"" + file.text + "\" is not supported: included files are not read.");
}

bool IRQProgNodeCollectorParser::parse_declaration(bool)
{
    switch (currentKind()) {
    case Token::QINIT_KEY:
        return parse_qinit_declaration();
    case Token::CREG_KEY:
        return parse_cinit_declaration();
    default:
        return false;
    }
}

size_t IRQProgNodeCollectorParser::declared_total(const Token& literal, const char* what)
{
    const size_t bound = CompilerParser::ReaderLimits::get().register_size;
    if (literal.intValue < 0 || static_cast<uint64_t>(literal.intValue) > bound) {
        error(literal, std::to_string(literal.intValue) + " " + what + " cannot be declared: a register holds 0 to " +
                           std::to_string(bound) + ".");
    }
    return static_cast<size_t>(literal.intValue);
}

bool IRQProgNodeCollectorParser::parse_qinit_declaration()
{
    consume(Token::QINIT_KEY);
    const Token literal = expect(Token::IntegerLiteral);
    m_node_collector.set_qbit_total(declared_total(literal, "qubits"));
    return true;
}

bool IRQProgNodeCollectorParser::parse_cinit_declaration()
{
    consume(Token::CREG_KEY);
    const Token literal = expect(Token::IntegerLiteral);
    m_node_collector.set_cbit_total(declared_total(literal, "classical bits"));
    return true;
}

} // namespace CompilerHalvetIR
