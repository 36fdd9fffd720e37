// A bot's sight in a real world: the phases of a sensing cycle and its budget, the three distance shells and the
// turn that starts them over, what is gathered, how many lines each target gets and what they leave out, who
// hears of a sighting, the look sectors and the lines shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/MemoryEntry.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/PositionFake.h"
#include "support/RecordingAIDebugRenderer.h"
#include "AI/BotSensesFixture.h"

namespace botsighttest {
namespace {

using namespace botsenses;
using kesk::vd::ai::AIObject;
using kesk::vd::ai::BotMain;
using kesk::vd::ai::SensingCandidate;

// The frusta hold their fields in radians, while the tests state them in degrees; 60 degrees
// becomes about 1.047.
constexpr float c_degree = 3.14159265f / 180.0f;

// Adds two readers to the fixture, one over the lines the environment recorded and one over a
// bot's candidate list. The tests drive a bot with sense(), whose second argument is the budget,
// and then judge it by its phase, shell, candidates, memory entries and those recorded lines.
class BotSightTest : public BotSensesTest {
protected:
    // The line tests made against each target (the second entry each test leaves out).
    std::map<AIObject*, std::vector<SenseEnvironment::Line>> linesByTarget() const {
        std::map<AIObject*, std::vector<SenseEnvironment::Line>> out;
        // The exclusions are ordered: the looker first, the target second and, for an exposed
        // driver or its vehicle, the other of the two third. Lines keep their recorded order
        // within a target, so front() is the first ray cast at it. A target that got no line has
        // no key, which is why callers look it up before reading.
        for (const SenseEnvironment::Line& line : env.lines)
            if (line.exclude.size() >= 2) out[line.exclude[1]].push_back(line);
        return out;
    }
    // Answers from the candidate list as it stands now, whether or not the candidate was then
    // seen. The handle must be the one for the bot's own side, hence handle(object, 1) in the
    // callers.
    static bool gathered(const BotMain& bot, uint32_t handle) {
        const std::vector<SensingCandidate>& all = bot.getSensingCandidates();
        return std::any_of(all.begin(), all.end(), [&](const SensingCandidate& c) { return c.handle == handle; });
    }
};

// ---- phases and shells ----

TEST_F(BotSightTest, ACallOutOfTimeAfterGatheringLeavesTheSortingToTheNext) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    IObject* far = boxed("jeep", Vec3(0, 12, 30), 2);
    IObject* near = boxed("jeep", Vec3(3, 12, 10), 2);
    // One gathering costs twice the 0.5 each call is given, so the first call overspends before it
    // can sort or test a line.
    env.gatherCost = 1.0;

    const kesk::vd::ai::PlanTraceRing& ring = kesk::vd::ai::planTraceRing;
    // Phase 1 means gathered but not yet sorted, 2 means candidates are being tested and 3 means
    // the cycle is done.
    sense(bot, 0.5);
    EXPECT_EQ(bot.getSensingPhase(), 1u) << "gathering spent the budget";
    EXPECT_EQ(env.gatherings, 1);
    EXPECT_TRUE(env.lines.empty());
    EXPECT_STREQ(ring.paths[ring.index], "SSns0") << "the steps go to the trace ring";
    EXPECT_EQ(ring.lines[ring.index], 0u);

    // This call pays for no gathering, and lines cost nothing here, so the same 0.5 is enough to
    // sort, test both jeeps and end the cycle.
    sense(bot, 0.5);
    EXPECT_EQ(env.gatherings, 1) << "the next call sorts what was gathered, without gathering again";
    EXPECT_EQ(bot.getSensingPhase(), 3u);
    EXPECT_STREQ(ring.paths[ring.index], "SnsEnd2");
    const std::vector<SensingCandidate>& candidates = bot.getSensingCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].handle, handle(near, 1)) << "nearest first";
    // The square of the offset (3, 0, 10) is 109, against 900 for the jeep at 30. The list holds
    // squared distances, so a plain distance must not be compared with them.
    EXPECT_FLOAT_EQ(candidates[0].distanceSquared, 9.0f + 100.0f);
    EXPECT_EQ(candidates[1].handle, handle(far, 1));
    EXPECT_NE(bot.getMemoryEntry(handle(near, 1)), nullptr);
    EXPECT_NE(bot.getMemoryEntry(handle(far, 1)), nullptr);
}

TEST_F(BotSightTest, ProcessingStopsBetweenCandidatesAndGoesOnNearestFirst) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    // The squared distances are 900, 116 and 416, so the sorted order is targets[1], targets[2],
    // targets[0]. Placing them out of order shows that the processing follows the sorting and not
    // the order of creation.
    IObject* targets[] = {boxed("jeep", Vec3(0, 12, 30), 2), boxed("jeep", Vec3(-4, 12, 10), 2),
                          boxed("jeep", Vec3(4, 12, 20), 2)};
    env.lineCost = 1.0;
    // The first line costs 1.0 and overspends the 0.5, yet its result is kept: the nearest jeep is
    // remembered and the next candidate is index 1.
    sense(bot, 0.5);
    EXPECT_EQ(bot.getSensingPhase(), 2u);
    EXPECT_EQ(bot.getNextCandidate(), 1u) << "one line test took the budget";
    EXPECT_NE(bot.getMemoryEntry(handle(targets[1], 1)), nullptr);
    EXPECT_EQ(bot.getMemoryEntry(handle(targets[2], 1)), nullptr);
    sense(bot, 1.5);
    EXPECT_EQ(bot.getNextCandidate(), 3u);
    EXPECT_EQ(bot.getSensingPhase(), 3u);
    EXPECT_EQ(env.gatherings, 1);
    EXPECT_NE(bot.getMemoryEntry(handle(targets[2], 1)), nullptr);
    EXPECT_NE(bot.getMemoryEntry(handle(targets[0], 1)), nullptr);
}

TEST_F(BotSightTest, EmptyShellsFollowEachOtherAndATurnPastAQuarterOfTheNextFieldStartsOver) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    struct Shell {
        uint32_t shell;
        float nearPlane, farPlane, degrees;
    };
    // The near plane of each shell is the far plane of the one before, so the three cover the view
    // without a gap. The fourth row checks that shell 2 is followed by shell 0 again.
    const Shell shells[] = {{0, 0.01f, 50, 100}, {1, 50, 75, 60}, {2, 75, 100, 30}, {0, 0.01f, 50, 100}};
    for (const Shell& s : shells) {
        SCOPED_TRACE(s.shell);
        sense(bot);
        EXPECT_EQ(bot.getSensingPhase(), 3u) << "nothing to test: the cycle ends in the same call";
        EXPECT_EQ(bot.getSensingShell(), s.shell);
        EXPECT_NEAR(bot.getShellFrustum().m_nearPlane, s.nearPlane, 1e-4f);
        EXPECT_NEAR(bot.getShellFrustum().m_farPlane, s.farPlane, 1e-4f);
        EXPECT_NEAR(bot.getShellFrustum().m_fov, s.degrees * c_degree, 1e-5f);
        // The view frustum does not follow the shell: it keeps the widest field and the full view
        // distance through all the cycles.
        EXPECT_NEAR(bot.getViewFrustum().m_farPlane, c_viewDistance, 1e-4f);
        EXPECT_NEAR(bot.getViewFrustum().m_fov, 100.0f * c_degree, 1e-5f);
    }

    // The next shell is shell 1, whose field is 60 degrees: a quarter of it is 15.
    struct Turn {
        float degrees;
        uint32_t shell;
    };
    // 14 degrees is under the limit of 15, so shell 1 follows; 16 is over it to either side, so
    // shell 0 comes again. The last row, with no turn, shows that the earlier turns leave nothing
    // behind.
    for (const Turn& t : {Turn{14.0f, 1}, Turn{16.0f, 0}, Turn{-16.0f, 0}, Turn{0.0f, 1}}) {
        SCOPED_TRACE(t.degrees);
        // Brings the bot back to a finished shell 0 while it faces straight ahead, so that the
        // next shell due is shell 1 and its 15 degree limit applies. The count of six keeps a
        // failure from looping for ever.
        for (int i = 0; i < 6 && bot.getSensingShell() != 0; ++i) sense(bot);
        ASSERT_EQ(bot.getSensingShell(), 0u);
        ASSERT_EQ(bot.getSensingPhase(), 3u);
        faceDegrees(me, t.degrees);
        sense(bot);
        EXPECT_EQ(bot.getSensingShell(), t.shell);
        // Facing ahead again and sensing once makes 0 degrees the last heading sensed, so the next
        // row's turn is measured from there.
        faceDegrees(me, 0.0f);
        sense(bot);
    }
}

TEST_F(BotSightTest, AnObstructedViewNarrowsEveryShell) {
    w.kind("bunker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit}).m_types =
        int32_t(1u << kesk::vd::ai::ITObstructedView);
    IObject* me = boxed("bunker", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    // The narrowing is not one common factor: the fields of 100, 60 and 30 degrees lose 25, 15 and
    // 15. The view frustum keeps the widest of the narrowed fields, 75.
    for (float degrees : {75.0f, 45.0f, 15.0f}) {
        sense(bot);
        EXPECT_NEAR(bot.getShellFrustum().m_fov, degrees * c_degree, 1e-5f);
        EXPECT_NEAR(bot.getViewFrustum().m_fov, 75.0f * c_degree, 1e-5f);
    }
}

// ---- what is gathered ----

TEST_F(BotSightTest, SightGathersOtherSidesAndNeutralUnitsStrictlyWithinTheViewDistance) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    struct Case {
        const char* name;
        const char* kind;
        int32_t side;
        Vec3 at;
        // The shell whose cycle the case is checked in; the near cases belong to shell 0 and the
        // two at the edge of the view distance to shell 2, which spans 75 to 100.
        uint32_t shell;
        bool gathered;
    };
    // The enemy just inside stands at sqrt(9 + 99.5 * 99.5), about 99.55, and less than 2 degrees
    // off the axis, well within the 30 degree field of shell 2. The one at exactly 100 shows that
    // the limit itself is left out.
    const Case cases[] = {
        {"an enemy", "jeep", 2, Vec3(-6, 12, 20), 0, true},
        {"a friend", "jeep", 1, Vec3(-2, 12, 20), 0, false},
        {"a neutral crate", "crate", 0, Vec3(2, 12, 20), 0, false},
        {"a neutral unit", "jeep", 0, Vec3(6, 12, 20), 0, true},
        {"an enemy just inside the view distance", "jeep", 2, Vec3(-3, 12, 99.5f), 2, true},
        {"an enemy at exactly the view distance", "jeep", 2, Vec3(0, 12, 100), 2, false},
        {"an enemy behind", "jeep", 2, Vec3(0, 12, -20), 0, false},
    };
    std::vector<IObject*> placed;
    // Keeps placed[i] in step with cases[i], which the loops below rely on.
    for (const Case& c : cases) placed.push_back(boxed(c.kind, c.at, c.side));
    for (uint32_t shell = 0; shell < 3; ++shell) {
        finishCycle(bot);
        ASSERT_EQ(bot.getSensingShell(), shell);
        for (size_t i = 0; i < placed.size(); ++i) {
            if (cases[i].shell != shell) continue;
            EXPECT_EQ(gathered(bot, handle(placed[i], 1)), cases[i].gathered) << cases[i].name;
            // Nothing blocks the lines here, so being gathered and being remembered must agree for
            // each case.
            EXPECT_EQ(bot.getMemoryEntry(handle(placed[i], 1)) != nullptr, cases[i].gathered) << cases[i].name;
        }
        sense(bot);
    }
}

TEST_F(BotSightTest, ABotWithoutItsOwnInformationSeesNothing) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    // An enemy in plain view, so that the missing handle is the one reason left for seeing
    // nothing.
    boxed("jeep", Vec3(0, 12, 20), 2);
    bot.setAIHandle(kesk::vd::ai::c_noHandle);
    sense(bot);
    EXPECT_EQ(env.gatherings, 0);
    EXPECT_EQ(bot.getSensingPhase(), 0u);
}

// The bots the manager adds, by each of its roads (the game's bot fill adds them unspawned), see as far as the AI
// settings say: an enemy 50 in front is sensed once the bot has taken over its soldier.
TEST_F(BotSightTest, EveryBotTheManagerAddsSeesAsFarAsTheSettingsSay) {
    // Locals are destroyed in reverse order, so both guards, declared before the settings, outlive
    // them and act after the settings object is gone.
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettings*> keepSettings(kesk::vd::ai::aiSettings);
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettingsModifier*> keepModifier(kesk::vd::ai::aiSettingsModifier);
    kesk::vd::ai::AISettings settings;
    enum class Road { Built, Pooled, Unspawned };
    const struct {
        const char* name;
        Road road;
        float x;
    } roads[] = {
        {"built, the pool being empty", Road::Built, -10.0f},
        {"taken from the pool", Road::Pooled, 0.0f},
        {"added unspawned", Road::Unspawned, 10.0f},
    };
    // One enemy serves all three roads; from x = -10 and x = 10 it is about 11 degrees off
    // straight ahead.
    IObject* enemy = boxed("soldier", Vec3(0, 12, 50), 2);
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        IObject* me = boxed("soldier", Vec3(r.x, 12, 0), 1);
        face(me, 0, 1);
        // The limit has to be set before the manager is constructed, as that is when the pool is
        // filled. Raising it to 3 afterwards leaves the pool of the Built case empty, which the
        // check on the pool size confirms.
        settings.setMaxNBots(r.road == Road::Built ? 0 : 3);
        kesk::vd::ai::BotManager bots{clock};
        settings.setMaxNBots(3);
        // The id is taken from the count before the insertion, so the players added here get
        // different ids. The fixture owns the player, which therefore outlives the manager local
        // to this loop.
        m_players.push_back(std::make_unique<SensingPlayer>(100 + int32_t(m_players.size()), me));
        SensingPlayer& player = *m_players.back();
        if (r.road == Road::Unspawned) {
            ASSERT_TRUE(bots.addUnspawnedBot(&player, 1, nullptr, nullptr));
            // The game tells the bot its player spawned.
            bots.onPlayerRespawned(player.getId());
        } else {
            const size_t pooled = bots.getPool().size();
            ASSERT_EQ(pooled, r.road == Road::Pooled ? 3u : 0u);
            ASSERT_TRUE(bots.addBot(&player, 1, nullptr, nullptr, nullptr));
            // A pooled bot takes the pool from 3 to 2, while an empty pool stays empty because the
            // bot is built instead.
            EXPECT_EQ(bots.getPool().size(), pooled == 0 ? 0u : pooled - 1);
        }
        ASSERT_EQ(bots.getBotCount(), 1u);
        // A frame maps the soldier to its bot, which hears of its own sightings so.
        bots.action(0.0);
        auto* bot = dynamic_cast<BotMain*>(bots.getBot(0));
        ASSERT_NE(bot, nullptr);
        EXPECT_EQ(bot->getPlayerRef()->getViewDistance(), settings.getViewDistance());
        finishCycle(*bot);
        EXPECT_NE(bot->getMemoryEntry(handle(enemy, 1)), nullptr) << "the enemy in front";
    }
}

// ---- lines of sight ----

TEST_F(BotSightTest, TheRaysPerTargetShrinkWithDistanceFromTenToOne) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    struct Case {
        const char* name;
        Vec3 at;
        Vec3 half;
        size_t rays;
    };
    // Radius sqrt(3) (a box of half size 1): 30 r / D rays; a box of half size 0.2 at 40 gets one.
    const Case cases[] = {
        {"where the bot stands", Vec3(0, 12, 0), Vec3(1, 1, 1), 10},
        {"at 10", Vec3(0, 12, 10), Vec3(1, 1, 1), 5},
        {"small at 40", Vec3(5, 12, 40), Vec3(0.2f, 0.2f, 0.2f), 1},
    };
    std::vector<IObject*> placed;
    for (const Case& c : cases) placed.push_back(boxed("jeep", c.at, 2, c.half));
    // With all lines blocked no ray succeeds, so each target uses its full number of rays and the
    // count can be read off.
    env.blockAll = true;
    sense(bot);
    const auto lines = linesByTarget();
    int picks = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto found = lines.find(ai(placed[i]));
        ASSERT_NE(found, lines.end());
        const std::vector<SenseEnvironment::Line>& tested = found->second;
        EXPECT_EQ(tested.size(), cases[i].rays);
        // The first of several rays aims at the position and needs no picked point, but a lone ray
        // does. The sum is 9 + 4 + 1 = 14.
        picks += int(cases[i].rays) - (cases[i].rays > 1 ? 1 : 0);
        const Vec3 position = ai(placed[i])->getPosition();
        if (cases[i].rays > 1) {
            EXPECT_EQ(tested.front().to, position) << "the first of several rays aims at the position";
        } else {
            EXPECT_NE(tested.front().to, position) << "a lone ray aims at a picked point";
        }
        for (const SenseEnvironment::Line& line : tested) {
            EXPECT_EQ(line.from, Vec3(0, 12, 0)) << "from the eye";
            EXPECT_FLOAT_EQ(line.threshold, 0.8f);
            EXPECT_EQ(line.mode, 1);
            EXPECT_FALSE(line.reduced);
            ASSERT_EQ(line.exclude.size(), 2u);
            EXPECT_EQ(line.exclude[0], ai(me));
        }
        EXPECT_EQ(bot.getMemoryEntry(handle(placed[i], 1)), nullptr) << "every line was blocked";
    }
    EXPECT_EQ(env.targetPicks, picks);
}

TEST_F(BotSightTest, AnExposedDriverIsLookedAtApartFromItsVehicleEachLeavingTheOtherOut) {
    kesk::vd::ai::AITemplate& kind = w.aiTemplate("buggyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    // The exposed flag lives in the template, not in the buggy, so the loop below can switch it
    // between cycles without building another vehicle.
    auto& unit = static_cast<kesk::vd::ai::AITemplateUnit&>(*kind.getPlugIn(AIObjectPlugInType::Unit));
    auto* bundle = dynamic_cast<kesk::orn2::world::BundleTemplate*>(
        w.world.templates->createTemplateByTypeName("Bundle", "buggy"));
    ASSERT_NE(bundle, nullptr);
    auto* buggy = new worldtest::FakePosition(bundle);
    buggy->init();
    buggy->setPosition(Vec3(0, 12, 20));
    buggy->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&m_shapes.emplace_back(Vec3(1, 1, 1)));
    // The geometry was assigned after init(), so the object is told that its radius has changed.
    buggy->setFlags(kesk::orn2::world::radiusChanged, 0);
    w.main.attachAIData(buggy, "buggyAI");
    ai(buggy)->setSide(2);
    // Registered by hand, so the test must also remove it by hand before destroying it at the end.
    w.world.objects->addPlayerControlObject(buggy);
    IObject* driver = boxed("soldier", Vec3(0, 12, 20), 2);
    // The seat is taken and the driver stands at the buggy's own position, so each would lie in
    // the way of lines to the other unless it is left out.
    buggy->occupied = true;
    buggy->seated = driver;

    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    // Blocked lines keep both targets out of the bot's memory, so they are tested again in the
    // second round of the loop.
    env.blockAll = true;
    env.bones = true;
    for (bool exposed : {true, false}) {
        SCOPED_TRACE(exposed ? "exposed" : "not exposed");
        unit.m_hasExposedSoldier = exposed;
        // A fresh cycle of the near shell.
        do sense(bot);
        while (bot.getSensingShell() != 0);
        env.lines.clear();
        // Three calls pass through shells 1 and 2 and return to shell 0, the one that reaches the
        // buggy at 20.
        sense(bot);
        sense(bot);
        sense(bot);
        ASSERT_EQ(bot.getSensingShell(), 0u);
        const auto candidates = bot.getSensingCandidates();
        const auto driverEntries = std::count_if(candidates.begin(), candidates.end(), [&](const SensingCandidate& c) {
            return c.handle == handle(driver, 1);
        });
        // An exposed driver is not merged with its own entry: the list then holds the same handle
        // twice, and code reading it must allow for duplicates.
        EXPECT_EQ(driverEntries, exposed ? 2 : 1) << "gathered itself, and once more as the buggy's driver";
        const auto lines = linesByTarget();
        ASSERT_EQ(lines.count(ai(driver)), 1u);
        ASSERT_EQ(lines.count(ai(buggy)), 1u);
        for (const SenseEnvironment::Line& line : lines.at(ai(driver))) {
            // The third exclusion is expected on each line recorded for the driver, whichever of
            // its two entries led to it.
            ASSERT_EQ(line.exclude.size(), exposed ? 3u : 2u);
            if (exposed) {
                EXPECT_EQ(line.exclude[2], ai(buggy)) << "the soldier is looked at past its vehicle";
            }
            EXPECT_EQ(line.to, kesk::orn2::add(ai(driver)->getPosition(), Vec3(0, 1, 0))) << "at a bone";
        }
        for (const SenseEnvironment::Line& line : lines.at(ai(buggy))) {
            ASSERT_EQ(line.exclude.size(), exposed ? 3u : 2u);
            if (exposed) {
                EXPECT_EQ(line.exclude[2], ai(driver)) << "the vehicle is looked at past its driver";
            }
        }
    }
    EXPECT_GT(env.bonePicks, 0);
    w.world.objects->removePlayerControlObject(buggy);
    buggy->destroy();
}

TEST_F(BotSightTest, AGunnersSightingReachesTheBotOfItsVehicleAndOfEveryPartButNoOtherBot) {
    IObject* tank = w.place("tank", Vec3(0, 12, 0), 1);
    ASSERT_NE(tank, nullptr);
    face(tank, 0, 1);
    IObject* gun = nullptr;
    // Takes the last child with AI data as the gun; the checks below make sure there is one and
    // that it is a part of the tank, not its primary object.
    for (IObject* child = tank->getFirstChild(); child; child = child->m_nextSibling)
        if (ai(child)) gun = child;
    ASSERT_NE(gun, nullptr);
    ASSERT_FALSE(ai(gun)->isPrimary());
    BotMain& driver = addBot(tank, 1);
    BotMain& gunner = addBot(gun, 1);
    // On the same side but in another body, so that sharing by vehicle can be told apart from
    // sharing by side.
    IObject* friendBody = boxed("soldier", Vec3(30, 12, -30), 1);
    BotMain& other = addBot(friendBody, 1);
    IObject* enemy = boxed("jeep", Vec3(0, 12, 25), 2);

    clock.time = 42.0f;
    // The gunner alone senses, so an entry in the driver's memory can only have been passed on to
    // it.
    sense(gunner);
    const uint32_t seen = handle(enemy, 1);
    EXPECT_NE(gunner.getMemoryEntry(seen), nullptr) << "the gunner, as a part of the tank";
    EXPECT_NE(driver.getMemoryEntry(seen), nullptr) << "the bot of the primary object";
    EXPECT_EQ(other.getMemoryEntry(seen), nullptr) << "a bot of the side in no part of the tank";
    // The time is written to the information side 1 holds on the enemy, not to one bot's entry.
    EXPECT_FLOAT_EQ(info(enemy, 1)->getLastSeenTime(), 42.0f);
    const kesk::vd::ai::MemoryEntry* entry = driver.getMemoryEntry(seen);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->handle, seen);
    EXPECT_FALSE(entry->lost);
    EXPECT_NEAR(kesk::orn2::distance(entry->worldPoint, ai(enemy)->getPosition()), 0.0f, 1e-4f);
}

// ---- look sectors ----

TEST_F(BotSightTest, TheLookSectorsInViewAreResetAndThoseBehindKeepAgeing) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    clock.time = 0.0f;
    sense(bot);
    // Every sector aged 100 s since the bot began; the widest shell (50 degrees to either side) looking at the
    // centre of quadrant 0 covers it, reaches 5 degrees into quadrants 3 and 1 and covers 50 of the 90 degrees of
    // quadrants 4 and 7 on either side of the view.
    const float expected[8] = {0, 100 * 85 / 90.0f, 100, 100 * 85 / 90.0f, 100 * 40 / 90.0f, 100, 100,
                               100 * 40 / 90.0f};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(bot.getSectorAge(i), expected[i], 1e-3f) << "sector " << i;

    // The next shell (30 degrees to either side) ten seconds on.
    clock.time = 10.0f;
    // The ten seconds are added before the view takes its share. Sector 0 goes from 0 to 10 and,
    // with 60 of 90 degrees covered, down to 3.3; sector 4 goes from 44.4 to 54.4 and, with 30
    // covered, down to 36.3.
    sense(bot);
    EXPECT_NEAR(bot.getSectorAge(2), 110.0f, 1e-3f) << "behind the bot";
    EXPECT_NEAR(bot.getSectorAge(0), 10.0f * (1.0f - 60.0f / 90.0f), 1e-3f);
    // Sector 1 begins 45 degrees off the view axis, beyond the 30 this shell reaches, so it ages
    // in full to 104.4.
    EXPECT_NEAR(bot.getSectorAge(1), expected[1] + 10.0f, 1e-3f) << "out of the narrower view";
    EXPECT_NEAR(bot.getSectorAge(4), (expected[4] + 10.0f) * (1.0f - 30.0f / 90.0f), 1e-3f);
    bot.clearSectorAge(2);
    EXPECT_EQ(bot.getSectorAge(2), 0.0f);
    // An index past the last sector gives 0 and does not read outside the ages.
    EXPECT_EQ(bot.getSectorAge(8), 0.0f) << "there are eight";
}

// ---- lines shown ----

TEST_F(BotSightTest, WithTheManagersSwitchEveryLineTestIsDrawnInTheColourOfItsAnswer) {
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1);
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    IObject* hidden = boxed("jeep", Vec3(0, 12, 30), 2);
    IObject* open = boxed("jeep", Vec3(8, 12, 20), 2);
    // The wall spans x from -3 to 3, y from 10 to 18 and z from 14.5 to 15.5, across the line to
    // the jeep straight ahead. The line to the other jeep passes x = 6 at z = 15 and stays clear
    // of it.
    boxed("wall", Vec3(0, 14, 15), 0, Vec3(3, 4, 0.5f));
    testsupport::RecordingAIDebugRenderer renderer;
    sense(bot);
    EXPECT_TRUE(renderer.lines.empty()) << "drawn only while the switch is on";
    EXPECT_EQ(bot.getMemoryEntry(handle(hidden, 1)), nullptr) << "behind the wall";
    EXPECT_NE(bot.getMemoryEntry(handle(open, 1)), nullptr);

    manager.setShowBotSense(true);
    // The renderer has drawn nothing so far, so emptying the recorded lines lets both lists start
    // together and be compared index by index.
    env.lines.clear();
    // Four calls are enough to go through shells 1 and 2 and back to shell 0, where the hidden
    // jeep is tested again.
    for (int i = 0; i < 4; ++i) sense(bot);
    ASSERT_FALSE(env.lines.empty());
    ASSERT_EQ(renderer.lines.size(), env.lines.size());
    for (size_t i = 0; i < env.lines.size(); ++i) {
        EXPECT_EQ(renderer.lines[i].to, env.lines[i].to);
        EXPECT_EQ(renderer.lines[i].colour, env.lines[i].blocked ? 255u : 16711680u);
        EXPECT_FLOAT_EQ(renderer.lines[i].seconds, 1.0f / 30.0f);
    }
    // The open jeep was remembered in the first cycle, so no later sight line may have it as its
    // target, the second exclusion.
    EXPECT_TRUE(std::all_of(env.lines.begin(), env.lines.end(), [&](const SenseEnvironment::Line& line) {
        return line.exclude[1] != ai(open);
    })) << "what is remembered is left to the memory pass";
}

}  // namespace
}  // namespace botsighttest
