/*
 * Exercises simple objects at run time: the countdown and fade after destruction, damage and the
 * states it causes, the routing of contacts, and the switches taken over from the template.
 * Objects are made from templates set up with script lines, then driven by direct calls to update,
 * addDamage, handleMessage and handleCollision. A recording game notes the requests it receives
 * and carries none of them out, so a test asks for the result in its call list and destroys its
 * objects itself. Time passes either through the step given to update or through a fake clock.
 */
#include "Engine/World/SimpleObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "Engine/World/IPlayerControlObject.h"
#include "SimpleObjectFakes.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace simpleobjecttest {
namespace {

// Keeps the armour pool, the recording game and the mesh alive for the whole test, so that they
// outlast the objects a test makes and destroys in its body.
class SimpleObjectTest : public SimpleObjectFixture {
protected:
    // A destroyed object with a mesh to fade, in a game that records what it is asked.
    SimpleObject* wreck(const std::vector<std::string>& lines) {
        // The destroyed switch comes first, so the caller's lines are applied on top of it.
        std::vector<std::string> all = {"ObjectTemplate.destroyed 1"};
        all.insert(all.end(), lines.begin(), lines.end());
        // The counter goes up before use, giving Wreck1 for the first wreck of a test. The
        // expected destroy calls spell out that name.
        SimpleObject* object = make(simple(("Wreck" + std::to_string(++m_count)).c_str(), all));
        // The mesh stays a member of the fixture, which lets the test read the alphas after they
        // were set through the component.
        object->setComponent(IID_IGeometryComponent, mesh.base());
        return object;
    }

    ScopedArmorPool armors;
    RecordingGame game;
    FadingMesh mesh;
    // The number of the last wreck made; it keeps their template names apart.
    int m_count = 0;
};

// The death countdown and the fade, tick by tick on a scripted clock of 0.5 s ticks with the defaults: 10 s to
// live, fading over the last 2 s.
TEST_F(SimpleObjectTest, AWreckWaitsATickThenCountsDownFadesAndGoes) {
    SimpleObject* object = wreck({});
    // A template that starts out destroyed makes the object critically damaged as well, and
    // updates are on although it has no armour.
    EXPECT_TRUE(object->m_isDestroyed);
    EXPECT_TRUE(object->m_isCriticallyDamaged);
    EXPECT_NE(object->m_flags & hasUpdate, 0u);

    // The state expected after one update.
    struct Tick {
        float timeToLive;  // after the tick
        int alpha;         // handed to the mesh at this tick, -1 for none
    };
    std::vector<Tick> ticks = {{10.0f, -1}};  // the first tick only starts the countdown
    // The bound lies half a step below 2, so the entry for exactly 2.0 is included. At 2.0 there
    // is still no alpha: the fade needs less than 10 - 8 = 2 seconds left.
    for (float left = 9.5f; left > 2.0f - 0.25f; left -= 0.5f) ticks.push_back({left, -1});  // down to 2: not yet
    // Alpha is 255 times the share of the fade time left, cut to a whole number: 1.5 / 2 gives
    // 191.25, so 191; 1.0 gives 127 and 0.5 gives 63.
    ticks.push_back({1.5f, 191});
    ticks.push_back({1.0f, 127});
    ticks.push_back({0.5f, 63});
    ticks.push_back({0.0f, -1});  // nothing left to show
    for (size_t i = 0; i < ticks.size(); ++i) {
        // Emptied before each tick, so the comparison shows only what this tick handed over,
        // including nothing at all.
        mesh.alphas.clear();
        object->update(0.5f, 0);
        EXPECT_FLOAT_EQ(object->m_timeToLive, ticks[i].timeToLive) << "tick " << i;
        const std::vector<int> expected = ticks[i].alpha < 0 ? std::vector<int>{} : std::vector<int>{ticks[i].alpha};
        EXPECT_EQ(mesh.alphas, expected) << "tick " << i;
        // Even at 0.0 seconds left, no removal has been asked for yet.
        EXPECT_TRUE(game.calls.empty()) << "tick " << i;
    }
    // The tick that reached zero set no alpha, so the last value stays.
    EXPECT_EQ(object->m_fadeAlpha, 63);
    // Three alphas were set, so three entries are expected. The window is a global switch and has
    // to be closed again afterwards.
    EXPECT_EQ(mesh.windowOpen, std::vector<bool>(3, true)) << "each alpha is set inside the selector window";
    EXPECT_FALSE(distCompareSelector2Enabled);

    // The removal is requested one tick after the time ran out.
    object->update(0.5f, 0);
    EXPECT_EQ(game.calls, std::vector<std::string>{"destroy Wreck1"});
    // The game only recorded the request, so the object is still there and belongs to the test.
    destroy(object);
}

TEST_F(SimpleObjectTest, WhatStopsOrChangesTheCountdown) {
    // A countdown setup, the number of half-second updates to run, the flags handed to them, and
    // the requests the game should have seen by then.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int ticks;
        uint32_t updateFlags;
        std::vector<std::string> calls;
    };
    // A time of -1 is over at once, but the first tick only starts the timer, so the request comes
    // at the second. The 40 ticks of stayAsDestroyed are 20 seconds, twice the default time to
    // live. The 21 ticks of the fade case, one to start and twenty of half a second, end just
    // before the removal request.
    const Case cases[] = {
        {"below zero to live goes at the second tick", {"ObjectTemplate.timeToLiveAfterDeath -1"}, 2, 0,
         {"destroy Wreck1"}},
        {"below zero, the first tick only starts the timer", {"ObjectTemplate.timeToLiveAfterDeath -1"}, 1, 0, {}},
        {"stayAsDestroyed keeps it for ever", {"ObjectTemplate.stayAsDestroyed 1"}, 40, 0, {}},
        {"a physics-only update runs nothing", {"ObjectTemplate.timeToLiveAfterDeath -1"}, 5, c_physicsOnlyUpdate, {}},
        {"no fade without the switch", {"ObjectTemplate.fadeAtTimeToLiveAfterDeath 0"}, 21, 0, {}},
    };
    for (const Case& c : cases) {
        game.calls.clear();
        mesh.alphas.clear();
        SimpleObject* object = wreck(c.lines);
        // The counter goes on through the loop, so later wrecks would be Wreck2 and up; renaming
        // the template lets the cases share one expected text.
        object->m_template->setName("Wreck1");
        for (int i = 0; i < c.ticks; ++i) object->update(0.5f, c.updateFlags);
        EXPECT_EQ(game.calls, c.calls) << c.name;
        // The alpha check is chosen by the word fade in the case's name, so rewording that name
        // would silently drop the check.
        if (std::string(c.name).find("fade") != std::string::npos) {
            EXPECT_TRUE(mesh.alphas.empty()) << c.name;
        }
        destroy(object);
    }
}

TEST_F(SimpleObjectTest, APartWithoutItsOwnArmourNeverCountsDown) {
    ScopedPhysicsFakes physics;  // parts hang below their root through the physics nodes
    SimpleObject* root = make(simple("Hull", {"ObjectTemplate.hasArmor 1"}));
    // On its own, this wreck would ask for its removal at the second tick, as the table in the
    // test above shows.
    SimpleObject* part = wreck({"ObjectTemplate.timeToLiveAfterDeath -1"});
    root->addChild(part);
    // Five ticks are more than enough for the countdown to have finished if it had started at all.
    for (int i = 0; i < 5; ++i) part->update(0.5f, 0);
    EXPECT_FALSE(part->m_deathTimerRunning);
    EXPECT_TRUE(game.calls.empty());
    destroy(root);
}

// With resetWhenRemoved, the end of the countdown restores the object and no removal is requested
// from the game.
TEST_F(SimpleObjectTest, ResetWhenRemovedRepairsInPlace) {
    SimpleObject* object = make(simple("Gate", {"ObjectTemplate.hasArmor 1", "ObjectTemplate.resetWhenRemoved 1",
                                                "ObjectTemplate.timeToLiveAfterDeath 1"}));
    // Far more than the default 10 hit points, so a single call destroys it.
    object->addDamage(50.0f);
    ASSERT_TRUE(object->m_isDestroyed) << "message 21 from the reporting armour";
    auto* armor = static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor));
    // One tick starts the timer, two use up the 1 second, and the fourth, where the removal would
    // come, does the repair.
    for (int i = 0; i < 4; ++i) object->update(0.5f, 0);
    EXPECT_TRUE(game.calls.empty());
    EXPECT_FALSE(object->m_isDestroyed);
    EXPECT_FALSE(object->m_isCriticallyDamaged);
    EXPECT_FALSE(object->m_deathTimerRunning);
    // The time to live is back at the template's value and the timer is stopped, so a later
    // destruction gets a full countdown.
    EXPECT_FLOAT_EQ(object->m_timeToLive, 1.0f);
    EXPECT_EQ(armor->getHitPoints(), 10.0f);
    destroy(object);
}

// The armour's damage-state messages count only while the armour itself reports them.
TEST_F(SimpleObjectTest, DamageStateMessagesComeFromTheReportingArmour) {
    // With the default 10 hit points and a critical limit of 4, the damage steps below can move
    // the object through its states in both directions.
    SimpleObject* object =
        make(simple("Truck", {"ObjectTemplate.hasArmor 1", "ObjectTemplate.criticalDamage 4",
                              "ObjectTemplate.canBeRepairedAndDestroyed 1", "ObjectTemplate.noCollisionAsDestroyed 1",
                              "ObjectTemplate.hasCollisionPhysics 1"}));
    // These live on the stack, so the object has to drop its references before they go out of
    // scope; the counts at the end check that.
    FakeComponent ai({IID_IAIObject});
    FakeComponent weapon({IID_IAIWeaponModel});
    object->setComponent(IID_IAIObject, &ai);
    object->setComponent(IID_IAIWeaponModel, &weapon);

    // Sent straight to the object, with no armour reporting. The damage state stays as it was, but
    // the AI components are dropped all the same.
    object->handleMessage(c_armorMessageDestroyed, 0);  // not from the armour
    EXPECT_FALSE(object->m_isDestroyed);
    EXPECT_EQ(object->m_aiObject, nullptr) << "a destroyed object leaves the AI's world whoever says so";
    EXPECT_EQ(object->getComponent(IID_IAIWeaponModel, IID_IAIWeaponModel), nullptr);
    object->handleMessage(c_armorMessageCritical, 0);
    EXPECT_FALSE(object->m_isCriticallyDamaged);

    // Destruction says nothing of the critical state; a repair from destroyed lands critically damaged.
    struct Step {
        float damage;
        bool critical;
        bool destroyed;
    };
    // The hit points run 10, 3, 8, then down to destruction, then 2. The last step lands on 2
    // because damage beyond zero is not carried over: 8 - 20 + 2 would still be below zero. The
    // order matters, since each step starts from the one before.
    const Step steps[] = {{7.0f, true, false}, {-5.0f, false, false}, {20.0f, false, true}, {-2.0f, true, false}};
    for (const Step& s : steps) {
        object->addDamage(s.damage);
        EXPECT_EQ(object->m_isCriticallyDamaged, s.critical) << s.damage;
        EXPECT_EQ(object->m_isDestroyed, s.destroyed) << s.damage;
    }
    // The last step has already repaired the object, and the collision bit is still off.
    EXPECT_EQ(object->m_flags & hasCollision, 0u) << "the destroyed state took collision away";
    destroy(object);
    // Back to the one reference each fake started with.
    EXPECT_EQ(ai.refs, 1u);
    EXPECT_EQ(weapon.refs, 1u);
}

TEST_F(SimpleObjectTest, DamageReachesTheNearestArmourAndANonNumberNothing) {
    ScopedPhysicsFakes physics;
    SimpleObject* root =
        make(simple("Tank", {"ObjectTemplate.hasArmor 1", "ObjectTemplate.canBeRepairedAndDestroyed 1"}));
    SimpleObject* part = make(simple("Turret"));
    root->addChild(part);
    auto* armor = static_cast<IArmor*>(root->getComponent(IID_IArmor, IID_IArmor));
    part->addDamage(4.0f);
    EXPECT_EQ(armor->getHitPoints(), 6.0f);
    part->addDamage(-1.5f);
    EXPECT_EQ(armor->getHitPoints(), 7.5f) << "a negative amount repairs";
    // Once in the hit points, a value that is not a number would stay there through any later sum,
    // so it has to be turned away before it reaches the armour.
    part->addDamage(std::numeric_limits<float>::quiet_NaN());
    part->addDamage(std::numeric_limits<float>::infinity());
    EXPECT_EQ(armor->getHitPoints(), 7.5f);
    // With no parent and no armour the search ends with nothing, and the call must simply return.
    SimpleObject* loose = make(simple("Loose"));
    loose->addDamage(3.0f);  // no armour anywhere: nothing happens
    destroy(root);
    destroy(loose);
}

// Where one contact goes, for each kind of partner, material and armour.
TEST_F(SimpleObjectTest, ContactsAreRoutedByMaterialPartnerAndArmour) {
    SimpleObjectTemplate* armoured = simple("Jeep", {"ObjectTemplate.hasArmor 1"});
    SimpleObjectTemplate* plain = simple("Rock");
    SimpleObjectTemplate* rocket = simple("Rocket");
    // Reports the class id of a projectile's template, which is how the cases below make an object
    // count as a projectile.
    IdTemplate shellTemplate("Shell", CID_ProjectileTemplate);
    IdTemplate* rocketTemplate = &shellTemplate;
    // Only there because the logging object needs a log; the test does not look at it. It is
    // declared before the shell so that it outlives it.
    std::vector<std::string> shellLog;
    // One contact seen from self: its template, the partner, the two materials, and the request
    // the game should get.
    struct Case {
        const char* name;
        SimpleObjectTemplate* self;
        bool selfIsProjectile;
        int other;  // 0 terrain, 1 a rock, 2 a projectile
        int32_t material;
        int32_t otherMaterial;
        std::vector<std::string> calls;
    };
    // The first case mixes 99, 37 and a projectile partner, and still destroys: 99 is decided
    // before the other rules. Armour hands the game the partner first, with materials 6 then 5,
    // while a projectile is passed with itself first and materials 5 then 6.
    const Case cases[] = {
        {"material 99 destroys outright", armoured, false, 2, 37, 99, {"damage Jeep 1e+10 -1"}},
        {"material 37 is ignored", armoured, false, 1, 37, 5, {}},
        {"the other side's 37 too", armoured, false, 1, 5, 37, {}},
        {"a projectile partner handles it", armoured, false, 2, 5, 6, {}},
        {"armour: the game with the sides swapped", armoured, false, 1, 5, 6, {"collision Rock Jeep 6 5"}},
        {"armour on the ground", armoured, false, 0, 5, 6, {"collision terrain Jeep 6 5"}},
        {"no armour, no projectile: nothing", plain, false, 1, 5, 6, {}},
        {"no armour, a projectile", rocket, true, 1, 5, 6, {"projectile Shell Rock 5 6"}},
    };
    SimpleObject* rock = make(plain);
    IObject* shell = new LoggingObject(rocketTemplate, "shell", &shellLog);
    for (const Case& c : cases) {
        game.calls.clear();
        // A new object for each case, so that the armour does not remember the rock from an
        // earlier contact and swallow this one.
        SimpleObject* self = make(c.self);
        // Swapped in only after creation, because the object has to be made from a real simple
        // object template. The original goes back before the object is destroyed.
        if (c.selfIsProjectile) self->m_template = rocketTemplate;
        IObject* other = c.other == 0 ? nullptr : c.other == 1 ? static_cast<IObject*>(rock) : shell;
        // The answer is true even where the contact is ignored, so it says nothing about whether
        // the game was told.
        EXPECT_TRUE(self->handleCollision(other, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(), c.material, c.otherMaterial))
            << c.name;
        EXPECT_EQ(game.calls, c.calls) << c.name;
        self->m_template = c.self;
        destroy(self);
    }
    destroy(rock);
    shell->release();
}

// A vehicle that may have come from a spawner.
class SpawnedVehicle final : public SimpleObject, public IPlayerControlObject {
public:
    using SimpleObject::SimpleObject;
    // Both bases declare reference counting, so the calls are sent to the one count in
    // SimpleObject, whichever base pointer they come through.
    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    // The cast is needed because the second base sits at a different address in the object; other
    // interfaces are left to SimpleObject.
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return static_cast<IPlayerControlObject*>(this);
        return SimpleObject::queryInterface(iid);
    }
    int32_t getSpawnerId() override { return spawnerId; }
    bool isOccupied() override { return false; }

    // The id of the spawner it came from, -1 for none.
    int32_t spawnerId = -1;
};

// A spawner reduced to the one thing the vehicle asks of it: the id of the object it holds, or -1
// when it holds nothing.
class Spawner final : public LoggingObject, public IObjectSpawnerHold {
public:
    using LoggingObject::LoggingObject;
    int32_t getHeldObjectId() override { return held; }

    int32_t held = -1;
};

TEST_F(SimpleObjectTest, AVehicleHeldAtItsSpawnerIgnoresTheSpawnerAlone) {
    SimpleObjectTemplate* jeepTemplate = simple("Jeep", {"ObjectTemplate.hasArmor 1"});
    std::vector<std::string> unused;
    IdTemplate spawnerTemplate("Spawner", 38049);
    auto* spawner = new Spawner(&spawnerTemplate, "spawner", &unused);
    // The vehicle knows its spawner only by id, so the spawner has to be registered to be found.
    objects->addObjectSpawner(spawner);
    SimpleObject* rock = make(simple("Rock"));
    struct Case {
        const char* name;
        bool fromSpawner;
        bool held;
        bool againstSpawner;
        bool answer;
        size_t calls;
    };
    // Only a vehicle still held, touching its own spawner, answers false and keeps the contact
    // from the game. Changing any one of the three conditions lets the contact through.
    const Case cases[] = {
        {"held, against its spawner", true, true, true, false, 0},
        {"held, against something else", true, true, false, true, 1},
        {"let go", true, false, true, true, 1},
        {"never spawned", false, false, true, true, 1},
    };
    for (const Case& c : cases) {
        game.calls.clear();
        // Constructed directly, because the template would make a plain SimpleObject; init
        // therefore has to be called by hand.
        auto* jeep = new SpawnedVehicle(jeepTemplate);
        jeep->init();
        if (c.fromSpawner) jeep->spawnerId = static_cast<int32_t>(spawner->m_id);
        // The hold is matched by object id, so it can only be set once this case's vehicle exists.
        spawner->held = c.held ? static_cast<int32_t>(jeep->m_id) : -1;
        IObject* other = c.againstSpawner ? static_cast<IObject*>(spawner) : rock;
        EXPECT_EQ(jeep->handleCollision(other, Vec3(), Vec3(), Vec3(), 1, 2), c.answer) << c.name;
        EXPECT_EQ(game.calls.size(), c.calls) << c.name;
        destroy(jeep);
    }
    // Taken out of the registry before the release, so that no lookup finds it afterwards.
    objects->removeObjectSpawner(spawner);
    spawner->release();
    destroy(rock);
}

// The armour remembers its recent partners: repeated contacts with the rock give one call, while
// the tree, a different partner, still gets its own.
TEST_F(SimpleObjectTest, APartnerReachesTheGameOnceWithinTheArmoursWindow) {
    SimpleObject* jeep = make(simple("Jeep", {"ObjectTemplate.hasArmor 1"}));
    SimpleObject* rock = make(simple("Rock"));
    SimpleObject* tree = make(simple("Tree"));
    // A height other than zero, so that the highest point read below can be told from an unset
    // value.
    jeep->setPosition(Vec3(0, 7, 0));
    for (int i = 0; i < 3; ++i) jeep->handleCollision(rock, Vec3(), Vec3(), Vec3(), 1, 2);
    jeep->handleCollision(tree, Vec3(), Vec3(), Vec3(), 1, 2);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"collision Rock Jeep 2 1", "collision Tree Jeep 2 1"}));
    auto* armor = static_cast<IArmor*>(jeep->getComponent(IID_IArmor, IID_IArmor));
    // The other side's material is kept, 2 and not the object's own 1.
    EXPECT_EQ(armor->getCollisionMaterial(), 2);
    EXPECT_EQ(armor->getHighestPointSinceContact(), 7.0f);
    destroy(jeep);
    destroy(rock);
    destroy(tree);
}

// An update is not the only thing that starts the countdown; a contact with the terrain does so
// too.
TEST_F(SimpleObjectTest, AContactOfADestroyedObjectStartsItsCountdown) {
    SimpleObject* jeep = make(simple("Jeep", {"ObjectTemplate.hasArmor 1"}));
    jeep->addDamage(100.0f);
    // Damage alone leaves the timer off, so the contact below is what starts it.
    ASSERT_FALSE(jeep->m_deathTimerRunning);
    jeep->handleCollision(nullptr, Vec3(), Vec3(), Vec3(), 1, 2);
    EXPECT_TRUE(jeep->m_deathTimerRunning);
    destroy(jeep);
}

// A stuck body reports its broken speed at most once a second, as a warning, and the contact still counts.
TEST_F(SimpleObjectTest, ASpeedThatIsNoNumberIsWarnedAboutOnceASecond) {
    vdtest::fakeclock::install();
    // Captures errors as well, to show that the report is made as a warning and not as an error.
    vdtest::LogCapture warnings{c_DTWarning, c_DTError};
    SimpleObject* jeep = make(simple("Jeep", {"ObjectTemplate.hasArmor 1"}));
    SimpleObject* rock = make(simple("Rock"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The report at 100.0 silences 100.5 and 100.99. At 101.0 a full second has passed, which is
    // enough, and 101.2 falls within the next silent second.
    const double times[] = {100.0, 100.5, 100.99, 101.0, 101.2};
    for (double t : times) {
        vdtest::fakeclock::set(t);
        // The last contact is with the terrain, a new partner, so it reaches the game even though
        // its speed is not reported.
        jeep->handleCollision(t < 101.1 ? rock : nullptr, Vec3(nan, 0, 1), Vec3(), Vec3(1, 2, 3), 1, 4);
    }
    const std::string report = "speed:nan/0/1 other:Rock me:Jeep relPos:1/2/3 mat:4";
    EXPECT_EQ(warnings.texts(c_DTWarning), (std::vector<std::string>{report, report})) << "at 100 s and at 101 s";
    EXPECT_TRUE(warnings.texts(c_DTError).empty());
    // The four rock contacts count as one for the armour's window.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"collision Rock Jeep 4 1", "collision terrain Jeep 4 1"}))
        << "the contacts went on";
    destroy(jeep);
    destroy(rock);
    // The fake clock is put away last, after the objects that may read the time are gone.
    vdtest::fakeclock::uninstall();
}

TEST_F(SimpleObjectTest, TheTerrainIsNamedInTheSpeedReport) {
    vdtest::fakeclock::install();
    vdtest::LogCapture warnings{c_DTWarning};
    // Hundreds of seconds after the times used in the test above, so its last report cannot hold
    // this one back.
    vdtest::fakeclock::set(500.0);
    // No armour here: the speed is checked before the contact is routed, so the report comes even
    // though nothing reaches the game.
    SimpleObject* jeep = make(simple("Jeep"));
    jeep->handleCollision(nullptr, Vec3(0, std::nanf(""), 0), Vec3(), Vec3(), 1, 9);
    // The terrain is written with a space after the colon, unlike a named partner.
    EXPECT_EQ(warnings.texts(), std::vector<std::string>{"speed:0/nan/0 other: terrain me:Jeep relPos:0/0/0 mat:9"});
    destroy(jeep);
    vdtest::fakeclock::uninstall();
}

// Reads the object right after it is made, before any update, so the values can only come from the
// template or from construction.
TEST_F(SimpleObjectTest, ConstructionTakesTheTemplatesSwitches) {
    SimpleObject* object =
        make(simple("Prop", {"ObjectTemplate.material 12", "ObjectTemplate.physicsFrequency 3",
                             "ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.hasDynamicShadow 1",
                             "ObjectTemplate.timeToLiveAfterDeath 4"}));
    EXPECT_EQ(object->m_material, 12);
    EXPECT_EQ(object->getPhysicsFrequency(), 3u);
    EXPECT_NE(object->m_flags & hasCollision, 0u);
    EXPECT_NE(object->m_flags & hasDynamicShadow, 0u);
    EXPECT_EQ(object->m_flags & hasUpdate, 0u) << "neither armour nor destroyed";
    EXPECT_FLOAT_EQ(object->m_timeToLive, 4.0f);
    // Fully opaque until a fade sets a lower value.
    EXPECT_EQ(object->m_fadeAlpha, 255);
    EXPECT_FALSE(object->m_isDestroyed);
    EXPECT_FALSE(object->createNetworkable()) << "no networkable info named";
    // Goes through the interface, the way a caller that knows only ISpawnerState would set it.
    ISpawnerState* state = object;
    state->setSpawnerState(2);
    EXPECT_EQ(object->m_spawnerState, 2);
    destroy(object);
}

}  // namespace
}  // namespace simpleobjecttest
}  // namespace worldtest
