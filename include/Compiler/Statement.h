#pragma once
// The expression tree, and the statement tree that the parser interface
// names: statements, the gate modifiers and operands they hold, and the
// visitor through which a consumer walks them. The tree-building front end of
// the statement parser fills it; the HalvetIR reading road does not.
//
// Nodes are made with std::make_shared, complete, and never change. `accept`
// hands the visitor a shared pointer to the node itself, so a node that no
// std::shared_ptr owns fails there with std::bad_weak_ptr; it does not descend
// into children, which a visitor reads through the fields.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Compiler/DebugInfo.h"
#include "Compiler/Expression.h"

namespace CompilerParser {

class GateDeclaration;
class VersionDeclaration;
class GateCallStatement;
class AssignmentStatement;
class BarrierStatement;
class ResetStatement;
class IfStatement;

class InstVisitor {
public:
    virtual ~InstVisitor() = default;

    virtual void visitGateStatement(std::shared_ptr<GateDeclaration> statement) = 0;
    virtual void visitVersionDeclaration(std::shared_ptr<VersionDeclaration> statement) = 0;
    virtual void visitGateCallStatement(std::shared_ptr<GateCallStatement> statement) = 0;
    virtual void visitAssignmentStatement(std::shared_ptr<AssignmentStatement> statement) = 0;
    virtual void visitBarrierStatement(std::shared_ptr<BarrierStatement> statement) = 0;
    virtual void visitResetStatement(std::shared_ptr<ResetStatement> statement) = 0;
    virtual void visitIfStatement(std::shared_ptr<IfStatement> statement) = 0;
};

/// Visits nothing; a walker derives from it and overrides what it needs.
class DefaultInstVisitor : public InstVisitor {
public:
    void visitGateStatement(std::shared_ptr<GateDeclaration>) override {}
    void visitVersionDeclaration(std::shared_ptr<VersionDeclaration>) override {}
    void visitGateCallStatement(std::shared_ptr<GateCallStatement>) override {}
    void visitAssignmentStatement(std::shared_ptr<AssignmentStatement>) override {}
    void visitBarrierStatement(std::shared_ptr<BarrierStatement>) override {}
    void visitResetStatement(std::shared_ptr<ResetStatement>) override {}
    void visitIfStatement(std::shared_ptr<IfStatement>) override {}
};

class Statement {
public:
    explicit Statement(std::shared_ptr<DebugInfo> debug_info) : m_debug_info(std::move(debug_info)) {}
    virtual ~Statement() = default;
    virtual void accept(InstVisitor* visitor) = 0;

    /// Where the statement's first token stands.
    std::shared_ptr<DebugInfo> m_debug_info;
};

/// The statements a gate definition's body may hold: gate calls, resets and
/// barriers.
class QuantumStatement : public Statement {
public:
    using Statement::Statement;
};

class GateModifier : public std::enable_shared_from_this<GateModifier> {
public:
    virtual ~GateModifier() = default;
};

/// ctrl @ or negctrl @, with an optional parenthesised argument.
class CtrlGateModifier : public GateModifier, public std::enable_shared_from_this<CtrlGateModifier> {
public:
    CtrlGateModifier(bool is_ctrl_keyword, std::shared_ptr<Expression> argument)
        : m_is_ctrl_keyword(is_ctrl_keyword), m_argument(std::move(argument))
    {
    }

    bool m_is_ctrl_keyword; ///< false for the negated form
    std::shared_ptr<Expression> m_argument;
};

class PowGateModifier : public GateModifier, public std::enable_shared_from_this<PowGateModifier> {
public:
    explicit PowGateModifier(std::shared_ptr<Expression> exponent) : m_exponent(std::move(exponent)) {}

    std::shared_ptr<Expression> m_exponent;
};

class InvGateModifier : public GateModifier, public std::enable_shared_from_this<InvGateModifier> {};

class GateCallStatement : public QuantumStatement, public std::enable_shared_from_this<GateCallStatement> {
public:
    GateCallStatement(std::shared_ptr<DebugInfo> debug_info, std::string name,
                      std::vector<std::shared_ptr<GateModifier>> modifiers,
                      std::vector<std::shared_ptr<Expression>> params,
                      std::vector<std::shared_ptr<GateOperand>> operands)
        : QuantumStatement(std::move(debug_info)), m_name(std::move(name)), m_modifiers(std::move(modifiers)),
          m_params(std::move(params)), m_operands(std::move(operands))
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitGateCallStatement(shared_from_this()); }

    std::string m_name; ///< "gphase" for a global-phase call
    std::vector<std::shared_ptr<GateModifier>> m_modifiers;
    std::vector<std::shared_ptr<Expression>> m_params;
    std::vector<std::shared_ptr<GateOperand>> m_operands; ///< empty only for a global-phase call
};

class BarrierStatement : public QuantumStatement, public std::enable_shared_from_this<BarrierStatement> {
public:
    BarrierStatement(std::shared_ptr<DebugInfo> debug_info, std::vector<std::shared_ptr<GateOperand>> operands)
        : QuantumStatement(std::move(debug_info)), m_operands(std::move(operands))
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitBarrierStatement(shared_from_this()); }

    std::vector<std::shared_ptr<GateOperand>> m_operands;
};

class ResetStatement : public QuantumStatement, public std::enable_shared_from_this<ResetStatement> {
public:
    ResetStatement(std::shared_ptr<DebugInfo> debug_info, std::shared_ptr<GateOperand> operand)
        : QuantumStatement(std::move(debug_info)), m_operand(std::move(operand))
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitResetStatement(shared_from_this()); }

    std::shared_ptr<GateOperand> m_operand;
};

/// A gate definition with its body, or an opaque declaration without one.
class GateDeclaration : public Statement, public std::enable_shared_from_this<GateDeclaration> {
public:
    GateDeclaration(std::shared_ptr<DebugInfo> debug_info, std::string name, std::shared_ptr<IdentifierList> params,
                    std::shared_ptr<IdentifierList> qubits, std::vector<std::shared_ptr<QuantumStatement>> body,
                    bool opaque)
        : Statement(std::move(debug_info)), m_name(std::move(name)), m_params(std::move(params)),
          m_qubits(std::move(qubits)), m_body(std::move(body)), m_opaque(opaque)
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitGateStatement(shared_from_this()); }

    std::string m_name;
    std::shared_ptr<IdentifierList> m_params; ///< never null; empty without a parameter list
    std::shared_ptr<IdentifierList> m_qubits;
    std::vector<std::shared_ptr<QuantumStatement>> m_body;
    bool m_opaque;
};

class IfStatement : public Statement, public std::enable_shared_from_this<IfStatement> {
public:
    IfStatement(std::shared_ptr<DebugInfo> debug_info, std::shared_ptr<Expression> condition,
                std::vector<std::shared_ptr<Statement>> then_body, std::vector<std::shared_ptr<Statement>> else_body)
        : Statement(std::move(debug_info)), m_condition(std::move(condition)), m_then_body(std::move(then_body)),
          m_else_body(std::move(else_body))
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitIfStatement(shared_from_this()); }

    std::shared_ptr<Expression> m_condition;
    std::vector<std::shared_ptr<Statement>> m_then_body;
    std::vector<std::shared_ptr<Statement>> m_else_body; ///< empty without an else branch
};

/// An assignment, and the form of a measurement with an arrow. Operator
/// codes: 0 "=", 1 "+=", 2 "-=", 3 "*=", 4 "/=", 5 "&=", 6 "|=", 7 "~=",
/// 8 "^=", 9 "<<=", 10 ">>=", 11 "%=", 12 "**=".
class AssignmentStatement : public Statement, public std::enable_shared_from_this<AssignmentStatement> {
public:
    AssignmentStatement(std::shared_ptr<DebugInfo> debug_info, int op, std::shared_ptr<IdentifierExpression> target,
                        std::shared_ptr<Expression> index, std::shared_ptr<DeclarationExpression> value)
        : Statement(std::move(debug_info)), m_op(op), m_target(std::move(target)), m_index(std::move(index)),
          m_value(std::move(value))
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitAssignmentStatement(shared_from_this()); }

    int m_op;
    std::shared_ptr<IdentifierExpression> m_target;
    std::shared_ptr<Expression> m_index; ///< null without a bracketed index
    std::shared_ptr<DeclarationExpression> m_value;
};

class VersionDeclaration : public Statement, public std::enable_shared_from_this<VersionDeclaration> {
public:
    VersionDeclaration(std::shared_ptr<DebugInfo> debug_info, double version)
        : Statement(std::move(debug_info)), m_version(version)
    {
    }

    void accept(InstVisitor* visitor) override { visitor->visitVersionDeclaration(shared_from_this()); }

    double m_version;
};

} // namespace CompilerParser
