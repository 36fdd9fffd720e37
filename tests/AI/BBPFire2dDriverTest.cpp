// The driver's fire plan: a real bot driving a truck whose gun part a gunner mans, against enemy soldiers. The mode
// and the sub-plan by sight, line of fire and the gun's minimum range, the fire position's hold, turn and move, the
// reuse of a running plan, what a bot without a request keeps, what nothing is built for, the back-off search over
// a path map, and the plan run in the bot's act step turning a vehicle whose gun cannot yaw onto the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/EntryTurn.h"
#include "AI/BBFireArtilleryDriver.h"
#include "AI/BBPFire2dDriver.h"
#include "AI/GunFireFixture.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/PathServiceWorld.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/Vec2.h"

namespace bbpfire2ddrivertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using vdtest::ChangeSeat;
using Outline = std::vector<std::string>;

// Open or blocked lines of fire as the test says, with the objects each test was told to look past.
class LineOfFire final : public testsupport::NullAIEnvironment {
public:
    bool hasLineOfFire(Weapon*, const Vec3&, const Vec3&, const std::vector<AIObject*>& ignore) override {
        ignored = ignore;
        ++asked;
        return open;
    }
    bool open = false;
    int asked = 0;
    std::vector<AIObject*> ignored;
};

class BBPFire2dDriverTest : public vdtest::GunFireFixture {
protected:
    static constexpr float c_minRange = 20.0f;
    static constexpr int32_t c_turnInput = 2;

    void SetUp() override {
        GunFireFixture::SetUp();
        AITemplate& car = *m_templates.findTemplate("carAI");
        auto& controls = *static_cast<AITemplateControlInfo*>(car.getPlugIn(AIObjectPlugInType::ControlInfo));
        controls.m_driveThrottleControl.id = 3;
        controls.m_driveTurnControl.id = c_turnInput;
        m_motion = static_cast<AITemplateMobile*>(car.getPlugIn(AIObjectPlugInType::Mobile));
        // The gun traverses 10 degrees either way of the truck's heading.
        m_gunControls = std::make_shared<AITemplateControlInfo>();
        m_gunControls->m_cameraRelativeMinRotation.x = -0.17453292f;
        m_gunControls->m_cameraRelativeMaxRotation.x = 0.17453292f;
        m_templates.findTemplate("gunnerAI")->addPlugIn(m_gunControls);
        m_cannon.weaponTemplate.m_minRange = c_minRange;
        m_cannon.weaponTemplate.m_exitVelocity = 300.0f;
        m_builder = new BBPFire2dDriver(c_id);
        m_behaviour = new BBFireArtilleryDriver(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, m_behaviour);
        m_settings->setVehicleDefaultBehaviour(0, c_id);
        // The car's plans run in the plan interpreter, with the tank's turn and release for ground vehicles.
        auto* interpreter = new BAPInterpreter();
        m_settings->setInterpreter(0, interpreter);
        m_interpreter = nullptr;
        interpreter->addEntry(&m_turn);
        interpreter->addEntry(&m_release);
        for (uint32_t kind : {BAPSTInfoWrapper, BAPSTParallel, BAPSTAimingWrapper, BAPSTIf, BAPSTWhile})
            interpreter->activateDefault(kind, 0);
    }

    // The driver of a truck at the position, its gun part manned (or not) and carrying the cannon.
    BotMain& truck(const Vec3& at = {}, bool manned = true) {
        ChangeSeat& body = vehicle("carAI", at, int32_t(c_side));
        m_gunSeat = &gunnerSeat(body);
        m_gunSeat->occupied = manned;
        BotMain& driver = seatedIn(body);
        AIObjectArmament& gun = info(*m_gunSeat)->getArmament()->getSource();
        gun.setWeapons({&m_cannon});
        // The gunner has it in hand.
        gun.setActiveWeapon(0, int32_t(c_side));
        return driver;
    }
    BAPStatement* decide(BotMain& bot, uint32_t target, bool firstFlag = false) {
        m_builder->setTarget(&bot, target, 0, firstFlag, false);
        BAPStatement* root = m_builder->generatePlan(&bot);
        if (root) bot.setCurrentPlan(root);
        return root;
    }
    // The bot's act step asks the default behaviour, this driver's, for the plan and runs its first step.
    BAPStatement* run(BotMain& bot, uint32_t target) {
        m_builder->setTarget(&bot, target, 0, false, false);
        bot.act();
        return bot.getCurrentPlan();
    }
    static BAPIWFire& wrapper(BAPStatement* root) { return static_cast<BAPIWFire&>(*root); }
    // The fire position's range guard and, under it, the move-or-hold choice.
    static BAPFlowCIf& guard(BAPStatement* root) {
        auto& block = static_cast<BAPCombiner&>(*wrapper(root).getWrapped());
        return static_cast<BAPFlowCIf&>(*block.getChildren()[1]);
    }
    static BAPFlowCIf& choice(BAPStatement* root) { return static_cast<BAPFlowCIf&>(*guard(root).getElse()); }
    static BAPFlowCWhile& hold(BAPStatement* root) {
        BAPStatement* keep = choice(root).getElse();
        if (keep->getType() == BAPSTIf) keep = static_cast<BAPFlowCIf&>(*keep).getThen();
        return static_cast<BAPFlowCWhile&>(*keep);
    }
    void moveTo(uint32_t handle, const Vec3& at) {
        for (kesk::orn2::world::IObject* enemy : m_enemies)
            if (handleOf(*enemy) == handle) enemy->setPosition(at);
    }

    EntryTankTurnTo m_turn;
    EntryTankResetControls m_release;
    LineOfFire m_line;
    vdtest::RestoreGlobal<IAIEnvironment*> m_keepLine{aiEnvironment, &m_line};
    AITemplateMobile* m_motion = nullptr;
    std::shared_ptr<AITemplateControlInfo> m_gunControls;
    ChangeSeat* m_gunSeat = nullptr;
    BBPFire2dDriver* m_builder = nullptr;
    BBFireArtilleryDriver* m_behaviour = nullptr;
};

// Beside the aim solve, the range guard that does nothing inside minRange + 0.5, else move or hold.
const Outline c_firePosition{"BAPSTParallel", "BAPSTAimingWrapper", "BAPSTIf(If)",       "",
                             "BAPSTIf(Else)", "BAPSTIf(If)",        "BAPSTMoveToObject", "BAPSTIf(Else)",
                             "BAPSTWhile",    "BAPSTResetControls"};

TEST_F(BBPFire2dDriverTest, TheModeAndTheSubPlanFollowSightTheLineOfFireAndTheGunsMinimumRange) {
    struct Case {
        const char* what;
        float distance;
        bool seen, open;
        int32_t mode;
        bool tooClose;
        BAPStatementType body;
    };
    const Case cases[] = {
        {"in sight", 100, true, false, 1, false, BAPSTParallel},
        {"never seen, open line", 100, false, true, 2, false, BAPSTParallel},
        {"never seen, no line", 100, false, false, 0, false, BAPSTMoveToObject},
        {"in sight at exactly minRange + 0.5", c_minRange + 0.5f, true, false, 1, false, BAPSTParallel},
        {"in sight just inside minRange + 0.5", c_minRange + 0.49f, true, false, 1, true, BAPSTMoveTo},
        {"too close along an open line", 10, false, true, 2, true, BAPSTMoveTo},
        {"too close without a line: closing in wins", 10, false, false, 0, true, BAPSTMoveToObject},
    };
    const Vec3 at(5, 3, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BotMain& bot = truck(at);
        const Vec3 there(at.x, at.y, at.z + c.distance);
        const uint32_t target = c.seen ? sensed(bot, there) : stranger(there);
        m_line.open = c.open;
        m_line.asked = 0;
        BAPStatement* root = decide(bot, target);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(m_line.asked, c.seen ? 0 : 1) << "a target in sight needs no line";
        if (!c.seen) {
            EXPECT_EQ(m_line.ignored, (std::vector<AIObject*>{aiObjectOf(m_vehicles[m_vehicles.size() - 2].get()),
                                                              m_table.resolve(target)->getObject()}));
        }
        BAPIWFire& fire = wrapper(root);
        EXPECT_EQ(fire.getTarget(), target);
        EXPECT_EQ(fire.m_fireMode, c.mode);
        EXPECT_EQ(fire.getFlagB(), c.tooClose);
        EXPECT_EQ(fire.getValueA(), 0u) << "the gun's weapon index";
        EXPECT_EQ(fire.getValueB(), ~0u);
        EXPECT_EQ(fire.getOwner(), m_builder);
        EXPECT_EQ(fire.getBehaviourId(), c_id);
        ASSERT_EQ(fire.getWrapped()->getType(), c.body);
        if (c.body == BAPSTMoveTo) {
            // A truck of no search type passes everywhere: straight back to 2 x minRange + 5 from the target, on
            // the ground.
            auto& backOff = static_cast<BAPAMoveToFinding&>(*fire.getWrapped());
            const Vec3 point = *backOff.getTarget();
            EXPECT_EQ(point.x, at.x);
            EXPECT_EQ(point.y, 0.0f);
            EXPECT_NEAR(point.z, there.z - (2 * c_minRange + 5), 1.0f);
            EXPECT_FALSE(backOff.getEndCondition()->evaluate(&bot)) << "within minRange + 1";
            moveTo(target, Vec3(at.x, at.y, at.z + c_minRange + 1.5f));
            EXPECT_TRUE(backOff.getEndCondition()->evaluate(&bot)) << "beyond minRange + 1";
        }
        EXPECT_EQ(bot.getVariables().size(), c.body == BAPSTParallel ? 4u : 0u)
            << "only the fire position makes variables";
        m_builder->clearPlanRequest(&bot);
    }
}

TEST_F(BBPFire2dDriverTest, TheFirePositionHoldsWhereTheGunReachesTurningOnlyAVehicleThatTurns) {
    for (const bool turnable : {false, true}) {
        SCOPED_TRACE(turnable ? "turnable" : "not turnable");
        m_motion->m_isTurnable = turnable;
        BotMain& bot = truck();
        const uint32_t target = sensed(bot, Vec3(0, 0, 100));
        BAPStatement* root = decide(bot, target);
        ASSERT_NE(root, nullptr);
        Outline outline = c_firePosition;
        // Hold where the gun can yaw onto the target, else turn.
        if (turnable)
            outline = Outline(outline.begin(), outline.end() - 2),
            outline.insert(outline.end(), {"BAPSTIf(If)", "BAPSTWhile", "BAPSTResetControls", "BAPSTIf(Else)",
                                           "BAPSTTurn"});
        EXPECT_EQ(tree(root, bot), outline);

        // Moving is needed beyond 0.9 of the reach or out of the gun's aim: full aim, or only pitch for a vehicle
        // that turns about itself.
        const auto& needed = static_cast<BAPConOr&>(*choice(root).getCondition()).getOperands();
        ASSERT_EQ(needed.size(), 2u);
        const BAPCondition* aims = static_cast<const BAPConNot&>(*needed[1]).getOperands()[0];
        EXPECT_EQ(dynamic_cast<const BAPConObjectValidPitchAiming*>(aims) != nullptr, turnable);
        EXPECT_EQ(dynamic_cast<const BAPConObjectValidYawAiming*>(aims), nullptr);
        if (turnable) {
            auto& turnOrHold = static_cast<BAPFlowCIf&>(*choice(root).getElse());
            EXPECT_NE(dynamic_cast<BAPConObjectValidYawAiming*>(turnOrHold.getCondition()), nullptr);
            EXPECT_EQ(turnOrHold.getElse()->getResourceMask(), uint64_t(c_turnInput))
                << "the turn input's number itself";
        }

        // The variables: weapon, target, aim-ok, aim vector, in that order.
        const BotScriptVariableList& variables = bot.getVariables();
        ASSERT_EQ(variables.size(), 4u);
        EXPECT_EQ(static_cast<BAPVariable<Weapon*>&>(*variables[0]).value, &m_cannon);
        EXPECT_EQ(static_cast<BAPVariable<uint32_t>&>(*variables[1]).value, target);
        EXPECT_FALSE(static_cast<BAPVariable<bool>&>(*variables[2]).value);
        EXPECT_EQ(static_cast<BAPVariable<Vec3>&>(*variables[3]).value, Vec3(0, 1, 0));
        m_builder->clearPlanRequest(&bot);
    }
}

TEST_F(BBPFire2dDriverTest, TheHoldLastsWhileTheGunIsMannedTheTargetLivesAndStaysBeyondMinRangeAndAHalf) {
    BotMain& bot = truck();
    const uint32_t target = sensed(bot, Vec3(0, 0, 100));
    BAPStatement* root = decide(bot, target);
    ASSERT_NE(root, nullptr);
    BAPCondition& holds = *hold(root).getCondition();
    BAPCondition& inside = *guard(root).getCondition();
    EXPECT_TRUE(holds.evaluate(&bot));
    EXPECT_FALSE(inside.evaluate(&bot));
    m_gunSeat->occupied = false;
    EXPECT_FALSE(holds.evaluate(&bot)) << "an empty gun ends the hold at once";
    m_gunSeat->occupied = true;
    moveTo(target, Vec3(0, 0, c_minRange + 0.5f));
    EXPECT_FALSE(holds.evaluate(&bot));
    EXPECT_TRUE(inside.evaluate(&bot)) << "the range guard then does nothing";
    EXPECT_EQ(guard(root).getThen(), nullptr);
}

TEST_F(BBPFire2dDriverTest, ARunningPlanIsKeptUntilTargetModeOrTooCloseChangesAndGoesWithoutARequest) {
    BotMain& bot = truck();
    const uint32_t target = sensed(bot, Vec3(0, 0, 100));
    BAPStatement* root = run(bot, target);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(bot.hasPlan()) << "the hold runs on";
    EXPECT_EQ(tree(root, bot), c_firePosition);
    EXPECT_EQ(decide(bot, target), root) << "nothing changed";
    EXPECT_EQ(decide(bot, target, true), root) << "the first flag is not compared";
    EXPECT_TRUE(m_builder->getFirstFlag());

    moveTo(target, Vec3(0, 0, 10));
    BAPStatement* backOff = decide(bot, target, true);
    ASSERT_NE(backOff, root) << "too close now";
    EXPECT_TRUE(wrapper(backOff).getFlagB());
    EXPECT_TRUE(wrapper(backOff).getFlagA());
    EXPECT_EQ(wrapper(backOff).m_fireMode, 1);

    const uint32_t other = sensed(bot, Vec3(0, 0, 100));
    root = decide(bot, other);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(wrapper(root).getTarget(), other);
    ASSERT_EQ(bot.getVariables().size(), 4u);

    // No request: the plan goes, the variables stay for whoever builds next.
    m_builder->clearPlanRequest(&bot);
    EXPECT_EQ(m_builder->generatePlan(&bot), nullptr);
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
    EXPECT_EQ(bot.getVariables().size(), 4u);
}

TEST_F(BBPFire2dDriverTest, NothingIsBuiltOrReleasedWithoutAGunAWeaponForTheTargetOrTheTarget) {
    struct Case {
        const char* what;
        bool gunPart, weapon;
        int32_t strength;
        bool targetKnown;
    };
    const Case cases[] = {
        {"no gun part", false, true, 1, true},
        {"a gun without weapons", true, false, 1, true},
        {"a weapon of no strength against the target", true, true, 0, true},
        {"a target that does not resolve", true, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_cannon.weaponTemplate.setStrength(CSTInfantry, c.strength);
        BotMain* bot = nullptr;
        if (c.gunPart) {
            bot = &truck();
            if (!c.weapon) info(*m_gunSeat)->getArmament()->getSource().setWeapons({});
        } else {
            bot = &tank();
        }
        const uint32_t target = c.targetKnown ? sensed(*bot, Vec3(0, 0, 100)) : c_noHandle;
        auto* running = new BAPCombinerSerial(c_id);
        bot->setCurrentPlan(running);
        m_builder->setTarget(bot, target, 0, false, false);
        EXPECT_EQ(m_builder->generatePlan(bot), nullptr);
        EXPECT_EQ(bot->getCurrentPlan(), running) << "nothing released";
        m_builder->clearPlanRequest(bot);
    }
}

// The bot's act step runs the plan: with the target 90 degrees off the heading, beyond the gun's 10 degrees of
// traverse, a truck that turns about itself turns on its turn input; with the target ahead it holds, all its
// controls released.
TEST_F(BBPFire2dDriverTest, InTheActStepAVehicleWhoseGunCannotYawOntoTheTargetTurnsAndHoldsOnceItCan) {
    m_motion->m_isTurnable = true;
    BotMain& bot = truck();
    const uint32_t target = sensed(bot, Vec3(100, 0, 0));
    BAPStatement* root = run(bot, target);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(bot.hasPlan());
    EXPECT_NE(bot.getInput().m_values[c_turnInput], 0.0f) << "turning";

    moveTo(target, Vec3(0, 0, 100));
    bot.act();
    EXPECT_EQ(bot.getCurrentPlan(), root) << "the same plan";
    EXPECT_EQ(bot.getInput().m_values[c_turnInput], 0.0f) << "holding";
    EXPECT_TRUE(bot.hasPlan());
}

// The back-off search over a path map of one-unit cells: a truck 10 m from the target of a gun of minimum range 10
// backs off to R = 2 x 10 + 5 = 25 m from it, straight away when it can, else along the first free line in angle
// order.
class BackOffSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2));
        service.addSearchType("truck", 0, 0);
    }
    void wall(int32_t x) {
        CellMap* map = service.getVehicleTask(0)->getLevelMap(0);
        for (int32_t z = 60; z <= 140; ++z) {
            map->makeTilesPrivate(MapPos{x, 0, z}, MapPos{x, 0, z});
            map->setValue(MapPos{x, 0, z}, 1);
        }
    }

    mapbuildfakes::PathServiceWorld m_world;
    AIPathfinding service;
};

TEST_F(BackOffSearchTest, TheFarthestFreePointIsTakenInAngleOrderAndTheBotsOwnGroundPointWithoutOne) {
    struct Case {
        const char* what;
        std::vector<int32_t> walls;
        int32_t vehicle;
        Vec3 expected;
        int32_t lines;
    };
    const Case cases[] = {
        {"straight back, far enough at once: one line", {}, 0, Vec3(85, 0, 100), 1},
        {"a wall behind: the line turned +75 degrees", {97}, 0, Vec3(103, 0, 75), 10},
        {"walled in: its own ground point after all 13", {97, 102}, 0, Vec3(100, 0, 100), 13},
        {"a search type without a map: nothing is free", {}, 5, Vec3(100, 0, 100), 13},
    };
    // The walls stay from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int32_t x : c.walls) wall(x);
        Vec3 point(-1, -1, -1);
        EXPECT_EQ(BBPFire2dDriver::backOffPoint(Vec3(100, 4, 100), Vec3(110, 4, 100), c.vehicle, 10.0f, point),
                  c.lines);
        EXPECT_EQ(point, c.expected);
    }
}

}  // namespace
}  // namespace bbpfire2ddrivertest
