#include "Compiler/Scanner.h"
#include "support/HalvetIRText.h"
#include "support/TestSupport.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

using CompilerParser::Token;
using tavrin_test::make_scanner;
using tavrin_test::scan_tokens;

std::string render(const Token& token)
{
    switch (token.kind) {
    case Token::PragmaI:
        return "PragmaI (" + token.text + ")";
    case Token::PragmaO:
        return "PragmaO (" + token.text + ")";
    default:
        return token.toString(tavrin_test::kind_texts());
    }
}

struct Scanned {
    std::vector<Token> tokens;
    std::vector<std::string> rendered;
    std::string report; ///< what the scanner wrote to standard error
    std::optional<CompilerParser::LexicalError> first_error;
};

// The capture is opened before the scanner exists and read only after the last token, so every
// message printed while scanning lands in report.
Scanned scan_text(const std::string& text)
{
    Scanned scanned;
    tavrin_test::StderrCapture errors;
    auto scanner = make_scanner(text);
    scanned.tokens = scan_tokens(*scanner);
    scanned.report = errors.text();
    scanned.first_error = scanner->firstError();
    for (const auto& token : scanned.tokens) {
        scanned.rendered.push_back(render(token));
    }
    return scanned;
}

using Renderings = std::vector<std::string>;

TEST(Scanner, ReadsNumberLiteralsInFourBases)
{
    // Integer tokens also carry their value as a double, and float tokens keep an intValue of 0,
    // so each case checks both fields.
    struct Case {
        const char* text;
        Token::Kind kind;
        int64_t int_value;
        double float_value;
        bool is_signed;
    };
    // 2^63 - 1 has no exact double, so its float value is the nearest one, 2^63; -2^63 reads as
    // one signed literal starting at column 1, because the minus belongs to the number.
    const Case cases[] = {
        {"0x1F", Token::IntegerLiteral, 31, 31.0, false},
        {"0x1f", Token::IntegerLiteral, 31, 31.0, false},
        {"0b101", Token::IntegerLiteral, 5, 5.0, false},
        {"0B11", Token::IntegerLiteral, 3, 3.0, false},
        {"0o17", Token::IntegerLiteral, 15, 15.0, false},
        {"1_000", Token::IntegerLiteral, 1000, 1000.0, false},
        {"-3", Token::IntegerLiteral, -3, -3.0, true},
        {"9223372036854775807", Token::IntegerLiteral, std::numeric_limits<int64_t>::max(), 0x1p63, false},
        {"-9223372036854775808", Token::IntegerLiteral, std::numeric_limits<int64_t>::min(), -0x1p63, true},
        {"0x7fffffffffffffff", Token::IntegerLiteral, std::numeric_limits<int64_t>::max(), 0x1p63, false},
        {".5", Token::FloatLiteral, 0, 0.5, false},
        {"1.", Token::FloatLiteral, 0, 1.0, false},
        {"2E+2", Token::FloatLiteral, 0, 200.0, false},
        {"1.5e-3", Token::FloatLiteral, 0, 0.0015, false},
        {"-2.5", Token::FloatLiteral, 0, -2.5, false},
        {"1e-320", Token::FloatLiteral, 0, 1e-320, false}, // subnormal: the nearest double
        {"1e-400", Token::FloatLiteral, 0, 0.0, false},    // below every subnormal: zero
        {"0.1", Token::FloatLiteral, 0, 0.1, false},
    };
    for (const auto& c : cases) {
        const Scanned scanned = scan_text(c.text);
        ASSERT_EQ(scanned.tokens.size(), 2U) << c.text;
        const Token& token = scanned.tokens[0];
        EXPECT_EQ(token.kind, c.kind) << c.text;
        EXPECT_EQ(token.intValue, c.int_value) << c.text;
        EXPECT_EQ(token.floatValue, c.float_value) << c.text;
        EXPECT_EQ(token.isSigned, c.is_signed) << c.text;
        EXPECT_EQ(scanned.report, "") << c.text;
        EXPECT_EQ(token.column, 1U) << c.text;
    }
}

TEST(Scanner, ReadsDecimalsToTheNearestDouble)
{
    // Random decimal texts of up to 20 digits and exponents up to 30, read as
    // the standard library's correctly rounded conversion reads them.
    std::mt19937_64 engine(20);
    // Gives 0 to bound - 1 by taking the engine output modulo bound; the fixed seed makes the same
    // 20000 texts on every run.
    const auto below = [&](int bound) { return static_cast<int>(engine() % static_cast<uint64_t>(bound)); };
    std::string texts;
    std::vector<std::string> literals;
    for (int i = 0; i < 20000; ++i) {
        std::string literal;
        const int whole_digits = below(11);
        // With no whole digits there is at least one fraction digit, so no text is a bare dot; a
        // literal has at most 10 + 10 = 20 digits.
        const int fraction_digits = whole_digits == 0 ? 1 + below(10) : below(11);
        for (int d = 0; d < whole_digits; ++d) {
            literal.push_back(static_cast<char>('0' + below(10)));
        }
        // After whole digits alone the dot is still added half the time, giving "12." beside "12";
        // a plain "12" scans as an integer literal, which still carries floatValue, so the check
        // below holds for it too.
        if (fraction_digits > 0 || below(2) == 0) {
            literal.push_back('.');
        }
        for (int d = 0; d < fraction_digits; ++d) {
            literal.push_back(static_cast<char>('0' + below(10)));
        }
        if (below(2) == 0) {
            literal += (below(2) == 0 ? "e" : "E") + std::to_string(below(61) - 30);
        }
        literals.push_back(literal);
        texts += literal + " ";
    }
    const Scanned scanned = scan_text(texts);
    ASSERT_EQ(scanned.tokens.size(), literals.size() + 1);
    for (size_t i = 0; i < literals.size(); ++i) {
        double expected = 0.0;
        // from_chars gives the correctly rounded double, so the comparison is exact equality, not
        // a tolerance.
        std::from_chars(literals[i].data(), literals[i].data() + literals[i].size(), expected);
        ASSERT_EQ(scanned.tokens[i].floatValue, expected) << literals[i];
    }
}

TEST(Scanner, EndsLiteralsWhereTheirBaseEnds)
{
    // In each case the literal stops where its base's digits stop, with no error: uppercase O is
    // no base prefix (unlike uppercase B), 2 is no binary digit, a second dot starts ".5", and a
    // minus after a digit starts a negative literal.
    const std::pair<const char*, Renderings> cases[] = {
        {"0O17", {"Integer_Literal (0)", "Identifier (O17)", "EOF"}},
        {"5_x", {"Integer_Literal (5)", "Identifier (x)", "EOF"}},
        {"0b12", {"Integer_Literal (1)", "Integer_Literal (2)", "EOF"}},
        {"1.5.5", {"FloatLiteral (1.5)", "FloatLiteral (0.5)", "EOF"}},
        {"0-5", {"Integer_Literal (0)", "Integer_Literal (-5)", "EOF"}},
    };
    for (const auto& [text, rendered] : cases) {
        const Scanned scanned = scan_text(text);
        EXPECT_EQ(scanned.rendered, rendered) << text;
        EXPECT_EQ(scanned.report, "") << text;
    }
}

TEST(Scanner, ReportsLexicalErrorsAndGoesOnWithATokenButKeepsTheFirst)
{
    struct Case {
        std::string text;
        std::string report;
        Renderings rendered;
    };
    // Scanning continues after each error with a token, and out-of-range numbers get the value 0;
    // characters appear as signed char numbers, so byte 0xC3 = 195 prints as 195 - 256 = -61.
    const Case cases[] = {
        {"0b1.1",
         "Error at line 1, column 4: Float literals are only allowed in base 10\n",
         {"FloatLiteral (1.1)", "EOF"}},
        {"0x-5",
         "Error at line 1, column 3: Negative numbers are only allowed in base 10\n",
         {"Integer_Literal (-5)", "EOF"}},
        // Beyond the signed 64-bit range, where the value once wrapped (q[2^64 + 1] was q[1]).
        {"18446744073709551617",
         "Error at line 1, column 21: Integer literal out of the signed 64-bit range\n",
         {"Integer_Literal (0)", "EOF"}},
        {"9223372036854775808",
         "Error at line 1, column 20: Integer literal out of the signed 64-bit range\n",
         {"Integer_Literal (0)", "EOF"}},
        {"-9223372036854775809",
         "Error at line 1, column 21: Integer literal out of the signed 64-bit range\n",
         {"Integer_Literal (0)", "EOF"}},
        {"1e999",
         "Error at line 1, column 6: Float literal out of the range of a double\n",
         {"FloatLiteral (0)", "EOF"}},
        // An unknown byte is consumed alone: the byte after it is read as usual.
        {"#!", "Error at line 1, column 1: Unknown character '35'\n", {"None", "!", "EOF"}},
        {"\xC3\xA9",
         "Error at line 1, column 1: Unknown character '-61'\nError at line 1, column 2: Unknown character '-87'\n",
         {"None", "None", "EOF"}},
        {"\f", "Error at line 1, column 1: Unknown character '12'\n", {"None", "EOF"}},
        {"\\", "Error at line 1, column 1: Unknown character '92'\n", {"None", "EOF"}},
        // A NUL byte does not end the text.
        {std::string("a\0b", 3),
         "Error at line 1, column 2: Unknown character '0'\n",
         {"Identifier (a)", "None", "Identifier (b)", "EOF"}},
        {"/* open",
         "Error at line 1, column 8: Expected '42', got ''\nError at line 1, column 8: Expected '47', got ''\n",
         {"EOF"}},
        {"'open", "Error at line 1, column 6: Expected '39', got ''\n", {"StringLiteral (\"open\")", "EOF"}},
    };
    for (const auto& c : cases) {
        const Scanned scanned = scan_text(c.text);
        EXPECT_EQ(scanned.report, c.report) << c.text;
        EXPECT_EQ(scanned.rendered, c.rendered) << c.text;
        ASSERT_TRUE(scanned.first_error.has_value()) << c.text;
        const auto& first = *scanned.first_error;
        // Rebuilds the report's first line from firstError's fields, so the stored error must be
        // the first one printed even when a second follows.
        EXPECT_EQ("Error at line " + std::to_string(first.line) + ", column " + std::to_string(first.column) + ": " +
                      first.message + "\n",
                  c.report.substr(0, c.report.find('\n') + 1))
            << c.text;
    }
}

TEST(Scanner, MarksASignedIntegerOnlyWhenWrittenWithMinus)
{
    // "0x-5" is reported as an error, yet its token still keeps isSigned.
    const Scanned scanned = scan_text("0x-5 5");
    ASSERT_EQ(scanned.tokens.size(), 3U);
    EXPECT_TRUE(scanned.tokens[0].isSigned);
    EXPECT_FALSE(scanned.tokens[1].isSigned);
}

TEST(Scanner, CountsLinesAndByteColumns)
{
    // The string holds a two-byte character: columns count bytes.
    const Scanned scanned = scan_text("H\n  q\r\nX1 [ '\xC3\xA9' RX\n// note\nc");
    const std::vector<std::pair<size_t, size_t>> starts = {{1, 1}, {2, 3},  {3, 1}, {3, 4},
                                                           {3, 6}, {3, 11}, {5, 1}, {5, 2}};
    ASSERT_EQ(scanned.tokens.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(std::make_pair(scanned.tokens[i].line, scanned.tokens[i].column), starts[i]) << i;
    }
    // The end is the scanner position after the token; a line feed read there
    // stands at column 0 of the next line.
    const auto end_of = [&](size_t i) {
        return std::make_pair(scanned.tokens[i].endLine, scanned.tokens[i].endColumn);
    };
    // H is followed by the line feed, giving (2, 0); the string's closing quote is at column 9, so
    // its end is column 10.
    EXPECT_EQ(end_of(0), std::make_pair(size_t{2}, size_t{0}));
    EXPECT_EQ(end_of(4), std::make_pair(size_t{3}, size_t{10}));
}

TEST(Scanner, EndOfAnEmptyTextStaysAtLineOneColumnOne)
{
    auto scanner = make_scanner("");
    // Calling next past the end keeps returning end of file at (1, 1) rather than failing.
    for (int i = 0; i < 3; ++i) {
        const Token token = scanner->next();
        EXPECT_EQ(token.kind, Token::EndOfFile);
        EXPECT_EQ(token.line, 1U);
        EXPECT_EQ(token.column, 1U);
    }
}

TEST(Scanner, ReadsAFileThatCannotBeOpenedAsAnEmptyText)
{
    auto input = std::make_shared<std::ifstream>("/nonexistent/reader/input.ir");
    // This constructor takes the call tree before the stream, the reverse of the base Scanner
    // below; a stream that failed to open yields end of file at once, with no exception.
    CompilerHalvetIR::HalvetIRScanner scanner(std::make_shared<DebugCallTree>("test"), input,
                                              tavrin_test::kind_texts());
    EXPECT_EQ(scanner.next().kind, Token::EndOfFile);
}

TEST(Scanner, GivesPragmaTokensForMarkedLineCommentsOnly)
{
    const std::pair<const char*, Renderings> cases[] = {
        {"// q i 1 2", {"PragmaI (// q i 1 2)", "EOF"}},
        {"// q i 1 2\nH", {"PragmaI (// q i 1 2)", "H", "EOF"}},
        {"// o 7", {"PragmaO (// o 7)", "EOF"}},
        {"// i 1 o 2", {"PragmaI (// i 1 o 2)", "EOF"}},
        {"// io 3", {"PragmaO (// io 3)", "EOF"}},
        {"// i x", {"EOF"}},
        // "i" before a blank and a digit anywhere makes a pragma, also inside a word.
        {"// multi 2 qubits\nH", {"PragmaI (// multi 2 qubits)", "H", "EOF"}},
        {"// a note\nH", {"H", "EOF"}},
        {"/* i 1 */ H", {"H", "EOF"}},
        {"/**/H/* a\n b */X", {"H", "X", "EOF"}},
        // The "*" of the opening pair never closes a block comment.
        {"/*/ H */X", {"X", "EOF"}},
        {"H // i 0 1\r\nX", {"H", "PragmaI (// i 0 1\r)", "X", "EOF"}},
    };
    for (const auto& [text, rendered] : cases) {
        const Scanned scanned = scan_text(text);
        EXPECT_EQ(scanned.rendered, rendered) << text;
        EXPECT_EQ(scanned.report, "") << text;
    }
}

TEST(Scanner, ReadsLongCommentsWithoutDeepRecursion)
{
    // One megabyte of comment, spread over many input chunks; a recursive
    // pattern matcher once overflowed the stack on a tenth of it.
    const std::string filler(1 << 20, 'x');
    const Scanned line = scan_text("//" + filler + " i 5\nH");
    ASSERT_EQ(line.tokens.size(), 3U);
    EXPECT_EQ(line.tokens[0].kind, Token::PragmaI);
    EXPECT_EQ(line.tokens[0].text.size(), filler.size() + 6);
    EXPECT_EQ(line.tokens[1].line, 2U);

    std::string block_text = "/*";
    for (int i = 0; i < 20000; ++i) {
        block_text += "a * b / c\n";
    }
    const Scanned block = scan_text(block_text + "*/ H");
    ASSERT_EQ(block.rendered, (Renderings{"H", "EOF"}));
    EXPECT_EQ(block.tokens[0].line, 20001U);
    EXPECT_EQ(block.tokens[0].column, 4U);
}

TEST(Scanner, TakesTheLongestPunctuation)
{
    // The list doubles as the expected output, since each punctuation kind prints as its own
    // symbol.
    const std::string spaced =
        "( ) [ ] { } : ; , . @ = == ! != % %= ^ ^= ~ ~= / /= + ++ += - -= -> & && &= | || |= * ** "
        "**= *= < << <<= <= > >> >>= >=";
    Renderings expected;
    std::istringstream words(spaced);
    for (std::string word; words >> word;) {
        expected.push_back(word);
    }
    expected.push_back("EOF");
    EXPECT_EQ(scan_text(spaced).rendered, expected);

    // Matching is greedy without look-back: "***=" becomes "**" then "*=", and "-->" becomes "-"
    // then "->", since "--" is no token.
    EXPECT_EQ(scan_text("<<=<=***=-->|||").rendered,
              (Renderings{"<<=", "<=", "**", "*=", "-", "->", "||", "|", "EOF"}));
}

TEST(Scanner, ReadsStringsWithoutEscapes)
{
    // The other quote kind, a backslash and a line feed stay as written; the printed form uses
    // double quotes whichever delimiter was read.
    const std::pair<const char*, Renderings> cases[] = {
        {"'ab\"c'", {"StringLiteral (\"ab\"c\")", "EOF"}},
        {"\"a\\b\" H", {"StringLiteral (\"a\\b\")", "H", "EOF"}},
        {"\"x\ny\" H", {"StringLiteral (\"x\ny\")", "H", "EOF"}},
    };
    for (const auto& [text, rendered] : cases) {
        EXPECT_EQ(scan_text(text).rendered, rendered) << text;
    }
    auto scanner = make_scanner("x");
    tavrin_test::StderrCapture errors;
    // On a non-quote, consumeString reports the error and returns a None token.
    EXPECT_EQ(scanner->consumeString().kind, Token::None);
    EXPECT_EQ(errors.text(), "Error at line 1, column 1: expected `\"` or `'`\n");
}

TEST(Scanner, ReadsTokensAcrossInputChunks)
{
    // Far more text than one chunk of input, so that names, numbers and line
    // ends fall on every boundary somewhere.
    std::string text;
    const int count = 12000;
    for (int i = 0; i < count; ++i) {
        text += "name" + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + ".25;\n";
    }
    const Scanned scanned = scan_text(text);
    ASSERT_EQ(scanned.tokens.size(), 4U * count + 1);
    for (int i = 0; i < count; ++i) {
        const Token* line = &scanned.tokens[4 * static_cast<size_t>(i)];
        ASSERT_EQ(line[0].text, "name" + std::to_string(i));
        ASSERT_EQ(line[0].line, static_cast<size_t>(i) + 1);
        ASSERT_EQ(line[1].intValue, i);
        // i + 0.25 is exact in binary for every i here, so plain equality works.
        ASSERT_EQ(line[2].floatValue, i + 0.25);
        ASSERT_EQ(line[3].kind, Token::Semicolon);
    }
}

TEST(Scanner, BaseScannerKnowsNoTokens)
{
    CompilerParser::Scanner scanner(std::make_shared<std::istringstream>("H"), std::make_shared<DebugCallTree>("test"),
                                    tavrin_test::kind_texts());
    // The base scanner recognises nothing in "H" and returns a None token, so token rules come
    // from the derived scanner.
    EXPECT_EQ(scanner.next().kind, Token::None);
}

} // namespace
