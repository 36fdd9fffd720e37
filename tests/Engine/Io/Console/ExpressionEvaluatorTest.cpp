/*
 * Checks the console's condition evaluator and its arithmetic helpers through tables of inputs and
 * expected results. Conditions go in as three texts (left, operator, right) and come back as a
 * truth value plus an error text, while evaluateMath takes typed operands and an operator word.
 * The cases pin down how loosely operands are read, which operator spellings count, and what comes
 * back for unknown operators and arithmetic edge cases. The tests share no changing state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "Engine/Io/Console/ExpressionEvaluator.h"

namespace expressionevaluatortest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

const char* const c_syntax = "Error: Syntax error in expression!";

// One row of the table. An empty error means the expression was accepted; the rows that expect an
// error also expect a false truth value.
struct ConditionCase {
    const char* left;
    const char* op;
    const char* right;
    bool truth;
    const char* error;
};

TEST(ExpressionEvaluator, AnswersEveryFormOfCondition) {
    // An empty operator leaves the right word unused, so "3", "", "4" is true because 3 is not 0.
    // Which reading applies depends on the operator: "10" and "10.0" differ as texts under "==",
    // "abc" counts as 0 under "<", and "0.5" becomes integer 0 under "&&". 16777217 is not above
    // 16777216, because single precision rounds both to the same value.
    const ConditionCase cases[] = {
        // one word: its integer value
        {"5", "", "", true, ""},
        {"0", "", "", false, ""},
        {"abc", "", "", false, ""},
        {"0.9", "", "", false, ""},
        {"2.5", "", "", true, ""},
        {"7abc", "", "", true, ""},
        {" 3", "", "", true, ""},
        {"-1", "", "", true, ""},
        {"99999999999", "", "", true, ""},
        {"3", "", "4", true, ""},
        {"", "", "", false, c_syntax},
        {"", "==", "1", false, c_syntax},
        // negation
        {"!", "0", "", true, ""},
        {"not", "abc", "", true, ""},
        {"!", "1", "", false, ""},
        {"not", "", "", false, ""},
        {"!", "", "", false, ""},
        {"3", ">", "", false, c_syntax},
        {"NOT", "0", "", false, c_syntax},
        // equality is on the texts
        {"5", "=", "5", true, ""},
        {"5", "==", "5", true, ""},
        {"a", "equals", "a", true, ""},
        {"10", "==", "10.0", false, ""},
        {"abc", "==", "ABC", false, ""},
        {"1", "!=", "1.0", true, ""},
        {"x", "notEquals", "x", false, ""},
        // ordering is on the single-precision values
        {"10", ">", "9", true, ""},
        {"9", "greaterThan", "10", false, ""},
        {"abc", "<", "1", true, ""},
        {"2", ">=", "2", true, ""},
        {"2", "greaterOrEqualThan", "3", false, ""},
        {"1e1", "lessThan", "11", true, ""},
        {"0x10", "<=", "16", true, ""},
        {"3", "lessOrEqualThan", "2.5", false, ""},
        {"16777217", ">", "16777216", false, ""},
        {"nan", "<", "1", false, ""},
        {"nan", ">=", "1", false, ""},
        {"inf", ">", "1e30", true, ""},
        // logic is on the integer values
        {"1", "&&", "0.5", false, ""},
        {"1", "&", "2", true, ""},
        {"1", "and", "0", false, ""},
        {"0", "or", "7x", true, ""},
        {"0", "|", "0", false, ""},
        {"0", "||", "1", true, ""},
        // operators are exact words
        {"1", "EQUALS", "1", false, "Error: Unknown operand in expression \"EQUALS\"!"},
        {"1", "=>", "1", false, "Error: Unknown operand in expression \"=>\"!"},
        {"1", "=<", "1", false, "Error: Unknown operand in expression \"=<\"!"},
        {"1", "AND", "1", false, "Error: Unknown operand in expression \"AND\"!"},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " | " + c.op + " | " + c.right);
        // Starts with leftover text to prove that evaluate() clears the error on success as well
        // as setting it on failure.
        std::string error = "old text";
        EXPECT_EQ(ExpressionEvaluator::evaluate(c.left, c.op, c.right, error), c.truth);
        EXPECT_EQ(error, c.error);
    }
}

TEST(ExpressionEvaluator, OperandReadings) {
    // Values beyond 32 bits are held at the nearest limit instead of wrapping: 2147483648 is one
    // above INT32_MAX and gives INT32_MAX.
    EXPECT_EQ(ExpressionEvaluator::integerValue("2147483648"), INT32_MAX);
    EXPECT_EQ(ExpressionEvaluator::integerValue("-99999999999"), INT32_MIN);
    // The integer reading is decimal and stops at the "x", which leaves 0, whereas the float
    // reading below accepts hexadecimal and gives 16.
    EXPECT_EQ(ExpressionEvaluator::integerValue("0x10"), 0);
    EXPECT_EQ(ExpressionEvaluator::integerValue("+12z"), 12);
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "-2.5e1" is used and "abc" is ignored.
    EXPECT_FLOAT_EQ(ExpressionEvaluator::numericValue("  -2.5e1abc"), -25.0f);
    EXPECT_FLOAT_EQ(ExpressionEvaluator::numericValue("0x10"), 16.0f);
    EXPECT_EQ(ExpressionEvaluator::numericValue("abc"), 0.0f);
}

// Unknown operators, including "ADD" in capitals, give 0. Sums and products wrap to 32 bits: 65536
// * 65536 is 2^32, whose low 32 bits are 0. Division truncates towards zero, so -7 / 2 is -3;
// dividing by 0 gives 0, and INT32_MIN / -1 gives INT32_MIN, since the true quotient does not fit.
TEST(EvaluateMath, Integers) {
    const struct {
        int32_t a;
        const char* op;
        int32_t b;
        int32_t expected;
    } cases[] = {
        {7, "+", 2, 9},        {7, "add", 2, 9},          {7, "-", 9, -2},          {7, "sub", 2, 5},
        {7, "*", 3, 21},       {7, "mul", -3, -21},       {7, "div", 2, 3},         {-7, "/", 2, -3},
        {2, "pow", 3, 0},      {2, "ADD", 3, 0},          {2, "", 3, 0},
        // the edges where plain C++ arithmetic is undefined
        {INT32_MAX, "+", 1, INT32_MIN},  {INT32_MIN, "-", 1, INT32_MAX},  {INT32_MIN, "*", -1, INT32_MIN},
        {65536, "*", 65536, 0},          {5, "/", 0, 0},                  {INT32_MIN, "div", -1, INT32_MIN},
        {INT32_MIN, "/", 1, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + c.op + " " + std::to_string(c.b));
        EXPECT_EQ(evaluateMath(c.a, c.op, c.b), c.expected);
    }
}

// Division by zero is not caught as it is for integers: it follows floating-point rules and gives
// infinity or NaN. An unknown operator still gives 0.
TEST(EvaluateMath, Floats) {
    EXPECT_FLOAT_EQ(evaluateMath(7.0f, "/", 2.0f), 3.5f);
    EXPECT_FLOAT_EQ(evaluateMath(7.0f, "div", 2.0f), 3.5f);
    EXPECT_FLOAT_EQ(evaluateMath(1.5f, "add", 2.0f), 3.5f);
    EXPECT_FLOAT_EQ(evaluateMath(1.5f, "-", 2.0f), -0.5f);
    EXPECT_FLOAT_EQ(evaluateMath(1.5f, "mul", 2.0f), 3.0f);
    EXPECT_EQ(evaluateMath(1.5f, "pow", 2.0f), 0.0f);
    EXPECT_TRUE(std::isinf(evaluateMath(1.0f, "/", 0.0f)));
    // Needs isnan because NaN compares unequal to everything, itself included.
    EXPECT_TRUE(std::isnan(evaluateMath(0.0f, "/", 0.0f)));
}

// Operators other than the two spellings each of addition and subtraction give a zero vector, not
// an unchanged operand: (1, 2, 3) "mul" (2, 2, 2) is (0, 0, 0), not (2, 4, 6).
TEST(EvaluateMath, VectorsKnowOnlyAdditionAndSubtraction) {
    EXPECT_EQ(evaluateMath(Vec3(1, 2, 3), "add", Vec3(1, 1, 1)), Vec3(2, 3, 4));
    EXPECT_EQ(evaluateMath(Vec3(1, 2, 3), "-", Vec3(1, 1, 1)), Vec3(0, 1, 2));
    EXPECT_EQ(evaluateMath(Vec3(1, 2, 3), "mul", Vec3(2, 2, 2)), Vec3(0, 0, 0));
    EXPECT_EQ(evaluateMath(Vec3(1, 2, 3), "/", Vec3(2, 2, 2)), Vec3(0, 0, 0));
    EXPECT_EQ(evaluateMath(Vec2(1, 2), "+", Vec2(3, 4)), Vec2(4, 6));
    EXPECT_EQ(evaluateMath(Vec2(1, 2), "sub", Vec2(3, 4)), Vec2(-2, -2));
    EXPECT_EQ(evaluateMath(Vec2(1, 2), "*", Vec2(3, 4)), Vec2(0, 0));
    EXPECT_EQ(evaluateMath(Vec4(1, 2, 3, 4), "+", Vec4(1, 1, 1, 1)), Vec4(2, 3, 4, 5));
    EXPECT_EQ(evaluateMath(Vec4(1, 2, 3, 4), "sub", Vec4(1, 1, 1, 1)), Vec4(0, 1, 2, 3));
    EXPECT_EQ(evaluateMath(Vec4(1, 2, 3, 4), "mul", Vec4(2, 2, 2, 2)), Vec4(0, 0, 0, 0));
    EXPECT_EQ(evaluateMath(Vec4(1, 2, 3, 4), "x", Vec4(2, 2, 2, 2)), Vec4(0, 0, 0, 0));
}

}  // namespace
}  // namespace expressionevaluatortest
