// A vehicle's scout plan releases the bot's steering and buttons on every call with a request, the look left as it
// is, whether the running plan is then kept or not; a soldier's scout plan does not.
#include <gtest/gtest.h>

#include <memory>

#include "AI/BBPScout.h"
#include "AI/BotMain.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/BehaviourFixture.h"

namespace scoutplaninputstest {
namespace {

using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

class ScoutPlanInputsTest : public vdtest::BehaviourFixture {};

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
