// Built-in gate statements: the gate keywords by class, their operands and
// parameters, and the operand readers other statements share.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "Compiler/HalvetIRScanner.h"
#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerHalvetIR {

using CompilerParser::Token;

namespace {

/// How many qubit operands and parameters a gate keyword takes.
enum class GateClass {
    SingleWithoutParameter,
    SingleWithOneParameter,
    SingleWithTwoParameters,
    SingleWithThreeParameters,
    SingleWithFourParameters,
    DoubleWithoutParameter,
    DoubleWithOneParameter,
    DoubleWithFourParameters,
    TripleWithoutParameter,
};

/// One gate keyword: its class, whether a user-defined gate's body may use it
/// (built-in), and whether it is a standard gate.
struct GateKeyword {
    Token::Kind kind;
    GateClass gate_class;
    bool built_in;
    bool standard;
};

// A kind must appear in at most one row, and every kind must lie between first_keyword and
// last_keyword. The lookup table is filled by the kind's distance from first_keyword without a
// bound check.
constexpr GateKeyword gate_keywords[] = {
    {Token::ECHO_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::H_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::X_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::P_KEY, GateClass::SingleWithOneParameter, true, false},
    {Token::T_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::S_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::Y_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::Z_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::X1_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::Y1_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::Z1_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::I_KEY, GateClass::SingleWithoutParameter, true, true},
    {Token::U2_KEY, GateClass::SingleWithTwoParameters, true, true},
    {Token::RPHI_KEY, GateClass::SingleWithTwoParameters, true, true},
    {Token::U3_KEY, GateClass::SingleWithThreeParameters, true, true},
    {Token::U4_KEY, GateClass::SingleWithFourParameters, true, true},
    {Token::RX_KEY, GateClass::SingleWithOneParameter, true, true},
    {Token::RY_KEY, GateClass::SingleWithOneParameter, true, true},
    {Token::RZ_KEY, GateClass::SingleWithOneParameter, true, true},
    {Token::CRX_KEY, GateClass::DoubleWithOneParameter, false, false},
    {Token::CRY_KEY, GateClass::DoubleWithOneParameter, false, false},
    {Token::CRZ_KEY, GateClass::DoubleWithOneParameter, false, false},
    {Token::U1_KEY, GateClass::SingleWithOneParameter, true, true},
    {Token::CNOT_KEY, GateClass::DoubleWithoutParameter, true, true},
    {Token::CZ_KEY, GateClass::DoubleWithoutParameter, true, true},
    {Token::CU_KEY, GateClass::DoubleWithFourParameters, true, true},
    {Token::ISWAP_KEY, GateClass::DoubleWithoutParameter, true, true},
    {Token::SQISWAP_KEY, GateClass::DoubleWithoutParameter, true, true},
    {Token::SWAP_KEY, GateClass::DoubleWithoutParameter, true, true},
    {Token::ISWAPTHETA_KEY, GateClass::DoubleWithOneParameter, true, false},
    {Token::CR_KEY, GateClass::DoubleWithOneParameter, true, true},
    {Token::CP_KEY, GateClass::DoubleWithOneParameter, true, true},
    {Token::RXX_KEY, GateClass::DoubleWithOneParameter, true, false},
    {Token::RYY_KEY, GateClass::DoubleWithOneParameter, true, false},
    {Token::RZZ_KEY, GateClass::DoubleWithOneParameter, true, false},
    {Token::RZX_KEY, GateClass::DoubleWithOneParameter, true, false},
    {Token::IDLE_KEY, GateClass::SingleWithOneParameter, false, false},
    {Token::TOFFOLI_KEY, GateClass::TripleWithoutParameter, true, true},
};

// These two kinds bound the run of kinds that both find_gate_keyword's table and
// m_keyword_creators index. Each holds one slot for every kind from first to last inclusive.
constexpr int first_keyword = Token::HALVETIR_KEY;
constexpr int last_keyword = Token::RESET_KEY;

/// The row of a gate keyword, found by its kind without a search: every
/// statement asks.
const GateKeyword* find_gate_keyword(Token::Kind kind)
{
    // Built on the first call only, as a function-local static. The value-initialized slots stay
    // null, so a kind in range that no row names gives nullptr.
    static const auto by_kind = [] {
        std::array<const GateKeyword*, last_keyword - first_keyword + 1> table{};
        for (const auto& row : gate_keywords) {
            table[row.kind - first_keyword] = &row;
        }
        return table;
    }();
    // Kinds outside the range are refused before the table is indexed.
    if (kind < first_keyword || kind > last_keyword) {
        return nullptr;
    }
    return by_kind[kind - first_keyword];
}

bool is_of_class(Token::Kind kind, GateClass gate_class)
{
    const GateKeyword* row = find_gate_keyword(kind);
    return row != nullptr && row->gate_class == gate_class;
}

/// "nan", "inf" or their negation, as the writer spells a parameter that is
/// not a finite number; empty for any other expression.
std::string non_finite_spelling(const CompilerParser::Expression& expression)
{
    // Peels negations one at a time: -inf gives "-inf", and - -nan gives "--nan". A negated
    // operand that is not such a name keeps the result empty.
    if (const auto* negated = dynamic_cast<const CompilerParser::UnaryExpression*>(&expression);
        negated != nullptr && negated->op() == CompilerParser::UnaryExpression::Negate) {
        const std::string inner = non_finite_spelling(*negated->operand());
        return inner.empty() ? inner : "-" + inner;
    }
    if (const auto* name = dynamic_cast<const CompilerParser::IdentifierExpression*>(&expression)) {
        if (name->name() == "nan" || name->name() == "inf") {
            return name->name();
        }
    }
    return {};
}

} // namespace

// Each class test looks up the keyword's row; a kind without a row gives false.
bool IRQProgNodeCollectorParser::is_single_gate_without_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::SingleWithoutParameter);
}

bool IRQProgNodeCollectorParser::is_single_gate_with_one_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::SingleWithOneParameter);
}

bool IRQProgNodeCollectorParser::is_single_gate_with_two_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::SingleWithTwoParameters);
}

bool IRQProgNodeCollectorParser::is_single_gate_with_three_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::SingleWithThreeParameters);
}

bool IRQProgNodeCollectorParser::is_single_gate_with_four_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::SingleWithFourParameters);
}

bool IRQProgNodeCollectorParser::is_double_gate_without_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::DoubleWithoutParameter);
}

bool IRQProgNodeCollectorParser::is_double_gate_with_one_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::DoubleWithOneParameter);
}

bool IRQProgNodeCollectorParser::is_double_gate_with_four_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::DoubleWithFourParameters);
}

bool IRQProgNodeCollectorParser::is_triple_gate_without_parameter(Kind kind)
{
    return is_of_class(kind, GateClass::TripleWithoutParameter);
}

// True for keywords a user-defined gate's body may use. The CRX, CRY, CRZ and IDLE rows are marked
// false.
bool IRQProgNodeCollectorParser::is_gate_built_in(Kind kind)
{
    const GateKeyword* row = find_gate_keyword(kind);
    return row != nullptr && row->built_in;
}

bool IRQProgNodeCollectorParser::is_StandardGateType(Kind kind)
{
    // NOT is a standard gate but starts no statement.
    const GateKeyword* row = find_gate_keyword(kind);
    return kind == Token::NOT_KEY || (row != nullptr && row->standard);
}

// Chooses the statement parser by the current keyword's class. An identifier naming a declared
// custom gate goes to the custom call parser. Anything else returns false with no token consumed,
// so the caller can try other statements.
bool IRQProgNodeCollectorParser::try_parse_quantum_gate_declaration()
{
    const GateKeyword* row = find_gate_keyword(currentKind());
    if (row == nullptr) {
        if (currentKind() == Token::Identifier && m_custom_gates.count(currentToken().text) != 0) {
            return parse_custom_gate_call_statement();
        }
        return false;
    }
    switch (row->gate_class) {
    case GateClass::SingleWithoutParameter:
        return parse_single_gate_without_parameter();
    case GateClass::SingleWithOneParameter:
        return parse_single_gate_with_one_parameter();
    case GateClass::SingleWithTwoParameters:
        return parse_single_gate_with_two_parameter();
    case GateClass::SingleWithThreeParameters:
        return parse_single_gate_with_three_parameter();
    case GateClass::SingleWithFourParameters:
        return parse_single_gate_with_four_parameter();
    case GateClass::DoubleWithoutParameter:
        return parse_double_gate_without_parameter();
    case GateClass::DoubleWithOneParameter:
        return parse_double_gate_with_one_parameter();
    case GateClass::DoubleWithFourParameters:
        return parse_double_gate_with_four_parameter();
    case GateClass::TripleWithoutParameter:
        return parse_triple_gate_without_parameter();
    }
    // Reached only for a class value outside the enumerators.
    return false;
}

// ---------------------------------------------------------------- operands

template <typename Value> bool IRQProgNodeCollectorParser::take_lone_literal(Value& value)
{
    // A fast path for an operand that is one numeric literal. It succeeds only when the token
    // after the literal is "]", "," or ")". So "[1 + 2]" returns false with nothing consumed, and
    // the caller parses the whole expression, giving 3.
    const Token& token = currentToken();
    if (token.kind != Token::IntegerLiteral && token.kind != Token::FloatLiteral) {
        return false;
    }
    const Kind after = nextKind();
    if (after != Token::RBracket && after != Token::Comma && after != Token::RParen) {
        return false;
    }
    // The constant an expression of this one token would hold, evaluated alike.
    const CompilerParser::Constant literal =
        token.kind == Token::IntegerLiteral ? CompilerParser::Constant(token.intValue, token.isSigned, false, false)
                                            : CompilerParser::Constant(token.floatValue, true, true, false);
    if constexpr (std::is_same_v<Value, double>) {
        value = literal.getFP();
    } else {
        value = literal.getUInt();
    }
    // The literal is consumed only on success; the closing token is left for the caller to
    // consume.
    scan();
    return true;
}

// Reads "[expression]" and gives its value as an unsigned index; a lone literal skips the
// expression parser.
size_t IRQProgNodeCollectorParser::parse_index()
{
    consume(Token::LBracket);
    size_t index = 0;
    if (!take_lone_literal(index)) {
        // A non-literal index is evaluated and read as unsigned through getUInt.
        index = parseExpression()->getUInt();
    }
    consume(Token::RBracket);
    return index;
}

size_t IRQProgNodeCollectorParser::parse_qbit_index()
{
    consume(Token::Q_KEY);
    return parse_index();
}

// Reads one gate parameter. "0.5" followed by "," or ")" is taken directly; anything else is
// parsed and evaluated as a floating value.
double IRQProgNodeCollectorParser::parse_param()
{
    double value = 0.0;
    if (take_lone_literal(value)) {
        return value;
    }
    const Token start = currentToken();
    const auto expression = parseExpression();
    // The writer spells a NaN or infinite parameter "nan" or "inf": such a
    // gate has no matrix, so it is refused where it is written.
    std::string spelling = non_finite_spelling(*expression);
    // Only an expression that is not a nan or inf name is evaluated. A value that still comes out
    // infinite or NaN is spelled by std::to_string for the message.
    if (spelling.empty()) {
        value = expression->getFP();
        if (std::isfinite(value)) {
            return value;
        }
        spelling = std::to_string(value);
    }
    error(start, "A gate parameter must be a finite number, got " + spelling + ".");
}

// Reads one identifier, then one more after each comma. A comma followed by "(" ends the list with
// that comma already consumed and "(" current.
std::shared_ptr<CompilerParser::IdentifierList> IRQProgNodeCollectorParser::parse_identifier_list()
{
    std::vector<std::shared_ptr<CompilerParser::IdentifierExpression>> names;
    names.push_back(std::make_shared<CompilerParser::IdentifierExpression>(expect(Token::Identifier).text));
    while (currentKind() == Token::Comma) {
        scan();
        if (currentKind() == Token::LParen) {
            break;
        }
        names.push_back(std::make_shared<CompilerParser::IdentifierExpression>(expect(Token::Identifier).text));
    }
    return std::make_shared<CompilerParser::IdentifierList>(std::move(names));
}

// The "q" is consumed in either case. A false return means a bare "q" with no index, which the
// gate statements read as every qubit, and it leaves index unchanged.
bool IRQProgNodeCollectorParser::parse_qubit_operand(size_t& index)
{
    consume(Token::Q_KEY);
    if (currentKind() != Token::LBracket) {
        return false;
    }
    index = parse_index();
    return true;
}

// Tries the scanner's own reader, which fills the presized qubits and params straight from the
// text. On false, the caller reads the operands token by token instead.
bool IRQProgNodeCollectorParser::read_plain_operands(std::vector<size_t>& qubits, std::vector<double>& params)
{
    // The window holds the keyword and the "q" after it; the scanner stands
    // right after that "q".
    if (nextKind() != Token::Q_KEY) {
        return false;
    }
    // Asked once per statement: an exact type test costs less than a cast.
    CompilerParser::Scanner& scanner = activeScanner();
    // typeid matches only a scanner whose dynamic type is HalvetIRScanner itself, so a scanner of
    // a derived type takes the token-by-token path.
    if (typeid(scanner) != typeid(HalvetIRScanner) ||
        !static_cast<HalvetIRScanner&>(scanner).readPlainOperands(qubits, params)) {
        return false;
    }
    // Two scans make the tokens after the operands current and next, as
    // reading the operands token by token would have left them.
    scan();
    scan();
    return true;
}

// Reads "(p1, ..., pcount)" with exactly count parameters. The first is read before the loop, so
// count is taken to be at least one, and an extra parameter fails at the closing parenthesis.
std::vector<double> IRQProgNodeCollectorParser::parse_param_list(size_t count)
{
    std::vector<double> params;
    params.reserve(count);
    consume(Token::LParen);
    params.push_back(parse_param());
    while (params.size() < count) {
        consume(Token::Comma);
        params.push_back(parse_param());
    }
    consume(Token::RParen);
    return params;
}

// Reads "q[a], q[b]" and throws with the given message when a equals b.
std::vector<size_t> IRQProgNodeCollectorParser::parse_distinct_qubit_pair(const char* same_qubit_message)
{
    const size_t a = parse_qbit_index();
    consume(Token::Comma);
    const size_t b = parse_qbit_index();
    std::vector<size_t> pair{a, b};
    refuse_same_qubits(pair, same_qubit_message);
    return pair;
}

// Compares each qubit with every one before it. For {2, 5, 2}, the check at i = 2 finds 2 at
// position 0 and throws std::runtime_error with the message, not a parser error.
void IRQProgNodeCollectorParser::refuse_same_qubits(const std::vector<size_t>& qubits, const char* message)
{
    for (size_t i = 1; i < qubits.size(); ++i) {
        if (std::find(qubits.begin(), qubits.begin() + static_cast<std::ptrdiff_t>(i), qubits[i]) !=
            qubits.begin() + static_cast<std::ptrdiff_t>(i)) {
            throw std::runtime_error(message);
        }
    }
}

// ---------------------------------------------------------------- statements

std::string IRQProgNodeCollectorParser::gate_name(Kind keyword) const
{
    // The kind's text: the keyword itself, "RPhi" for both of its spellings.
    return Token::kindToString(keyword, m_ir_kind_texts);
}

// Must run before any statement, since add_keyword_gate indexes m_keyword_creators directly. Slots
// of kinds that no row names stay null.
void IRQProgNodeCollectorParser::resolve_keyword_creators()
{
    m_keyword_creators.assign(last_keyword - first_keyword + 1, nullptr);
    for (const auto& row : gate_keywords) {
        m_keyword_creators[row.kind - first_keyword] = m_node_collector.find_creator(gate_name(row.kind));
    }
}

// The keyword must lie between first_keyword and last_keyword, because its slot is indexed without
// a check.
void IRQProgNodeCollectorParser::add_keyword_gate(Kind keyword, const std::vector<size_t>& qubits,
                                                  const std::vector<double>& params)
{
    // Every statement makes its gates here: the creator was found once, by
    // the keyword's name. A name without a creator fails by name.
    if (const ZorvexCompiler::GateCreator* creator = m_keyword_creators[keyword - first_keyword]) {
        // The creator found once is reused; otherwise the collector looks the gate up by its name
        // at every call.
        m_node_collector.add_qgate(*creator, qubits, params);
    } else {
        m_node_collector.add_qgate(gate_name(keyword), qubits, params);
    }
}

// Resizes and returns one member buffer shared by every statement, so the sizes fit the plain
// reader and the vectors' storage is reused. The lists are overwritten by the next statement.
IRQProgNodeCollectorParser::OperandLists& IRQProgNodeCollectorParser::operand_lists(size_t qubits, size_t params)
{
    m_operands.qubits.resize(qubits);
    m_operands.params.resize(params);
    return m_operands;
}

void IRQProgNodeCollectorParser::add_on_every_qubit(Kind keyword, const std::vector<double>& params)
{
    // Makes one gate per qubit, from 0 to the collector's qubit count minus one, and calls
    // hand_on_program_nodes after each one.
    for (size_t qubit = 0; qubit < m_node_collector.get_qubits_size(); ++qubit) {
        add_keyword_gate(keyword, {qubit}, params);
        hand_on_program_nodes(nodes_per_batch);
    }
}

// Accepts "H q[0], q[3]", making one gate per indexed operand, and a bare "q" meaning every qubit.
// "H q" adds H on each qubit and ends, while "H q[0], q" adds H on qubit 0 and then on every
// qubit.
bool IRQProgNodeCollectorParser::parse_single_gate_without_parameter()
{
    const Kind keyword = currentKind();
    OperandLists& plain = operand_lists(1, 0);
    size_t index = 0;
    if (read_plain_operands(plain.qubits, plain.params)) {
        add_keyword_gate(keyword, plain.qubits, plain.params);
    } else {
        // Skips the keyword, which the plain path consumes by its own scans.
        scan();
        // A bare "q" first ends the statement; after an indexed operand it is
        // one more operand.
        if (!parse_qubit_operand(index)) {
            add_on_every_qubit(keyword, {});
            return true;
        }
        add_keyword_gate(keyword, {index}, {});
    }
    while (currentKind() == Token::Comma) {
        scan();
        if (parse_qubit_operand(index)) {
            add_keyword_gate(keyword, {index}, {});
        } else {
            add_on_every_qubit(keyword, {});
        }
    }
    return true;
}

// Accepts "RX q[1], (0.5)" for one qubit and "RX q, (0.5)" for every qubit. The parameters are
// read after the operand, so a bare "q" still needs its comma and list.
bool IRQProgNodeCollectorParser::parse_single_gate_with_parameters(size_t count)
{
    const Kind keyword = currentKind();
    OperandLists& plain = operand_lists(1, count);
    if (read_plain_operands(plain.qubits, plain.params)) {
        add_keyword_gate(keyword, plain.qubits, plain.params);
        return true;
    }
    scan();
    size_t index = 0;
    const bool indexed = parse_qubit_operand(index);
    // After a bare "q" the comma is still current, since parse_qubit_operand consumed only the
    // "q".
    consume(Token::Comma);
    std::vector<double> params = parse_param_list(count);
    if (indexed) {
        add_keyword_gate(keyword, {index}, params);
    } else {
        add_on_every_qubit(keyword, params);
    }
    return true;
}

bool IRQProgNodeCollectorParser::parse_single_gate_with_one_parameter()
{
    return parse_single_gate_with_parameters(1);
}

bool IRQProgNodeCollectorParser::parse_single_gate_with_two_parameter()
{
    return parse_single_gate_with_parameters(2);
}

bool IRQProgNodeCollectorParser::parse_single_gate_with_three_parameter()
{
    return parse_single_gate_with_parameters(3);
}

bool IRQProgNodeCollectorParser::parse_single_gate_with_four_parameter()
{
    return parse_single_gate_with_parameters(4);
}

// Accepts "CNOT q[0], q[1]". Both paths check the pair, so "CNOT q[2], q[2]" throws whichever
// reader took it.
bool IRQProgNodeCollectorParser::parse_double_gate_without_parameter()
{
    const char* const same_qubits = "parse_double_gate_without_parameter: qbit idxs of double gate should be "
                                    "different. Here, there are same.Exit.";
    const Kind keyword = currentKind();
    OperandLists& plain = operand_lists(2, 0);
    if (read_plain_operands(plain.qubits, plain.params)) {
        refuse_same_qubits(plain.qubits, same_qubits);
    } else {
        scan();
        plain.qubits = parse_distinct_qubit_pair(same_qubits);
    }
    add_keyword_gate(keyword, plain.qubits, plain.params);
    return true;
}

// Accepts "CR q[0], q[1], (0.5)" with count parameters. Equal qubits throw std::runtime_error with
// the message above.
bool IRQProgNodeCollectorParser::parse_double_gate_with_parameters(size_t count)
{
    const char* const same_qubits = "qbit idxs of double gate should be different. Here, there are same.Exit.";
    const Kind keyword = currentKind();
    OperandLists& plain = operand_lists(2, count);
    if (read_plain_operands(plain.qubits, plain.params)) {
        refuse_same_qubits(plain.qubits, same_qubits);
        add_keyword_gate(keyword, plain.qubits, plain.params);
        return true;
    }
    scan();
    // The qubits are compared before any parameter is read.
    plain.qubits = parse_distinct_qubit_pair(same_qubits);
    consume(Token::Comma);
    plain.params = parse_param_list(count);
    add_keyword_gate(keyword, plain.qubits, plain.params);
    return true;
}

bool IRQProgNodeCollectorParser::parse_double_gate_with_one_parameter()
{
    return parse_double_gate_with_parameters(1);
}

bool IRQProgNodeCollectorParser::parse_double_gate_with_four_parameter()
{
    return parse_double_gate_with_parameters(4);
}

// Accepts "TOFFOLI q[0], q[1], q[2]". The three indices are written into the shared buffer
// presized to three, and any repeated index throws.
bool IRQProgNodeCollectorParser::parse_triple_gate_without_parameter()
{
    const Kind keyword = currentKind();
    OperandLists& plain = operand_lists(3, 0);
    std::vector<size_t>& qubits = plain.qubits;
    if (!read_plain_operands(qubits, plain.params)) {
        scan();
        qubits[0] = parse_qbit_index();
        consume(Token::Comma);
        qubits[1] = parse_qbit_index();
        consume(Token::Comma);
        qubits[2] = parse_qbit_index();
    }
    refuse_same_qubits(qubits, "qbit idxs of triple gate should be different. Here, there are same.");
    add_keyword_gate(keyword, qubits, plain.params);
    return true;
}

} // namespace CompilerHalvetIR
