#include "Compiler/Token.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace CompilerParser {

namespace {

constexpr Token::KindText punctuation_texts[] = {
    {Token::LBracket, "["},
    {Token::RBracket, "]"},
    {Token::LBrace, "{"},
    {Token::RBrace, "}"},
    {Token::LParen, "("},
    {Token::RParen, ")"},
    {Token::Colon, ":"},
    {Token::Semicolon, ";"},
    {Token::EndOfFile, "EOF"},
    {Token::Dot, "."},
    {Token::Comma, ","},
    {Token::Equals, "="},
    {Token::Arrow, "->"},
    {Token::Plus, "+"},
    {Token::PlusPlus, "++"},
    {Token::Minus, "-"},
    {Token::Asterisk, "*"},
    {Token::AsteriskAsterisk, "**"},
    {Token::Slash, "/"},
    {Token::Percent, "%"},
    {Token::Pipe, "|"},
    {Token::PipePipe, "||"},
    {Token::Ampersand, "&"},
    {Token::AmpersandAmpersand, "&&"},
    {Token::Caret, "^"},
    {Token::At, "@"},
    {Token::Tilde, "~"},
    {Token::ExclamationPoint, "!"},
    {Token::EqualsEquals, "=="},
    {Token::ExclamationPointEquals, "!="},
    {Token::PlusEquals, "+="},
    {Token::MinusEquals, "-="},
    {Token::AsteriskEquals, "*="},
    {Token::SlashEquals, "/="},
    {Token::AmpersandEquals, "&="},
    {Token::PipeEquals, "|="},
    {Token::TildeEquals, "~="},
    {Token::CaretEquals, "^="},
    {Token::LessLessEquals, "<<="},
    {Token::GreaterGreaterEquals, ">>="},
    {Token::PercentEquals, "%="},
    {Token::AsteriskAsteriskEquals, "**="},
    {Token::Less, "<"},
    {Token::LessEquals, "<="},
    {Token::Greater, ">"},
    {Token::GreaterEquals, ">="},
    {Token::LessLess, "<<"},
    {Token::GreaterGreater, ">>"},
    {Token::DoubleQuote, "\""},
    {Token::SingleQuote, "'"},
    {Token::Backslash, "\\"},
    {Token::Identifier, "Identifier"},
};

} // namespace

void Token::init_kind2string(const std::shared_ptr<KindTexts>& table)
{
    // Existing entries for these kinds are overwritten and other entries stay. The table must not
    // be null.
    for (const auto& entry : punctuation_texts) {
        (*table)[entry.kind] = entry.text;
    }
}

std::string Token::kindToString(Kind kind, const std::shared_ptr<const KindTexts>& table)
{
    // A missing kind throws a runtime_error naming the kind's integer value. Callers that want a
    // fallback, as token_description does, test the table before calling.
    const auto found = table->find(kind);
    if (found != table->end()) {
        return found->second;
    }
    std::cout << "int(Kind::FloatLiteral):" << static_cast<int>(FloatLiteral) << '\n';
    throw std::runtime_error("Error: CompilerParser::Token::kindToString | The kind is without string. "
                             "The kind's enum val is " +
                             std::to_string(static_cast<int>(kind)));
}

std::string Token::toString(const std::shared_ptr<const KindTexts>& table) const
{
    // The lookup comes first, so an unknown kind throws before any value is shown. An Identifier q
    // shows as "Identifier (q)", a string gets quotes around its text, and a float goes through an
    // ostringstream with its default precision.
    std::string rendered = kindToString(kind, table);
    switch (kind) {
    case Identifier:
    case PragmaI:
    case PragmaO:
        return rendered + " (" + text + ")";
    case StringLiteral:
        return rendered + " (\"" + text + "\")";
    case IntegerLiteral:
        return rendered + " (" + std::to_string(intValue) + ")";
    case FloatLiteral: {
        std::ostringstream value;
        value << floatValue;
        return rendered + " (" + value.str() + ")";
    }
    default:
        return rendered;
    }
}

} // namespace CompilerParser
