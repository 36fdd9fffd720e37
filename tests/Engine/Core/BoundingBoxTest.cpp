/*
 * Adds points to a bounding box in order, then compares both corners as streamed text against a
 * table. A second test fixes the text form of a two-component vector.
 */
#include "Engine/Core/BoundingBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "Engine/Core/Vec2.h"

namespace boundingboxtest {
namespace {

using kesk::orn2::BoundingBox;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

// Text tells -0 from 0, which a float comparison would treat as equal.
std::string text(const Vec3& v) {
    std::ostringstream out;
    out << v.x << '/' << v.y << '/' << v.z;
    return out.str();
}

TEST(BoundingBoxTest, PointsGrowTheBoxWhichKeepsItsStartingCorners) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        const char* min;
        const char* max;
    };
    // A new box already holds the origin, so adding 1/-2/3 lowers only min y and raises only max x
    // and z, leaving 0/-2/0 and 1/0/3.
    const Case cases[] = {
        {"one point from the origin", {{1, -2, 3}}, "0/-2/0", "1/0/3"},
        {"later points only push outwards", {{1, -2, 3}, {0.5f, -1, 2}, {-4, 5, 3}}, "-4/-2/0", "1/5/3"},
        {"a NaN moves neither bound", {{nan, 2, nan}}, "0/0/0", "0/2/0"},
        {"negative zero is no change", {{-0.0f, 0, 0}}, "0/0/0", "0/0/0"},
    };
    for (const Case& c : cases) {
        BoundingBox box;
        for (const Vec3& p : c.points) box.addPoint(p);
        EXPECT_EQ(text(box.min), c.min) << c.name;
        EXPECT_EQ(text(box.max), c.max) << c.name;
        EXPECT_TRUE(box.stale) << c.name;
    }
    BoundingBox three;
    three.addPoint(2, 3, -1);
    EXPECT_EQ(text(three.min), "0/0/-1");
    EXPECT_EQ(text(three.max), "2/3/0");
}

TEST(BoundingBoxTest, AVec2IsWrittenAsXSlashY) {
    std::ostringstream out;
    out << Vec2(1.5f, -2.0f) << ' ' << Vec2(1e10f, 0.1f);
    EXPECT_EQ(out.str(), "1.5/-2 1e+10/0.1");
}

}  // namespace
}  // namespace boundingboxtest
