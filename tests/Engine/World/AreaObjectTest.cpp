#include "Engine/World/AreaObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Soldier/SoldierFixture.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace areaobjecttest {
namespace {

constexpr const char* c_unknown = "Unknown object or method!";

class AreaObjectTest : public SoldierFixture {
protected:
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
    AreaObjectTemplate* t = area("zone");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius"), "0");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius -3"), "");
    EXPECT_EQ(run("ObjectTemplate.triggerRadius"), "3");
    EXPECT_EQ(t->getBoundsMin(), Vec3(-6, 0, -6));
    EXPECT_EQ(t->getBoundsMax(), Vec3(6, 0, 6));
    EXPECT_EQ(run("ObjectTemplate.addLinePoint 1/2"), "");
    EXPECT_EQ(run("ObjectTemplate.addLinePoint -4/-1"), "");
    EXPECT_EQ(t->getLinePoints(), (std::vector<Vec2>{{1, 2}, {-4, -1}}));
    EXPECT_EQ(t->getBoundsMin(), Vec3(-10, 0, -7));
    EXPECT_EQ(t->getBoundsMax(), Vec3(7, 0, 8));

    area("other");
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
    camera->setPosition(Vec3(13, 5, 6));

    EXPECT_EQ(run("Object.addAbsolutePoint 1"), "Too many arguments, the max no of arguments is 0!");
    EXPECT_TRUE(t->getLinePoints().empty());
    EXPECT_EQ(run("Object.addAbsolutePoint"), "");
    EXPECT_EQ(t->getLinePoints(), std::vector<Vec2>{Vec2(3, -4)});

    plain("SimpleObject", c_directionArrowTemplate);
    objects->setActiveObject(zone);
    EXPECT_EQ(run("Object.addAbsolutePoint"), "");
    const std::vector<IObject*> arrows = objectsOf(c_directionArrowTemplate);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->getPosition(), Vec3(13, 1, 6));
    EXPECT_EQ(t->getLinePoints().size(), 2u);

    objects->setActiveObject(nullptr);
    EXPECT_EQ(run("Object.addAbsolutePoint"), c_unknown);
    run("Object.create " + std::string(c_directionArrowTemplate));
    EXPECT_EQ(run("Object.addAbsolutePoint"), c_unknown) << "not an area object";
}

TEST_F(AreaObjectTest, RenderLinesIsAFlagAlwaysThere) {
    objects->setActiveObject(nullptr);
    manager->setActiveTemplate(nullptr);
    EXPECT_EQ(run("Object.renderLines"), "0");
    EXPECT_EQ(run("Object.renderLines 1"), "");
    EXPECT_EQ(run("Object.renderLines"), "1");
    EXPECT_TRUE(renderAreaLines);
    run("Object.renderLines 0");
}

// The templates outlive removeAllObjects: the camera made again takes the template made the first time.
TEST_F(AreaObjectTest, TheCameraIsMadeAgainAfterEveryObjectWasRemoved) {
    ASSERT_NE(objects->getCamera(), nullptr);
    objects->removeAllObjects();
    objects->deleteKilledObjects();
    vdtest::LogCapture errors({c_DTError});
    IObject* again = objects->getCamera();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(again->m_template, nullptr);
    EXPECT_EQ(again->m_template->getName(), "ObjectManagerCamera");
}

}  // namespace
}  // namespace areaobjecttest
}  // namespace worldtest
