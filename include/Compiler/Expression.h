#pragma once
// The expression tree of program text and its typed evaluation. A statement
// builds the tree of one expression and asks it at once for the value in the
// type it needs: getFP for parameters and values, getUInt for indices. Each
// getter evaluates the operands with its own type, so 7/2 is 3.5 through getFP
// and 3 through getUInt.
//
// Integer arithmetic wraps modulo 2^64. A double asked for as an integer is
// truncated toward zero; NaN, an infinity or a value outside the 64-bit range
// fails instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace CompilerParser {

class Expression {
public:
    virtual ~Expression() = default;

    /// A display name of the node.
    virtual std::string getName() const = 0;
    virtual double getFP() const = 0;
    virtual bool getBool() const = 0;
    virtual int64_t getSInt() const = 0;
    virtual uint64_t getUInt() const = 0;

    /// Levels of the tree under and including this node: 1 for a leaf. The
    /// getters and the destructor recurse this deep.
    size_t depth() const { return m_depth; }

protected:
    explicit Expression(size_t depth) : m_depth(depth) {}

private:
    size_t m_depth;
};

/// A literal: an integer, a double or a truth value. The flags name the
/// alternative each getter reads; a getter whose flags name an alternative the
/// value does not hold fails with std::bad_variant_access ("Unexpected index").
class Constant : public Expression {
public:
    using Value = std::variant<int64_t, double, bool>;

    Constant(Value value, bool is_signed, bool is_fp, bool is_bool);

    /// An integer literal; `is_signed` when it was written with a leading "-".
    static std::shared_ptr<Constant> integer(int64_t value, bool is_signed);
    static std::shared_ptr<Constant> floating(double value);
    static std::shared_ptr<Constant> boolean(bool value);

    std::string getName() const override { return "Constant"; }
    double getFP() const override;
    bool getBool() const override;
    int64_t getSInt() const override;
    uint64_t getUInt() const override;
    /// The value as a double, an unsigned integer read as unsigned.
    virtual double asFP() const;

private:
    Value m_value;
    bool m_is_signed;
    bool m_is_fp;
    bool m_is_bool;
};

/// A gate parameter inside a stored body expression of a user-defined gate:
/// the value bound to it by the call being expanded, read exactly as a
/// floating literal of that value would be. The expression is parsed once
/// and evaluated again for every call.
class BoundParameter : public Expression {
public:
    /// `value` is the binding, which outlives the expression.
    explicit BoundParameter(const double* value) : Expression(1), m_value(value) {}

    std::string getName() const override { return "Constant"; }
    double getFP() const override { return literal().getFP(); }
    bool getBool() const override { return literal().getBool(); }
    int64_t getSInt() const override { return literal().getSInt(); }
    uint64_t getUInt() const override { return literal().getUInt(); }

private:
    Constant literal() const { return Constant(*m_value, true, true, false); }

    const double* m_value;
};

/// A name. Only "pi" and "PI" have a value, and only through getFP; every
/// other use prints the name and an error line to standard output and fails
/// with std::runtime_error.
class IdentifierExpression : public Expression {
public:
    explicit IdentifierExpression(std::string name) : Expression(1), m_name(std::move(name)) {}

    std::string getName() const override { return "IdentifierExpr (" + m_name + ")"; }
    double getFP() const override;
    bool getBool() const override;
    int64_t getSInt() const override;
    uint64_t getUInt() const override;

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

class UnaryExpression : public Expression {
public:
    enum Operator : int32_t {
        BitNot = 0,
        LogicalNot = 1,
        Negate = 2,
        // 3 is no operator.
        Sin = 4,
        Cos = 5,
        Tan = 6,
        Exp = 7,
        Ln = 8,
        Sqrt = 9,
    };

    UnaryExpression(Operator op, std::shared_ptr<Expression> operand);

    std::string getName() const override { return "UnaryExpr"; }
    double getFP() const override;
    bool getBool() const override;
    int64_t getSInt() const override;
    uint64_t getUInt() const override;

    Operator op() const { return m_op; }
    const std::shared_ptr<Expression>& operand() const { return m_operand; }

private:
    std::shared_ptr<Expression> m_operand;
    Operator m_op;
};

class BinaryExpression : public Expression {
public:
    enum Operator : int32_t {
        Pow = 0,
        Add = 1,
        Sub = 2,
        Mul = 3,
        Div = 4,
        Mod = 5,
        ShiftLeft = 6,
        ShiftRight = 7,
        Less = 8,
        LessEqual = 9,
        Greater = 10,
        GreaterEqual = 11,
        Equal = 12,
        NotEqual = 13,
        BitAnd = 14,
        BitXor = 15,
        BitOr = 16,
        LogicalAnd = 17,
        LogicalOr = 18,
    };

    BinaryExpression(Operator op, std::shared_ptr<Expression> lhs, std::shared_ptr<Expression> rhs);

    std::string getName() const override { return "BinaryExpr"; }
    double getFP() const override;
    bool getBool() const override;
    int64_t getSInt() const override;
    uint64_t getUInt() const override;

    Operator op() const { return m_op; }
    const std::shared_ptr<Expression>& lhs() const { return m_lhs; }
    const std::shared_ptr<Expression>& rhs() const { return m_rhs; }

private:
    Operator m_op;
    std::shared_ptr<Expression> m_lhs;
    std::shared_ptr<Expression> m_rhs;
};

/// Names, such as the parameter names of a gate; a list has no value.
class IdentifierList : public Expression {
public:
    explicit IdentifierList(std::vector<std::shared_ptr<IdentifierExpression>> identifiers)
        : Expression(2), m_identifiers(std::move(identifiers))
    {
    }

    std::string getName() const override { return "IdentifierList"; }
    double getFP() const override;
    bool getBool() const override;
    int64_t getSInt() const override;
    uint64_t getUInt() const override;

    const std::vector<std::shared_ptr<IdentifierExpression>>& identifiers() const { return m_identifiers; }

private:
    std::vector<std::shared_ptr<IdentifierExpression>> m_identifiers;
};

/// A qubit or register operand: its name and, when written with brackets, the
/// index expression.
struct GateOperand {
    std::string m_name;
    std::shared_ptr<Expression> m_index;
};

/// A measurement used as a value. Its numbers are those of the measured
/// operand's index; its truth value is false.
class MeasureExpression : public Expression {
public:
    explicit MeasureExpression(std::shared_ptr<GateOperand> operand);

    std::string getName() const override;
    double getFP() const override;
    bool getBool() const override { return false; }
    int64_t getSInt() const override;
    uint64_t getUInt() const override;

    const std::shared_ptr<GateOperand>& operand() const { return m_operand; }

private:
    /// The index, or a std::runtime_error naming the operand.
    const Expression& index() const;

    std::shared_ptr<GateOperand> m_operand;
};

/// The right-hand side of an assignment; every getter is its expression's.
class DeclarationExpression {
public:
    explicit DeclarationExpression(std::shared_ptr<Expression> expression) : m_expression(std::move(expression)) {}
    virtual ~DeclarationExpression() = default;

    virtual double getFP() const;
    virtual bool getBool() const;
    virtual int64_t getSInt() const;
    virtual uint64_t getUInt() const;

    const std::shared_ptr<Expression>& expression() const { return m_expression; }

private:
    const Expression& value() const;

    std::shared_ptr<Expression> m_expression;
};

} // namespace CompilerParser
