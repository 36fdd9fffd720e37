#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/TestGamePlayer.h"
#include "Engine/World/Weapons/DeviationTable.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"
#include "Engine/World/WorldCommandFakes.h"
#include "support/LogCapture.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/PhysicsNodeFake.h"

namespace worldtest {
namespace firearmsfiringtest {
namespace {

// A tick that sums exactly, so that timers run out in a known tick.
constexpr float c_tick = 1.0f / 32.0f;

// A networkable in name only: a projectile that holds one rests for its weapon at its end.
class RestingMark final : public IBase {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
};

// A networked game as the weapons see the server: it makes the reserve's projectiles (each with a body and a
// networkable; at most `limit` of them), tells the input tick the test sets, counts the shots, and records what it
// is asked to take out of the game.
class FiringGame final : public testsupport::NeutralSimpleObjectGame {
public:
    FiringGame() : m_previous(simpleObjectGame) { simpleObjectGame = this; }
    ~FiringGame() override { simpleObjectGame = m_previous; }
    FiringGame(const FiringGame&) = delete;
    FiringGame& operator=(const FiringGame&) = delete;

    bool isNetworked() override { return true; }
    std::vector<IObject*> createMultipleObjects(kesk::orn2::world::IObjectTemplate* t, int32_t count) override {
        asked.push_back(count);
        std::vector<IObject*> made;
        for (int32_t i = 0; i < std::min(count, limit); ++i) {
            IObject* object = t->createObject();
            if (!object) continue;
            object->m_physicsNode = &nodes.emplace_back();
            object->m_networkable = &mark;
            object->init();
            made.push_back(object);
        }
        return made;
    }
    int32_t getInputTick() override { return tick; }
    void countShot(IPlayer*, int32_t templateId) override { shots.push_back(templateId); }
    IObject* createObjectAt(kesk::orn2::world::IObjectTemplate* t, const Vec3& position, const Vec3&) override {
        IObject* object = t->createObject();
        if (!object) return nullptr;
        object->setPosition(position);
        object->init();
        calls.push_back("made " + t->getName());
        return object;
    }
    bool exitVehicle(IPlayer*, bool isFake) override {
        calls.push_back(isFake ? "out (fake)" : "out");
        return true;
    }
    bool enterVehicle(IPlayer*, IBase*, bool, bool isFake) override {
        calls.push_back(isFake ? "in (fake)" : "in");
        return true;
    }
    void noteVehicleLaunch(IPlayer*, int32_t rootId) override { calls.push_back("launched from " + std::to_string(rootId)); }
    void destroyObject(IObject* object) override {
        ++destroyed;
        object->destroy();
    }

    int32_t limit = 1000;
    int32_t tick = 0;
    std::vector<int32_t> asked;
    std::vector<int32_t> shots;
    int32_t destroyed = 0;
    std::vector<std::string> calls;
    std::list<testsupport::PhysicsNodeFake> nodes;
    RestingMark mark;

private:
    ISimpleObjectGame* m_previous;
};

// Counts the shots a weapon reports.
class ShotCounter final : public FireArmsCallback {
public:
    void onFire() override { ++count; }
    int count = 0;
};

// A vehicle position at the root of a weapon: the game may end it when the weapon runs dry.
class Turret final : public BCompositeObject<IObject>, public IPlayerControlObject {
public:
    Turret() : BCompositeObject<IObject>(nullptr) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    void releaseSelf() override {}
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return static_cast<IPlayerControlObject*>(this);
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
};

// A player seated in an object the test names.
class SeatedPlayer final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return seat; }
    IObject* seat = nullptr;
};

class FireArmsFiringTest : public WeaponTemplateTest {
protected:
    ~FireArmsFiringTest() override {
        for (IObject* weapon : m_made) weapon->destroy();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }
    ProjectileTemplate* shell(const std::vector<std::string>& lines = {}, bool networked = true) {
        auto* t = make<ProjectileTemplate>("Projectile", "shell" + std::to_string(++m_count));
        if (networked) {
            EXPECT_EQ(run("ObjectTemplate.networkableInfo ShellInfo"), "");
        }
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        return t;
    }
    // A weapon template firing `projectile`, with the lines run on it; its name may be given.
    FireArmsTemplate* gun(const std::string& projectile, const std::vector<std::string>& lines = {},
                          std::string name = {}) {
        if (name.empty()) name = "gun" + std::to_string(++m_count);
        auto* t = make<FireArmsTemplate>("FireArms", name);
        EXPECT_EQ(run("ObjectTemplate.projectileTemplate " + projectile), "");
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        return t;
    }
    FireArms* weapon(FireArmsTemplate* t) {
        auto* w = dynamic_cast<FireArms*>(t->createObject());
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        m_made.push_back(w);
        w->init();
        return w;
    }
    FireArms* weapon(const std::vector<std::string>& lines, const std::vector<std::string>& shellLines = {}) {
        return weapon(gun(shell(shellLines)->getName(), lines));
    }
    // Every flight the weapon's reserve has started.
    static int launches(FireArms* w) {
        int sum = 0;
        for (IObject* o : w->getReserve().held()) sum += dynamic_cast<Projectile*>(o)->getActivationSerial();
        return sum;
    }
    static void tick(FireArms* w, int ticks = 1) {
        for (int i = 0; i < ticks; ++i) w->update(c_tick, 3);
    }
    static testsupport::PhysicsNodeFake* bodyOf(IObject* o) {
        return dynamic_cast<testsupport::PhysicsNodeFake*>(o->m_physicsNode);
    }

    FiringGame game;
    std::vector<IObject*> m_made;
    int m_count = 0;
};

// The table every machine draws from, and the draw: the entries a tick and a barrel read (the second always half
// the table away, the barrel -1 of a weapon without barrels counting as -1), the same spread for the same inputs,
// and a spread within the deviation.
TEST(DeviationTableTest, EveryShotDrawsTheSameEntriesAnywhere) {
    const auto& table = deviationTable();
    EXPECT_EQ((std::vector<uint32_t>(table.begin(), table.begin() + 5)),
              (std::vector<uint32_t>{41, 18467, 6334, 26500, 19169}));
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint32_t v) { return v <= 32767u; }));
    EXPECT_EQ(&deviationTable(), &table) << "built once";

    struct Case {
        int32_t tick, barrel, first, second;
    };
    for (const Case& c : std::vector<Case>{{1000, 0, 1000, 488},
                                           {512, 0, 512, 0},
                                           {1023, 1, 0, 512},
                                           {0, -1, 1023, 511},
                                           {2047, 2, 1, 513}}) {
        const DeviationDraw d = drawDeviation(c.tick, c.barrel, 0.3f);
        EXPECT_EQ(d.first, c.first) << c.tick << "/" << c.barrel;
        EXPECT_EQ(d.second, c.second) << c.tick << "/" << c.barrel;
        EXPECT_LE(std::fabs(d.up), 0.3f);
        EXPECT_LE(std::fabs(d.side), 0.3f);
        const DeviationDraw again = drawDeviation(c.tick, c.barrel, 0.3f);
        EXPECT_EQ(again.up, d.up);
        EXPECT_EQ(again.side, d.side);
        EXPECT_EQ(again.state, d.state);
    }
    EXPECT_NE(drawDeviation(1000, 0, 0.3f).up, drawDeviation(1001, 0, 0.3f).up);
    EXPECT_NE(drawDeviation(1000, 0, 0.3f).up, drawDeviation(1000, 0, 0.3f).side);
}

// A shot leaves along the weapon's forward axis at its velocity; a deviation of at most 0.01 adds nothing, a larger
// one adds the table's draw of the input tick along the up and side axes (velocity / 100 per unit), the same for
// two weapons in the same tick; the weapon keeps the last generator state.
TEST_F(FireArmsFiringTest, TheSpreadComesFromTheInputTickAlone) {
    game.tick = 1000;
    FireArms* straight = weapon({"velocity 300", "setMinDev 0.01"});
    straight->fire(nullptr);
    IObject* p = straight->getReserve().lastTaken();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bodyOf(p)->velocity, Vec3(0.0f, 0.0f, 300.0f));
    EXPECT_EQ(straight->getGeneratorState(), 1973272912u) << "no draw";

    FireArms* wide = weapon({"velocity 300", "setMinDev 0.5"});
    FireArms* twin = weapon({"velocity 300", "setMinDev 0.5"});
    wide->fire(nullptr);
    twin->fire(nullptr);
    const DeviationDraw d = drawDeviation(1000, -1, 0.5f);
    const Vec3 v = bodyOf(wide->getReserve().lastTaken())->velocity;
    EXPECT_FLOAT_EQ(v.x, 3.0f * d.side);
    EXPECT_FLOAT_EQ(v.y, 3.0f * d.up);
    EXPECT_FLOAT_EQ(v.z, 300.0f);
    EXPECT_EQ(bodyOf(twin->getReserve().lastTaken())->velocity, v);
    EXPECT_EQ(wide->getGeneratorState(), d.state);
}

struct ReserveCase {
    std::string what;
    std::vector<std::string> gunLines;
    std::vector<std::string> shellLines;
    std::string name;
    int32_t size;
};

// The reserve's size: the shots of one flight time plus one (a uniform time by its upper end), cut to the rounds
// of a limited weapon; two magazines and one for a placed pack; one for a marker weapon. It is made once, through
// the game, and rests: none of its projectiles is in flight.
TEST_F(FireArmsFiringTest, TheReserveHoldsTheShotsOfOneFlight) {
    const std::vector<std::string> base = {"roundOfFire 10", "reloadTime 2", "magSize 30", "numOfMag 3"};
    auto with = [&base](std::vector<std::string> more) {
        more.insert(more.begin(), base.begin(), base.end());
        return more;
    };
    const std::vector<ReserveCase> cases = {
        {"fixed time", base, {"timeToLive CRD_NONE/3/0/0"}, "", 17},
        {"cut by the rounds", with({"magSize 4"}), {"timeToLive CRD_NONE/3/0/0"}, "", 13},
        {"endless magazines", with({"numOfMag -1"}), {"timeToLive CRD_NONE/3/0/0"}, "", 17},
        {"uniform time", base, {"timeToLive CRD_UNIFORM/1/3/0"}, "", 17},
        {"placed pack", with({"magSize 5"}), {"timeToLive CRD_NONE/3/0/0"}, "ExpPack", 11},
        {"marker", with({"type 2"}), {"timeToLive CRD_NONE/3/0/0"}, "", 1},
    };
    for (const ReserveCase& c : cases) {
        game.asked.clear();
        FireArms* w = weapon(gun(shell(c.shellLines)->getName(), c.gunLines, c.name));
        EXPECT_EQ(game.asked, std::vector<int32_t>{c.size}) << c.what;
        EXPECT_EQ(w->getReserve().getCount(), c.size) << c.what;
        const std::vector<IObject*> held = w->getReserve().held();
        EXPECT_EQ(static_cast<int32_t>(held.size()), c.size) << c.what;
        EXPECT_TRUE(std::none_of(held.begin(), held.end(),
                                 [](IObject* o) { return dynamic_cast<Projectile*>(o)->isActive(); }))
            << c.what;
    }
}

// No reserve without a networked projectile template; a time to live without a bound is the mod's fault and ends
// the server; a game that made fewer than asked keeps the ring within those it made, and one that made none leaves
// the weapon firing nothing, with a warning.
TEST_F(FireArmsFiringTest, AReserveOnlyOfWhatTheGameMade) {
    weapon({}, {});
    FireArms* local = weapon(gun(shell({}, false)->getName()));
    EXPECT_EQ(game.asked.size(), 1u) << "only the networked template asks";
    EXPECT_EQ(local->getReserve().getCount(), 0);
    {
        vdtest::LogCapture log;
        weapon({}, {"timeToLive CRD_EXPONENTIAL/1/0/0"});
        const std::vector<std::string> fatal = log.texts(c_DTError);
        EXPECT_NE(std::find(fatal.begin(), fatal.end(), "Indefinitive timeToliveParam"), fatal.end());
    }

    game.limit = 3;
    FireArms* short3 = weapon({"roundOfFire 10", "reloadTime 2"}, {"timeToLive CRD_NONE/3/0/0"});
    EXPECT_EQ(short3->getReserve().getCount(), 17);
    std::vector<IObject*> taken;
    for (int i = 0; i < 4; ++i) {
        short3->fire(nullptr);
        taken.push_back(short3->getReserve().lastTaken());
        tick(short3, 4);
    }
    EXPECT_EQ(taken[3], taken[0]) << "the ring turns within the three made";
    EXPECT_NE(taken[1], taken[0]);

    game.limit = 0;
    vdtest::LogCapture log;
    FireArms* none = weapon({}, {});
    const std::vector<std::string> errors = log.texts(c_DTError);
    EXPECT_EQ(std::find(errors.begin(), errors.end(), "Failed to spawn projectile"), errors.end()) << "not fatal";
    const std::vector<std::string> warnings = log.texts(c_DTWarning);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Failed to spawn projectile"), warnings.end());
    ShotCounter shots;
    none->addFireCallback(&shots);
    none->fire(nullptr);
    EXPECT_EQ(shots.count, 1) << "the shot is made, with nothing launched";
    EXPECT_EQ(none->getReserve().lastTaken(), nullptr);
}

// A reserved projectile taken out of the game by another road (its carrier went, the world was cleared) leaves the
// ring: the next shot takes the next one, and the weapon's end destroys only those still in the game.
TEST_F(FireArmsFiringTest, AProjectileGoneElsewhereLeavesTheRing) {
    game.limit = 3;
    FireArms* w = weapon({"roundOfFire 10", "reloadTime 2"}, {"timeToLive CRD_NONE/3/0/0"});
    std::vector<IObject*> held = w->getReserve().held();
    ASSERT_EQ(held.size(), 3u);
    held[0]->kill();
    objects->deleteKilledObjects();
    w->fire(nullptr);
    EXPECT_EQ(w->getReserve().lastTaken(), held[1]);
    EXPECT_EQ(w->getReserve().getHeldCount(), 2u);
    held[2]->kill();
    objects->deleteKilledObjects();
    m_made.erase(std::find(m_made.begin(), m_made.end(), w));
    w->destroy();
    objects->deleteKilledObjects();
    EXPECT_EQ(game.destroyed, 1) << "only the one left";
}

struct TracerCase {
    std::string what;
    std::vector<std::string> barrels;
    std::string pattern;  // t for a tracer, - for a plain round, one letter a projectile
};

// With a fixed tracer countdown of 4: every fourth round of one barrel is a tracer, every fifth without a barrel
// list, and the last two of every eight rounds of two barrels.
TEST_F(FireArmsFiringTest, TracersComeInTheirTurn) {
    const std::string tracer = shell({}, false)->getName();
    const std::vector<TracerCase> cases = {
        {"one barrel", {"addFireArmsPosition 0/0/0 0/0/0"}, "---t---t"},
        {"no barrels", {}, "----t----t"},
        {"two barrels", {"addFireArmsPosition 0/0/0 0/0/0", "addFireArmsPosition 1/0/0 0/0/0"}, "------tt------tt"},
    };
    for (const TracerCase& c : cases) {
        std::vector<std::string> lines = c.barrels;
        lines.push_back("setTracerTemplate " + tracer + " CRD_NONE/4/0/0");
        FireArms* w = weapon(gun(shell({}, false)->getName(), lines));
        ASSERT_NE(w, nullptr);
        std::string seen;
        for (size_t i = 0; i < c.pattern.size(); ++i) {
            IObject* p = w->takeProjectile(w->getProjectileTemplate());
            ASSERT_NE(p, nullptr) << c.what;
            seen += p->m_template->getName() == tracer ? 't' : '-';
        }
        EXPECT_EQ(seen, c.pattern) << c.what;
    }
}

// Barrels: asynchronous fire takes one barrel a shot in turn, its own offset and turn; synchronous fire launches
// from every barrel, but only as many as the rounds left.
TEST_F(FireArmsFiringTest, BarrelsFireInTurnOrTogether) {
    FireArms* rotary = weapon({"asynchronyFire 1", "roundOfFire 10", "addFireArmsPosition 1/0/0 0/0/0",
                               "addFireArmsPosition 2/0/0 0/0/0", "addFireArmsPosition 3/0/0 0/0/0"});
    std::vector<float> from;
    for (int i = 0; i < 4; ++i) {
        rotary->fire(nullptr);
        from.push_back(rotary->getReserve().lastTaken()->getTransform().row(3).x);
        tick(rotary, 4);
    }
    EXPECT_EQ(from, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(launches(rotary), 4);

    FireArms* pair = weapon({"roundOfFire 10", "magSize 3", "numOfMag 1", "addFireArmsPosition -1/0/0 0/0/0",
                             "addFireArmsPosition 1/0/0 0/0/0"});
    pair->fire(nullptr);
    EXPECT_EQ(launches(pair), 2);
    tick(pair, 4);
    EXPECT_EQ(pair->getCurrentMagazine(), 1) << "a shot of two barrels uses two rounds";
    pair->fire(nullptr);
    EXPECT_EQ(launches(pair), 3) << "one round left: one projectile";
    tick(pair, 4);
    EXPECT_EQ(pair->getCurrentMagazine(), 0);
}

// A turned barrel turns the shot: yaw 90 sends it along the weapon's x axis.
TEST_F(FireArmsFiringTest, ATurnedBarrelTurnsTheShot) {
    FireArms* w = weapon({"velocity 100", "addFireArmsPosition 0/0/0 90/0/0"});
    w->fire(nullptr);
    const Vec3 v = bodyOf(w->getReserve().lastTaken())->velocity;
    EXPECT_NEAR(std::fabs(v.x), 100.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
}

// A player's shot marks the projectile as his (id, team, muzzle, speed, the weapon's template) and counts in his
// statistics; the muzzle is the projectile position in the weapon's frame.
TEST_F(FireArmsFiringTest, AShotIsThePlayers) {
    FireArms* w = weapon({"velocity 250", "projectilePosition 0/1/2"});
    Mat4 at = Mat4::identity();
    at.setRow(3, Vec3(10.0f, 20.0f, 30.0f));
    w->setTransform(at);
    TestGamePlayer shooter(5, "shooter", 2);
    w->fire(&shooter);
    auto* p = dynamic_cast<Projectile*>(w->getReserve().lastTaken());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_ownerPlayerId, 5);
    EXPECT_EQ(p->m_ownerTeam, 2);
    EXPECT_EQ(p->m_launchPosition, Vec3(10.0f, 21.0f, 32.0f));
    EXPECT_EQ(p->getTransform().row(3), Vec3(10.0f, 21.0f, 32.0f));
    EXPECT_EQ(p->m_launchSpeed, 250.0f);
    EXPECT_EQ(p->m_firingTemplateId, static_cast<int32_t>(w->m_template->getId()));
    EXPECT_EQ(game.shots, std::vector<int32_t>{p->m_firingTemplateId});
    EXPECT_TRUE(p->isActive());
}

// A player's fire reaches the weapon with the player's id as argument, and the first client's player has id 0:
// its rounds are its own, fired at once or after a fire delay, by the trigger or the alternative trigger. A
// weapon's other messages keep 0 for no player.
TEST_F(FireArmsFiringTest, APlayersFireNamesHimByIdFromTheFirstOn) {
    PlayersById players;
    FakePlayer* first = players.add("first");
    FakePlayer* later = players.add("later");
    later->id = 3;
    ASSERT_EQ(first->getId(), 0);
    struct Case {
        std::vector<std::string> lines;
        uint32_t message;
        uint32_t argument;
        int32_t owner;
    };
    const Case cases[] = {
        {{"roundOfFire 10"}, c_fireMessage, 0, 0},
        {{"roundOfFire 10"}, c_fireMessage, 3, 3},
        {{"roundOfFire 10", "fireDelay 0.1"}, c_fireMessage, 0, 0},
        {{"roundOfFire 10", "inputFire 23"}, c_altFireMessage, 0, 0},
    };
    for (const Case& c : cases) {
        FireArms* w = weapon(c.lines);
        w->handleMessage(c.message, c.argument);
        tick(w, 8);
        ASSERT_EQ(launches(w), 1) << c.lines.back();
        auto* p = dynamic_cast<Projectile*>(w->getReserve().lastTaken());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_ownerPlayerId, c.owner) << c.lines.back() << " argument " << c.argument;
    }
}

// Rate 10: a shot opens a 0.1 s interval in which the weapon still answers ready (the tick of the shot) but a
// second pull does not fire; once it has run out the next pull does, and the interval's end takes the round.
TEST_F(FireArmsFiringTest, TheRateOfFireSpacesTheShots) {
    FireArms* w = weapon({"roundOfFire 10"});
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 1);
    EXPECT_FLOAT_EQ(w->getFireTimer(), 0.1f);
    EXPECT_TRUE(w->canFire()) << "in the tick of the shot";
    tick(w);
    EXPECT_FALSE(w->canFire());
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 1);
    tick(w, 3);
    EXPECT_EQ(w->getCurrentMagazine(), 29);
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 2);
    EXPECT_TRUE(w->m_flags & hasUpdate) << "input keeps it updating";
}

// Fire once: a held trigger (the message every tick) fires one shot; one tick released lets the next one go.
TEST_F(FireArmsFiringTest, FireOnceNeedsTheTriggerReleased) {
    FireArms* w = weapon({"roundOfFire 10", "fireOnce 1"});
    for (int i = 0; i < 10; ++i) {
        w->handleMessage(c_fireMessage, 0);
        tick(w);
    }
    EXPECT_EQ(launches(w), 1);
    tick(w);
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 2);
}

// A fire delay of 0.5 s: the pull fires through the updates 0.5 s later, and the next pull waits as long again.
TEST_F(FireArmsFiringTest, AFireDelayPostponesEveryPull) {
    FireArms* w = weapon({"roundOfFire 10", "fireDelay 0.5"});
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 0);
    EXPECT_TRUE(w->isFiring()) << "a delayed shot is pending";
    tick(w, 15);
    EXPECT_EQ(launches(w), 0);
    tick(w);
    EXPECT_EQ(launches(w), 1) << "16 ticks of 1/32 s";
    tick(w, 5);
    w->handleMessage(c_fireMessage, 0);
    tick(w, 15);
    EXPECT_EQ(launches(w), 1);
    tick(w);
    EXPECT_EQ(launches(w), 2);
}

// Heat: 0.9 and a shot of 0.2 make 1.1, with no cooling while the interval runs; the next pull overheats the
// weapon (its wait starts, no shot), the heat stays while the wait runs and falls once it is over.
TEST_F(FireArmsFiringTest, AnOverheatedWeaponWaits) {
    FireArms* w = weapon({"roundOfFire 10", "heatAddWhenFire 0.2", "coolDownPerSec 0.3", "timeDelayOnOverHeat 1"});
    w->m_heat = 0.9f;
    w->fire(nullptr);
    EXPECT_EQ(launches(w), 1);
    EXPECT_FLOAT_EQ(w->getHeat(), 1.1f);
    tick(w, 2);
    EXPECT_FLOAT_EQ(w->getHeat(), 1.1f) << "no cooling in the interval";
    tick(w, 2);
    w->fire(nullptr);
    EXPECT_EQ(launches(w), 1);
    EXPECT_FLOAT_EQ(w->getOverheatTimer(), 1.0f);
    const float hot = w->getHeat();
    tick(w, 10);
    EXPECT_EQ(w->getHeat(), hot);
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 1) << "refused while the wait runs";
    tick(w, 25);
    EXPECT_LT(w->getHeat(), hot);
}

// A charged weapon: ten ticks of alternative fire at 0.05 a tick make a charge of 0.5; the first tick without it
// releases the shot at half the velocity, and the charge starts again from 0.
TEST_F(FireArmsFiringTest, AChargeReleasesAtItsShareOfTheVelocity) {
    FireArms* w = weapon({"velocity 80", "velocityDependentOnHeat 1", "heatAddWhenFire 0.05"});
    for (int i = 0; i < 10; ++i) {
        w->handleMessage(c_altFireMessage, 0);
        tick(w);
    }
    EXPECT_FLOAT_EQ(w->getHeat(), 0.5f);
    EXPECT_EQ(launches(w), 0);
    tick(w);
    ASSERT_EQ(launches(w), 1);
    EXPECT_NEAR(bodyOf(w->getReserve().lastTaken())->velocity.z, 40.0f, 1e-4f);
    EXPECT_EQ(w->getHeat(), 0.0f);
}

// Automatic fire: the weapon fires every interval through its updates alone while it has rounds, input never fires
// it, and an empty magazine is reloaded when it may reload by itself.
TEST_F(FireArmsFiringTest, AnAutomaticWeaponFiresByItself) {
    FireArms* manual = weapon({"autoFire 1", "roundOfFire 10"});
    manual->handleMessage(c_fireMessage, 0);
    manual->handleMessage(c_altFireMessage, 0);
    EXPECT_EQ(launches(manual), 0) << "messages never fire it";

    FireArms* w = weapon({"autoFire 1", "roundOfFire 10", "magSize 5", "numOfMag 2", "autoReload 1",
                          "reloadTime 0.5"});
    EXPECT_TRUE(w->m_flags & hasUpdate) << "it updates from the start";
    tick(w, 17);
    EXPECT_EQ(launches(w), 5) << "one shot every four ticks";
    tick(w, 4);
    EXPECT_EQ(w->getCurrentMagazine(), 0);
    EXPECT_GT(w->getReloadTimer(), 0.0f) << "the empty magazine is reloaded";
    EXPECT_EQ(launches(w), 5);
    tick(w, 20);
    EXPECT_EQ(w->getOwnMagazines().size(), 1u);
    EXPECT_GT(launches(w), 5) << "and it fires on";
    EXPECT_TRUE(w->m_flags & hasUpdate);
}

// A vehicle's weapon that destroys its vehicle when its last round is spent: the game damages the vehicle by 1e10
// with no attacker at the end of the interval that used it.
TEST_F(FireArmsFiringTest, TheLastRoundEndsAVehicleThatAsksIt) {
    std::vector<std::string> log;
    FakeArmorServer server(&log);
    Turret turret;
    FireArms* w = weapon({"roundOfFire 10", "magSize 1", "numOfMag 1", "destroyVehicleWhenNoAmmo 1"});
    turret.m_physicsNode = &game.nodes.emplace_back();
    if (!w->m_physicsNode) w->m_physicsNode = &game.nodes.emplace_back();
    turret.addChild(w);
    ASSERT_EQ(getRootObject(w), &turret);
    w->fire(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{});
    tick(w, 4);
    EXPECT_EQ(log, std::vector<std::string>{"damage 10000000000 -1 -1 -1 0"});
    turret.removeChild(w);
}

// A pass flagged 0x4 only re-applies the latches: no timer runs in it.
TEST_F(FireArmsFiringTest, ARecoilPassRunsNoTimer) {
    FireArms* w = weapon({"roundOfFire 10"});
    w->fire(nullptr);
    w->update(c_tick, 0x4);
    EXPECT_FLOAT_EQ(w->getFireTimer(), 0.1f);
    EXPECT_EQ(w->getClock(), 0.0f);
    w->update(c_tick, 3);
    EXPECT_FLOAT_EQ(w->getClock(), c_tick);
}

// The marker weapon places one projectile a pull and ends the one before.
TEST_F(FireArmsFiringTest, TheMarkerShotEndsThePreviousMarker) {
    FireArms* w = weapon(gun(shell({"timeToLive CRD_NONE/30/0/0"}, false)->getName(), {"type 2"}));
    TestGamePlayer marker(3, "marker", 1);
    w->fire(nullptr);
    EXPECT_EQ(w->getMarkerProjectileId(), -1) << "a marker needs a player";
    w->fire(&marker);
    const int32_t first = w->getMarkerProjectileId();
    ASSERT_NE(first, -1);
    auto* firstMarker = dynamic_cast<Projectile*>(objects->getAllObjects().at(static_cast<ObjectId>(first)));
    ASSERT_NE(firstMarker, nullptr);
    EXPECT_TRUE(firstMarker->isActive());
    w->fire(&marker);
    EXPECT_TRUE(firstMarker->hasExploded()) << "ended by the next one";
    EXPECT_NE(w->getMarkerProjectileId(), first);
    EXPECT_NE(w->getMarkerProjectileId(), -1);
}

// The operations the soldier asks: the alternative fire is ready unless a latch, the ready wait, a reload or the
// overheat wait blocks it; idle means no interval, reload, eject, overheat or ready wait; the firing mark read from
// the wire shows as firing; the trigger mark is the trigger held; ending the reserve explodes the flights.
TEST_F(FireArmsFiringTest, TheSoldiersQuestionsHaveTheirAnswers) {
    FireArms* w = weapon({"roundOfFire 10", "fireOnce 1"});
    EXPECT_TRUE(w->isAltFireReady());
    EXPECT_TRUE(w->isIdle());
    w->m_waitingForReady = true;
    EXPECT_FALSE(w->isAltFireReady());
    EXPECT_FALSE(w->isIdle());
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(launches(w), 0) << "waiting for ready";
    w->handleMessage(c_fireArmsReadyMessage, 0);
    EXPECT_FALSE(w->m_waitingForReady);
    EXPECT_TRUE(w->m_fireLatch) << "a fire-once weapon drawn with the trigger down waits for its release";
    tick(w, 2);
    EXPECT_FALSE(w->m_fireLatch) << "released";
    w->getOverheatTimer() = 1.0f;
    EXPECT_FALSE(w->isAltFireReady());
    EXPECT_FALSE(w->isIdle());
    w->getOverheatTimer() = 0.0f;

    EXPECT_FALSE(w->isFiring());
    w->setFiring(true);
    EXPECT_TRUE(w->isFiring());
    w->setFiring(false);
    w->setTriggerMark(true);
    EXPECT_TRUE(w->isTriggerHeld());

    w->fire(nullptr);
    EXPECT_FALSE(w->isIdle()) << "an interval runs";
    auto* flying = dynamic_cast<Projectile*>(w->getReserve().lastTaken());
    ASSERT_NE(flying, nullptr);
    w->endReservedProjectiles();
    EXPECT_TRUE(flying->hasExploded());
}

// A placed pack's detonation explodes the packs it placed (those in flight), and only those.
TEST_F(FireArmsFiringTest, DetonatingExplodesThePlacedPacks) {
    FireArms* w = weapon({"roundOfFire 10", "reloadTime 2"}, {"timeToLive CRD_NONE/3/0/0"});
    w->fire(nullptr);
    tick(w, 4);
    w->fire(nullptr);
    const std::vector<IObject*> held = w->getReserve().held();
    int placed = 0;
    for (IObject* o : held) placed += dynamic_cast<Projectile*>(o)->isActive() ? 1 : 0;
    ASSERT_EQ(placed, 2);
    w->detonateProjectiles();
    int exploded = 0;
    for (IObject* o : held) exploded += dynamic_cast<Projectile*>(o)->hasExploded() ? 1 : 0;
    EXPECT_EQ(exploded, 2);
}

// Zoom through the alternative fire: in saves the view's field of view and moves it to the weapon's by 5 a second
// in the frame updates; a soldier's weapon sets the soldier's zoom; out brings the view back.
TEST_F(FireArmsFiringTest, TheAlternativeFireZoomsTheView) {
    RenderView view;
    view.setFov(1.0f);
    RenderView* saved = renderView;
    renderView = &view;
    FireArms* w = weapon({"zoomFov 0.5"});
    w->handleMessage(c_altFireMessage, 0);
    EXPECT_TRUE(w->isZoomed());
    EXPECT_TRUE(w->m_flags & hasSecondUpdate);
    w->frameUpdate(0.05f);
    EXPECT_FLOAT_EQ(view.getFov(), 0.75f);
    w->frameUpdate(0.5f);
    EXPECT_FLOAT_EQ(view.getFov(), 0.5f);
    w->frameUpdate(0.05f);
    EXPECT_FALSE(w->m_flags & hasSecondUpdate) << "there and done";
    w->setZoomed(false);
    EXPECT_FALSE(w->isZoomed());
    w->frameUpdate(1.0f);
    EXPECT_FLOAT_EQ(view.getFov(), 1.0f);
    renderView = saved;
}

// A weapon that fires vehicles: only its own seated player's shot makes one, at the muzzle, moves the player from
// his seat into it and notes the weapon's vehicle it came from; a shot of nobody or of a player elsewhere makes none.
TEST_F(FireArmsFiringTest, AVehicleFiredAsAProjectileTakesItsPlayer) {
    EXPECT_EQ(run("ObjectTemplate.create PlayerControlObject pod"), "pod");
    FireArms* w = weapon(gun("pod", {"projectilePosition 0/0/3"}));
    EXPECT_EQ(game.asked, std::vector<int32_t>{}) << "no reserve of vehicles";
    Turret seat;
    seat.m_physicsNode = &game.nodes.emplace_back();
    if (!w->m_physicsNode) w->m_physicsNode = &game.nodes.emplace_back();
    seat.addChild(w);
    SeatedPlayer pilot(4, "pilot", 1);
    w->fire(&pilot);
    w->fire(nullptr);
    EXPECT_EQ(game.calls, std::vector<std::string>{}) << "not seated in the weapon's vehicle";
    pilot.seat = &seat;
    tick(w, 4);
    w->fire(&pilot);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"made pod", "out (fake)", "in (fake)",
                                                    "launched from " + std::to_string(seat.m_id)}));
    seat.removeChild(w);
}

}  // namespace
}  // namespace firearmsfiringtest
}  // namespace worldtest
