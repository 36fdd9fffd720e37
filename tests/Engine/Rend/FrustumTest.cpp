#include "Engine/Rend/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Rend/RenderView.h"

namespace frustumtest {
namespace {

using namespace kesk::orn2;

TEST(RenderViewTest, StartsWithTheDefaultCamera) {
    RenderView view;
    EXPECT_FLOAT_EQ(view.getFov(), 1.0471976f);
    EXPECT_FLOAT_EQ(view.getNearPlane(), 0.1f);
    EXPECT_FLOAT_EQ(view.getViewDistance(), 1000.0f);
    EXPECT_FLOAT_EQ(view.getAspect(), 0.75f);
    EXPECT_EQ(view.getTransform().row(3), Vec3());
}

// A 90-degree view (so a side plane is the line x = z) from near 1 to far 100, placed by the transform.
Frustum squareView(const Mat4& transform) {
    Frustum view;
    view.setPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    view.setTransform(transform);
    return view;
}

struct SphereCase {
    const char* name;
    Vec3 local;
    float radius;
    Frustum::SphereResult expected;
};

const SphereCase c_cases[] = {
    {"in the middle", Vec3(0, 0, 50), 5, Frustum::fullyInside},
    {"behind the eye", Vec3(0, 0, -5), 1, Frustum::outside},
    {"across the near plane", Vec3(0, 0, 1), 0.5f, Frustum::partlyInside},
    {"past the far plane", Vec3(0, 0, 102), 1, Frustum::outside},
    {"touching the far plane from outside", Vec3(0, 0, 101), 1, Frustum::partlyInside},
    {"across the right plane", Vec3(20, 0, 20), 2, Frustum::partlyInside},
    {"right of the right plane", Vec3(30, 0, 20), 2, Frustum::outside},
    {"above the top plane", Vec3(0, 30, 20), 2, Frustum::outside},
    {"just inside the top plane", Vec3(0, 15, 20), 2, Frustum::fullyInside},
};

TEST(FrustumTest, SpheresAreOutsidePartlyOrFullyInside) {
    const Frustum view = squareView(Mat4::identity());
    for (const SphereCase& c : c_cases) {
        EXPECT_EQ(view.testSphere(c.local, c.radius), c.expected) << c.name;
        EXPECT_EQ(Frustum::intersectsSphere(view, c.local, c.radius), c.expected != Frustum::outside) << c.name;
    }
}

// An endless angle (a view set from outside) still gives planes of numbers, not of NaNs that would let
// every sphere in.
TEST(FrustumTest, AnEndlessAngleStillMakesPlanes) {
    Frustum view;
    view.setPerspective(std::numeric_limits<float>::infinity(), 1.0f, 1.0f, 100.0f);
    for (const Plane& plane : view.m_worldPlanes)
        for (float v : {plane.a, plane.b, plane.c, plane.d}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_FALSE(view.acceptsSphere(Vec3(0, 0, -5), 1)) << "behind the eye";
}

TEST(FrustumTest, TheWorldPlanesFollowTheTransform) {
    // Eye at (100, 10, -40), turned to look along +x.
    Mat4 t = Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
    t.m[3][0] = 100;
    t.m[3][1] = 10;
    t.m[3][2] = -40;
    const Frustum view = squareView(t);
    EXPECT_EQ(view.eyePosition(), Vec3(100, 10, -40));
    for (const SphereCase& c : c_cases) {
        const Vec3 world(100 + c.local.z, 10 + c.local.y, -40 - c.local.x);
        EXPECT_EQ(view.testSphere(world, c.radius), c.expected) << c.name;
    }
    // Eight corners: the far ones lie on the far plane 100 ahead.
    for (int i = 4; i < 8; ++i) EXPECT_NEAR(view.m_worldCorners[i].x, 200.0f, 1e-3f);
    EXPECT_TRUE(view.acceptsSphere(Vec3(150, 10, -40), 1));
    EXPECT_FALSE(view.acceptsSphere(Vec3(50, 10, -40), 1));
}

// The runway box of an aircraft: 1.5 wide, 1.3 high, from 0.6 behind its origin to 12 ahead (its extents 1 by 1
// by 1), turned to look along +x from (50, 2, 10).
TEST(FrustumTest, AnOrthographicBoxHasParallelSidesAndItsCornersFollowTheTransform) {
    Frustum box;
    box.setOrthographic(1.5f, 1.3f, -0.6f, 12.0f);
    const Vec3 localCorners[8] = {{-0.75f, -0.65f, -0.6f}, {0.75f, -0.65f, -0.6f}, {-0.75f, 0.65f, -0.6f},
                                  {0.75f, 0.65f, -0.6f},   {-0.75f, -0.65f, 12},   {0.75f, -0.65f, 12},
                                  {-0.75f, 0.65f, 12},     {0.75f, 0.65f, 12}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box.m_localCorners[i], localCorners[i]) << i;

    Mat4 t = Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
    t.m[3][0] = 50;
    t.m[3][1] = 2;
    t.m[3][2] = 10;
    box.setTransform(t);
    for (int i = 0; i < 8; ++i) {
        const Vec3& c = localCorners[i];
        const Vec3 expected(50 + c.z, 2 + c.y, 10 - c.x);
        EXPECT_NEAR(box.m_worldCorners[i].x, expected.x, 1e-4f) << i;
        EXPECT_NEAR(box.m_worldCorners[i].y, expected.y, 1e-4f) << i;
        EXPECT_NEAR(box.m_worldCorners[i].z, expected.z, 1e-4f) << i;
    }
    struct Case {
        const char* what;
        Vec3 at;
        Frustum::SphereResult expected;
    };
    const Case cases[] = {
        {"just behind the origin", Vec3(49.5f, 2, 10), Frustum::partlyInside},
        {"behind the near face", Vec3(49, 2, 10), Frustum::outside},
        {"far ahead, as wide as near", Vec3(61, 2, 10.7f), Frustum::partlyInside},
        {"past the far face", Vec3(62.5f, 2, 10), Frustum::outside},
        {"beside the box at 6 ahead", Vec3(56, 2, 11.2f), Frustum::outside},
        {"above the box", Vec3(56, 3.2f, 10), Frustum::outside},
        {"well inside", Vec3(56, 2, 10), Frustum::fullyInside},
    };
    for (const Case& c : cases) EXPECT_EQ(box.testSphere(c.at, 0.25f), c.expected) << c.what;

    // Corners worked out again from a transform changed in place.
    box.m_transform.m[3][1] = 5;
    box.computeCorners();
    EXPECT_NEAR(box.m_worldCorners[0].y, 5 - 0.65f, 1e-4f);
}

}  // namespace
}  // namespace frustumtest
