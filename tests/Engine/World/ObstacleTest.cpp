/*
 * Checks an obstacle from two sides: its damage setting through console lines run on the active
 * template, and its answer to contacts through direct calls to handleCollision. The fixture
 * registers the console objects, builds objects from templates it creates on demand, and takes
 * objects and templates down again in its destructor. A contact is judged by the returned bool
 * together with a text log that a child part writes into.
 */
#include "Engine/World/Obstacle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "SimpleObjectFakes.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "GameTemplateFixture.h"
#include "WorldFakes.h"

namespace worldtest {
namespace obstacletest {
namespace {

// A part of the obstacle that notes the messages handed to it.
class NotingPart final : public SimpleObject {
public:
    NotingPart(SimpleObjectTemplate* t, std::vector<std::string>* log) : SimpleObject(t), m_log(log) {}
    void handleMessage(uint32_t message, uint32_t argument) override {
        m_log->push_back("part message " + std::to_string(message) + " " + std::to_string(argument));
    }

private:
    // Borrowed from the test body, which ends before the fixture's destructor runs, so no message
    // may reach the part during teardown.
    std::vector<std::string>* m_log;
};

class ObstacleTest : public GameTemplatesTest {
protected:
    ObstacleTest() {
        consoleRegistry.registerConsoleObjects(objTemplBaseConsoleObjects());
        consoleRegistry.registerConsoleObjects(objTemplVDConsoleObjects());
    }
    // Objects go before the templates they were built over, and the console objects are
    // unregistered last, in reverse order of registration.
    ~ObstacleTest() override {
        for (IObject* object : m_made) object->destroy();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        manager->removeAllTemplates();
        consoleRegistry.unregisterConsoleObjects(objTemplVDConsoleObjects());
        consoleRegistry.unregisterConsoleObjects(objTemplBaseConsoleObjects());
    }
    // The type counts only on the first call for a name; later calls reuse the template already
    // there. The object is remembered for the destructor to destroy.
    IObject* make(const std::string& type, const std::string& name) {
        if (!manager->getTemplate(name)) {
            EXPECT_EQ(run("ObjectTemplate.create " + type + " " + name), name);
        }
        IObject* object = manager->getTemplate(name)->createObject();
        object->init();
        m_made.push_back(object);
        return object;
    }
    // As a member it outlives the destructor's body, so the physics fakes are still in place while
    // the objects are destroyed.
    ScopedPhysicsFakes physics;
    std::vector<IObject*> m_made;
};

// Its one setting: 5 on a fresh template, stored as given, and not written back with the template, which saves the
// bundle's lines alone.
TEST_F(ObstacleTest, TheDamageSettingIsReadAndSetButNotSaved) {
    ASSERT_EQ(run("ObjectTemplate.create Obstacle Wire"), "Wire");
    EXPECT_EQ(run("ObjectTemplate.damage"), "5");
    EXPECT_EQ(run("ObjectTemplate.damage -2.5"), "");
    EXPECT_EQ(run("ObjectTemplate.damage"), "-2.5");
    auto* t = dynamic_cast<ObstacleTemplate*>(manager->getTemplate("Wire"));
    ASSERT_NE(t, nullptr);
    // -2.5 has an exact float form, so plain equality holds.
    EXPECT_EQ(t->m_damage, -2.5f);
    EXPECT_EQ(t->queryClass(CID_BundleTemplate), t);
    RecordingStream out;
    EXPECT_TRUE(t->saveAsScript(&out));
    std::string all;
    for (const std::string& w : out.writes) all += w;
    EXPECT_EQ(all, "ObjectTemplate.create Obstacle Wire\n");
    // Creating Box makes it the active template, so the next line is tried on a plain bundle.
    ASSERT_EQ(run("ObjectTemplate.create Bundle Box"), "Box");
    EXPECT_EQ(run("ObjectTemplate.damage"), "Unknown object or method!") << "an obstacle's alone";
}

// A soldier is let through to his own handling; anything else, or a contact without another object, gets no
// response and the obstacle hands message 0 to its parts.
TEST_F(ObstacleTest, SoldiersGoToTheirOwnHandlingEverythingElsePassesThrough) {
    auto* wire = dynamic_cast<Obstacle*>(make("Obstacle", "Wire"));
    ASSERT_NE(wire, nullptr);
    std::vector<std::string> log;
    ASSERT_EQ(run("ObjectTemplate.create SimpleObject Post"), "Post");
    // Built directly because the template's own createObject would not give a part that logs.
    auto* part = new NotingPart(dynamic_cast<SimpleObjectTemplate*>(manager->getTemplate("Post")), &log);
    wire->addChild(part);
    ASSERT_EQ(wire->getFirstChild(), part);
    IObject* car = make("SimpleObject", "Car");
    ASSERT_EQ(run("ObjectTemplate.create VDSoldier Soldier"), "Soldier");
    std::vector<std::string> soldierLog;
    // Not made through make, so the test itself releases it at the end.
    auto* soldier = new LoggingObject(manager->getTemplate("Soldier"), "soldier", &soldierLog);

    EXPECT_TRUE(wire->handleCollision(soldier, Vec3(), Vec3(0, 1, 0), Vec3(), 0, 0));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(wire->handleCollision(car, Vec3(), Vec3(0, 1, 0), Vec3(), 0, 0));
    EXPECT_FALSE(wire->handleCollision(nullptr, Vec3(), Vec3(0, 1, 0), Vec3(), 0, 0));
    // One entry each for the car and the null contact.
    EXPECT_EQ(log, (std::vector<std::string>{"part message 0 0", "part message 0 0"}));
    soldier->release();
}

}  // namespace
}  // namespace obstacletest
}  // namespace worldtest
