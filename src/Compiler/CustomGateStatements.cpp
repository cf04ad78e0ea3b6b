// User-defined gates: QGATE definitions, their registry, and calls, which
// expand, also nested, into built-in gates.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <stdexcept>

#include "Compiler/IRQProgNodeCollectorParser.h"

namespace CompilerHalvetIR {

using CompilerParser::CustomHalvetIRGate;
using CompilerParser::Token;

namespace {

const std::string custom_gate_suffix = " (i.e. Custom gate)";

std::vector<std::string> names_of(const CompilerParser::IdentifierList& list)
{
    std::vector<std::string> names;
    names.reserve(list.identifiers().size());
    for (const auto& identifier : list.identifiers()) {
        names.push_back(identifier->name());
    }
    return names;
}

/// Removes the innermost expanded gate when the expansion ends, also by a
/// failure.
class ExpansionFrame {
public:
    ExpansionFrame(std::vector<const CustomHalvetIRGate*>& expanding, const CustomHalvetIRGate& gate)
        : m_expanding(expanding)
    {
        m_expanding.push_back(&gate);
    }
    ~ExpansionFrame() { m_expanding.pop_back(); }
    ExpansionFrame(const ExpansionFrame&) = delete;
    ExpansionFrame& operator=(const ExpansionFrame&) = delete;

private:
    std::vector<const CustomHalvetIRGate*>& m_expanding;
};

/// Writes what the nested expansions of a call printed to standard output,
/// and flushes it, when the call's expansion ends, also by a failure.
class PrintedDefinitions {
public:
    explicit PrintedDefinitions(std::string& text) : m_text(text) {}
    ~PrintedDefinitions()
    {
        write_out(m_text);
        std::cout.flush();
    }
    PrintedDefinitions(const PrintedDefinitions&) = delete;
    PrintedDefinitions& operator=(const PrintedDefinitions&) = delete;

    /// Writes `text` to standard output and empties it.
    static void write_out(std::string& text)
    {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }

private:
    std::string& m_text;
};

const char* const call_source = "IRQProgNodeCollectorParser | parse_custom_gate_call_statement | ";
const char* const nesting_source = "IRQProgNodeCollectorParser | parse_custom_gate_call_nesting | ";
constexpr size_t printed_batch_bytes = size_t{1} << 16;

} // namespace

// ---------------------------------------------------------------- definitions

bool IRQProgNodeCollectorParser::parse_custom_gate_definition()
{
    consume(Token::QGATE_KEY);
    m_custom_gate.m_name = expect(Token::Identifier).text;
    if (m_custom_gate.m_builtin_gate_names.count(m_custom_gate.m_name) != 0) {
        throw std::runtime_error("IRQProgNodeCollectorParser | parse_custom_gate_definition | " + m_custom_gate.m_name +
                                 custom_gate_suffix + " conflict with built-in gates supported by HalvetIR.\n");
    }
    for (auto& name : names_of(*parse_identifier_list())) {
        m_custom_gate.m_qubit_bindings[name] = 0;
        m_custom_gate.m_qubit_names.push_back(std::move(name));
    }
    if (currentKind() == Token::LParen) {
        consume(Token::LParen);
        for (auto& name : names_of(*parse_identifier_list())) {
            m_custom_gate.m_param_bindings[name] = 0.0;
            m_custom_gate.m_param_names.push_back(std::move(name));
        }
        consume(Token::RParen);
    }
    while (currentKind() != Token::ENDQGATE_KEY) {
        parse_custom_gate_operations();
    }
    consume(Token::ENDQGATE_KEY);
    return true;
}

bool IRQProgNodeCollectorParser::parse_custom_gate_operations()
{
    const Token gate = current();
    // A body may call only gates registered before its definition started.
    const bool registered = gate.kind == Token::Identifier && m_custom_gates.count(gate.text) != 0;
    if (!is_gate_built_in(gate.kind) && !registered) {
        throw std::runtime_error("IRQProgNodeCollectorParser | parse_custom_gate_operations | " + gate.text +
                                 " is not a built-in gate or an existed QGATE supported by HalvetIR.\n");
    }
    CompilerParser::HalvetIRGateOperation operation;
    operation.m_name = gate.text;
    scan();
    operation.m_qubit_names = names_of(*parse_identifier_list());
    // An operand that names no qubit parameter would have no qubit to bind.
    for (const auto& name : operation.m_qubit_names) {
        if (m_custom_gate.m_qubit_bindings.count(name) == 0) {
            error(gate, name + " is not a qubit parameter of " + m_custom_gate.m_name + custom_gate_suffix + ".");
        }
    }
    if (currentKind() == Token::LParen) {
        consume(Token::LParen);
        operation.m_param_exprs = names_of(*parse_identifier_list_of_gate_params(&operation.m_param_tokens));
        consume(Token::RParen);
    }
    m_custom_gate.m_operations.push_back(std::move(operation));
    return true;
}

std::shared_ptr<CompilerParser::IdentifierList>
IRQProgNodeCollectorParser::parse_identifier_list_of_gate_params(std::vector<std::vector<Token>>* tokens)
{
    std::vector<std::shared_ptr<CompilerParser::IdentifierExpression>> texts;
    std::string text;
    std::vector<Token> expression;
    const auto finish_one = [&] {
        texts.push_back(std::make_shared<CompilerParser::IdentifierExpression>(std::move(text)));
        text.clear();
        if (tokens != nullptr) {
            tokens->push_back(std::move(expression));
        }
        expression.clear();
    };
    // The end of the input ends the list too: it never turns into ")".
    for (; currentKind() != Token::RParen && currentKind() != Token::EndOfFile; scan()) {
        const Token& token = currentToken();
        switch (token.kind) {
        case Token::Comma:
            finish_one();
            continue;
        case Token::Identifier:
        case Token::StringLiteral:
        case Token::PragmaI:
        case Token::PragmaO:
            text += token.text;
            break;
        case Token::IntegerLiteral:
            text += std::to_string(token.intValue);
            break;
        case Token::FloatLiteral:
            text += CompilerParser::gate_param_value_text(token.floatValue);
            break;
        default:
            text += Token::kindToString(token.kind, m_ir_kind_texts);
        }
        expression.push_back(token);
    }
    finish_one();
    return std::make_shared<CompilerParser::IdentifierList>(std::move(texts));
}

void IRQProgNodeCollectorParser::register_custom_gate()
{
    // A redefinition replaces the earlier definition whole, and with it the
    // count of every gate that calls it.
    if (const auto old = m_custom_gates.find(m_custom_gate.m_name); old != m_custom_gates.end()) {
        m_expansion_counts.clear();
        m_body_callees.erase(&old->second);
    }
    m_custom_gates[m_custom_gate.m_name] = m_custom_gate;
    m_custom_gate.clear_definition();
}

// ---------------------------------------------------------------- calls

bool IRQProgNodeCollectorParser::parse_custom_gate_call_statement()
{
    m_call_token = current();
    CustomHalvetIRGate& gate = m_custom_gates.at(m_call_token.text);
    std::vector<size_t> qubits(gate.m_qubit_names.size());
    std::vector<double> params(gate.m_param_names.size());
    // A call with parameters ends at its ")", so operands as the writer
    // writes them can be taken in one step; without parameters, a "," or "("
    // after them would still belong to the call.
    if (params.empty() || !read_plain_operands(qubits, params)) {
        scan();
        read_call_qubits(gate, qubits);
        read_call_params(params);
    }
    if (params.size() != gate.m_param_names.size()) {
        throw std::runtime_error(call_source + std::string("Gate parameter count of ") + gate.m_name +
                                 custom_gate_suffix + " mismatch.\n");
    }
    gate.update_gate_qubit(qubits);
    gate.update_gate_param(params);
    gate.update_gate_operations(m_ir_kind_texts);
    // A few lines can ask for more gates than any machine holds, so a call
    // that must pass the bound fails before it expands anything.
    if (const auto count = expansion_count(gate.m_name)) {
        m_node_collector.check_gate_budget(*count);
    }
    const PrintedDefinitions printed(m_printed_definitions);
    expand_custom_gate_body(gate);
    return true;
}

void IRQProgNodeCollectorParser::read_call_qubits(const CustomHalvetIRGate& gate, std::vector<size_t>& qubits)
{
    const auto fail_qubit_count = [&] {
        throw std::runtime_error(call_source + std::string("Qubit parameter count of ") + gate.m_name +
                                 custom_gate_suffix + " mismatch.\n");
    };
    const size_t wanted = gate.m_qubit_names.size();
    qubits.clear();
    while (currentKind() == Token::Q_KEY) {
        size_t index = 0;
        if (parse_qubit_operand(index)) {
            qubits.push_back(index);
        } else {
            // A whole register adds every declared qubit; past the count the
            // call fails anyway, so a large register is not spelled out.
            const size_t total = m_node_collector.get_qubits_size();
            if (total > wanted - std::min(wanted, qubits.size())) {
                fail_qubit_count();
            }
            for (size_t qubit = 0; qubit < total; ++qubit) {
                qubits.push_back(qubit);
            }
        }
        if (currentKind() != Token::Comma) {
            break;
        }
        scan();
    }
    if (qubits.size() != wanted) {
        fail_qubit_count();
    }
}

void IRQProgNodeCollectorParser::read_call_params(std::vector<double>& params)
{
    params.clear();
    if (currentKind() != Token::LParen) {
        return;
    }
    scan();
    params.push_back(parse_param());
    while (currentKind() != Token::RParen) {
        consume(Token::Comma);
        params.push_back(parse_param());
    }
    scan();
}

void IRQProgNodeCollectorParser::parse_custom_gate_call_nesting(const std::string& name,
                                                                const std::vector<size_t>& qubits,
                                                                const std::vector<double>& params)
{
    expand_nested_call(m_custom_gates.at(name), qubits, params);
}

void IRQProgNodeCollectorParser::expand_nested_call(CustomHalvetIRGate& gate, const std::vector<size_t>& qubits,
                                                    const std::vector<double>& params)
{
    // Definitions cannot change while a call expands, so a gate met again
    // inside its own expansion would expand for ever. Only a redefinition
    // can make such a cycle: a body names gates registered before it.
    if (std::find(m_expanding.begin(), m_expanding.end(), &gate) != m_expanding.end()) {
        throw std::runtime_error(nesting_source + gate.m_name + custom_gate_suffix +
                                 " calls itself: it is met again while it is expanded.\n");
    }
    if (qubits.size() != gate.m_qubit_names.size()) {
        throw std::runtime_error(nesting_source + std::string("Qubit parameter count of ") + gate.m_name +
                                 custom_gate_suffix + " mismatch.\n");
    }
    gate.update_gate_qubit(qubits);
    if (params.size() != gate.m_param_names.size()) {
        throw std::runtime_error(nesting_source + std::string("Gate parameter count of ") + gate.m_name +
                                 custom_gate_suffix + " mismatch.\n");
    }
    gate.update_gate_param(params);
    gate.update_gate_operations(m_ir_kind_texts);
    // Every nested expansion prints the definition it expands; the text goes
    // out in large pieces, and all of it when the call ends.
    gate.append_custom_gate_info(m_printed_definitions);
    if (m_printed_definitions.size() >= printed_batch_bytes) {
        PrintedDefinitions::write_out(m_printed_definitions);
    }
    expand_custom_gate_body(gate);
}

std::optional<size_t> IRQProgNodeCollectorParser::expansion_count(const std::string& name)
{
    // Worked out depth-first with a stack of its own: definitions may call
    // each other in chains longer than the call stack could follow. A gate
    // being counted is entered as unknown, so meeting it again ends the count
    // as unknown, like meeting a gate already found to reach a cycle.
    struct Counting {
        const CustomHalvetIRGate* gate;
        size_t next_operation;
        size_t count;
    };
    const auto add = [](size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; };
    std::vector<Counting> stack;
    std::optional<size_t> known;
    const auto start = [&](const std::string& gate_name) {
        const auto [entry, fresh] = m_expansion_counts.emplace(gate_name, std::nullopt);
        if (fresh) {
            stack.push_back({&m_custom_gates.at(gate_name), 0, 1});
        }
        known = entry->second;
        return fresh;
    };
    if (!start(name)) {
        return known;
    }
    while (!stack.empty()) {
        Counting& top = stack.back();
        if (top.next_operation == top.gate->m_operations.size()) {
            const size_t count = top.count;
            m_expansion_counts[top.gate->m_name] = count;
            stack.pop_back();
            if (stack.empty()) {
                return count;
            }
            stack.back().count = add(stack.back().count, count);
            continue;
        }
        const std::string& callee = top.gate->m_operations[top.next_operation++].m_name;
        if (m_custom_gates.count(callee) == 0) {
            top.count = add(top.count, 1);
        } else if (!start(callee)) {
            if (!known) {
                return std::nullopt;
            }
            top.count = add(top.count, *known);
        }
    }
    return std::nullopt;
}

const std::vector<IRQProgNodeCollectorParser::BodyCallee>&
IRQProgNodeCollectorParser::body_callees(const CustomHalvetIRGate& gate)
{
    auto [entry, fresh] = m_body_callees.try_emplace(&gate);
    if (fresh) {
        // A body names built-in gates and gates registered before it; a name
        // of either kind keeps its meaning, as registry entries stay where
        // they are when a redefinition replaces their content.
        for (const auto& operation : gate.m_operations) {
            const auto callee = m_custom_gates.find(operation.m_name);
            entry->second.push_back(callee != m_custom_gates.end()
                                        ? BodyCallee{&callee->second, nullptr}
                                        : BodyCallee{nullptr, m_node_collector.find_creator(operation.m_name)});
        }
    }
    return entry->second;
}

void IRQProgNodeCollectorParser::expand_custom_gate_body(CustomHalvetIRGate& gate)
{
    // Each level of expansion recurses once, so it counts against the
    // nesting bound; each expansion costs work even when its body is empty.
    const NestingLevel level(*this, m_call_token);
    m_node_collector.charge_gate_budget();
    const ExpansionFrame frame(m_expanding, gate);
    // Nested expansions rewrite the resolved state of the gates they expand,
    // never this one's: a gate met again inside its own expansion is refused
    // before it is touched. So the walk runs over the body itself, and each
    // built-in gate reads its resolved lists, cleared when the walk ends.
    const std::vector<BodyCallee>& callees = body_callees(gate);
    for (size_t i = 0; i < callees.size(); ++i) {
        auto& operation = gate.m_operations[i];
        if (callees[i].gate != nullptr) {
            expand_nested_call(*callees[i].gate, operation.m_qubits, operation.m_params);
        } else if (callees[i].creator != nullptr) {
            m_node_collector.add_qgate(*callees[i].creator, operation.m_qubits, operation.m_params);
            hand_on_program_nodes(nodes_per_batch);
        } else {
            m_node_collector.add_qgate(operation.m_name, operation.m_qubits, operation.m_params);
        }
    }
    gate.clear_resolved_operations();
}

} // namespace CompilerHalvetIR
