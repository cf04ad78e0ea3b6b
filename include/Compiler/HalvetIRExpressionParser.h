#pragma once
// The parser that understands one expression and nothing else: the user-gate
// expansion reads each substituted parameter text with it. Every statement-level
// operation answers empty without reading a token.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Compiler/Parser.h"

namespace CompilerParser {

class HalvetIRExpressionParser : public Parser {
public:
    HalvetIRExpressionParser(std::shared_ptr<const KindTexts> kind_texts, std::shared_ptr<DebugCallTree> call_tree);

    /// Takes `scanner` as the only input and scans until a token is current.
    void attachScanner(std::shared_ptr<Scanner> scanner);

    /// The one expression of the input; anything after it but the end of the
    /// input fails with CompilerError, so that 1-2 (1 followed by -2) is no
    /// silent 1.
    std::shared_ptr<Expression> parseExpression();

    /// Reads `text` as one expression with a HalvetIR scanner and gives its
    /// floating-point value.
    static double evaluateFP(const std::string& text, std::shared_ptr<const KindTexts> kind_texts);
    /// Parses an expression already in tokens, in which each floating literal
    /// whose text names one of `bindings` stands for that binding: its node
    /// reads the binding's value whenever the expression is evaluated.
    static std::shared_ptr<Expression> parseBound(std::vector<Token> tokens,
                                                  const std::map<std::string, double>& bindings,
                                                  std::shared_ptr<const KindTexts> kind_texts);

    std::shared_ptr<VersionDeclaration> parseVersionDeclaration() override { return nullptr; }
    StatementList parseProgram() override { return {}; }
    std::shared_ptr<Statement> parseStatement() override { return nullptr; }
    std::shared_ptr<QuantumStatement> parseQuantumStatement() override { return nullptr; }
    void parseInclude() override {}
    std::shared_ptr<AssignmentStatement> parseAssignmentStatement() override { return nullptr; }
    std::shared_ptr<AssignmentStatement> parseMeasureStatement() override { return nullptr; }
    std::shared_ptr<ResetStatement> parseResetStatement() override { return nullptr; }
    std::shared_ptr<BarrierStatement> parseBarrierStatement() override { return nullptr; }
    std::shared_ptr<Statement> parseDeclaration(bool) override { return nullptr; }
    std::shared_ptr<GateDeclaration> parseGateDefinition() override { return nullptr; }
    std::shared_ptr<GateDeclaration> parseOpaqueGateDefinition() override { return nullptr; }
    std::shared_ptr<GateCallStatement> parseGateCallStatement() override { return nullptr; }
    std::shared_ptr<GateModifier> parseGateModifier() override { return nullptr; }
    std::shared_ptr<GateOperand> parseGateOperand() override { return nullptr; }
    std::shared_ptr<IdentifierList> parseIdentifierList() override { return nullptr; }
    std::shared_ptr<Expression> parseTypeDesignator() override { return nullptr; }
    std::shared_ptr<IfStatement> parseIfStatement() override { return nullptr; }
    StatementList parseBlockOrStatement() override { return {}; }

protected:
    std::shared_ptr<Expression> floatingLiteral(const Token& literal) override;

private:
    std::shared_ptr<Scanner> m_scanner;
    /// The bindings of parseBound; empty for plain expressions.
    const std::map<std::string, double>* m_bindings = nullptr;
};

} // namespace CompilerParser
