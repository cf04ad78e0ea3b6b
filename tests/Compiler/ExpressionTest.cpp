/*
 * Builds expression trees by hand and checks what each getter returns or throws. getFP reads a
 * tree as a double, getSInt and getUInt as 64-bit integers, and getBool as a truth value. The
 * helpers wrap node construction so that each case fits on one line, and failure returns the text
 * of whatever an action throws. The cases pin down integer wrapping modulo 2^64, truncation of
 * doubles toward zero, refusal of values outside the integer range, division by zero,
 * short-circuit logic, identifiers that hold no value, and tree depth.
 */
#include "Compiler/Expression.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace CompilerParser;
using ExpressionPtr = std::shared_ptr<Expression>;

constexpr int64_t int64_min = std::numeric_limits<int64_t>::min();
constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr uint64_t uint64_max = std::numeric_limits<uint64_t>::max();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

ExpressionPtr integer(int64_t value)
{
    // The sign flag is set exactly for negative values, so the stored bits of a negative number
    // read back as that number.
    return Constant::integer(value, value < 0);
}

ExpressionPtr floating(double value)
{
    return Constant::floating(value);
}

ExpressionPtr name(const std::string& text)
{
    // Only "pi" and "PI" evaluate; any other name throws from every getter.
    return std::make_shared<IdentifierExpression>(text);
}

ExpressionPtr unary(UnaryExpression::Operator op, ExpressionPtr operand)
{
    return std::make_shared<UnaryExpression>(op, std::move(operand));
}

ExpressionPtr binary(BinaryExpression::Operator op, ExpressionPtr lhs, ExpressionPtr rhs)
{
    return std::make_shared<BinaryExpression>(op, std::move(lhs), std::move(rhs));
}

template <typename Action> std::string failure(Action&& action)
{
    return tavrin_test::thrown_text(std::forward<Action>(action));
}

TEST(Expression, ConstantsAnswerTheGettersTheirFlagsName)
{
    const auto minus_one = Constant::integer(-1, true);
    EXPECT_EQ(minus_one->getFP(), -1.0);
    EXPECT_EQ(minus_one->getSInt(), -1);
    EXPECT_EQ(minus_one->getUInt(), uint64_max); // the bits read as unsigned
    EXPECT_TRUE(minus_one->getBool());
    EXPECT_EQ(minus_one->asFP(), -1.0);
    // Without the sign flag, the bits of -1 are taken as unsigned 2^64 - 1, which as a double
    // rounds to exactly 2^64.
    EXPECT_EQ(Constant::integer(-1, false)->asFP(), 0x1p64);

    // Doubles convert by truncation toward zero: 7.9 gives 7, and -7.9 gives -7 signed but 2^64 -
    // 7 unsigned.
    EXPECT_EQ(Constant::floating(7.9)->getUInt(), 7U);
    EXPECT_EQ(Constant::floating(-7.9)->getSInt(), -7);
    EXPECT_EQ(Constant::floating(-7.9)->getUInt(), uint64_max - 6);
    // 1e19 lies past the int64 range but within uint64, so getUInt accepts it.
    EXPECT_EQ(Constant::floating(1e19)->getUInt(), 10000000000000000000U);
    // -2^63 is exactly representable as a double and maps to int64_min.
    EXPECT_EQ(Constant::floating(-0x1p63)->getSInt(), int64_min);
    // NaN counts as true and 0.0 as false.
    EXPECT_TRUE(Constant::floating(nan)->getBool());
    EXPECT_FALSE(Constant::floating(0.0)->getBool());

    const auto truth = Constant::boolean(true);
    EXPECT_TRUE(truth->getBool());
    // A boolean constant answers only getBool; the numeric getters throw with the text "Unexpected
    // index".
    EXPECT_EQ(failure([&] { truth->getFP(); }), "Unexpected index");
    EXPECT_EQ(failure([&] { truth->getUInt(); }), "Unexpected index");
    const Constant mismatched(int64_t{1}, false, true, false);
    // The value and flags passed here lead getFP to the wrong variant alternative, so
    // std::bad_variant_access escapes.
    EXPECT_THROW(mismatched.getFP(), std::bad_variant_access);
}

TEST(Expression, RefusesDoublesOutsideTheIntegerRange)
{
    // The message prints the refused value, here nan.
    EXPECT_EQ(failure([] { Constant::floating(nan)->getSInt(); }),
              "Statement | The value nan is not a finite number in the 64-bit integer range. Exit.\n");
    // Each case throws the range error from the getter its flag picks: inf is refused signed, 1e19
    // signed, 2^64 unsigned, and -1e19 even unsigned. ln 0 is -inf and the square root of -1 is
    // NaN, so both are refused as well.
    const std::pair<ExpressionPtr, bool> cases[] = {
        // expression, whether getSInt (else getUInt) is asked
        {floating(nan), false},
        {floating(inf), true},
        {floating(-inf), false},
        {floating(1e19), true},
        {floating(0x1p64), false},
        {floating(-1e19), false},
        {binary(BinaryExpression::Pow, integer(2), integer(64)), false},
        {binary(BinaryExpression::Pow, integer(2), integer(63)), true},
        {unary(UnaryExpression::Ln, integer(0)), true},
        {unary(UnaryExpression::Sqrt, integer(-1)), true},
    };
    for (const auto& c : cases) {
        const std::string text = failure([&] {
            if (c.second) {
                c.first->getSInt();
            } else {
                c.first->getUInt();
            }
        });
        EXPECT_NE(text.find("is not a finite number in the 64-bit integer range"), std::string::npos) << text;
    }
    // 2^63 fits unsigned, so the tree that getSInt refuses gives 1 << 63 through getUInt.
    EXPECT_EQ(binary(BinaryExpression::Pow, integer(2), integer(63))->getUInt(), uint64_t{1} << 63);
}

TEST(Expression, IntegerArithmeticWrapsModulo2To64)
{
    using B = BinaryExpression;
    using U = UnaryExpression;
    struct Case {
        ExpressionPtr expression;
        int64_t as_signed;
        uint64_t as_unsigned;
    };
    // Each case gives the signed and unsigned reading of one tree. int64_max + 1 wraps to
    // int64_min, whose bits read unsigned are 2^63. int64_min / -1 stays int64_min signed, but
    // unsigned it is 2^63 / (2^64 - 1) = 0. Likewise int64_min % -1 is 0 signed and 2^63 unsigned.
    const Case cases[] = {
        {binary(B::Add, integer(int64_max), integer(1)), int64_min, uint64_t{1} << 63},
        {binary(B::Sub, integer(7), integer(9)), -2, uint64_max - 1},
        {binary(B::Mul, integer(3), integer(-2)), -6, uint64_max - 5},
        {binary(B::Div, integer(int64_min), integer(-1)), int64_min, 0},
        {binary(B::Div, integer(-7), integer(2)), -3, (uint64_max - 6) / 2},
        {binary(B::Mod, integer(int64_min), integer(-1)), 0, uint64_t{1} << 63},
        {binary(B::Mod, integer(-7), integer(2)), -1, 1},
        {binary(B::ShiftLeft, integer(1), integer(65)), 2, 2}, // the low six bits count
        {binary(B::ShiftLeft, integer(-1), integer(63)), int64_min, uint64_t{1} << 63},
        {binary(B::ShiftRight, integer(-8), integer(1)), -4, (uint64_max - 7) >> 1},
        {binary(B::BitAnd, integer(6), integer(3)), 2, 2},
        {binary(B::BitXor, integer(6), integer(3)), 5, 5},
        {binary(B::BitOr, integer(6), integer(3)), 7, 7},
        {binary(B::Less, integer(-1), integer(1)), 1, 0}, // unsigned, -1 is the largest
        {unary(U::Negate, integer(int64_min)), int64_min, uint64_t{1} << 63},
        {unary(U::BitNot, integer(0)), -1, uint64_max},
        {unary(U::LogicalNot, integer(0)), 1, 1},
        {unary(U::Sqrt, integer(17)), 4, 4},
        {unary(U::Cos, integer(3)), 0, 0}, // cos 3 = -0.98..., truncated toward zero
    };
    for (const auto& c : cases) {
        // Each getter evaluates the whole tree in its own type, so -7 / 2 is -3 signed but (2^64 -
        // 7) / 2 unsigned.
        EXPECT_EQ(c.expression->getSInt(), c.as_signed);
        EXPECT_EQ(c.expression->getUInt(), c.as_unsigned);
    }
}

TEST(Expression, DivisionAndRemainderByZeroFail)
{
    const std::string division = "Statement | For a/b, b shouldn't be zero. Here, b is zero. Exit.";
    const std::string remainder = "Statement | For a%b, b shouldn't be zero. Here, b is zero. Exit.\n";
    // An integer zero and both signed floating zeros all count as a zero divisor.
    for (const auto& divisor : {integer(0), floating(0.0), floating(-0.0)}) {
        const auto quotient = binary(BinaryExpression::Div, integer(1), divisor);
        // The division text ends in a newline for getFP and getUInt but not for getSInt, while the
        // remainder text ends in one for all three getters.
        EXPECT_EQ(failure([&] { quotient->getFP(); }), division + "\n");
        EXPECT_EQ(failure([&] { quotient->getSInt(); }), division);
        EXPECT_EQ(failure([&] { quotient->getUInt(); }), division + "\n");
        const auto rest = binary(BinaryExpression::Mod, integer(1), divisor);
        EXPECT_EQ(failure([&] { rest->getFP(); }), remainder);
        EXPECT_EQ(failure([&] { rest->getSInt(); }), remainder);
        EXPECT_EQ(failure([&] { rest->getUInt(); }), remainder);
    }
    // A NaN divisor is not zero, so the quotient is NaN instead of a failure.
    EXPECT_TRUE(std::isnan(binary(BinaryExpression::Div, integer(1), floating(nan))->getFP()));
}

TEST(Expression, PowAndDivEvaluateTheirRightOperandFirst)
{
    // Collects the lines each unresolved identifier prints before it throws.
    tavrin_test::StdoutCapture output;
    const auto quotient = binary(BinaryExpression::Div, name("a"), integer(0));
    EXPECT_NE(failure([&] { quotient->getFP(); }).find("b is zero"), std::string::npos);
    EXPECT_THROW(binary(BinaryExpression::Pow, name("a"), name("b"))->getFP(), std::runtime_error);
    EXPECT_THROW(binary(BinaryExpression::Add, name("c"), name("d"))->getFP(), std::runtime_error);
    // a / 0 reports the zero divisor rather than the unknown a, and Pow prints b before failing,
    // so both read their right operand first; Add prints c, its left operand.
    EXPECT_EQ(output.text(), "current identifier:b\nError: <Pos>:Statement >IdentifierExpression > getFP\n"
                             "current identifier:c\nError: <Pos>:Statement >IdentifierExpression > getFP\n");
}

TEST(Expression, ComparesAndCombinesTruthValues)
{
    using B = BinaryExpression;
    // With NaN, GreaterEqual and Equal give 0 and NotEqual gives 1.
    const std::pair<ExpressionPtr, double> cases[] = {
        {binary(B::Less, integer(1), integer(2)), 1.0},
        {binary(B::LessEqual, integer(2), integer(2)), 1.0},
        {binary(B::Greater, integer(1), integer(2)), 0.0},
        {binary(B::GreaterEqual, floating(nan), integer(0)), 0.0},
        {binary(B::Equal, floating(nan), floating(nan)), 0.0},
        {binary(B::NotEqual, floating(nan), floating(nan)), 1.0},
        // The right operand is not evaluated when the left decides.
        {binary(B::LogicalAnd, integer(0), name("never")), 0.0},
        {binary(B::LogicalOr, integer(3), name("never")), 1.0},
        {binary(B::LogicalAnd, integer(3), integer(4)), 1.0},
        {unary(UnaryExpression::LogicalNot, integer(2)), 0.0},
        {unary(UnaryExpression::LogicalNot, binary(B::Equal, integer(1), integer(2))), 0.0},
    };
    for (const auto& [expression, value] : cases) {
        EXPECT_EQ(expression->getFP(), value);
    }
    // Equal compares truth values: 1 and 2 are both true.
    EXPECT_TRUE(binary(B::Equal, integer(1), integer(2))->getBool());
    EXPECT_TRUE(binary(B::LogicalOr, integer(0), integer(5))->getBool());
    // LogicalAnd of 2 and 5 yields the truth value 1 from getSInt, not either operand.
    EXPECT_EQ(binary(B::LogicalAnd, integer(2), integer(5))->getSInt(), 1);
}

TEST(Expression, OperatorsWithoutAMeaningForAGetterFail)
{
    const std::string not_valid = "Statement | The expression is not valid or not be supported. Exit. ";
    const auto less = binary(BinaryExpression::Less, integer(1), integer(2));
    // Less has a value under getFP but none under getBool, and LogicalAnd has one under getSInt
    // but none under getUInt, so these calls throw the not-valid text.
    EXPECT_EQ(failure([&] { less->getBool(); }), not_valid + "\n");
    const auto both = binary(BinaryExpression::LogicalAnd, integer(1), integer(2));
    EXPECT_EQ(failure([&] { both->getUInt(); }), not_valid + "\n");
    // Raw numbers cast to the operator types name no operator the getters handle, so they end in
    // the same not-valid failure.
    const auto unknown = binary(static_cast<BinaryExpression::Operator>(19), integer(1), integer(2));
    EXPECT_EQ(failure([&] { unknown->getFP(); }), not_valid);
    EXPECT_EQ(failure([&] { unknown->getSInt(); }), not_valid + "\n");
    for (const int code : {3, 10}) {
        const auto no_operator = unary(static_cast<UnaryExpression::Operator>(code), integer(1));
        EXPECT_EQ(failure([&] { no_operator->getFP(); }), not_valid + "\n");
        EXPECT_EQ(failure([&] { no_operator->getBool(); }), not_valid + "\n");
        EXPECT_EQ(failure([&] { no_operator->getUInt(); }), not_valid + "\n");
    }
}

TEST(Expression, EvaluatesFunctionsAndNegation)
{
    using U = UnaryExpression;
    // The square root of 2.25 is exactly 1.5, and BitNot of 5 is -6 in two's complement, read back
    // as a double.
    const std::pair<ExpressionPtr, double> cases[] = {
        {unary(U::Sin, integer(0)), 0.0},     {unary(U::Cos, integer(0)), 1.0}, {unary(U::Tan, integer(0)), 0.0},
        {unary(U::Exp, integer(0)), 1.0},     {unary(U::Ln, integer(1)), 0.0},  {unary(U::Sqrt, floating(2.25)), 1.5},
        {unary(U::BitNot, integer(5)), -6.0},
    };
    for (const auto& [expression, value] : cases) {
        EXPECT_EQ(expression->getFP(), value);
    }
    EXPECT_TRUE(unary(U::Sqrt, integer(-1))->getBool()); // NaN counts as true
    const double negated_zero = unary(U::Negate, floating(0.0))->getFP();
    // EXPECT_EQ would also pass for -0.0, so signbit checks that negating 0.0 gives positive zero.
    EXPECT_EQ(negated_zero, 0.0);
    EXPECT_FALSE(std::signbit(negated_zero));
}

TEST(Expression, OnlyPiNamesAValue)
{
    // Both spellings give the full double value of pi.
    EXPECT_EQ(name("pi")->getFP(), 3.141592653589793);
    EXPECT_EQ(name("PI")->getFP(), 3.141592653589793);
    const std::pair<const char*, std::function<void(const Expression&)>> getters[] = {
        {"getFP", [](const Expression& e) { e.getFP(); }},
        {"getBool", [](const Expression& e) { e.getBool(); }},
        {"getSInt", [](const Expression& e) { e.getSInt(); }},
        {"getUInt", [](const Expression& e) { e.getUInt(); }},
    };
    for (const auto& [getter, ask] : getters) {
        tavrin_test::StdoutCapture output;
        const auto theta = name("theta");
        // "&ask = ask" captures the structured binding under a new name, since a lambda cannot
        // capture a structured binding directly before C++20.
        EXPECT_EQ(failure([&, &ask = ask] { ask(*theta); }),
                  std::string("Error: <Pos>:IdentifierExpression ") + getter);
        // Before throwing, the identifier prints its name and a location line that names the
        // getter asked.
        EXPECT_EQ(output.text(),
                  std::string("current identifier:theta\nError: <Pos>:Statement >IdentifierExpression > ") + getter +
                      "\n");
    }
    tavrin_test::StdoutCapture output;
    // pi has a double value but no unsigned one, so getUInt throws.
    EXPECT_THROW(name("pi")->getUInt(), std::runtime_error);
    const IdentifierList list({std::make_shared<IdentifierExpression>("a")});
    // An IdentifierList has no value; getFP and getUInt throw with the node's name in the text.
    EXPECT_EQ(failure([&] { list.getFP(); }), "Error: <Pos>:IdentifierList getFP");
    EXPECT_EQ(failure([&] { list.getUInt(); }), "Error: <Pos>:IdentifierList getUInt");
}

TEST(Expression, NamesItsNodes)
{
    auto operand = std::make_shared<GateOperand>();
    operand->m_name = "q";
    // A MeasureExpression takes its name from its operand's m_name.
    const std::pair<ExpressionPtr, const char*> cases[] = {
        {integer(1), "Constant"},
        {name("a"), "IdentifierExpr (a)"},
        {unary(UnaryExpression::Negate, integer(1)), "UnaryExpr"},
        {binary(BinaryExpression::Add, integer(1), integer(2)), "BinaryExpr"},
        {std::make_shared<IdentifierList>(std::vector<std::shared_ptr<IdentifierExpression>>{}), "IdentifierList"},
        {std::make_shared<MeasureExpression>(operand), "q"},
    };
    for (const auto& [expression, text] : cases) {
        EXPECT_EQ(expression->getName(), text);
    }
}

TEST(Expression, MeasurementsTakeTheIndexOfTheirOperand)
{
    auto indexed = std::make_shared<GateOperand>(GateOperand{"q", integer(3)});
    const MeasureExpression measure(indexed);
    // A measurement reads as its operand's index, here 3, yet getBool gives false even though the
    // index is nonzero.
    EXPECT_EQ(measure.getUInt(), 3U);
    EXPECT_EQ(measure.getFP(), 3.0);
    EXPECT_FALSE(measure.getBool());

    const MeasureExpression whole_register(std::make_shared<GateOperand>(GateOperand{"q", nullptr}));
    EXPECT_FALSE(whole_register.getBool());
    // Without an index the measurement has no value: getUInt and getFP throw, while getBool still
    // gives false.
    EXPECT_EQ(failure([&] { whole_register.getUInt(); }),
              "Statement | The measured operand q has no index, so the measurement has no value. Exit.\n");
    EXPECT_THROW(whole_register.getFP(), std::runtime_error);

    const DeclarationExpression value(std::make_shared<MeasureExpression>(indexed));
    // DeclarationExpression reads through the wrapped measurement, so getSInt gives its index 3;
    // with a null inner expression, getFP throws.
    EXPECT_EQ(value.getSInt(), 3);
    EXPECT_FALSE(value.getBool());
    EXPECT_THROW(DeclarationExpression(nullptr).getFP(), std::runtime_error);
}

TEST(Expression, KnowsTheDepthOfItsTree)
{
    const auto leaf = integer(1);
    const auto chain = binary(BinaryExpression::Add, binary(BinaryExpression::Add, leaf, leaf), leaf);
    // A leaf has depth 1 and each operator adds one level over its deepest operand: (1+1)+1 is 3,
    // and its negation is 4.
    EXPECT_EQ(leaf->depth(), 1U);
    EXPECT_EQ(chain->depth(), 3U);
    EXPECT_EQ(unary(UnaryExpression::Negate, chain)->depth(), 4U);
}

} // namespace
