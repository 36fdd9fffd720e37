// A vehicle's scout plan releases the bot's steering and buttons on every call with a request, the look left as it
// is, whether the running plan is then kept or not; a soldier's scout plan does not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPScout.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMain.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/BehaviourFixture.h"

namespace scoutplaninputstest {
namespace {

using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

class ScoutPlanInputsTest : public vdtest::BehaviourFixture {
protected:
    // The builders of the behaviours the settings hold, alive until the bots and the settings are gone.
    std::vector<std::unique_ptr<PlanGenerator>> m_builders;
};

// Bids 1 and hands the bot whatever its builder answers, as the scout behaviour does once it has stored a direction.
class HandOver final : public BotBehaviour {
public:
    HandOver(uint8_t id, PlanGenerator* builder) : BotBehaviour(id, 0, builder) {}
    float updateUrge(Bot* bot, bool, float) override {
        const int32_t row = rowOf(bot);
        if (row >= 0) setUrgency(row, 1.0f);
        return 1.0f;
    }
};

TEST_F(ScoutPlanInputsTest, AVehiclesSteeringAndButtonsAreReleasedOnEveryCallWithARequest) {
    struct Case {
        const char* builder;
        Vehicle vehicle;
        bool releases;
    };
    const Case cases[] = {{"BBPScout", Vehicle::Car, true}, {"BBPScoutInfantery", Vehicle::Soldier, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder);
        BotMain& bot = botIn(c.vehicle);
        std::unique_ptr<PlanGenerator> builder(BBPScout::build(c.builder, 2));
        ASSERT_NE(builder, nullptr);
        for (int call = 0; call < 3; ++call) {
            kesk::vd::PlayerInput& input = bot.getInput();
            input.m_values[io::c_PIYaw] = 0.5f;
            input.m_values[io::c_PIFire] = 1.0f;
            input.m_values[io::c_PIMouseLookX] = 0.7f;
            // Without a request nothing is touched.
            builder->clearPlanRequest(&bot);
            delete builder->generatePlan(&bot);
            EXPECT_EQ(input.m_values[io::c_PIYaw], 0.5f);
            static_cast<BBPScout&>(*builder).setScoutDirection(kesk::orn2::Vec3(0, 0, 1), &bot);
            delete builder->generatePlan(&bot);
            EXPECT_EQ(input.m_values[io::c_PIYaw], c.releases ? 0.0f : 0.5f) << call;
            EXPECT_EQ(input.m_values[io::c_PIFire], c.releases ? 0.0f : 1.0f) << call;
            EXPECT_EQ(input.m_values[io::c_PIMouseLookX], 0.7f) << call;
        }
    }
}

}  // namespace
}  // namespace scoutplaninputstest

namespace scoutplaninputstest {
namespace {

// The bot's decision installs the plan and runs it; the next decision with the same direction keeps the running
// plan, and the vehicle's builder still releases steering and buttons on that call, the look untouched. The
// soldier's kept plan leaves every input as it was.
TEST_F(ScoutPlanInputsTest, AKeptPlanStillReleasesAVehiclesSteeringAndButtons) {
    struct Case {
        const char* builder;
        Vehicle vehicle;
        const char* aiTemplate;
        bool releases;
    };
    const Case cases[] = {{"BBPScout", Vehicle::Car, "carAI", true},
                          {"BBPScoutInfantery", Vehicle::Soldier, "soldierAI", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder);
        m_templates.findTemplate(c.aiTemplate)->addPlugIn(std::make_shared<AITemplateControlInfo>());
        m_builders.emplace_back(BBPScout::build(c.builder, 2));
        ASSERT_NE(m_builders.back(), nullptr);
        auto& builder = static_cast<BBPScout&>(*m_builders.back());
        m_settings->setVehicleBehaviour(0, 2, new HandOver(2, &builder));
        BotMain& bot = botIn(c.vehicle);
        double budget = 1e9;
        builder.setScoutDirection(kesk::orn2::Vec3(0, 0, 1), &bot);
        bot.makeDecision(&budget);
        BAPStatement* running = bot.getCurrentPlan();
        ASSERT_NE(running, nullptr);
        ASSERT_TRUE(bot.hasPlan());
        bot.act();

        kesk::vd::PlayerInput& input = bot.getInput();
        input.m_values[io::c_PIYaw] = 0.5f;
        input.m_values[io::c_PIFire] = 1.0f;
        input.m_values[io::c_PIMouseLookX] = 0.7f;
        builder.setScoutDirection(kesk::orn2::Vec3(0, 0, 1), &bot);
        bot.makeDecision(&budget);
        EXPECT_EQ(bot.getCurrentPlan(), running) << "kept";
        EXPECT_EQ(input.m_values[io::c_PIYaw], c.releases ? 0.0f : 0.5f);
        EXPECT_EQ(input.m_values[io::c_PIFire], c.releases ? 0.0f : 1.0f);
        EXPECT_EQ(input.m_values[io::c_PIMouseLookX], 0.7f);
    }
}

}  // namespace
}  // namespace scoutplaninputstest
