#pragma once
#include <vector>

namespace kesk::orn2::geom {

// Coefficients constant term first: c0 + c1*x + c2*x^2 + ...
using Polynomial = std::vector<float>;

// Horner's rule; 0 for an empty polynomial.
float evaluatePolynomial(const Polynomial& p, float x);
// p += q; p grows to the longer length.
void addPolynomial(Polynomial& p, const Polynomial& q);
// p *= q; an empty factor leaves an empty product.
void multiplyPolynomial(Polynomial& p, const Polynomial& q);
// dp/dx; a constant or an empty polynomial gives an empty one (which evaluates to 0).
Polynomial derivePolynomial(const Polynomial& p);
// Appends the real roots of p in closed form for degrees 1 to 3, in the order the formulas give them (not sorted);
// appends nothing for a constant, an empty polynomial or degree 4 and above. Leading exact zeros lower the degree.
void solvePolynomial(const Polynomial& p, std::vector<float>& roots);

}  // namespace kesk::orn2::geom
