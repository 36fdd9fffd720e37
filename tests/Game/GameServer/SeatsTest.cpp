// Entering and leaving as the game server carries them out, watched by a joined client: what each player controls,
// which trees the world's global passes leave to their players, the events the clients get and the event log; the
// use of a vehicle; and a tick over a tree a player controls.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "Engine/World/Module.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/VehicleFinder.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/IdNetworkable.h"
#include "Game/GameServer/JoinedPlayers.h"
#include "Game/GameServer/VehicleFakes.h"
#include "Game/Players/PlayerFakes.h"
#include "support/ChatLines.h"
#include "support/PhysicsNodeFake.h"
#include "support/RestoreGlobal.h"

namespace seatstest {
namespace {

using namespace kesk;
namespace world = orn2::world;

using orn2::Vec3;
using vd::VDPlayer;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

using vdtest::FakeFinder;
using vdtest::FakePosition;
using vdtest::FakeSoldier;
using vdtest::IdNetworkable;
using vdtest::Jeep;
using vdtest::VehicleTemplate;

// A physics node the node manager lists, counting the steps it is given.
struct CountingNode final : testsupport::PhysicsNodeFake, world::PhysicsNodeListEntry {
    void update(float) override { ++steps; }
    int32_t steps = 0;
};

// What the AI is told.
struct RecordingAI final : world::IAIMain {
    RecordingAI() : saved(world::aiMain) { world::aiMain = this; }
    ~RecordingAI() override { world::aiMain = saved; }
    RecordingAI(const RecordingAI&) = delete;
    RecordingAI& operator=(const RecordingAI&) = delete;
    void objectMoved(orn2::IBase*) override {}
    void onBotVehicleChanged(int32_t id) override { heard.push_back("bot " + std::to_string(id)); }
    void onExitVehicle(orn2::IBase* ai) override { heard.push_back(ai ? "exit ai" : "exit none"); }
    world::IObject* getChosenVehicle(world::IPlayer*) override { return chosen; }
    void requestPositionForPlayer(world::IPlayer* human, world::IPlayer* bot) override {
        heard.push_back("room " + std::to_string(human->getId()) + " " + std::to_string(bot->getId()));
    }

    world::IAIMain* saved;
    world::IObject* chosen = nullptr;
    std::vector<std::string> heard;
};

class SeatsTest : public vdtest::JoinedPlayersTest {
protected:
    void SetUp() override {
        JoinedPlayersTest::SetUp();
        if (HasFatalFailure()) return;
        play();
        ASSERT_GE(join("watcher", 1), 0);
        hear();
    }
    void TearDown() override {
        moveEveryoneToTheirCameras();
        jeeps.clear();
        JoinedPlayersTest::TearDown();
    }

    Jeep& addJeep(bool gunnerSeat = false) {
        jeeps.push_back(std::make_unique<Jeep>(m_vehicleTemplate, m_soldierTemplate, m_seatTemplate, m_partTemplate,
                                               gunnerSeat, uint16_t(500 + 10 * jeeps.size())));
        return *jeeps.back();
    }
    // A player of no client, alive in the jeep's soldier as a spawn leaves it.
    VDPlayer* addActor(Jeep& jeep, int32_t team = 1) {
        VDPlayer* actor = m_game->createRemotePlayer("actor", team, m_nextActorId++, Vec3(), Vec3(), false);
        EXPECT_NE(actor, nullptr);
        actor->setNetwork(true);
        actor->setAlive(true);
        EXPECT_TRUE(enterVehicle(actor, &jeep.soldier, true, false));
        return actor;
    }
    // The game's entry, handed an object as the world has it.
    bool enterVehicle(VDPlayer* player, world::IObject* vehicle, bool isDefault, bool isFake) {
        return m_game->enterVehicle(player, vehicle, isDefault, isFake);
    }
    // Into the position, dead there, and out again; `bodyShown`: the body hidden inside is made visible first.
    bool leaveDead(VDPlayer* player, FakePosition& position, bool bodyShown) {
        enterVehicle(player, &position, false, false);
        if (bodyShown) player->getDefaultVehicle()->setFlags(0, world::disabled);
        player->setAlive(false);
        return m_game->exitVehicle(player, false);
    }
    // What the watcher heard since the last call, as text; a line sent last marks the end of it.
    std::vector<std::string> hear() {
        const std::string mark = "mark " + std::to_string(++m_marks);
        m_game->getChat().serverMessage(mark);
        Events received;
        client(0).runUntil(
            [&] {
                client(0).takeEvents(received);
                const auto texts = vdtest::chatTextsOf(received);
                return !texts.empty() && texts.back() == mark;
            },
            c_deadline);
        std::vector<std::string> heard;
        for (const auto& event : received) {
            if (event->getType() == vd::GESetVehicle) {
                const auto& e = static_cast<const vd::SetVehicleEvent&>(*event);
                heard.push_back("set " + std::to_string(e.m_playerId) + " " + std::to_string(e.m_networkId));
            } else if (event->getType() == vd::GESetDefaultVehicle) {
                const auto& e = static_cast<const vd::SetDefaultVehicleEvent&>(*event);
                heard.push_back("default " + std::to_string(e.m_playerId) + " " + std::to_string(e.m_networkId));
            } else if (event->getType() == vd::GEExitVehicle) {
                const auto& e = static_cast<const vd::ExitVehicleEvent&>(*event);
                heard.push_back("exit " + std::to_string(e.m_flag) + " " + std::to_string(e.m_playerId));
            }
        }
        return heard;
    }
    std::vector<std::string> logged() {
        std::vector<std::string> lines;
        for (const std::string& line : m_owner.events)
            if (line.rfind("enterVehicle ", 0) == 0 || line.rfind("exitVehicle ", 0) == 0) lines.push_back(line);
        m_owner.events.clear();
        return lines;
    }
    static std::string id(VDPlayer* player) { return std::to_string(player->getId()); }
    static uint16_t networkId(world::IObject* object) { return world::networkIdOf(object); }

    std::vector<std::unique_ptr<Jeep>> jeeps;
    VehicleTemplate m_vehicleTemplate{"jeep"};

private:
    playertest::ClassTemplate m_soldierTemplate{"soldier", world::CID_VDSoldierTemplate};
    playertest::ClassTemplate m_seatTemplate{"seat", world::CID_SeatObjectTemplate};
    playertest::ClassTemplate m_partTemplate{"part", 37999};
    int32_t m_nextActorId = 100;
    int32_t m_marks = 0;
};

// Each scenario starts from a fresh jeep and a player alive in its soldier; what the clients and the event log
// are told, and what the player controls after.
TEST_F(SeatsTest, EnteringAndLeavingTellTheClientsAndTheLog) {
    struct Case {
        const char* name;
        bool gunnerSeat;
        // Run after the spawn; returns what the last operation answered.
        std::function<bool(Jeep&, VDPlayer*)> act;
        bool answer;
        // With the player's id for %, and the network ids of the hull, the gunner's position and the camera by
        // name, as the clients and the log have them.
        std::vector<std::string> heard;
        std::vector<std::string> logged;
        std::function<void(Jeep&, VDPlayer*)> check;
    };
    // The spectator cameras of this world go without a network component; the dead player's is given one.
    IdNetworkable cameraId(700);
    const std::vector<Case> cases = {
        {"a wheel enters its position",
         false,
         [&](Jeep& j, VDPlayer* p) { return enterVehicle(p, &j.wheel, false, false); },
         true,
         {"set % hull"},
         {"enterVehicle % vehicle=jeep pco_id=0 is_default=0 is_fake=0"},
         [](Jeep& j, VDPlayer* p) {
             EXPECT_EQ(p->getVehicle(), &j.hull);
             EXPECT_EQ(p->getDefaultVehicle(), &j.soldier);
             EXPECT_TRUE(world::isObjectDeactivated(&j.hull));
             EXPECT_TRUE(world::isObjectDeactivated(&j.wheel));
             EXPECT_FALSE(world::isObjectDeactivated(&j.gunner)) << "the gunner's position is the gunner's";
             EXPECT_NE(j.soldier.m_flags & world::disabled, 0u) << "hidden inside";
         }},
        {"and out again",
         false,
         [&](Jeep& j, VDPlayer* p) {
             enterVehicle(p, &j.hull, false, false);
             return m_game->exitVehicle(p, false);
         },
         true,
         {"set % hull", "exit 0 %"},
         {"enterVehicle % vehicle=jeep pco_id=0 is_default=0 is_fake=0", "exitVehicle % vehicle=jeep is_fake=0"},
         [](Jeep& j, VDPlayer* p) {
             EXPECT_EQ(p->getVehicle(), &j.soldier);
             EXPECT_FALSE(world::isObjectDeactivated(&j.hull));
             EXPECT_FALSE(world::isObjectDeactivated(&j.wheel));
             EXPECT_TRUE(world::isObjectDeactivated(&j.soldier));
             EXPECT_EQ(j.soldier.m_flags & world::disabled, 0u);
         }},
        {"a part of no position",
         false,
         [&](Jeep&, VDPlayer* p) {
             playertest::LoggedObject crate(nullptr, "crate", nullptr);
             return enterVehicle(p, &crate, false, false);
         },
         false,
         {},
         {},
         [](Jeep& j, VDPlayer* p) { EXPECT_EQ(p->getVehicle(), &j.soldier); }},
        {"a taken seat refuses",
         false,
         [&](Jeep& j, VDPlayer* p) {
             j.gunner.occupant = m_world->players->getPlayers().front();
             const bool entered = enterVehicle(p, &j.gunner, false, false);
             j.gunner.occupant = nullptr;
             return entered;
         },
         false,
         {},
         {},
         [](Jeep& j, VDPlayer* p) {
             EXPECT_EQ(p->getVehicle(), &j.soldier);
             EXPECT_FALSE(world::isObjectDeactivated(&j.gunner));
         }},
        {"no network component: false, but seated",
         false,
         [&](Jeep& j, VDPlayer* p) {
             j.hull.carryNothing();
             return enterVehicle(p, &j.hull, false, false);
         },
         false,
         {},
         {"enterVehicle % vehicle=jeep pco_id=0 is_default=0 is_fake=0"},
         [](Jeep& j, VDPlayer* p) {
             EXPECT_EQ(p->getVehicle(), &j.hull);
             EXPECT_TRUE(world::isObjectDeactivated(&j.hull));
         }},
        {"a body left in the seat goes first",
         true,
         [&](Jeep& j, VDPlayer* p) {
             j.gunner.body = &j.wheel;
             return enterVehicle(p, &j.gunner, false, false);
         },
         true,
         {"set % gunner"},
         {"enterVehicle % vehicle=jeep pco_id=1 is_default=0 is_fake=0"},
         [](Jeep& j, VDPlayer* p) {
             EXPECT_TRUE(j.wheel.isKilled());
             EXPECT_EQ(p->getVehicle(), &j.gunner);
             EXPECT_EQ(j.soldier.m_flags & world::disabled, 0u) << "shown in the seat";
         }},
        {"dead with a seat part: the body stays seated",
         true,
         [&](Jeep& j, VDPlayer* p) { return leaveDead(p, j.gunner, false); },
         true,
         {"set % gunner", "exit 1 %"},
         {"enterVehicle % vehicle=jeep pco_id=1 is_default=0 is_fake=0"},
         [](Jeep& j, VDPlayer*) {
             EXPECT_EQ(j.gunner.occupant, nullptr) << "the position forgot its player";
             EXPECT_EQ(j.gunner.body, &j.soldier);
             EXPECT_FALSE(j.soldier.isKilled());
             EXPECT_FALSE(world::isObjectDeactivated(&j.hull));
         }},
        {"dead without a seat part: the hidden body goes",
         false,
         [&](Jeep& j, VDPlayer* p) { return leaveDead(p, j.gunner, false); },
         true,
         {"set % gunner", "exit 1 %"},
         {"enterVehicle % vehicle=jeep pco_id=1 is_default=0 is_fake=0"},
         [](Jeep& j, VDPlayer*) {
             EXPECT_EQ(j.gunner.occupant, nullptr);
             EXPECT_TRUE(j.soldier.isKilled());
         }},
        {"dead without a seat part, a body in sight stays",
         false,
         [&](Jeep& j, VDPlayer* p) { return leaveDead(p, j.gunner, true); },
         true,
         {"set % gunner", "exit 1 %"},
         {"enterVehicle % vehicle=jeep pco_id=1 is_default=0 is_fake=0"},
         [](Jeep& j, VDPlayer*) { EXPECT_FALSE(j.soldier.isKilled()); }},
        {"back to the vehicle it came from, as a fake entry",
         false,
         [&](Jeep& j, VDPlayer* p) {
             j.hull.setFlags(world::hasCollision, 0);
             j.hull.init();
             enterVehicle(p, &j.gunner, false, false);
             p->setReEntryId(static_cast<int32_t>(j.hull.m_id));
             return m_game->exitVehicle(p, false);
         },
         true,
         {"set % gunner", "exit 0 %", "set % hull"},
         {"enterVehicle % vehicle=jeep pco_id=1 is_default=0 is_fake=0", "exitVehicle % vehicle=jeep is_fake=0",
          "enterVehicle % vehicle=jeep pco_id=0 is_default=0 is_fake=1"},
         [](Jeep& j, VDPlayer* p) {
             EXPECT_EQ(p->getVehicle(), &j.hull);
             EXPECT_EQ(p->getReEntryId(), -1);
         }},
        {"a dead player's camera as its own object, unlogged",
         false,
         [&](Jeep&, VDPlayer* p) {
             p->setAlive(false);
             EXPECT_EQ(p->getFreeCamera()->m_networkable, nullptr);
             p->getFreeCamera()->m_networkable = &cameraId;
             return enterVehicle(p, p->getFreeCamera(), true, false);
         },
         true,
         {"default % cam"},
         {},
         [](Jeep&, VDPlayer* p) {
             EXPECT_EQ(p->getVehicle(), p->getFreeCamera());
             EXPECT_EQ(p->getDefaultVehicle(), p->getFreeCamera());
             p->getFreeCamera()->m_networkable = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jeep& jeep = addJeep(c.gunnerSeat);
        VDPlayer* actor = addActor(jeep);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(hear(), std::vector<std::string>{"default " + id(actor) + " " + std::to_string(networkId(&jeep.soldier))});
        EXPECT_EQ(logged(),
                  std::vector<std::string>{"enterVehicle " + id(actor) + " vehicle=soldier pco_id=0 is_default=1 is_fake=0"});
        EXPECT_TRUE(world::isObjectDeactivated(&jeep.soldier));
        EXPECT_TRUE(jeep.soldier.firstPerson.empty()) << "a network player has no first-person view here";

        EXPECT_EQ(c.act(jeep, actor), c.answer);
        const auto fill = [&](std::vector<std::string> lines) {
            for (std::string& line : lines) {
                for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%'))
                    line.replace(at, 1, id(actor));
                for (const auto& [name, object] : {std::pair<std::string, world::IObject*>{"hull", &jeep.hull},
                                                   {"gunner", &jeep.gunner},
                                                   {"cam", actor->getFreeCamera()}})
                    if (const size_t at = line.find(name); at != std::string::npos)
                        line.replace(at, name.size(), std::to_string(networkId(object)));
            }
            return lines;
        };
        EXPECT_EQ(hear(), fill(c.heard));
        EXPECT_EQ(logged(), fill(c.logged));
        c.check(jeep, actor);
    }
}

// The machine's own player sees through its soldier's eyes; bots and humans on an AI level are told to the AI.
TEST_F(SeatsTest, TheLocalSoldierAndTheAIAreToldOfTheMoves) {
    Jeep& jeep = addJeep();
    VDPlayer* local = m_game->createRemotePlayer("local", 1, 90, Vec3(), Vec3(), false);
    ASSERT_NE(local, nullptr);
    local->setAlive(true);
    ASSERT_TRUE(enterVehicle(local, &jeep.soldier, true, false));
    EXPECT_EQ(jeep.soldier.firstPerson, std::vector<bool>{true});

    RecordingAI ai;
    m_game->setAiLevel(true);
    Jeep& other = addJeep();
    VDPlayer* bot = addActor(other);
    bot->setAi(true);
    ASSERT_TRUE(enterVehicle(bot, &other.hull, false, false));
    ASSERT_TRUE(m_game->exitVehicle(bot, false));
    ASSERT_TRUE(enterVehicle(local, &jeep.hull, false, false));
    ASSERT_TRUE(m_game->exitVehicle(local, false));
    EXPECT_EQ(ai.heard, (std::vector<std::string>{"bot " + id(bot), "bot " + id(bot), "exit none"}));
}

// The use control: out when the position lets its occupant out, on foot into what the finder offers; a second use
// within the second is ignored, whoever asks.
TEST_F(SeatsTest, UseLeavesOrEntersAtMostOnceASecond) {
    struct Case {
        const char* name;
        bool seated;           // in the jeep's hull rather than on foot
        float sinceLastUse;    // seconds
        int32_t vehicleTeam;   // -1: the occupants'
        bool soldierTemplate;  // the hull's template is a soldier's, which is no vehicle to get out of
        bool entered;          // in the hull after
        bool used;             // the last use time is now
    };
    const std::vector<Case> cases = {
        {"on foot, 0.99 s after a use", false, 0.99f, -1, false, false, false},
        {"on foot, 1.0 s after a use", false, 1.0f, -1, false, true, true},
        {"on foot, a vehicle of no team", false, 5.0f, 0, false, true, true},
        {"on foot, an enemy vehicle", false, 5.0f, 2, false, false, false},
        {"seated, 0.99 s after a use", true, 0.99f, -1, false, true, false},
        {"seated, 1.0 s after a use", true, 1.0f, -1, false, false, true},
        {"seated in what is no vehicle", true, 5.0f, -1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFinder finder;
        Jeep& jeep = addJeep();
        VDPlayer* actor = addActor(jeep);
        finder.free = &jeep.hull;
        jeep.hull.team = c.vehicleTeam;
        playertest::ClassTemplate soldierLike{"soldierLike", world::CID_VDSoldierTemplate};
        if (c.soldierTemplate) jeep.hull.m_template = &soldierLike;
        if (c.seated) {
            ASSERT_TRUE(enterVehicle(actor, &jeep.hull, false, false));
        }
        const auto now = static_cast<float>(m_game->getRoundFlow().getRoundTime());
        actor->setLastVehicleUseTime(now - c.sinceLastUse);
        m_game->getSeats().useVehicle(actor, false);
        EXPECT_EQ(actor->getVehicle() == &jeep.hull, c.entered);
        EXPECT_EQ(actor->getLastVehicleUseTime() == now, c.used);
        jeep.hull.m_template = &m_vehicleTemplate;
    }
}

// A soldier getting out takes the vehicle's speed, times the share its template gives; the finder is asked as a
// human asks, and a bot as bots do; a bot in the only position a human wants is asked to make room.
TEST_F(SeatsTest, UseGivesTheSpeedAndAsksTheFinderAndTheBots) {
    FakeFinder finder;
    RecordingAI ai;
    Jeep& jeep = addJeep();
    VDPlayer* human = addActor(jeep);
    testsupport::PhysicsNodeFake hullNode, soldierNode;
    hullNode.velocity = Vec3(10, 0, 4);
    jeep.hull.give(hullNode);
    jeep.soldier.give(soldierNode);
    m_vehicleTemplate.settings->m_exitSpeedMod = 0.5f;
    ASSERT_TRUE(enterVehicle(human, &jeep.hull, false, false));
    m_game->getSeats().useVehicle(human, false);
    EXPECT_EQ(human->getVehicle(), &jeep.soldier);
    EXPECT_EQ(soldierNode.velocity, Vec3(5, 0, 2));
    m_vehicleTemplate.settings->m_exitSpeedMod = 1.0f;

    // Not ready for action: nothing is looked for.
    human->setLastVehicleUseTime(-10.0f);
    jeep.soldier.ready = false;
    m_game->getSeats().useVehicle(human, false);
    EXPECT_TRUE(finder.asked.empty());
    jeep.soldier.ready = true;

    m_game->setAiLevel(true);
    Jeep& botJeep = addJeep();
    VDPlayer* bot = addActor(botJeep);
    bot->setAi(true);
    ai.chosen = &botJeep.wheel;
    finder.free = &botJeep.hull;
    m_game->getSeats().useVehicle(bot, false);
    EXPECT_EQ(bot->getVehicle(), &botJeep.hull) << "the chosen one, by its part";
    ASSERT_TRUE(m_game->exitVehicle(bot, false));
    bot->setLastVehicleUseTime(-10.0f);
    m_game->getSeats().useVehicle(bot, true);
    EXPECT_EQ(bot->getVehicle(), &botJeep.hull);
    EXPECT_EQ(finder.asked, (std::vector<std::string>{"enterable 15", "15"}));

    // The human finds only the bot's seat taken.
    finder.asked.clear();
    finder.free = nullptr;
    finder.occupied = &botJeep.hull;
    ai.heard.clear();
    human->setLastVehicleUseTime(-10.0f);
    m_game->getSeats().useVehicle(human, false);
    EXPECT_EQ(finder.asked, std::vector<std::string>{"3 reach +"});
    EXPECT_EQ(ai.heard, std::vector<std::string>{"room " + id(human) + " " + id(bot)});
    EXPECT_EQ(human->getVehicle(), &jeep.soldier);
}

// A destroyed vehicle takes the players seated in it with it, but not one who came in for a moment and goes back
// to where it was; each dead player leaves for its camera, its body going with the vehicle that hid it.
TEST_F(SeatsTest, DestroyingAVehicleKillsThoseSeatedButNotThoseGoingBack) {
    Jeep& jeep = addJeep();
    Jeep& other = addJeep();
    VDPlayer* driver = addActor(jeep);
    VDPlayer* visitor = addActor(other);
    ASSERT_TRUE(enterVehicle(driver, &jeep.hull, false, false));
    ASSERT_TRUE(enterVehicle(visitor, &jeep.gunner, false, false));
    visitor->setReEntryId(static_cast<int32_t>(other.hull.m_id));
    hear();

    EXPECT_TRUE(m_game->destroyObject(&jeep.hull));
    EXPECT_FALSE(driver->isAlive());
    EXPECT_EQ(driver->getVehicle(), driver->getFreeCamera());
    EXPECT_TRUE(jeep.soldier.isKilled()) << "hidden in the hull";
    EXPECT_TRUE(jeep.hull.isKilled());
    EXPECT_TRUE(visitor->isAlive());
    EXPECT_EQ(visitor->getVehicle(), &jeep.gunner);
    EXPECT_FALSE(m_game->destroyObject(&jeep.hull)) << "once";
    EXPECT_EQ(hear(), std::vector<std::string>{"exit 1 " + id(driver)});
}

// Making an object a player's default vehicle tells the clients, without an entry or an exit; an object no client
// can be told of, or no player, changes nothing.
TEST_F(SeatsTest, SettingTheDefaultVehicleTellsTheClients) {
    Jeep& jeep = addJeep();
    VDPlayer* actor = addActor(jeep);
    hear();
    logged();
    EXPECT_FALSE(m_game->getSeats().setPlayerDefaultVehicle(actor, &jeep.wheel));
    EXPECT_FALSE(m_game->getSeats().setPlayerDefaultVehicle(nullptr, &jeep.hull));
    EXPECT_EQ(actor->getDefaultVehicle(), &jeep.soldier);
    EXPECT_TRUE(hear().empty());

    EXPECT_TRUE(m_game->getSeats().setPlayerDefaultVehicle(actor, &jeep.hull));
    EXPECT_EQ(actor->getDefaultVehicle(), &jeep.hull);
    EXPECT_EQ(actor->getVehicle(), &jeep.soldier) << "it sits where it sat";
    EXPECT_EQ(hear(), std::vector<std::string>{"default " + id(actor) + " " + std::to_string(networkId(&jeep.hull))});
    EXPECT_TRUE(logged().empty());
}

// Shutting down lets every player go of what it controls.
TEST_F(SeatsTest, DetachingThePlayersLeavesEveryoneInNothing) {
    Jeep& jeep = addJeep();
    VDPlayer* driver = addActor(jeep);
    ASSERT_TRUE(enterVehicle(driver, &jeep.hull, false, false));
    EXPECT_TRUE(m_game->detachPlayersFromVehicles());
    for (world::IPlayer* listed : m_world->players->getPlayers()) EXPECT_EQ(listed->getVehicle(), nullptr);
}

// A tree a player controls is left out of the global object update and the global physics pass, and moved once a
// tick by its player's steps; the nested position stays with the global passes. Left again, the tree is the global
// passes' once more.
TEST_F(SeatsTest, ATickMovesAControlledTreeOnlyThroughItsPlayer) {
    auto* nodes = static_cast<world::IPhysicsNodeManager*>(
        orn2::createObject<world::PhysicsNodeManager>(world::IID_IPhysicsNodeManager, 0));
    const std::unique_ptr<world::IPhysicsNodeManager, void (*)(world::IPhysicsNodeManager*)> ownNodes(
        nodes, [](world::IPhysicsNodeManager* manager) { manager->release(); });
    vdtest::RestoreGlobal<world::IPhysicsNodeManager*> keepNodes{world::physicsNodeManager};
    world::physicsNodeManager = nodes;
    Jeep& jeep = addJeep();
    VDPlayer* actor = addActor(jeep);
    CountingNode hullNode, gunnerNode;
    jeep.hull.give(hullNode);
    jeep.gunner.give(gunnerNode);
    nodes->addNode(&hullNode);
    nodes->addNode(&gunnerNode);
    for (FakePosition* part : {&jeep.hull, &jeep.gunner}) part->setFlags(world::hasUpdate, 0);
    ASSERT_TRUE(enterVehicle(actor, &jeep.hull, false, false));

    m_game->simulateFrame(1.0f / 30.0f);
    EXPECT_EQ(jeep.hull.updates, 1) << "by its player only";
    EXPECT_EQ(hullNode.steps, 1);
    EXPECT_EQ(jeep.gunner.updates, 1) << "by the global update only";
    EXPECT_EQ(gunnerNode.steps, 1);

    ASSERT_TRUE(m_game->exitVehicle(actor, false));
    m_game->simulateFrame(1.0f / 30.0f);
    EXPECT_EQ(jeep.hull.updates, 2);
    EXPECT_EQ(hullNode.steps, 2);
    jeep.hull.m_physicsNode = nullptr;
    jeep.gunner.m_physicsNode = nullptr;
}

}  // namespace
}  // namespace seatstest
