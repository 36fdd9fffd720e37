/*
 * Checks the float polynomial helpers: root finding, evaluation, addition, multiplication and
 * derivation. Coefficients are listed from the constant term upwards, so {2, 4} stands for 2 + 4x
 * and has the root -0.5. The solver's cases run through one parameterised test, while the other
 * helpers share a plain one.
 */
#include "Engine/Geom/Math/Polynomial.h"

#include <gtest/gtest.h>

#include <vector>

namespace polynomialtest {
namespace {

using kesk::orn2::geom::Polynomial;

// The label becomes part of the generated test name, so it must be unique in the list and made of
// letters and digits.
struct SolveCase {
    const char* what;
    Polynomial p;
    std::vector<float> roots;
};

class SolvePolynomialTest : public ::testing::TestWithParam<SolveCase> {};

// Roots come in the formulas' order, not sorted, and are appended after what the list held.
TEST_P(SolvePolynomialTest, AppendsTheRootsInTheFormulasOrder) {
    const SolveCase& c = GetParam();
    // The 42 is there to be kept: a solver that cleared or overwrote the list would fail on it.
    std::vector<float> roots{42.0f};
    kesk::orn2::geom::solvePolynomial(c.p, roots);
    // Ends the test on a wrong count, because the loop below indexes by the expected roots.
    ASSERT_EQ(roots.size(), c.roots.size() + 1);
    EXPECT_EQ(roots[0], 42.0f);
    for (size_t i = 0; i < c.roots.size(); ++i) EXPECT_NEAR(roots[i + 1], c.roots[i], 1e-4f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolvePolynomialTest,
    ::testing::Values(SolveCase{"linear", {2, 4}, {-0.5f}},
                      SolveCase{"quadraticNegativeRootFirst", {1, 0, -1}, {1.0f, -1.0f}},
                      SolveCase{"doubleRoot", {1, 2, 1}, {-1.0f}},
                      SolveCase{"noRealRoot", {1, 0, 1}, {}},
                      SolveCase{"allZero", {0, 0, 0, 0}, {}},
                      SolveCase{"constant", {5}, {}},
                      SolveCase{"empty", {}, {}},
                      SolveCase{"trailingZerosLowerTheDegree", {1, 2, 0, 0}, {-0.5f}},
                      SolveCase{"quartic", {1, 0, 0, 0, -1}, {}},
                      SolveCase{"threeRealRoots", {0, -1, 0, 1}, {-1.0f, 1.0f, 0.0f}},
                      // (x - 1)(x - 2)(x - 3), shifted by s = 2 before the formula applies.
                      SolveCase{"shiftedCubic", {-6, 11, -6, 1}, {1.0f, 3.0f, 2.0f}},
                      // x^3 + x + 2 = (x + 1)(x^2 - x + 2): one real root.
                      SolveCase{"oneRealRoot", {2, 1, 0, 1}, {-1.0f}}),
    [](const ::testing::TestParamInfo<SolveCase>& c) { return std::string(c.param.what); });

TEST(PolynomialTest, EvaluatesAddsAndMultiplies) {
    using kesk::orn2::geom::evaluatePolynomial;
    EXPECT_EQ(evaluatePolynomial({}, 3.0f), 0.0f);
    EXPECT_EQ(evaluatePolynomial({7}, 3.0f), 7.0f);
    EXPECT_EQ(evaluatePolynomial({1, -2, 3}, 2.0f), 9.0f);

    // The sum goes into the first operand, which grows when the second is longer: 1 + 3, 2 + 4,
    // then 5 alone.
    Polynomial p{1, 2};
    kesk::orn2::geom::addPolynomial(p, {3, 4, 5});
    EXPECT_EQ(p, (Polynomial{4, 6, 5}));
    Polynomial longer{1, 2, 3};
    kesk::orn2::geom::addPolynomial(longer, {1});
    EXPECT_EQ(longer, (Polynomial{2, 2, 3}));

    // (1 + x)(-1 + x) = -1 + x^2, with the zero middle coefficient kept in its place.
    Polynomial product{1, 1};
    kesk::orn2::geom::multiplyPolynomial(product, {-1, 1});
    EXPECT_EQ(product, (Polynomial{-1, 0, 1}));
    kesk::orn2::geom::multiplyPolynomial(product, {2});
    EXPECT_EQ(product, (Polynomial{-2, 0, 2}));

    using kesk::orn2::geom::derivePolynomial;
    // 1 - 2x + 3x^2 + 4x^3 gives -2 + 6x + 12x^2. A constant derives to an empty list, not to {0}.
    EXPECT_EQ(derivePolynomial({1, -2, 3, 4}), (Polynomial{-2, 6, 12}));
    EXPECT_TRUE(derivePolynomial({7}).empty());
    EXPECT_TRUE(derivePolynomial({}).empty());
}

}  // namespace
}  // namespace polynomialtest
