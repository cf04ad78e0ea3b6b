/*
 * Builds the table that maps each token kind to its display text, such as the text error reports
 * show for the current token. prepare_token_class first lets Token fill its general texts into the
 * helper's table, then writes the HalvetIR texts over them. make_kind_texts runs this on a fresh
 * table and returns it read-only. That table is the one scanners and parsers take as their
 * kind_texts parameter.
 */
#include "Compiler/HalvetIRTokenHelper.h"

namespace CompilerHalvetIR {

namespace {

using CompilerParser::Token;

// The kind texts differ from the keyword spellings in three places: "RPhi"
// (also spelled "RPHI"), "MEASURE_KEY" (spelled "MEASURE") and
// "Integer_Literal" (spelled "IntegerLiteral").
constexpr Token::KindText halvetir_texts[] = {
    {Token::None, "None"},
    {Token::StringLiteral, "StringLiteral"},
    {Token::IntegerLiteral, "Integer_Literal"},
    {Token::FloatLiteral, "FloatLiteral"},
    {Token::HALVETIR_KEY, "halvetir"},
    {Token::INCLUDE_KEY, "include"},
    {Token::PI_KEY, "PI"},
    {Token::QINIT_KEY, "QINIT"},
    {Token::CREG_KEY, "CREG"},
    {Token::Q_KEY, "q"},
    {Token::C_KEY, "c"},
    {Token::BARRIER_KEY, "BARRIER"},
    {Token::QGATE_KEY, "QGATE"},
    {Token::ENDQGATE_KEY, "ENDQGATE"},
    {Token::ECHO_KEY, "ECHO"},
    {Token::H_KEY, "H"},
    {Token::X_KEY, "X"},
    {Token::NOT_KEY, "NOT"},
    {Token::P_KEY, "P"},
    {Token::T_KEY, "T"},
    {Token::S_KEY, "S"},
    {Token::Y_KEY, "Y"},
    {Token::Z_KEY, "Z"},
    {Token::X1_KEY, "X1"},
    {Token::Y1_KEY, "Y1"},
    {Token::Z1_KEY, "Z1"},
    {Token::I_KEY, "I"},
    {Token::U2_KEY, "U2"},
    {Token::RPHI_KEY, "RPhi"},
    {Token::U3_KEY, "U3"},
    {Token::U4_KEY, "U4"},
    {Token::RX_KEY, "RX"},
    {Token::RY_KEY, "RY"},
    {Token::RZ_KEY, "RZ"},
    {Token::CRX_KEY, "CRX"},
    {Token::CRY_KEY, "CRY"},
    {Token::CRZ_KEY, "CRZ"},
    {Token::U1_KEY, "U1"},
    {Token::CNOT_KEY, "CNOT"},
    {Token::CZ_KEY, "CZ"},
    {Token::CU_KEY, "CU"},
    {Token::ISWAP_KEY, "ISWAP"},
    {Token::SQISWAP_KEY, "SQISWAP"},
    {Token::SWAP_KEY, "SWAP"},
    {Token::ISWAPTHETA_KEY, "ISWAPTHETA"},
    {Token::CR_KEY, "CR"},
    {Token::CP_KEY, "CP"},
    {Token::RXX_KEY, "RXX"},
    {Token::RYY_KEY, "RYY"},
    {Token::RZZ_KEY, "RZZ"},
    {Token::RZX_KEY, "RZX"},
    {Token::IDLE_KEY, "IDLE"},
    {Token::TOFFOLI_KEY, "TOFFOLI"},
    {Token::DAGGER_KEY, "DAGGER"},
    {Token::ENDDAGGER_KEY, "ENDDAGGER"},
    {Token::CONTROL_KEY, "CONTROL"},
    {Token::ENDCONTROL_KEY, "ENDCONTROL"},
    {Token::QIF_KEY, "QIF"},
    {Token::QELSEIF_KEY, "QELSEIF"},
    {Token::QELSE_KEY, "QELSE"},
    {Token::QENDIF_KEY, "QENDIF"},
    {Token::QWHILE_KEY, "QWHILE"},
    {Token::QENDWHILE_KEY, "QENDWHILE"},
    {Token::MEASURE_KEY, "MEASURE_KEY"},
    {Token::RESET_KEY, "RESET"},
    {Token::REALEXP_KEY, "REALEXP"},
    {Token::LINE_COMMENT_KEY, "//"},
    {Token::BLOCK_COMMENT_OPEN_KEY, "/*"},
    {Token::BLOCK_COMMENT_CLOSE_KEY, "*/"},
};

} // namespace

void HalvetIRTokenHelper::prepare_token_class()
{
    // The general texts go in first so that the loop below has the last word for every kind it
    // lists. In the other order, the HalvetIR texts could be overwritten.
    Token::init_kind2string(m_kind_texts);
    // This is plain assignment: a kind listed twice keeps the later text. A kind not listed keeps
    // the general text.
    for (const auto& entry : halvetir_texts) {
        (*m_kind_texts)[entry.kind] = entry.text;
    }
}

std::shared_ptr<const HalvetIRTokenHelper::KindTexts> HalvetIRTokenHelper::make_kind_texts()
{
    // The helper works on a new, empty table, so tables made by separate calls share nothing.
    HalvetIRTokenHelper helper(std::make_shared<KindTexts>());
    helper.prepare_token_class();
    // The result is a shared pointer, so the table stays alive after the local helper is gone.
    return helper.kind_texts();
}

} // namespace CompilerHalvetIR
