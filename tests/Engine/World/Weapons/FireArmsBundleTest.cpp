#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/ObjectManager.h"
#include "Engine/World/SimpleObjectFakes.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsBundle.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"

namespace worldtest {
namespace firearmsbundletest {
namespace {

// A tick that sums exactly.
constexpr float c_tick = 1.0f / 32.0f;

// Counts the shots of one fire arms.
class Shots final : public FireArmsCallback {
public:
    void onFire() override { ++count; }
    int count = 0;
};

class FireArmsBundleTest : public WeaponTemplateTest {
protected:
    ~FireArmsBundleTest() override {
        for (IObject* made : m_made) made->destroy();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }
    // A fire-arms template of that type firing a plain round, with the lines run on it.
    void gun(const std::string& name, const std::vector<std::string>& lines = {}, const char* type = "FireArms") {
        if (!manager->getTemplate("round")) make<IObjectTemplate>("Projectile", "round");
        make<FireArmsTemplate>(type, name);
        EXPECT_EQ(run("ObjectTemplate.projectileTemplate round"), "");
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
    }
    // A bundle of those parts, with the lines run on its template.
    FireArmsBundle* bundle(const std::vector<std::string>& parts, const std::vector<std::string>& lines = {}) {
        auto* t = make<FireArmsBundleTemplate>("FireArmsBundle", "group" + std::to_string(++m_count));
        for (const std::string& part : parts) EXPECT_EQ(run("ObjectTemplate.addTemplate " + part), "") << part;
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        auto* b = dynamic_cast<FireArmsBundle*>(t->createObject());
        EXPECT_NE(b, nullptr);
        if (!b) return nullptr;
        m_made.push_back(b);
        b->init();
        return b;
    }
    // Each fire arms of the bundle, its shots counted and its projectiles kept back.
    std::vector<Shots> watch(FireArmsBundle* b) {
        std::vector<Shots> shots(static_cast<size_t>(b->countFireArms()));
        for (int32_t i = 0; i < b->countFireArms(); ++i) {
            b->fireArmsAt(i)->setNoProjectiles(true);
            b->fireArmsAt(i)->addFireCallback(&shots[static_cast<size_t>(i)]);
        }
        return shots;
    }
    // The bundle and its parts run on for that many ticks.
    static void tick(FireArmsBundle* b, int ticks) {
        for (int n = 0; n < ticks; ++n) {
            b->update(c_tick, 3);
            for (IObject* part = b->getFirstChild(); part; part = part->m_nextSibling) part->update(c_tick, 3);
        }
    }
    static std::vector<int> counts(const std::vector<Shots>& shots) {
        std::vector<int> n;
        for (const Shots& s : shots) n.push_back(s.count);
        return n;
    }

    // Parts are attached by their bodies.
    ScopedPhysicsFakes physics;
    std::vector<IObject*> m_made;
    int m_count = 0;
};

// Fire messages spaced beyond the group's interval go to the first, second, third and first fire arms again; a
// hand fire arms among the parts takes no turn. With every shot to all at once, each reaches all three and the
// turn still moves on.
TEST_F(FireArmsBundleTest, FireGoesToEachFireArmsInTurnOrToAllAtOnce) {
    gun("cannon");
    gun("pistol", {}, "HandFireArms");
    for (const bool allAtOnce : {false, true}) {
        SCOPED_TRACE(allAtOnce ? "all at once" : "in turn");
        FireArmsBundle* b = bundle({"cannon", "pistol", "cannon", "cannon"},
                                   {"roundOfFire 4", std::string("fireAllAtOnce ") + (allAtOnce ? "1" : "0")});
        ASSERT_EQ(b->countFireArms(), 3);
        std::vector<Shots> shots = watch(b);
        const std::vector<std::vector<int>> expected =
            allAtOnce ? std::vector<std::vector<int>>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}
                      : std::vector<std::vector<int>>{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1}};
        const std::vector<int32_t> turns = {1, 2, 0, 1};
        for (size_t shot = 0; shot < expected.size(); ++shot) {
            b->handleMessage(6, 0);
            EXPECT_EQ(counts(shots), expected[shot]) << "shot " << shot;
            EXPECT_EQ(b->getFireIndex(), turns[shot]) << "shot " << shot;
            // A second message within the interval is dropped.
            b->handleMessage(7, 0);
            EXPECT_EQ(counts(shots), expected[shot]) << "shot " << shot;
            tick(b, 9);
        }
    }
}

// A reload once the interval has run out starts the turn over at the first fire arms, reaches every part and
// holds fire for the reload time; a reload within a shot's interval is dropped and reaches no part. Another
// message passes straight to every part.
TEST_F(FireArmsBundleTest, AReloadRestartsTheTurnAndHoldsTheGroup) {
    gun("cannon", {"magSize 5", "numOfMag 3", "ejectClipTime 0.5", "reloadTime 0.25"});
    FireArmsBundle* b = bundle({"cannon", "cannon", "cannon"}, {"roundOfFire 4", "reloadTime 0.5"});
    std::vector<Shots> shots = watch(b);
    b->handleMessage(6, 0);
    b->handleMessage(9, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(b->fireArmsAt(i)->getReloadTimer(), 0.0f) << "dropped in the interval";
    tick(b, 9);
    b->handleMessage(6, 0);
    EXPECT_EQ(counts(shots), (std::vector<int>{1, 1, 0}));
    tick(b, 9);
    b->handleMessage(9, 0);
    EXPECT_EQ(b->getFireIndex(), 0);
    EXPECT_FLOAT_EQ(b->getGroupReloadTimer(), 0.5f);
    // The first fired and reloads; the others reach it too (their own conditions decide).
    EXPECT_GT(b->fireArmsAt(0)->getReloadTimer(), 0.0f);
    tick(b, 8);
    b->handleMessage(6, 0);
    EXPECT_EQ(counts(shots), (std::vector<int>{1, 1, 0})) << "held for the reload time";
    tick(b, 9);
    b->handleMessage(6, 0);
    EXPECT_EQ(counts(shots), (std::vector<int>{2, 1, 0})) << "the first again";

    tick(b, 9);
    b->handleMessage(8, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_GT(b->fireArmsAt(i)->getEjectTimer(), 0.0f) << "part " << i;
}

// A physics-only pass leaves the timers; a rate of 0 fires once and never again.
TEST_F(FireArmsBundleTest, TheTimersRunOnlyInFullUpdatesAndARateOfZeroFiresOnce) {
    gun("cannon");
    FireArmsBundle* b = bundle({"cannon"}, {"roundOfFire 2"});
    b->handleMessage(6, 0);
    b->update(0.25f, c_physicsOnlyUpdate);
    EXPECT_FLOAT_EQ(b->getGroupFireTimer(), 0.5f);
    b->update(0.25f, 3);
    EXPECT_FLOAT_EQ(b->getGroupFireTimer(), 0.25f);

    FireArmsBundle* stuck = bundle({"cannon"}, {"roundOfFire 0"});
    std::vector<Shots> shots = watch(stuck);
    stuck->handleMessage(6, 0);
    tick(stuck, 3200);
    stuck->handleMessage(6, 0);
    EXPECT_EQ(counts(shots), std::vector<int>{1});
}

// The group's rounds are its fire arms' (unlimited as soon as one is), hand fire arms not counted; its projectile
// is its first fire arms'; without fire arms it has no rounds and no projectile; it has no magazines of its own.
TEST_F(FireArmsBundleTest, TheGroupAnswersFromItsFireArms) {
    gun("thirty", {"magSize 30", "numOfMag 1"});
    gun("twenty", {"magSize 20", "numOfMag 1"});
    gun("endless", {"numOfMag -1"});
    gun("pistol", {"magSize 7", "numOfMag 1"}, "HandFireArms");
    struct Case {
        std::vector<std::string> parts;
        int32_t total;
    };
    for (const Case& c : std::vector<Case>{{{"thirty", "endless"}, -1},
                                           {{"endless", "thirty"}, -1},
                                           {{"thirty", "twenty"}, 50},
                                           {{"thirty", "pistol", "twenty"}, 50},
                                           {{"pistol"}, 0}}) {
        FireArmsBundle* b = bundle(c.parts);
        EXPECT_EQ(b->getTotalAmmo(), c.total) << c.parts.front() << " ...";
        EXPECT_TRUE(b->getMagazines().empty());
    }
    EXPECT_EQ(bundle({"pistol"})->getProjectileTemplate(), nullptr);
    EXPECT_EQ(bundle({"twenty"})->getProjectileTemplate(), manager->getTemplate("round"));
}

// A fresh template writes only the bundle lines; each setting away from its default adds its own line.
TEST_F(FireArmsBundleTest, TheWriterAddsALineForEachChangedSetting) {
    auto* t = make<FireArmsBundleTemplate>("FireArmsBundle", "written");
    EXPECT_EQ(linesAfter<BundleTemplate>(t), "");
    EXPECT_EQ(run("ObjectTemplate.roundOfFire 5"), "");
    EXPECT_EQ(linesAfter<BundleTemplate>(t), "ObjectTemplate.roundOfFire 5\n");
    for (const char* line : {"numOfMag 4", "inputFire 23", "inputReload 24", "reloadTime 0.5", "fireAllAtOnce 1"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + line), "") << line;
    EXPECT_EQ(linesAfter<BundleTemplate>(t),
              "ObjectTemplate.numOfMag 4\nObjectTemplate.inputFire c_PIAltFire\nObjectTemplate.inputReload c_PIReload\n"
              "ObjectTemplate.reloadTime 0.5\nObjectTemplate.roundOfFire 5\nObjectTemplate.fireAllAtOnce 1\n");
    EXPECT_EQ(run("ObjectTemplate.fireAllAtOnce"), "1");
    EXPECT_EQ(t->queryClass(CID_FireArmsBundleTemplate), t);
    EXPECT_EQ(t->queryClass(CID_FireArmsTemplate), nullptr);
}

}  // namespace
}  // namespace firearmsbundletest
}  // namespace worldtest
