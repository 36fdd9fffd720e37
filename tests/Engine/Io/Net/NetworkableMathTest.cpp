/*
 * Tests the conversion between quaternions and rotation matrices, the interpolation between two
 * quaternions and a dot product. Inputs are built from an axis and an angle, and results are
 * compared within a small tolerance. Several cases use quaternions that are not of unit length,
 * because the functions treat these in a defined way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Io/Net/NetworkableMath.h"

namespace networkablemathtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// degrees * pi / 360 is half the angle in radians. Dividing by the axis length allows an axis of
// any length except zero.
Quat axisAngle(float x, float y, float z, float degrees) {
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half) / std::sqrt(x * x + y * y + z * z);
    return Quat(x * s, y * s, z * s, std::cos(half));
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void expectNear(const Quat& a, const Quat& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

// Each case lands in another branch of matrixToQuaternion: a positive trace, or the largest diagonal element.
TEST(NetworkableMathTest, MatrixToQuaternionBranchesRoundTrip) {
    // The trace is 1 + 2 cos(angle): about 2.53 for 40 degrees and -0.88 for 160. Large angles are
    // therefore needed to reach the branches for the diagonal elements.
    const struct {
        const char* name;
        Quat q;
        float trace;  // < 0 names the branch by its largest diagonal element
        int largest;
    } cases[] = {
        {"trace > 0", axisAngle(1, 2, 3, 40), 1, -1},
        {"x largest", axisAngle(1, 0.2f, 0.1f, 160), -1, 0},
        {"y largest", axisAngle(0.1f, 1, 0.3f, 170), -1, 1},
        {"z largest", axisAngle(0.2f, 0.1f, 1, 150), -1, 2},
        {"half turn about x", Quat(1, 0, 0, 0), -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 m;
        quaternionToMatrix(c.q, m);
        const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
        EXPECT_EQ(trace > 0, c.trace > 0);
        if (c.largest >= 0) {
            for (int i = 0; i < 3; ++i) {
                if (i != c.largest) {
                    EXPECT_GT(m.m[c.largest][c.largest], m.m[i][i]);
                }
            }
        }
        Quat back;
        matrixToQuaternion(back, m);
        expectNear(back, c.q);
        Mat4 again;
        quaternionToMatrix(back, again);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(again.m[r][k], m.m[r][k], 1e-5f);
    }
}

TEST(NetworkableMathTest, QuaternionToMatrixScalesByTheLengthAndClearsTheRest) {
    // Filling with 7 exposes an element that the conversion fails to write.
    Mat4 m;
    for (auto& row : m.m)
        for (float& v : row) v = 7.0f;
    // Twice the quarter turn about z: the same rotation.
    const Quat q = axisAngle(0, 0, 1, 90);
    quaternionToMatrix(Quat(2 * q.x, 2 * q.y, 2 * q.z, 2 * q.w), m);
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
    // The doubled quaternion has w = z = 1.414, so xy - wz is -2. The scale s shrinks with the
    // squared length, from 2 to 0.5, which gives -1 again.
    EXPECT_NEAR(m.m[0][1], -1.0f, 1e-6f) << "s(xy - wz)";
    EXPECT_NEAR(m.m[1][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.m[i][3], 0.0f);
        EXPECT_EQ(m.m[3][i], 0.0f);
    }
    EXPECT_EQ(m.m[3][3], 1.0f);
}

// For the negated end the dot product is negative, so one side has to be flipped to stay on the
// 90-degree arc. With nearly equal ends the weights are linear: half of 0.001 is 0.0005, and w
// remains 1. Ends of length 2 give a result of length 2.
TEST(NetworkableMathTest, SlerpTakesTheShorterArcAndDoesNotNormalise) {
    const Quat a = axisAngle(0, 0, 1, 0);
    const Quat b = axisAngle(0, 0, 1, 90);
    const Quat minusB(-b.x, -b.y, -b.z, -b.w);
    const struct {
        const char* name;
        Quat from, to;
        float t;
        Quat expected;
    } cases[] = {
        {"start", a, b, 0.0f, a},
        {"end", a, b, 1.0f, b},
        {"half way", a, b, 0.5f, axisAngle(0, 0, 1, 45)},
        {"negated end, same arc", a, minusB, 0.5f, axisAngle(0, 0, 1, 45)},
        {"nearly equal: linear weights", Quat(0, 0, 0, 1), Quat(0, 0, 0.001f, 1), 0.5f, Quat(0, 0, 0.0005f, 1)},
        {"unnormalised ends stay so", Quat(0, 0, 0, 2), Quat(0, 0, 0, 2), 0.25f, Quat(0, 0, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quat out;
        slerpQuaternion(out, c.from, c.to, c.t);
        expectNear(out, c.expected);
    }
}

TEST(NetworkableMathTest, DotProduct3IgnoresW) {
    // 4 + 10 + 18 = 32; including w would add 10,000.
    EXPECT_EQ(dotProduct3(Quat(1, 2, 3, 100), Quat(4, 5, 6, 100)), 32.0f);
}

}  // namespace
}  // namespace networkablemathtest
