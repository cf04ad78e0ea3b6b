/*
 * Evaluates the nodes of a parsed expression tree. Every node answers four getters (a double, a
 * truth value, a signed and an unsigned 64-bit integer), each computed from its children's
 * matching getters, so one tree can read differently per getter: 7 / 2 gives 3.5 as a double and 3
 * as an integer. Integer arithmetic wraps modulo 2^64, and conversions from doubles truncate
 * toward zero and fail outside the 64-bit range. Division or remainder by zero, unknown
 * identifiers and unsupported operators throw std::runtime_error. Unary, binary and measure nodes
 * record a depth one more than their deepest child, and constants have depth 1.
 */
#include "Compiler/Expression.h"

#include <cmath>
#include <iostream>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "Core/QuantumCircuit/UnexpectedIndex.h"

namespace CompilerParser {

namespace {

constexpr double pi = 3.141592653589793;

const std::string not_valid_text = "Statement | The expression is not valid or not be supported. Exit. ";
const std::string division_text = "Statement | For a/b, b shouldn't be zero. Here, b is zero. Exit.";
const std::string remainder_text = "Statement | For a%b, b shouldn't be zero. Here, b is zero. Exit.\n";

[[noreturn]] void fail_not_valid()
{
    throw std::runtime_error(not_valid_text + "\n");
}

[[noreturn]] void fail_identifier(const std::string& name, const char* getter)
{
    std::cout << "current identifier:" << name << "\n"
              << "Error: <Pos>:Statement >IdentifierExpression > " << getter << "\n";
    throw std::runtime_error(std::string("Error: <Pos>:IdentifierExpression ") + getter);
}

[[noreturn]] void fail_identifier_list(const char* getter)
{
    std::cout << "Error: <Pos>:Statement >IdentifierList > " << getter << "\n";
    throw std::runtime_error(std::string("Error: <Pos>:IdentifierList ") + getter);
}

[[noreturn]] void fail_integer_range(double value)
{
    throw std::runtime_error(
        fmt::format("Statement | The value {} is not a finite number in the 64-bit integer range. Exit.\n", value));
}

/// Truncation toward zero; NaN, infinities and values outside the signed range fail.
int64_t truncate_signed(double value)
{
    // Written as a negated range test so that NaN, for which every comparison is false, fails as
    // well. -2^63 itself passes, while 2^63 (about 9.22e18) fails.
    if (!(value >= -0x1p63 && value < 0x1p63)) {
        fail_integer_range(value);
    }
    return static_cast<int64_t>(value);
}

/// Truncation toward zero into the unsigned range; a negative value wraps as
/// the signed integer it truncates to does (-1.5 gives 2^64 - 1).
uint64_t truncate_unsigned(double value)
{
    // Accepts [-2^63, 2^64). Values from 2^63 up cast straight to unsigned, and lower ones,
    // negatives included, go through the signed cast.
    if (!(value >= -0x1p63 && value < 0x1p64)) {
        fail_integer_range(value);
    }
    if (value >= 0x1p63) {
        return static_cast<uint64_t>(value);
    }
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

/// Two's-complement reading of wrapped unsigned arithmetic.
int64_t as_signed(uint64_t value)
{
    // A value above the signed maximum reads modulo 2^64: 2^64 - 1 reads as -1, and 2^63 as the
    // most negative value.
    return static_cast<int64_t>(value);
}

double apply_function(UnaryExpression::Operator op, double x)
{
    // Every caller checks is_function first, which lets the default arm stand for Sqrt.
    switch (op) {
    case UnaryExpression::Sin:
        return std::sin(x);
    case UnaryExpression::Cos:
        return std::cos(x);
    case UnaryExpression::Tan:
        return std::tan(x);
    case UnaryExpression::Exp:
        return std::exp(x);
    case UnaryExpression::Ln:
        return std::log(x);
    default: // Sqrt
        return std::sqrt(x);
    }
}

bool is_function(UnaryExpression::Operator op)
{
    // Treats every operator in the enumeration from Sin to Sqrt as a function, so this depends on
    // their order there.
    return op >= UnaryExpression::Sin && op <= UnaryExpression::Sqrt;
}

// Operands evaluated left first: a braced list runs its elements in order.
std::pair<double, double> fp_operands(const Expression& lhs, const Expression& rhs)
{
    return {lhs.getFP(), rhs.getFP()};
}

unsigned shift_count(uint64_t rhs)
{
    // Keeps the low six bits, so the shift is always below 64 and defined: a count of 65 shifts by
    // 1, and -1 read as unsigned shifts by 63.
    return static_cast<unsigned>(rhs & 63);
}

/// Quotient truncated toward zero; the most negative value divided by -1 wraps.
int64_t signed_quotient(int64_t lhs, int64_t rhs)
{
    // A divisor of -1 becomes a negation in unsigned arithmetic, where the most negative value
    // maps to itself instead of overflowing the division. Other quotients are plain C++ division,
    // so -7 / 2 is -3.
    return rhs == -1 ? as_signed(0 - static_cast<uint64_t>(lhs)) : lhs / rhs;
}

/// Remainder with the sign of the left operand; the most negative value
/// divided by -1 leaves 0.
int64_t remainder_of(int64_t lhs, int64_t rhs)
{
    if (rhs == 0) {
        throw std::runtime_error(remainder_text);
    }
    // -7 % 2 is -1 here. Dividing by -1 leaves no remainder for any value, so 0 is returned
    // without dividing.
    return rhs == -1 ? 0 : lhs % rhs;
}

uint64_t remainder_of(uint64_t lhs, uint64_t rhs)
{
    if (rhs == 0) {
        throw std::runtime_error(remainder_text);
    }
    return lhs % rhs;
}

template <typename T> T integer_value(const Expression& expression);

// These specializations let integer_result read its operands with the getter that matches its own
// type.
template <> int64_t integer_value<int64_t>(const Expression& expression)
{
    return expression.getSInt();
}

template <> uint64_t integer_value<uint64_t>(const Expression& expression)
{
    return expression.getUInt();
}

/// The operators from Add to BitOr other than Div, which both integer getters
/// compute alike in their own type, left operand first. Signed arithmetic
/// wraps as unsigned arithmetic does; ">>" is arithmetic on signed values and
/// logical on unsigned ones.
template <typename T> T integer_result(BinaryExpression::Operator op, const Expression& lhs, const Expression& rhs)
{
    // Both operands are read, left first, before the operator is chosen, so every operator here
    // evaluates both sides.
    const T l = integer_value<T>(lhs);
    const T r = integer_value<T>(rhs);
    const auto ul = static_cast<uint64_t>(l);
    const auto ur = static_cast<uint64_t>(r);
    switch (op) {
    case BinaryExpression::Add:
        // Add, Sub, Mul and ShiftLeft work in uint64_t so that overflow wraps instead of being
        // undefined for signed values: INT64_MAX + 1 gives INT64_MIN, and so does 1 << 63.
        return static_cast<T>(ul + ur);
    case BinaryExpression::Sub:
        return static_cast<T>(ul - ur);
    case BinaryExpression::Mul:
        return static_cast<T>(ul * ur);
    case BinaryExpression::Mod:
        // Overload resolution on T picks the signed or the unsigned remainder.
        return remainder_of(l, r);
    case BinaryExpression::ShiftLeft:
        return static_cast<T>(ul << shift_count(ur));
    case BinaryExpression::ShiftRight:
        return l >> shift_count(ur);
    case BinaryExpression::Less:
        // Each comparison yields 0 or 1 in type T.
        return l < r;
    case BinaryExpression::LessEqual:
        return l <= r;
    case BinaryExpression::Greater:
        return l > r;
    case BinaryExpression::GreaterEqual:
        return l >= r;
    case BinaryExpression::Equal:
        return l == r;
    case BinaryExpression::NotEqual:
        return l != r;
    case BinaryExpression::BitAnd:
        return l & r;
    case BinaryExpression::BitXor:
        return l ^ r;
    default: // BitOr
        return l | r;
    }
}

double truth(bool value)
{
    return value ? 1.0 : 0.0;
}

} // namespace

// ---------------------------------------------------------------- Constant

Constant::Constant(Value value, bool is_signed, bool is_fp, bool is_bool)
    : Expression(1), m_value(value), m_is_signed(is_signed), m_is_fp(is_fp), m_is_bool(is_bool)
{
}

// Integers are stored as int64_t whatever their signedness; in this code is_signed only changes
// how asFP reads them.
std::shared_ptr<Constant> Constant::integer(int64_t value, bool is_signed)
{
    return std::make_shared<Constant>(value, is_signed, false, false);
}

// Doubles are marked both signed and floating-point.
std::shared_ptr<Constant> Constant::floating(double value)
{
    return std::make_shared<Constant>(value, true, true, false);
}

std::shared_ptr<Constant> Constant::boolean(bool value)
{
    return std::make_shared<Constant>(value, false, false, true);
}

namespace {

/// The alternative the flags name; UnexpectedIndex when the value holds another.
template <typename T> T held(const Constant::Value& value)
{
    return Zorvex3::held_alternative<T>(value);
}

} // namespace

double Constant::getFP() const
{
    return m_is_fp ? held<double>(m_value) : static_cast<double>(held<int64_t>(m_value));
}

bool Constant::getBool() const
{
    // Only a boolean constant reads its stored bool. Any other constant compares its number with
    // zero, so 0.0 and -0.0 are false.
    if (m_is_bool) {
        return held<bool>(m_value);
    }
    // NaN counts as true.
    return m_is_fp ? held<double>(m_value) != 0.0 : held<int64_t>(m_value) != 0;
}

int64_t Constant::getSInt() const
{
    // A double truncates toward zero and must fit the signed range: 3.9 gives 3, -3.9 gives -3,
    // and 1e19 throws.
    return m_is_fp ? truncate_signed(held<double>(m_value)) : held<int64_t>(m_value);
}

uint64_t Constant::getUInt() const
{
    // An integer's bits read as unsigned: -1 is 2^64 - 1.
    return m_is_fp ? truncate_unsigned(held<double>(m_value)) : static_cast<uint64_t>(held<int64_t>(m_value));
}

// Reads an integer by its signedness: the bits of -1 stored as unsigned give 2^64 - 1, about
// 1.8447e19, where getFP would give -1.0.
double Constant::asFP() const
{
    if (m_is_fp) {
        return getFP();
    }
    return m_is_signed ? static_cast<double>(getSInt()) : static_cast<double>(getUInt());
}

// ---------------------------------------------------------------- names

double IdentifierExpression::getFP() const
{
    // Only pi and PI have a value, and only as a double; any other name, and every integer or
    // boolean reading, prints the name and throws.
    if (m_name == "pi" || m_name == "PI") {
        return pi;
    }
    fail_identifier(m_name, "getFP");
}

bool IdentifierExpression::getBool() const
{
    fail_identifier(m_name, "getBool");
}

int64_t IdentifierExpression::getSInt() const
{
    fail_identifier(m_name, "getSInt");
}

uint64_t IdentifierExpression::getUInt() const
{
    fail_identifier(m_name, "getUInt");
}

double IdentifierList::getFP() const
{
    // A list of identifiers has no value in any reading; each getter prints its own name and
    // throws.
    fail_identifier_list("getFP");
}

bool IdentifierList::getBool() const
{
    fail_identifier_list("getBool");
}

int64_t IdentifierList::getSInt() const
{
    fail_identifier_list("getSInt");
}

uint64_t IdentifierList::getUInt() const
{
    fail_identifier_list("getUInt");
}

// ---------------------------------------------------------------- unary

UnaryExpression::UnaryExpression(Operator op, std::shared_ptr<Expression> operand)
    : Expression(operand ? operand->depth() + 1 : 1), m_operand(std::move(operand)), m_op(op)
{
    // The depth is computed before this check, which is why the initializer guards against a null
    // operand; a null operand then throws here.
    if (!m_operand) {
        throw std::invalid_argument("UnaryExpression needs an operand");
    }
}

double UnaryExpression::getFP() const
{
    switch (m_op) {
    case BitNot:
        // Bitwise not works on the signed integer reading, so a fractional operand is truncated
        // first: ~5 is -6, and ~2.7 is -3.
        return static_cast<double>(~m_operand->getSInt());
    case LogicalNot:
        return truth(!m_operand->getBool());
    case Negate:
        return 0.0 - m_operand->getFP(); // so that -0 is +0.0
    default:
        if (!is_function(m_op)) {
            fail_not_valid();
        }
        // Functions use the operand's double reading, unlike the integer getters below.
        return apply_function(m_op, m_operand->getFP());
    }
}

bool UnaryExpression::getBool() const
{
    if (m_op == LogicalNot) {
        return !m_operand->getBool();
    }
    // Any other operator takes the truth of its double result, so sin(0) is false and ~0, which is
    // -1, is true.
    return getFP() != 0.0; // NaN counts as true
}

int64_t UnaryExpression::getSInt() const
{
    switch (m_op) {
    case BitNot:
        return ~m_operand->getSInt();
    case LogicalNot:
        return m_operand->getBool() ? 0 : 1;
    case Negate:
        // Negation wraps through unsigned arithmetic, so the most negative value negates to
        // itself.
        return as_signed(0 - static_cast<uint64_t>(m_operand->getSInt()));
    default:
        if (!is_function(m_op)) {
            fail_not_valid();
        }
        // Functions see the operand's integer reading, and their result is truncated: sqrt(2.9)
        // reads the operand as 2 and gives 1, where getFP gives about 1.70.
        return truncate_signed(apply_function(m_op, static_cast<double>(m_operand->getSInt())));
    }
}

uint64_t UnaryExpression::getUInt() const
{
    switch (m_op) {
    case BitNot:
        return ~m_operand->getUInt();
    case LogicalNot:
        return m_operand->getBool() ? 0 : 1;
    case Negate:
        // Negation is modular here: 5 negates to 2^64 - 5.
        return 0 - m_operand->getUInt();
    default:
        if (!is_function(m_op)) {
            fail_not_valid();
        }
        // A function result outside [-2^63, 2^64), such as ln 0 = -inf, throws in
        // truncate_unsigned.
        return truncate_unsigned(apply_function(m_op, static_cast<double>(m_operand->getUInt())));
    }
}

// ---------------------------------------------------------------- binary

BinaryExpression::BinaryExpression(Operator op, std::shared_ptr<Expression> lhs, std::shared_ptr<Expression> rhs)
    : Expression(lhs && rhs ? std::max(lhs->depth(), rhs->depth()) + 1 : 1), m_op(op), m_lhs(std::move(lhs)),
      m_rhs(std::move(rhs))
{
    // The depth is one more than the deeper operand and is computed before this check; a missing
    // operand throws here.
    if (!m_lhs || !m_rhs) {
        throw std::invalid_argument("BinaryExpression needs two operands");
    }
}

// Pow and Div evaluate the right operand first; Div tests it against zero
// before it evaluates the left one. Every other operator goes left first.

double BinaryExpression::getFP() const
{
    switch (m_op) {
    case Pow: {
        const double exponent = m_rhs->getFP();
        return std::pow(m_lhs->getFP(), exponent);
    }
    case Div: {
        const double divisor = m_rhs->getFP();
        // Both +0.0 and -0.0 compare equal to zero and throw.
        if (divisor == 0.0) {
            throw std::runtime_error(division_text + "\n");
        }
        return m_lhs->getFP() / divisor;
    }
    case Add:
    case Sub:
    case Mul:
    case Less:
    case LessEqual:
    case Greater:
    case GreaterEqual:
    case Equal:
    case NotEqual: {
        const auto [l, r] = fp_operands(*m_lhs, *m_rhs);
        switch (m_op) {
        case Add:
            return l + r;
        case Sub:
            return l - r;
        case Mul:
            return l * r;
        case Less:
            return truth(l < r);
        case LessEqual:
            return truth(l <= r);
        case Greater:
            return truth(l > r);
        case GreaterEqual:
            return truth(l >= r);
        case Equal:
            return truth(l == r);
        default:
            return truth(l != r);
        }
    }
    case Mod:
    case ShiftLeft:
    case ShiftRight:
    case BitAnd:
    case BitXor:
    case BitOr:
        // Integer-only operators take the signed integer result, so operands are truncated: 7.5 %
        // 2 becomes 7 % 2 and gives 1.0.
        return static_cast<double>(getSInt());
    case LogicalAnd:
        // Short-circuits and judges each operand by its signed integer reading, so 0.5 counts as
        // false, and a double outside the signed range throws.
        if (m_lhs->getSInt() == 0) {
            return 0.0;
        }
        return truth(m_rhs->getSInt() != 0);
    case LogicalOr:
        if (m_lhs->getSInt() != 0) {
            return 1.0;
        }
        return truth(m_rhs->getSInt() != 0);
    default:
        throw std::runtime_error(not_valid_text);
    }
}

int64_t BinaryExpression::getSInt() const
{
    switch (m_op) {
    case Pow: {
        const int64_t exponent = m_rhs->getSInt();
        // The power is computed in doubles and then truncated: 2 ^ -1 is 0.5 and gives 0, while 2
        // ^ 63 falls outside the signed range and throws.
        return truncate_signed(std::pow(static_cast<double>(m_lhs->getSInt()), static_cast<double>(exponent)));
    }
    case Div: {
        const int64_t divisor = m_rhs->getSInt();
        if (divisor == 0) {
            throw std::runtime_error(division_text);
        }
        // -7 / 2 gives -3; the most negative value divided by -1 wraps to itself.
        return signed_quotient(m_lhs->getSInt(), divisor);
    }
    case LogicalAnd:
        // Short-circuits on each operand's getBool and returns 1 or 0.
        if (!m_lhs->getBool()) {
            return 0;
        }
        return m_rhs->getBool() ? 1 : 0;
    case LogicalOr:
        if (m_lhs->getBool()) {
            return 1;
        }
        return m_rhs->getBool() ? 1 : 0;
    default:
        break;
    }
    // Only operators in the enumeration from Pow to LogicalOr reach integer_result; others throw.
    if (m_op < Pow || m_op > LogicalOr) {
        fail_not_valid();
    }
    return integer_result<int64_t>(m_op, *m_lhs, *m_rhs);
}

uint64_t BinaryExpression::getUInt() const
{
    switch (m_op) {
    case Pow: {
        const uint64_t exponent = m_rhs->getUInt();
        // Base and exponent are both read as unsigned, and the double power is truncated back: 3 ^
        // 2 gives 9.
        return truncate_unsigned(std::pow(static_cast<double>(m_lhs->getUInt()), static_cast<double>(exponent)));
    }
    case Div: {
        const uint64_t divisor = m_rhs->getUInt();
        if (divisor == 0) {
            throw std::runtime_error(division_text + "\n");
        }
        // Unsigned division has no overflow case, so no -1 case is needed here.
        return m_lhs->getUInt() / divisor;
    }
    default:
        break;
    }
    // Only operators in the enumeration from Pow to BitOr reach integer_result; others throw.
    if (m_op < Pow || m_op > BitOr) {
        fail_not_valid();
    }
    return integer_result<uint64_t>(m_op, *m_lhs, *m_rhs);
}

bool BinaryExpression::getBool() const
{
    // Only equality and the logical operators have a truth-value reading. They compare or combine
    // the operands' getBool results, left first, and every other operator throws.
    switch (m_op) {
    case Equal: {
        const bool l = m_lhs->getBool();
        return l == m_rhs->getBool();
    }
    case NotEqual: {
        const bool l = m_lhs->getBool();
        return l != m_rhs->getBool();
    }
    case LogicalAnd:
        // && and || short-circuit as in C++, so the right operand may not be evaluated.
        return m_lhs->getBool() && m_rhs->getBool();
    case LogicalOr:
        return m_lhs->getBool() || m_rhs->getBool();
    default:
        fail_not_valid();
    }
}

// ---------------------------------------------------------------- measure

MeasureExpression::MeasureExpression(std::shared_ptr<GateOperand> operand)
    : Expression(operand && operand->m_index ? operand->m_index->depth() + 1 : 1), m_operand(std::move(operand))
{
}

std::string MeasureExpression::getName() const
{
    // A measurement without an operand has an empty name, which still lets index() build its
    // message.
    return m_operand ? m_operand->m_name : std::string();
}

const Expression& MeasureExpression::index() const
{
    // The measurement's value is the value of its operand's index expression; without an index,
    // every getter here throws.
    if (!m_operand || !m_operand->m_index) {
        throw std::runtime_error("Statement | The measured operand " + getName() +
                                 " has no index, so the measurement has no value. Exit.\n");
    }
    return *m_operand->m_index;
}

double MeasureExpression::getFP() const
{
    return index().getFP();
}

int64_t MeasureExpression::getSInt() const
{
    return index().getSInt();
}

uint64_t MeasureExpression::getUInt() const
{
    return index().getUInt();
}

// ---------------------------------------------------------------- declaration

const Expression& DeclarationExpression::value() const
{
    // Each getter below forwards to the declared expression, so a declaration without one throws
    // whichever getter is called.
    if (!m_expression) {
        throw std::runtime_error("Statement | The declaration has no value. Exit.\n");
    }
    return *m_expression;
}

double DeclarationExpression::getFP() const
{
    return value().getFP();
}

bool DeclarationExpression::getBool() const
{
    return value().getBool();
}

int64_t DeclarationExpression::getSInt() const
{
    return value().getSInt();
}

uint64_t DeclarationExpression::getUInt() const
{
    return value().getUInt();
}

} // namespace CompilerParser
