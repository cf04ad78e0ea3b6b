#include "Compiler/HalvetIRScanner.h"

namespace CompilerHalvetIR {

namespace {

using CompilerParser::Token;

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_decimal_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Spellings differ from the kind texts in four places: "RPHI" is a second
// spelling of "RPhi", "MEASURE" makes "MEASURE_KEY", and "IntegerLiteral" and
// "FloatLiteral" make the literal kinds (with value 0). The comment markers
// can never be read as names; they are listed for completeness.
const CompilerParser::KeywordTable& halvetir_keywords()
{
    static const CompilerParser::KeywordTable keywords = {
        {"halvetir", Token::HALVETIR_KEY},
        {"include", Token::INCLUDE_KEY},
        {"PI", Token::PI_KEY},
        {"QINIT", Token::QINIT_KEY},
        {"CREG", Token::CREG_KEY},
        {"q", Token::Q_KEY},
        {"c", Token::C_KEY},
        {"BARRIER", Token::BARRIER_KEY},
        {"QGATE", Token::QGATE_KEY},
        {"ENDQGATE", Token::ENDQGATE_KEY},
        {"ECHO", Token::ECHO_KEY},
        {"H", Token::H_KEY},
        {"X", Token::X_KEY},
        {"NOT", Token::NOT_KEY},
        {"T", Token::T_KEY},
        {"S", Token::S_KEY},
        {"Y", Token::Y_KEY},
        {"Z", Token::Z_KEY},
        {"X1", Token::X1_KEY},
        {"Y1", Token::Y1_KEY},
        {"Z1", Token::Z1_KEY},
        {"I", Token::I_KEY},
        {"P", Token::P_KEY},
        {"U2", Token::U2_KEY},
        {"RPhi", Token::RPHI_KEY},
        {"RPHI", Token::RPHI_KEY},
        {"U3", Token::U3_KEY},
        {"U4", Token::U4_KEY},
        {"RX", Token::RX_KEY},
        {"RY", Token::RY_KEY},
        {"RZ", Token::RZ_KEY},
        {"CRX", Token::CRX_KEY},
        {"CRY", Token::CRY_KEY},
        {"CRZ", Token::CRZ_KEY},
        {"U1", Token::U1_KEY},
        {"CNOT", Token::CNOT_KEY},
        {"CZ", Token::CZ_KEY},
        {"CU", Token::CU_KEY},
        {"ISWAP", Token::ISWAP_KEY},
        {"SQISWAP", Token::SQISWAP_KEY},
        {"SWAP", Token::SWAP_KEY},
        {"ISWAPTHETA", Token::ISWAPTHETA_KEY},
        {"CR", Token::CR_KEY},
        {"TOFFOLI", Token::TOFFOLI_KEY},
        {"CP", Token::CP_KEY},
        {"IDLE", Token::IDLE_KEY},
        {"RXX", Token::RXX_KEY},
        {"RYY", Token::RYY_KEY},
        {"RZZ", Token::RZZ_KEY},
        {"RZX", Token::RZX_KEY},
        {"DAGGER", Token::DAGGER_KEY},
        {"ENDDAGGER", Token::ENDDAGGER_KEY},
        {"CONTROL", Token::CONTROL_KEY},
        {"ENDCONTROL", Token::ENDCONTROL_KEY},
        {"QIF", Token::QIF_KEY},
        {"QELSEIF", Token::QELSEIF_KEY},
        {"QELSE", Token::QELSE_KEY},
        {"QENDIF", Token::QENDIF_KEY},
        {"QWHILE", Token::QWHILE_KEY},
        {"QENDWHILE", Token::QENDWHILE_KEY},
        {"MEASURE", Token::MEASURE_KEY},
        {"RESET", Token::RESET_KEY},
        {"IntegerLiteral", Token::IntegerLiteral},
        {"FloatLiteral", Token::FloatLiteral},
        {"REALEXP", Token::REALEXP_KEY},
        {"//", Token::LINE_COMMENT_KEY},
        {"/*", Token::BLOCK_COMMENT_OPEN_KEY},
        {"*/", Token::BLOCK_COMMENT_CLOSE_KEY},
    };
    return keywords;
}

/// Reads the text `expected` at `p`.
bool take(const char*& p, const char* end, const char* expected)
{
    for (; *expected != 0; ++expected, ++p) {
        if (p == end || *p != *expected) {
            return false;
        }
    }
    return true;
}

const char* skip_digits(const char* p, const char* end)
{
    while (p != end && is_decimal_digit(*p)) {
        ++p;
    }
    return p;
}

/// The digits at `p` as an integer literal holds them, for runs short
/// enough that they cannot leave the signed 64-bit range.
bool take_integer(const char*& p, const char* end, uint64_t& value)
{
    constexpr std::ptrdiff_t longest = 18;
    const char* const digits = p;
    p = skip_digits(p, end);
    if (p == digits || p - digits > longest) {
        return false;
    }
    value = 0;
    for (const char* d = digits; d != p; ++d) {
        value = value * 10 + static_cast<uint64_t>(*d - '0');
    }
    return true;
}

/// A parameter value at `p` as its literal token holds it: a floating
/// literal's value, or an integer literal's as a double.
bool take_value(const char*& p, const char* end, double& value)
{
    const bool negative = p != end && *p == '-';
    const char* const digits = p + (negative ? 1 : 0);
    const char* q = digits;
    uint64_t whole = 0;
    // Up to 15 digits an integer literal's double is exact.
    if (!take_integer(q, end, whole) || q - digits > 15) {
        return false;
    }
    if (q == end || *q != '.') {
        value = static_cast<double>(negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole));
        p = q;
        return true;
    }
    q = skip_digits(q + 1, end);
    const CompilerParser::Scanner::FloatReading reading = CompilerParser::Scanner::read_float(digits, q);
    if (reading.problem != nullptr) {
        return false;
    }
    value = negative ? -reading.value : reading.value;
    p = q;
    return true;
}

} // namespace

HalvetIRScanner::HalvetIRScanner(std::shared_ptr<DebugCallTree> call_tree, std::shared_ptr<std::istream> input,
                                 std::shared_ptr<const KindTexts> kind_texts)
    : Scanner(std::move(input), std::move(call_tree), std::move(kind_texts))
{
    prepare_scanner_class();
}

void HalvetIRScanner::prepare_scanner_class()
{
    useKeywords(halvetir_keywords());
}

void HalvetIRScanner::nextInto(Token& token)
{
    // Most tokens follow one blank or line feed: skipped here without a call.
    if (m_ch == ' ' || m_ch == '\n') {
        nextCh();
    }
    if (m_ch == ' ' || m_ch == '\n' || m_ch == '\t' || m_ch == '\r' || m_ch == '/') {
        if (consumeWhitespaceAndComments(token)) {
            return;
        }
    }
    const char ch = m_ch;
    if (is_letter(ch) || ch == '_') {
        consumeName(token);
    } else if (is_decimal_digit(ch) || ((ch == '.' || ch == '-') && is_decimal_digit(peek()))) {
        consumeNumberLiteral(token);
    } else if (ch == '"' || ch == '\'') {
        consumeString(token);
    } else {
        consumeSpecialChars(token);
    }
}

bool HalvetIRScanner::readPlainOperands(std::vector<size_t>& qubits, std::vector<double>& params)
{
    const char* p = chunkBegin();
    const char* const end = chunkEnd();
    for (size_t i = 0; i < qubits.size(); ++i) {
        uint64_t index = 0;
        if ((i > 0 && !take(p, end, ",q")) || !take(p, end, "[") || !take_integer(p, end, index) ||
            !take(p, end, "]")) {
            return false;
        }
        qubits[i] = index;
    }
    if (!params.empty() && !take(p, end, ",(")) {
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if ((i > 0 && !take(p, end, ",")) || !take_value(p, end, params[i])) {
            return false;
        }
    }
    if (!params.empty() && !take(p, end, ")")) {
        return false;
    }
    // The byte after the operands must be in this chunk too, so that it can
    // become current without reading on.
    if (p == end) {
        return false;
    }
    advanceWithinLine(p);
    return true;
}

} // namespace CompilerHalvetIR
