#include "Engine/World/Vehicles/SonarObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ISoundInstance.h"
#include "Engine/World/Module.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "../TestGamePlayer.h"
#include "support/VehicleWorld.h"

namespace worldtest {
namespace sonarobjecttest {
namespace {

constexpr uint32_t c_vesselClass = 0x7E570094;
const Vec3 c_listenerAt(100.0f, -20.0f, 100.0f);

// A vessel whose position a player of a team sits in.
class Vessel final : public Bundle, public IPlayerControlObject {
public:
    explicit Vessel(BundleTemplate* objectTemplate) : Bundle(objectTemplate) {}
    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return interfaceOf<IPlayerControlObject>(this);
        return Bundle::queryInterface(iid);
    }
    int32_t getTeam() override { return team; }

    int32_t team = 0;

private:
    ~Vessel() override = default;
};

class VesselTemplate final : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        return answerOrRelease(new VesselTemplate(), interfaceId);
    }
    uint32_t getClassId() override { return c_vesselClass; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        if (classId == c_vesselClass) return this;
        return BundleTemplate::queryClass(classId);
    }
    IObject* createObject() override { return new Vessel(this); }
};

struct SonarClasses final : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_SonarObjectTemplate, "test.SonarObject", &SonarObjectTemplate::create});
        classes.push_back({CID_PlayerControlObjectTemplate, "test.PlayerControlObject",
                           &PlayerControlObjectTemplate::create});
        classes.push_back({c_vesselClass, "test.Vessel", &VesselTemplate::create});
    }
};

// The sound a sonar is given: what it is told, in order.
class RecordingSound final : public ISoundInstance {
public:
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_ISoundInstance ? this : nullptr;
    }
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
    void setParameter(int32_t index, float value) override {
        calls.push_back("parameter " + std::to_string(index) + " " + std::to_string(value));
    }

    std::vector<std::string> calls;

private:
    ~RecordingSound() override = default;
    uint32_t m_refs = 1;
};

class LocalPlayer final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return vehicle; }
    IObject* vehicle = nullptr;
};

// Vessels in a vehicle world: "sub" carries the listening sonar "ear", "boat" the sonar "pinger" that only is heard,
// "deafBoat" a second listener; each vessel is armoured. The local player, when the test seats him, sits in a
// submarine position.
class SonarObjectTest : public ::testing::Test {
protected:
    SonarObjectTest() : m_savedPlayers(playerManager), player(1, "captain") {
        auto* module = new SonarClasses();
        classManager->registerModule(module);
        module->release();
        world.templates->registerTemplateType(CID_SonarObjectTemplate, "SonarObject");
        world.templates->registerTemplateType(c_vesselClass, "Vessel");
        static const bool registered = consoleRegistry.registerConsoleObjects(objectConsoleObjects()) &&
                                       consoleRegistry.registerConsoleObjects(objTemplVDConsoleObjects());
        (void)registered;
        players = new PlayerManager();
        playerManager = players;
        const std::string hull = "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\n"
                                 "ObjectTemplate.hasArmor 1\n";
        run("ObjectTemplate.create SonarObject ear\nObjectTemplate.scanForEnemySonars 1\n"
            "ObjectTemplate.create SonarObject pinger\nObjectTemplate.create SonarObject deaf\n"
            "ObjectTemplate.scanForEnemySonars 1\nObjectTemplate.create Vessel sub\n" +
            hull + "ObjectTemplate.addTemplate ear\nObjectTemplate.create Vessel boat\n" + hull +
            "ObjectTemplate.addTemplate pinger\nObjectTemplate.create Vessel deafBoat\n" + hull +
            "ObjectTemplate.addTemplate deaf\nObjectTemplate.create Vessel twin\n" + hull +
            "ObjectTemplate.addTemplate pinger\nObjectTemplate.addTemplate ear\nObjectTemplate.create Bundle raft\n"
            "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\n"
            "ObjectTemplate.addTemplate pinger\n");
        for (const char* name : {"ear", "pinger", "deaf", "sub", "boat", "deafBoat", "twin", "raft"})
            EXPECT_NE(world.templates->getTemplate(name), nullptr) << name;
        seat = dynamic_cast<PlayerControlObjectTemplate*>(
            world.templates->createTemplate(CID_PlayerControlObjectTemplate, "seat"));
        seatObject = new PlayerObject(seat);
        player.vehicle = seatObject;
        players->addPlayer(&player);
    }
    ~SonarObjectTest() override {
        world.objects->removeAllObjects();
        // The seat's object goes with the world's objects.
        world.objects->deleteKilledObjects();
        players->removePlayer(&player);
        playerManager = m_savedPlayers;
        players->release();
    }

    std::string run(const std::string& lines) { return world.run(lines); }

    // A vessel of the template at the position, its sonar switched on as an occupied position's is.
    Vessel* vessel(const char* name, const Vec3& at, int32_t team, bool sonarOn = true) {
        auto* made = dynamic_cast<Vessel*>(world.place(name, at));
        if (!made) return nullptr;
        made->team = team;
        if (sonarOn)
            if (IObject* sonar = findSonarObject(made)) sonar->setFlags(hasUpdate, 0);
        world.objects->updateCullers();
        return made;
    }
    // The listening sub of team 1 at the listener's place with a recording sound on its sonar.
    SonarObject* listener() {
        Vessel* sub = vessel("sub", c_listenerAt, 1);
        auto* ear = sub ? dynamic_cast<SonarObject*>(findSonarObject(sub)) : nullptr;
        if (!ear) return nullptr;
        sound = new RecordingSound();
        ear->m_sound = sound;
        return ear;
    }
    void seatLocalPlayer() {
        seat->setSubPos(true);
        players->setLocalPlayer(&player);
    }

    testsupport::VehicleWorld world;
    PlayerManager* players = nullptr;
    PlayerControlObjectTemplate* seat = nullptr;
    IObject* seatObject = nullptr;
    RecordingSound* sound = nullptr;

private:
    IPlayerManager* m_savedPlayers;

protected:
    LocalPlayer player;
};

// A sonar starts switched off and unseen; its template is a bundle template with three settings of its own.
TEST_F(SonarObjectTest, ASonarStartsOffAndItsTemplateAnswersItsCommands) {
    Vessel* sub = vessel("sub", c_listenerAt, 1, false);
    ASSERT_NE(sub, nullptr);
    IObject* ear = findSonarObject(sub);
    ASSERT_NE(dynamic_cast<SonarObject*>(ear), nullptr);
    EXPECT_EQ(ear->m_flags & (hasUpdate | visible), 0u);
    auto* t = dynamic_cast<SonarObjectTemplate*>(world.templates->getTemplate("ear"));
    ASSERT_NE(t, nullptr);
    for (uint32_t classId : {50377u, 38001u, 38014u, 37999u})
        EXPECT_EQ(t->queryClass(classId), static_cast<IObjectTemplate*>(t)) << classId;
    world.templates->setActiveTemplate(t);
    EXPECT_EQ(run("ObjectTemplate.detectionRadius"), "50");
    EXPECT_EQ(run("ObjectTemplate.scanForEnemySonars"), "1");
    EXPECT_EQ(run("ObjectTemplate.enableRadarMode 1"), "");
    EXPECT_EQ(run("ObjectTemplate.enableRadarMode"), "1");
    EXPECT_EQ(run("ObjectTemplate.detectionRadius 12.5"), "");
    EXPECT_FLOAT_EQ(t->m_detectionRadius, 12.5f);
    world.templates->setActiveTemplate(world.templates->getTemplate("sub"));
    EXPECT_EQ(run("ObjectTemplate.detectionRadius"), "Unknown object or method!") << "only on a sonar template";
}

// The search finds the first sonar child by child, each child before what lies below it.
TEST_F(SonarObjectTest, TheSonarSearchGoesChildByChildDepthFirst) {
    run("ObjectTemplate.create Bundle mast\nObjectTemplate.addTemplate deaf\n"
        "ObjectTemplate.create Bundle ship\nObjectTemplate.addTemplate mast\nObjectTemplate.addTemplate pinger");
    IObject* ship = world.place("ship", Vec3());
    ASSERT_NE(ship, nullptr);
    IObject* found = findSonarObject(ship);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_template->getName(), "deaf") << "the mast's sonar, below the first child, comes first";
    EXPECT_EQ(findSonarObject(found), nullptr);
    EXPECT_EQ(findSonarObject(nullptr), nullptr);
}

// Without the local player in a submarine or sonar position the update changes neither timer; with him, the ping
// counts down and sounds at 0, and the first update scans at once and then every tenth of a second.
TEST_F(SonarObjectTest, TheUpdateRunsOnlyForTheLocalPlayersSubmarine) {
    SonarObject* ear = listener();
    ASSERT_NE(ear, nullptr);
    ASSERT_NE(vessel("boat", add(c_listenerAt, Vec3(10.0f, 0.0f, 0.0f)), 2), nullptr);
    const struct {
        const char* name;
        bool local;
        bool sub;
        bool sonar;
    } idle[] = {
        {"no local player (the dedicated server)", false, false, false},
        {"the local player in a position of another kind", true, false, false},
    };
    for (const auto& c : idle) {
        players->setLocalPlayer(c.local ? &player : nullptr);
        seat->setSubPos(c.sub);
        seat->setSonarPos(c.sonar);
        ear->m_scanTimer = 0.05f;
        ear->m_pingTimer = 0.3f;
        sound->calls.clear();
        ear->update(0.1f, 0);
        EXPECT_FLOAT_EQ(ear->m_scanTimer, 0.05f) << c.name;
        EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.3f) << c.name;
        EXPECT_TRUE(sound->calls.empty()) << c.name;
    }

    seat->setSonarPos(true);
    players->setLocalPlayer(&player);
    ear->m_scanTimer = 0.0f;
    ear->m_pingTimer = 0.0f;
    sound->calls.clear();
    ear->update(1.0f / 30.0f, 0);
    EXPECT_FLOAT_EQ(ear->m_scanTimer, 0.1f) << "the first update scans";
    EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.4f);
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"parameter 0 0.200000", "start"}));
    ear->update(0.2f, c_physicsOnlyUpdate);
    EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.4f) << "a physics-only pass runs nothing";
    sound->calls.clear();
    ear->update(0.05f, 0);
    EXPECT_FLOAT_EQ(ear->m_scanTimer, 0.05f);
    EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.35f);
    EXPECT_TRUE(sound->calls.empty());
    ear->m_scanTimer = 5.0f;
    ear->update(0.4f, 0);
    EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.0f);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"start"}) << "the pending ping sounds";
}

// One scan against a contact at a horizontal distance from the listener (radius 50): the interval is twice the
// share of the radius, at least 0.4, and the sound's pitch the share, at least 0.1. The height does not count.
TEST_F(SonarObjectTest, AScanTimesThePingByTheNearestEnemySonar) {
    seatLocalPlayer();
    SonarObject* ear = listener();
    ASSERT_NE(ear, nullptr);
    const struct {
        const char* name;
        std::vector<Vec3> enemies;  // from the listener
        float interval;             // 0: none heard
        const char* pitch;
    } cases[] = {
        {"at 10", {Vec3(10, 0, 0)}, 0.4f, "0.200000"},
        {"at 5: the shortest interval", {Vec3(0, 0, 5)}, 0.4f, "0.100000"},
        {"at 2: the lowest pitch", {Vec3(2, 0, 0)}, 0.4f, "0.100000"},
        {"at 30", {Vec3(0, 0, -30)}, 1.2f, "0.600000"},
        {"at 30 and 20: the nearer wins", {Vec3(30, 0, 0), Vec3(-20, 0, 0)}, 0.8f, nullptr},
        {"at 10, 35 below", {Vec3(10, -35, 0)}, 0.4f, "0.200000"},
        {"at 48 across, inside the sphere", {Vec3(48, 0, 0)}, 1.92f, "0.960000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vessel*> made;
        for (const Vec3& at : c.enemies) made.push_back(vessel("boat", add(c_listenerAt, at), 2));
        ear->m_pingTimer = 0.0f;
        sound->calls.clear();
        ear->scan();
        EXPECT_FLOAT_EQ(ear->m_pingTimer, c.interval);
        if (c.pitch) {
            EXPECT_EQ(sound->calls, (std::vector<std::string>{std::string("parameter 0 ") + c.pitch, "start"}));
        }
        for (Vessel* v : made) v->destroy();
    }
}

// What is not heard: a listener's own sonar, a sonar switched off or disabled, a friend, an unarmoured object and
// the listener's own vessel; a vessel nobody can take counts as an enemy. A pending ping gives way to a sooner one
// only.
TEST_F(SonarObjectTest, WhatAScanDoesNotHearAndAPendingPing) {
    seatLocalPlayer();
    SonarObject* ear = listener();
    ASSERT_NE(ear, nullptr);
    const Vec3 near = add(c_listenerAt, Vec3(10, 0, 0));
    const struct {
        const char* name;
        const char* vessel;
        int32_t team;
        bool sonarOn;
        bool disable;
        float pending;
        float after;
    } cases[] = {
        {"a listening sonar", "deafBoat", 2, true, false, 0.0f, 0.0f},
        {"a sonar switched off", "boat", 2, false, false, 0.0f, 0.0f},
        {"a disabled sonar", "boat", 2, true, true, 0.0f, 0.0f},
        {"a friend", "boat", 1, true, false, 0.0f, 0.0f},
        {"a sooner ping replaces the pending one", "boat", 2, true, false, 0.5f, 0.4f},
        {"a later one does not", "boat", 2, true, false, 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vessel* v = vessel(c.vessel, near, c.team, c.sonarOn);
        ASSERT_NE(v, nullptr);
        if (c.disable) findSonarObject(v)->setFlags(disabled, 0);
        ear->m_pingTimer = c.pending;
        ear->scan();
        EXPECT_FLOAT_EQ(ear->m_pingTimer, c.after);
        v->destroy();
    }
    // The raft has a sonar and no armour; then one of no team's vessel with armour.
    IObject* raft = world.place("raft", near);
    ASSERT_NE(raft, nullptr);
    findSonarObject(raft)->setFlags(hasUpdate, 0);
    world.objects->updateCullers();
    ear->m_pingTimer = 0.0f;
    ear->scan();
    EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.0f) << "no armour";
    raft->destroy();

    run("ObjectTemplate.create Bundle wreck\nObjectTemplate.hasMobilePhysics 1\nObjectTemplate.hasCollisionPhysics 1\n"
        "ObjectTemplate.hasArmor 1\nObjectTemplate.addTemplate pinger");
    IObject* wreck = world.place("wreck", near);
    ASSERT_NE(wreck, nullptr);
    findSonarObject(wreck)->setFlags(hasUpdate, 0);
    world.objects->updateCullers();
    ear->scan();
    EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.4f) << "a vessel nobody can take counts as an enemy";
    wreck->destroy();

    // A vessel's other sonar is not heard by its own listener: the listener's root is passed by.
    Vessel* twin = vessel("twin", add(c_listenerAt, Vec3(0, 0, 200)), 2);
    ASSERT_NE(twin, nullptr);
    IObject* own = findSonarObject(twin);
    ASSERT_EQ(own->m_template->getName(), "pinger");
    own->setFlags(hasUpdate, 0);
    auto* twinEar = dynamic_cast<SonarObject*>(own->m_nextSibling);
    ASSERT_NE(twinEar, nullptr);
    twinEar->scan();
    EXPECT_FLOAT_EQ(twinEar->m_pingTimer, 0.0f);
}

// A radius of 0 or below hears and lists nothing rather than dividing by it.
TEST_F(SonarObjectTest, ARadiusOfZeroHearsNothing) {
    seatLocalPlayer();
    SonarObject* ear = listener();
    ASSERT_NE(ear, nullptr);
    ASSERT_NE(vessel("boat", c_listenerAt, 2), nullptr);
    for (float radius : {0.0f, -5.0f}) {
        ear->getSonarTemplate()->m_detectionRadius = radius;
        ear->m_pingTimer = 0.0f;
        ear->scan();
        EXPECT_FLOAT_EQ(ear->m_pingTimer, 0.0f) << radius;
        SonarContacts contacts = {{nullptr, 1.0f}};
        ear->getContacts(contacts);
        EXPECT_TRUE(contacts.empty()) << radius;
    }
}

// The contact list: armoured objects within the radius across, below the sonar (above it in radar mode) and no
// farther in depth than the radius, each with 1 - its height difference over the radius.
TEST_F(SonarObjectTest, TheContactListLooksDownOrInRadarModeUp) {
    SonarObject* ear = listener();
    ASSERT_NE(ear, nullptr);
    Vessel* below = vessel("boat", add(c_listenerAt, Vec3(10, -20, 0)), 2);
    Vessel* above = vessel("boat", add(c_listenerAt, Vec3(0, 25, 0)), 2);
    Vessel* level = vessel("boat", add(c_listenerAt, Vec3(0, 0, -30)), 2);
    ASSERT_TRUE(below && above && level);
    const auto contactsOf = [&](bool radar) {
        ear->getSonarTemplate()->m_enableRadarMode = radar;
        SonarContacts contacts;
        ear->getContacts(contacts);
        std::vector<std::pair<std::string, float>> named;
        for (const auto& [object, depth] : contacts) {
            const char* which = object == below   ? "below"
                                : object == above ? "above"
                                : object == level ? "level"
                                                  : "sub";
            named.emplace_back(which, depth);
        }
        std::sort(named.begin(), named.end());
        return named;
    };
    using Named = std::vector<std::pair<std::string, float>>;
    const auto expectContacts = [](const Named& got, const Named& expected, const char* mode) {
        ASSERT_EQ(got.size(), expected.size()) << mode;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, expected[i].first) << mode;
            EXPECT_NEAR(got[i].second, expected[i].second, 1e-6f) << mode << " " << got[i].first;
        }
    };
    expectContacts(contactsOf(false), Named{{"below", 0.6f}, {"level", 1.0f}, {"sub", 1.0f}}, "looking down");
    expectContacts(contactsOf(true), Named{{"above", 1.5f}, {"level", 1.0f}, {"sub", 1.0f}}, "radar mode");
}

}  // namespace
}  // namespace sonarobjecttest
}  // namespace worldtest
