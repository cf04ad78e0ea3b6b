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

} // namespace CompilerHalvetIR
