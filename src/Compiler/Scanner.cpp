#include "Compiler/Scanner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iostream>

#include "Utils/DecimalReading.h"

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

/// The bytes of names, by value: every byte of a name is tested.
constexpr auto name_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return table;
}();

bool is_name_byte(char c)
{
    return name_bytes[static_cast<unsigned char>(c)];
}

/// The byte as the messages show it: a signed 8-bit number.
std::string signed_byte(char c)
{
    return std::to_string(static_cast<int>(static_cast<int8_t>(c)));
}

/// The pragma a line comment makes: PragmaI when "i", a blank and a decimal
/// digit follow one another somewhere in it (// q i 0 1), else PragmaO for
/// "o" in their place, else None.
Token::Kind pragma_kind(const std::string& comment)
{
    bool has_o = false;
    const char* const begin = comment.data();
    const char* const end = begin + comment.size();
    for (const char* blank = begin;
         (blank = static_cast<const char*>(std::memchr(blank, ' ', static_cast<size_t>(end - blank)))); ++blank) {
        // A blank at either end of the comment, or one not followed by a digit, cannot match.
        if (blank == begin || blank + 1 == end || !is_decimal_digit(blank[1])) {
            continue;
        }
        if (blank[-1] == 'i') {
            return Token::PragmaI;
        }
        has_o = has_o || blank[-1] == 'o';
    }
    return has_o ? Token::PragmaO : Token::None;
}

bool is_base_prefix(char c)
{
    return c == 'b' || c == 'B' || c == 'x' || c == 'X' || c == 'o';
}

const char* skip_decimal_digits(const char* p, const char* end)
{
    while (p != end && is_decimal_digit(*p)) {
        ++p;
    }
    return p;
}

/// The value of the digits in [begin, end) of `base`; empty when it exceeds 64 bits.
std::optional<uint64_t> parse_digits(const char* begin, const char* end, uint64_t base)
{
    uint64_t value = 0;
    for (const char* p = begin; p != end; ++p) {
        // Letters are folded to lower case by OR-ing 0x20, so in base 16 "fF" reads as 15 * 16 +
        // 15 = 255. Callers pass only digits valid for the base. The 20 digits of
        // 18446744073709551616 overflow on the last add and give nullopt.
        const uint64_t digit = is_decimal_digit(*p) ? *p - '0' : (*p | 0x20) - 'a' + 10;
        if (__builtin_mul_overflow(value, base, &value) || __builtin_add_overflow(value, digit, &value)) {
            return std::nullopt;
        }
    }
    return value;
}

} // namespace

Scanner::FloatReading Scanner::read_float(const char* begin, const char* end)
{
    FloatReading reading;
    const auto result = Utils::read_nearest_double(begin, end, reading.value);
    // On either handled failure the value is zeroed and a message is set, which fillFloat reports.
    if (result.ec == std::errc::invalid_argument) {
        reading.value = 0.0;
        reading.problem = "Unable to parse float literal";
    } else if (result.ec == std::errc::result_out_of_range) {
        reading.value = 0.0;
        reading.problem = "Float literal out of the range of a double";
    }
    return reading;
}

Scanner::Scanner(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> call_tree,
                 std::shared_ptr<const KindTexts> kind_texts)
    : m_debug_call_tree(std::move(call_tree)), m_input(std::move(input)), m_kind_texts(std::move(kind_texts))
{
    // With this empty table consumeName finds no keyword, so every name reads as an Identifier.
    static const KeywordTable no_keywords;
    m_keywords = &no_keywords;
    // Without a usable stream, m_source stays null and no chunk is allocated, so refill returns
    // false at once.
    if (m_input && m_input->good()) {
        m_source = m_input->rdbuf();
        m_chunk.reset(new char[chunk_size]);
    }
    settleCurrent();
}

Scanner::~Scanner() = default;

void Scanner::nextInto(Token& token)
{
    startToken(token);
}

bool Scanner::refill()
{
    if (m_source == nullptr) {
        return false;
    }
    // Unread bytes move to the front so a token split across chunks stays contiguous. With 100
    // bytes kept, up to 16,284 new bytes follow them. A read of zero bytes or fewer clears
    // m_source for good, yet m_end still covers the kept bytes.
    const auto kept = static_cast<size_t>(m_end - m_cur);
    if (kept > 0) {
        std::memmove(m_chunk.get(), m_cur, kept);
    }
    const std::streamsize count =
        m_source->sgetn(m_chunk.get() + kept, static_cast<std::streamsize>(chunk_size - kept));
    m_cur = m_chunk.get();
    m_end = m_cur + kept + (count > 0 ? count : 0);
    if (count <= 0) {
        m_source = nullptr;
        return false;
    }
    return true;
}

void Scanner::advanceWithinLine(const char* next)
{
    m_column += static_cast<size_t>(next - m_cur);
    m_cur = next;
    settleCurrent();
}

void Scanner::advanceAcrossLines(const char* next)
{
    // The current byte has been counted already; count the ones after it.
    const char* skipped = m_cur + 1;
    const auto* last_line_feed =
        skipped < next ? static_cast<const char*>(memrchr(skipped, '\n', static_cast<size_t>(next - skipped)))
                       : nullptr;
    if (last_line_feed == nullptr) {
        advanceWithinLine(next);
        return;
    }
    // Say m_cur is on '*' at offset 0, a line feed sits at 1 and next is at 3. Then one line is
    // added and the column becomes 3 - 1 = 2, counting the byte after the line feed as column 1.
    m_line += static_cast<size_t>(std::count(skipped, next, '\n'));
    m_column = static_cast<size_t>(next - last_line_feed);
    m_cur = next;
    settleCurrent();
}

void Scanner::startToken(Token& token) const
{
    // Every field is reset, so a reused Token carries nothing from the last one. Start and end
    // both sit at the current position until markEnd.
    token.kind = Token::None;
    token.line = token.endLine = m_line;
    token.column = token.endColumn = m_column;
    token.intValue = 0;
    token.floatValue = 0.0;
    token.isSigned = false;
    token.text.clear();
}

void Scanner::markEnd(Token& token) const
{
    token.endLine = m_line;
    token.endColumn = m_column;
}

bool Scanner::isValidDigit(uint8_t base, char c)
{
    // Any base other than 2, 8, 10 and 16 accepts no digit.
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
    return parse_digits(digits.data(), digits.data() + digits.size(), base);
}

template <typename Belongs> void Scanner::takeRun(Belongs belongs, std::string& out)
{
    // The inner loop stops at the end of the bytes at hand. The outer test then checks m_ch again
    // after the advance, so a run that goes on past them is taken in further steps.
    while (!m_at_end && belongs(m_ch)) {
        // The whole run within the chunk at hand goes in one step.
        const char* stop = m_cur + 1;
        while (stop != m_end && belongs(*stop)) {
            ++stop;
        }
        out.append(m_cur, static_cast<size_t>(stop - m_cur));
        advanceWithinLine(stop);
    }
}

std::string Scanner::consumeNumberLiteral(uint8_t base)
{
    std::string digits;
    switch (base) {
    case 10:
        takeRun([](char c) { return is_decimal_digit(c) || c == '_'; }, digits);
        break;
    case 16:
        takeRun([](char c) { return isValidDigit(16, c) || c == '_'; }, digits);
        break;
    default:
        takeRun([base](char c) { return isValidDigit(base, c) || c == '_'; }, digits);
        break;
    }
    // Underscores act as separators within the run and are stripped here, so "1_000" gives "1000".
    digits.erase(std::remove(digits.begin(), digits.end(), '_'), digits.end());
    return digits;
}

void Scanner::consumeNumberLiteral(Token& token)
{
    startToken(token);
    // The fast path takes a common literal lying wholly inside the chunk. Anything it declines is
    // read here byte by byte from the same start.
    if (consumePlainDecimal(token)) {
        return;
    }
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
        // The "0" and the base letter are both skipped. A minus after the prefix, as in 0x-5, is
        // reported but still read, so scanning goes on with a negated value.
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

    std::string text = consumeNumberLiteral(base);
    // Without a fraction or exponent the text is an integer, so "0x1F" gives 31.
    if (m_ch != 'e' && m_ch != 'E' && m_ch != '.') {
        fillInteger(token, parseIntegerLiteral(text, base), negative);
        return;
    }
    // The error is only recorded, and the digits after "." or "e" are still read in the literal's
    // base.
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
    // The text reaching read_float has its separators removed, so "1_0.5e-3" arrives as "10.5e-3".
    fillFloat(token, read_float(text.data(), text.data() + text.size()), negative);
}

bool Scanner::consumePlainDecimal(Token& token)
{
    if (m_at_end) {
        return false;
    }
    const char* p = m_cur;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    // Literals with a "0x", "0b" or "0o" prefix go to the general path.
    if (p != m_end && *p == '0' && p + 1 != m_end && is_base_prefix(p[1])) {
        return false;
    }
    const char* const digits_begin = p;
    p = skip_decimal_digits(p, m_end);
    const char* const digits_end = p;
    bool floating = false;
    if (p != m_end && *p == '.') {
        floating = true;
        p = skip_decimal_digits(p + 1, m_end);
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
        floating = true;
        ++p;
        if (p != m_end && (*p == '+' || *p == '-')) {
            ++p;
        }
        p = skip_decimal_digits(p, m_end);
    }
    // A literal that may go on in the next chunk, or has separators, takes
    // the general road.
    if (p == m_end || *p == '_') {
        return false;
    }
    // The value is read before advancing, while the pointers still address this literal's bytes in
    // the chunk.
    if (floating) {
        const FloatReading reading = read_float(digits_begin, p);
        advanceWithinLine(p);
        fillFloat(token, reading, negative);
    } else {
        const auto magnitude = parse_digits(digits_begin, digits_end, 10);
        advanceWithinLine(p);
        fillInteger(token, magnitude, negative);
    }
    return true;
}

void Scanner::fillInteger(Token& token, std::optional<uint64_t> magnitude, bool negative)
{
    token.kind = Token::IntegerLiteral;
    token.isSigned = negative;
    // The most negative value has no positive counterpart, so the bound
    // depends on the sign.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    // In unsigned arithmetic, 0 minus a magnitude of 2^63 wraps to the bit pattern of INT64_MIN,
    // so "-9223372036854775808" is accepted and "9223372036854775808" is not. On failure intValue
    // keeps the 0 set by startToken, and floatValue mirrors intValue either way.
    if (!magnitude || *magnitude > limit) {
        error("Integer literal out of the signed 64-bit range");
    } else {
        token.intValue = static_cast<int64_t>(negative ? 0 - *magnitude : *magnitude);
    }
    token.floatValue = static_cast<double>(token.intValue);
    markEnd(token);
}

void Scanner::fillFloat(Token& token, const FloatReading& reading, bool negative)
{
    // A problem is recorded, but the token still becomes a FloatLiteral holding the zeroed value.
    if (reading.problem != nullptr) {
        error(reading.problem);
    }
    token.kind = Token::FloatLiteral;
    token.floatValue = negative ? -reading.value : reading.value;
    markEnd(token);
}

void Scanner::consumeName(Token& token)
{
    startToken(token);
    // A name is the longest run of letters, digits and underscores.
    takeRun(is_name_byte, token.text);
    const Token::Kind* keyword = m_keywords->find(token.text);
    token.kind = keyword != nullptr ? *keyword : Token::Identifier;
    markEnd(token);
}

void Scanner::consumeString(Token& token)
{
    startToken(token);
    // Either quote opens a string and only the same quote closes it. The bytes between are kept as
    // they are, line feeds included. At end of input the closing expect records an error.
    if (m_ch != '"' && m_ch != '\'') {
        error("expected `\"` or `'`");
        return;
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
}

bool Scanner::takeIf(char c)
{
    if (m_at_end || m_ch != c) {
        return false;
    }
    nextCh();
    return true;
}

Token::Kind Scanner::after(Token::Kind kind)
{
    nextCh();
    return kind;
}

Token::Kind Scanner::punctuationKind()
{
    // Every case consumes its first byte, then the longest continuation.
    switch (m_ch) {
    case '(':
        return after(Token::LParen);
    case ')':
        return after(Token::RParen);
    case '[':
        return after(Token::LBracket);
    case ']':
        return after(Token::RBracket);
    case '{':
        return after(Token::LBrace);
    case '}':
        return after(Token::RBrace);
    case ':':
        return after(Token::Colon);
    case ';':
        return after(Token::Semicolon);
    case ',':
        return after(Token::Comma);
    case '.':
        return after(Token::Dot);
    case '@':
        return after(Token::At);
    case '=':
        nextCh();
        return takeIf('=') ? Token::EqualsEquals : Token::Equals;
    case '!':
        nextCh();
        return takeIf('=') ? Token::ExclamationPointEquals : Token::ExclamationPoint;
    case '%':
        nextCh();
        return takeIf('=') ? Token::PercentEquals : Token::Percent;
    case '^':
        nextCh();
        return takeIf('=') ? Token::CaretEquals : Token::Caret;
    case '~':
        nextCh();
        return takeIf('=') ? Token::TildeEquals : Token::Tilde;
    case '/':
        nextCh();
        return takeIf('=') ? Token::SlashEquals : Token::Slash;
    case '+':
        nextCh();
        return takeIf('+') ? Token::PlusPlus : takeIf('=') ? Token::PlusEquals : Token::Plus;
    case '-':
        nextCh();
        // Continuations are tried in order. After '-', "=" is tried before ">", so both "-=" and
        // "->" are found, and "**=" takes three bytes through the nested takeIf.
        return takeIf('=') ? Token::MinusEquals : takeIf('>') ? Token::Arrow : Token::Minus;
    case '&':
        nextCh();
        return takeIf('&') ? Token::AmpersandAmpersand : takeIf('=') ? Token::AmpersandEquals : Token::Ampersand;
    case '|':
        nextCh();
        return takeIf('|') ? Token::PipePipe : takeIf('=') ? Token::PipeEquals : Token::Pipe;
    case '*':
        nextCh();
        if (takeIf('*')) {
            return takeIf('=') ? Token::AsteriskAsteriskEquals : Token::AsteriskAsterisk;
        }
        return takeIf('=') ? Token::AsteriskEquals : Token::Asterisk;
    case '<':
        nextCh();
        if (takeIf('<')) {
            return takeIf('=') ? Token::LessLessEquals : Token::LessLess;
        }
        return takeIf('=') ? Token::LessEquals : Token::Less;
    case '>':
        nextCh();
        if (takeIf('>')) {
            return takeIf('=') ? Token::GreaterGreaterEquals : Token::GreaterGreater;
        }
        return takeIf('=') ? Token::GreaterEquals : Token::Greater;
    default:
        return Token::None; // nothing consumed
    }
}

void Scanner::consumeSpecialChars(Token& token)
{
    startToken(token);
    // The EndOfFile token starts and ends at the final position.
    if (m_at_end) {
        token.kind = Token::EndOfFile;
        return;
    }
    token.kind = punctuationKind();
    if (token.kind == Token::None) {
        // A NUL byte inside the text lands here too: only the real end of the
        // input ends it.
        error("Unknown character '" + signed_byte(m_ch) + "'");
        // The unknown byte is skipped so scanning can go on, and the token keeps kind None.
        nextCh();
    }
    markEnd(token);
}

bool Scanner::consumeWhitespaceAndComments(Token& pragma)
{
    for (;;) {
        while (!m_at_end && is_blank(m_ch)) {
            nextCh();
        }
        if (m_at_end || m_ch != '/') {
            return false;
        }
        const int after = peek();
        if (after == '/') {
            if (consumeLineComment(pragma)) {
                return true;
            }
        } else if (after == '*') {
            skipBlockComment();
        } else {
            return false;
        }
    }
}

bool Scanner::consumeLineComment(Token& pragma)
{
    const size_t line = m_line;
    const size_t column = m_column;
    m_comment.clear();
    while (!m_at_end && m_ch != '\n') {
        // memchr finds the line end within the bytes at hand. When the line runs past the chunk,
        // the loop tests again after each advance.
        const auto* line_feed = static_cast<const char*>(std::memchr(m_cur, '\n', static_cast<size_t>(m_end - m_cur)));
        const char* stop = line_feed != nullptr ? line_feed : m_end;
        m_comment.append(m_cur, static_cast<size_t>(stop - m_cur));
        advanceWithinLine(stop);
    }
    if (!m_at_end) {
        nextCh(); // the line feed
    }

    const Token::Kind kind = pragma_kind(m_comment);
    if (kind == Token::None) {
        return false;
    }
    startToken(pragma);
    pragma.kind = kind;
    pragma.line = line;
    pragma.column = column;
    pragma.text = m_comment;
    markEnd(pragma);
    return true;
}

void Scanner::skipBlockComment()
{
    nextCh(); // the "/"; the "*" of the opening pair never closes the comment
    for (;;) {
        const char* after = m_cur + 1;
        const auto* star = static_cast<const char*>(std::memchr(after, '*', static_cast<size_t>(m_end - after)));
        advanceAcrossLines(star != nullptr ? star : m_end);
        if (m_at_end || (m_ch == '*' && peek() == '/')) {
            break;
        }
    }
    // At a proper close these take the two closing bytes. At end of input each one records an
    // error, and the scanner keeps only its first error.
    expect('*');
    expect('/');
}

void Scanner::error(const std::string& message)
{
    // Every error is printed, but only the first is kept, with its line and column.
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
    // The expected byte is shown as a number, so a missing '*' at end of input reads "Expected
    // '42', got ''".
    error("Expected '" + signed_byte(c) + "', got '" + found + "'");
}

} // namespace CompilerParser
