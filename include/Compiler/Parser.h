#pragma once
// The base of the reader's parsers: the token stream (a stack of inputs, each
// with its scanner and a window of three tokens), the operations every grammar
// rule uses, the parse operations the concrete parsers implement, and the
// expression grammar.
//
// Comment pragmas never reach a grammar: the token stream skips them. The first
// lexical error of a scanner fails the read at the next `scan`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Compiler/CompilerError.h"
#include "Compiler/DebugCallTree.h"
#include "Compiler/DebugInfo.h"
#include "Compiler/Scanner.h"
#include "Compiler/Statement.h"
#include "Compiler/Token.h"

namespace CompilerParser {

class Parser {
public:
    using KindTexts = Token::KindTexts;
    using StatementList = std::vector<std::shared_ptr<Statement>>;

    /// One input being read.
    struct ScannerState {
        std::shared_ptr<const KindTexts> kindTexts;
        std::shared_ptr<Scanner> scanner;
        std::optional<std::string> fileName; ///< absent for text given directly

        const Token& lastToken() const { return window[last]; }
        const Token& currentToken() const { return window[current]; }
        const Token& nextToken() const { return window[next]; }
        /// Turns the window by one token: the current token becomes the last,
        /// the next the current, and the returned slot receives the new next.
        Token& turn()
        {
            const uint8_t freed = last;
            last = current;
            current = next;
            next = freed;
            return window[next];
        }

    private:
        // The three tokens stay in their slots and the roles move: a scan
        // overwrites one slot instead of moving three tokens.
        std::array<Token, 3> window;
        uint8_t last = 0;
        uint8_t current = 1;
        uint8_t next = 2;
    };

    Parser(std::shared_ptr<const KindTexts> kind_texts, std::shared_ptr<DebugCallTree> call_tree);
    virtual ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parse operations of the concrete parsers.
    virtual std::shared_ptr<VersionDeclaration> parseVersionDeclaration() = 0;
    virtual StatementList parseProgram() = 0;
    virtual std::shared_ptr<Statement> parseStatement() = 0;
    virtual std::shared_ptr<QuantumStatement> parseQuantumStatement() = 0;
    virtual void parseInclude() = 0;
    virtual std::shared_ptr<AssignmentStatement> parseAssignmentStatement() = 0;
    virtual std::shared_ptr<AssignmentStatement> parseMeasureStatement() = 0;
    virtual std::shared_ptr<ResetStatement> parseResetStatement() = 0;
    virtual std::shared_ptr<BarrierStatement> parseBarrierStatement() = 0;
    virtual std::shared_ptr<Statement> parseDeclaration(bool) = 0;
    virtual std::shared_ptr<GateDeclaration> parseGateDefinition() = 0;
    virtual std::shared_ptr<GateDeclaration> parseOpaqueGateDefinition() = 0;
    virtual std::shared_ptr<GateCallStatement> parseGateCallStatement() = 0;
    virtual std::shared_ptr<GateModifier> parseGateModifier() = 0;
    virtual std::shared_ptr<GateOperand> parseGateOperand() = 0;
    virtual std::shared_ptr<DeclarationExpression> parseDeclarationExpression();
    virtual std::shared_ptr<MeasureExpression> parseMeasureExpression();
    virtual std::shared_ptr<IdentifierList> parseIdentifierList() = 0;
    virtual std::shared_ptr<Expression> parseTypeDesignator() = 0;
    virtual std::shared_ptr<IfStatement> parseIfStatement() = 0;
    virtual StatementList parseBlockOrStatement() = 0;

    /// Makes `scanner` the active input, with three "None" tokens: the first
    /// two scans fill the window.
    void pushScannerState(std::shared_ptr<Scanner> scanner, std::optional<std::string> file_name = std::nullopt);

    /// A copy of the token the grammar is looking at.
    Token current() const { return activeState().currentToken(); }
    /// The kind of the current token, without a copy.
    Token::Kind currentKind() const { return activeState().currentToken().kind; }
    /// The current token itself; valid until the next `scan`.
    const Token& currentToken() const { return activeState().currentToken(); }
    /// The kind of the token after the current one (one token of look-ahead).
    Token::Kind nextKind() const { return activeState().nextToken().kind; }
    /// Advances the active input by one token; true when the end of an
    /// included input removed its state.
    bool scan();
    /// The current token when it is of `kind`, advancing past it; otherwise
    /// reports the expected and the found kind and throws CompilerError.
    Token expect(Token::Kind kind, const std::optional<std::string>& context = std::nullopt);
    /// As expect, for a caller that needs only the check: no token is copied.
    void consume(Token::Kind kind);
    /// Writes "Error at line L, column C: <message>" to standard error and
    /// throws CompilerError at `token`.
    [[noreturn]] void error(const Token& token, const std::string& message);
    std::shared_ptr<DebugInfo> makeDebugInfo(const Token& token) const;

    // The expression grammar, lowest precedence first; each level returns at
    // the first token that cannot continue it and leaves that token current.
    /// "+" and "-" over comparisons, with one optional prefix "-", "!" or "~"
    /// that applies to the first term.
    std::shared_ptr<Expression> parseExpression();
    /// "==", "!=", "<", "<=", ">", ">=" over terms.
    std::shared_ptr<Expression> comparison();
    /// "*" and "/" over factors.
    std::shared_ptr<Expression> term();
    /// "^" over primaries; left-associative, so 2^3^2 is 64.
    std::shared_ptr<Expression> factor();
    /// A primary: a literal, a name, PI, a parenthesised expression, a function
    /// form, or "-" before a primary.
    std::shared_ptr<Expression> exponentiation();

    /// The levels of binary operators, from the loosest.
    enum class Precedence { Additive, Comparison, Multiplicative, Power };

protected:
    /// Counts one level of nesting while it lives; the level past the limit of
    /// ReaderLimits fails with CompilerError at the token that opens it.
    class NestingLevel {
    public:
        NestingLevel(Parser& parser, const Token& opening);
        ~NestingLevel() { --m_parser.m_nesting; }
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;

    private:
        Parser& m_parser;
    };

    /// `node` itself, or CompilerError at `at` when its tree is deeper than
    /// the nesting limit.
    std::shared_ptr<Expression> withinDepth(std::shared_ptr<Expression> node, const Token& at);
    /// The node of a floating literal token: a constant of its value.
    virtual std::shared_ptr<Expression> floatingLiteral(const Token& literal);

    const std::shared_ptr<const KindTexts>& kindTexts() const { return m_kind_texts; }
    /// The scanner of the active input; it stands right after the next token.
    Scanner& activeScanner() { return *activeState().scanner; }

private:
    ScannerState& activeState()
    {
        if (m_active == nullptr) {
            failNoScanner();
        }
        return *m_active;
    }
    const ScannerState& activeState() const
    {
        if (m_active == nullptr) {
            failNoScanner();
        }
        return *m_active;
    }
    [[noreturn]] static void failNoScanner();
    [[noreturn]] void failExpect(Token::Kind kind, const std::optional<std::string>& context);
    /// The scanner's next token that is not a comment pragma, into `out`.
    void readGrammarToken(ScannerState& state, Token& out);
    [[noreturn]] void failNesting(const Token& at);
    /// `first`, then the operators of `level` with their `operand`s, folded
    /// from the left.
    std::shared_ptr<Expression> foldFromLeft(std::shared_ptr<Expression> first, Precedence level,
                                             std::shared_ptr<Expression> (Parser::*operand)());

    std::deque<ScannerState> m_states;
    ScannerState* m_active = nullptr; ///< the back of m_states, which stays put as the deque grows
    std::shared_ptr<CallTreeNode> m_call_tree_node;
    std::shared_ptr<const KindTexts> m_kind_texts;
    std::shared_ptr<DebugCallTree> m_debug_call_tree;
    size_t m_nesting = 0;
};

} // namespace CompilerParser
