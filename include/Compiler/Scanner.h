#pragma once
// The byte-level lexer under every token of the reader: positions, names,
// number literals in four bases, strings, comments with their two pragmas, and
// punctuation. A concrete scanner decides in `next` which routine makes the
// next token.
//
// A lexical error is written to standard error as it is met and scanning goes
// on with a token, so that the report shows where the text went wrong; the
// first one is also kept, and the parser fails the read with it.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "Compiler/DebugCallTree.h"
#include "Compiler/KeywordTable.h"
#include "Compiler/Token.h"

namespace CompilerParser {

/// A reported lexical error and the scanner position at the report.
struct LexicalError {
    std::string message;
    size_t line = 0;
    size_t column = 0;
};

class Scanner {
public:
    using KindTexts = Token::KindTexts;

    /// Reads the first byte, so that the scanner stands on it at line 1, column 1.
    Scanner(std::shared_ptr<std::istream> input, std::shared_ptr<DebugCallTree> call_tree,
            std::shared_ptr<const KindTexts> kind_texts);
    virtual ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    /// The next token; the base scanner knows no tokens and gives "None".
    Token next()
    {
        Token token;
        nextInto(token);
        return token;
    }
    /// The same, written over `token`: a parser that keeps its tokens in
    /// place reuses their storage instead of moving a new token in.
    virtual void nextInto(Token& token);

    /// Moves to the next byte and returns it; 0 at the end of the input.
    char nextCh();
    /// The byte after the current one, 0 to 255, or -1 when there is none.
    int peek();

    /// A decimal floating text's value (the longest leading part that forms
    /// a decimal number, correctly rounded), or what to report about it.
    struct FloatReading {
        double value = 0.0;
        const char* problem = nullptr;
    };
    static FloatReading read_float(const char* begin, const char* end);

    static bool isValidDigit(uint8_t base, char c);
    /// The value of a digit string of `base`; empty when it exceeds 64 bits.
    static std::optional<uint64_t> parseIntegerLiteral(const std::string& digits, uint8_t base);

    /// The digits of `base` from the current byte on; "_" separators are dropped.
    std::string consumeNumberLiteral(uint8_t base);
    // Each routine that makes a token writes it over `token`.
    /// An integer or floating literal, at a digit, at "." before a digit or at
    /// "-" before a digit.
    void consumeNumberLiteral(Token& token);
    /// An identifier, or a keyword of the concrete scanner's table.
    void consumeName(Token& token);
    /// A string between double quotes or apostrophes, without escapes.
    void consumeString(Token& token);
    Token consumeString()
    {
        Token token;
        consumeString(token);
        return token;
    }
    /// Punctuation and operators (the longest match), or the end of input.
    void consumeSpecialChars(Token& token);
    /// Skips blanks and comments; true, with the pragma token in `pragma`,
    /// when a pragma comment ends the skipping.
    bool consumeWhitespaceAndComments(Token& pragma);

    /// Writes "Error at line L, column C: <message>" to standard error at the
    /// current position and keeps the first such error.
    void error(const std::string& message);
    /// Consumes `c`, or reports that it is missing.
    void expect(char c);

    /// The first lexical error met, if any.
    const std::optional<LexicalError>& firstError() const { return m_first_error; }
    bool atEnd() const { return m_at_end; }
    size_t line() const { return m_line; }
    size_t column() const { return m_column; }

protected:
    /// Names are looked up in `keywords`, which must outlive the scanner.
    void useKeywords(const KeywordTable& keywords) { m_keywords = &keywords; }

    /// The byte the next token starts with; 0 at the end of the input (and for
    /// a NUL byte, which `atEnd` tells apart).
    char m_ch = 0;

    /// The bytes of the chunk at hand from the current one on, for a concrete
    /// scanner that reads a run of tokens in one step; empty at the end of
    /// the input.
    const char* chunkBegin() const { return m_at_end ? m_end : m_cur; }
    const char* chunkEnd() const { return m_end; }
    /// Makes the byte at `next` current; the bytes before it, none of them a
    /// line feed, are consumed. `next` lies after the current byte, at most at
    /// the end of the chunk.
    void advanceWithinLine(const char* next);

private:
    /// Makes `token` an empty token ("None") that starts at the current position.
    void startToken(Token& token) const;
    void markEnd(Token& token) const;
    /// Reads the next chunk behind the bytes not yet consumed (the current
    /// byte among them); false when the input has no more.
    bool refill();
    /// advanceWithinLine for skipped bytes that may hold line feeds.
    void advanceAcrossLines(const char* next);
    /// The byte at m_cur has become current: reads the next chunk when the
    /// chunk is used up, and counts a line feed.
    void settleCurrent();
    bool takeIf(char c);
    /// Appends the current byte and those after it to `out` while `belongs`
    /// holds for them; a run holds no line feed.
    template <typename Belongs> void takeRun(Belongs belongs, std::string& out);
    /// Consumes the current byte and gives `kind`.
    Token::Kind after(Token::Kind kind);
    Token::Kind punctuationKind();
    /// Skips one line comment; true when it is a pragma, written into `pragma`.
    bool consumeLineComment(Token& pragma);
    void skipBlockComment();
    /// A decimal literal without separators that ends within the chunk at
    /// hand, read straight from the chunk; false, with nothing consumed, for
    /// any other.
    bool consumePlainDecimal(Token& token);
    void fillInteger(Token& token, std::optional<uint64_t> magnitude, bool negative);
    void fillFloat(Token& token, const FloatReading& reading, bool negative);

    std::shared_ptr<DebugCallTree> m_debug_call_tree;
    std::shared_ptr<std::istream> m_input;
    std::shared_ptr<const KindTexts> m_kind_texts;
    size_t m_line = 1;
    size_t m_column = 1;
    const KeywordTable* m_keywords;

    // The input is read lazily, a chunk at a time, straight from its buffer.
    // Unless the input has ended, m_cur points at the current byte.
    std::streambuf* m_source = nullptr;
    std::unique_ptr<char[]> m_chunk;
    const char* m_cur = nullptr;
    const char* m_end = nullptr;
    bool m_at_end = false;

    std::string m_comment; ///< the line comment being read; its storage is reused
    std::optional<LexicalError> m_first_error;
};

inline void Scanner::settleCurrent()
{
    if (m_cur == m_end && !refill()) {
        m_at_end = true;
        m_ch = 0;
        return;
    }
    m_ch = *m_cur;
    if (m_ch == '\n') {
        // A line feed stands at column 0 of the line it opens.
        ++m_line;
        m_column = 0;
    }
}

inline char Scanner::nextCh()
{
    if (m_at_end) {
        return m_ch;
    }
    ++m_cur;
    // The end of the input takes one column too, so that "EOF" of an empty
    // text stands at line 1, column 1.
    ++m_column;
    settleCurrent();
    return m_ch;
}

inline int Scanner::peek()
{
    if (m_at_end || (m_cur + 1 == m_end && !refill())) {
        return -1;
    }
    return static_cast<unsigned char>(m_cur[1]);
}

} // namespace CompilerParser
