/*
 * Does arithmetic on float coefficient vectors and finds real roots in closed form.
 * solvePolynomial skips zero leading coefficients, then picks a formula by degree; the cubic case
 * uses the add and multiply helpers to shift the variable before applying Cardano's formula. No
 * state is kept between calls, and roots are appended, so the caller's vector keeps what it held.
 */
#include "Engine/Geom/Math/Polynomial.h"

#include <cmath>
#include <complex>

namespace kesk::orn2::geom {

float evaluatePolynomial(const Polynomial& p, float x) {
    float value = 0.0f;
    for (size_t i = p.size(); i > 0; --i) value = value * x + p[i - 1];
    return value;
}

void addPolynomial(Polynomial& p, const Polynomial& q) {
    if (p.size() < q.size()) p.resize(q.size(), 0.0f);
    for (size_t i = 0; i < q.size(); ++i) p[i] += q[i];
}

void multiplyPolynomial(Polynomial& p, const Polynomial& q) {
    if (p.empty() || q.empty()) {
        p.clear();
        return;
    }
    // Built apart because each p[i] is read for every j; {1, 1} times itself gives {1, 2, 1}.
    Polynomial product(p.size() + q.size() - 1, 0.0f);
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = 0; j < q.size(); ++j) product[i + j] += p[i] * q[j];
    p = std::move(product);
}

Polynomial derivePolynomial(const Polynomial& p) {
    Polynomial derivative;
    for (size_t i = 1; i < p.size(); ++i) derivative.push_back(static_cast<float>(i) * p[i]);
    return derivative;
}

namespace {

using Complex = std::complex<float>;

// The principal cube root, taken of the negated value when the real part is not positive so that a negative real
// number has a real cube root.
Complex cubeRoot(Complex z) {
    if (z.real() > 0.0f) return std::exp(std::log(z) / 3.0f);
    return -std::exp(std::log(-z) / 3.0f);
}

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
// first.
float realCubeRoot(float a) { return a > 0.0f ? std::pow(a, 0.33333334f) : -std::pow(-a, 0.33333334f); }

void solveCubic(const Polynomial& p, std::vector<float>& roots) {
    // Shifting by s removes the y^2 term, leaving y^3 + 3Py + 2Q once the leading coefficient is
    // 1. The division needs a nonzero p[3], which solvePolynomial's degree count ensures.
    const float s = -p[2] / (3.0f * p[3]);
    // q(y) = p(y + s), built from the powers of (y + s).
    Polynomial shifted{p[0]};
    Polynomial power{1.0f};
    const Polynomial factor{s, 1.0f};
    for (size_t i = 1; i <= 3; ++i) {
        multiplyPolynomial(power, factor);
        Polynomial term = power;
        multiplyPolynomial(term, Polynomial{p[i]});
        addPolynomial(shifted, term);
    }
    multiplyPolynomial(shifted, Polynomial{1.0f / shifted[3]});

    const float P = shifted[1] / 3.0f;
    const float Q = shifted[0] / 2.0f;
    const float D = Q * Q + P * P * P;
    // Three real roots, with a repeated one appended again. For -6 + 11x - 6x^2 + x^3, s = 2, P =
    // -1/3, Q = 0 and D = -1/27; u + v = -1, and the roots come out as 1, 3, 2.
    if (D <= 1e-10f) {
        const Complex w = std::sqrt(Complex(D, 0.0f));
        const Complex u = cubeRoot(-Q + w);
        const Complex v = cubeRoot(-Q - w);
        const Complex half = -(u + v) / 2.0f;
        const Complex spread = Complex(0.0f, 1.7320508f) * (u - v) / 2.0f;
        roots.push_back((u + v).real() + s);
        roots.push_back((half - spread).real() + s);
        roots.push_back((half + spread).real() + s);
        return;
    }
    const float root = std::sqrt(D);
    roots.push_back(s + realCubeRoot(-Q + root) + realCubeRoot(-Q - root));
}

}  // namespace

void solvePolynomial(const Polynomial& p, std::vector<float>& roots) {
    if (p.empty()) return;
    size_t degree = p.size() - 1;
    while (degree > 0 && p[degree] == 0.0f) --degree;
    switch (degree) {
        case 1:
            roots.push_back(-p[0] / p[1]);
            return;
        case 2: {
            const float D = p[1] * p[1] - 4.0f * p[2] * p[0];
            if (D < 0.0f) return;
            // Nearly equal roots merge into their midpoint: x^2 - 2.001x + 1.001 has D of about
            // 1e-6 and gives 1.0005 alone.
            if (D < 1e-5f) {
                roots.push_back(-p[1] / (2.0f * p[2]));
                return;
            }
            const float root = std::sqrt(D);
            roots.push_back((-p[1] - root) / (2.0f * p[2]));
            roots.push_back((root - p[1]) / (2.0f * p[2]));
            return;
        }
        case 3:
            solveCubic(p, roots);
            return;
        default:
            return;
    }
}

}  // namespace kesk::orn2::geom
