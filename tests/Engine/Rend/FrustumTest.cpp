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

}  // namespace
}  // namespace frustumtest
