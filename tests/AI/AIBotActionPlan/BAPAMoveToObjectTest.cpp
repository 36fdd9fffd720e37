// The ground move to an object on a walker map: the goal it chooses near the object (its place, its last passable
// place, a free point toward the bot, all within reach) or to back off to when the bot is too close, the path it
// asks for, the re-plan condition's edge, and the handles and positions it must not trust.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/GroundMoveWorld.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"

namespace bapamovetoobjecttest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

// Builds a small map with a walker and a target, creates the object move against a recording bot,
// and checks the destination the move hands to that bot. The move chooses its goal and asks for a
// path in its constructor, so Scene finishes the map, the bodies and the bot's handle first and
// move() comes last. Later steps go through updatePath, and getWaypoint then gives a point and
// says whether it can be used. Tests set the PlanBot's fields to play the path finder, and read
// its pathRequests and progressUpdates afterwards.
constexpr float c_reach = 6.0f;
constexpr float c_keepAway = 2.0f;
constexpr float c_targetRadius = 4.0f;
const Vec3 c_botAt(100.5f, 0.0f, 100.5f);

// Corners in whole map cells, with both ends blocked, so {100, 96, 100, 99} is a bar one cell wide
// and four cells long.
struct Block {
    int32_t x0, z0, x1, z1;
};

// A walker at c_botAt facing +z and a target object, on a map with the blocks; the move's request is recorded.
struct Scene {
    explicit Scene(const Vec3& targetAt, const std::vector<Block>& blocks = {}, bool targetBody = true) {
        for (const Block& b : blocks) g.blockRectangle(b.x0, b.z0, b.x1, b.z1);
        // The blocks are laid before the regions are built, and the map is complete before move()
        // can choose a goal on it.
        g.buildRegions();
        g.kind("walkerAI", true);
        // The address is kept while another body is added below, so the world must hand out
        // references that stay put.
        walker = &g.body("walkerAI", c_botAt, 0.5f);
        if (targetBody) {
            g.kind("targetAI", true);
        } else {
            // Set up without the kind() call, this is the target for which the move falls back to
            // the reach as its path radius.
            g.w.aiTemplate("targetAI", {AIObjectPlugInType::Mobile});
        }
        target = &g.body("targetAI", targetAt, c_targetRadius, 2);
        // Without this handle the move cannot find its own bot and asks for no path.
        bot.handle = g.handle(*walker);
        // A cell far from the goals used here, so a waypoint of (7, 9) can have come only from the
        // bot's path and not from the chosen goal.
        bot.pathCell = MapPos{7, 0, 9};
    }
    // Constructing the move is what sends the first request, so anything that should shape it has
    // to be set on the scene beforehand.
    BAPAMoveToObjectFinding* move(bool option = false, BAPCondition* replan = nullptr, float keepAway = c_keepAway) {
        made.reset(new BAPAMoveToObjectFinding(&bot, g.handle(*target), c_reach, 5.0f, 3.75f, new BAPConFalse, 0x3,
                                               0, 6, option, replan, keepAway));
        return made.get();
    }
    // Reads the newest request, since a re-plan adds another behind it; an empty result means that
    // no path was asked for.
    std::optional<Vec3> requested() const {
        if (bot.pathRequests.empty()) return std::nullopt;
        return bot.pathRequests.back().destination;
    }

    // Members are destroyed in reverse order, so the move goes first, while the bot it points to
    // and the world with both bodies are still alive. Keep made last.
    testsupport::GroundMoveWorld g;
    testsupport::GroundBody* walker = nullptr;
    testsupport::GroundBody* target = nullptr;
    testsupport::PlanBot bot;
    std::unique_ptr<BAPAMoveToObjectFinding> made;
};

class BAPAMoveToObjectTest : public ::testing::Test {
protected:
    // Keeps draws from the global generator in one test from changing what the next one sees.
    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> m_keepRandom{kesk::orn2::globalRandom};
};

// The goals follow from the reach of 6, or 36 squared. The last passable place (116.5, 101.5) lies
// 4 and 1 from the target, which gives 17 and is accepted, while (130.5, 100.5) lies 10 away and
// is dropped. The search toward the bot then passes the blocked cells 120, 119 and 118 and takes
// 117, whose corner is 3.5 and 0.5 away. In the case with nothing free, the block spans x 110 to
// 131 and z 90 to 111, more than the reach on each side.
TEST_F(BAPAMoveToObjectTest, AFarTargetIsApproachedAtItsPlaceOrTheNearestFreePointWithinReach) {
    struct Case {
        const char* name;
        Vec3 target;
        std::vector<Block> blocks;
        std::optional<Vec3> lastPassable;
        std::optional<Vec3> goal;
    };
    // The height of 3 has to come back in the first goal, which shows that the place is passed on
    // whole; the goals found by searching have height 0.
    const Vec3 t(120.5f, 3.0f, 100.5f);
    const Block aroundTarget{118, 98, 123, 103};
    const Case cases[] = {
        {"a passable target: its place, height and all", t, {}, std::nullopt, t},
        {"a blocked target: its last passable place within reach", t, {aroundTarget}, Vec3(116.5f, 1.0f, 101.5f),
         Vec3(116.5f, 1.0f, 101.5f)},
        {"a last passable place beyond reach: the first free point toward the bot", t, {aroundTarget},
         Vec3(130.5f, 0.0f, 100.5f), Vec3(117.0f, 0.0f, 100.0f)},
        {"a last passable place that is blocked: the same", t, {aroundTarget}, Vec3(119.5f, 0.0f, 100.5f),
         Vec3(117.0f, 0.0f, 100.0f)},
        {"nothing free within reach: no goal", t, {{110, 90, 131, 111}}, Vec3(130.5f, 0.0f, 100.5f), std::nullopt},
        {"a target of no number: no goal", Vec3(std::nanf(""), 0.0f, std::nanf("")), {}, std::nullopt, std::nullopt},
        {"a target far off the map: no goal", Vec3(1e9f, 0.0f, 1e9f), {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Scene s(c.target, c.blocks);
        // Set before move(), because the constructor already looks at it.
        if (c.lastPassable) testsupport::GroundMoveWorld::lastPassable(*s.target, *c.lastPassable);
        BAPAMoveToObjectFinding* move = s.move();
        // Starts as the opposite of the expected answer, so the check passes only if getWaypoint
        // writes the flag.
        bool valid = !c.goal.has_value();
        // The result is dereferenced before the flag is looked at, so getWaypoint must return a
        // real pointer even when there is no waypoint.
        const Vec2 waypoint = *move->getWaypoint(&valid);
        EXPECT_EQ(valid, c.goal.has_value()) << c.name;
        if (!c.goal) {
            EXPECT_TRUE(s.bot.pathRequests.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(s.bot.pathRequests.size(), 1u) << c.name;
        const Vec3 goal = *s.requested();
        EXPECT_EQ(goal.x, c.goal->x) << c.name;
        EXPECT_EQ(goal.y, c.goal->y) << c.name;
        EXPECT_EQ(goal.z, c.goal->z) << c.name;
        EXPECT_EQ(move->getTarget()->x, c.goal->x) << "the goal is kept: " << c.name;
        EXPECT_EQ(s.bot.pathRequests[0].kind, 3) << c.name;
        // A target with a body gets a radius a tenth larger than its own, here 4.4, and not the
        // reach of 6.
        EXPECT_FLOAT_EQ(s.bot.pathRequests[0].radius, 1.1f * c_targetRadius) << c.name;
        EXPECT_EQ(waypoint, Vec2(7.0f, 9.0f)) << c.name;
    }
}

// A target near the end of a long bar whose way toward the bot stays blocked beyond reach: the free point on the
// way toward the nearest free cell of its strategic cell, within reach.
TEST_F(BAPAMoveToObjectTest, ABlockedTargetIsApproachedTowardTheNearestFreeCellWhenTheWayToTheBotIsLong) {
    const Vec3 t(150.5f, 0.0f, 100.5f);
    Scene s(t, {{110, 96, 152, 104}});
    s.move();
    ASSERT_EQ(s.bot.pathRequests.size(), 1u);
    const Vec3 goal = *s.requested();
    const float dx = goal.x - t.x, dz = goal.z - t.z;
    EXPECT_LE(dx * dx + dz * dz, c_reach * c_reach) << goal.x << "," << goal.z;
    EXPECT_TRUE(s.g.service().isPositionValid(0, Vec2(goal.x, goal.z))) << goal.x << "," << goal.z;
    EXPECT_GT(goal.x, 140.0f) << "not round the bar's far end toward the bot";
}

TEST_F(BAPAMoveToObjectTest, ThePathIsAskedOfItsKindWithinTheTargetsSizeOrTheReach) {
    {
        Scene s(Vec3(120.5f, 0.0f, 100.5f));
        // The bot stands 20 from the target. With an uncut keep-away distance of 20 it would count
        // as close and back off; cut to the reach of 6, it approaches.
        s.move(true, nullptr, 20.0f);
        ASSERT_EQ(s.bot.pathRequests.size(), 1u);
        EXPECT_EQ(s.bot.pathRequests[0].kind, 2) << "the option's kind";
        EXPECT_EQ(s.made->getKeepAwayDistance(), c_reach) << "the keep-away distance is cut to the reach";
        EXPECT_EQ(s.made->getType(), BAPSTMoveToObject);
        EXPECT_EQ(s.made->getArrivalRadius(), s.bot.bodyRadius);
        EXPECT_TRUE(s.made->usesPathfinding());
    }
    {
        Scene s(Vec3(120.5f, 0.0f, 100.5f), {}, false);
        s.move();
        ASSERT_EQ(s.bot.pathRequests.size(), 1u);
        EXPECT_EQ(s.bot.pathRequests[0].radius, c_reach) << "a target without a body: the reach";
    }
    {
        Scene s(Vec3(120.5f, 0.0f, 100.5f));
        // Must be set before move(), as the request goes out during construction.
        s.bot.pathAccepted = false;
        bool valid = true;
        s.move()->getWaypoint(&valid);
        EXPECT_FALSE(valid) << "a refused request leaves no waypoint";
    }
}

// Back means against the walker's facing, not away from the target: with the target beside it at
// (101, 100.5) the bot still tries -z first, which is why the bar at x 100, z 96 to 99 is in its
// way. After that the cells about the bot are considered, and this needs a direction away from the
// target. A bot standing on the target gives a zero vector, so no goal is found.
TEST_F(BAPAMoveToObjectTest, ABotWithinTheKeepAwayDistanceBacksOff) {
    struct Case {
        const char* name;
        Vec3 target;
        std::vector<Block> blocks;
        bool found;
    };
    const Block behind{100, 96, 100, 99};
    // In the last case the four blocks fill the square from 94 to 106 around the bot and leave
    // just cell (100, 100), its own, which does not count as a goal.
    const Case cases[] = {
        // Exactly the keep-away distance away counts as close: straight back by the reach.
        {"straight back", Vec3(100.5f, 0.0f, 102.5f), {}, true},
        {"the way back blocked: the best cell about the bot", Vec3(101.0f, 0.0f, 100.5f), {behind}, true},
        {"on the target with the way back blocked: no way to tell away", c_botAt, {behind}, false},
        {"no cell of the bot's area but its own", Vec3(101.0f, 0.0f, 100.5f),
         {{94, 94, 106, 99}, {94, 101, 106, 106}, {94, 100, 99, 100}, {101, 100, 106, 100}}, false},
    };
    for (const Case& c : cases) {
        Scene s(c.target, c.blocks);
        s.move();
        bool valid = !c.found;
        s.made->getWaypoint(&valid);
        EXPECT_EQ(valid, c.found) << c.name;
        if (!c.found) {
            EXPECT_TRUE(s.bot.pathRequests.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(s.bot.pathRequests.size(), 1u) << c.name;
        const Vec3 goal = *s.requested();
        const Vec2 g(goal.x, goal.z), at(c_botAt.x, c_botAt.z), t(c.target.x, c.target.z);
        const Vec2 away(at.x - t.x, at.y - t.y), to(g.x - at.x, g.y - at.y);
        // A positive dot product means the step leads away. Straight back, away is (0, -2) and to
        // is (-0.5, -6.5), which gives 13.
        EXPECT_GT(away.x * to.x + away.y * to.y, 0.0f) << "away from the target: " << c.name;
        EXPECT_GE((g.x - t.x) * (g.x - t.x) + (g.y - t.y) * (g.y - t.y), c_keepAway * c_keepAway) << c.name;
        // The goal is a cell corner while the bot stands in the middle of its cell, so the
        // distance may pass the reach a little. Straight back gives 0.5 and 6.5, or 42.5 squared,
        // which is above 36 but below 49.
        EXPECT_LE(to.x * to.x + to.y * to.y, (c_reach + 1.0f) * (c_reach + 1.0f)) << "within reach: " << c.name;
        EXPECT_FALSE(g.x == 100.0f && g.y == 100.0f) << "never the bot's own cell: " << c.name;
    }
    // Straight back from (100.5, 100.5) facing +z by the reach: the cell the line ends in.
    Scene s(Vec3(100.5f, 0.0f, 102.5f));
    // Six behind the bot the line ends at z 94.5, and the goal is the corner of that cell.
    s.move();
    ASSERT_TRUE(s.requested());
    EXPECT_EQ(s.requested()->x, 100.0f);
    EXPECT_EQ(s.requested()->z, 94.0f);
}

// A new goal is chosen when the condition turns true, or while it is true at the end of the path.
// Step 2 turns it true and brings the second request; steps 4 and 5 stand at the end and bring one
// each; step 6 is at the end with the condition false and brings none; step 7 turns it true again
// for the fifth.
TEST_F(BAPAMoveToObjectTest, TheReplanConditionChoosesAgainOnItsRisingEdgeAndAtTheEndOfThePath) {
    Scene s(Vec3(120.5f, 0.0f, 100.5f));
    bool replan = true;
    s.move(false, new testsupport::SwitchCondition(replan));
    EXPECT_EQ(s.made->getReplanCondition()->getParent(), s.made.get());
    struct Step {
        bool condition;
        bool atEnd;
        size_t requests;
    };
    // Armed at construction: a condition that already holds does not choose again.
    const Step steps[] = {{true, false, 1}, {false, false, 1}, {true, false, 2}, {true, false, 2},
                          {true, true, 3},  {true, true, 4},   {false, true, 4}, {true, false, 5}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        replan = steps[i].condition;
        s.bot.arrived = steps[i].atEnd;
        // The target moves on by 1 before each update, so a request shows at which step its goal
        // was chosen: 120.5 plus 7 for the last.
        s.target->setPosition(Vec3(120.5f + float(i), 0.0f, 100.5f));
        s.made->updatePath(&s.bot);
        EXPECT_EQ(s.bot.pathRequests.size(), steps[i].requests) << "step " << i;
        // The bot is asked for progress once per update, whether or not the move chose again.
        EXPECT_EQ(s.bot.progressUpdates, int(i + 1)) << "step " << i;
    }
    EXPECT_EQ(s.requested()->x, 127.5f) << "the object's place at the last choice";
    // A bot that loses its path has no waypoint.
    s.bot.pathValid = false;
    // Switched off so that no new choice can replace the lost path.
    replan = false;
    s.made->updatePath(&s.bot);
    bool valid = true;
    s.made->getWaypoint(&valid);
    EXPECT_FALSE(valid);
}

TEST_F(BAPAMoveToObjectTest, AHandleThatDoesNotResolveLeavesNoWaypoint) {
    Scene s(Vec3(120.5f, 0.0f, 100.5f));
    {
        // This bot has no handle set while the target's handle is good, so the bot's side alone
        // makes the move fail.
        testsupport::PlanBot nobody;
        BAPAMoveToObjectFinding move(&nobody, s.g.handle(*s.target), c_reach, 5.0f, 5.0f, new BAPConFalse, 0, 0, -1,
                                     false, nullptr, c_keepAway);
        bool valid = true;
        move.getWaypoint(&valid);
        EXPECT_FALSE(valid) << "the bot's own";
        EXPECT_TRUE(nobody.pathRequests.empty());
    }
    BAPAMoveToObjectFinding move(&s.bot, c_noHandle, c_reach, 5.0f, 5.0f, new BAPConFalse, 0, 0, -1, false,
                                 new BAPConTrue, c_keepAway);
    bool valid = true;
    move.getWaypoint(&valid);
    EXPECT_FALSE(valid) << "the target's";
    // The bot would report progress if it were asked, so a false answer shows that updatePath
    // stops before reaching it.
    s.bot.pathProgress = true;
    EXPECT_FALSE(move.updatePath(&s.bot));
    move.getWaypoint(&valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(s.bot.progressUpdates, 0) << "no path followed";
    EXPECT_TRUE(s.bot.pathRequests.empty());
    // Without its entry the kind fails.
    const testsupport::PlanStep step = testsupport::stepPlan(move, s.bot);
    EXPECT_FALSE(step.ok);
    EXPECT_TRUE(step.finished);
}

}  // namespace
}  // namespace bapamovetoobjecttest
