// The spawn and the respawn of the game server over real spawn groups and points: what each refusal leaves of the
// chosen group, where the soldier stands and how it moves, and what the event log holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/VehicleFinder.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/Players/PlayerFakes.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"

namespace kesk::vd {
namespace playerspawnertest {
namespace {

using orn2::Vec3;

// A vehicle's position next to the points, which the vehicle search finds: a player entering sits in it.
class Jeep final : public playertest::LoggedObject, public orn2::world::IPlayerControlObject {
public:
    // The list points at the jeep's own camera member, so a copy or a move of the jeep would leave
    // it pointing into the old object.
    explicit Jeep(orn2::world::IObjectTemplate* objectTemplate) : LoggedObject(objectTemplate, "jeep", nullptr) {
        m_cameras = {&m_camera};
    }
    // The counts are fixed and release() deletes nothing, because the jeep lives on the test's
    // stack.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // The cast picks the base that matches the id asked for; a caller casts the result back to
    // that interface, so handing out the other base would give it the wrong part of the object.
    // Other ids go on to LoggedObject.
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::world::IID_IPlayerControlObject) return static_cast<orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    const std::vector<orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    orn2::world::IPlayer* getPlayer() override { return occupant; }
    // Lets everyone in, even when someone already sits there, and puts the player into this
    // vehicle itself. That call is what makes the player's getVehicle() answer the jeep in the
    // table test below.
    bool enter(orn2::world::IPlayer* player, bool) override {
        occupant = player;
        player->setVehicle(this, 0);
        return true;
    }

    // Null until someone enters, and not cleared by the jeep. The table test reads it to tell
    // which object must be the player's vehicle.
    orn2::world::IPlayer* occupant = nullptr;

private:
    playertest::FakeCamera m_camera;
    std::vector<orn2::world::ICameraObject*> m_cameras;
};

// Finds the one jeep from anywhere, for the spawn point and for the use of a vehicle alike.
class JeepSearch final : public orn2::world::IVehicleSearch {
public:
    // Registers itself in the one static hook. The destructor sets the hook to null and does not
    // restore an earlier search, so two of these must not overlap.
    explicit JeepSearch(Jeep& jeep) : m_jeep(jeep) { orn2::world::VehicleFinder::search = this; }
    ~JeepSearch() override { orn2::world::VehicleFinder::search = nullptr; }
    // A copy that went away would clear the hook while the first search was still in use.
    JeepSearch(const JeepSearch&) = delete;
    JeepSearch& operator=(const JeepSearch&) = delete;
    // Place, range and the other arguments are ignored, and the out pointer is left untouched.
    orn2::world::IObject* findNearest(const Vec3&, float, int32_t, int32_t, orn2::world::IObject**) override {
        return &m_jeep;
    }
    // Reports the jeep as the free position and nothing as the occupied one, whether or not
    // somebody sits in it.
    orn2::world::IPlayerControlObject* findNearestPosition(const Vec3&, float, int32_t, bool,
                                                           orn2::world::IPlayerControlObject** occupied) override {
        if (occupied) *occupied = nullptr;
        return &m_jeep;
    }

private:
    Jeep& m_jeep;
};

// An item that notes who took it on or let it go, into which container.
class NotedItem final : public playertest::LoggedObject, public orn2::world::IItemObject {
public:
    explicit NotedItem(orn2::world::IObjectTemplate* objectTemplate) : LoggedObject(objectTemplate, "item", nullptr) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::world::IID_IItemObject) return static_cast<orn2::world::IItemObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    // Notes the carrier just as it was handed over, without asking whether it is a container, so a
    // test can see what the game passed on before any check by an item.
    bool attachTo(orn2::world::IPlayer* player, orn2::world::IObject* carrier) override {
        noted.push_back({"attach", player, carrier});
        return true;
    }
    bool detach(orn2::world::IPlayer* player, orn2::world::IObject* carrier) override {
        noted.push_back({"detach", player, carrier});
        return true;
    }
    void setOwnerId(int32_t) override {}
    int32_t getOwnerId() override { return -1; }
    void setItemType(int32_t) override {}
    int32_t getItemType() override { return 0; }
    bool enable() override { return false; }
    void disable() override {}
    int32_t getItemIndex() override { return -1; }
    bool isItem() override { return true; }

    // The pointers are only compared by address; the note owns neither the player nor the carrier.
    struct Note {
        std::string what;
        orn2::world::IPlayer* player;
        orn2::world::IObject* carrier;
    };
    // In the order of the calls, which the pick-up test relies on when it reads the notes by
    // index.
    std::vector<Note> noted;
};

// A container that accepts everything and keeps nothing: addItem() drops the object and the
// getters answer null. It is enough for a test that only compares the carrier's address.
class Carrier final : public playertest::LoggedObject, public orn2::world::IItemContainerObject {
public:
    explicit Carrier(orn2::world::IObjectTemplate* objectTemplate) : LoggedObject(objectTemplate, "carrier", nullptr) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::world::IID_IItemContainerObject) return static_cast<orn2::world::IItemContainerObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool isAddItemOk(orn2::world::IObject*, int32_t) override { return true; }
    void addItem(orn2::world::IObject*, int32_t) override {}
    orn2::world::IObject* getItem(int32_t) override { return nullptr; }
    orn2::world::IObject* removeItem(int32_t) override { return nullptr; }
    orn2::world::IObject* removeItemByObject(orn2::world::IObject*) override { return nullptr; }
    void setContainerValue(int32_t) override {}
    int32_t getContainerValue() override { return 0; }
};

// Adds real spawn groups, points and soldier making to the playing round, so that each test can
// use spawnWorld from its first line.
class PlayerSpawnerTest : public vdtest::PlayingRound {
protected:
    // The base builds the round first; spawning is then switched on for that round.
    void SetUp() override {
        PlayingRound::SetUp();
        enableSpawns();
    }
    // The newest soldier made, or null when there is none yet, so callers check it before use.
    vdtest::SpawnedSoldier* lastSoldier() {
        const auto& made = spawnWorld->soldiers->made;
        return made.empty() ? nullptr : made.back();
    }

    // A member of the fixture, so it outlives the jeep that each row of the table builds from it.
    playertest::ClassTemplate m_jeepTemplate{"jeep", orn2::world::CID_PlayerControlObjectTemplate};
};

// Every row starts from a human of team 1, dead and waiting with group 1 (one point at 10/0/10) and kit 0, in a
// playing team deathmatch round.
TEST_F(PlayerSpawnerTest, ASpawnRefusesOrPlacesTheSoldierAndForgetsTheGroupWhenItIsToBlame) {
    // The result and being alive are separate expectations, because a spawn that fails at the kit
    // returns false and still leaves a living soldier.
    struct Case {
        const char* name;
        // Runs after the defaults of the row are set and just before the spawn, so it can override
        // any of them.
        std::function<void(VDPlayer&)> arrange;
        bool result;
        bool alive;
        // 0 means the group was forgotten; any other value is the group asked for, kept for
        // another try.
        int32_t groupAfter;
        // The soldier's place and speed, when one was made.
        Vec3 at;
        Vec3 velocity;
        bool parachute;
    };
    // The point stands at height 0 and an ordinary spawn raises the soldier by 1.
    const Vec3 lifted(10.0f, 1.0f, 10.0f);
    // The lambdas reach game and spawnWorld through the fixture when they are called, so each row
    // works on what restart() has left and not on what was there when the table was built.
    const std::vector<Case> cases = {
        {"spawned, lifted", [&](VDPlayer&) {}, true, true, 0, lifted, Vec3(), false},
        {"human in pre-game", [&](VDPlayer&) { game->setGameStatus(GameServer::c_statusPreGame); }, false, false, 1,
         Vec3(), Vec3(), false},
        {"bot in pre-game",
         [&](VDPlayer& p) {
             game->setGameStatus(GameServer::c_statusPreGame);
             p.setAi(true);
         },
         true, true, 0, lifted, Vec3(), false},
        {"team kills at the limit",
         [&](VDPlayer& p) {
             // Three team kills against a limit of 3: reaching the limit is enough to be refused.
             // The next row has the same three kills with a limit of 0, which refuses nobody.
             game->setRule<&GameRules::nrOfTKToKick>(3.0f);
             p.setTotalTeamKills(3);
         },
         false, false, 1, Vec3(), Vec3(), false},
        {"no team-kill limit",
         [&](VDPlayer& p) {
             game->setRule<&GameRules::nrOfTKToKick>(0.0f);
             p.setTotalTeamKills(3);
         },
         true, true, 0, lifted, Vec3(), false},
        {"no team",
         [&](VDPlayer& p) {
             p.setTeam(0);
             // Set after the team, so the row starts with group 1 whatever a change of team does
             // to the choice.
             p.setSpawnGroup(1);
         },
         false, false, 1, Vec3(), Vec3(), false},
        {"a team beyond the two",
         [&](VDPlayer& p) {
             p.setTeam(5);
             p.setSpawnGroup(1);
         },
         false, false, 1, Vec3(), Vec3(), false},
        {"conquest without tickets",
         [&](VDPlayer&) {
             // Replaces the team deathmatch mode set by the loop. The same empty ticket count in
             // the next row, with that mode left in place, does not stop the spawn.
             game->setGamePlayMode(GPM_CQ);
             tickets(1).setTickets(0);
         },
         false, false, 1, Vec3(), Vec3(), false},
        {"deathmatch without tickets", [&](VDPlayer&) { tickets(1).setTickets(0); }, true, true, 0, lifted, Vec3(),
         false},
        {"a group of the other team", [&](VDPlayer& p) { p.setSpawnGroup(2); }, false, false, 0, Vec3(), Vec3(), false},
        {"a group that does not exist", [&](VDPlayer& p) { p.setSpawnGroup(40); }, false, false, 0, Vec3(), Vec3(),
         false},
        {"a group without points",
         [&](VDPlayer& p) {
             spawnWorld->spawns->setCurrentGroup(3);
             // The group belongs to the player's team, so the refusal can only come from the
             // missing point and not from the ownership.
             spawnWorld->group(3)->team = 1;
             p.setSpawnGroup(3);
         },
         false, false, 0, Vec3(), Vec3(), false},
        {"a control point of the other team hands the group out",
         [&](VDPlayer&) { addControlPoint(2, true, 0, 0).spawnGroup = 1; }, false, false, 0, Vec3(), Vec3(), false},
        {"a control point of the team hands the group out",
         [&](VDPlayer&) { addControlPoint(1, true, 0, 0).spawnGroup = 1; }, true, true, 0, lifted, Vec3(), false},
        {"at the camera without a local player", [&](VDPlayer&) { game->setSpawnAtCameraPosition(true); }, false, false,
         1, Vec3(), Vec3(), false},
        {"a skin without its template", [&](VDPlayer&) { game->setTeamSkin(1, "NoSuchSoldier"); }, false, false, 0,
         Vec3(), Vec3(), false},
        {"the soldier cannot be made", [&](VDPlayer&) { spawnWorld->soldiers->refuse = true; }, false, false, 0, Vec3(),
         Vec3(), false},
        // The soldier lives, without a kit and before the point's extras.
        {"no kit for the choice", [&](VDPlayer& p) { p.setKit(5); }, false, true, 1, Vec3(10.0f, 0.0f, 10.0f), Vec3(),
         false},
        {"a kit naming no template",
         [&](VDPlayer& p) {
             // Choice 6 is given a name here, unlike choice 5 above, but no template answers to
             // it. Both rows end alike: a living soldier at height 0, not lifted, and group 1
             // kept.
             game->setKit(1, 6, "NoSuchKit");
             p.setKit(6);
         },
         false, true, 1, Vec3(10.0f, 0.0f, 10.0f), Vec3(), false},
        // The soldier gets into the jeep where it stands.
        {"an enter-on-spawn point",
         [&](VDPlayer& p) {
             // The two flags are paratrooper and enter-on-spawn, in that order; the paratrooper
             // row below sets only the first.
             spawnWorld->addPoint(7, Vec3(30.0f, 0.0f, 30.0f), false, true);
             spawnWorld->group(7)->team = 1;
             p.setSpawnGroup(7);
         },
         true, true, 0, Vec3(30.0f, 0.0f, 30.0f), Vec3(), false},
        // As a real soldier is made: the rifle of his kit waits for the end of its draw.
        {"an enter-on-spawn point, the soldier's weapon still drawn",
         [&](VDPlayer& p) {
             spawnWorld->addPoint(7, Vec3(30.0f, 0.0f, 30.0f), false, true);
             spawnWorld->group(7)->team = 1;
             p.setSpawnGroup(7);
             // The hook gets at the soldier while performSpawn() is still running; after it
             // returns it would be too late to make the weapon unready. The cast is unchecked and
             // relies on the maker producing SpawnedSoldier objects.
             spawnWorld->soldiers->onMade = [](orn2::world::IObject& made) {
                 static_cast<vdtest::SpawnedSoldier&>(made).ready = false;
             };
         },
         true, true, 0, Vec3(30.0f, 0.0f, 30.0f), Vec3(), false},
        {"a paratrooper point",
         [&](VDPlayer& p) {
             // High above the ground: the soldier keeps the point's height of 80 without the lift
             // of 1, and falls at 3 with the parachute open.
             spawnWorld->addPoint(4, Vec3(50.0f, 80.0f, 50.0f), true);
             spawnWorld->group(4)->team = 1;
             p.setSpawnGroup(4);
         },
         true, true, 0, Vec3(50.0f, 80.0f, 50.0f), Vec3(0.0f, -3.0f, 0.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows change rules, tickets, groups and the soldier maker, so each one needs a fresh
        // round. The kit count of exactly 1 checked below also depends on it.
        restart();
        Jeep jeep(&m_jeepTemplate);
        // Declared after the jeep, so it goes first and the hook does not outlive the vehicle it
        // answers with.
        JeepSearch search(jeep);
        game->setGamePlayMode(GPM_TDM);
        VDPlayer* player = addWaitingPlayer(1);
        player->setKit(0);
        spawnWorld->soldiers->onMade = nullptr;
        c.arrange(*player);
        // Both counts are taken after the row's arrangement, so the differences below belong to
        // performSpawn() alone.
        const size_t madeBefore = spawnWorld->soldiers->made.size();
        const size_t loggedBefore = logged("spawnEvent").size();

        EXPECT_EQ(game->performSpawn(player), c.result);
        EXPECT_EQ(player->isAlive(), c.alive);
        EXPECT_EQ(player->getSpawnGroup(), c.groupAfter);
        // The event follows the soldier's life and not the returned result: the two kit rows
        // return false and still log one.
        EXPECT_EQ(logged("spawnEvent").size() - loggedBefore, c.alive ? 1u : 0u);
        if (!c.alive) {
            EXPECT_EQ(spawnWorld->soldiers->made.size(), madeBefore) << "no soldier without a spawn";
            continue;
        }
        vdtest::SpawnedSoldier* soldier = lastSoldier();
        ASSERT_NE(soldier, nullptr);
        // In the jeep rows the vehicle is the jeep while the default vehicle, checked below, stays
        // the soldier. The cast gives both branches of the choice one pointer type.
        EXPECT_EQ(player->getVehicle(), jeep.occupant ? static_cast<orn2::world::IObject*>(&jeep) : soldier);
        // The row's name decides whether the jeep must be taken, so a new enter-on-spawn row needs
        // this prefix and no other row may begin with it.
        EXPECT_EQ(jeep.occupant != nullptr, std::string(c.name).starts_with("an enter-on-spawn point"));
        EXPECT_EQ(player->getDefaultVehicle(), soldier);
        // The name is "player" followed by the soldier template's name, which the player also
        // remembers.
        EXPECT_EQ(soldier->getName(), "playerUSSoldier");
        EXPECT_EQ(player->getSoldierTemplateName(), "USSoldier");
        const Vec3 at = soldier->getPosition();
        EXPECT_FLOAT_EQ(at.x, c.at.x);
        EXPECT_FLOAT_EQ(at.y, c.at.y);
        EXPECT_FLOAT_EQ(at.z, c.at.z);
        // Only the vertical speed is compared here; the carrier test below covers the horizontal
        // one.
        EXPECT_FLOAT_EQ(soldier->body.velocity.y, c.velocity.y);
        EXPECT_EQ(soldier->parachute, c.parachute);
        // The kit rows are left out: they fail before the timers are reset.
        if (c.result) {
            EXPECT_EQ(player->getLastVehicleUseTime(), PlayerSpawner::c_longAgo);
            EXPECT_EQ(player->getRespawnCountdown(), PlayerSpawner::c_longAgo);
            EXPECT_EQ(spawnWorld->kits->made, 1);
            // The spawn height, before any lift.
            auto* armor = static_cast<orn2::world::IArmor*>(
                static_cast<orn2::IBase*>(soldier->getComponent(orn2::world::IID_IArmor, orn2::world::IID_IArmor)));
            ASSERT_NE(armor, nullptr);
            // A lifted soldier stands at 1 and has 0 here; the paratrooper has 80 and the soldier
            // at the jeep 0, both unlifted. Lifted rows are recognised by the height of 1 alone,
            // so an unlifted point in the table must not stand at that height.
            EXPECT_FLOAT_EQ(armor->getHighestPointSinceContact(), c.at.y == lifted.y ? 0.0f : c.at.y);
        }
    }
}

// A point on a moving carrier (its own root here) gives the lifted soldier the carrier's speed at the point.
TEST_F(PlayerSpawnerTest, ASoldierSpawnedOnACarrierMovesWithIt) {
    VDSpawnPoint* deck = spawnWorld->addPoint(6, Vec3(5.0f, 2.0f, 5.0f));
    testsupport::PhysicsNodeFake carrier;
    carrier.velocity = Vec3(4.0f, 0.0f, -2.0f);
    // The node stands in for the moving ship; it is borrowed from the test's stack and not owned
    // by the point.
    deck->m_physicsNode = &carrier;
    spawnWorld->group(6)->team = 1;
    VDPlayer* player = addWaitingPlayer(1);
    player->setSpawnGroup(6);

    EXPECT_TRUE(game->performSpawn(player));
    // The point belongs to the spawn world and outlives this function, so it must let go of the
    // local node before that is destroyed.
    deck->m_physicsNode = nullptr;
    vdtest::SpawnedSoldier* soldier = lastSoldier();
    ASSERT_NE(soldier, nullptr);
    // The point's height of 2 plus the lift of 1.
    EXPECT_FLOAT_EQ(soldier->getPosition().y, 3.0f);
    EXPECT_FLOAT_EQ(soldier->body.velocity.x, 4.0f);
    EXPECT_FLOAT_EQ(soldier->body.velocity.z, -2.0f);
}

// A client that asks again and again for a spawn whose soldier cannot be made (the object pool full, say) is told
// of in the log at most once a second, within the allowance its refusals share; the server's own bots every time.
TEST_F(PlayerSpawnerTest, ASoldierThatCannotBeMadeIsToldOnceASecondForAClient) {
    spawnWorld->soldiers->refuse = true;
    ClientEventBudget& budget = game->getEventBudget();
    VDPlayer* client = addWaitingPlayer(1);
    client->setNetwork(true);
    VDPlayer* bot = addWaitingPlayer(1);
    bot->setNetwork(false);
    bot->setAi(true);
    // Only the client gets a connection in the budget, started at the time of its first try; the
    // bot has none.
    budget.startConnection(client->getId(), 100.0);
    vdtest::LogCapture log({orn2::c_DTWarning});
    // Makes all its tries at one and the same time and returns the warnings captured so far in the
    // whole test, not just those of this call.
    const auto tries = [&](VDPlayer* player, double now, int count) {
        budget.setFrame(now, nullptr);
        for (int i = 0; i < count; ++i) {
            // A soldier that cannot be made costs the player its group, so without choosing it
            // again the later tries would not get as far as making one.
            player->setSpawnGroup(1);
            EXPECT_FALSE(game->performSpawn(player));
        }
        return log.count(orn2::c_DTWarning);
    };
    EXPECT_EQ(tries(client, 100.0, 4), 1u);
    EXPECT_EQ(tries(client, 100.5, 4), 1u) << "within the second";
    EXPECT_EQ(tries(client, 101.0, 4), 2u) << "a second later";
    // Two warnings from the client plus one for each of the bot's three tries, although all three
    // fall at the same moment.
    EXPECT_EQ(tries(bot, 101.0, 3), 5u) << "the server's own";
    // Makes sure that the counts above consist of this one message and no other warning.
    for (const std::string& text : log.texts(orn2::c_DTWarning)) EXPECT_EQ(text, "failed to spawn player");
    EXPECT_FALSE(client->isAlive());
}

// A respawn moves the living player's soldier to a point of its group, without a lift, and keeps the soldier; a
// dead player, one without a group and one asking for another team's group stay where they are.
TEST_F(PlayerSpawnerTest, ARespawnMovesTheLivingSoldier) {
    struct Case {
        const char* name;
        bool kill;
        int32_t group;
        bool result;
        int32_t groupAfter;
    };
    // A dead player keeps the group it asked for, while a living one that asks for the other
    // team's group loses it.
    const std::vector<Case> cases = {
        {"moved", false, 5, true, 0},
        {"dead", true, 5, false, 5},
        {"no group", false, 0, false, 0},
        {"the other team's group", false, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        spawnWorld->addPoint(5, Vec3(40.0f, 3.0f, 40.0f));
        spawnWorld->group(5)->team = 1;
        VDPlayer* player = addWaitingPlayer(1);
        // The first spawn uses group 1 and leaves the soldier at 10/1/10, where the refused rows
        // must still find it. The rest of the row needs that soldier, so a failure ends the test.
        ASSERT_TRUE(game->performSpawn(player));
        vdtest::SpawnedSoldier* soldier = lastSoldier();
        const size_t loggedBefore = logged("reSpawnEvent").size();
        // Only the player's state changes; the soldier object remains, so its place can still be
        // checked afterwards.
        if (c.kill) player->setAlive(false);
        // The first spawn has used up the player's group, so the row's own choice is set after it.
        player->setSpawnGroup(c.group);

        EXPECT_EQ(game->respawnPlayer(player), c.result);
        EXPECT_EQ(player->getSpawnGroup(), c.groupAfter);
        EXPECT_EQ(spawnWorld->soldiers->made.size(), 1u) << "the same soldier";
        EXPECT_EQ(logged("reSpawnEvent").size() - loggedBefore, c.result ? 1u : 0u);
        const Vec3 at = soldier->getPosition();
        EXPECT_FLOAT_EQ(at.x, c.result ? 40.0f : 10.0f);
        // The point's own height of 3 after a respawn; a refused soldier still has the 1 that the
        // first spawn's lift gave it.
        EXPECT_FLOAT_EQ(at.y, c.result ? 3.0f : 1.0f);
        if (c.result) {
            EXPECT_TRUE(player->isAlive());
        }
    }
    EXPECT_FALSE(game->respawnPlayer(nullptr));
}

// The game's own pick-up and drop hand the item the player and the carrier, whose container the item itself
// looks for; an object that is no item changes nothing.
TEST_F(PlayerSpawnerTest, ThePickUpAndDropOfTheGameGoThroughTheItem) {
    playertest::ClassTemplate plain{"plain", 37999};
    NotedItem item(&plain);
    Carrier carrier(&plain);
    // Neither an item nor a container, so it can be used below in either role.
    playertest::LoggedObject nothing(&plain, "nothing", nullptr);
    VDPlayer* player = addPlayer(1);
    game->handlePickup(&item, player, &carrier);
    game->handleDrop(&item, player, &carrier);
    // The carrier is no container, yet the item is still called: the game leaves that question to
    // the item.
    game->handlePickup(&item, player, &nothing);
    // The object is no item, so nobody is called and the notes stay at three.
    game->handlePickup(&nothing, player, &carrier);
    ASSERT_EQ(item.noted.size(), 3u);
    EXPECT_EQ(item.noted[0].what, "attach");
    EXPECT_EQ(item.noted[1].what, "detach");
    EXPECT_EQ(item.noted[2].what, "attach");
    for (const NotedItem::Note& note : item.noted) EXPECT_EQ(note.player, player);
    EXPECT_EQ(item.noted[0].carrier, &carrier);
    EXPECT_EQ(item.noted[1].carrier, &carrier);
    EXPECT_EQ(item.noted[2].carrier, &nothing);
}

// The game's player operations by id: the chosen group and the soldier template are stored, an unknown id is
// refused.
TEST_F(PlayerSpawnerTest, TheGamesPlayerOperationsByIdStoreTheirValues) {
    VDPlayer* player = addPlayer(1);
    game->setPlayerSpawnGroup(player, 3);
    // A different number from the one above, so a call without a player that still changed this
    // one would show in the next check.
    game->setPlayerSpawnGroup(nullptr, 4);
    EXPECT_EQ(player->getSpawnGroup(), 3);
    EXPECT_TRUE(game->spawnTemplateName(player->getId(), "Paratrooper"));
    EXPECT_EQ(player->getSoldierTemplateName(), "Paratrooper");
    EXPECT_FALSE(game->spawnTemplateName(77, "Paratrooper"));
}

// Only a connection's player is spawned by id: a bot's id has none.
TEST_F(PlayerSpawnerTest, SpawningByIdNeedsAConnection) {
    // Waiting with a group chosen, so the refusal is due to the missing connection and not to the
    // player's state.
    VDPlayer* bot = addWaitingPlayer(1);
    bot->setAi(true);
    EXPECT_FALSE(game->spawnPlayer(bot->getId()));
    EXPECT_FALSE(bot->isAlive());
    EXPECT_TRUE(spawnWorld->soldiers->made.empty());
}

}  // namespace
}  // namespace playerspawnertest
}  // namespace kesk::vd
