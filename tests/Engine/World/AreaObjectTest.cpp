/*
 * Drives area objects and their templates through the script commands they answer to, and checks
 * what each command leaves behind. Text goes in through run, which acts on the active template or
 * the active object, so the order in which things are created decides who receives a command. The
 * first tests cover the template's radius, points and bounding box, then the same data is used by
 * live objects that measure a viewer against the line. The last tests cover the global pointer to
 * the current area and the script text a template writes. Point order matters throughout: a point
 * is widened by the radius in force when it is added.
 */
#include "Engine/World/AreaObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Soldier/SoldierFixture.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace areaobjecttest {
namespace {

// The whole reply to a command that the active template or object does not have. Successful
// setters answer with an empty string instead, so the tests can tell the two apart by comparing
// replies.
constexpr const char* c_unknown = "Unknown object or method!";

class AreaObjectTest : public SoldierFixture {
protected:
    // Makes the template, feeds it the given lines and hands it back as its real type. The check
    // is an EXPECT because a fatal assertion cannot be used in a function that returns a value.
    AreaObjectTemplate* area(const std::string& name, const std::vector<std::string>& lines = {}) {
        auto* t = dynamic_cast<AreaObjectTemplate*>(plain("AreaObject", name, lines));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // The objects of the template, among everything the object manager holds.
    std::vector<IObject*> objectsOf(const std::string& templateName) {
        std::vector<IObject*> found;
        for (const auto& [id, object] : objects->getAllObjects())
            if (object->m_template && object->m_template->getName() == templateName) found.push_back(object);
        return found;
    }
};

// The radius is kept as its absolute value; the bounds grow by twice it and by each point moved that far out.
TEST_F(AreaObjectTest, TheRadiusAndThePointsGrowTheBounds) {
    // A fresh template starts with radius 0. Setting -3 stores 3, and the box reaches 2 * 3 = 6
    // each way, on y as well.
    AreaObjectTemplate* t = area("zone");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius"), "0");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius -3"), "");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius"), "3");
    EXPECT_EQ(t->getBoundsMin(), Vec3(-6, -6, -6));
    EXPECT_EQ(t->getBoundsMax(), Vec3(6, 6, 6));
    EXPECT_EQ(run("ObjectTemplate.addLinePoint 1/2"), "");
    EXPECT_EQ(run("ObjectTemplate.addLinePoint -4/-1"), "");
    EXPECT_EQ(t->getLinePoints(), (std::vector<Vec2>{{1, 2}, {-4, -1}}));
    // Each coordinate is pushed 6 away from zero. 1/2 becomes 7/8 and -4/-1 becomes -10/-7, which
    // stretch the box in x and z. On the other sides the 6 of the radius still stands, and y stays
    // at 6 because points have no height.
    EXPECT_EQ(t->getBoundsMin(), Vec3(-10, -6, -7));
    EXPECT_EQ(t->getBoundsMax(), Vec3(7, 6, 8));

    area("other");
    // The bundle is made last, so it is the template the next two commands reach. The area
    // template made just before it must not answer in its place.
    plain("Bundle", "plain");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius 2"), c_unknown) << "only area templates";
    EXPECT_EQ(run("ObjectTemplate.addLinePoint 1/1"), c_unknown);
}

// The camera's place relative to the active area object becomes a point of its template, marked by a
// "DirectionArrow" object once that template exists.
TEST_F(AreaObjectTest, AnAbsolutePointIsTheCamerasPlaceAndIsMarked) {
    AreaObjectTemplate* t = area("zone");
    run("Object.create zone");
    IObject* zone = objects->getActiveObject();
    ASSERT_NE(zone, nullptr);
    zone->setPosition(Vec3(10, 1, 10));
    IObject* camera = objects->getCamera();
    ASSERT_NE(camera, nullptr);
    // Relative to the object the camera is at 3/4/-4. The height is dropped, which leaves the
    // point 3/-4.
    camera->setPosition(Vec3(13, 5, 6));

    EXPECT_EQ(run("Object.addAbsolutePoint 1"), "Too many arguments, the max no of arguments is 0!");
    // The refused command must have no side effect: the template still has no point.
    EXPECT_TRUE(t->getLinePoints().empty());
    EXPECT_EQ(run("Object.addAbsolutePoint"), "");
    EXPECT_EQ(t->getLinePoints(), std::vector<Vec2>{Vec2(3, -4)});

    plain("SimpleObject", c_directionArrowTemplate);
    objects->setActiveObject(zone);
    // The camera has not moved, so this adds 3/-4 a second time. Equal points are kept, not
    // merged, which is why the template ends with two.
    EXPECT_EQ(run("Object.addAbsolutePoint"), "");
    const std::vector<IObject*> arrows = objectsOf(c_directionArrowTemplate);
    // One arrow for two points: the first point was added before the arrow template existed and
    // got no marker, neither then nor afterwards.
    ASSERT_EQ(arrows.size(), 1u);
    // The marker takes x and z from the camera but its height from the area object, 1 and not 5.
    EXPECT_EQ(arrows[0]->getPosition(), Vec3(13, 1, 6));
    EXPECT_EQ(t->getLinePoints().size(), 2u);

    objects->setActiveObject(nullptr);
    EXPECT_EQ(run("Object.addAbsolutePoint"), c_unknown);
    // The object just created becomes the active one. It is a simple object, so the command is
    // unknown to it although an object is active.
    run("Object.create " + std::string(c_directionArrowTemplate));
    EXPECT_EQ(run("Object.addAbsolutePoint"), c_unknown) << "not an area object";
}

TEST_F(AreaObjectTest, RenderLinesIsAFlagAlwaysThere) {
    // With neither an active object nor an active template, the command still answers, because the
    // flag is global and belongs to no object.
    objects->setActiveObject(nullptr);
    manager->setActiveTemplate(nullptr);
    EXPECT_EQ(run("Object.renderLines"), "0");
    EXPECT_EQ(run("Object.renderLines 1"), "");
    EXPECT_EQ(run("Object.renderLines"), "1");
    EXPECT_TRUE(renderAreaLines);
    // The flag outlives the test, so it is switched off again for whatever runs next.
    run("Object.renderLines 0");
}

// The templates outlive removeAllObjects: the camera made again takes the template made the first time.
TEST_F(AreaObjectTest, TheCameraIsMadeAgainAfterEveryObjectWasRemoved) {
    ASSERT_NE(objects->getCamera(), nullptr);
    objects->removeAllObjects();
    objects->deleteKilledObjects();
    // Capturing starts after the first camera was made and removed, so an error seen here can only
    // come from making the second one.
    vdtest::LogCapture errors({c_DTError});
    IObject* again = objects->getCamera();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(again->m_template, nullptr);
    EXPECT_EQ(again->m_template->getName(), "ObjectManagerCamera");
}

// The box grows by the radius on every axis and by each point moved twice the radius outwards in x and z.
TEST_F(AreaObjectTest, TheBoxGrowsByTheRadiusAndThePointsMovedOutwards) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
        // Compared with the stored radius, so it is written without the sign: -5 in the script, 5
        // here.
        float radius;
        Vec3 min, max;
    } cases[] = {
        {"a radius of -5 is 5: the box reaches 10 either way", {"ObjectTemplate.triggerRadius -5"}, 5, {-10, -10, -10},
         {10, 10, 10}},
        {"the point 3/-4 with radius 1", {"ObjectTemplate.triggerRadius 1", "ObjectTemplate.addLinePoint 3/-4"}, 1,
         {-2, -2, -6}, {5, 2, 2}},
        {"points before the radius grow by nothing", {"ObjectTemplate.addLinePoint 3/-4",
                                                      "ObjectTemplate.triggerRadius 1"}, 1, {-2, -2, -4}, {3, 2, 2}},
        {"a point at -0 counts as positive", {"ObjectTemplate.triggerRadius 1", "ObjectTemplate.addLinePoint -0/-0"}, 1,
         {-2, -2, -2}, {2, 2, 2}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every case gets a template name of its own, box1, box2 and so on. Points and bounds add
        // up on a template, so sharing one would carry the previous case's box into the next. With
        // radius 1 already set, 3/-4 becomes 5/-6. Added while the radius is still 0 it stays
        // 3/-4, and the later radius only adds the 2 around the origin.
        AreaObjectTemplate* t = area("box" + std::to_string(++n), c.lines);
        EXPECT_EQ(t->getTriggerRadius(), c.radius) << c.what;
        EXPECT_EQ(t->getBoundsMin(), c.min) << c.what;
        EXPECT_EQ(t->getBoundsMax(), c.max) << c.what;
    }
}

// The viewer is tested against the closed line of the points around the object at 100/7/200 only with three points
// or more, and only inside the box; the nearest point of the line counts, the first segment winning a tie.
TEST_F(AreaObjectTest, TheViewerIsMeasuredAgainstTheClosedLine) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
        Vec3 viewer;  // relative to the object
        // Three steps that build on each other: tested needs three points, inBox needs tested, and
        // withinRadius needs inBox. The box check leaves height out: with radius 2 the box reaches
        // 4 upwards, yet a viewer 30 above a vertex counts as inside.
        bool tested, inBox, within;
        Vec3 nearest;  // relative to the object, y the object's
        // Squared, so it compares with the radius squared. A viewer 3 away gives 9: too far for
        // radius 2, whose square is 4, but near enough for radius 4, whose square is 16. For the
        // closing segment from 10/10 back to 0/0, the viewer at 4/5 is nearest to 4.5/4.5, which
        // gives 0.25 + 0.25 = 0.5.
        float distanceSquared;
    } cases[] = {
        {"two points are never tested",
         {"ObjectTemplate.triggerRadius 50", "ObjectTemplate.addLinePoint 0/0", "ObjectTemplate.addLinePoint 10/0"},
         {1, 0, 0}, false, false, false, {}, 0},
        {"on a vertex", {"ObjectTemplate.triggerRadius 2", "ObjectTemplate.addLinePoint 0/0",
                         "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10"},
         {10, 30, 0}, true, true, true, {10, 0, 0}, 0},
        {"beside a segment, height not counted", {"ObjectTemplate.triggerRadius 2", "ObjectTemplate.addLinePoint 0/0",
                                                  "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10"},
         {4, -3, -1.5f}, true, true, true, {4, 0, 0}, 2.25f},
        {"inside the box, beyond the radius", {"ObjectTemplate.triggerRadius 2", "ObjectTemplate.addLinePoint 0/0",
                                               "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10"},
         {4, 0, -3}, true, true, false, {4, 0, 0}, 9},
        {"the closing segment counts", {"ObjectTemplate.triggerRadius 2", "ObjectTemplate.addLinePoint 0/0",
                                        "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10"},
         {4, 0, 5}, true, true, true, {4.5f, 0, 4.5f}, 0.5f},
        {"a tie goes to the first segment",
         {"ObjectTemplate.triggerRadius 4", "ObjectTemplate.addLinePoint 0/0", "ObjectTemplate.addLinePoint 10/0",
          "ObjectTemplate.addLinePoint 10/10", "ObjectTemplate.addLinePoint 0/10"},
         {7, 0, 3}, true, true, true, {7, 0, 0}, 9},
        {"outside the box though within the radius of the line: the radius came after the points",
         {"ObjectTemplate.addLinePoint 0/0", "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10",
          "ObjectTemplate.triggerRadius 1"},
         {10.5f, 0, 11}, true, false, false, {}, 0},
        {"two equal points in a row give their start, not a NaN",
         {"ObjectTemplate.triggerRadius 2", "ObjectTemplate.addLinePoint 0/0", "ObjectTemplate.addLinePoint 0/0",
          "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10"},
         {-1, 0, 0}, true, true, true, {0, 0, 0}, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        area("line" + std::to_string(++n), c.lines);
        run("Object.create line" + std::to_string(n));
        auto* zone = dynamic_cast<AreaObject*>(objects->getActiveObject());
        ASSERT_NE(zone, nullptr) << c.what;
        // Away from the origin on all three axes, so mixing up world and relative coordinates
        // would show in the results.
        const Vec3 at(100, 7, 200);
        zone->setPosition(at);
        const AreaTest test = zone->testViewer(add(at, c.viewer));
        EXPECT_EQ(test.tested, c.tested) << c.what;
        EXPECT_EQ(test.inBox, c.inBox) << c.what;
        EXPECT_EQ(test.withinRadius, c.within) << c.what;
        // Outside the box no nearest point is expected, so there is nothing more to compare.
        if (!c.inBox) continue;
        // A segment between two equal points has length zero, and dividing by that would give NaN.
        // Checked by itself so that a failure names the cause.
        EXPECT_FALSE(std::isnan(test.distanceSquared)) << c.what;
        EXPECT_NEAR(test.distanceSquared, c.distanceSquared, 1e-3f) << c.what;
        EXPECT_NEAR(test.nearest.x, at.x + c.nearest.x, 1e-3f) << c.what;
        // Compared exactly, unlike x and z: the nearest point takes the object's own height and
        // nothing is computed for it.
        EXPECT_EQ(test.nearest.y, at.y) << c.what;
        EXPECT_NEAR(test.nearest.z, at.z + c.nearest.z, 1e-3f) << c.what;
    }
}

// An area object updates every frame and is saved; it is the current area object until any area object goes.
TEST_F(AreaObjectTest, AnAreaIsTheCurrentOneUntilAnyAreaGoes) {
    area("zone", {"ObjectTemplate.triggerRadius 5", "ObjectTemplate.addLinePoint 0/0",
                  "ObjectTemplate.addLinePoint 4/0", "ObjectTemplate.addLinePoint 4/4"});
    run("Object.create zone");
    auto* first = dynamic_cast<AreaObject*>(objects->getActiveObject());
    ASSERT_NE(first, nullptr);
    // Each flag is tested by itself, so a failure prints the one that is missing.
    for (uint32_t flag : {0x4000u, 0x1000u, 0x40000u, 0x800u, 0x2u}) EXPECT_TRUE(first->m_flags & flag) << flag;
    EXPECT_EQ(currentAreaObject, first);
    run("Object.create zone");
    auto* second = dynamic_cast<AreaObject*>(objects->getActiveObject());
    EXPECT_EQ(currentAreaObject, second) << "the last one made";

    // The camera on the line: the test runs each frame and, without a sound, places nothing.
    objects->getCamera()->setPosition(Vec3(2, 0, 0));
    objects->frameUpdateObjects(0.03f);
    EXPECT_EQ(second->getSoundMatrix().row(3), Vec3(0, 0, 0));
    // Shows that the camera's place was within the radius. The zero sound position above therefore
    // comes from the missing sound and not from a viewer too far away.
    EXPECT_TRUE(second->testViewer(Vec3(2, 0, 0)).withinRadius);

    // The first area is no longer the current one, yet its going clears the pointer even though
    // the second is still alive.
    first->destroy();
    objects->deleteKilledObjects();
    EXPECT_EQ(currentAreaObject, nullptr) << "whichever goes";
    second->destroy();
    objects->deleteKilledObjects();
}

TEST_F(AreaObjectTest, TheScriptEndsWithTheRadiusAndThePoints) {
    AreaObjectTemplate* t = area("zone", {"ObjectTemplate.triggerRadius 2", "ObjectTemplate.addLinePoint 0/0",
                                          "ObjectTemplate.addLinePoint 10/0", "ObjectTemplate.addLinePoint 10/10"});
    // With whole set, the call reaches the area's own writer. The qualified call bypasses virtual
    // dispatch and gives only the bundle's part, so the test can compare the added tail without
    // spelling out what comes before it.
    const auto script = [t](bool whole) {
        RecordingStream out;
        EXPECT_TRUE(whole ? t->saveAsScript(&out) : t->BundleTemplate::saveAsScript(&out));
        std::string text;
        // The pieces are joined first, so the result does not depend on how the writer splits its
        // output into single writes.
        for (const std::string& w : out.writes) text += w;
        return text;
    };
    EXPECT_EQ(script(true), script(false) +
                                "ObjectTemplate.triggerRadius 2\nObjectTemplate.addLinePoint 0/0\n"
                                "ObjectTemplate.addLinePoint 10/0\nObjectTemplate.addLinePoint 10/10\n");
    // Never given a radius or a point.
    AreaObjectTemplate* plainArea = area("plain");
    RecordingStream out;
    EXPECT_TRUE(plainArea->saveAsScript(&out));
    std::string text;
    for (const std::string& w : out.writes) text += w;
    EXPECT_NE(text.find("ObjectTemplate.triggerRadius 0\n"), std::string::npos) << "the radius line is always there";
}

}  // namespace
}  // namespace areaobjecttest
}  // namespace worldtest
