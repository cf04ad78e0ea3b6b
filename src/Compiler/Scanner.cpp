#include "Compiler/Scanner.h"

#include <charconv>
#include <cstring>
#include <iostream>

namespace CompilerParser {

namespace {

constexpr size_t chunk_size = 16 * 1024;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_decimal_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_name_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_decimal_digit(c) || c == '_';
}

/// The byte as the messages show it: a signed 8-bit number.
std::string signed_byte(char c)
{
    return std::to_string(static_cast<int>(static_cast<int8_t>(c)));
}

/// Whether `letter`, a blank and a decimal digit follow one another somewhere
/// in `comment`: the marker of a pragma comment (// ... i 0 1).
bool has_pragma_marker(const std::string& comment, char letter)
{
    for (size_t i = 0; i + 2 < comment.size(); ++i) {
        if (comment[i] == letter && comment[i + 1] == ' ' && is_decimal_digit(comment[i + 2])) {
            return true;
        }
    }
    return false;
}

/// Whether a decimal floating text that the conversion found out of range is
/// too large (rather than too small) for a double: the power of ten of its
/// leading nonzero digit, plus its exponent, is positive.
bool exceeds_double_range(const std::string& text)
{
    const size_t exponent_at = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, exponent_at);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t leading = mantissa.find_first_of("123456789");
    if (leading == std::string::npos) {
        return false;
    }
    int64_t magnitude =
        leading < point ? static_cast<int64_t>(point - leading) : -static_cast<int64_t>(leading - point - 1);

    int64_t exponent = 0;
    if (exponent_at != std::string::npos) {
        size_t i = exponent_at + 1;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        constexpr int64_t saturation = int64_t{1} << 40;
        for (; i < text.size() && is_decimal_digit(text[i]) && exponent < saturation; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
        }
        exponent = negative ? -exponent : exponent;
    }
    return magnitude + exponent > 0;
}

} // namespace

Scanner::Scanner(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> call_tree,
                 std::shared_ptr<const KindTexts> kind_texts)
    : m_debug_call_tree(std::move(call_tree)), m_input(std::move(input)), m_kind_texts(std::move(kind_texts))
{
    static const KeywordTable no_keywords;
    m_keywords = &no_keywords;
    if (m_input && m_input->good()) {
        m_source = m_input->rdbuf();
        m_chunk.reset(new char[chunk_size]);
    }
    nextCh();
}

Scanner::~Scanner() = default;

Token Scanner::next()
{
    return startToken();
}

bool Scanner::refill()
{
    if (m_source == nullptr) {
        return false;
    }
    const std::streamsize count = m_source->sgetn(m_chunk.get(), static_cast<std::streamsize>(chunk_size));
    if (count <= 0) {
        m_source = nullptr;
        return false;
    }
    m_pos = m_chunk.get();
    m_end = m_pos + count;
    return true;
}

Token Scanner::startToken() const
{
    Token token;
    token.line = token.endLine = m_line;
    token.column = token.endColumn = m_column;
    return token;
}

void Scanner::markEnd(Token& token) const
{
    token.endLine = m_line;
    token.endColumn = m_column;
}

bool Scanner::isValidDigit(uint8_t base, char c)
{
    switch (base) {
    case 2:
        return c == '0' || c == '1';
    case 8:
        return c >= '0' && c <= '7';
    case 10:
        return is_decimal_digit(c);
    case 16:
        return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default:
        return false;
    }
}

std::optional<uint64_t> Scanner::parseIntegerLiteral(const std::string& digits, uint8_t base)
{
    uint64_t value = 0;
    for (const char c : digits) {
        const uint64_t digit = is_decimal_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        if (value > (UINT64_MAX - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

std::string Scanner::consumeNumberLiteral(uint8_t base)
{
    std::string digits;
    while (isValidDigit(base, m_ch) || m_ch == '_') {
        if (m_ch != '_') {
            digits.push_back(m_ch);
        }
        nextCh();
    }
    return digits;
}

Token Scanner::consumeNumberLiteral()
{
    Token token = startToken();
    uint8_t base = 10;
    bool negative = false;
    if (m_ch == '0') {
        switch (peek()) {
        case 'b':
        case 'B':
            base = 2;
            break;
        case 'x':
        case 'X':
            base = 16;
            break;
        case 'o': // an upper-case O starts a name: 0O17 is 0 followed by O17
            base = 8;
            break;
        default:
            break;
        }
        if (base != 10) {
            nextCh();
            nextCh();
            if (m_ch == '-') {
                error("Negative numbers are only allowed in base 10");
                nextCh();
                negative = true;
            }
        }
    } else if (m_ch == '-') {
        nextCh();
        negative = true;
    }

    const std::string digits = consumeNumberLiteral(base);
    if (m_ch == 'e' || m_ch == 'E' || m_ch == '.') {
        return finishFloatLiteral(std::move(token), base, digits, negative);
    }
    return finishIntegerLiteral(std::move(token), base, digits, negative);
}

Token Scanner::finishIntegerLiteral(Token token, uint8_t base, const std::string& digits, bool negative)
{
    token.kind = Token::IntegerLiteral;
    token.isSigned = negative;
    // The most negative value has no positive counterpart, so the bound
    // depends on the sign.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    const auto magnitude = parseIntegerLiteral(digits, base);
    if (!magnitude || *magnitude > limit) {
        error("Integer literal out of the signed 64-bit range");
    } else {
        token.intValue = static_cast<int64_t>(negative ? 0 - *magnitude : *magnitude);
    }
    token.floatValue = static_cast<double>(token.intValue);
    markEnd(token);
    return token;
}

Token Scanner::finishFloatLiteral(Token token, uint8_t base, std::string text, bool negative)
{
    if (base != 10) {
        error("Float literals are only allowed in base 10");
    }
    if (m_ch == '.') {
        text.push_back('.');
        nextCh();
        text += consumeNumberLiteral(base);
    }
    if (m_ch == 'e' || m_ch == 'E') {
        text.push_back(m_ch);
        nextCh();
        if (m_ch == '+' || m_ch == '-') {
            text.push_back(m_ch);
            nextCh();
        }
        text += consumeNumberLiteral(base);
    }

    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument) {
        error("Unable to parse float literal");
        value = 0.0;
    } else if (result.ec == std::errc::result_out_of_range) {
        // Too small a magnitude is read as the nearest double, zero.
        if (exceeds_double_range(text)) {
            error("Float literal out of the range of a double");
        }
        value = 0.0;
    }
    token.kind = Token::FloatLiteral;
    token.floatValue = negative ? -value : value;
    markEnd(token);
    return token;
}

Token Scanner::consumeName()
{
    Token token = startToken();
    while (is_name_byte(m_ch)) {
        token.text.push_back(m_ch);
        nextCh();
    }
    const auto keyword = m_keywords->find(token.text);
    token.kind = keyword != m_keywords->end() ? keyword->second : Token::Identifier;
    markEnd(token);
    return token;
}

Token Scanner::consumeString()
{
    Token token = startToken();
    if (m_ch != '"' && m_ch != '\'') {
        error("expected `\"` or `'`");
        return token;
    }
    token.kind = Token::StringLiteral;
    const char quote = m_ch;
    nextCh();
    while (!m_at_end && m_ch != quote) {
        token.text.push_back(m_ch);
        nextCh();
    }
    expect(quote);
    markEnd(token);
    return token;
}

bool Scanner::takeIf(char c)
{
    if (m_at_end || m_ch != c) {
        return false;
    }
    nextCh();
    return true;
}

Token::Kind Scanner::punctuationKind()
{
    const char first = m_ch;
    switch (first) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case ':':
    case ';':
    case ',':
    case '.':
    case '@':
    case '=':
    case '!':
    case '%':
    case '^':
    case '~':
    case '/':
    case '+':
    case '-':
    case '&':
    case '|':
    case '*':
    case '<':
    case '>':
        break;
    default:
        return Token::None;
    }
    nextCh();
    switch (first) {
    case '(':
        return Token::LParen;
    case ')':
        return Token::RParen;
    case '[':
        return Token::LBracket;
    case ']':
        return Token::RBracket;
    case '{':
        return Token::LBrace;
    case '}':
        return Token::RBrace;
    case ':':
        return Token::Colon;
    case ';':
        return Token::Semicolon;
    case ',':
        return Token::Comma;
    case '.':
        return Token::Dot;
    case '@':
        return Token::At;
    case '=':
        return takeIf('=') ? Token::EqualsEquals : Token::Equals;
    case '!':
        return takeIf('=') ? Token::ExclamationPointEquals : Token::ExclamationPoint;
    case '%':
        return takeIf('=') ? Token::PercentEquals : Token::Percent;
    case '^':
        return takeIf('=') ? Token::CaretEquals : Token::Caret;
    case '~':
        return takeIf('=') ? Token::TildeEquals : Token::Tilde;
    case '/':
        return takeIf('=') ? Token::SlashEquals : Token::Slash;
    case '+':
        return takeIf('+') ? Token::PlusPlus : takeIf('=') ? Token::PlusEquals : Token::Plus;
    case '-':
        return takeIf('=') ? Token::MinusEquals : takeIf('>') ? Token::Arrow : Token::Minus;
    case '&':
        return takeIf('&') ? Token::AmpersandAmpersand : takeIf('=') ? Token::AmpersandEquals : Token::Ampersand;
    case '|':
        return takeIf('|') ? Token::PipePipe : takeIf('=') ? Token::PipeEquals : Token::Pipe;
    case '*':
        if (takeIf('*')) {
            return takeIf('=') ? Token::AsteriskAsteriskEquals : Token::AsteriskAsterisk;
        }
        return takeIf('=') ? Token::AsteriskEquals : Token::Asterisk;
    case '<':
        if (takeIf('<')) {
            return takeIf('=') ? Token::LessLessEquals : Token::LessLess;
        }
        return takeIf('=') ? Token::LessEquals : Token::Less;
    default: // '>'
        if (takeIf('>')) {
            return takeIf('=') ? Token::GreaterGreaterEquals : Token::GreaterGreater;
        }
        return takeIf('=') ? Token::GreaterEquals : Token::Greater;
    }
}

Token Scanner::consumeSpecialChars()
{
    Token token = startToken();
    if (m_at_end) {
        token.kind = Token::EndOfFile;
        return token;
    }
    token.kind = punctuationKind();
    if (token.kind == Token::None) {
        // A NUL byte inside the text lands here too: only the real end of the
        // input ends it.
        error("Unknown character '" + signed_byte(m_ch) + "'");
        nextCh();
    }
    markEnd(token);
    return token;
}

std::optional<Token> Scanner::consumeWhitespaceAndComments()
{
    for (;;) {
        while (!m_at_end && is_blank(m_ch)) {
            nextCh();
        }
        if (m_at_end || m_ch != '/') {
            return std::nullopt;
        }
        const int after = peek();
        if (after == '/') {
            if (auto pragma = consumeLineComment()) {
                return pragma;
            }
        } else if (after == '*') {
            skipBlockComment();
        } else {
            return std::nullopt;
        }
    }
}

std::optional<Token> Scanner::consumeLineComment()
{
    Token token = startToken();
    m_comment.clear();
    while (!m_at_end && m_ch != '\n') {
        m_comment.push_back(m_ch);
        // The rest of the line within the chunk at hand goes in one step; no
        // line feed in it means the line and its columns only move on.
        const auto* line_feed = static_cast<const char*>(std::memchr(m_pos, '\n', static_cast<size_t>(m_end - m_pos)));
        const char* stop = line_feed != nullptr ? line_feed : m_end;
        m_comment.append(m_pos, stop);
        m_column += static_cast<size_t>(stop - m_pos);
        m_pos = stop;
        nextCh();
    }
    if (!m_at_end) {
        nextCh(); // the line feed
    }

    if (has_pragma_marker(m_comment, 'i')) {
        token.kind = Token::PragmaI;
    } else if (has_pragma_marker(m_comment, 'o')) {
        token.kind = Token::PragmaO;
    } else {
        return std::nullopt;
    }
    token.text = m_comment;
    markEnd(token);
    return token;
}

void Scanner::skipBlockComment()
{
    nextCh(); // the "/"; the "*" of the opening pair never closes the comment
    do {
        nextCh();
    } while (!m_at_end && !(m_ch == '*' && peek() == '/'));
    expect('*');
    expect('/');
}

void Scanner::error(const std::string& message)
{
    std::cerr << "Error at line " << m_line << ", column " << m_column << ": " << message << '\n';
    if (!m_first_error) {
        m_first_error = LexicalError{message, m_line, m_column};
    }
}

void Scanner::expect(char c)
{
    if (takeIf(c)) {
        return;
    }
    // At the end of the input there is no byte to show.
    const std::string found = m_at_end ? std::string() : std::string(1, m_ch);
    error("Expected '" + signed_byte(c) + "', got '" + found + "'");
}

} // namespace CompilerParser
