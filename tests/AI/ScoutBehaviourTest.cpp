// Scouting: which of its eight sectors a bot looks into, by the time each went unwatched and the danger it knows
// there, how much it bids for the look, and the plans that turn its view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AIRadio.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPScout.h"
#include "AI/BBScout.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/World/PositionFake.h"
#include "Game/Players/PlayerFakes.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/PlanBot.h"
#include "support/SmallAISettings.h"
#include "support/RestoreGlobal.h"

namespace scoutbehaviourtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::globalRandom;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

constexpr float c_pi = 3.14159265f;

// A flat direction at the angle (radians) from +x towards +z.
Vec3 flat(float angle) { return Vec3(std::cos(angle), 0.0f, std::sin(angle)); }

// The unit axis of a sector in the scout's numbering.
Vec3 axisOf(int32_t sector) {
    constexpr float h = 0.70710677f;
    const Vec3 axes[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {h, 0, h}, {-h, 0, -h}, {h, 0, -h}, {-h, 0, h}};
    return axes[sector];
}

// Four bot rows over a 1,024 world; the bot's tank of side 1 at (100, 12, 100), a control position with free
// aiming limits; enemy units of side 2 whose strength against it is 1.
class ScoutTest : public ::testing::Test {
protected:
    ScoutTest() {
        AITemplate& tank = w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        mobile = std::make_shared<AITemplateMobile>();
        tank.addPlugIn(mobile);
        tank.addPlugIn(std::make_shared<AITemplateControlInfo>());
        own = w.controlObject("ownTank", "tankAI");
        own->setPosition(Vec3(100, 12, 100));
        AIWorld::ai(own)->setSide(1);
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
        enemyKind("enemy", 0);
        enemyKind("plane", 1u << ITAir);
        globalRandom.setSeed(7u);
    }
    ~ScoutTest() override {
        globalRandom.setSeed(m_seed);
        for (IObject* made : m_made) made->destroy();
        w.world.objects->removePlayerControlObject(own);
        own->destroy();
    }
    void enemyKind(const std::string& name, uint32_t types) {
        AITemplate& made = w.kind(name, {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        made.m_types = int32_t(types);
        static_cast<AITemplateUnit*>(made.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 1;
    }
    // An enemy of the kind remembered at the point: lost that many seconds ago, or in sight for none.
    MemoryEntry& remember(const std::string& kind, const Vec3& at, float lostFor = -1.0f) {
        IObject* enemy = w.place(kind, at, 2);
        m_made.push_back(enemy);
        auto& entry = *m_entries.emplace_back(std::make_unique<MemoryEntry>());
        entry.handle = AIWorld::ai(enemy)->getInformationHandle(1);
        entry.worldPoint = at;
        entry.lost = lostFor >= 0.0f;
        entry.lostTime = clock.time - lostFor;
        bot.enemies.push_back(&entry);
        return entry;
    }
    // A fire event from the point at the current time, of the value against every type.
    AIFireEvent* fire(const Vec3& from, float value) {
        const std::vector<float> values(6, value);
        m_events.emplace_back(AIFireEvent::create(from, Vec3(100, 12, 100), values.data(), 6, true, clock.time, 1.0f));
        return m_events.back().get();
    }
    BBScout& scout(const char* pattern = "BBPScout") {
        m_behaviour = std::make_unique<BBScout>(3, 0, static_cast<BBPScout*>(BBPScout::build(pattern, 3)),
                                                std::list<unsigned char>{}, nullptr, nullptr);
        return *m_behaviour;
    }
    BBPScout& builder() { return static_cast<BBPScout&>(*m_behaviour->getPlanGenerator()); }
    float update(bool full = true) { return m_behaviour->updateUrge(&bot, full, 1.0f); }
    // The urgency of a bot whose drive is spent, for a total danger and the chosen sector's emphasis.
    static float spent(float total, float emphasis = 0.75f) { return fastRiseCurve(0.1f * total * emphasis); }
    // The sector the generator's next draw picks among that many tied ones, leaving the generator as it was.
    static int32_t nextPick(int32_t count) {
        kesk::orn2::RandomGenerator copy = globalRandom;
        return int32_t(copy.uniform() * (float(count) - 0.01f));
    }

    testsupport::SmallAISettings smallSettings;
    kesk::vd::ai::AISettings& settings = smallSettings.settings;
    AIWorld w;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    std::shared_ptr<AITemplateMobile> mobile;
    worldtest::FakePosition* own = nullptr;
    testsupport::PlanBot bot;
    std::vector<std::unique_ptr<MemoryEntry>> m_entries;
    std::vector<std::unique_ptr<AIFireEvent>> m_events;
    std::vector<IObject*> m_made;
    std::unique_ptr<BBScout> m_behaviour;
    uint32_t m_seed = kesk::orn2::globalRandom.state();
};

TEST(ScoutSectorsTest, EachOffsetLiesInOneCardinalAndOneDiagonalSector) {
    struct Case {
        float dx, dz;
        int32_t cardinal, diagonal;
    };
    const Case cases[] = {
        {0, 5, 0, 4},  {0, -5, 1, 6}, {5, 0, 2, 4},  {-5, 0, 3, 7},  // the axes: a zero counts as non-negative
        {1, 3, 0, 4},  {-1, 3, 0, 7}, {1, -3, 1, 6}, {-1, -3, 1, 5}, {3, 1, 2, 4}, {3, -1, 2, 6}, {-3, 1, 3, 7},
        {-3, -1, 3, 5}, {2, 2, 2, 4}, {-2, -2, 1, 5}, {0, 0, 2, 4},  // on a diagonal: a zero again
    };
    for (const Case& c : cases) {
        int32_t sectors[2];
        BBScout::classifyDirection(c.dx, c.dz, sectors);
        EXPECT_EQ(sectors[0], c.cardinal) << c.dx << "/" << c.dz;
        EXPECT_EQ(sectors[1], c.diagonal) << c.dx << "/" << c.dz;
    }
    // Within 25 degrees of an axis, the lower sector where two are; none for a direction without a ground part.
    const std::pair<Vec3, int32_t> directions[] = {{flat(c_pi / 2), 0},       {flat(-c_pi / 2), 1},
                                                   {flat(0.4f), 2},           {flat(c_pi), 3},
                                                   {flat(c_pi / 4), 4},       {flat(-3 * c_pi / 4), 5},
                                                   {flat(-c_pi / 4 - 0.2f), 6}, {flat(3 * c_pi / 4), 7},
                                                   {Vec3(0, 1, 0), -1}};
    for (const auto& [direction, sector] : directions) EXPECT_EQ(BBScout::sectorOfDirection(direction), sector);
}

// Without danger a fresh bot looks into the sector it watched least, along a direction drawn within the sector's
// spread, and its drive of 100 carries its bid to the top; once a sense action spent the drive, only the unwatched
// time bids. Each sector's own unwatched time counts, by the scout's numbering of the bot's look times.
TEST_F(ScoutTest, AFreshBotLooksIntoItsLongestUnwatchedSectorWithinItsSpread) {
    struct Case {
        int32_t sector;
        uint32_t lookTime;  // the index of the bot's look times it reads
        float scoutFactor;
    };
    const Case cases[] = {{0, 0, 1.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {3, 3, 1.0f}, {4, 4, 1.0f},
                          {5, 6, 1.0f}, {6, 5, 1.0f}, {7, 7, 0.0f}, {2, 1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        scout();
        bot.scoutFactor = c.scoutFactor;
        std::fill(std::begin(bot.sectorAges), std::end(bot.sectorAges), 0.0f);
        bot.sectorAges[c.lookTime] = 10.0f;
        const float urgency = update();
        EXPECT_EQ(m_behaviour->getLookDirection(&bot), c.sector);
        EXPECT_TRUE(m_behaviour->getFlag(&bot));
        ASSERT_TRUE(builder().isPlanRequested(&bot));
        const Vec3 d = builder().getScoutDirection(&bot);
        EXPECT_EQ(BBScout::sectorOfDirection(d), c.sector);
        // A spread of 1 - 10/30 of 22.5 degrees either side.
        EXPECT_NEAR(kesk::orn2::length(d), 1.0f, 1e-5f);
        EXPECT_LE(std::acos(std::min(1.0f, kesk::orn2::dot(d, axisOf(c.sector)))), (2.0f / 3.0f) * c_pi / 8 + 1e-3f);
        if (c.scoutFactor == 1.0f) {
            EXPECT_EQ(m_behaviour->getDrive(&bot), 100.0f);
            EXPECT_EQ(urgency, 1.0f);
        } else {
            // The sense action spent the drive, and the behaviour puts the factor back.
            EXPECT_EQ(m_behaviour->getDrive(&bot), 0.0f);
            EXPECT_EQ(bot.scoutFactor, 1.0f);
            EXPECT_FLOAT_EQ(urgency, spent(0.01f * 10.0f));
        }
    }
}

// Left alone, a tank bot whose every look clears the unwatched time of the sector it looked into sweeps through
// all eight sectors in eight looks; a fresh shot from the west then turns its look to the shot.
TEST_F(ScoutTest, ALoneTankSweepsSectorBySectorAndTurnsTowardsAFreshShot) {
    scout();
    std::fill(std::begin(bot.sectorAges), std::end(bot.sectorAges), 10.0f);
    std::vector<int32_t> looked;
    for (int look = 0; look < 8; ++look) {
        clock.time += 1.0f;
        for (float& age : bot.sectorAges) age += 1.0f;
        EXPECT_GT(update(), 0.0f);
        const int32_t sector = m_behaviour->getLookDirection(&bot);
        ASSERT_GE(sector, 0);
        EXPECT_EQ(std::count(looked.begin(), looked.end(), sector), 0) << look;
        EXPECT_EQ(BBScout::sectorOfDirection(builder().getScoutDirection(&bot)), sector) << look;
        looked.push_back(sector);
        bot.sectorAges[BBScout::lookTimeIndex(sector)] = 0.0f;
    }
    clock.time += 1.0f;
    bot.fireEvents = {FireEventRef{fire(Vec3(40, 12, 100), 1.0f), 9}};
    update();
    const int32_t sector = m_behaviour->getLookDirection(&bot);
    EXPECT_TRUE(sector == 3 || sector == 7) << sector;
    EXPECT_EQ(builder().getScoutDirection(&bot), Vec3(-1, 0, 0));
}

// One source counts in two sectors, so a lone fire event ties them: the first update draws once between them, and
// later updates keep the current one without a draw. The bot looks straight at the event, where its placeholder
// record moves.
TEST_F(ScoutTest, ATieKeepsTheCurrentDirectionAndElseTakesOneDraw) {
    scout();
    bot.scoutFactor = 0.0f;
    bot.fireEvents = {FireEventRef{fire(Vec3(150, 12, 100), 0.5f), 9}};
    const int32_t tied[] = {2, 4};
    const int32_t expected = tied[nextPick(2)];
    kesk::orn2::RandomGenerator afterOneDraw = globalRandom;
    afterOneDraw.next();
    const float urgency = update();
    EXPECT_EQ(m_behaviour->getLookDirection(&bot), expected);
    EXPECT_EQ(globalRandom.state(), afterOneDraw.state());
    EXPECT_FLOAT_EQ(urgency, spent(2 * 0.5f));
    const Vec3 d = builder().getScoutDirection(&bot);
    EXPECT_FLOAT_EQ(d.x, 1.0f);
    EXPECT_FLOAT_EQ(d.z, 0.0f);
    Information* dummy = w.table.resolve(m_behaviour->getDummyHandle(&bot));
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->getObject(), nullptr);
    EXPECT_EQ(dummy->getPosition(), Vec3(150, 12, 100));

    for (int i = 0; i < 3; ++i) {
        clock.time += 1.0f;
        bot.fireEvents = {FireEventRef{fire(Vec3(150, 12, 100), 0.5f), 9}};
        update();
        EXPECT_EQ(m_behaviour->getLookDirection(&bot), expected);
        EXPECT_EQ(globalRandom.state(), afterOneDraw.state());
        // The same sector again: no new decision.
        EXPECT_FALSE(m_behaviour->getFlag(&bot));
    }
    // Every event is weighed at least 0.1, however old.
    clock.time += 1000.0f;
    EXPECT_FLOAT_EQ(update(), spent(2 * 0.1f));
}

// A lost contact north of the bot weighs its strength by its lost time, once as a remembered enemy and once as a
// contact by distance; a shooter it does not see counts ten times its fire, unless the shooter is that contact.
TEST_F(ScoutTest, AShooterThatIsAlsoALostContactAddsNothingMore) {
    struct Case {
        const char* name;
        bool shooter;
        bool sameAsContact;
        float total;
    };
    // Lost 3 s ago at 60 m: 1 × 3 / 30 remembered and 1 / 1.6 × 3 as a contact, in two sectors each; the shot
    // from the south 10 × 0.1 in two more.
    const float contact = 2 * (0.1f + 3.0f / 1.6f);
    const Case cases[] = {{"no shooter", false, false, contact},
                          {"the contact shot", true, true, contact},
                          {"another shot", true, false, contact + 2 * 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scout();
        bot.scoutFactor = 0.0f;
        bot.enemies.clear();
        clock.time += 10.0f;
        const MemoryEntry& lost = remember("enemy", Vec3(100, 12, 160), 3.0f);
        bot.recentShooters.clear();
        if (c.shooter)
            bot.recentShooters.push_back(
                FireEventRef{fire(Vec3(100, 12, 40), 0.1f), c.sameAsContact ? lost.handle : 77u});
        EXPECT_NEAR(update(), spent(c.total), 1e-5f);
        // North is stronger either way.
        const int32_t sector = m_behaviour->getLookDirection(&bot);
        EXPECT_TRUE(sector == 0 || sector == 4) << sector;
    }
}

// An unseen shooter stronger than anything else in its sector gives that sector the full emphasis.
TEST_F(ScoutTest, TheStrongestUnseenShooterGivesItsSectorTheFullEmphasis) {
    scout();
    bot.scoutFactor = 0.0f;
    bot.recentShooters = {FireEventRef{fire(Vec3(100, 12, 40), 0.1f), 77u}};
    bot.fireEvents = {FireEventRef{fire(Vec3(100, 12, 160), 0.5f), 5u}};
    update();
    // South holds 1.0 against north's 0.5.
    const int32_t sector = m_behaviour->getLookDirection(&bot);
    EXPECT_TRUE(sector == 1 || sector == 6) << sector;
    EXPECT_NEAR(m_behaviour->getUrgency(&bot), spent(2 * 1.0f + 2 * 0.5f, 1.0f), 1e-5f);
}

// Air contacts count only for a bot that flies or carries anti-aircraft weapons.
TEST_F(ScoutTest, AnAirContactCountsOnlyForABotThatCanSeeAircraft) {
    AITemplate& plane = w.kind("ownPlane", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    plane.m_types = int32_t(1u << ITAir);
    IObject* ownPlane = w.place("ownPlane", Vec3(100, 12, 100), 1);
    m_made.push_back(ownPlane);
    struct Case {
        const char* name;
        const char* contact;
        bool botFlies;
        float total;
    };
    // In sight: its full strength in two sectors.
    const Case cases[] = {{"a ground bot, a ground unit", "enemy", false, 2.0f},
                          {"a ground bot, a plane", "plane", false, 0.0f},
                          {"a flying bot, a plane", "plane", true, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scout();
        bot.scoutFactor = 0.0f;
        bot.handle = AIWorld::ai(c.botFlies ? ownPlane : own)->getInformationHandle(1);
        bot.enemies.clear();
        remember(c.contact, Vec3(100, 12, 160));
        EXPECT_NEAR(update(), spent(c.total), 1e-5f);
    }
}

// While the bot fires, unwatched time adds nothing: the eight empty sectors tie and the draw decides; while it
// takes cover it counts half.
TEST_F(ScoutTest, UnwatchedTimeCountsNothingWhileFiringAndHalfWhileTakingCover) {
    struct Case {
        const char* name;
        int32_t kind;  // of the current plan's wrapper; -1 none
        float share;
    };
    const Case cases[] = {{"no plan", -1, 0.01f}, {"firing", BAPInfoWrapper::c_fire, 0.0f},
                          {"taking cover", BAPInfoWrapper::c_takeCover, 0.005f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scout();
        bot.scoutFactor = 0.0f;
        std::fill(std::begin(bot.sectorAges), std::end(bot.sectorAges), 0.0f);
        bot.sectorAges[3] = 20.0f;
        delete bot.plan;
        bot.plan = nullptr;
        if (c.kind == BAPInfoWrapper::c_fire) bot.plan = new BAPIWFire(7, false, false, 0, 0, nullptr, 1);
        if (c.kind == BAPInfoWrapper::c_takeCover) bot.plan = new BAPIWTakeCover(Vec3(), nullptr, 1);
        const int32_t drawn = nextPick(8);
        // The seed's draw must differ from the unwatched sector for the case to tell them apart.
        if (c.share == 0.0f) {
            ASSERT_NE(drawn, 3);
        }
        EXPECT_FLOAT_EQ(update(), spent(c.share * 20.0f));
        EXPECT_EQ(m_behaviour->getLookDirection(&bot), c.share > 0.0f ? 3 : drawn);
    }
    delete bot.plan;
    bot.plan = nullptr;
}

// The camera of the bot's position already looks along +x: a look within 5 degrees of its axis is no look (no bid,
// the direction forgotten, a decision asked for); one at 6 degrees is.
TEST_F(ScoutTest, ALookWithinFiveDegreesOfTheCameraIsNoLook) {
    IObject* eye = w.place("enemy", Vec3(100, 13, 100), 0);
    m_made.push_back(eye);
    eye->setTransform(Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)));
    playertest::FakeCamera camera;
    camera.view = eye;
    own->camera = &camera;
    struct Case {
        float degrees;
        bool looks;
    };
    const Case cases[] = {{0.0f, false}, {4.0f, false}, {-4.0f, false}, {6.0f, true}, {90.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        scout();
        bot.scoutFactor = 0.0f;
        const Vec3 from = kesk::orn2::add(Vec3(100, 12, 100), kesk::orn2::scale(flat(c.degrees * c_pi / 180), 50));
        bot.fireEvents = {FireEventRef{fire(from, 0.5f), 9}};
        const float urgency = update();
        EXPECT_EQ(urgency > 0.0f, c.looks);
        EXPECT_EQ(builder().isPlanRequested(&bot), c.looks);
        EXPECT_EQ(m_behaviour->getLookDirection(&bot) != -1, c.looks);
        EXPECT_TRUE(m_behaviour->getFlag(&bot));
    }
    own->camera = nullptr;
}

// A look held over 5 s while the plan marked the bot scouting completes: the sector's unwatched time is cleared and
// the drive is spent for good. Without the mark, or before 5 s, the drive stays.
TEST_F(ScoutTest, ALookHeldOverFiveSecondsWhileScoutingSpendsTheDrive) {
    struct Case {
        const char* name;
        bool scouting;
        float wait;
        bool completes;
    };
    const Case cases[] = {{"held 6 s", true, 6.0f, true}, {"held 4 s", true, 4.0f, false},
                          {"not scouting", false, 6.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scout();
        std::fill(std::begin(bot.sectorAges), std::end(bot.sectorAges), 0.0f);
        bot.sectorAges[1] = 10.0f;
        update();
        ASSERT_EQ(m_behaviour->getLookDirection(&bot), 2);
        bot.scouting = c.scouting;
        clock.time += c.wait;
        update();
        EXPECT_EQ(m_behaviour->getDrive(&bot), c.completes ? 0.0f : 100.0f);
        EXPECT_EQ(bot.sectorAges[1], c.completes ? 0.0f : 10.0f);
        bot.scouting = false;
    }
}

// A light update keeps the bid while the request stands; without one it withdraws and asks for a decision when it
// had bid. The radio's check-your-six and spotted messages raise the bid, message 18 among them.
TEST_F(ScoutTest, LightUpdatesKeepTheBidAndTheSpottedMessagesRaiseIt) {
    scout();
    bot.scoutFactor = 0.0f;
    bot.sectorAges[0] = 20.0f;
    const float urgency = update();
    ASSERT_GT(urgency, 0.0f);
    EXPECT_EQ(update(false), urgency);
    EXPECT_FALSE(m_behaviour->getFlag(&bot));
    builder().clearPlanRequest(&bot);
    EXPECT_EQ(update(false), 0.0f);
    EXPECT_TRUE(m_behaviour->getFlag(&bot));
    EXPECT_EQ(update(false), 0.0f);
    EXPECT_FALSE(m_behaviour->getFlag(&bot));

    ASSERT_NE(aiRadio, nullptr);
    const uint32_t messages[] = {RMLocalCheckYourSix, 18, RMScoutSpotted};
    for (const uint32_t message : messages) {
        aiRadio->subscribeToMessage(RadioMessage(message), 10.0f, 0.5f);
        aiRadio->receive(message, bot.index, 1.0f);
    }
    EXPECT_FLOAT_EQ(update(), spent(0.01f * 20.0f * 1.5f * 1.5f * 1.5f));
}

// Without a plan generator, or without its own record, the bot gets no bid.
TEST_F(ScoutTest, WithoutItsGeneratorOrItsOwnRecordTheBotGetsNoBid) {
    BBScout bare(3, 0, nullptr, {}, nullptr, nullptr);
    bot.sectorAges[0] = 20.0f;
    EXPECT_EQ(bare.updateUrge(&bot, true, 1.0f), 0.0f);
    scout();
    bot.handle = c_noHandle;
    EXPECT_EQ(update(), 0.0f);
    EXPECT_FALSE(builder().isPlanRequested(&bot));
}

// Each bot's placeholder takes a handle of its own, given back when the behaviour goes.
TEST_F(ScoutTest, EachBotsPlaceholderHoldsAHandleUntilTheBehaviourGoes) {
    std::vector<uint32_t> handles;
    {
        BBScout behaviour(3, 0, nullptr, {}, nullptr, nullptr);
        for (uint32_t row = 0; row < 4; ++row) {
            bot.index = row;
            handles.push_back(behaviour.getDummyHandle(&bot));
            Information* dummy = w.table.resolve(handles.back());
            ASSERT_NE(dummy, nullptr);
            EXPECT_EQ(dummy->getPosition(), Vec3());
            EXPECT_EQ(dummy->getSide(), 0);
        }
        EXPECT_NE(handles[0], handles[1]);
    }
    for (const uint32_t handle : handles) EXPECT_EQ(w.table.resolve(handle), nullptr);
}

// The plans: a builder of the fixture's behaviour id 3 and the bot, which runs what the builder answers as the
// decision step installs it.
class ScoutPlanTest : public ScoutTest {
protected:
    ScoutPlanTest() { bot.playerRef = &m_view; }
    BAPStatement* run(PlanGenerator& generator) { return bot.install(generator); }
    static const std::vector<BAPStatement*>& children(BAPStatement* combiner) {
        return static_cast<BAPCombiner&>(*combiner).getChildren();
    }
    // The look block's sense statement of a vehicle's plan that does not turn.
    static BAPASense& senseOf(BAPStatement* plan) {
        BAPStatement* root = static_cast<BAPInfoWrapper&>(*plan).getWrapped();
        return static_cast<BAPASense&>(*children(children(root)[1])[2]);
    }

    // A player-less bot looks along +z.
    AIPlayerRef m_view;
    BBPScout m_builder{3};
    BBPScoutInfantery m_soldier{3};
};

// The stored direction is a unit vector or none, and a request either way. Only a direction with a ground-plane
// part lets the look finish: the bot looks along +z, and its sense action spends the scout factor once the
// direction lies within 10 degrees of that on the ground.
TEST_F(ScoutPlanTest, TheDirectionIsStoredAsAUnitVectorAndOnlyAGroundDirectionLetsTheLookFinish) {
    struct Case {
        const char* name;
        Vec3 given;
        Vec3 stored;
        bool senses;
    };
    const Case cases[] = {
        {"twice +z", Vec3(0, 0, 2), Vec3(0, 0, 1), true},
        {"a unit vector stays as given", Vec3(0.6f, 0, 0.8f), Vec3(0.6f, 0, 0.8f), false},
        {"within 10 degrees", Vec3(0.1f, 0, 0.9949874f), Vec3(0.1f, 0, 0.9949874f), true},
        {"none", Vec3(), Vec3(), false},
        {"too short", Vec3(1e-4f, 0, 2e-4f), Vec3(), false},
        {"straight up", Vec3(0, 3, 0), Vec3(0, 1, 0), false},
    };
    EntrySense entry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_builder.clearPlanRequest(&bot);
        m_builder.setScoutDirection(c.given, &bot);
        EXPECT_TRUE(m_builder.isPlanRequested(&bot));
        const Vec3 stored = m_builder.getScoutDirection(&bot);
        EXPECT_NEAR(stored.x, c.stored.x, 1e-6f);
        EXPECT_NEAR(stored.y, c.stored.y, 1e-6f);
        EXPECT_NEAR(stored.z, c.stored.z, 1e-6f);
        bot.running = false;
        BAPStatement* plan = run(m_builder);
        ASSERT_NE(plan, nullptr);
        bot.scoutFactor = 1.0f;
        bool ok = false, finished = false;
        entry.execute(&senseOf(plan), &bot, &ok, &finished);
        EXPECT_EQ(bot.scoutFactor, c.senses ? 0.0f : 1.0f);
        EXPECT_EQ(finished, c.senses);
    }
    // Exactly of unit length: left alone, bit for bit.
    m_builder.setScoutDirection(Vec3(0.6f, 0, 0.8f), &bot);
    EXPECT_EQ(m_builder.getScoutDirection(&bot), Vec3(0.6f, 0, 0.8f));
}

// A running scout plan of the builder's behaviour is kept while the new direction lies within a cosine above
// 0.95 of the plan's; a plan of another behaviour or another kind is always replaced.
TEST_F(ScoutPlanTest, ARunningScoutPlanIsKeptWithinSeventeenDegreesAndReplacedBeyondOrFromElsewhere) {
    struct Case {
        const char* name;
        Vec3 second;
        bool kept;
    };
    const float cos095 = 0.95f;
    const Case cases[] = {
        {"the same direction", Vec3(0, 0, 1), true},
        {"17 degrees", Vec3(std::sin(17 * c_pi / 180), 0, std::cos(17 * c_pi / 180)), true},
        {"19 degrees", Vec3(std::sin(19 * c_pi / 180), 0, std::cos(19 * c_pi / 180)), false},
        {"a cosine of exactly 0.95", Vec3(std::sqrt(1 - cos095 * cos095), 0, cos095), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_builder.setScoutDirection(Vec3(0, 0, 1), &bot);
        bot.running = false;
        BAPStatement* first = run(m_builder);
        ASSERT_NE(first, nullptr);
        m_builder.setScoutDirection(c.second, &bot);
        BAPStatement* second = run(m_builder);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second == first, c.kept);
        EXPECT_EQ(static_cast<BAPIWScout&>(*second).getPosition(),
                  c.kept ? Vec3(0, 0, 1) : m_builder.getScoutDirection(&bot));
    }
    // A scout plan of behaviour 4, and a take-cover plan of behaviour 3, running along the same direction.
    BBPScout other(4);
    other.setScoutDirection(Vec3(0, 0, 1), &bot);
    BAPStatement* foreign = run(other);
    ASSERT_NE(foreign, nullptr);
    m_builder.setScoutDirection(Vec3(0, 0, 1), &bot);
    EXPECT_NE(run(m_builder), foreign);
    delete bot.plan;
    bot.plan = new BAPIWTakeCover(Vec3(0, 0, 1), nullptr, 3);
    BAPStatement* cover = bot.plan;
    EXPECT_NE(run(m_builder), cover);
    // A plan the bot does not run is rebuilt too.
    BAPStatement* kept = bot.plan;
    bot.running = false;
    EXPECT_NE(run(m_builder), kept);
}

// The vehicle's tree: its steering released beside the look block; a vehicle that turns as a whole looks while the
// direction lies in its yaw range, else turns its body, through two plan variables, the bool first. Without its
// control information the bot gets no plan.
TEST_F(ScoutPlanTest, TheVehicleTreeLooksAndATurnableVehicleTurnsThroughTwoVariables) {
    const Vec3 d(1, 0, 0);
    for (const bool turnable : {false, true}) {
        SCOPED_TRACE(turnable);
        mobile->m_isTurnable = turnable;
        m_builder.setScoutDirection(d, &bot);
        bot.running = false;
        BAPStatement* plan = run(m_builder);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->getBehaviourId(), 3);
        ASSERT_EQ(plan->getType(), BAPSTInfoWrapper);
        EXPECT_EQ(static_cast<BAPInfoWrapper&>(*plan).getInfoKind(), BAPInfoWrapper::c_scout);
        EXPECT_EQ(static_cast<BAPIWScout&>(*plan).getPosition(), d);
        BAPStatement* root = static_cast<BAPInfoWrapper&>(*plan).getWrapped();
        ASSERT_EQ(children(root).size(), 2u);
        const auto& reset = static_cast<BAPAResetControls&>(*children(root)[0]);
        EXPECT_TRUE(reset.resetsSteering() && !reset.resetsLook() && !reset.resetsButtons());
        BAPStatement* look = children(root)[1];
        if (turnable) {
            ASSERT_EQ(look->getType(), BAPSTIf);
            auto& branch = static_cast<BAPFlowCIf&>(*look);
            EXPECT_NE(dynamic_cast<BAPConObjectValidYawAiming*>(branch.getCondition()), nullptr);
            auto* turn = dynamic_cast<BAPATurnTowardsDirection*>(branch.getElse());
            ASSERT_NE(turn, nullptr);
            bool valid = false;
            EXPECT_EQ(turn->getDirection(&valid), d);
            look = branch.getThen();
            ASSERT_EQ(bot.getVariables().size(), 2u);
            auto* first = dynamic_cast<BAPVariable<bool>*>(bot.getVariables()[0].get());
            auto* second = dynamic_cast<BAPVariable<Vec3>*>(bot.getVariables()[1].get());
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_TRUE(first->value);
            EXPECT_EQ(second->value, d);
        } else {
            EXPECT_TRUE(bot.getVariables().empty());
        }
        ASSERT_EQ(children(look).size(), 3u);
        EXPECT_EQ(children(look)[0]->getType(), BAPSTICScout);
        auto* toward = dynamic_cast<BAPALookInDir*>(children(look)[1]);
        ASSERT_NE(toward, nullptr);
        bool valid = false;
        EXPECT_EQ(toward->getDirection(&valid), d);
        EXPECT_EQ(toward->getLookTolerance(), 0.0f);
        EXPECT_EQ(children(look)[2]->getType(), BAPSTSense);
    }
    mobile->m_isTurnable = false;

    // A plane of its own, without control information.
    w.kind("bare", {AIObjectPlugInType::Physical});
    IObject* bare = w.place("bare", Vec3(100, 12, 100), 1);
    m_made.push_back(bare);
    bot.handle = AIWorld::ai(bare)->getInformationHandle(1);
    m_builder.setScoutDirection(d, &bot);
    bot.running = false;
    EXPECT_EQ(run(m_builder), nullptr);
    EXPECT_EQ(run(m_soldier), nullptr);
}

// The soldier's tree: the controls released once, then the look block beside a pose that stands, lies under a
// threat above a threshold drawn for each tree from 1 to 10, or crouches.
TEST_F(ScoutPlanTest, TheSoldierTreeReleasesItsControlsOnceAndTakesAPoseByADrawnThreshold) {
    std::vector<float> thresholds;
    for (int i = 0; i < 2; ++i) {
        // The tree's draw, then the pose statement's own: a threshold from n to 6 n.
        kesk::orn2::RandomGenerator copy = globalRandom;
        const auto n = float(int32_t(1.0f + 9.0f * copy.uniform()));
        const float expected = n * 5.0f * copy.uniform() + n;
        m_soldier.setScoutDirection(Vec3(0, 0, 1), &bot);
        bot.running = false;
        BAPStatement* plan = run(m_soldier);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(static_cast<BAPInfoWrapper&>(*plan).getInfoKind(), BAPInfoWrapper::c_scout);
        BAPStatement* root = static_cast<BAPInfoWrapper&>(*plan).getWrapped();
        ASSERT_EQ(root->getType(), BAPSTSerial);
        ASSERT_EQ(children(root).size(), 2u);
        const auto& reset = static_cast<BAPAResetControls&>(*children(root)[0]);
        EXPECT_TRUE(reset.resetsSteering() && !reset.resetsLook() && reset.resetsButtons());
        const std::vector<BAPStatement*>& block = children(children(root)[1]);
        ASSERT_EQ(block.size(), 4u);
        EXPECT_EQ(block[0]->getType(), BAPSTICScout);
        EXPECT_NE(dynamic_cast<BAPALookInDir*>(block[1]), nullptr);
        EXPECT_EQ(block[2]->getType(), BAPSTSense);
        ASSERT_EQ(block[3]->getType(), BAPSTSoldierPose);
        const auto& pose = static_cast<BAPASoldierPose&>(*block[3]);
        EXPECT_EQ(pose.getNormalPose(), 1);
        EXPECT_EQ(pose.getThreatPose(), 3);
        EXPECT_EQ(pose.getAreaPose(), 2);
        EXPECT_EQ(pose.getAreaThreshold(), 0.0f);
        EXPECT_EQ(pose.getThreatThreshold(), expected);
        EXPECT_GE(n, 1.0f);
        EXPECT_LE(n, 10.0f);
        thresholds.push_back(n);
    }
    EXPECT_NE(thresholds[0], thresholds[1]);
}

// The factory builds the scout behaviour with either plan the scripts name.
TEST_F(ScoutPlanTest, TheFactoryBuildsTheScoutWithEitherPlan) {
    settings.setNBehaviours(4);
    BotBehaviourManager manager;
    manager.setBehaviour(3, "scout");
    for (const char* pattern : {"BBPScout", "BBPScoutInfantery"}) {
        std::string error;
        std::unique_ptr<BotBehaviour> made(
            manager.constructBehaviour("scout", "BBScout", pattern, 0, 0, "", nullptr, error));
        ASSERT_NE(dynamic_cast<BBScout*>(made.get()), nullptr) << pattern;
        PlanGenerator* plan = made->getPlanGenerator();
        ASSERT_NE(dynamic_cast<BBPScout*>(plan), nullptr) << pattern;
        EXPECT_EQ(dynamic_cast<BBPScoutInfantery*>(plan) != nullptr, std::string(pattern) == "BBPScoutInfantery");
    }
}

}  // namespace
}  // namespace scoutbehaviourtest
