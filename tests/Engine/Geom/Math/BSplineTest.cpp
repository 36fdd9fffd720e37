/*
 * Checks B-spline curves against values that can be worked out by hand: Bezier forms, polylines
 * and the sides of a square. A curve is a row of polynomial pieces, each covering one unit of the
 * parameter, and a successful build also fills a table of lengths from a number of samples per
 * piece. The tests go from the pieces to that table, which converts between length and parameter,
 * and then to the coherence record, which a caller passes in to speed up neighbouring lookups.
 * Closed curves wrap both parameter and length, open ones do not, so several tests run both kinds.
 */
#include "Engine/Geom/Math/BSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bsplinetest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::geom::BSpline;
using kesk::orn2::geom::evaluatePolynomial;

// Compares each axis on its own, so the tolerance is not a distance. A tolerance of 0 demands
// equal values.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The weights are used as given and need not add up to 1: for a point they do, for a tangent they
// add up to 0, as in -1.5 + 1 + 0.5.
Vec3 mix(const Vec3& a, float wa, const Vec3& b, float wb, const Vec3& c, float wc) {
    return Vec3(a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc, a.z * wa + b.z * wb + c.z * wc);
}

// A square of side 4 with its first corner repeated at the end, so degree 1 gives four pieces with
// a total length of 16.
const std::vector<Vec3> c_square{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {0, 0, 0}};

struct FailCase {
    const char* what;
    bool through;
    int degree;
    // How many of the square's points are passed in, so at most 5.
    size_t points;
    int samples;
};

// A failed build leaves no curve behind, even where a good one stood before.
TEST(BSplineTest, RefusedBuildsLeaveNothingUsable) {
    // A curve of degree d needs at least d + 1 points, which is why 3 points fail for degree 3.
    // Building through points is refused here for degrees 2 and 4 and for a single point.
    const FailCase cases[] = {
        {"asManyPointsAsTheDegree", false, 3, 3, 4}, {"fewerPointsThanTheDegree", false, 2, 1, 4},
        {"negativeDegree", false, -1, 4, 4},         {"noSamples", false, 1, 4, 0},
        {"throughDegreeTwo", true, 2, 4, 4},         {"throughDegreeFour", true, 4, 5, 4},
        {"throughOnePoint", true, 3, 1, 4},          {"throughNoSamples", true, 3, 4, 0},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        BSpline curve;
        // Builds a good curve first, so that the zeros below prove that the refused build cleared
        // it and did not merely leave a new object untouched.
        ASSERT_TRUE(curve.build(1, c_square, 4, false));
        const std::vector<Vec3> points(c_square.begin(), c_square.begin() + static_cast<long>(c.points));
        EXPECT_FALSE(c.through ? curve.buildThrough(c.degree, points, c.samples, false)
                               : curve.build(c.degree, points, c.samples, false));
        EXPECT_EQ(curve.getPieceCount(), 0);
        EXPECT_EQ(curve.getMaxParameter(), 0.0f);
        EXPECT_EQ(curve.getLength(), 0.0f);
        EXPECT_EQ(curve.getPosition(0.5f), Vec3());
        EXPECT_EQ(curve.getParameterAtLength(3.0f, nullptr), 0.0f);
        EXPECT_EQ(curve.getLengthAtParameter(0.5f), 0.0f);
        EXPECT_TRUE(curve.getPiecePolynomial(0, 0).empty());
    }
    // A curve that was never built has to answer like one whose build was refused.
    BSpline never;
    EXPECT_EQ(never.getPositionAtLength(1.0f, nullptr), Vec3());
    EXPECT_EQ(never.getTangent(0.0f), Vec3());
}

// One piece of degree d is the Bezier curve of its d + 1 points; a degree-1 curve is the polyline of its points.
TEST(BSplineTest, PiecesMatchTheirClosedForms) {
    const Vec3 a(0, 0, 0), b(2, 4, 0), c(4, 0, 2), e(6, 2, -2);
    BSpline quadratic;
    ASSERT_TRUE(quadratic.build(2, {a, b, c}, 8, false));
    ASSERT_EQ(quadratic.getPieceCount(), 1);
    // The weights are (1 - u)^2, 2u(1 - u) and u^2: at u = 0.5 they are 0.25, 0.5 and 0.25, at u =
    // 0.25 they are 0.5625, 0.375 and 0.0625.
    expectNear(quadratic.getPosition(0.5f), mix(a, 0.25f, b, 0.5f, c, 0.25f));
    expectNear(quadratic.getPosition(0.25f), mix(a, 0.5625f, b, 0.375f, c, 0.0625f));
    // The tangent of a quadratic Bezier at u is 2 (1 - u)(b - a) + 2 u (c - b).
    expectNear(quadratic.getTangent(0.25f), mix(a, -1.5f, b, 1.0f, c, 0.5f));

    BSpline cubic;
    ASSERT_TRUE(cubic.build(3, {a, b, c, e}, 8, false));
    const float u = 0.3f, w = 1.0f - u;
    // The cubic has four weighted points and mix takes three, so the term of the last point is
    // added separately.
    const Vec3 bezier = add(mix(a, w * w * w, b, 3 * w * w * u, c, 3 * w * u * u), scale(e, u * u * u));
    expectNear(cubic.getPosition(u), bezier);

    BSpline polyline;
    ASSERT_TRUE(polyline.build(1, c_square, 4, false));
    ASSERT_EQ(polyline.getPieceCount(), 4);
    for (size_t i = 0; i < c_square.size(); ++i) expectNear(polyline.getPosition(static_cast<float>(i)), c_square[i]);
    // Piece 2 runs from (4, 0, 4) to (0, 0, 4), and a quarter of the way along it x has gone from
    // 4 to 3.
    expectNear(polyline.getPosition(2.25f), {3, 0, 4});
}

// A clamped cubic of several pieces starts and ends on its end points and joins its pieces smoothly; at the first
// inner knot of the knots 0 0 0 0 1 2 2 2 2 the weights of points 1, 2 and 3 are 1/4, 1/2 and 1/4.
TEST(BSplineTest, ClampedPiecesJoinSmoothly) {
    const std::vector<Vec3> points{{0, 0, 0}, {1, 3, 0}, {3, 4, 1}, {5, 1, 2}, {6, 0, 0}, {8, 2, 1}};
    BSpline curve;
    ASSERT_TRUE(curve.build(3, points, 4, false));
    ASSERT_EQ(curve.getPieceCount(), 3);
    expectNear(curve.getPosition(0.0f), points.front());
    expectNear(curve.getPosition(curve.getMaxParameter()), points.back());
    for (int piece = 0; piece + 1 < curve.getPieceCount(); ++piece) {
        for (int axis = 0; axis < 3; ++axis) {
            kesk::orn2::geom::Polynomial left = curve.getPiecePolynomial(piece, axis);
            kesk::orn2::geom::Polynomial right = curve.getPiecePolynomial(piece + 1, axis);
            // Orders 0 to 2 are the value and the first two derivatives. The third may jump at a
            // knot of a cubic, so it is not compared.
            for (int order = 0; order < 3; ++order) {
                EXPECT_NEAR(evaluatePolynomial(left, 1.0f), evaluatePolynomial(right, 0.0f), 1e-4f)
                    << "piece " << piece << " axis " << axis << " derivative " << order;
                // Both sides are derived in step, so the next round compares the next order at the
                // same joint.
                left = kesk::orn2::geom::derivePolynomial(left);
                right = kesk::orn2::geom::derivePolynomial(right);
            }
        }
    }
    BSpline two;
    // Five points leave two pieces, which gives the nine knots named above, with the inner knot at
    // parameter 1.
    ASSERT_TRUE(two.build(3, std::vector<Vec3>(points.begin(), points.begin() + 5), 4, false));
    expectNear(two.getPosition(1.0f), mix(points[1], 0.25f, points[2], 0.5f, points[3], 0.25f));
}

// The maximum parameter belongs to the last piece at u = 1, never to a piece past the end.
TEST(BSplineTest, TheMaximumParameterIsTheLastPieceAtItsEnd) {
    BSpline curve;
    ASSERT_TRUE(curve.build(2, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}}, 4, false));
    const int last = curve.getPieceCount() - 1;
    // Four points of degree 2 make two pieces, so the maximum is 2. Taking the whole part alone
    // would name piece 2, which does not exist.
    EXPECT_EQ(curve.getPieceOfParameter(curve.getMaxParameter()), last);
    EXPECT_EQ(curve.getPieceOfParameter(1.5f), 1);
    const Vec3 end(evaluatePolynomial(curve.getPiecePolynomial(last, 0), 1.0f),
                   evaluatePolynomial(curve.getPiecePolynomial(last, 1), 1.0f),
                   evaluatePolynomial(curve.getPiecePolynomial(last, 2), 1.0f));
    // With a tolerance of 0 the position must be the very value the last piece has at u = 1, not
    // merely close to it.
    expectNear(curve.getPosition(curve.getMaxParameter()), end, 0.0f);
    expectNear(end, {4, 0, 2});
    EXPECT_TRUE(curve.getPiecePolynomial(last + 1, 0).empty());
    EXPECT_TRUE(curve.getPiecePolynomial(0, 3).empty());
}

// Lengths along a polyline are exact: the sides of the square are 4 long.
TEST(BSplineTest, LengthsAndParametersFollowTheTable) {
    struct Case {
        bool closed;
        float t, length;
    };
    // Open at 1.5 is one side and a half, 4 + 2 = 6. Closed, 4.5 wraps to 0.5 and gives 2, -0.5
    // wraps to 3.5 and gives 14, and 10.25 loses two rounds, leaving 2.25 and 9. Exactly 4 is not
    // wrapped to 0 but keeps the full 16.
    const Case cases[] = {
        {false, 0.0f, 0.0f},  {false, 1.5f, 6.0f},   {false, 4.0f, 16.0f}, {true, 4.5f, 2.0f},
        {true, -0.5f, 14.0f}, {true, 10.25f, 9.0f},  {true, 4.0f, 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << (c.closed ? " closed" : " open"));
        BSpline curve;
        ASSERT_TRUE(curve.build(1, c_square, 4, c.closed));
        EXPECT_NEAR(curve.getLength(), 16.0f, 1e-4f);
        EXPECT_NEAR(curve.getLengthAtParameter(c.t), c.length, 1e-4f);
    }
    BSpline closed;
    ASSERT_TRUE(closed.build(1, c_square, 4, true));
    EXPECT_EQ(closed.getLengthAtParameter(closed.getMaxParameter() + 0.5f), closed.getLengthAtParameter(0.5f));
    // Length 22 is one round of 16 plus 6, so 1.5 sides; below, -2 wraps to 14, which is 3.5
    // sides.
    EXPECT_NEAR(closed.getParameterAtLength(16.0f + 6.0f, nullptr), 1.5f, 1e-5f);
    EXPECT_NEAR(closed.getParameterAtLength(-2.0f, nullptr), 3.5f, 1e-5f);
    expectNear(closed.getPositionAtLength(22.0f, nullptr), {4, 0, 2});
    // Length 9 lies on the third side, which runs towards smaller x. The tangent is the change per
    // unit of parameter, so it has the side's length 4 and is not normalized.
    expectNear(closed.getTangentAtLength(9.0f, nullptr), {-4, 0, 0});

    // An open curve does not wrap: past its end the last piece goes on.
    BSpline open;
    ASSERT_TRUE(open.build(1, c_square, 4, false));
    EXPECT_NEAR(open.getLengthAtParameter(4.5f), 18.0f, 1e-4f);
    EXPECT_NEAR(open.getParameterAtLength(6.0f, nullptr), 1.5f, 1e-5f);
    // The last side runs from z = 4 down to z = 0, so half a unit of parameter past its end lies
    // at z = -2.
    expectNear(open.getPosition(4.5f), {0, 0, -2});
}

// A curve with a table of many intervals: 12 pieces of 8 samples.
BSpline wavyCurve(bool closed) {
    std::vector<Vec3> points;
    for (int i = 0; i < 15; ++i)
        points.emplace_back(static_cast<float>(i) * 2.0f, std::sin(static_cast<float>(i)) * 3.0f,
                            static_cast<float>(i % 3));
    BSpline curve;
    EXPECT_TRUE(curve.build(3, points, 8, closed));
    return curve;
}

// Walking with a record, forwards, backwards and in jumps too long for the walk, finds the interval the binary
// search finds.
TEST(BSplineTest, CoherentLookupsAgreeWithTheSearch) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        const BSpline curve = wavyCurve(closed);
        const float total = curve.getLength();
        ASSERT_GT(total, 20.0f);
        auto info = curve.createCoherenceInfo();
        std::vector<float> path;
        for (float l = 0.0f; l <= total; l += total / 300.0f) path.push_back(l);
        // A different step from the forward walk, so the way back mostly asks for other lengths.
        for (float l = total; l >= 0.0f; l -= total / 250.0f) path.push_back(l);
        // From 0.9 to 0.1 skips most of the 96 intervals, from 0.5 to 0.52 only a few, and 1.0
        // asks for the very end of the table.
        for (float share : {0.9f, 0.1f, 0.5f, 0.52f, 0.02f, 1.0f}) path.push_back(share * total);
        // Only a closed curve wraps, so just there the path crosses the seam in both directions
        // and goes more than two rounds ahead.
        if (closed)
            for (float l : {total - 0.05f, total + 0.05f, -0.05f, 2.0f * total + 1.0f}) path.push_back(l);
        for (float l : path) {
            const float coherent = curve.getParameterAtLength(l, info.get());
            // Compared exactly: once both ways find the same interval, they must compute the same
            // parameter from it.
            ASSERT_EQ(coherent, curve.getParameterAtLength(l, nullptr)) << "length " << l;
            // Moves the record to the place just found, so the next lookup starts from there;
            // without this no walk between neighbouring lengths would be tested.
            curve.setCoherenceParameter(info.get(), coherent);
        }
    }
}

TEST(BSplineTest, TheRecordHoldsWrappedValues) {
    const BSpline curve = wavyCurve(true);
    const float total = curve.getLength();
    auto info = curve.createCoherenceInfo();
    EXPECT_EQ(curve.getCoherenceParameter(info.get()), 0.0f);
    EXPECT_EQ(curve.getCoherenceLength(info.get()), 0.0f);
    // The flag picks the end to start from: false puts the record at the end of the curve, true at
    // its beginning.
    curve.resetCoherence(info.get(), false);
    EXPECT_EQ(curve.getCoherenceParameter(info.get()), curve.getMaxParameter());
    EXPECT_EQ(curve.getCoherenceLength(info.get()), total);

    curve.setCoherenceLength(info.get(), total + 5.0f);
    // Needs a tolerance because adding 5 to the total and wrapping it off again rounds; the
    // parameter below goes through the same wrap on both sides and can be compared exactly.
    EXPECT_NEAR(curve.getCoherenceLength(info.get()), 5.0f, 1e-3f);
    EXPECT_EQ(curve.getCoherenceParameter(info.get()), curve.getParameterAtLength(5.0f + total, nullptr));
    curve.setCoherenceParameter(info.get(), curve.getMaxParameter() + 2.5f);
    // The maximum is the whole number 12, so 14.5 wraps to exactly 2.5. Setting the parameter must
    // update the stored length too, as the next check shows.
    EXPECT_EQ(curve.getCoherenceParameter(info.get()), 2.5f);
    EXPECT_EQ(curve.getCoherenceLength(info.get()), curve.getLengthAtParameter(2.5f));
    curve.resetCoherence(info.get(), true);
    EXPECT_EQ(curve.getCoherenceParameter(info.get()), 0.0f);
    EXPECT_EQ(curve.getCoherenceLength(info.get()), 0.0f);
}

// Through the points, with tangents from the neighbours: one-sided at the ends of an open curve, round the seam of
// a closed one.
TEST(BSplineTest, BuildThroughPassesThroughThePoints) {
    const std::vector<Vec3> points{{0, 0, 0}, {2, 1, 0}, {5, 1, 1}, {6, 4, 1}};
    for (int degree : {1, 3}) {
        SCOPED_TRACE(degree);
        BSpline curve;
        ASSERT_TRUE(curve.buildThrough(degree, points, 6, false));
        ASSERT_EQ(curve.getPieceCount(), 3);
        for (size_t i = 0; i < points.size(); ++i) expectNear(curve.getPosition(static_cast<float>(i)), points[i]);
    }
    BSpline cubic;
    ASSERT_TRUE(cubic.buildThrough(3, points, 6, false));
    // At the open ends the tangent is the step to the one neighbour, (2, 1, 0) here and (1, 3, 0)
    // at the last point. Inside it is half the step between both neighbours: from (0, 0, 0) to (5,
    // 1, 1) gives (2.5, 0.5, 0.5).
    expectNear(cubic.getTangent(0.0f), {2, 1, 0});
    expectNear(cubic.getTangent(1.0f), {2.5f, 0.5f, 0.5f});
    expectNear(cubic.getTangent(3.0f), {1, 3, 0});

    // Evenly spaced points on a line make straight pieces, whose lengths the table has exactly.
    BSpline line;
    ASSERT_TRUE(line.buildThrough(3, {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {0, 6, 0}}, 4, false));
    EXPECT_NEAR(line.getLength(), 6.0f, 1e-4f);
    EXPECT_NEAR(line.getParameterAtLength(3.0f, nullptr), 1.5f, 1e-5f);

    BSpline loop;
    ASSERT_TRUE(loop.buildThrough(3, c_square, 6, true));
    // The repeated corner counts once, so the neighbours across the seam are (0, 0, 4) and (4, 0,
    // 0), and half the step between them is (2, 0, -2). The end of the loop must have the same
    // tangent.
    expectNear(loop.getTangent(0.0f), {2, 0, -2});
    expectNear(loop.getTangent(loop.getMaxParameter()), {2, 0, -2});
    expectNear(loop.getTangent(1.0f), {2, 0, 2});
}

TEST(BSplineTest, AssignmentCopiesTheWholeCurve) {
    BSpline original;
    ASSERT_TRUE(original.buildThrough(3, c_square, 6, true));
    BSpline copy;
    copy = original;
    // Rebuilds the source with another degree and shape, so a copy that still shared its data
    // would fail the checks below.
    ASSERT_TRUE(original.build(1, {{0, 0, 0}, {1, 0, 0}}, 2, false));
    EXPECT_EQ(copy.getDegree(), 3);
    EXPECT_EQ(copy.getPieceCount(), 4);
    // The straight sides between the corners add up to 16, and a curve bending through the same
    // corners has to be longer.
    EXPECT_GT(copy.getLength(), 16.0f);
    // Still closed: the length wraps.
    EXPECT_EQ(copy.getLengthAtParameter(4.5f), copy.getLengthAtParameter(0.5f));
    expectNear(copy.getPosition(2.0f), c_square[2]);
}

}  // namespace
}  // namespace bsplinetest
