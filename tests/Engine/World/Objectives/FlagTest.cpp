#include "Engine/World/Objectives/Flag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../Kits/KitFixture.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/IItemObject.h"
#include "Engine/World/PlayerManager.h"
#include "support/LogCapture.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace flagtest {
namespace {

// A player whose controlled object and flag-carrier mark the test holds.
class FlagPlayer final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return vehicle; }
    bool isFlagCarrier() const override { return carrier; }
    void setFlagCarrier(bool on) override { carrier = on; }

    IObject* vehicle = nullptr;
    bool carrier = false;
};

// The game's side of pick-ups, drops, score events and the flag's making, as the server answers them: the item is
// handed over after the game hears of it. It records each call as "<what> <player id>".
class FlagGame final : public testsupport::NeutralSimpleObjectGame {
public:
    FlagGame() : m_previous(simpleObjectGame) { simpleObjectGame = this; }
    ~FlagGame() override { simpleObjectGame = m_previous; }
    FlagGame(const FlagGame&) = delete;
    FlagGame& operator=(const FlagGame&) = delete;

    bool isNetworked() override { return networked; }
    void handleScoreEvent(IPlayer* player, ScoreEventType type, IPlayer*, int32_t, int32_t) override {
        static const char* const names[] = {"capture", "attack", "defence"};
        calls.push_back(std::string(type < 3 ? names[type] : "other") + " " + idOf(player));
    }
    void handlePickup(IObject* item, IPlayer* player, IObject* carrier) override {
        calls.push_back("pickup " + idOf(player));
        if (auto* asItem = dynamic_cast<IItemObject*>(item)) asItem->attachTo(player, carrier);
    }
    void handleDrop(IObject* item, IPlayer* player, IObject* carrier) override {
        calls.push_back("drop " + idOf(player));
        if (auto* asItem = dynamic_cast<IItemObject*>(item)) asItem->detach(player, carrier);
    }
    IObject* createObjectAt(IObjectTemplate* objectTemplate, const Vec3& position, const Vec3& rotation) override {
        calls.push_back("create");
        if (refuseCreation || !objectTemplate) return nullptr;
        IObject* made = objectTemplate->createObject();
        made->setPosition(position);
        Mat4 transform = made->getTransform();
        transform.setYawPitchRoll(rotation);
        transform.setRow(3, position);
        made->setTransform(transform);
        made->init();
        created.push_back(made);
        return made;
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    static std::string idOf(IPlayer* player) { return std::to_string(player ? player->getId() : -1); }

    bool networked = true;
    bool refuseCreation = false;
    std::vector<std::string> calls;
    std::vector<IObject*> created;

private:
    ISimpleObjectGame* m_previous;
};

constexpr float c_tick = 1.0f / 30.0f;
constexpr uint32_t c_serverTick = 3;

bool near(const Vec3& a, const Vec3& b) { return distance(a, b) < 1e-4f; }

// Two teams' bases 100 apart on sloping ground: team 1's at the origin, team 2's at x 100, each with reach 5 and
// its flag 1 up and 2 along x from it. Flags take the team their base gives them and lie 10 seconds at most.
class FlagTest : public KitFixture {
protected:
    FlagTest() : m_savedPlayers(playerManager), m_savedTerrain(geom::terrain) {
        playerManager = players;
        geom::terrain = &terrain;
        terrain.height = 3.0f;
        terrain.normal = Vec3(0.0f, 0.8f, 0.6f);
        flagTemplate = dynamic_cast<FlagTemplate*>(
            plain("Flag", "flag", {"ObjectTemplate.radius 2", "ObjectTemplate.timeToReSpawn 10",
                                   "ObjectTemplate.teamChange 1"}));
        baseTemplate = baseTemplateOf(1);
        soldierTemplate_ = soldierTemplate("carrier");
    }
    ~FlagTest() override {
        for (auto& player : m_players) players->removePlayer(player.get());
        for (IObject* made : game.created) m_made.push_back(made);
        geom::terrain = m_savedTerrain;
        playerManager = m_savedPlayers;
        players->release();
    }

    // Each team's bases share a template "base<team>".
    FlagBaseTemplate* baseTemplateOf(int32_t team) {
        const std::string name = "base" + std::to_string(team);
        if (IObjectTemplate* known = manager->getTemplate(name)) return dynamic_cast<FlagBaseTemplate*>(known);
        return dynamic_cast<FlagBaseTemplate*>(
            plain("FlagBase", name,
                  {"ObjectTemplate.flagTemplate flag", "ObjectTemplate.radius 5",
                   "ObjectTemplate.setFlagLocation 2/1/0 90/0/0", "ObjectTemplate.team " + std::to_string(team)}));
    }
    // A base of the team at the place, its flag made by a first server tick.
    FlagBase* base(int32_t team, const Vec3& at) {
        auto* made = make<FlagBase>(baseTemplateOf(team));
        made->setPosition(at);
        made->update(c_tick, c_serverTick);
        game.take();
        return made;
    }
    // A living player of the team whose soldier stands at the place.
    FlagPlayer& player(int32_t team, const Vec3& at) {
        auto& p = *m_players.emplace_back(
            std::make_unique<FlagPlayer>(static_cast<int32_t>(m_players.size()) + 1, "p", team));
        p.alive = true;
        p.vehicle = soldier(soldierTemplate_);
        p.vehicle->setPosition(at);
        players->addPlayer(&p);
        return p;
    }
    static IObject* slot7(FlagPlayer& p) {
        auto* container = dynamic_cast<IItemContainerObject*>(p.vehicle);
        return container ? container->getItem(c_flagItemIndex) : nullptr;
    }
    // One server tick as the object manager runs it: bases and flags, a disabled (carried) flag skipped.
    void tick(std::initializer_list<FlagBase*> bases, float dt = c_tick) {
        for (FlagBase* b : bases) {
            b->update(dt, c_serverTick);
            if (Flag* f = b->getFlag(); f && f->isEnabled()) f->update(dt, c_serverTick);
        }
    }
    // Team 1's flag taken by the enemy `thief` at team 1's base, then dropped where he died at `diedAt`.
    void dropAfterTheft(FlagBase* home, FlagPlayer& thief, const Vec3& diedAt) {
        thief.alive = true;
        thief.vehicle->setPosition(add(home->getPosition(), Vec3(1.0f, 0.0f, 0.0f)));
        tick({home});
        ASSERT_EQ(slot7(thief), home->getFlag()) << ::testing::PrintToString(game.calls);
        thief.vehicle->setPosition(diedAt);
        thief.alive = false;
        game.handleDrop(home->getFlag(), &thief, thief.vehicle);
        game.take();
    }

    PlayerManager* players = new PlayerManager();
    FlagGame game;
    testsupport::TestTerrain terrain;
    FlagTemplate* flagTemplate = nullptr;
    FlagBaseTemplate* baseTemplate = nullptr;
    std::vector<std::unique_ptr<FlagPlayer>> m_players;

private:
    IPlayerManager* m_savedPlayers;
    geom::ITerrain* m_savedTerrain;
};

TEST_F(FlagTest, TheTemplatesAnswerTheirClassesAndTheCommandsReachTheirSettings) {
    EXPECT_EQ(flagTemplate->getItemIndex(), 7);
    EXPECT_EQ(flagTemplate->queryClass(CID_ItemTemplate), flagTemplate);
    EXPECT_EQ(baseTemplate->queryClass(CID_SimpleObjectTemplate), baseTemplate);
    EXPECT_EQ(baseTemplate->queryClass(CID_ItemTemplate), nullptr);
    ASSERT_EQ(run("ObjectTemplate.active flag"), "");
    EXPECT_EQ(run("ObjectTemplate.radius"), "2");
    EXPECT_EQ(run("ObjectTemplate.timeToReSpawn"), "10");
    EXPECT_EQ(run("ObjectTemplate.flagTemplate"), "Unknown object or method!");
    ASSERT_EQ(run("ObjectTemplate.active base1"), "");
    EXPECT_EQ(run("ObjectTemplate.radius"), "5");
    EXPECT_EQ(run("ObjectTemplate.flagTemplate"), "flag");
    EXPECT_EQ(run("ObjectTemplate.timeToReSpawn"), "Unknown object or method!");
    EXPECT_TRUE(near(baseTemplate->m_flagLocation, Vec3(2.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(near(baseTemplate->m_flagRotation, Vec3(90.0f, 0.0f, 0.0f)));
    // Only both vectors at once change the home.
    run("ObjectTemplate.setFlagLocation 7/7/7");
    EXPECT_TRUE(near(baseTemplate->m_flagLocation, Vec3(2.0f, 1.0f, 0.0f)));
}

// The flag is made once, at the first server tick, at the home spot with the home rotation, and moves with its
// base while home. Off the server no flag is made.
TEST_F(FlagTest, TheBaseMakesItsFlagOnceOnTheServerAndCarriesItWhileHome) {
    game.networked = false;
    FlagBase* offline = base(1, Vec3());
    EXPECT_EQ(offline->getFlag(), nullptr);
    game.networked = true;
    FlagBase* home = base(2, Vec3(10.0f, 0.0f, 0.0f));
    Flag* flag = home->getFlag();
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->getFlagBase(), home);
    EXPECT_EQ(flag->getTeam(), 2);
    EXPECT_TRUE(home->isFlagAtHome());
    EXPECT_TRUE(near(flag->getPosition(), Vec3(12.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(near(flag->getTransform().row(2), Vec3(1.0f, 0.0f, 0.0f))) << "yawed a quarter turn";
    EXPECT_NE(std::find(objects->getFlags().begin(), objects->getFlags().end(), flag), objects->getFlags().end());
    tick({home});
    EXPECT_EQ(home->getFlag(), flag);
    EXPECT_EQ(game.created, std::vector<IObject*>({flag}));
    home->setPosition(Vec3(20.0f, 0.0f, 5.0f));
    EXPECT_TRUE(near(flag->getPosition(), Vec3(22.0f, 1.0f, 5.0f)));
    // A flag template without teamChange keeps its own team.
    ASSERT_EQ(run("ObjectTemplate.active flag"), "");
    ASSERT_EQ(run("ObjectTemplate.teamChange 0"), "");
    ASSERT_EQ(run("ObjectTemplate.team 4"), "");
    EXPECT_EQ(base(1, Vec3())->getFlag()->getTeam(), 4);
}

// Broken mod data: a base naming something that is no flag, naming nothing, or whose flag cannot be made.
TEST_F(FlagTest, ABaseThatCannotMakeAFlagReportsItFatal) {
    plain("Item", "notAFlag");
    for (const char* named : {"notAFlag", "missing", "flag"}) {
        SCOPED_TRACE(named);
        baseTemplate->m_flagTemplate = named;
        game.refuseCreation = std::string(named) == "flag";
        vdtest::LogCapture errors({c_DTError});
        FlagBase* b = base(1, Vec3());
        EXPECT_EQ(b->getFlag(), nullptr);
        EXPECT_EQ(errors.texts(), std::vector<std::string>({"Unable to create FLAG!"}));
    }
}

// At home the nearest living enemy soldier strictly within reach takes the flag; the earlier player wins a tie; a
// player in a vehicle, a team mate and a dead enemy (whose offer the flag refuses) do not.
TEST_F(FlagTest, AtHomeTheNearestEnemySoldierWithinReachTakesTheFlag) {
    FlagBase* home = base(1, Vec3());
    Flag* flag = home->getFlag();
    player(1, Vec3(1.0f, 0.0f, 0.0f));
    FlagPlayer& atEdge = player(2, Vec3(5.0f, 0.0f, 0.0f));
    FlagPlayer& driver = player(2, Vec3(0.5f, 0.0f, 0.0f));
    driver.vehicle = make<SimpleObject>(dynamic_cast<SimpleObjectTemplate*>(plain("SimpleObject", "jeep")));
    driver.vehicle->setPosition(Vec3(0.5f, 0.0f, 0.0f));
    FlagPlayer& dead = player(2, Vec3(0.0f, 0.0f, 1.0f));
    dead.alive = false;
    tick({home});
    EXPECT_EQ(game.take(), std::vector<std::string>({"pickup 4"})) << "only the dead soldier was offered it";
    EXPECT_TRUE(home->isFlagAtHome());
    EXPECT_EQ(slot7(dead), nullptr);
    EXPECT_FALSE(dead.carrier);

    dead.alive = true;
    dead.vehicle->setPosition(Vec3(0.0f, 0.0f, 3.0f));
    FlagPlayer& tied = player(2, Vec3(0.0f, 0.0f, -3.0f));
    tick({home});
    EXPECT_EQ(game.take(), std::vector<std::string>({"pickup 4", "attack 4"}));
    EXPECT_FALSE(home->isFlagAtHome());
    EXPECT_EQ(slot7(dead), flag);
    EXPECT_TRUE(dead.carrier);
    EXPECT_FALSE(tied.carrier || atEdge.carrier || driver.carrier);
    EXPECT_EQ(flag->getOwnerId(), dead.getId());
    tick({home});
    EXPECT_TRUE(game.take().empty()) << "a base whose flag is away hands nothing";
}

// A carrier who dies lets the flag fall: it lies at his x and z, 1.5 above the ground, its up axis along the
// ground's normal, and nobody carries it.
TEST_F(FlagTest, ADeadCarriersFlagLiesOnTheGroundAlongItsNormal) {
    FlagBase* home = base(1, Vec3());
    FlagPlayer& thief = player(2, Vec3(50.0f, 0.0f, 0.0f));
    dropAfterTheft(home, thief, Vec3(40.0f, 7.0f, 6.0f));
    Flag* flag = home->getFlag();
    EXPECT_FALSE(thief.carrier);
    EXPECT_EQ(slot7(thief), nullptr);
    EXPECT_FALSE(home->isFlagAtHome());
    EXPECT_TRUE(flag->isEnabled());
    EXPECT_EQ(flag->getOwnerId(), -1);
    const Mat4& lying = flag->getTransform();
    EXPECT_TRUE(near(lying.row(3), Vec3(40.0f, 4.5f, 6.0f)));
    EXPECT_TRUE(near(lying.row(1), terrain.normal));
    EXPECT_NEAR(dot(lying.row(0), terrain.normal), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(lying.row(2), terrain.normal), 0.0f, 1e-5f);
}

// A lying flag: a team mate in reach returns it before an enemy in reach takes it; alone, the enemy takes it; a
// soldier at exactly the reach does neither; the dead do not count.
TEST_F(FlagTest, ALyingFlagGoesHomeByATeamMateBeforeAnEnemyTakesIt) {
    struct Case {
        const char* name;
        bool mateInReach;
        bool enemyInReach;
        std::vector<std::string> calls;
        bool home;
    };
    const Case cases[] = {
        {"both in reach", true, true, {"defence 2"}, true},
        {"only the enemy", false, true, {"pickup 3", "attack 3"}, false},
        {"nobody", false, false, {}, false},
    };
    FlagBase* home = base(1, Vec3());
    FlagPlayer& thief = player(2, Vec3(50.0f, 0.0f, 0.0f));
    FlagPlayer& mate = player(1, Vec3(50.0f, 0.0f, 50.0f));
    FlagPlayer& enemy = player(2, Vec3(50.0f, 0.0f, 50.0f));
    const Vec3 lying(40.0f, 4.5f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home->getFlag()->returnHome();
        dropAfterTheft(home, thief, Vec3(40.0f, 0.0f, 0.0f));
        ASSERT_TRUE(near(home->getFlag()->getPosition(), lying));
        // At exactly the reach of 2 a soldier counts for nothing.
        mate.vehicle->setPosition(add(lying, Vec3(c.mateInReach ? 1.0f : 2.0f, 0.0f, 0.0f)));
        enemy.vehicle->setPosition(add(lying, Vec3(0.0f, 0.0f, c.enemyInReach ? 1.5f : 2.0f)));
        tick({home});
        EXPECT_EQ(game.take(), c.calls);
        EXPECT_EQ(home->isFlagAtHome(), c.home);
        EXPECT_EQ(enemy.carrier, !c.home && c.enemyInReach);
        if (enemy.carrier) {
            enemy.alive = false;
            game.handleDrop(home->getFlag(), &enemy, enemy.vehicle);
            enemy.alive = true;
        }
        mate.vehicle->setPosition(Vec3(50.0f, 0.0f, 50.0f));
        enemy.vehicle->setPosition(Vec3(50.0f, 0.0f, 50.0f));
        game.take();
    }
    FlagPlayer& deadMate = player(1, lying);
    deadMate.alive = false;
    home->getFlag()->returnHome();
    dropAfterTheft(home, thief, Vec3(40.0f, 0.0f, 0.0f));
    tick({home});
    EXPECT_TRUE(game.take().empty());
    EXPECT_FALSE(home->isFlagAtHome());
}

// The time on the ground adds up over drops (a pick-up does not restart it); a count of exactly 0 keeps the flag
// out, and only a count below 0 sends it home. Left at -1 the flag goes home at its first tick on the ground.
TEST_F(FlagTest, TheCountdownSendsALyingFlagHomeOnlyBelowZero) {
    flagTemplate->m_timeToReSpawn = 1.0f;
    FlagBase* home = base(1, Vec3());
    Flag* flag = home->getFlag();
    FlagPlayer& thief = player(2, Vec3(50.0f, 0.0f, 0.0f));
    dropAfterTheft(home, thief, Vec3(40.0f, 0.0f, 0.0f));
    tick({home}, 0.5f);
    EXPECT_FLOAT_EQ(flag->getRespawnCountdown(), 0.5f);
    // Taken again from the ground and dropped: the count goes on.
    thief.alive = true;
    thief.vehicle->setPosition(add(flag->getPosition(), Vec3(0.5f, 0.0f, 0.0f)));
    tick({home});
    ASSERT_EQ(slot7(thief), flag);
    thief.alive = false;
    game.handleDrop(flag, &thief, thief.vehicle);
    thief.vehicle->setPosition(Vec3(50.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(flag->getRespawnCountdown(), 0.5f - c_tick);
    tick({home}, 0.5f - c_tick);
    EXPECT_EQ(flag->getRespawnCountdown(), 0.0f);
    EXPECT_FALSE(home->isFlagAtHome()) << "exactly 0";
    tick({home}, c_tick);
    EXPECT_TRUE(home->isFlagAtHome());
    EXPECT_FLOAT_EQ(flag->getRespawnCountdown(), 1.0f);
    EXPECT_TRUE(near(flag->getPosition(), Vec3(2.0f, 1.0f, 0.0f)));

    flagTemplate->m_timeToReSpawn = -1.0f;
    flag->returnHome();
    dropAfterTheft(home, thief, Vec3(40.0f, 0.0f, 0.0f));
    tick({home});
    EXPECT_TRUE(home->isFlagAtHome());
}

// A living carrier within reach of his own base captures while his own flag is home: the game drops the flag, he
// scores the capture and the flag goes home. With his own flag away, in a vehicle, or at the reach exactly, he
// does not; a mark without a flag in the slot is cleared.
TEST_F(FlagTest, ACarrierAtHisBaseWithHisOwnFlagHomeCaptures) {
    FlagBase* red = base(1, Vec3());
    FlagBase* blue = base(2, Vec3(100.0f, 0.0f, 0.0f));
    FlagPlayer& runner = player(2, Vec3(1.0f, 0.0f, 0.0f));
    tick({red});
    ASSERT_EQ(slot7(runner), red->getFlag()) << ::testing::PrintToString(game.calls);
    game.take();

    // Blue's own flag is away: no capture until it is back.
    FlagPlayer& redThief = player(1, Vec3(100.0f, 0.0f, 1.0f));
    tick({blue});
    ASSERT_FALSE(blue->isFlagAtHome());
    runner.vehicle->setPosition(Vec3(101.0f, 0.0f, 0.0f));
    tick({red, blue});
    EXPECT_EQ(game.take(), std::vector<std::string>({"pickup 2", "attack 2"}));
    redThief.vehicle->setPosition(Vec3(300.0f, 0.0f, 0.0f));
    redThief.alive = false;
    game.handleDrop(blue->getFlag(), &redThief, redThief.vehicle);
    blue->getFlag()->returnHome();
    game.take();

    runner.vehicle->setPosition(Vec3(105.0f, 0.0f, 0.0f));
    tick({blue});
    EXPECT_TRUE(game.take().empty()) << "at the reach exactly";
    runner.vehicle->setPosition(Vec3(104.0f, 0.0f, 0.0f));
    tick({blue});
    EXPECT_EQ(game.take(), std::vector<std::string>({"drop 1", "capture 1"}));
    EXPECT_FALSE(runner.carrier);
    EXPECT_EQ(slot7(runner), nullptr);
    EXPECT_TRUE(red->isFlagAtHome());
    EXPECT_TRUE(near(red->getFlag()->getPosition(), Vec3(2.0f, 1.0f, 0.0f)));

    // In a vehicle nobody captures; with nothing in the slot the mark goes without a drop.
    FlagPlayer& driver = player(2, Vec3(101.0f, 0.0f, 0.0f));
    driver.carrier = true;
    IObject* soldier = driver.vehicle;
    driver.vehicle = make<SimpleObject>(dynamic_cast<SimpleObjectTemplate*>(plain("SimpleObject", "jeep")));
    driver.vehicle->setPosition(Vec3(101.0f, 0.0f, 0.0f));
    tick({blue});
    EXPECT_TRUE(driver.carrier);
    driver.vehicle = soldier;
    tick({blue});
    EXPECT_FALSE(driver.carrier);
    EXPECT_TRUE(game.take().empty());
}

}  // namespace
}  // namespace flagtest
}  // namespace worldtest
