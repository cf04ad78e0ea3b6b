#include "Compiler/CustomHalvetIRGate.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "Compiler/HalvetIRExpressionParser.h"

namespace CompilerParser {

namespace {

const char* const builtin_gate_names[] = {
    "H",   "T",       "S",      "X",     "Y",     "Z",       "I",         "X1",          "Y1",       "Z1",
    "P",   "PHASE",   "RX",     "RY",    "RZ",    "U0",      "U1",        "U2",          "U3",       "U4",
    "CZ",  "CNOT",    "CX",     "SWAP",  "ISWAP", "CP",      "CU",        "RXX",         "RYY",      "RZZ",
    "RZX", "TOFFOLI", "CCX",    "SDG",   "SX",    "SXDG",    "SXdg",      "sxdg",        "DCX",      "CS",
    "cs",  "CSDG",    "CSdg",   "CCZ",   "ECR",   "R",       "XXMinusYY", "xx_minus_yy", "XXPlusYY", "xx_plus_yy",
    "r",   "ecr",     "ccz",    "csdg",  "dcx",   "sx",      "sdg",       "h",           "t",        "s",
    "x",   "y",       "z",      "i",     "id",    "x1",      "y1",        "z1",          "p",        "phase",
    "rx",  "ry",      "rz",     "u0",    "u1",    "u2",      "u3",        "u4",          "cz",       "cnot",
    "cx",  "swap",    "iswap",  "cp",    "rxx",   "ryy",     "rzz",       "rzx",         "toffoli",  "ccx",
    "cu",  "v",       "V",      "W",     "w",     "CH",      "ch",        "crx",         "cry",      "crz",
    "CRX", "CRY",     "CRZ",    "CSWAP", "cswap", "CSX",     "csx",       "CU1",         "cu1",      "CU3",
    "cu3", "cphase",  "CPHASE", "CY",    "C3X",   "C3SQRTX", "cy",        "c3x",         "c3sqrtx",  "C4X",
    "c4x", "RC3X",    "RCCX",   "rc3x",  "rccx",  "TDG",     "Sdg",       "tdg",         "Tdg",
};

/// `tokens` with every identifier that names a bound parameter replaced by
/// "(" value ")": each name is one token and is replaced once, and the
/// parentheses keep the value one operand whatever stands around it (a-b with
/// a negative b, 2^a with a negative a).
std::vector<Token> bind_parameters(const std::vector<Token>& tokens, const std::map<std::string, double>& bindings)
{
    std::vector<Token> bound;
    bound.reserve(tokens.size() + 2);
    for (const Token& token : tokens) {
        const auto binding = token.kind == Token::Identifier ? bindings.find(token.text) : bindings.end();
        if (binding == bindings.end()) {
            bound.push_back(token);
            continue;
        }
        Token part = token;
        part.text.clear();
        part.kind = Token::LParen;
        bound.push_back(part);
        part.kind = Token::FloatLiteral;
        part.floatValue = binding->second;
        bound.push_back(part);
        part.kind = Token::RParen;
        bound.push_back(part);
    }
    return bound;
}

} // namespace

std::string gate_param_value_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

CustomHalvetIRGate::CustomHalvetIRGate()
    : m_builtin_gate_names(std::begin(builtin_gate_names), std::end(builtin_gate_names))
{
}

void CustomHalvetIRGate::update_gate_qubit(const std::vector<size_t>& qubits)
{
    for (size_t i = 0; i < qubits.size(); ++i) {
        m_qubit_bindings[m_qubit_names[i]] = qubits[i];
    }
}

void CustomHalvetIRGate::update_gate_param(const std::vector<double>& params)
{
    for (size_t i = 0; i < params.size(); ++i) {
        m_param_bindings[m_param_names[i]] = params[i];
    }
}

void CustomHalvetIRGate::update_gate_operations(std::shared_ptr<const KindTexts> kind_texts)
{
    const std::string source = "CustomHalvetIRGate | update_gate_operations | ";
    for (auto& operation : m_operations) {
        for (const auto& name : operation.m_qubit_names) {
            const auto binding = m_qubit_bindings.find(name);
            if (binding == m_qubit_bindings.end()) {
                throw std::runtime_error(source + name + " is not a qubit parameter of " + m_name +
                                         " (i.e. Custom gate).\n");
            }
            operation.m_qubits.push_back(binding->second);
        }
        for (size_t i = 0; i < operation.m_param_tokens.size(); ++i) {
            const double value = HalvetIRExpressionParser::evaluateFP(
                bind_parameters(operation.m_param_tokens[i], m_param_bindings), kind_texts);
            if (!std::isfinite(value)) {
                throw std::runtime_error(source + "the parameter " + operation.m_param_exprs[i] + " of " +
                                         operation.m_name + " in " + m_name + " (i.e. Custom gate) is " +
                                         gate_param_value_text(value) + ", not a finite number.\n");
            }
            operation.m_params.push_back(value);
        }
    }
}

void CustomHalvetIRGate::clear_resolved_operations()
{
    for (auto& operation : m_operations) {
        operation.m_qubits.clear();
        operation.m_params.clear();
    }
}

void CustomHalvetIRGate::print_custom_gate_info() const
{
    std::cout << "Custom Gate: " << m_name << std::endl;
    for (const auto& [name, qubit] : m_qubit_bindings) {
        std::cout << "Qbit Params: " << name << "=" << qubit << std::endl;
    }
    for (const auto& [name, value] : m_param_bindings) {
        std::cout << "Gate Params: " << name << "=" << value << std::endl;
    }
    for (const auto& operation : m_operations) {
        std::cout << "\nGate Operations: " << std::endl << "\t" << operation.m_name << " ";
        for (const size_t qubit : operation.m_qubits) {
            std::cout << qubit << ",";
        }
        for (const double value : operation.m_params) {
            std::cout << value << ",";
        }
    }
    std::cout << std::endl;
}

} // namespace CompilerParser
