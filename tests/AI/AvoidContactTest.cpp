// The first touch of two spheres under constant velocities, as the avoid behaviour predicts it, against a plain
// step simulation of the same two spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "AI/BBAvoid.h"

namespace avoidcontacttest {
namespace {

using kesk::orn2::Vec3;
using kesk::vd::ai::ContactPrediction;
using kesk::vd::ai::predictContact;

// The first time the centres come within the radius sum, stepping 1e-4 s up to the horizon; none when they never do.
std::optional<float> simulateFirstTouch(const Vec3& rel, const Vec3& relVel, float radiusSum, float horizon) {
    const double step = 1e-4;
    for (double t = 0.0; t <= horizon; t += step) {
        const double x = rel.x + relVel.x * t, y = rel.y + relVel.y * t, z = rel.z + relVel.z * t;
        if (x * x + y * y + z * z < double(radiusSum) * radiusSum) return float(t);
    }
    return std::nullopt;
}

struct Case {
    const char* name;
    Vec3 rel;
    Vec3 relVel;
    float lookAhead;
    float radiusSum;
    bool hit;
};

TEST(AvoidContactTest, ClosedFormFirstTouchMatchesTheStepSimulation) {
    const Case cases[] = {
        {"head-on at 15 m/s from 30 m", {30, 0, 0}, {-15, 0, 0}, 5.0f, 3.0f, true},
        {"already overlapping", {1, 0, 1}, {0, 0, 0}, 2.0f, 3.0f, true},
        {"overlapping and moving apart", {1, 0, 0}, {5, 0, 0}, 2.0f, 3.0f, true},
        {"glancing across the path", {20, 0, 2.5f}, {-10, 0, 0}, 5.0f, 3.0f, true},
        {"passing just beyond the radius sum", {20, 0, 3.01f}, {-10, 0, 0}, 5.0f, 3.0f, false},
        {"moving apart", {10, 0, 0}, {4, 0, 0}, 5.0f, 3.0f, false},
        {"relative speed 0.19 on a collision course", {4, 0, 0}, {-0.19f, 0, 0}, 100.0f, 3.0f, false},
        {"relative speed 0.21 on a collision course", {4, 0, 0}, {-0.21f, 0, 0}, 100.0f, 3.0f, true},
        {"touch beyond the look-ahead", {50, 0, 0}, {-10, 0, 0}, 2.0f, 3.0f, false},
        {"touch just inside the look-ahead", {22.9f, 0, 0}, {-10, 0, 0}, 2.0f, 3.0f, true},
        {"diving from above", {0, 40, 5}, {0, -20, -2}, 3.0f, 4.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactPrediction predicted;
        predictContact(c.rel, c.relVel, c.lookAhead, c.radiusSum, predicted);
        EXPECT_EQ(predicted.hit, c.hit);
        const std::optional<float> touch = simulateFirstTouch(c.rel, c.relVel, c.radiusSum, c.lookAhead);
        // The simulation sees every touch within the look-ahead; the prediction only those it counts.
        const float speed = std::sqrt(kesk::orn2::dot(c.relVel, c.relVel));
        if (speed >= 0.2f || touch == 0.0f) {
            EXPECT_EQ(touch.has_value(), c.hit);
        }
        if (!c.hit || !touch) continue;
        EXPECT_NEAR(predicted.time, *touch, 1e-3f);
        if (predicted.time > 0.0f) {
            // The point is where the other stands, relative to the bot, at that moment: on the sphere of the sum.
            const Vec3 expected(c.rel.x + c.relVel.x * predicted.time, c.rel.y + c.relVel.y * predicted.time,
                                c.rel.z + c.relVel.z * predicted.time);
            EXPECT_NEAR(predicted.point.x, expected.x, 1e-4f);
            EXPECT_NEAR(predicted.point.y, expected.y, 1e-4f);
            EXPECT_NEAR(predicted.point.z, expected.z, 1e-4f);
            EXPECT_NEAR(std::sqrt(kesk::orn2::dot(predicted.point, predicted.point)), c.radiusSum, 1e-3f);
        }
    }
}

TEST(AvoidContactTest, TheContactTimeIsWrittenOnceTheCoursesMeetEvenBeyondTheLookAhead) {
    ContactPrediction predicted;
    predicted.point = Vec3(7, 7, 7);
    predictContact(Vec3(50, 0, 0), Vec3(-10, 0, 0), 2.0f, 3.0f, predicted);
    EXPECT_FALSE(predicted.hit);
    EXPECT_NEAR(predicted.time, 4.7f, 1e-4f);
    EXPECT_EQ(predicted.point, Vec3(7, 7, 7)) << "no point without a hit";
}

}  // namespace
}  // namespace avoidcontacttest
