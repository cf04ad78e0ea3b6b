// The block statements DAGGER, CONTROL, QIF and QWHILE. DAGGER and CONTROL
// collect their bodies in a block of the builder, which turns it into one
// circuit; QIF and QWHILE move each body statement's nodes into a branch or
// loop node. Every block counts one level of the reader's nesting bound, as
// closing a block and releasing its nodes recurse once per level.
#include <stdexcept>

#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerHalvetIR {

using CompilerParser::Token;

// Reads statements until a closing token, leaving that token for the caller to consume; a closing
// token at once gives an empty body.
void IRQProgNodeCollectorParser::parse_block_body()
{
    while (!is_closing(currentKind())) {
        parseStatement();
    }
}

// Opens the block before the body is read, so every node the body makes lands in it. Returns true
// when the body was braced and its "}" consumed, and false when the caller must consume the END
// keyword. Either way the caller must close the block.
bool IRQProgNodeCollectorParser::parse_circuit_block_body()
{
    m_node_collector.start_add_block_qprog_nodes();
    if (currentKind() != Token::LBrace) {
        parse_block_body();
        return false;
    }
    scan();
    parse_block_body();
    consume(Token::RBrace);
    return true;
}

// After each statement, that statement's nodes are moved from the current block into the target,
// so the block ends each iteration at the size it had before the statement.
template <typename Target> void IRQProgNodeCollectorParser::parse_branch_body(Target& target)
{
    while (!is_closing(currentKind())) {
        const size_t before = m_node_collector.get_nodes().size();
        parseStatement();
        parse_branch_operations(target, before);
    }
}

namespace {

/// Counts one QIF or QWHILE statement while it lives: its bodies' statements
/// append to the current block, from which their nodes are taken by place.
class BranchStatement {
public:
    // ++open yields the counter itself, so m_open refers to the same variable. The destructor
    // undoes the count on a normal return or when an exception unwinds the statement.
    explicit BranchStatement(size_t& open) : m_open(++open) {}
    ~BranchStatement() { --m_open; }
    BranchStatement(const BranchStatement&) = delete;
    BranchStatement& operator=(const BranchStatement&) = delete;

private:
    size_t& m_open;
};

// Moves the nodes at positions before to the end, in order, into body, then erases those places.
// Example: a block of size 3 that grows to 5 moves nodes 3 and 4 and shrinks back to 3.
template <typename Body> void move_nodes_since(std::vector<Zorvex3::QProgNode>& block, size_t before, Body& body)
{
    for (size_t i = before; i < block.size(); ++i) {
        if (block[i].valueless_by_exception()) {
            throw std::runtime_error("IRQProgNodeCollectorParser::parse_qif_branch_operations!!!");
        }
        body.push_back(std::move(block[i]));
    }
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(before), block.end());
}

} // namespace

// The QIF overload fills the arm's body.
void IRQProgNodeCollectorParser::parse_branch_operations(Zorvex3::QIFNode& arm, size_t before)
{
    move_nodes_since(m_node_collector.get_nodes(), before, arm.m_body);
}

// The QWHILE overload fills the loop's body.
void IRQProgNodeCollectorParser::parse_branch_operations(Zorvex3::QWhileNode& loop, size_t before)
{
    move_nodes_since(m_node_collector.get_nodes(), before, loop.m_body);
}

bool IRQProgNodeCollectorParser::parse_dagger_statement()
{
    // Counts this statement against the nesting bound for as long as it is parsed.
    const NestingLevel level(*this, currentToken());
    consume(Token::DAGGER_KEY);
    // The unbraced form must end with ENDDAGGER; the braced form has already ended at its "}".
    if (!parse_circuit_block_body()) {
        if (currentKind() != Token::ENDDAGGER_KEY) {
            throw std::runtime_error("Error: IRQProgNodeCollectorParser::parse_dagger_statement.");
        }
        scan();
    }
    // No controls, with dagger set: the block becomes the daggered circuit.
    m_node_collector.end_add_block_qprog_nodes({}, true);
    return true;
}

bool IRQProgNodeCollectorParser::parse_control_statement()
{
    const NestingLevel level(*this, currentToken());
    consume(Token::CONTROL_KEY);
    // Controls are read before the body and are checked against the qubit total only when the
    // block closes.
    const std::vector<size_t> controls = parse_controlbit_list();
    if (!parse_circuit_block_body()) {
        consume(Token::ENDCONTROL_KEY);
    }
    m_node_collector.end_add_block_qprog_nodes(controls, false);
    return true;
}

// Reads one or more comma-separated entries, each either a q[...] index or an expression taken as
// unsigned. Only entries after the first skip a comma, so "q[0], 2" gives {0, 2}.
std::vector<size_t> IRQProgNodeCollectorParser::parse_controlbit_list()
{
    std::vector<size_t> controls;
    do {
        if (!controls.empty()) {
            scan();
        }
        controls.push_back(currentKind() == Token::Q_KEY ? parse_qbit_index() : parseExpression()->getUInt());
    } while (currentKind() == Token::Comma);
    return controls;
}

bool IRQProgNodeCollectorParser::parse_qif_statement()
{
    const NestingLevel level(*this, currentToken());
    const BranchStatement branch(m_open_branches);
    consume(Token::QIF_KEY);
    // Statements before any QELSEIF or QELSE go into the first arm, which is the node itself (see
    // the last branch below).
    Zorvex3::QIFNode node(Zorvex3::QIFNode::QIF_ARM, parse_condition_expression());
    for (;;) {
        const Kind kind = currentKind();
        if (kind == Token::QELSEIF_KEY) {
            scan();
            Zorvex3::QIFNode arm(Zorvex3::QIFNode::QELSEIF_ARM, parse_condition_expression());
            parse_branch_body(arm);
            node.m_further_arms.push_back(std::move(arm));
        } else if (kind == Token::QELSE_KEY) {
            // Nothing may follow QELSE but QENDIF, so the loop ends after its body.
            scan();
            Zorvex3::QIFNode arm(Zorvex3::QIFNode::QELSE_ARM, {});
            parse_branch_body(arm);
            node.m_further_arms.push_back(std::move(arm));
            break;
        } else if (is_closing(kind)) {
            break;
        } else {
            const size_t before = m_node_collector.get_nodes().size();
            parseStatement();
            parse_branch_operations(node, before);
        }
    }
    consume(Token::QENDIF_KEY);
    m_node_collector.add_qif_literal(std::move(node));
    return true;
}

bool IRQProgNodeCollectorParser::parse_qwhile_statement()
{
    const NestingLevel level(*this, currentToken());
    const BranchStatement branch(m_open_branches);
    consume(Token::QWHILE_KEY);
    Zorvex3::QWhileNode node;
    // The condition is read before the body.
    node.m_bits = parse_condition_expression();
    parse_branch_body(node);
    consume(Token::QENDWHILE_KEY);
    m_node_collector.add_qwhile_literal(std::move(node));
    return true;
}

bool IRQProgNodeCollectorParser::try_parse_block_statement()
{
    // A closing token that reaches this point belongs to no open block and is refused; any other
    // non-block kind returns true without reading a token.
    switch (currentKind()) {
    case Token::RBrace:
    case Token::EndOfFile:
    case Token::ENDDAGGER_KEY:
    case Token::ENDCONTROL_KEY:
    case Token::QENDIF_KEY:
    case Token::QENDWHILE_KEY:
        throw std::runtime_error("Error: Now, don't supprot:" + currentToken().toString(m_ir_kind_texts) + " Exit.\n");
    case Token::CONTROL_KEY:
        return parse_control_statement();
    case Token::QIF_KEY:
        return parse_qif_statement();
    case Token::QWHILE_KEY:
        return parse_qwhile_statement();
    case Token::DAGGER_KEY:
        return parse_dagger_statement();
    default:
        return true;
    }
}

} // namespace CompilerHalvetIR
