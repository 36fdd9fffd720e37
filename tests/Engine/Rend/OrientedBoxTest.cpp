/*
 * Checks an axis-aligned box that is kept as eight corners, filled from a minimum and a maximum
 * and then moved by a matrix. After setFromMinMax the corners and bounds must match exactly, and
 * after transform the bounds are compared within a tolerance because the turned values are
 * rounded.
 */
#include "Engine/Rend/OrientedBox.h"

#include <gtest/gtest.h>

namespace orientedboxtest {
namespace {

using namespace kesk::orn2;

TEST(OrientedBoxTest, CornersRunFromMinToMaxWithZChangingFastest) {
    OrientedBox box;
    box.setFromMinMax(Vec3(-1, 0, -2), Vec3(1, 3, 2));
    // The index reads as three bits, x in the highest, then y, then z, with a set bit taking the
    // maximum. Corner 5 is 101 in binary, so it is (max x, min y, max z) = (1, 0, 2).
    const Vec3 expected[8] = {Vec3(-1, 0, -2), Vec3(-1, 0, 2), Vec3(-1, 3, -2), Vec3(-1, 3, 2),
                              Vec3(1, 0, -2),  Vec3(1, 0, 2),  Vec3(1, 3, -2),  Vec3(1, 3, 2)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box.m_corners[i], expected[i]) << i;
    EXPECT_EQ(box.getMin(), Vec3(-1, 0, -2));
    EXPECT_EQ(box.getMax(), Vec3(1, 3, 2));
}

// The bounds are those of the turned corners, not the turned min and max: a quarter turn about y swaps the
// ground extents, and an eighth of a turn widens the footprint.
TEST(OrientedBoxTest, BoundsFollowTheCornersUnderARotation) {
    const float c = 0.70710677f;
    struct Case {
        const char* name;
        Vec3 right, up, forward, at;
        Vec3 min, max;
    };
    // A point goes to x * right + y * up + z * forward + at. In the first case x becomes 10 + z,
    // so z from -2 to 2 gives 8 to 12, and z becomes 20 - x, so 19 to 21.
    const Case cases[] = {
        {"a quarter turn and a move", Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(10, 0, 20),
         Vec3(8, 0, 19), Vec3(12, 3, 21)},
        {"an eighth of a turn", Vec3(c, 0, -c), Vec3(0, 1, 0), Vec3(c, 0, c), Vec3(0, 0, 0),
         Vec3(-3 * c, 0, -3 * c), Vec3(3 * c, 3, 3 * c)},
        {"on its side", Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 5, 0), Vec3(-3, 4, -2),
         Vec3(0, 6, 2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OrientedBox box;
        box.setFromMinMax(Vec3(-1, 0, -2), Vec3(1, 3, 2));
        Mat4 frame = Mat4::fromRows(k.right, k.up, k.forward);
        frame.setRow(3, k.at);
        box.transform(frame);
        const Vec3 low = box.getMin(), high = box.getMax();
        EXPECT_NEAR(low.x, k.min.x, 1e-5f);
        EXPECT_NEAR(low.y, k.min.y, 1e-5f);
        EXPECT_NEAR(low.z, k.min.z, 1e-5f);
        EXPECT_NEAR(high.x, k.max.x, 1e-5f);
        EXPECT_NEAR(high.y, k.max.y, 1e-5f);
        EXPECT_NEAR(high.z, k.max.z, 1e-5f);
    }
}

}  // namespace
}  // namespace orientedboxtest
