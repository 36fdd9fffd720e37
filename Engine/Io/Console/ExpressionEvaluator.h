#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Core/Vec4.h"

namespace kesk::orn2::io {

// One operator applied to at most two operand texts: the conditions of if, elseIf and while and the command
// "Utils.expr". Stateless.
class ExpressionEvaluator {
public:
    // Absent words are empty texts. `error` is emptied first and holds the message when the expression is
    // malformed (the answer is then false).
    static bool evaluate(const std::string& left, const std::string& op, const std::string& right,
                         std::string& error);

    // The readings of one operand: the leading floating-point number in single precision, and the leading
    // decimal integer saturated to 32 bits; 0 when the text does not begin with one.
    static float numericValue(const std::string& text);
    static int32_t integerValue(const std::string& text);
};

// The arithmetic behind "Utils.mathExpr*": "+"/"add", "-"/"sub", "*"/"mul", "/"/"div". An unknown operator
// answers 0 or the zero vector; the vector forms know only addition and subtraction. Integer arithmetic wraps;
// a division by 0 answers 0 and the most negative value divided by -1 answers itself.
float evaluateMath(float a, std::string_view op, float b);
int32_t evaluateMath(int32_t a, std::string_view op, int32_t b);
Vec2 evaluateMath(const Vec2& a, std::string_view op, const Vec2& b);
Vec3 evaluateMath(const Vec3& a, std::string_view op, const Vec3& b);
Vec4 evaluateMath(const Vec4& a, std::string_view op, const Vec4& b);

}  // namespace kesk::orn2::io
