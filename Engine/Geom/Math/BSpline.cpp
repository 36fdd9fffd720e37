/*
 * Builds a curve as one polynomial per axis and piece, then answers positions, tangents and
 * distances from them. Both builders clear the curve, check their input, fill the pieces in the
 * order x, y, z and only then integrate the length table, which reads the finished pieces. A query
 * by distance turns the length into a parameter through that table; the parameter then selects a
 * piece and a local u for its polynomials. The table is linear between samples, so lengths and
 * parameters convert both ways with the same interpolation. A caller's coherence record only
 * shortens the table search.
 */
#include "Engine/Geom/Math/BSpline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kesk::orn2::geom {

namespace {

// Knot differences below this leave their term of the basis recursion out.
constexpr float c_knotEpsilon = 1e-5f;
// Sub-intervals of the trapezoidal rule over one sample interval of the length table.
constexpr int c_lengthSteps = 10;
// Table intervals a coherent lookup walks past its starting one before it searches.
constexpr int c_coherentMoves = 6;

float axisOf(const Vec3& v, int axis) { return v.*c_vec3Axes[axis]; }

// Index of the table interval holding the scaled position, clamped to the table.
size_t clampedIndex(float scaled, size_t count) {
    // The negated test also sends NaN to 0, which the cast below could not convert.
    if (!(scaled >= 0.0f)) return 0;
    // The end of the table belongs to its last interval: with 40 entries a scaled position of 40
    // gives index 39. The count must be at least 1, or count - 1 would wrap around.
    if (scaled >= static_cast<float>(count - 1)) return count - 1;
    // Truncation is the floor of a value not below 0, and takes no library call.
    return static_cast<size_t>(scaled);
}

}  // namespace

// Returns to the state of a curve never built. Both builders call it before their checks, so a
// rejected build also drops the previous curve.
void BSpline::clear() {
    m_degree = 0;
    m_closed = false;
    m_pieceCount = 0;
    m_pieces.clear();
    m_samplesPerPiece = 0;
    m_lengths.clear();
}

float BSpline::getLength() const { return m_lengths.empty() ? 0.0f : m_lengths.back(); }

Vec3 BSpline::getPositionAtLength(float length, const BSplineCoherenceInfo* info) const {
    return getPosition(getParameterAtLength(length, info));
}

Vec3 BSpline::getTangentAtLength(float length, const BSplineCoherenceInfo* info) const {
    return getTangent(getParameterAtLength(length, info));
}

// Does not wrap: on a closed curve too a t past the end gives the last piece, so evaluate wraps
// before it asks.
int BSpline::getPieceOfParameter(float t) const {
    if (m_pieceCount <= 0) return 0;
    // The end belongs to the last piece; beyond the ends of an open curve the end pieces extrapolate.
    if (!(t >= 0.0f)) return 0;
    if (t >= static_cast<float>(m_pieceCount)) return m_pieceCount - 1;
    return static_cast<int>(t);
}

Polynomial BSpline::getPiecePolynomial(int piece, int axis) const {
    if (piece < 0 || piece >= m_pieceCount || axis < 0 || axis > 2) return {};
    return m_pieces[static_cast<size_t>(piece) * 3 + static_cast<size_t>(axis)];
}

// Splits t into a piece and the local u of its polynomials. On an open curve u may leave 0 ... 1,
// which is how the end pieces extrapolate: with 4 pieces, t = 4.5 gives piece 3 and u = 1.5, while
// t = 4 gives piece 3 and u = 1.
Vec3 BSpline::evaluate(float t, bool derivative) const {
    if (m_pieceCount <= 0) return Vec3();
    const float wrapped = wrap(t, getMaxParameter());
    const int piece = getPieceOfParameter(wrapped);
    const float u = wrapped - static_cast<float>(piece);
    Vec3 out;
    for (int axis = 0; axis < 3; ++axis) {
        const Polynomial& p = m_pieces[static_cast<size_t>(piece) * 3 + static_cast<size_t>(axis)];
        // u and t differ only by the piece number, so the derivative by u is also the one by t. It
        // is not normalized: its length is the speed along the curve.
        out.*c_vec3Axes[axis] = evaluatePolynomial(derivative ? derivePolynomial(p) : p, u);
    }
    return out;
}

Vec3 BSpline::getPosition(float t) const { return evaluate(t, false); }

Vec3 BSpline::getTangent(float t) const { return evaluate(t, true); }

std::unique_ptr<BSplineCoherenceInfo> BSpline::createCoherenceInfo() const {
    return std::make_unique<BSplineCoherenceInfo>();
}

void BSpline::resetCoherence(BSplineCoherenceInfo* info, bool atStart) const {
    if (!info) return;
    info->parameter = atStart ? 0.0f : getMaxParameter();
    info->length = atStart ? 0.0f : getLength();
}

void BSpline::setCoherenceLength(BSplineCoherenceInfo* info, float length) const {
    if (!info) return;
    const float wrapped = wrap(length, getLength());
    // The lookup still reads the old record as its starting point, so both fields are written only
    // after it.
    const float t = getParameterAtLength(wrapped, info);
    info->length = wrapped;
    info->parameter = t;
}

void BSpline::setCoherenceParameter(BSplineCoherenceInfo* info, float t) const {
    if (!info) return;
    const float wrapped = wrap(t, getMaxParameter());
    info->parameter = wrapped;
    info->length = getLengthAtParameter(wrapped);
}

float BSpline::getCoherenceLength(const BSplineCoherenceInfo* info) const { return info ? info->length : 0.0f; }

float BSpline::getCoherenceParameter(const BSplineCoherenceInfo* info) const {
    return info ? info->parameter : 0.0f;
}

// Brings a value on a closed curve into 0 ... maximum, both ends included, so the maximum itself
// stays at the end instead of becoming 0. With a maximum of 4, 5 gives 1 and -1 gives 3.
// Non-finite values give 0 on a closed curve but pass through on an open one.
float BSpline::wrap(float value, float maximum) const {
    if (!m_closed) return value;
    if (!(maximum > 0.0f) || !std::isfinite(value)) return 0.0f;
    if (value >= 0.0f && value <= maximum) return value;
    // One lap off, the common case along a moving point, without the cost of a float remainder.
    if (value > maximum && value <= 2.0f * maximum) return value - maximum;
    if (value < 0.0f && value >= -maximum) return value + maximum;
    // The remainder keeps the sign of the value, so a negative one needs a lap added: -9.5 with a
    // maximum of 4 leaves -1.5 and becomes 2.5.
    const float r = std::fmod(value, maximum);
    return r < 0.0f ? r + maximum : r;
}

float BSpline::getLengthAtParameter(float t) const {
    if (m_lengths.empty()) return 0.0f;
    // Table intervals are equal steps of t, so scaling gives the index directly: with 10 samples
    // per piece, t = 1.25 becomes 12.5, halfway through interval 12. Beyond the ends of an open
    // curve the index is clamped but the fraction is not, and the end interval extrapolates.
    const float scaled = wrap(t, getMaxParameter()) * static_cast<float>(m_samplesPerPiece);
    const size_t k = clampedIndex(scaled, m_lengths.size());
    const float before = lengthBefore(k);
    return before + (scaled - static_cast<float>(k)) * (m_lengths[k] - before);
}

// The inverse of the interpolation in getLengthAtParameter. An interval without length, as between
// coinciding points, gives its start instead of dividing by 0.
float BSpline::parameterInInterval(size_t k, float length) const {
    const float before = lengthBefore(k);
    const float span = m_lengths[k] - before;
    const float f = span > 0.0f ? (length - before) / span : 0.0f;
    return (static_cast<float>(k) + f) / static_cast<float>(m_samplesPerPiece);
}

// Finds the first interval whose end reaches the length; this relies on the table never falling.
// With entries 1, 3, 6 a length of 3 gives interval 1 and 3.5 gives 2; 7 lies past the table and
// is clamped to 2. The table must not be empty.
size_t BSpline::searchInterval(float length) const {
    const auto it = std::lower_bound(m_lengths.begin(), m_lengths.end(), length);
    const size_t k = static_cast<size_t>(it - m_lengths.begin());
    return std::min(k, m_lengths.size() - 1);
}

float BSpline::getParameterAtLength(float length, const BSplineCoherenceInfo* info) const {
    if (m_lengths.empty()) return 0.0f;
    const float total = getLength();
    const float wanted = wrap(length, total);
    const size_t count = m_lengths.size();
    if (info) {
        size_t k = 0;
        bool forward = true;
        float nearest = std::fabs(wanted);
        // The record replaces the start only when it is strictly nearer. With a total of 10, a
        // wanted length of 6 and a record at 5.5, the distances from start, record and end are 6,
        // 0.5 and 4, so the walk goes forward from the record's interval.
        if (std::fabs(wanted - info->length) < nearest) {
            nearest = std::fabs(wanted - info->length);
            k = clampedIndex(wrap(info->parameter, getMaxParameter()) * static_cast<float>(m_samplesPerPiece), count);
            forward = info->length < wanted;
        }
        if (std::fabs(total - wanted) < nearest) {
            k = count - 1;
            forward = false;
        }
        for (int moves = 0;; ++moves) {
            // Tested before the move limit, so the starting interval and up to six more are tried.
            // Lengths outside an open curve match none of them and reach the search below, which
            // picks the end interval to extrapolate.
            if (lengthBefore(k) <= wanted && wanted <= m_lengths[k]) return parameterInInterval(k, wanted);
            if (moves == c_coherentMoves) break;
            if (forward) {
                if (k + 1 < count)
                    ++k;
                else if (m_closed)
                    k = 0;
                else
                    break;
            } else {
                if (k > 0)
                    --k;
                else if (m_closed)
                    k = count - 1;
                else
                    break;
            }
        }
    }
    return parameterInInterval(searchInterval(wanted), wanted);
}

// Needs the pieces, their count and the samples per piece to be set already.
void BSpline::buildLengthTable() {
    const size_t samples = static_cast<size_t>(m_samplesPerPiece);
    m_lengths.assign(static_cast<size_t>(m_pieceCount) * samples, 0.0f);
    // Runs on across the pieces, so the entries are distances from the start of the whole curve
    // and never fall.
    float total = 0.0f;
    for (int piece = 0; piece < m_pieceCount; ++piece) {
        Polynomial speed[3];
        for (int axis = 0; axis < 3; ++axis)
            speed[axis] = derivePolynomial(m_pieces[static_cast<size_t>(piece) * 3 + static_cast<size_t>(axis)]);
        const auto speedAt = [&](float u) {
            const Vec3 d(evaluatePolynomial(speed[0], u), evaluatePolynomial(speed[1], u),
                         evaluatePolynomial(speed[2], u));
            return length(d);
        };
        for (size_t j = 0; j < samples; ++j) {
            const float a = static_cast<float>(j) / static_cast<float>(samples);
            const float b = static_cast<float>(j + 1) / static_cast<float>(samples);
            const float h = (b - a) / static_cast<float>(c_lengthSteps);
            // Trapezoidal rule: the two ends count half, the nine points between them count fully.
            float sum = 0.5f * (speedAt(a) + speedAt(b));
            for (int i = 1; i < c_lengthSteps; ++i) sum += speedAt(a + h * static_cast<float>(i));
            total += sum * h;
            m_lengths[static_cast<size_t>(piece) * samples + j] = total;
        }
    }
}

// A closed build only turns on wrapping. The control points are used as given, so they must
// themselves make the ends meet.
bool BSpline::build(int degree, const std::vector<Vec3>& points, int samplesPerPiece, bool closed) {
    clear();
    if (degree < 0 || samplesPerPiece < 1) return false;
    // Needs more points than the degree: 5 points of degree 3 give 2 pieces, 3 points give none
    // and fail.
    const int64_t pieces = static_cast<int64_t>(points.size()) - degree;
    if (pieces < 1 || pieces > std::numeric_limits<int>::max()) return false;
    const int n = static_cast<int>(pieces);
    const int d = degree;

    std::vector<float> knots(static_cast<size_t>(n) + 2 * static_cast<size_t>(d) + 1);
    for (size_t j = 0; j < knots.size(); ++j) {
        const int64_t jj = static_cast<int64_t>(j);
        // The end knots repeat d + 1 times, which clamps the curve to its first and last points.
        // For n = 2 and d = 3 the knots are 0 0 0 0 1 2 2 2 2.
        knots[j] = jj <= d ? 0.0f : jj < n + d ? static_cast<float>(jj - d) : static_cast<float>(n);
    }

    m_pieces.reserve(static_cast<size_t>(n) * 3);
    for (int p = 0; p < n; ++p) {
        // The basis functions of points p ... p + d, built directly in the piece's local parameter u = t - p: far
        // along a long curve, powers of t would lose the float precision the piece needs.
        std::vector<Polynomial> basis(static_cast<size_t>(d) + 1);
        // Within piece p only the function of point p + d starts out as 1, since its knot interval
        // is p to p + 1; the others start empty, which stands for zero.
        basis[static_cast<size_t>(d)] = Polynomial{1.0f};
        for (int k = 2; k <= d + 1; ++k) {
            // Must run upward: each function is overwritten in place while the next one still
            // holds the lower order it reads.
            for (int i = p; i <= p + d; ++i) {
                const size_t at = static_cast<size_t>(i - p);
                const size_t ii = static_cast<size_t>(i);
                const size_t kk = static_cast<size_t>(k);
                Polynomial next;
                const float left = knots[ii + kk - 1] - knots[ii];
                if (left >= c_knotEpsilon && !basis[at].empty()) {
                    // (t - knot i) / left with t = u + p.
                    Polynomial term{(static_cast<float>(p) - knots[ii]) / left, 1.0f / left};
                    multiplyPolynomial(term, basis[at]);
                    addPolynomial(next, term);
                }
                const float right = knots[ii + kk] - knots[ii + 1];
                // The function after p + d is zero throughout this piece, so its term is left out
                // rather than read past the end of the basis.
                if (right >= c_knotEpsilon && i + 1 <= p + d && !basis[at + 1].empty()) {
                    Polynomial term{(knots[ii + kk] - static_cast<float>(p)) / right, -1.0f / right};
                    multiplyPolynomial(term, basis[at + 1]);
                    addPolynomial(next, term);
                }
                basis[at] = std::move(next);
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            Polynomial sum;
            for (int i = 0; i <= d; ++i) {
                Polynomial term = basis[static_cast<size_t>(i)];
                multiplyPolynomial(term, Polynomial{axisOf(points[static_cast<size_t>(p + i)], axis)});
                addPolynomial(sum, term);
            }
            m_pieces.push_back(std::move(sum));
        }
    }
    m_degree = degree;
    m_closed = closed;
    m_pieceCount = n;
    m_samplesPerPiece = samplesPerPiece;
    buildLengthTable();
    return true;
}

bool BSpline::buildThrough(int degree, const std::vector<Vec3>& points, int samplesPerPiece, bool closed) {
    clear();
    if ((degree != 1 && degree != 3) || samplesPerPiece < 1) return false;
    if (points.size() < 2 || points.size() - 1 > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    const size_t last = points.size() - 1;

    std::vector<Vec3> tangents(points.size());
    if (degree == 3) {
        if (closed) {
            // The points go round a loop; a last point that repeats the first is the seam, counted once.
            const size_t loop = points.front() == points.back() ? last : points.size();
            // With points A B C A the loop has 3 points, so entries 0 and 3 both get half of B - C
            // and the curve passes the seam with one tangent. Pieces join only neighbours in the
            // list; none is added from the last point back to the first.
            for (size_t i = 0; i <= last; ++i) {
                const size_t at = i % loop;
                // Adding the loop size first keeps the unsigned index from wrapping below 0.
                const Vec3& prev = points[(at + loop - 1) % loop];
                const Vec3& next = points[(at + 1) % loop];
                tangents[i] = scale(sub(next, prev), 0.5f);
            }
        } else {
            // The ends of an open curve have one neighbour, so they take the whole difference to
            // it.
            tangents[0] = sub(points[1], points[0]);
            tangents[last] = sub(points[last], points[last - 1]);
            for (size_t i = 1; i < last; ++i) tangents[i] = scale(sub(points[i + 1], points[i - 1]), 0.5f);
        }
    }

    m_pieces.reserve(last * 3);
    for (size_t i = 0; i < last; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const float p0 = axisOf(points[i], axis);
            const float p1 = axisOf(points[i + 1], axis);
            if (degree == 1) {
                m_pieces.push_back(Polynomial{p0, p1 - p0});
                continue;
            }
            const float t0 = axisOf(tangents[i], axis);
            const float t1 = axisOf(tangents[i + 1], axis);
            // The coefficients, lowest power first, meet both points and both tangents. With p0 =
            // 0, p1 = 2 and tangents of 1 they are 0, 1, 3, -2: at u = 1 the value is 2 and the
            // slope 1 + 6 - 6 = 1.
            m_pieces.push_back(
                Polynomial{p0, t0, 3.0f * (p1 - p0) - 2.0f * t0 - t1, 2.0f * (p0 - p1) + t0 + t1});
        }
    }
    m_degree = degree;
    m_closed = closed;
    m_pieceCount = static_cast<int>(last);
    m_samplesPerPiece = samplesPerPiece;
    buildLengthTable();
    return true;
}

}  // namespace kesk::orn2::geom
