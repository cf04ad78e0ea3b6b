// The statements that are not gates: MEASURE, RESET, BARRIER, assignments to
// classical bits, and the conditions of QIF, QELSEIF and QWHILE.
#include <stdexcept>

#include "Compiler/IRQProgNodeCollectorParser.h"
#include "Compiler/ReaderLimits.h"

namespace CompilerHalvetIR {

using CompilerParser::Token;

bool IRQProgNodeCollectorParser::parse_measure_statement()
{
    consume(Token::MEASURE_KEY);
    consume(Token::Q_KEY);
    if (currentKind() == Token::LBracket) {
        const size_t qubit = parse_index();
        consume(Token::Comma);
        consume(Token::C_KEY);
        const size_t cbit = parse_index();
        m_node_collector.add_measure_literal(qubit, cbit);
        return true;
    }
    // Every qubit into the classical bit of the same index.
    consume(Token::Comma);
    consume(Token::C_KEY);
    const size_t cbits = m_node_collector.get_cbits_size();
    if (m_node_collector.get_qubits_size() != cbits) {
        throw std::runtime_error("Error: For \"MEASURE q c\", qbits' total num should be same as cbits'. Here, they "
                                 "are different.");
    }
    for (size_t i = 0; i < cbits; ++i) {
        m_node_collector.add_measure_literal(i, i);
    }
    return true;
}

bool IRQProgNodeCollectorParser::parse_reset_statement()
{
    consume(Token::RESET_KEY);
    consume(Token::Q_KEY);
    size_t qubit = 0;
    if (currentKind() == Token::LBracket) {
        qubit = parse_index();
        while (currentKind() == Token::Comma) {
            scan();
            parse_qbit_index();
        }
    }
    m_node_collector.add_reset_literal(qubit);
    return true;
}

bool IRQProgNodeCollectorParser::parse_barrier_statement()
{
    consume(Token::BARRIER_KEY);
    // The writer spells a barrier over no qubits as a bare "BARRIER"; it reads
    // back as that barrier.
    if (currentKind() != Token::Q_KEY) {
        m_node_collector.add_barrier_literal({});
        return true;
    }
    consume(Token::Q_KEY);
    std::vector<size_t> qubits;
    if (currentKind() == Token::LBracket) {
        qubits.push_back(parse_index());
    }
    while (currentKind() == Token::Comma) {
        scan();
        qubits.push_back(parse_qbit_index());
    }
    if (qubits.empty()) {
        m_node_collector.add_barrier_all_qbit();
    } else {
        m_node_collector.add_barrier_literal(qubits);
    }
    return true;
}

bool IRQProgNodeCollectorParser::parse_assign_statement()
{
    // Classical values are not kept: the statement is read and evaluated,
    // and leaves nothing in the program.
    consume(Token::C_KEY);
    parse_index();
    consume(Token::Equals);
    parseExpression()->getFP();
    return true;
}

std::vector<size_t> IRQProgNodeCollectorParser::parse_condition_expression()
{
    std::vector<size_t> bits;
    consume(Token::C_KEY);
    if (currentKind() != Token::LBracket) {
        return bits;
    }
    // Condition bits are not compared with CREG (texts from the writer declare
    // only the measured bits), but a bit no register can hold is refused: a
    // negative index reads as one near 2^64.
    const auto take_bit = [this, &bits] {
        const Token at = currentToken();
        const size_t bit = parse_index();
        const size_t bound = CompilerParser::ReaderLimits::get().register_size;
        if (bit >= bound) {
            error(at, "Classical bit " + std::to_string(bit) + " of a condition is out of range: a register holds " +
                          std::to_string(bound) + " bits at most.");
        }
        bits.push_back(bit);
    };
    take_bit();
    while (currentKind() == Token::Comma) {
        scan();
        consume(Token::C_KEY);
        if (currentKind() == Token::LBracket) {
            take_bit();
        }
    }
    return bits;
}

} // namespace CompilerHalvetIR
