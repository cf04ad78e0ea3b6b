/*
 * Holds a custom gate's definition and expands it into concrete operations: its name, its qubit
 * and parameter names with their current bindings, and its body operations. A caller writes actual
 * qubits and parameter values with update_gate_qubit and update_gate_param. update_gate_operations
 * then resolves each body operation's qubit names and parameter expressions against those bindings
 * and appends the results to the operation. A cached PreparedBody holds pointers into the bindings
 * and the parsed expressions, so repeated expansions skip name lookups and reparsing.
 * clear_resolved_operations empties the appended results between expansions, and the info printers
 * render the current state as text.
 */
#include "Compiler/CustomHalvetIRGate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "Compiler/HalvetIRExpressionParser.h"

namespace CompilerParser {

namespace {

// Gate names known without a definition; many appear in more than one case spelling, and each
// spelling is listed on its own.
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
/// a negative b, 2^a with a negative a). The value's literal carries the
/// parameter's name, by which the parsed expression reads the binding.
std::vector<Token> bind_parameters(const std::vector<Token>& tokens, const std::map<std::string, double>& bindings)
{
    std::vector<Token> bound;
    // Each bound name grows one token into three, so this size is only a starting capacity.
    bound.reserve(tokens.size() + 2);
    for (const Token& token : tokens) {
        // Only identifiers are looked up; a literal or operator whose text happens to match a
        // parameter name is kept as it is.
        const auto binding = token.kind == Token::Identifier ? bindings.find(token.text) : bindings.end();
        if (binding == bindings.end()) {
            bound.push_back(token);
            continue;
        }
        // Copying the token keeps its other fields in all three inserted tokens; only kind, text
        // and value change. With a bound to -0.5, the tokens 2 * a become 2 * ( a ), where the
        // middle token is a float literal of -0.5 named a.
        Token part = token;
        part.text.clear();
        part.kind = Token::LParen;
        bound.push_back(part);
        part.kind = Token::FloatLiteral;
        part.text = token.text;
        part.floatValue = binding->second;
        bound.push_back(part);
        part.text.clear();
        part.kind = Token::RParen;
        bound.push_back(part);
    }
    return bound;
}

/// Appends pieces to a string a block at a time: printing runs once per
/// nested expansion, which can be millions of times in one read, and copying
/// a piece into the block costs less than growing the string piece by piece.
class TextWriter {
public:
    // Writes into the caller's string, which receives the last buffered block only when the writer
    // is destroyed, so the string is complete only after the writer's scope ends.
    explicit TextWriter(std::string& text) : m_text(text) {}
    ~TextWriter() { flush(); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    TextWriter& put(const char* data, size_t size)
    {
        // With 1000 bytes buffered, a 100-byte piece no longer fits, so the block goes out first
        // and the piece starts a new one. A piece larger than the whole block, say 2000 bytes, is
        // appended directly after the flush, so the text keeps its order.
        if (m_size + size > sizeof m_block) {
            flush();
            if (size > sizeof m_block) {
                m_text.append(data, size);
                return *this;
            }
        }
        std::memcpy(m_block + m_size, data, size);
        m_size += size;
        return *this;
    }
    TextWriter& put(const std::string& piece) { return put(piece.data(), piece.size()); }
    // A string literal drops its terminating null: "abc" has N = 4 and writes 3 bytes.
    template <size_t N> TextWriter& put(const char (&piece)[N]) { return put(piece, N - 1); }
    TextWriter& put(char c) { return put(&c, 1); }
    TextWriter& put_unsigned(size_t value)
    {
        // 24 bytes exceed the 20 digits of the largest 64-bit value, so to_chars cannot run out of
        // room.
        char digits[24];
        return put(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
    }

private:
    void flush()
    {
        m_text.append(m_block, m_size);
        m_size = 0;
    }

    std::string& m_text;
    char m_block[1024];
    size_t m_size = 0;
};

/// `value` as standard output would write it in its current format.
std::string in_output_format(double value)
{
    // One stream per thread is reused across calls, and copyfmt brings over the flags, precision
    // and locale set on std::cout, so values print as they would there.
    thread_local std::ostringstream text;
    // Emptied first because the stream still holds the previous call's text.
    text.str(std::string());
    text.copyfmt(std::cout);
    text << value;
    return text.str();
}

} // namespace

// Seventeen significant digits are enough to write any double so that it reads back as the same
// value. Non-finite values print as inf or nan, which is how update_gate_operations reports them.
std::string gate_param_value_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Copies the whole name table into the member, every case spelling included.
CustomHalvetIRGate::CustomHalvetIRGate()
    : m_builtin_gate_names(std::begin(builtin_gate_names), std::end(builtin_gate_names))
{
}

// Per-object cache built from the definition: raw pointers into this object's bindings plus the
// resolved state of each operation, usable only while the bindings it points at stay in place.
struct CustomHalvetIRGate::PreparedBody {
    /// Per body operation, in body order: the binding of each operand, and
    /// each parameter expression parsed over the parameter bindings.
    struct Operation {
        std::vector<const size_t*> qubits;
        std::vector<std::shared_ptr<const Expression>> params;
    };

    // The gate that built this cache; a copied gate sees another owner and rebuilds, rather than
    // writing into the source gate's bindings.
    const CustomHalvetIRGate* owner;
    /// The binding of each entry of m_qubit_names and of m_param_names.
    std::vector<size_t*> qubit_names;
    std::vector<double*> param_names;
    // One entry per body operation; prepared_body leaves each one empty, and
    // update_gate_operations fills it the first time it reaches each operand and parameter.
    std::vector<Operation> operations;
};

CustomHalvetIRGate::PreparedBody& CustomHalvetIRGate::prepared_body()
{
    // Copies share the pointer, but the bindings prepared are this object's.
    if (!m_prepared || m_prepared->owner != this || m_prepared->operations.size() != m_operations.size() ||
        m_prepared->qubit_names.size() != m_qubit_names.size() ||
        m_prepared->param_names.size() != m_param_names.size()) {
        // Rebuilt when missing, when built by another object, or when the counts of operations or
        // names no longer match the definition. operator[] inserts a default binding for any name
        // not yet bound. For m_param_bindings, a std::map, the pointers taken stay valid as other
        // entries are added.
        m_prepared = std::make_shared<PreparedBody>(PreparedBody{this, {}, {}, {}});
        for (const auto& name : m_qubit_names) {
            m_prepared->qubit_names.push_back(&m_qubit_bindings[name]);
        }
        for (const auto& name : m_param_names) {
            m_prepared->param_names.push_back(&m_param_bindings[name]);
        }
        m_prepared->operations.resize(m_operations.size());
    }
    return *m_prepared;
}

void CustomHalvetIRGate::update_gate_qubit(const std::vector<size_t>& qubits)
{
    // The i-th value goes to the i-th declared qubit name through the cached pointer, so no name
    // is looked up here; a caller passes at most as many qubits as there are names.
    const PreparedBody& prepared = prepared_body();
    for (size_t i = 0; i < qubits.size(); ++i) {
        *prepared.qubit_names[i] = qubits[i];
    }
}

void CustomHalvetIRGate::update_gate_param(const std::vector<double>& params)
{
    // Same positional rule as for qubits: the i-th value is written into the binding of the i-th
    // parameter name.
    const PreparedBody& prepared = prepared_body();
    for (size_t i = 0; i < params.size(); ++i) {
        *prepared.param_names[i] = params[i];
    }
}

void CustomHalvetIRGate::update_gate_operations(std::shared_ptr<const KindTexts> kind_texts)
{
    const char* const source = "CustomHalvetIRGate | update_gate_operations | ";
    PreparedBody& prepared = prepared_body();
    for (size_t o = 0; o < m_operations.size(); ++o) {
        HalvetIRGateOperation& operation = m_operations[o];
        PreparedBody::Operation& ready = prepared.operations[o];
        // Looked up and parsed in the order a first call meets them, so that
        // the first failure is the one it always was.
        for (size_t i = 0; i < operation.m_qubit_names.size(); ++i) {
            // A name is looked up only the first time index i is reached. A throw leaves
            // ready.qubits at that size, so the next call retries the same name.
            if (i == ready.qubits.size()) {
                const std::string& name = operation.m_qubit_names[i];
                const auto binding = m_qubit_bindings.find(name);
                if (binding == m_qubit_bindings.end()) {
                    throw std::runtime_error(std::string(source) + name + " is not a qubit parameter of " + m_name +
                                             " (i.e. Custom gate).\n");
                }
                ready.qubits.push_back(&binding->second);
            }
            // Appends, so each call adds one full set of qubits; clear_resolved_operations empties
            // them before another expansion.
            operation.m_qubits.push_back(*ready.qubits[i]);
        }
        for (size_t i = 0; i < operation.m_param_tokens.size(); ++i) {
            if (i == ready.params.size()) {
                // Each parameter expression is parsed once over the bound tokens. Later calls only
                // re-evaluate it, reading whatever update_gate_param last wrote into the bindings.
                ready.params.push_back(HalvetIRExpressionParser::parseBound(
                    bind_parameters(operation.m_param_tokens[i], m_param_bindings), m_param_bindings, kind_texts));
            }
            const double value = ready.params[i]->getFP();
            // ln 0 gives -inf and sqrt of a negative gives NaN; either one stops the expansion
            // here, and the message names the expression and its value.
            if (!std::isfinite(value)) {
                throw std::runtime_error(std::string(source) + "the parameter " + operation.m_param_exprs[i] + " of " +
                                         operation.m_name + " in " + m_name + " (i.e. Custom gate) is " +
                                         gate_param_value_text(value) + ", not a finite number.\n");
            }
            operation.m_params.push_back(value);
        }
    }
}

void CustomHalvetIRGate::clear_definition()
{
    // The cache goes first, because it points into the bindings cleared below.
    m_prepared.reset();
    m_name.clear();
    m_param_bindings.clear();
    m_param_names.clear();
    m_qubit_bindings.clear();
    m_qubit_names.clear();
    m_operations.clear();
}

void CustomHalvetIRGate::clear_resolved_operations()
{
    // Keeps the definition and the cache; only the values appended by update_gate_operations are
    // removed.
    for (auto& operation : m_operations) {
        operation.m_qubits.clear();
        operation.m_params.clear();
    }
}

void CustomHalvetIRGate::print_custom_gate_info() const
{
    // Reused per thread so its capacity carries over between prints; the whole text then goes to
    // std::cout in one write.
    thread_local std::string text;
    text.clear();
    append_custom_gate_info(text);
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void CustomHalvetIRGate::append_custom_gate_info(std::string& text) const
{
    TextWriter out(text);
    out.put("Custom Gate: ").put(m_name).put('\n');
    // Prints qubit lines, then parameter lines, then operations. Each operation lists its resolved
    // qubits and then its parameter values, each followed by a comma, so an H on qubit 0 prints a
    // tab and then "H 0,".
    for (const auto& [name, qubit] : m_qubit_bindings) {
        out.put("Qbit Params: ").put(name).put('=').put_unsigned(qubit).put('\n');
    }
    for (const auto& [name, value] : m_param_bindings) {
        out.put("Gate Params: ").put(name).put('=').put(in_output_format(value)).put('\n');
    }
    for (const auto& operation : m_operations) {
        out.put("\nGate Operations: \n\t").put(operation.m_name).put(' ');
        for (const size_t qubit : operation.m_qubits) {
            out.put_unsigned(qubit).put(',');
        }
        for (const double value : operation.m_params) {
            out.put(in_output_format(value)).put(',');
        }
    }
    out.put('\n');
}

} // namespace CompilerParser
