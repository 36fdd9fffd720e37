/*
 * Evaluates the short conditions of script statements and the two-operand arithmetic on numbers
 * and vectors. A condition is one operand, a negation with its operand, or two operands around an
 * operator; its errors are reported through the error text, since the returned false is also a
 * valid answer. The arithmetic has no error channel and answers zero for an operator it does not
 * support.
 */
#include "Engine/Io/Console/ExpressionEvaluator.h"

#include <climits>
#include <cstdlib>

namespace kesk::orn2::io {

namespace {

enum MathOp { MOAdd, MOSub, MOMul, MODiv, MOUnknown };

// Symbols and words are equal in rank, but the words match in lower case only.
MathOp mathOp(std::string_view op) {
    if (op == "+" || op == "add") return MOAdd;
    if (op == "-" || op == "sub") return MOSub;
    if (op == "*" || op == "mul") return MOMul;
    if (op == "/" || op == "div") return MODiv;
    return MOUnknown;
}

// Truth goes by the leading integer: "12abc" is true, while "abc" and "0.5" are false.
bool isTrue(const std::string& text) { return ExpressionEvaluator::integerValue(text) != 0; }

const char* const c_expressionSyntaxError = "Error: Syntax error in expression!";

}  // namespace

float ExpressionEvaluator::numericValue(const std::string& text) {
    // Text without a leading number gives 0. Float precision applies to the orderings, so 16777217
    // and 16777216 compare as the same value.
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

int32_t ExpressionEvaluator::integerValue(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Clamping keeps large values from wrapping: "3000000000" gives 2147483647.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool ExpressionEvaluator::evaluate(const std::string& left, const std::string& op, const std::string& right,
                                   std::string& error) {
    error.clear();
    if (left.empty()) {
        error = c_expressionSyntaxError;
        return false;
    }
    if (op.empty()) return isTrue(left);
    // With two tokens the operand sits in op, so this has to come before the test that refuses an
    // empty right side. "not 0" is true.
    if ((left == "!" || left == "not") && right.empty()) return integerValue(op) == 0;
    if (right.empty()) {
        error = c_expressionSyntaxError;
        return false;
    }

    const float a = numericValue(left);
    const float b = numericValue(right);
    // Equality compares the texts, not the numbers: "1" and "1.0" are unequal here, though >=
    // holds for them.
    if (op == "=" || op == "==" || op == "equals") return left == right;
    if (op == "!=" || op == "notEquals") return left != right;
    // NaN compares false for every ordering, as the float comparisons give it.
    if (op == ">" || op == "greaterThan") return a > b;
    if (op == ">=" || op == "greaterOrEqualThan") return a >= b;
    if (op == "<" || op == "lessThan") return a < b;
    if (op == "<=" || op == "lessOrEqualThan") return a <= b;
    if (op == "&" || op == "&&" || op == "and") return isTrue(left) && isTrue(right);
    if (op == "|" || op == "||" || op == "or") return isTrue(left) || isTrue(right);
    error = "Error: Unknown operand in expression \"" + op + "\"!";
    return false;
}

float evaluateMath(float a, std::string_view op, float b) {
    switch (mathOp(op)) {
        case MOAdd: return a + b;
        case MOSub: return a - b;
        case MOMul: return a * b;
        // Division by zero is not caught here, unlike in the integer version; it follows the float
        // rules.
        case MODiv: return a / b;
        default: return 0.0f;
    }
}

int32_t evaluateMath(int32_t a, std::string_view op, int32_t b) {
    // Unsigned arithmetic wraps without undefined behaviour.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (mathOp(op)) {
        // 2147483647 + 1 wraps to -2147483648.
        case MOAdd: return static_cast<int32_t>(ua + ub);
        case MOSub: return static_cast<int32_t>(ua - ub);
        case MOMul: return static_cast<int32_t>(ua * ub);
        case MODiv:
            // Both cases would be undefined in the plain division: a zero divisor, and the minimum
            // divided by -1, whose quotient 2147483648 does not fit.
            if (b == 0) return 0;
            if (a == INT32_MIN && b == -1) return INT32_MIN;
            return a / b;
        default: return 0;
    }
}

Vec2 evaluateMath(const Vec2& a, std::string_view op, const Vec2& b) {
    switch (mathOp(op)) {
        case MOAdd: return {a.x + b.x, a.y + b.y};
        case MOSub: return {a.x - b.x, a.y - b.y};
        default: return {};
    }
}

Vec3 evaluateMath(const Vec3& a, std::string_view op, const Vec3& b) {
    switch (mathOp(op)) {
        case MOAdd: return {a.x + b.x, a.y + b.y, a.z + b.z};
        case MOSub: return {a.x - b.x, a.y - b.y, a.z - b.z};
        default: return {};
    }
}

// Like the smaller vectors, anything but addition and subtraction gives the zero vector.
Vec4 evaluateMath(const Vec4& a, std::string_view op, const Vec4& b) {
    switch (mathOp(op)) {
        case MOAdd: return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
        case MOSub: return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
        default: return {};
    }
}

}  // namespace kesk::orn2::io
