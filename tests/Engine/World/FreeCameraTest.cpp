/*
 * Exercises a free camera through its whole life: as an engine object and one-seat vehicle, as the
 * view after a player's death, as a chase of living team-mates, and as a freely flown camera. A
 * fixture builds the world around it, with terrain, a player manager, a fake game and one dead
 * player seated in the camera, and puts the globals back afterwards. Time is driven by hand in
 * thirtieths of a second: update advances the death time and keeps the camera off the ground, then
 * updateAutoFollow moves the view and picks whom to follow. Placing the view with setActive resets
 * that state, so tests set targets and switches after it. Results are read from the camera's
 * transform, its followed player, its target and its death time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/World/FreeCamera.h"
#include "Engine/World/PlayerManager.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "PositionFake.h"
#include "RecordingObjectManager.h"
#include "SimpleObjectFakes.h"
#include "TestGamePlayer.h"
#include "Engine/Geom/TerrainHolder.h"
#include "support/LayeredSimpleObjectGame.h"
#include "support/LogCapture.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace freecameratest {
namespace {

using namespace kesk::orn2::io;

// Builds a transform with the position in row 3, where eye() reads it back. The rotation goes in
// first, so the position written last stands whatever the rotation call does. A yaw of zero leaves
// an exact identity, which the exact comparisons below can rely on.
Mat4 at(const Vec3& p, float yawDegrees = 0.0f) {
    Mat4 m = Mat4::identity();
    if (yawDegrees != 0.0f) m.setRotationY(yawDegrees);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Compares bit for bit apart from signed zeros, with no tolerance, so it proves that a transform
// was left alone or copied, not that it was rebuilt to nearly the same value.
void expectSame(const Mat4& a, const Mat4& b, const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]) << what << " [" << r << "][" << c << "]";
}

// Marks each listed id as present and stores its value. An id that is not listed stays absent,
// which is different from present with value 0. If an id is listed twice, the later value wins.
kesk::vd::PlayerInput input(std::initializer_list<std::pair<uint32_t, float>> values) {
    kesk::vd::PlayerInput in;
    for (const auto& [id, value] : values) {
        in.setPresent(id, true);
        in.m_values[id] = value;
    }
    return in;
}

// The camera's vehicle face, which only its answer reaches.
IPlayerControlObject* playerControl(FreeCamera* camera) {
    return static_cast<IPlayerControlObject*>(camera->queryInterface(IID_IPlayerControlObject));
}

// A game player whose soldier, vehicle and vehicle changes the test sees.
class Spectator : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getDefaultVehicle() override { return soldier; }
    IObject* getVehicle() override { return vehicle; }
    // Records the request and reports success without touching the vehicle field, so what
    // getVehicle answers stays under the test's control.
    bool setVehicle(IObject* object, int32_t inputId) override {
        calls.push_back({object, inputId});
        return true;
    }

    IObject* soldier = nullptr;
    IObject* vehicle = nullptr;
    std::vector<std::pair<IObject*, int32_t>> calls;
};

// The running game as the free camera asks it.
class CameraGame final : public testsupport::LayeredSimpleObjectGame {
public:
    bool isNetworked() override { return networked; }
    int32_t getGameStatus() override { return status; }
    int32_t getDeathCameraType() override { return deathCameraType; }
    // Team 2 starts at z 200 and any other team at z -200, both 50 up, so a result shows which
    // team's start was used.
    Vec3 getBeforeSpawnCameraPosition(int32_t team) override {
        return team == 2 ? Vec3(0, 50, 200) : Vec3(0, 50, -200);
    }
    // Answers null for a player without a registered camera. newCamera does the registering.
    FreeCamera* getFreeCamera(IPlayer* player) override {
        const auto found = cameras.find(player);
        return found == cameras.end() ? nullptr : found->second;
    }

    // These defaults are the state in which the death view runs. A test changes a value to show
    // what stops or alters it.
    bool networked = true;
    int32_t status = 1;
    int32_t deathCameraType = 1;
    std::map<IPlayer*, FreeCamera*> cameras;
};

// Holds one world per test. The player me belongs to team 1 and is not alive, so it is not itself
// a candidate for being followed.
class FreeCameraTest : public SimpleObjectFixture {
protected:
    // The previous terrain is saved in the initializer list, before the body replaces the global.
    // The order in the body matters too: join needs the player manager, and newCamera needs the
    // template and a joined player.
    FreeCameraTest() : m_previousTerrain(geom::terrain) {
        FreeCamera::m_enableFreeCamera = false;
        FreeCamera::m_baseSpeed = 1.0f;
        FreeCamera::m_slowSpeed = 0.1f;
        FreeCamera::m_fastSpeed = 10.0f;
        // With ground at 0 and water far below it, the camera's floor is set by the ground unless
        // a test raises the water.
        terrain.height = 0.0f;
        terrain.waterLevel = -100.0f;
        geom::terrain = &terrain;
        players = new PlayerManager();
        playerManager = players;
        cameraTemplate = dynamic_cast<FreeCameraTemplate*>(create("FreeCamera", "MultiPlayerFreeCamera"));
        body = simple("Body");
        me = &join(1, "me", 1);
        camera = newCamera(*me);
    }
    ~FreeCameraTest() override {
        EXPECT_EQ(m_errors.count(c_DTError), 0u) << "nothing here is fatal";
        // Objects go while the player manager, the terrain and their geometries still exist. The
        // geometries and players are members, so they are freed after this body has run.
        for (IObject* object : m_made) destroy(object);
        playerManager = nullptr;
        players->release();
        geom::terrain = m_previousTerrain;
        FreeCamera::m_enableFreeCamera = false;
    }

    // By default the player is dead and human, so joining alone does not make someone who can be
    // followed. The returned reference stays valid as more players join, because the vector holds
    // pointers and not the players themselves.
    Spectator& join(int32_t id, const char* name, int32_t team, bool alive = false, bool ai = false) {
        m_players.push_back(std::make_unique<Spectator>(id, name, team));
        Spectator& p = *m_players.back();
        p.alive = alive;
        p.ai = ai;
        players->addPlayer(&p);
        return p;
    }
    // The camera with the player in its seat, as the game server hands it over.
    FreeCamera* newCamera(Spectator& player) {
        auto* made = static_cast<FreeCamera*>(cameraTemplate->createObject());
        made->init();
        m_made.push_back(made);
        int32_t inputId = 0;
        made->enter(&player, &inputId, 0);
        // Lets the game answer getFreeCamera for this player, which is how another camera can find
        // the death view of someone it follows.
        game.cameras[&player] = made;
        return made;
    }
    // A placed object with a radius, as a soldier or a wreck.
    IObject* placedObject(const Vec3& p, float radius = 2.0f) {
        // The object is given the address of its geometry, so the fixture keeps the geometry alive
        // longer than the object. The radius matters for a followed object, as it sets how far
        // back the chase stands.
        IObject* object = make(body);
        m_made.push_back(object);
        m_geometries.push_back(std::make_unique<FakeGeometry>());
        m_geometries.back()->radius = radius;
        object->setComponent(IID_IGeometryComponent, m_geometries.back()->base());
        object->setTransform(at(p));
        return object;
    }
    // Parts move with their parent's physics node, so both get one.
    void attach(IObject* parent, IObject* child) {
        for (IObject* o : {parent, child})
            if (!o->m_physicsNode) o->m_physicsNode = &nodes.emplace_back();
        parent->addChild(child);
    }
    // A living team-mate standing at p in its soldier.
    Spectator& mate(int32_t id, const Vec3& p, int32_t team = 1) {
        // Soldier and vehicle are the same object, which stands for a player on foot. A test that
        // wants a driver replaces the vehicle afterwards.
        Spectator& s = join(id, "mate", team, true);
        s.soldier = s.vehicle = placedObject(p);
        return s;
    }
    // The death view at its time t: placed at the wreck, then updated until t.
    void dieAt(const Vec3& wreck) { camera->setActive(true, placedObject(wreck)); }
    // Rounds to whole ticks, so 9.9 seconds is 297 ticks and 0.1 is 3, free of float error in the
    // product. Within a tick the time advances before the view is placed, so the view belongs to
    // the new time.
    void runFor(float seconds) {
        const int ticks = static_cast<int>(std::lround(seconds * 30.0f));
        for (int i = 0; i < ticks; ++i) {
            camera->update(1.0f / 30.0f, 0);
            camera->updateAutoFollow();
        }
    }
    // The player's input of one tick, as the game server hands it over.
    void feed(const kesk::vd::PlayerInput& in, float dt) {
        camera->handlePlayerInput(me, in.m_values, kesk::vd::c_playerInputCount, in.m_presentMask, dt);
    }
    // Row 3 of the transform is the position and row 2 the forward axis.
    Vec3 eye() { return camera->getTransform().row(3); }
    Vec3 lookDirection() { return camera->getTransform().row(2); }

    testsupport::TestTerrain terrain;
    CameraGame game;
    PlayerManager* players;
    FreeCameraTemplate* cameraTemplate;
    SimpleObjectTemplate* body;
    Spectator* me;
    FreeCamera* camera;

private:
    vdtest::LogCapture m_errors{c_DTError};
    geom::ITerrain* m_previousTerrain;
    // Owns the players that the manager knows by address. Taking a player out of the manager does
    // not free it.
    std::vector<std::unique_ptr<Spectator>> m_players;
    std::vector<std::unique_ptr<FakeGeometry>> m_geometries;
    std::vector<IObject*> m_made;
};

TEST_F(FreeCameraTest, TheTemplateIsABundleTemplateOfItsOwnClass) {
    ASSERT_NE(cameraTemplate, nullptr);
    EXPECT_EQ(cameraTemplate->getClassId(), 38027u);
    // The answer must be the template itself, for its own class id and for three more. The ids in
    // the second loop are close in number but must give null.
    for (uint32_t kindOf : {38027u, 38001u, 38014u, 37999u})
        EXPECT_EQ(cameraTemplate->queryClass(kindOf), cameraTemplate) << kindOf;
    for (uint32_t other : {38002u, 38007u, 38013u, 38035u})
        EXPECT_EQ(cameraTemplate->queryClass(other), nullptr) << other;
    EXPECT_NE(cameraTemplate->queryInterface(IID_IBundleTemplate), nullptr);
    EXPECT_NE(dynamic_cast<FreeCamera*>(camera), nullptr) << "its objects are free cameras";
    EXPECT_EQ(FreeCameraTemplate::create(IID_IObjectTemplate, 1), nullptr) << "no outer object";
    EXPECT_EQ(FreeCameraTemplate::create(IID_IPlayer, 0), nullptr) << "an interface it lacks";
}

TEST_F(FreeCameraTest, TheCameraAnswersItsFourFacesAndNothingElse) {
    IBase* self = camera->queryInterface(IID_IObject);
    ASSERT_NE(self, nullptr);
    // Asking for IID_IBase must give the same address as asking for IID_IObject, so that two
    // references can be compared to tell whether they are one object.
    EXPECT_EQ(camera->queryInterface(IID_IBase), self);
    EXPECT_EQ(camera->queryInterface(IID_ICameraObject), interfaceOf<ICameraObject>(camera));
    EXPECT_EQ(camera->queryInterface(IID_IEntryPointObject), interfaceOf<IEntryPointObject>(camera));
    EXPECT_NE(camera->queryInterface(IID_IPlayerControlObject), nullptr);
    EXPECT_NE(camera->queryInterface(IID_IConsoleSaveable), nullptr);
    for (uint32_t other : {IID_IBundleTemplate, IID_IPlayer, IID_IObjectTemplate, 12345u})
        EXPECT_EQ(camera->queryInterface(other), nullptr) << other;
    // The mask picks the bits 0x1000, 0x800 and 0x8 and leaves other flags free to be anything.
    EXPECT_EQ(camera->m_flags & 0x1808u, 0x1808u) << "in grid, flag 0x8 and updated";
    auto* seat = playerControl(camera);
    ASSERT_EQ(seat->getCameras().size(), 1u);
    EXPECT_EQ(seat->getCameras()[0], static_cast<ICameraObject*>(camera));
}

TEST_F(FreeCameraTest, ItHasOneViewModeAndShowsItsOwnTransform) {
    EXPECT_EQ(camera->getViewMode(), 3) << "until a mode is set";
    const struct {
        int32_t mode;
        bool accepted;
    } cases[] = {{2, false}, {0, true}, {1, false}};
    // Whatever mode is asked for, the camera ends in mode 0. The return value alone tells whether
    // the request was the supported one: 2 is refused yet still moves the mode from 3 to 0.
    for (const auto& c : cases) {
        EXPECT_EQ(camera->setViewMode(c.mode, 0, false), c.accepted) << c.mode;
        EXPECT_EQ(camera->getViewMode(), 0) << c.mode;
    }
    camera->setTransform(at(Vec3(1, 2, 3), 40.0f));
    Mat4 view;
    EXPECT_TRUE(camera->updateCamera(0.1f, view));
    expectSame(view, at(Vec3(1, 2, 3), 40.0f), "view");
    EXPECT_EQ(camera->getCameraMatrix(), nullptr);
    EXPECT_EQ(camera->getCameraId(), 0);
}

TEST_F(FreeCameraTest, ItsOneSeatTakesOnePlayer) {
    // The entry point's side: the seat takes a player only while empty and gives the camera's input id.
    FreeCamera* empty = newCamera(join(2, "other", 1));
    // newCamera has already seated a player, so the seat is emptied first. Naming nobody is
    // enough, since the occupant leaves whoever is named.
    empty->exit(nullptr);
    empty->setInputId(5);
    Spectator& a = join(3, "a", 1);
    Spectator& b = join(4, "b", 1);
    // Starts at a value that differs from the camera's input id 5, so the check shows that enter
    // wrote it.
    int32_t inputId = -1;
    EXPECT_TRUE(empty->enter(&a, &inputId, 0));
    EXPECT_EQ(inputId, 5);
    EXPECT_FALSE(empty->enter(&b, &inputId, 0)) << "taken";
    EXPECT_EQ(empty->getPlayer(), &a);
    EXPECT_TRUE(empty->exit(&b)) << "whoever is named, the occupant leaves";
    EXPECT_EQ(empty->getPlayer(), nullptr);
    EXPECT_FALSE(empty->exit(&a)) << "already empty";

    // The vehicle's side: entering seats the player at input id 0; leaving leaves and resets the view mode.
    auto* seat = playerControl(empty);
    EXPECT_FALSE(seat->enter(nullptr, false));
    EXPECT_TRUE(seat->enter(&b, false));
    EXPECT_EQ(seat->getPlayer(), &b);
    EXPECT_TRUE(seat->isOccupied());
    EXPECT_EQ(seat->getPlayerObject(), nullptr);
    // One call is expected although b tried the entry point before: that attempt was refused and
    // asked for no vehicle change. Only this side of the seat goes through the player's
    // setVehicle.
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0], (std::pair<IObject*, int32_t>{empty, 0}));
    EXPECT_EQ(empty->getViewMode(), 3);
    EXPECT_TRUE(seat->exit(false));
    ASSERT_EQ(b.calls.size(), 2u);
    // Leaving is told to the player as no vehicle with input id -1.
    EXPECT_EQ(b.calls[1], (std::pair<IObject*, int32_t>{nullptr, -1}));
    EXPECT_EQ(seat->getPlayer(), nullptr);
    EXPECT_EQ(empty->getViewMode(), 0);
    EXPECT_FALSE(seat->exit(false)) << "nobody in";
    EXPECT_EQ(b.calls.size(), 2u);
}

// Its vehicle face answers as a one-seat vehicle without weapons: position 0, its own camera and seat, and a
// detach that lets the player go like a leave but keeps the view mode and hands back no soldier.
TEST_F(FreeCameraTest, AsAVehicleItIsOneSeatOfPositionZeroWithoutWeapons) {
    auto* seat = playerControl(camera);
    EXPECT_EQ(seat->getPcoId(), 0);
    EXPECT_EQ(seat->getCamera(), static_cast<ICameraObject*>(camera));
    EXPECT_EQ(seat->getControlTarget(), seat);
    ASSERT_EQ(seat->getControlParts().size(), 1u);
    EXPECT_EQ(seat->getControlParts().begin()->first, 0);
    EXPECT_EQ(seat->getControlParts().begin()->second, seat);
    EXPECT_TRUE(seat->getPcoPosIds().empty());
    // The weapon is accepted without complaint and dropped, so the count, the list and the indexed
    // lookup all stay empty.
    seat->addWeapon(placedObject(Vec3(1, 1, 1)));
    EXPECT_EQ(seat->getWeaponCount(), 0);
    EXPECT_TRUE(seat->getWeapons().empty());
    EXPECT_EQ(seat->getWeapon(0), nullptr);
    seat->clearWeapons();
    EXPECT_EQ(seat->getWeaponCount(), 0);
    EXPECT_EQ(seat->getSeatPose(), -1);
    EXPECT_EQ(seat->getVehicleFov(), 0.0f);

    // Starts the record afresh, so that the one call counted below must come from detachPlayer.
    me->calls.clear();
    EXPECT_EQ(seat->detachPlayer(), nullptr);
    ASSERT_EQ(me->calls.size(), 1u);
    EXPECT_EQ(me->calls[0], (std::pair<IObject*, int32_t>{nullptr, -1}));
    EXPECT_EQ(seat->getPlayer(), nullptr);
    EXPECT_EQ(camera->getViewMode(), 3) << "a detach keeps the view mode";
    EXPECT_EQ(seat->detachPlayer(), nullptr) << "nobody in";
    EXPECT_EQ(me->calls.size(), 1u);
}

// Player 7 is a living team-mate and 8 a living enemy, so the cases that fall back to following
// someone must pick 7.
TEST_F(FreeCameraTest, SetActivePlacesTheDeathView) {
    mate(7, Vec3(40, 0, 40));
    mate(8, Vec3(-40, 0, -40), 2);
    const float nan = std::nanf("");
    const struct {
        const char* name;
        bool on;
        bool withObject;
        Vec3 place;
        float deathTime;
        int32_t followed;
        bool atTeamStart;
    } cases[] = {
        {"off keeps everything but the switch", false, true, Vec3(5, 0, 7), 4.0f, 9, false},
        {"on without an object: no death view", true, false, Vec3(), -1.0f, -1, false},
        {"on at a wreck", true, true, Vec3(5, 3, 7), 0.0f, -1, false},
        {"at the origin: the team-mate is followed", true, true, Vec3(0, 0, 0), 0.0f, 7, false},
        {"no number: the team-mate is followed", true, true, Vec3(nan, 0, 0), 0.0f, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a running death view at 4 seconds with marker ids 9 and 12, so
        // both a reset and a value left alone can be seen. Four seconds stays short of the ten at
        // which the chase would choose a player itself.
        camera->setActive(true, placedObject(Vec3(1, 1, 1)));
        runFor(4.0f);
        camera->setFollowedPlayerId(9);
        camera->setTargetObjectId(12);
        camera->setActive(c.on, c.withObject ? placedObject(c.place) : nullptr);
        EXPECT_EQ(camera->isActive(), c.on);
        EXPECT_NEAR(camera->getDeathTime(), c.deathTime, 1e-4f);
        EXPECT_EQ(camera->getFollowedPlayerId(), c.followed);
        // Switching on clears the target, with or without an object. Switching off leaves it at
        // 12, along with the time and the followed player.
        EXPECT_EQ(camera->getTargetObjectId(), c.on ? -1 : 12);
    }
}

TEST_F(FreeCameraTest, APlaceThatIsNoPlaceWithNobodyToFollowLooksFromTheTeamStart) {
    // An x of 0 puts the object at the origin, which counts as no place, just as a coordinate that
    // is not a number does.
    for (float x : {0.0f, std::nanf("")}) {
        SCOPED_TRACE(x);
        // The old position and its turn of 30 degrees must both disappear, as the team start is
        // taken level.
        camera->setTransform(at(Vec3(9, 9, 9), 30.0f));
        camera->setActive(true, placedObject(Vec3(x, 0, 0)));
        expectSame(camera->getTransform(), at(Vec3(0, 50, -200)), "team 1's start, level");
        EXPECT_EQ(camera->getDeathTime(), -1.0f);
        EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    }
}

TEST_F(FreeCameraTest, TimeRunsOnlyInANetworkedGameWhileActiveAfterAPlacement) {
    const struct {
        const char* name;
        bool networked, place, active;
        float after;
    } cases[] = {
        {"running", true, true, true, 1.0f},
        {"not networked", false, true, true, 0.0f},
        {"switched off", true, true, false, 0.0f},
        {"no placement", true, false, true, -1.0f},
    };
    // Only update is called here, which shows that it alone moves the time. A placement starts the
    // time at 0 and thirty ticks bring it to 1. Without one it stays at -1, meaning that no death
    // view is running.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.networked = c.networked;
        camera->setActive(true, c.place ? placedObject(Vec3(5, 0, 5)) : nullptr);
        if (!c.active) camera->setActive(false, nullptr);
        for (int i = 0; i < 30; ++i) camera->update(1.0f / 30.0f, 0);
        EXPECT_NEAR(camera->getDeathTime(), c.after, 1e-4f);
    }
}

TEST_F(FreeCameraTest, UpdateKeepsTheCameraAMetreAboveTheGround) {
    terrain.height = 20.0f;
    const struct {
        float y, after;
    } cases[] = {{5.0f, 21.0f}, {20.5f, 21.0f}, {30.0f, 30.0f}};
    // With ground at 20 the floor is 21. Height 20.5 is above the ground but within the metre, so
    // it rises to 21 as 5 does, while 30 is left alone. The camera is switched off, so the floor
    // holds even then.
    for (const auto& c : cases) {
        camera->setTransform(at(Vec3(3, c.y, 4)));
        camera->setActive(false, nullptr);
        camera->update(1.0f / 30.0f, 0);
        EXPECT_EQ(eye(), Vec3(3, c.after, 4)) << c.y;
    }
}

// Players 10, 11 and 12 fail for one reason each: wrong team, dead, or a bot. The choice moves on
// through 13, 14 and 15, and after 15 goes round past the unfit ones to 13.
TEST_F(FreeCameraTest, TheNextTargetIsTheNextLivingHumanTeamMate) {
    join(10, "enemy", 2, true);
    join(11, "dead", 1, false);
    join(12, "bot", 1, true, true);
    join(13, "first", 1, true);
    join(14, "second", 1, true);
    join(15, "third", 1, true);
    const struct {
        const char* name;
        int32_t followed, next;
    } cases[] = {
        {"nobody yet: the first", -1, 13},
        {"after the first", 13, 14},
        {"after the last: the first again", 15, 13},
        {"after one who is not eligible", 12, 13},
        {"after one who is gone: the first", 99, 13},
        {"after this camera's own player", 1, 13},
    };
    for (const auto& c : cases) {
        camera->setFollowedPlayerId(c.followed);
        camera->selectNextTarget();
        EXPECT_EQ(camera->getFollowedPlayerId(), c.next) << c.name;
    }
}

TEST_F(FreeCameraTest, WithNobodyEligibleTheChoiceStays) {
    join(10, "enemy", 2, true);
    join(11, "dead", 1, false);
    join(12, "bot", 1, true, true);
    // The followed id is kept even when it names a dead player, 11, or nobody at all, 42. The
    // caller can therefore compare it before and after to see whether a switch took place.
    for (int32_t followed : {-1, 11, 42}) {
        camera->setFollowedPlayerId(followed);
        camera->selectNextTarget();
        EXPECT_EQ(camera->getFollowedPlayerId(), followed);
    }
}

TEST_F(FreeCameraTest, HoldingTheToggleSwitchesOnceUntilReleased) {
    mate(20, Vec3(10, 0, 10));
    mate(21, Vec3(20, 0, 20));
    dieAt(Vec3(5, 0, 5));
    const kesk::vd::PlayerInput down = input({{c_PIToggleCameraMode, 1.0f}});
    // A value of 0.2 is present but counts as released, so the toggle is judged by its level and
    // not by its presence.
    const kesk::vd::PlayerInput up = input({{c_PIToggleCameraMode, 0.2f}});
    const struct {
        const kesk::vd::PlayerInput* in;
        int32_t followed;
    } steps[] = {{&down, 20}, {&down, 20}, {&down, 20}, {&up, 20}, {&down, 21}, {&up, 21}, {&down, 20}};
    int step = 0;
    // Three ticks held down make one switch, to 20. The release arms the toggle again, so the next
    // press gives 21 and the one after it wraps round to 20.
    for (const auto& s : steps) {
        feed(*s.in, 1.0f / 30.0f);
        EXPECT_EQ(camera->getFollowedPlayerId(), s.followed) << "step " << step++;
    }
    // No tick has run in this test, so the time went from 0 to 10 through the switch alone. Ten is
    // the moment at which the chase takes over from the view of the wreck.
    EXPECT_EQ(camera->getDeathTime(), 10.0f) << "a switch goes straight to the chase";
}

TEST_F(FreeCameraTest, TheToggleDoesNothingWhereTheCameraDoesNotFollow) {
    mate(20, Vec3(10, 0, 10));
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"paused", [&] { game.status = 4; }},
        {"not networked", [&] { game.networked = false; }},
        {"switched off", [&] { camera->setActive(false, nullptr); }},
        {"free flight", [&] { FreeCamera::m_enableFreeCamera = true; }},
        {"parked on a parent", [&] { attach(placedObject(Vec3(1, 1, 1)), camera); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the earlier cases changed. The view is placed again before arrange runs,
        // because placing it switches the camera on and would cancel the case that switches it
        // off.
        game.status = 1;
        game.networked = true;
        FreeCamera::m_enableFreeCamera = false;
        dieAt(Vec3(5, 0, 5));
        c.arrange();
        feed(input({{c_PIToggleCameraMode, 1.0f}}), 1.0f / 30.0f);
        EXPECT_EQ(camera->getFollowedPlayerId(), -1);
        // Takes the camera off its parent, so that the fixture can destroy the two as separate
        // objects.
        if (camera->m_parent) camera->m_parent->removeChild(camera);
    }
}

TEST_F(FreeCameraTest, TheCameraReadsTheGamesInputIdsWithinTheRecord) {
    const std::pair<uint32_t, uint32_t> ids[] = {
        {fciStrafe, c_PIYaw},  {fciForward, c_PIThrottle}, {fciTurn, c_PIMouseLookX},
        {fciPitch, c_PIMouseLookY}, {fciWalk, c_PIWalk},   {fciRun, c_PIRun},
        {fciToggleCameraMode, c_PIToggleCameraMode},
    };
    // The camera has its own names for the input ids. They index the same array as the game's, so
    // a difference would make it read another control.
    for (const auto& [own, inputMap] : ids) EXPECT_EQ(own, inputMap);
    mate(20, Vec3(10, 0, 10));
    dieAt(Vec3(5, 0, 5));
    const kesk::vd::PlayerInput toggle = input({{c_PIToggleCameraMode, 1.0f}});
    // The value count ends just below the toggle's id, although the mask still claims it is
    // present. The count must win, or the camera would read past the values it was given.
    camera->handlePlayerInput(me, toggle.m_values, c_PIToggleCameraMode, toggle.m_presentMask, 1.0f / 30.0f);
    camera->handlePlayerInput(me, nullptr, kesk::vd::c_playerInputCount, toggle.m_presentMask, 1.0f / 30.0f);
    EXPECT_EQ(camera->getFollowedPlayerId(), -1) << "an id past the values given, or no values, is not pressed";
    // The complete record now switches at once. This also shows that the two calls before it were
    // not remembered as a held press, which would have blocked the switch.
    feed(toggle, 1.0f / 30.0f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 20);
}

TEST_F(FreeCameraTest, WithNobodyToSwitchToTheToggleLeavesTheTime) {
    // With nobody to switch to, the time must run on from 2 seconds. Jumping to 10 would cut the
    // death view short with no chase to replace it.
    dieAt(Vec3(5, 0, 5));
    runFor(2.0f);
    feed(input({{c_PIToggleCameraMode, 1.0f}}), 1.0f / 30.0f);
    EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    EXPECT_NEAR(camera->getDeathTime(), 2.0f, 1e-4f);
}

TEST_F(FreeCameraTest, FreeFlightMovesByTheAxesAtTheChosenSpeed) {
    FreeCamera::m_enableFreeCamera = true;
    // At base speed 1 full deflection covers 20 units a second, so 2 in this step. Walking scales
    // that by 0.1 to 0.2, running by 10 to 20, and both together give 2 again. A button at 0.9 is
    // pressed and at 0.5 is not.
    const float dt = 0.1f;
    const struct {
        const char* name;
        kesk::vd::PlayerInput in;
        Vec3 moved;
    } cases[] = {
        {"forward", input({{c_PIThrottle, 1.0f}}), Vec3(0, 0, 2.0f)},
        {"strafe", input({{c_PIYaw, -0.5f}}), Vec3(-1.0f, 0, 0)},
        {"walking", input({{c_PIThrottle, 1.0f}, {c_PIWalk, 1.0f}}), Vec3(0, 0, 0.2f)},
        {"running", input({{c_PIThrottle, 1.0f}, {c_PIRun, 0.9f}}), Vec3(0, 0, 20.0f)},
        {"walking and running", input({{c_PIThrottle, 1.0f}, {c_PIWalk, 1.0f}, {c_PIRun, 1.0f}}), Vec3(0, 0, 2.0f)},
        {"a half press is no press", input({{c_PIThrottle, 1.0f}, {c_PIRun, 0.5f}}), Vec3(0, 0, 2.0f)},
    };
    for (const auto& c : cases) {
        // Every case starts well above the ground from the same point, so moves do not add up.
        camera->setTransform(at(Vec3(100, 50, 100)));
        feed(c.in, dt);
        expectNear(eye(), Vec3(100 + c.moved.x, 50 + c.moved.y, 100 + c.moved.z), c.name);
    }
}

TEST_F(FreeCameraTest, FreeFlightTurnsAndPitchesWithoutRoll) {
    FreeCamera::m_enableFreeCamera = true;
    camera->setTransform(at(Vec3(100, 50, 100)));
    // 0.3 s at full deflection: 30 degrees of turn and of pitch.
    feed(input({{c_PIMouseLookX, 1.0f}, {c_PIMouseLookY, 1.0f}}), 0.3f);
    const Mat4& m = camera->getTransform();
    // The y part of the right axis is zero exactly when there is no roll, however far the camera
    // has turned and pitched.
    EXPECT_NEAR(m.m[0][1], 0.0f, 1e-6f) << "the right axis stays level";
    const Vec3 ahead = m.row(2);
    // The height of the unit forward axis is the sine of the pitch. The absolute value leaves the
    // direction of pitch open and checks only its size.
    EXPECT_NEAR(std::asin(std::fabs(ahead.y)) * 57.29578f, 30.0f, 1e-3f) << "pitched";
    // Pitch shortens x and z by the same factor, so their ratio still gives the pure turn angle.
    // As with pitch, the sign of the turn is left open.
    EXPECT_NEAR(std::atan2(std::fabs(ahead.x), ahead.z) * 57.29578f, 30.0f, 1e-3f) << "turned";
    // Together with the next check this shows that the axes stay at right angles after turn and
    // pitch are combined.
    EXPECT_NEAR(dot(m.row(0), m.row(1)), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(m.row(1), ahead), 0.0f, 1e-6f);
    expectNear(m.row(3), Vec3(100, 50, 100), "turning does not move it");
}

// The game hands a seated player's input to the object the player controls; the camera takes it as one
// simulation step, a thirtieth of a second.
TEST_F(FreeCameraTest, ThePlayersInputReachesTheCameraAsTheObjectItControls) {
    mate(20, Vec3(10, 0, 10));
    const struct {
        const char* name;
        bool freeFlight;
        kesk::vd::PlayerInput in;
        Vec3 moved;
        int32_t followed;
    } cases[] = {
        {"the toggle follows a team-mate", false, input({{c_PIToggleCameraMode, 1.0f}}), Vec3(), 20},
        {"forward flight", true, input({{c_PIThrottle, 1.0f}}), Vec3(0, 0, 20.0f / 30.0f), -1},
        {"running strafe", true, input({{c_PIYaw, -0.5f}, {c_PIRun, 1.0f}}), Vec3(-100.0f / 30.0f, 0, 0), -1},
        {"no flight while it is off", false, input({{c_PIThrottle, 1.0f}}), Vec3(), -1},
    };
    for (const auto& c : cases) {
        FreeCamera::m_enableFreeCamera = c.freeFlight;
        // Placing the view anew sets the followed player back to none, so the team-mate chosen in
        // the first case does not carry over into the next.
        dieAt(Vec3(5, 0, 5));
        camera->setTransform(at(Vec3(100, 50, 100)));
        // Goes through the general object interface, which passes no time step. The expected moves
        // fix it at a thirtieth: 20 units a second forward gives 0.667, and half strafe while
        // running gives 100 / 30.
        static_cast<IObject*>(camera)->handleInput(c.in);
        expectNear(eye(), Vec3(100 + c.moved.x, 50 + c.moved.y, 100 + c.moved.z), c.name);
        EXPECT_EQ(camera->getFollowedPlayerId(), c.followed) << c.name;
    }
}

TEST_F(FreeCameraTest, InputThatDoesNotFlyLeavesTheCameraExactlyWhereItIs) {
    // The turn of 25 degrees gives the matrix values that rounding would disturb, so the exact
    // comparison also catches a transform that was taken apart and rebuilt without any real
    // movement.
    const Mat4 start = at(Vec3(100, 50, 100), 25.0f);
    const struct {
        const char* name;
        bool freeFlight;
        kesk::vd::PlayerInput in;
    } cases[] = {
        {"every axis below 0.01", true,
         input({{c_PIYaw, 0.009f}, {c_PIThrottle, -0.009f}, {c_PIMouseLookX, 0.005f}, {c_PIMouseLookY, -0.001f}})},
        {"only buttons", true, input({{c_PIRun, 1.0f}, {c_PIWalk, 1.0f}})},
        {"free flight off", false, input({{c_PIThrottle, 1.0f}, {c_PIMouseLookX, 1.0f}})},
    };
    // The first case mixes signs, so the dead zone must go by size: -0.009 is ignored just as
    // 0.009 is.
    for (const auto& c : cases) {
        FreeCamera::m_enableFreeCamera = c.freeFlight;
        camera->setTransform(start);
        feed(c.in, 0.1f);
        expectSame(camera->getTransform(), start, c.name);
    }
}

TEST_F(FreeCameraTest, TheDeathViewRisesOverTheWreck) {
    for (int32_t type : {0, 1}) {
        SCOPED_TRACE(type);
        game.deathCameraType = type;
        dieAt(Vec3(50, 0, 50));
        // The rise takes 3 seconds along a quarter of a sine. Half the time gives sin(0.785),
        // about 0.707, and so a height near 21.5, more than half of the final 30.
        runFor(1.5f);
        // Halfway up: 1 + 29 sin(0.785), looking down at the wreck.
        expectNear(eye(), Vec3(50, 1.0f + 29.0f * std::sin(1.5f / 3.0f * 3.14f * 0.5f), 50), "eye", 1e-3f);
        expectNear(lookDirection(), Vec3(0, -1, 0), "down", 1e-5f);
    }
}

TEST_F(FreeCameraTest, TypeOneTurnsToTheTargetAndTypeZeroHolds) {
    IObject* killer = placedObject(Vec3(70, 0, 50));
    killer->setFlags(hasCollision, 0);
    const struct {
        const char* name;
        int32_t type;
        bool target, turns;
    } cases[] = {{"type 1 with a target", 1, true, true},
                 {"type 1 without one", 1, false, false},
                 {"type 0", 0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.deathCameraType = c.type;
        dieAt(Vec3(50, 0, 50));
        // The target has to be set after the placement, which clears it to -1.
        if (c.target) camera->setTargetObjectId(static_cast<int32_t>(killer->m_id));
        // Three seconds end the rise, so the transform kept here is the finished view that the
        // cases without a turn must hold exactly.
        runFor(3.0f);
        const Mat4 risen = camera->getTransform();
        runFor(1.0f);
        if (c.turns) {
            // At 4 s: 30 above the wreck, looking at the point halfway to the killer.
            expectNear(eye(), Vec3(50, 30, 50), "eye", 1e-3f);
            // The wreck is at x 50 and the killer at x 70, so halfway is x 60 on the ground. Seen
            // from an eye 30 above the wreck, that is 10 along x and 30 down.
            Vec3 toHalfway(60.0f - 50.0f, -30.0f, 0.0f);
            toHalfway.normalize();
            expectNear(lookDirection(), toHalfway, "looks halfway", 1e-3f);
        } else {
            expectSame(camera->getTransform(), risen, "holds still after 3 s");
        }
        // Goes on to 9 seconds, still short of the ten at which a chase could begin.
        runFor(5.0f);
        if (c.type == 0) expectSame(camera->getTransform(), risen, "nothing moves it until 10 s");
    }
}

TEST_F(FreeCameraTest, OtherDeathCameraTypesHoldStill) {
    game.deathCameraType = 2;
    // The camera stands away from the wreck and above its floor of 1, so neither a death view nor
    // the ground check has a reason to leave it here unless the type is ignored.
    camera->setTransform(at(Vec3(1, 5, 1)));
    dieAt(Vec3(50, 0, 50));
    runFor(2.0f);
    expectSame(camera->getTransform(), at(Vec3(1, 5, 1)), "no death view");
}

TEST_F(FreeCameraTest, AfterTenSecondsTheChaseOfATeamMateBegins) {
    // The bot joins before the human team-mate, so choosing simply the first living one would pick
    // 30 and fail.
    join(30, "bot", 1, true, true);
    mate(31, Vec3(200, 20, 200));
    dieAt(Vec3(50, 0, 50));
    runFor(9.9f);
    EXPECT_EQ(camera->getFollowedPlayerId(), -1) << "not yet";
    // Brings the time to 14 seconds. The eye eases towards its place, so the four seconds of chase
    // let it settle within the tolerance.
    runFor(4.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 31);
    // The eye settles behind and above the soldier (radius 2: 2 back, 0.6 up), looking at it.
    expectNear(eye(), Vec3(200, 20.6f, 198), "behind the soldier", 0.05f);
    Vec3 toSoldier(0, -0.6f, 2.0f);
    toSoldier.normalize();
    expectNear(lookDirection(), toSoldier, "looks at the soldier", 0.02f);
}

// Runs to 13 seconds, past the moment of the chase. Type 0 holds still after the rise, which
// allows an exact comparison to show that nothing has taken over.
TEST_F(FreeCameraTest, WithNobodyToFollowTheDeathViewStays) {
    join(30, "enemy", 2, true);
    game.deathCameraType = 0;
    dieAt(Vec3(50, 0, 50));
    runFor(3.0f);
    const Mat4 risen = camera->getTransform();
    runFor(10.0f);
    EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    expectSame(camera->getTransform(), risen, "still the death view");
}

TEST_F(FreeCameraTest, WhenTheFollowedTeamMateDiesTheirDeathViewIsTaken) {
    Spectator& followed = mate(31, Vec3(200, 0, 200));
    FreeCamera* theirs = newCamera(followed);
    dieAt(Vec3(50, 0, 50));
    runFor(11.0f);
    ASSERT_EQ(camera->getFollowedPlayerId(), 31);
    IObject* wreck = placedObject(Vec3(150, 0, 150));
    // Being dead, the wreck as vehicle and the target held by their own camera are the three
    // things the following camera takes over.
    followed.alive = false;
    followed.vehicle = wreck;
    theirs->setTargetObjectId(77);
    // One tick by hand, as the new time must be seen before it moves: update advances the old
    // time, then updateAutoFollow takes over the death and sets it to 0. A second update would
    // already move it on.
    camera->update(1.0f / 30.0f, 0);
    camera->updateAutoFollow();
    EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    EXPECT_EQ(camera->getTargetObjectId(), 77) << "their killer";
    EXPECT_EQ(camera->getDeathTime(), 0.0f) << "from the start of their death";
    runFor(1.5f);
    EXPECT_NEAR(eye().x, 150.0f, 1e-3f) << "rising over their wreck";
    EXPECT_NEAR(eye().z, 150.0f, 1e-3f);
}

TEST_F(FreeCameraTest, AFollowedPlayerWhoLeftIsReplacedOrDropped) {
    mate(31, Vec3(200, 0, 200));
    dieAt(Vec3(50, 0, 50));
    runFor(11.0f);
    ASSERT_EQ(camera->getFollowedPlayerId(), 31);
    // No player has id 40, which stands for someone who has left the game. The next ticks must
    // notice this without any input.
    camera->setFollowedPlayerId(40);
    runFor(0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 31) << "the first team-mate takes over";
    // Leaves the manager without anybody to follow. The player object itself still belongs to the
    // fixture, so nothing dangles.
    players->removePlayer(players->getPlayer(31));
    camera->setFollowedPlayerId(40);
    runFor(0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), -1) << "nobody left";
}

TEST_F(FreeCameraTest, TheChaseFollowsTheVehicleAndItsCameraOffset) {
    // A moving vehicle whose camera looks from 2 above the soldier and stays twice its radius back.
    auto* carTemplate = dynamic_cast<BundleTemplate*>(create("Bundle", "Car"));
    auto* car = new FakePosition(carTemplate);
    car->occupied = true;
    car->cameraOffset = Vec3(0, 2, 0);
    car->distanceFactor = 2.0f;
    car->init();
    // The geometry and the physics node are locals that the car refers to by address, so the car
    // has to be destroyed before this test ends.
    FakeGeometry hull;
    hull.radius = 3.0f;
    car->setComponent(IID_IGeometryComponent, hull.base());
    car->setTransform(at(Vec3(200, 20, 200)));
    FakePhysicsNode moving;
    // Nothing here moves the car. Its reported speed of 10 only pushes the eye back by 0.6
    // seconds' worth, that is 6 units.
    moving.velocity = Vec3(0, 0, 10);
    car->m_physicsNode = &moving;
    Spectator& driver = mate(31, Vec3(200, 20, 200));
    driver.vehicle = car;
    dieAt(Vec3(50, 0, 50));
    // The look-at height is 20 + 2 = 22 and the rise 1.8, which makes 23.8. Along z it is 200 less
    // 6 of distance and less 6 of speed, so 188.
    runFor(16.0f);
    ASSERT_EQ(camera->getFollowedPlayerId(), 31);
    // Radius 3 times 2: 6 back and 1.8 up from the look-at point 2 above the soldier, and 0.6 s of the car's
    // speed further back.
    expectNear(eye(), Vec3(200, 23.8f, 188), "behind the car", 0.05f);
    // The car is not among the fixture's objects, so the test destroys it itself, after taking
    // away the node it does not own.
    car->m_physicsNode = nullptr;
    car->destroy();
}

TEST_F(FreeCameraTest, AutoFollowKeepsAboveGroundAndWaterAndNothingElseWhenSwitchedOff) {
    terrain.height = 5.0f;
    // Water at 8 lies above the ground at 5, so the floor is a metre above the water, at 9. Using
    // the ground alone would give 6.
    terrain.waterLevel = 8.0f;
    mate(31, Vec3(200, 20, 200));
    const struct {
        const char* name;
        bool freeFlight, active, placed;
        float y;
    } cases[] = {
        {"switched off: only the floor", false, false, true, 9.0f},
        {"no placement: nothing", false, true, false, 2.0f},
        {"free flight: nothing", true, true, true, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeCamera::m_enableFreeCamera = c.freeFlight;
        camera->setActive(true, c.placed ? placedObject(Vec3(50, 0, 50)) : nullptr);
        // Four hundred ticks are over 13 seconds, long enough for a chase of the living team-mate.
        // Only update runs, so no player is chosen before the single updateAutoFollow call that
        // each case examines.
        for (int i = 0; i < 400; ++i) camera->update(1.0f / 30.0f, 0);
        if (!c.active) camera->setActive(false, nullptr);
        // Height 2 is under both ground and water and is set after the ticks, so a changed height
        // can only come from updateAutoFollow.
        camera->setTransform(at(Vec3(3, 2, 4)));
        camera->updateAutoFollow();
        EXPECT_EQ(eye(), Vec3(3, c.y, 4));
        EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    }
}

// Answers the nearest hit among the objects it holds, in order, with each one's position as the hit point.
class ObstacleManager final : public RecordingObjectManager {
public:
    bool getNearestHit(IObject** outObject, Vec3* outContact, Vec3*, void*, const Vec3&, const Vec3&,
                       ObjectPredicator* p) override {
        // The ray is ignored and the list order stands for distance. The caller's predicate
        // decides what may block, so the tests check which objects the camera lets through. With
        // no hit the outputs are left untouched.
        for (IObject* o : obstacles) {
            if (!p->accept(o)) continue;
            *outObject = o;
            *outContact = o->getPosition();
            return true;
        }
        return false;
    }
    std::vector<IObject*> obstacles;
};

TEST_F(FreeCameraTest, TheEyeIsPulledInFrontOfWhatBlocksTheView) {
    IObject* followedCar = placedObject(Vec3(0, 0, 5));
    IObject* carPart = placedObject(Vec3(0, 0, 6));
    attach(followedCar, carPart);
    IObject* soldier = placedObject(Vec3(0, 0, 7));
    IObject* house = placedObject(Vec3(0, 0, 8));
    IObject* ghost = placedObject(Vec3(0, 0, 4));
    // The ghost is the only object left without this flag. It comes first in the list, so it would
    // win if the camera did not pass over objects that have no collision.
    for (IObject* o : {followedCar, carPart, soldier, house}) o->setFlags(hasCollision, 0);

    // Lends the soldier a template with the soldier class id, by which the camera must recognise
    // it and look past it.
    struct SoldierTemplate final : FakeTemplate {
        SoldierTemplate() : FakeTemplate("Soldier") {}
        uint32_t getClassId() override { return CID_VDSoldierTemplate; }
    } soldierTemplate;
    IObjectTemplate* ownTemplate = soldier->m_template;
    soldier->m_template = &soldierTemplate;

    ObstacleManager blocking;
    blocking.obstacles = {ghost, followedCar, carPart, soldier, house};
    Vec3 to(0, 0, 20);
    // The followed object is given as a part of the car. The car itself must be passed over too,
    // as well as the part, or the result would lie before z 5 and not 0.1 before the house at 8.
    camera->clipToObstacles(Vec3(0, 0, 0), to, carPart);
    expectNear(to, Vec3(0, 0, 7.9f), "0.1 before the house");
    blocking.obstacles = {ghost};
    to = Vec3(0, 0, 20);
    camera->clipToObstacles(Vec3(0, 0, 0), to, carPart);
    // Exact, since an eye with nothing in the way must not be recomputed at all.
    EXPECT_EQ(to, Vec3(0, 0, 20)) << "nothing in the way";
    // Gives the soldier its own template back before the local one goes out of scope, as the
    // fixture destroys the soldier later.
    soldier->m_template = ownTemplate;
    // Separates the part from the car, so that the fixture destroys each of them once.
    followedCar->removeChild(carPart);
}

TEST_F(FreeCameraTest, TheGameSettingsAreConsoleProperties) {
    const struct {
        const char* name;
        const char* value;
        const char* readBack;
    } cases[] = {
        {"Game.EnableFreeCamera", "1", "1"},
        {"Game.freeCameraBaseSpeed", "2.5", "2.5"},
        {"Game.freeCameraSlowSpeed", "0.25", "0.25"},
        {"Game.freeCameraFastSpeed", "40", "40"},
    };
    // A name alone reads the property. These answers are the values the fixture's constructor set,
    // which ties each console name to its own variable before anything is written.
    EXPECT_EQ(run("Game.EnableFreeCamera"), "0");
    EXPECT_EQ(run("Game.freeCameraBaseSpeed"), "1");
    EXPECT_EQ(run("Game.freeCameraSlowSpeed"), "0.1");
    EXPECT_EQ(run("Game.freeCameraFastSpeed"), "10");
    for (const auto& c : cases) {
        // Setting a value answers with an empty string, so the value has to be read back by a
        // second command.
        EXPECT_EQ(run(std::string(c.name) + " " + c.value), "") << c.name;
        EXPECT_EQ(run(c.name), c.readBack) << c.name;
    }
    EXPECT_TRUE(FreeCamera::m_enableFreeCamera);
    EXPECT_EQ(FreeCamera::m_baseSpeed, 2.5f);
    EXPECT_EQ(FreeCamera::m_slowSpeed, 0.25f);
    EXPECT_EQ(FreeCamera::m_fastSpeed, 40.0f);
    // The fixture's destructor resets only the free flight switch, so the speeds are put back
    // here.
    FreeCamera::m_baseSpeed = 1.0f;
    FreeCamera::m_slowSpeed = 0.1f;
    FreeCamera::m_fastSpeed = 10.0f;
}

}  // namespace
}  // namespace freecameratest
}  // namespace worldtest
