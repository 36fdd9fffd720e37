/*
 * Checks the vector and 4×4 matrix math against hand-worked numbers, bit for bit where a result
 * must not move and within small tolerances where rounding is expected. Vectors are rows: rows 0
 * to 2 of a transform are its right, up and forward axes, row 3 is its position, and in a product
 * the left matrix acts first. Angles are in degrees, and a yaw, pitch, roll triple travels in the
 * x, y and z of a Vec3. Many later tests get their input from the transform helper, so a fault in
 * setYawPitchRoll can show up as failures in several of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace mat4test {
namespace {

using namespace kesk::orn2;

// About eight float steps at 1.0, where one step is 1.2e-7. It suits unit axes but not large
// coordinates: from 16 upwards a single step is already 1.9e-6.
constexpr float c_tight = 1e-6f;

std::string text(const Vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Components are compared one by one, and a failure prints the whole vector, so a swapped axis or
// sign can be read from one message.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << ": " << text(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << ": " << text(actual);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << ": " << text(actual);
}

void expectNear(const Mat4& actual, const Mat4& expected, float tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
        }
    }
}

// Stricter than comparing floats: 0 and -0 count as different here. It serves the tests that
// demand an untouched or identically computed matrix.
bool sameBits(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// Works on a copy, so the caller's matrix keeps its position. The fourth column is left as it was.
Mat4 withPosition(Mat4 t, const Vec3& p) {
    t.m[3][0] = p.x;
    t.m[3][1] = p.y;
    t.m[3][2] = p.z;
    return t;
}

// The position goes in first, which works because setYawPitchRoll replaces the 3×3 part and keeps
// row 3; SetYawPitchRollOf90YawsTheAxes checks that.
Mat4 transform(const Vec3& yawPitchRoll, const Vec3& position) {
    Mat4 t = withPosition(Mat4::identity(), position);
    t.setYawPitchRoll(yawPitchRoll);
    return t;
}

// A point through a transform: v × 3×3 part + position.
Vec3 apply(const Vec3& v, const Mat4& t) {
    // Spelled out instead of calling transformPoint, so the product and rotation tests do not
    // depend on it. The fourth column is not read.
    return Vec3(v.x * t.m[0][0] + v.y * t.m[1][0] + v.z * t.m[2][0] + t.m[3][0],
                v.x * t.m[0][1] + v.y * t.m[1][1] + v.z * t.m[2][1] + t.m[3][1],
                v.x * t.m[0][2] + v.y * t.m[1][2] + v.z * t.m[2][2] + t.m[3][2]);
}

// The accepted small vector has length 5e-4 and square 2.5e-7; the refused one has square 1e-8, so
// the limit must lie between the two.
TEST(Vec3Test, NormalizeScalesToUnitLengthOrRefusesAZeroVector) {
    struct Case {
        Vec3 in;
        int result;
        Vec3 out;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, c_mathZeroLength, {0.0f, 0.0f, 0.0f}},
        {{3.0f, 0.0f, 4.0f}, c_mathOk, {0.6f, 0.0f, 0.8f}},
        {{0.0f, -5.0f, 0.0f}, c_mathOk, {0.0f, -1.0f, 0.0f}},
        {{1.0f, 1.0f, 1.0f}, c_mathOk, {0.57735026f, 0.57735026f, 0.57735026f}},
        // The tolerance is on the squared length: a length of 1e-4 is above it, its square is not.
        {{1e-4f, 0.0f, 0.0f}, c_mathZeroLength, {0.0f, 0.0f, 0.0f}},
        {{3e-4f, 0.0f, 4e-4f}, c_mathOk, {0.6f, 0.0f, 0.8f}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        EXPECT_EQ(v.normalize(), c.result) << text(c.in);
        // A refused vector is expected to come back as zero, not as it went in: 1e-4 left in x
        // would miss by a hundred times the tolerance.
        expectNear(v, c.out, c_tight, text(c.in));
    }
}

// A vector that already counts as unit length reports c_mathOk without being rewritten, so
// normalising it again and again cannot make it drift.
TEST(Vec3Test, NormalizeLeavesAUnitVectorBitForBit) {
    // The first is one ulp short of unit length in its square: scaling it would change its last bits.
    const Vec3 units[] = {{0.601334035f, 0.55624789f, 0.573572695f}, {0.6f, 0.0f, 0.8f}, {0.0f, 0.0f, -1.0f}};
    for (const Vec3& in : units) {
        Vec3 v = in;
        EXPECT_EQ(v.normalize(), c_mathOk);
        EXPECT_EQ(std::memcmp(&v, &in, sizeof v), 0) << text(in);
    }
}

// Small whole numbers are exact in float, so plain equality works. The difference (-3, 4, 0) gives
// 9 + 16 = 25 and a distance of 5; the last cross product is (12 - 15, 12 - 6, 5 - 8) = (-3, 6,
// -3).
TEST(Vec3Test, DistanceCrossAndDot) {
    EXPECT_EQ(distanceSquared(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, -2.0f, 3.0f)), 25.0f);
    EXPECT_EQ(distance(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, -2.0f, 3.0f)), 5.0f);
    EXPECT_EQ(distance(Vec3(-1.0f, 0.0f, 7.0f), Vec3(-1.0f, 0.0f, 7.0f)), 0.0f);
    EXPECT_EQ(cross(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f)), Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(cross(Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f, 0.0f, 0.0f)), Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(cross(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, 5.0f, 6.0f)), Vec3(-3.0f, 6.0f, -3.0f));
    EXPECT_EQ(dot(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, -5.0f, 6.0f)), 12.0f);
}

// Shared by the two tests below. In the first, a is a pure output and its input must not matter;
// in the second, that holds for c.
struct AxesCase {
    const char* name;
    Vec3 a, b, c;
    int result;
    Vec3 outA, outB, outC;
};

// b sets the direction, c loses its part along b, and a becomes b × c. For b = (0, 3, 0) and c =
// (0, 1, 1), c drops (0, 1, 0) and ends as z. When b itself leans, b is merely scaled and c moves
// away from it, to (0, -0.707, 0.707). The input a = (7, 7, 7) leaves no trace.
TEST(OrthonormalizeTest, AxesKeepTheDirectionOfB) {
    const Vec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    const AxesCase cases[] = {
        {"scaled axes", {7.0f, 7.0f, 7.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, c_mathOk, x, y, z},
        {"c leaning towards b", {}, {0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, c_mathOk, x, y, z},
        {"b leaning towards c", {}, {0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, c_mathOk, x,
         {0.0f, 0.70710677f, 0.70710677f}, {0.0f, -0.70710677f, 0.70710677f}},
    };
    for (const AxesCase& t : cases) {
        Vec3 a = t.a, b = t.b, c = t.c;
        EXPECT_EQ(orthonormalizeAxes(a, b, c), t.result) << t.name;
        expectNear(a, t.outA, c_tight, t.name);
        expectNear(b, t.outB, c_tight, t.name);
        expectNear(c, t.outC, c_tight, t.name);
    }
}

// The counterpart that keeps a: b loses its part along a, and c becomes a × b. With a = (2, 0, 0)
// and b = (1, 1, 0), b drops (1, 0, 0) and ends as y.
TEST(OrthonormalizeTest, Axes3KeepTheDirectionOfA) {
    const Vec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    const AxesCase cases[] = {
        {"scaled axes", {2.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {}, c_mathOk, x, y, z},
        {"b leaning towards a", {2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {}, c_mathOk, x, y, z},
        {"a leaning towards b", {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, c_mathOk,
         {0.70710677f, 0.70710677f, 0.0f}, {-0.70710677f, 0.70710677f, 0.0f}, z},
    };
    for (const AxesCase& t : cases) {
        Vec3 a = t.a, b = t.b, c = t.c;
        EXPECT_EQ(orthonormalizeAxes3(a, b, c), t.result) << t.name;
        expectNear(a, t.outA, c_tight, t.name);
        expectNear(b, t.outB, c_tight, t.name);
        expectNear(c, t.outC, c_tight, t.name);
    }
}

// Two given axes that are zero or parallel span no plane, so no third axis can be derived.
// Opposite directions count as parallel too, as (0, 2, 0) and (0, -3, 0) show. Just the return
// code is checked, so callers should not rely on the vectors after a refusal.
TEST(OrthonormalizeTest, DegenerateAxesAreRefused) {
    struct Case {
        const char* name;
        Vec3 a, b, c;
        bool keepB;
    } const cases[] = {
        {"c zero", {}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true},
        {"b zero", {}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, true},
        {"b along c", {}, {0.0f, 2.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, true},
        {"a zero", {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, false},
        {"b zero", {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {}, false},
        {"a along b", {1.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {}, false},
    };
    for (const Case& t : cases) {
        Vec3 a = t.a, b = t.b, c = t.c;
        // keepB picks the function under test; the axis that function derives by itself is left
        // empty in the table.
        const int result = t.keepB ? orthonormalizeAxes(a, b, c) : orthonormalizeAxes3(a, b, c);
        EXPECT_EQ(result, c_mathNotOrthonormal) << t.name << (t.keepB ? " (keeping b)" : " (keeping a)");
    }
}

// Row i is where axis i ends up. setRotationY turns z towards x, while setRotationZ turns x
// towards -y and setRotationX turns y towards -z. For z and x that is the opposite sense to
// rotateAboutAxis, which turns x to y and y to z, so the two families cannot be swapped without
// changing signs.
TEST(Mat4Test, RotationsAboutZYAndXLayOutSineAndCosine) {
    const float c = 0.8660254f, s = 0.5f;  // 30 degrees
    Mat4 z;
    z.setRotationZ(30.0f);
    expectNear(z, Mat4::fromRows({c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}), c_tight, "setRotationZ(30)");
    // The old position (1, 2, 3) is there to be wiped: all sixteen entries are compared, so a
    // setter that filled just the 3×3 part would fail.
    Mat4 y = withPosition(Mat4::identity(), {1.0f, 2.0f, 3.0f});
    y.setRotationY(30.0f);
    expectNear(y, Mat4::fromRows({c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}), c_tight, "setRotationY(30)");
    Mat4 x = withPosition(Mat4::identity(), {1.0f, 2.0f, 3.0f});
    x.setRotationX(30.0f);
    expectNear(x, Mat4::fromRows({1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}), c_tight, "setRotationX(30)");
}

TEST(Mat4Test, RotateZComposesAndKeepsThePosition) {
    Mat4 t = withPosition(Mat4::identity(), {4.0f, -5.0f, 6.0f});
    Mat4 expected;
    expected.setRotationZ(25.0f);
    t.rotateZ(25.0f);
    Mat4 fromIdentity = Mat4::identity();
    fromIdentity.rotateZ(25.0f);
    // Starting from the identity, rotateZ must give the very floats that setRotationZ writes,
    // signed zeros included.
    EXPECT_TRUE(sameBits(fromIdentity, expected));

    // The second turn adds to the first, 25 + 35 = 60 degrees, while the position must stay
    // exactly the same because it is not part of the turn.
    t.rotateZ(35.0f);
    expected.setRotationZ(60.0f);
    expectNear(t, withPosition(expected, {4.0f, -5.0f, 6.0f}), c_tight, "rotateZ(25) then rotateZ(35)");
    EXPECT_EQ(t.row(3), Vec3(4.0f, -5.0f, 6.0f));
}

TEST(Mat4Test, RotateXComposesAndKeepsThePosition) {
    Mat4 fromIdentity = Mat4::identity();
    fromIdentity.rotateX(40.0f);
    Mat4 expected;
    expected.setRotationX(40.0f);
    EXPECT_TRUE(sameBits(fromIdentity, expected));

    // Turned about z first, then about its own x: the product in that order.
    Mat4 t = withPosition(Mat4::identity(), {4.0f, -5.0f, 6.0f});
    t.setRotationZ(30.0f);
    // setRotationZ replaces the whole matrix, so the position has to be put back before rotateX
    // can be shown to keep it.
    t = withPosition(t, {4.0f, -5.0f, 6.0f});
    t.rotateX(25.0f);
    Mat4 z, x;
    z.setRotationZ(30.0f);
    x.setRotationX(25.0f);
    // Both factors are pure rotations, so their product carries no position and the expected one
    // is added by hand.
    expectNear(t, withPosition(z * x, {4.0f, -5.0f, 6.0f}), c_tight, "rotateZ(30) then rotateX(25)");
    EXPECT_EQ(t.row(3), Vec3(4.0f, -5.0f, 6.0f));
}

TEST(Mat4Test, AnglesAreLimitedTo1000RadiansBeforeSineAndCosine) {
    // 100000 degrees are 1745 radians: taken unlimited, their sine and cosine would differ from those of 1000.
    struct Case {
        float degrees;
        float radians;
    } const cases[] = {
        {100000.0f, 1000.0f},
        {-100000.0f, -1000.0f},
        {1e9f, 1000.0f},
        {50000.0f, 50000.0f * 0.017453292f},  // 873 radians, inside the limit
    };
    // The results are compared exactly, so the degrees must be converted in float with the same
    // factor as the table and limited before sine and cosine are taken. The limit of 1000 radians
    // is about 57296 degrees, which is why 50000 passes through unchanged.
    for (const Case& c : cases) {
        // Taken at run time, as the rotations take them, never folded by the compiler.
        volatile float radians = c.radians;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        Mat4 z;
        z.setRotationZ(c.degrees);
        EXPECT_EQ(z.m[0][0], cosine) << c.degrees;
        // The sine with a plus sign sits at [1][0] for z, [2][0] for y and [2][1] for x, the
        // layout checked further up.
        EXPECT_EQ(z.m[1][0], sine) << c.degrees;
        Mat4 y;
        y.setRotationY(c.degrees);
        EXPECT_EQ(y.m[0][0], cosine) << c.degrees;
        EXPECT_EQ(y.m[2][0], sine) << c.degrees;
        Mat4 x;
        x.setRotationX(c.degrees);
        EXPECT_EQ(x.m[1][1], cosine) << c.degrees;
        EXPECT_EQ(x.m[2][1], sine) << c.degrees;
    }
    Mat4 limited = Mat4::identity(), beyond = Mat4::identity();
    limited.rotateAboutAxis({1.0f, 2.0f, 3.0f}, 100000.0f);
    beyond.rotateAboutAxis({1.0f, 2.0f, 3.0f}, 1e9f);
    // Both angles are cut to the same 1000 radians. Without the limit, 1745 radians and 1e9
    // degrees would leave different bits.
    EXPECT_TRUE(sameBits(limited, beyond));
}

TEST(Mat4Test, RotateAboutAxisLeavesTheMatrixBitForBitWhenThereIsNothingToTurn) {
    // A tilted start makes the check sharp: multiplying it by a rotation that is merely close to
    // the identity would already change some last bits.
    const Mat4 start = transform({10.0f, 20.0f, 30.0f}, {1.0f, 2.0f, 3.0f});
    struct Case {
        const char* name;
        Vec3 axis;
        float degrees;
    } const cases[] = {
        {"angle 0", {0.3f, -0.5f, 0.8f}, 0.0f},
        {"angle -0", {0.3f, -0.5f, 0.8f}, -0.0f},
        // A zero-length axis has no direction: the matrix is left unchanged rather than turned by a made-up axis.
        {"zero axis", {0.0f, 0.0f, 0.0f}, 45.0f},
        {"nearly zero axis", {1e-4f, 0.0f, 1e-4f}, 45.0f},
    };
    for (const Case& c : cases) {
        Mat4 t = start;
        t.rotateAboutAxis(c.axis, c.degrees);
        EXPECT_TRUE(sameBits(t, start)) << c.name;
    }
}

// Axes need not have unit length: (3, 0, 0) and (0, 0, 0.5) still turn by the full angle. A third
// of a turn about the diagonal moves x to y, and (2, -4, 1) is twice its axis, so it stays put.
TEST(Mat4Test, RotateAboutAxisTurnsAboutAWorldAxisAndKeepsThePosition) {
    struct Case {
        const char* name;
        Vec3 axis;
        float degrees;
        Vec3 in, out;
    } const cases[] = {
        {"y turns z to x", {0.0f, 1.0f, 0.0f}, 90.0f, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        {"x turns y to z", {3.0f, 0.0f, 0.0f}, 90.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {"z turns x to y", {0.0f, 0.0f, 0.5f}, 90.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"diagonal, a third turn", {1.0f, 1.0f, 1.0f}, 120.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"points on the axis stay", {1.0f, -2.0f, 0.5f}, 73.0f, {2.0f, -4.0f, 1.0f}, {2.0f, -4.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Mat4 t = withPosition(Mat4::identity(), {7.0f, 8.0f, 9.0f});
        t.rotateAboutAxis(c.axis, c.degrees);
        // The position is not swung around the axis, so the expected point is the turned one plus
        // (7, 8, 9). The wider tolerance allows for float steps at that size.
        expectNear(apply(c.in, t), Vec3(c.out.x + 7.0f, c.out.y + 8.0f, c.out.z + 9.0f), 1e-5f, c.name);
        EXPECT_EQ(t.row(3), Vec3(7.0f, 8.0f, 9.0f)) << c.name;
    }
}

TEST(Mat4Test, RotateAboutOwnYOnTheIdentityIsSetRotationY) {
    // On the identity every helper axis and frame entry is 0 or ±1, so both ways compute the same floats.
    for (float degrees : {90.0f, -30.0f, 45.0f, 180.0f, 123.0f}) {
        Mat4 own = Mat4::identity();
        own.rotateAboutOwnY(degrees);
        Mat4 direct;
        direct.setRotationY(degrees);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // Plain equality instead of a bit comparison, so that 0 and -0 pass as the same
                // value.
                EXPECT_EQ(own.m[i][j], direct.m[i][j]) << degrees << " [" << i << "][" << j << "]";
            }
        }
    }
}

TEST(Mat4Test, RotateAboutOwnAxesTurnsTheOtherTwoRows) {
    // The start is tilted, so its own axes differ from the world axes and a turn about the wrong
    // kind of axis would not pass.
    const Mat4 start = transform({30.0f, -20.0f, 10.0f}, {1.0f, 2.0f, 3.0f});
    struct Case {
        int axis;
        void (Mat4::*rotate)(float);
    } const cases[] = {{0, &Mat4::rotateAboutOwnX}, {1, &Mat4::rotateAboutOwnY}, {2, &Mat4::rotateAboutOwnZ}};
    for (const Case& c : cases) {
        Mat4 t = start;
        (t.*c.rotate)(90.0f);
        const std::string name = "own axis " + std::to_string(c.axis);
        // The axis turned about must stay where it was, up to rounding.
        expectNear(t.row(c.axis), start.row(c.axis), 1e-6f, name);
        // A quarter turn about own axis k takes row k+1 to row k+2: y to z about x, z to x about y, x to y about z.
        expectNear(t.row((c.axis + 1) % 3), start.row((c.axis + 2) % 3), 1e-6f, name);
        EXPECT_EQ(t.row(3), start.row(3)) << name;
    }
}

TEST(Mat4Test, SetYawPitchRollOf90YawsTheAxes) {
    Mat4 t = transform({10.0f, 20.0f, 30.0f}, {5.0f, 6.0f, 7.0f});
    // The earlier angles (10, 20, 30) are replaced, not added to: forward comes out as exactly the
    // heading of yaw 90, while the position from before survives.
    t.setYawPitchRoll({90.0f, 0.0f, 0.0f});
    expectNear(t.row(2), Vec3(1.0f, 0.0f, 0.0f), c_tight, "forward");
    expectNear(t.row(0), Vec3(0.0f, 0.0f, -1.0f), c_tight, "right");
    EXPECT_EQ(t.row(1), Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(t.row(3), Vec3(5.0f, 6.0f, 7.0f));
}

TEST(Mat4Test, SetYawPitchRollTurnsYawThenPitchThenRoll) {
    // Yaw 90 faces +x; a pitch of 90 then looks down; a roll of 90 about that forward axis turns the up axis.
    Mat4 t = Mat4::identity();
    t.setYawPitchRoll({90.0f, 90.0f, 0.0f});
    expectNear(t.row(2), Vec3(0.0f, -1.0f, 0.0f), c_tight, "yaw and pitch: forward");
    expectNear(t.row(1), Vec3(1.0f, 0.0f, 0.0f), c_tight, "yaw and pitch: up");
    // This call starts over from the angles and ignores the turn already in t. The roll leaves
    // forward alone and takes up from (1, 0, 0) to (0, 0, 1).
    t.setYawPitchRoll({90.0f, 90.0f, 90.0f});
    expectNear(t.row(2), Vec3(0.0f, -1.0f, 0.0f), c_tight, "all three: forward");
    expectNear(t.row(1), Vec3(0.0f, 0.0f, 1.0f), c_tight, "all three: up");
}

TEST(Mat4Test, ProductAppliesTheLeftTransformFirst) {
    const Mat4 a = transform({30.0f, 15.0f, -40.0f}, {1.0f, -2.0f, 3.0f});
    const Mat4 b = transform({-100.0f, 60.0f, 5.0f}, {-7.0f, 0.5f, 12.0f});
    const Mat4 ab = a * b;
    // The origin probes the position row by itself: it comes out as a's position carried through
    // b. The other two points also exercise the 3×3 part.
    for (const Vec3& v : {Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(-3.0f, 4.0f, 10.0f)}) {
        expectNear(apply(v, ab), apply(apply(v, a), b), 1e-5f, "a then b of " + text(v));
    }
}

// A direction only turns; a point turns and then moves by the position row, which setRow fills without its fourth
// number.
TEST(Mat4Test, VectorsTurnAndPointsAlsoMove) {
    // The rows send x to y and y to -x, so (1, 2, 3) becomes 1·(0, 1, 0) + 2·(-1, 0, 0) + 3·(0, 0,
    // 1) = (-2, 1, 3). Adding the position (10, 20, 30) gives the point (8, 21, 33).
    Mat4 t = Mat4::fromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    t.setRow(3, {10, 20, 30});
    EXPECT_EQ(t.m[3][3], 1.0f);
    EXPECT_EQ(rotateVector({1, 2, 3}, t), Vec3(-2, 1, 3));
    EXPECT_EQ(transformPoint({1, 2, 3}, t), Vec3(8, 21, 33));
    EXPECT_EQ(transformPoint({0, 0, 0}, t), Vec3(10, 20, 30));
}

// Holds for matrices whose axes are unit length and perpendicular, which all four table entries
// are.
TEST(Mat4Test, ATransformTimesItsInverseIsTheIdentity) {
    const Mat4 transforms[] = {
        Mat4::identity(),
        transform({90.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}),
        transform({30.0f, 15.0f, -40.0f}, {100.0f, -20.0f, 3.5f}),
        transform({-170.0f, 85.0f, 120.0f}, {-1000.0f, 2.0f, 4000.0f}),
    };
    for (const Mat4& t : transforms) {
        Mat4 inverse;
        inverse.invertOrthonormal(t);
        // Positions of 4000 units leave a few float ulps of that size in the position row.
        expectNear(t * inverse, Mat4::identity(), 1e-3f, "t × inverse");
        expectNear(inverse * t, Mat4::identity(), 1e-3f, "inverse × t");
        // With the position zeroed, the 3×3 part can be held to the tight tolerance that the large
        // positions rule out for the full matrix.
        expectNear(withPosition(t * inverse, {}), Mat4::identity(), c_tight, "t × inverse, 3×3 part");
        Mat4 inPlace = t;
        // Source and destination are the same object here, so the inverse must not read entries it
        // has already overwritten.
        inPlace.invertOrthonormal(inPlace);
        EXPECT_TRUE(sameBits(inPlace, inverse));
    }
}

TEST(YawPitchRollTest, IdentityGivesZeroAngles) {
    const Vec3 angles = getYawPitchRoll(Mat4::identity());
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_EQ(angles.y, 0.0f);
    EXPECT_EQ(angles.z, 0.0f);
}

// Angles go in through setYawPitchRoll and must come back the same, apart from yaws that wrap: 270
// returns as 270 - 360 = -90, and -200 as 160. The limit of 0.95 falls between the pitches tried,
// since sin 71° is 0.946 and sin 72° is 0.951. The steep rows have no roll, because a roll there
// would change the yaw that is read.
TEST(YawPitchRollTest, RoundTripsThroughSetYawPitchRoll) {
    // acos is steep near ±1, so angles near 0 and ±180 come back only to a few hundredths of a degree.
    struct Case {
        Vec3 in;
        Vec3 out;
    } const cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{45.0f, 0.0f, 0.0f}, {45.0f, 0.0f, 0.0f}},
        {{30.0f, 20.0f, 10.0f}, {30.0f, 20.0f, 10.0f}},
        {{-120.0f, -45.0f, 60.0f}, {-120.0f, -45.0f, 60.0f}},
        {{60.0f, 30.0f, -170.0f}, {60.0f, 30.0f, -170.0f}},
        {{5.0f, -10.0f, -90.0f}, {5.0f, -10.0f, -90.0f}},
        {{-10.0f, 71.0f, 0.0f}, {-10.0f, 71.0f, 0.0f}},  // forward y just inside 0.95
        // Forward y beyond ±0.95: the heading comes from the up axis, turned round when looking up.
        {{10.0f, 80.0f, 0.0f}, {10.0f, 80.0f, 0.0f}},
        {{100.0f, 75.0f, 0.0f}, {100.0f, 75.0f, 0.0f}},
        {{-150.0f, -85.0f, 0.0f}, {-150.0f, -85.0f, 0.0f}},
        {{170.0f, -72.0f, 0.0f}, {170.0f, -72.0f, 0.0f}},
        {{-60.0f, -89.0f, 0.0f}, {-60.0f, -89.0f, 0.0f}},
        // The yaw comes back in (-180, 180].
        {{180.0f, 0.0f, 0.0f}, {180.0f, 0.0f, 0.0f}},
        {{-180.0f, 0.0f, 0.0f}, {180.0f, 0.0f, 0.0f}},
        {{270.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}},
        {{190.0f, 10.0f, 0.0f}, {-170.0f, 10.0f, 0.0f}},
        {{-200.0f, 0.0f, 20.0f}, {160.0f, 0.0f, 20.0f}},
        {{-100.0f, -80.0f, 0.0f}, {-100.0f, -80.0f, 0.0f}},
        {{300.0f, 78.0f, 0.0f}, {-60.0f, 78.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Vec3 angles = getYawPitchRoll(transform(c.in, {3.0f, 4.0f, 5.0f}));
        EXPECT_NEAR(angles.x, c.out.x, 2e-3f) << "yaw of " << text(c.in);
        EXPECT_NEAR(angles.y, c.out.y, 2e-3f) << "pitch of " << text(c.in);
        // Roll gets the widest tolerance: an error of 0.04 degrees near 0 moves the cosine by just
        // 2.4e-7, about four float steps below 1.
        EXPECT_NEAR(angles.z, c.out.z, 0.04f) << "roll of " << text(c.in);
    }
}

TEST(YawPitchRollTest, SteepPitchTakesTheHeadingFromTheUpAxis) {
    // Looking straight down or up, the forward axis has no heading at all; the up axis still has one.
    struct Case {
        const char* name;
        Vec3 right, up, forward;
        float yaw, pitch;
    } const cases[] = {
        {"down, heading 30", {0.8660254f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.8660254f}, {0.0f, -1.0f, 0.0f}, 30.0f, 90.0f},
        {"up, heading -120", {-0.5f, 0.0f, 0.8660254f}, {0.8660254f, 0.0f, 0.5f}, {0.0f, 1.0f, 0.0f}, -120.0f, -90.0f},
    };
    // In the first row the heading is atan2(0.5, 0.866) = 30. In the second the up axis gives
    // atan2(0.866, 0.5) = 60, which is turned by 180 to -120 because the view is upwards. Looking
    // down is a positive pitch.
    for (const Case& c : cases) {
        const Vec3 angles = getYawPitchRoll(Mat4::fromRows(c.right, c.up, c.forward));
        EXPECT_NEAR(angles.x, c.yaw, 1e-4f) << c.name;
        EXPECT_NEAR(angles.y, c.pitch, 1e-4f) << c.name;
    }

    // A roll turns the up axis away from the heading, and a steep pitch then reads the heading of the turned axis:
    // after yaw Y, pitch P and roll R, up = cos R (sin Y sin P, cos P, cos Y sin P) - sin R (cos Y, 0, -sin Y).
    const double y = 20.0 * std::numbers::pi / 180.0, p = 80.0 * std::numbers::pi / 180.0, r = 30.0 * std::numbers::pi / 180.0;
    // Works out to about -0.178 and 0.972. Doubles keep the rounding of the expected value well
    // below the tolerance.
    const double upX = std::cos(r) * std::sin(y) * std::sin(p) - std::sin(r) * std::cos(y);
    const double upZ = std::cos(r) * std::cos(y) * std::sin(p) + std::sin(r) * std::sin(y);
    const Vec3 angles = getYawPitchRoll(transform({20.0f, 80.0f, 30.0f}, {}));
    EXPECT_NEAR(angles.x, std::atan2(upX, upZ) * 180.0 / std::numbers::pi, 2e-3);  // about -10.4, not 20
    EXPECT_NEAR(angles.y, 80.0f, 2e-3f);
    EXPECT_NEAR(angles.z, 30.0f, 2e-3f);
}

// When there is no usable line of sight, or up runs along it, the rows that cannot be derived stay
// those of the identity. The first row of the table is an ordinary view whose result happens to be
// the identity.
TEST(LookAtTest, DegenerateCasesGiveTheIdentityRows) {
    const Mat4 identity = Mat4::identity();
    Mat4 down = identity;
    down.m[2][1] = -1.0f;
    down.m[2][2] = 0.0f;
    Mat4 upwards = identity;
    upwards.m[2][1] = 1.0f;
    upwards.m[2][2] = 0.0f;
    struct Case {
        const char* name;
        Vec3 eye, target, up;
        Mat4 expected;
    } const cases[] = {
        {"along +z from the origin", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, {0.0f, 1.0f, 0.0f}, identity},
        {"eye on the target", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, identity},
        // With up along the line of sight only the forward row is set; the position stays at the origin.
        {"straight down", {3.0f, 10.0f, 4.0f}, {3.0f, 0.0f, 4.0f}, {0.0f, 1.0f, 0.0f}, down},
        {"straight up", {3.0f, 10.0f, 4.0f}, {3.0f, 12.0f, 4.0f}, {0.0f, 1.0f, 0.0f}, upwards},
    };
    for (const Case& c : cases) {
        // Starts from an unrelated transform, so an entry that setLookAt failed to write would
        // show in the bit comparison.
        Mat4 out = transform({10.0f, 20.0f, 30.0f}, {9.0f, 9.0f, 9.0f});
        Mat4& returned = Mat4::setLookAt(out, c.eye, c.target, c.up);
        EXPECT_EQ(&returned, &out) << c.name;
        EXPECT_TRUE(sameBits(out, c.expected)) << c.name;
    }
}

// Forward is the scaled line to the target: (3, 0, 4) / 5 = (0.6, 0, 0.8). Right is up × forward =
// (0.8, 0, -0.6), and the up row is rebuilt perpendicular to both. That is why the length of the
// given up vector does not matter, and why it tilts to (0, 0.707, 0.707) in the downward view.
TEST(LookAtTest, BuildsTheObserverTransform) {
    struct Case {
        const char* name;
        Vec3 eye, target, up;
        Vec3 right, newUp, forward;
    } const cases[] = {
        {"level", {1.0f, 2.0f, 3.0f}, {4.0f, 2.0f, 7.0f}, {0.0f, 1.0f, 0.0f},
         {0.8f, 0.0f, -0.6f}, {0.0f, 1.0f, 0.0f}, {0.6f, 0.0f, 0.8f}},
        {"long up vector", {1.0f, 2.0f, 3.0f}, {4.0f, 2.0f, 7.0f}, {0.0f, 5.0f, 0.0f},
         {0.8f, 0.0f, -0.6f}, {0.0f, 1.0f, 0.0f}, {0.6f, 0.0f, 0.8f}},
        {"looking down at 45 degrees", {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, {0.0f, 1.0f, 0.0f},
         {1.0f, 0.0f, 0.0f}, {0.0f, 0.70710677f, 0.70710677f}, {0.0f, -0.70710677f, 0.70710677f}},
    };
    for (const Case& c : cases) {
        Mat4 out;
        Mat4::setLookAt(out, c.eye, c.target, c.up);
        expectNear(out.row(0), c.right, c_tight, std::string(c.name) + " right");
        expectNear(out.row(1), c.newUp, c_tight, std::string(c.name) + " up");
        expectNear(out.row(2), c.forward, c_tight, std::string(c.name) + " forward");
        EXPECT_EQ(out.row(3), c.eye) << c.name;
        EXPECT_EQ(out.m[3][3], 1.0f) << c.name;
    }
    // The observer's heading and pitch, as the rest of the world code reads them.
    Mat4 out;
    // The target lies along +x and as far below the eye as it is away, hence a yaw of 90 and a
    // downward pitch of 45.
    Mat4::setLookAt(out, {0.0f, 10.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    expectNear(getYawPitchRoll(out), Vec3(90.0f, 45.0f, 0.0f), 0.04f, "yaw, pitch and roll");
}

}  // namespace
}  // namespace mat4test
