// Items changing hands as the round sees it: flags and kits logged and told to the admitted clients, the nearest
// kit lying in reach, a soldier's kit change, and a carried flag let go of at its carrier's death and at a
// capture-the-flag restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IRoundReset.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/SimpleObjectFakes.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/GameTemplateTypes.h"
#include "Game/GameServer/JoinedPlayers.h"
#include "Game/GameServer/PickupRules.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/Players/PlayerFakes.h"
#include "support/HostedLevel.h"
#include "support/LogCapture.h"

namespace kesk::vd {
namespace pickuprulestest {
namespace {

namespace world = orn2::world;
using orn2::Vec3;
using Events = std::vector<std::unique_ptr<GameEvent>>;

// An item's networkable: its network id, and the player that steers it on the clients.
class ItemNetworkable final : public world::NetworkableBase, public world::NetworkableObjectBase {
public:
    explicit ItemNetworkable(uint16_t id) { setNetworkId(id); }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::IID_IBase || iid == world::IID_INetworkable) return static_cast<world::NetworkableBase*>(this);
        if (iid == world::IID_INetworkableObject) return static_cast<world::INetworkableObject*>(this);
        return nullptr;
    }
    bool init(world::IObject*) override { return true; }
    bool write(orn2::io::BitStream&, world::StateBuffer*, uint32_t, int32_t, bool) override { return true; }
    void read(orn2::io::BitStream&, float, bool, world::StateBuffer*, bool) override {}
    void predict(float) override {}
};

// A vehicle's position: leaving it puts the player back in its own object.
class Jeep final : public playertest::LoggedObject, public world::IPlayerControlObject {
public:
    explicit Jeep(world::IObjectTemplate* objectTemplate) : LoggedObject(objectTemplate, "jeep", nullptr) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObject) return static_cast<world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    world::IPlayer* getPlayer() override { return occupant; }
    const std::vector<world::ICameraObject*>& getCameras() override { return m_cameras; }
    bool exit(bool) override {
        if (!occupant) return false;
        occupant->setVehicle(occupant->getDefaultVehicle(), 0);
        occupant = nullptr;
        return true;
    }

    world::IPlayer* occupant = nullptr;

private:
    playertest::FakeCamera m_camera;
    std::vector<world::ICameraObject*> m_cameras{&m_camera};
};

// An item of any class that goes into slot 7 of its carrier, noting each attach and detach with the player's id,
// the carrier, and whether the player sat in a jeep then. Network id 0: no networkable.
class HeldItem final : public playertest::LoggedObject, public world::IItemObject {
public:
    HeldItem(world::IObjectTemplate* objectTemplate, uint16_t networkId)
        : LoggedObject(objectTemplate, "item", nullptr), networkable(networkId) {
        if (networkId != 0) m_networkable = static_cast<world::NetworkableBase*>(&networkable);
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IItemObject) return static_cast<world::IItemObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool attachTo(world::IPlayer* player, world::IObject* carrier) override {
        note("attach", player, carrier);
        if (auto* slots = orn2::queryAs<world::IItemContainerObject>(carrier, world::IID_IItemContainerObject))
            slots->addItem(this, 7);
        return true;
    }
    bool detach(world::IPlayer* player, world::IObject* carrier) override {
        note("detach", player, carrier);
        if (auto* slots = orn2::queryAs<world::IItemContainerObject>(carrier, world::IID_IItemContainerObject))
            slots->removeItemByObject(this);
        return true;
    }
    void setOwnerId(int32_t) override {}
    int32_t getOwnerId() override { return -1; }
    void setItemType(int32_t) override {}
    int32_t getItemType() override { return 0; }
    bool enable() override { return false; }
    void disable() override {}
    int32_t getItemIndex() override { return 7; }
    bool isItem() override { return true; }

    ItemNetworkable networkable;
    std::vector<std::string> notes;

private:
    void note(const char* what, world::IPlayer* player, world::IObject* carrier) {
        auto* logged = dynamic_cast<playertest::LoggedObject*>(carrier);
        const bool inJeep = player && dynamic_cast<Jeep*>(player->getVehicle());
        notes.push_back(std::string(what) + " " + (player ? std::to_string(player->getId()) : "-") + " " +
                        (logged ? logged->tag : "?") + (inJeep ? " in the jeep" : ""));
    }
};

// A soldier as the pick-ups reach it: a position its player sits in, slots for items, the id of its kit, and a
// count of its item-selection refreshes.
class PackSoldier final : public playertest::LoggedObject,
                          public world::IPlayerControlObject,
                          public world::IItemContainerObject,
                          public world::IGameSoldier {
public:
    PackSoldier(world::IObjectTemplate* objectTemplate, const std::string& name)
        : LoggedObject(objectTemplate, name, nullptr) {}
    const std::vector<world::ICameraObject*>& getCameras() override { return m_cameras; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObject) return static_cast<world::IPlayerControlObject*>(this);
        if (iid == world::IID_IItemContainerObject) return static_cast<world::IItemContainerObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    world::IPlayer* getPlayer() override { return occupant; }
    bool isAddItemOk(world::IObject*, int32_t) override { return true; }
    void addItem(world::IObject* item, int32_t slot) override {
        if (slot > 0 && slot < 8) slots[slot] = item;
    }
    world::IObject* getItem(int32_t slot) override { return slot > 0 && slot < 8 ? slots[slot] : nullptr; }
    world::IObject* removeItem(int32_t) override { return nullptr; }
    world::IObject* removeItemByObject(world::IObject* item) override {
        for (world::IObject*& held : slots)
            if (held == item) held = nullptr;
        return item;
    }
    void setContainerValue(int32_t) override {}
    int32_t getContainerValue() override { return 0; }
    int32_t getKitObjectId() override { return kitId; }
    void refreshItemSelection() override { ++refreshes; }

    world::IPlayer* occupant = nullptr;
    world::IObject* slots[8] = {};
    int32_t kitId = -1;
    int32_t refreshes = 0;

private:
    playertest::FakeCamera m_camera;
    std::vector<world::ICameraObject*> m_cameras{&m_camera};
};

// A template of a class that also answers its class as the restart asks for it.
class KindTemplate final : public playertest::ClassTemplate {
public:
    using ClassTemplate::ClassTemplate;
    world::IObjectTemplate* queryClass(uint32_t classId) override { return classId == getClassId() ? this : nullptr; }
};

// A supply depot or object spawner that counts its restart resets.
class ResetCounter final : public playertest::LoggedObject, public world::IRoundReset {
public:
    ResetCounter(world::IObjectTemplate* objectTemplate, const char* name) : LoggedObject(objectTemplate, name, nullptr) {}
    void resetForRestart() override { ++resets; }
    int32_t resets = 0;
};

// ---- the pick-up and drop told to real clients

class PickupClientsTest : public vdtest::JoinedPlayersTest {
protected:
    void SetUp() override {
        JoinedPlayersTest::SetUp();
        if (HasFatalFailure()) return;
        admitted = join("able", 1);
        ASSERT_GE(admitted, 0);
        m_waiting = std::make_unique<vdtest::GameTestClient>();
        ASSERT_NE(connect(*m_waiting), nullptr) << "connected, never joined";
    }
    void TearDown() override {
        m_waiting.reset();
        JoinedPlayersTest::TearDown();
    }
    // The flag and pick-up events each client heard before a marker every connection is sent last.
    std::vector<std::string> heardBy(vdtest::GameTestClient& receiver) {
        m_game->sendSimulationEvent(-1, true);
        Events received;
        std::vector<std::string> heard;
        const bool marked = receiver.runUntil(
            [&] {
                receiver.takeEvents(received);
                for (const auto& event : received)
                    if (event->getType() == GESimulation) return true;
                return false;
            },
            c_deadline);
        EXPECT_TRUE(marked);
        for (const auto& event : received) {
            if (event->getType() == GEFlagHolder) {
                const auto& flag = static_cast<const FlagHolderEvent&>(*event);
                heard.push_back("flag " + std::to_string(flag.m_pickedUp) + " " + std::to_string(flag.m_playerId));
            } else if (event->getType() == GEHandlePickup) {
                const auto& kit = static_cast<const HandlePickupEvent&>(*event);
                heard.push_back("kit " + std::to_string(kit.m_playerId) + " " + std::to_string(kit.m_itemNetworkId));
            }
        }
        return heard;
    }

    int32_t admitted = -1;
    std::unique_ptr<vdtest::GameTestClient> m_waiting;
};

// By the item's class: a flag is logged at its pick-up and both its pick-up and drop are told; a kit is logged
// with its template's name and told by its network id (not at all without one); a hand weapon only changes hands.
// Only the admitted connection hears anything, and a closed event log only loses the entries. Every drop leaves
// the item steered by nobody.
TEST_F(PickupClientsTest, FlagsAndKitsAreLoggedAndToldToTheAdmittedClientsOnly) {
    struct Case {
        const char* name;
        uint32_t classId;
        uint16_t networkId;
        int32_t player;
        std::vector<std::string> logged;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"flag", world::CID_FlagTemplate, 40, 5, {"pickupFlag 5"}, {"flag 1 5", "flag 0 5"}},
        {"kit", world::CID_KitTemplate, 600, 3, {"pickupKit 3 kit=kit"}, {"kit 3 600"}},
        {"kit without a networkable", world::CID_KitTemplate, 0, 3, {"pickupKit 3 kit=kit without a networkable"}, {}},
        {"hand weapon", world::CID_HandFireArmsTemplate, 41, 3, {}, {}},
    };
    VDPlayer* three = m_game->createRemotePlayer("three", 1, 3, Vec3(), Vec3(), false);
    VDPlayer* five = m_game->createRemotePlayer("five", 2, 5, Vec3(), Vec3(), false);
    ASSERT_TRUE(three && five);
    playertest::ClassTemplate soldierTemplate("soldier", world::CID_VDSoldierTemplate);
    for (const bool logOpen : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (logOpen ? "" : ", no event log"));
            m_owner.eventLogOpen = logOpen;
            m_owner.events.clear();
            playertest::ClassTemplate itemTemplate(c.name, c.classId);
            HeldItem item(&itemTemplate, c.networkId);
            PackSoldier carrier(&soldierTemplate, "carrier");
            VDPlayer* holder = c.player == 5 ? five : three;

            m_game->handlePickup(&item, holder, &carrier);
            EXPECT_EQ(carrier.getItem(7), &item);
            item.networkable.setControllingPlayer(c.player);
            m_game->handleDrop(&item, holder, &carrier);
            EXPECT_EQ(carrier.getItem(7), nullptr);
            if (c.networkId != 0) {
                EXPECT_EQ(item.networkable.getControllingPlayer(), -1);
            }
            const std::string id = std::to_string(c.player);
            EXPECT_EQ(item.notes, (std::vector<std::string>{"attach " + id + " carrier", "detach " + id + " carrier"}));

            EXPECT_EQ(m_owner.events, logOpen ? c.logged : std::vector<std::string>{});
            EXPECT_EQ(heardBy(client(0)), c.heard);
            EXPECT_EQ(heardBy(*m_waiting), std::vector<std::string>{});
        }
}

// The world's objects reach the same pick-up and drop through the game's holder.
TEST_F(PickupClientsTest, FlagsReachThePickUpThroughTheWorldsGame) {
    VDPlayer* five = m_game->createRemotePlayer("five", 2, 5, Vec3(), Vec3(), false);
    ASSERT_NE(five, nullptr);
    playertest::ClassTemplate flagTemplate("flag", world::CID_FlagTemplate);
    playertest::ClassTemplate soldierTemplate("soldier", world::CID_VDSoldierTemplate);
    HeldItem flag(&flagTemplate, 40);
    PackSoldier carrier(&soldierTemplate, "carrier");
    ASSERT_NE(world::simpleObjectGame, nullptr);
    world::simpleObjectGame->handlePickup(&flag, five, &carrier);
    world::simpleObjectGame->handleDrop(&flag, five, &carrier);
    EXPECT_EQ(flag.notes, (std::vector<std::string>{"attach 5 carrier", "detach 5 carrier"}));
    EXPECT_EQ(heardBy(client(0)), (std::vector<std::string>{"flag 1 5", "flag 0 5"}));
}

// ---- the nearest kit

class NearestKitTest : public vdtest::PlayingRound {};

// The least squared distance wins; of two at one distance the one listed first; other items, kits that lost
// deleteWhenKilled and kits farther than the far-away distance are never chosen.
TEST_F(NearestKitTest, TheNearestKitLyingFreeIsFound) {
    playertest::ClassTemplate kitTemplate("kit", world::CID_KitTemplate);
    playertest::ClassTemplate weaponTemplate("weapon", world::CID_HandFireArmsTemplate);
    struct Case {
        const char* name;
        std::vector<Vec3> kits;
        std::vector<bool> lyingFree;  // deleteWhenKilled
        bool weaponNearest;
        int32_t found;  // index into kits, -1 none
    };
    const Case cases[] = {
        {"squared distances 0.5 and 0.2", {Vec3(0.5f, 0, 0.5f), Vec3(0.2f, 0, 0.4f)}, {true, true}, false, 1},
        {"a tie", {Vec3(0.3f, 0, 0), Vec3(0, 0, 0.3f)}, {true, true}, false, 0},
        {"only another item", {}, {}, true, -1},
        {"a kit that lost deleteWhenKilled", {Vec3(0.1f, 0, 0)}, {false}, false, -1},
        {"far away", {Vec3(400.0f, 0, 0)}, {true}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<playertest::LoggedObject>> made;
        playertest::LoggedObject weapon(&weaponTemplate, "weapon", nullptr);
        weapon.setFlags(world::deleteWhenKilled, 0);
        weapon.setPosition(Vec3(10.0f, 0.0f, 10.01f));
        std::vector<world::IObject*> inRadius;
        if (c.weaponNearest) inRadius.push_back(&weapon);
        for (size_t i = 0; i < c.kits.size(); ++i) {
            made.push_back(std::make_unique<playertest::LoggedObject>(&kitTemplate, "kit", nullptr));
            made.back()->setPosition(Vec3(10.0f + c.kits[i].x, c.kits[i].y, 10.0f + c.kits[i].z));
            const uint32_t lyingFree = world::deleteWhenKilled;
            made.back()->setFlags(c.lyingFree[i] ? lyingFree : 0u, c.lyingFree[i] ? 0u : lyingFree);
            inRadius.push_back(made.back().get());
        }
        worldtest::FakeCuller::sphereAnswer = inRadius;
        world::IObject* found = PickupRules::findNearestKit(Vec3(10.0f, 0.0f, 10.0f), 1.1f);
        EXPECT_EQ(found, c.found < 0 ? nullptr : made[static_cast<size_t>(c.found)].get());
        EXPECT_TRUE(worldtest::FakeCuller::sphereAnswer.empty()) << "the radius query ran";
    }
}

// The shipped sample level's kit as the real object grid holds it: one placed by the settings' start-up script as
// the level loads (in the static culler) and one made once the round runs (in a quad tree) are each found lying
// where they were put. The grid's sphere query searches colliding objects only, so a kit template without
// collision could never be picked up.
bool findsTheShippedKitsWhereTheyLie(GameServer& server) {
    struct Case {
        const char* name;
        Vec3 at;
        bool madeAtRunTime;
    };
    const Case cases[] = {
        {"placed as the level loads", Vec3(200.0f, 37.5f, 200.0f), false},
        {"made while the round runs", Vec3(210.0f, 37.5f, 200.0f), true},
    };
    bool held = true;
    for (const Case& c : cases) {
        if (c.madeAtRunTime && !server.spawnObjectAt("sample_assault", c.at, Vec3())) {
            std::cerr << c.name << ": the kit was not made\n";
            held = false;
            continue;
        }
        world::objectManager->updateCullers();
        world::IObject* found = PickupRules::findNearestKit(c.at, PickupRules::c_kitPickupReach);
        if (!found || !found->m_template || found->m_template->getName() != "sample_assault" ||
            orn2::distance(found->getPosition(), c.at) > 0.01f) {
            std::cerr << c.name << ": no kit of sample_assault found where it lies\n";
            held = false;
        }
    }
    return held;
}

TEST(SampleLevelKitsTest, TheShippedKitIsFoundWhereItLies) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedlevel::hostAndCheck(
                    "sample", "GPM_CQ", {{}, "game.spawnObjectAt sample_assault 200/37.5/200 0/0/0\n"},
                    [](kesk::vd::Setup& setup) { return findsTheShippedKitsWhereTheyLie(*setup.getGameServer()); }),
                ::testing::ExitedWithCode(0), hostedlevel::c_answered);
}

// ---- the kit change, the carrier's death and the restart

class KitChangeTest : public vdtest::PlayingRound {
protected:
    void SetUp() override {
        PlayingRound::SetUp();
        // Kits are bundles, whose parts hang on physics nodes.
        physics = std::make_unique<worldtest::ScopedPhysicsFakes>();
        EXPECT_TRUE(vdtest::installGameTemplateTypes());
        ASSERT_NE(world::objectTemplateManager->createTemplateByTypeName("Item", "Rifle"), nullptr);
        for (const char* name : {"Assault", "Medic", "Hollow"}) {
            auto* kit = dynamic_cast<world::BundleTemplate*>(
                world::objectTemplateManager->createTemplateByTypeName("Kit", name));
            ASSERT_NE(kit, nullptr) << name;
            // The hollow kit has no children: broken kit data.
            if (std::string(name) != "Hollow") kit->addTemplate("Rifle");
        }
        for (int32_t team : {1, 2}) {
            game->setKit(team, 1, "Assault");
            game->setKit(team, 3, "Medic");
            game->setKit(team, 4, "Hollow");
            game->setKit(team, 5, "Nowhere");
        }
    }
    void TearDown() override {
        soldiers.clear();
        PlayingRound::TearDown();
        physics.reset();
    }
    // Alive in a soldier of its own.
    VDPlayer* soldierPlayer(int32_t team, PackSoldier** soldierOut) {
        VDPlayer* player = addPlayer(team);
        soldiers.push_back(std::make_unique<PackSoldier>(&m_soldierTemplate, "soldier"));
        PackSoldier& soldier = *soldiers.back();
        player->setVehicle(&soldier, 0);
        player->setDefaultVehicle(&soldier);
        player->setAlive(true);
        soldier.occupant = player;
        *soldierOut = &soldier;
        return player;
    }
    world::IObject* kitNamed(const char* name) {
        return game->getPickupRules().makeKit(world::objectTemplateManager->getTemplate(name), Vec3(), Vec3());
    }

    playertest::ClassTemplate m_soldierTemplate{"soldier", world::CID_VDSoldierTemplate};
    playertest::ClassTemplate m_jeepTemplate{"jeep", world::CID_PlayerControlObjectTemplate};
    playertest::ClassTemplate m_flagTemplate{"flag", world::CID_FlagTemplate};
    std::vector<std::unique_ptr<PackSoldier>> soldiers;
    std::unique_ptr<worldtest::ScopedPhysicsFakes> physics;
};

// A soldier's kit change makes the kit, hands it over (logged), sets the player's kit type, destroys the kit it
// had and refreshes its item selection. A dead player, one in a vehicle, a kit type without an entry, a template
// the level lacks and broken kit data change nothing: the player keeps its kit, and only the last two warn.
TEST_F(KitChangeTest, ASoldiersKitIsReplacedAndEveryRefusalKeepsTheOldOne) {
    struct Case {
        const char* name;
        uint8_t kitType;
        bool alive;
        bool inVehicle;
        std::vector<std::string> warnings;
        bool changes;
    };
    const Case cases[] = {
        {"the change", 1, true, false, {}, true},
        {"dead", 1, false, false, {}, false},
        {"in a vehicle", 1, true, true, {}, false},
        {"no entry", 2, true, false, {}, false},
        {"a missing template", 5, true, false, {"Unable to create the requested kit! Nowhere"}, false},
        {"broken kit data", 4, true, false, {"No objects in Kit!", "Unable to create the requested kit!"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackSoldier* soldier = nullptr;
        VDPlayer* player = soldierPlayer(1, &soldier);
        player->setKit(3);
        world::IObject* old = kitNamed("Medic");
        ASSERT_NE(old, nullptr);
        soldier->kitId = static_cast<int32_t>(old->m_id);
        player->setAlive(c.alive);
        Jeep jeep(&m_jeepTemplate);
        if (c.inVehicle) player->setVehicle(&jeep, 0);
        m_owner.events.clear();

        vdtest::LogCapture warnings({orn2::c_DTWarning});
        game->changePlayerKit(player, c.kitType);
        EXPECT_EQ(warnings.texts(), c.warnings);
        EXPECT_EQ(player->getKit(), c.changes ? c.kitType : 3);
        EXPECT_EQ(old->isKilled(), c.changes) << "the old kit goes with the change only";
        EXPECT_EQ(soldier->refreshes, c.changes ? 1 : 0);
        EXPECT_EQ(logged("pickupKit"), c.changes ? std::vector<std::string>{"pickupKit " +
                                                                            std::to_string(player->getId()) +
                                                                            " kit=Assault"}
                                                 : std::vector<std::string>{});
        player->setVehicle(soldier, 0);
    }
}

// A client that asks again and again for a kit that cannot be made is told of in the log at most once a second,
// within the allowance its refusals share; the server's own players every time.
TEST_F(KitChangeTest, AKitThatCannotBeMadeIsToldOnceASecondForAClient) {
    PackSoldier* clientSoldier = nullptr;
    PackSoldier* botSoldier = nullptr;
    VDPlayer* client = soldierPlayer(1, &clientSoldier);
    client->setNetwork(true);
    VDPlayer* bot = soldierPlayer(1, &botSoldier);
    bot->setNetwork(false);
    ClientEventBudget& budget = game->getEventBudget();
    budget.startConnection(client->getId(), 100.0);
    vdtest::LogCapture log({orn2::c_DTWarning});
    // Kit type 4 is the hollow kit: each failure is told as its fault report and the refusal.
    const auto tries = [&](VDPlayer* player, double now, int count) {
        budget.setFrame(now, nullptr);
        for (int i = 0; i < count; ++i) game->changePlayerKit(player, 4);
        return log.count(orn2::c_DTWarning);
    };
    EXPECT_EQ(tries(client, 100.0, 4), 2u);
    EXPECT_EQ(tries(client, 100.5, 4), 2u) << "within the second";
    EXPECT_EQ(tries(client, 101.0, 4), 4u) << "a second later";
    EXPECT_EQ(tries(bot, 101.0, 3), 10u) << "the server's own";
    EXPECT_EQ(log.texts(orn2::c_DTWarning).back(), "Unable to create the requested kit!");
}

// A soldier removed from the game takes the empty kit it carries along; the kit another soldier carries and a kit
// lying in the world stay, and a soldier without a kit takes nothing.
TEST_F(KitChangeTest, ARemovedSoldierTakesTheKitItCarriesAlong) {
    PackSoldier soldier(&m_soldierTemplate, "soldier"), other(&m_soldierTemplate, "other");
    world::IObject* carried = kitNamed("Medic");
    world::IObject* othersKit = kitNamed("Medic");
    world::IObject* lying = kitNamed("Assault");
    ASSERT_TRUE(carried && othersKit && lying);
    soldier.kitId = static_cast<int32_t>(carried->m_id);
    other.kitId = static_cast<int32_t>(othersKit->m_id);

    EXPECT_TRUE(game->destroyObject(&soldier));
    EXPECT_TRUE(soldier.isKilled());
    EXPECT_TRUE(carried->isKilled());
    EXPECT_FALSE(othersKit->isKilled());
    EXPECT_FALSE(lying->isKilled());

    other.kitId = -1;
    EXPECT_TRUE(game->destroyObject(&other));
    EXPECT_FALSE(othersKit->isKilled());
    EXPECT_FALSE(lying->isKilled());
}

// A dying carrier drops the flag in slot 7 of its own object, whether it died in that object or in a vehicle; the
// tagged player, marked as a carrier, drops nothing, and a carrier without a flag has nothing to drop.
TEST_F(KitChangeTest, ADyingCarrierDropsItsFlagButTheTaggedPlayerDoesNot) {
    struct Case {
        const char* name;
        bool tagged;
        bool holdsFlag;
        bool inVehicle;
        const char* drop;  // null: none
    };
    const Case cases[] = {
        {"carrier", false, true, false, " soldier"},
        {"carrier in a vehicle", false, true, true, " soldier in the jeep"},
        {"tagged player", true, true, false, nullptr},
        {"carrier without a flag", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackSoldier* soldier = nullptr;
        VDPlayer* player = soldierPlayer(1, &soldier);
        HeldItem flag(&m_flagTemplate, 40);
        if (c.holdsFlag) soldier->slots[7] = &flag;
        player->setFlagCarrier(true);
        game->setTagPlayerId(c.tagged ? player->getId() : -1);
        Jeep jeep(&m_jeepTemplate);
        if (c.inVehicle) {
            player->setVehicle(&jeep, 0);
            jeep.occupant = player;
        }
        EXPECT_TRUE(game->killPlayer(player->getId()));
        EXPECT_FALSE(player->isAlive());
        EXPECT_EQ(flag.notes, c.drop ? std::vector<std::string>{"detach " + std::to_string(player->getId()) + c.drop}
                                     : std::vector<std::string>{});
        EXPECT_EQ(soldier->slots[7], c.drop || !c.holdsFlag ? nullptr : &flag);
    }
    game->setTagPlayerId(-1);
}

// A capture-the-flag restart while playing takes each carrier out of its vehicle and then drops its flag; outside
// that mode, or from round over, the restart itself drops nothing and the flags go only with their carriers' deaths
// (the driver still in its jeep then). Every restart resets the supply depots and the object spawners that have a
// reset.
TEST_F(KitChangeTest, ACaptureTheFlagRestartDropsEveryCarriedFlagFirst) {
    struct Case {
        const char* name;
        GamePlayMode mode;
        int32_t status;
        bool drops;
    };
    const Case cases[] = {
        {"capture the flag, playing", GPM_CTF, GameServer::c_statusPlaying, true},
        {"capture the flag, round over", GPM_CTF, GameServer::c_statusRoundOver, false},
        {"conquest, playing", GPM_CQ, GameServer::c_statusPlaying, false},
    };
    KindTemplate depotTemplate("depot", world::CID_SupplyDepotTemplate);
    KindTemplate spawnerTemplate("spawner", world::CID_ObjectSpawnerTemplate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setGamePlayMode(c.mode);
        game->setGameStatus(c.status);
        ResetCounter depot(&depotTemplate, "depot");
        ResetCounter spawner(&spawnerTemplate, "spawner");
        world::objectManager->addSupplyDepot(&depot);
        PackSoldier* walking = nullptr;
        PackSoldier* driving = nullptr;
        VDPlayer* walker = soldierPlayer(1, &walking);
        VDPlayer* driver = soldierPlayer(2, &driving);
        HeldItem flags[2] = {HeldItem(&m_flagTemplate, 40), HeldItem(&m_flagTemplate, 41)};
        walking->slots[7] = &flags[0];
        driving->slots[7] = &flags[1];
        Jeep jeep(&m_jeepTemplate);
        driver->setVehicle(&jeep, 0);
        jeep.occupant = driver;
        for (VDPlayer* carrier : {walker, driver}) carrier->setFlagCarrier(true);

        game->getRoundFlow().restartMap();
        const std::string walkerDrop = "detach " + std::to_string(walker->getId()) + " soldier";
        const std::string driverDrop = "detach " + std::to_string(driver->getId()) + " soldier";
        EXPECT_EQ(flags[0].notes, std::vector<std::string>{walkerDrop});
        EXPECT_EQ(flags[1].notes, std::vector<std::string>{c.drops ? driverDrop : driverDrop + " in the jeep"});
        if (c.drops) {
            EXPECT_EQ(jeep.occupant, nullptr) << "the driver got out";
        }
        EXPECT_EQ(depot.resets, 1);
        EXPECT_EQ(spawner.resets, 1);
        world::objectManager->removeSupplyDepot(&depot);
        soldiers.clear();
    }
}

}  // namespace
}  // namespace pickuprulestest
}  // namespace kesk::vd
