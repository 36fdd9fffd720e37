// The aircraft take-cover behaviour: how threatened an aircraft bot is by the enemy aircraft it remembers (by their
// bearing off its nose) and by the fire events it holds (by their age), on real bots in a fake aircraft facing +z.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBTakeCover3d.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviourManager.h"
#include "support/BehaviourFixture.h"

namespace bbtakecover3dtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

class BBTakeCover3dTest : public vdtest::BehaviourFixture {
protected:
    // The builder, the behaviour, its slot in the settings and the orders must all use this id to
    // refer to the same behaviour.
    static constexpr uint8_t c_id = 4;
    static constexpr float c_strength = 4.0f;

    // The base fixture is set up first, since the kinds are added to what it prepares. All three
    // kinds get the same strength of 4, so a balloon or a soldier that counts for nothing does so
    // because of its type bits, not for want of strength.
    void SetUp() override {
        BehaviourFixture::SetUp();
        // Fighters are units that fly, of strength 4 against the bot's aircraft; a balloon flies but is no unit.
        kind("fighterAI", (1u << ITAir) | (1u << ITUnit));
        kind("balloonAI", 1u << ITAir);
        kind("soldierUnitAI", (1u << ITSoldier) | (1u << ITUnit));
        for (const char* name : {"fighterAI", "balloonAI", "soldierUnitAI"})
            static_cast<AITemplateUnit*>(m_templates.findTemplate(name)->getPlugIn(AIObjectPlugInType::Unit))
                ->m_battleStrength[CSTInfantry] = int32_t(c_strength);
        m_main->advanceTime(100.0f);
    }

    // An object of the template and side at the position, which the bot has seen and remembers.
    uint32_t seen(BotMain& bot, const Vec3& at, const char* aiTemplate, int32_t side) {
        // The fixture keeps the seat, so the object outlives this call and the handle stays
        // resolvable while the bot remembers it.
        m_stanceSeats.push_back(std::make_unique<vdtest::StanceSeat>(&m_soldierTemplate));
        vdtest::StanceSeat& seat = *m_stanceSeats.back();
        seat.setPosition(at);
        m_main->attachAIData(&seat, aiTemplate);
        AIObject* object = aiObjectOf(&seat);
        // The side is set before the sighting is reported, so the bot already meets the object as
        // a friend or an enemy when it is remembered.
        object->setSide(side);
        const uint32_t handle = object->getInformationHandle(int32_t(bot.getSide()));
        // The report comes first and the memory update second; the entries that the tests look up
        // are expected only after both.
        bot.reportSighting(handle, Vec3(), -1, m_table.resolve(handle));
        double budget = 0.0;
        bot.updateMemory(&budget);
        return handle;
    }
    uint32_t enemy(BotMain& bot, const Vec3& at, const char* aiTemplate = "fighterAI") {
        return seen(bot, at, aiTemplate, int32_t(c_side) + 1);
    }
    // Installs a fresh behaviour and builder for vehicle type 0 and points `m_builder` at the new
    // builder. A test that loops over cases calls this each time, so a pointer from an earlier
    // case must not be used again.
    BBTakeCover3d& cover() {
        m_builder = new BBPTakeCover3d(c_id);
        auto* made = new BBTakeCover3d(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }

    // Null until cover() has run; the tests use it to read and raise the plan request behind the
    // behaviour's back.
    BBPTakeCover3d* m_builder = nullptr;
};

TEST_F(BBTakeCover3dTest, AnEnemyAircraftCountsByItsBearingOffTheNoseAndOnlyEnemyAircraftUnitsCount) {
    struct Case {
        const char* what;
        Vec3 at;
        const char* aiTemplate;
        bool friendly;
        float total;
    };
    // The strength of 4 is doubled dead ahead, taken once at a right angle and dropped straight
    // behind, which gives 8, 4 and 0. The last three cases stand dead ahead, where a counted
    // fighter would give 8, so their zero comes from side or kind.
    const Case cases[] = {
        {"dead ahead", Vec3(0, 0, 300), "fighterAI", false, 2.0f * c_strength},
        {"abeam", Vec3(300, 0, 0), "fighterAI", false, c_strength},
        {"straight behind", Vec3(0, 0, -300), "fighterAI", false, 0.0f},
        {"a friendly aircraft ahead", Vec3(0, 0, 300), "fighterAI", true, 0.0f},
        {"an enemy soldier ahead", Vec3(0, 0, 300), "soldierUnitAI", false, 0.0f},
        {"an enemy aircraft that is no unit", Vec3(0, 0, 300), "balloonAI", false, 0.0f},
    };
    for (const Case& c : cases) {
        BotMain& bot = botIn(Vehicle::Aircraft);
        BBTakeCover3d& behaviour = cover();
        // Raised by hand before the update, so a missing request afterwards shows that a zero
        // total withdrew it, not merely that none was made.
        m_builder->requestPlan(&bot);
        seen(bot, c.at, c.aiTemplate, c.friendly ? int32_t(c_side) : int32_t(c_side) + 1);
        // The friend never enters the enemy entries, but the soldier and the balloon do. Those two
        // must therefore be left out by the behaviour itself.
        ASSERT_EQ(bot.getEnemyEntries().size(), c.friendly ? 0u : 1u) << c.what;
        // The last argument scales the total: a fighter dead ahead gives 0.5 * 8 = 4, and
        // getUrgency returns the same scaled value.
        EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, true, 0.5f), 0.5f * c.total) << c.what;
        EXPECT_FLOAT_EQ(behaviour.getUrgency(&bot), 0.5f * c.total) << c.what;
        EXPECT_EQ(m_builder->isPlanRequested(&bot), c.total > 0.0f) << c.what << ": nothing to fear withdraws";
        EXPECT_FALSE(behaviour.getFlag(&bot)) << c.what << ": it never asks for a decision";
    }
}

TEST_F(BBTakeCover3dTest, AFireEventHalvesOnceItsAgeTimesItsDecayReaches1AndIsNeverCutOff) {
    BotMain& bot = botIn(Vehicle::Aircraft);
    BBTakeCover3d& behaviour = cover();
    fireEvent(bot, Vec3(0, 0, -50), Vec3(0, 0, 0), 6.0f, 9);
    ASSERT_EQ(bot.getFireEvents().size(), 1u);
    struct Case {
        float age;
        float total;
    };
    float elapsed = 0.0f;
    // The totals follow 6 / (1 + age): 6 / 1 = 6, 6 / 2 = 3, 6 / 4 = 1.5 and 6 / 300 = 0.02. Even
    // at 299 the event is still held and still keeps the request up.
    for (const Case& c : {Case{0.0f, 6.0f}, Case{1.0f, 3.0f}, Case{3.0f, 1.5f}, Case{299.0f, 0.02f}}) {
        // The ages in the table are absolute but the clock moves by steps, so it advances by 0, 1,
        // 2 and 296.
        m_main->advanceTime(c.age - elapsed);
        elapsed = c.age;
        ASSERT_EQ(bot.getFireEvents().size(), 1u) << c.age;
        EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, true, 1.0f), c.total) << c.age;
        EXPECT_TRUE(m_builder->isPlanRequested(&bot)) << c.age;
        // The light update keeps the bid while the request stands.
        EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, false, 1.0f), c.total) << c.age;
    }
    // Check your six at 0.5 raises the bid by half.
    hear(bot, RMLocalCheckYourSix, 0.5f);
    // The clock has not moved since the last case, so the event still gives 0.02 and the call
    // raises it to 0.03.
    EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 1.5f * 0.02f);
}

TEST_F(BBTakeCover3dTest, AnOrderScalesTheWholeTotalWithoutTargetsAndOnlyTheListedContactsWithThem) {
    struct Case {
        const char* what;
        bool listFirst;
        float total;  // of two fighters dead ahead and a fire event of 1
    };
    // Each fighter dead ahead gives 2 * 4 = 8, at 300 as at 400, and the fire event gives 1.
    // Without targets the weight of 3 applies to all of it: 3 * 17 = 51. With the first fighter
    // listed only its share is tripled: 24 + 8 + 1 = 33.
    const Case cases[] = {
        {"no targets", false, 3.0f * (2.0f * 2.0f * c_strength + 1.0f)},
        {"the first fighter listed", true, 3.0f * 2.0f * c_strength + 2.0f * c_strength + 1.0f},
    };
    for (const Case& c : cases) {
        BotMain& bot = botIn(Vehicle::Aircraft);
        BBTakeCover3d& behaviour = cover();
        const uint32_t first = enemy(bot, Vec3(0, 0, 300));
        enemy(bot, Vec3(0, 0, 400));
        fireEvent(bot, Vec3(0, 0, -50), Vec3(0, 0, 0), 1.0f, 9);
        order(bot, c_id, {}, c.listFirst ? std::vector<uint32_t>{first} : std::vector<uint32_t>{});
        bot.getBehaviourRecord()->m_orderWeight = 3.0f;
        EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, true, 1.0f), c.total) << c.what;
    }
}

TEST_F(BBTakeCover3dTest, NoContactsAndNoFireEventsEndTheEvasion) {
    BotMain& bot = botIn(Vehicle::Aircraft);
    BBTakeCover3d& behaviour = cover();
    fireEvent(bot, Vec3(0, 0, -50), Vec3(0, 0, 0), 2.0f, 9);
    // A bid above zero has to exist first, or the zeros below would not show that anything ended.
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    bot.resetAfterDeath();
    ASSERT_TRUE(bot.getFireEvents().empty());
    ASSERT_TRUE(bot.getEnemyEntries().empty());
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f);
    EXPECT_FALSE(m_builder->isPlanRequested(&bot));
    // The light update held the bid while a request stood; here the request is withdrawn, so it
    // must not bring the old bid back.
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f);
}

TEST_F(BBTakeCover3dTest, TheScriptsBuildItWithTheAircraftTakeCoverPlan) {
    BotBehaviourManager manager;
    // The name is tied to the id before the construction, which is given only the name; the id
    // checked below comes from this entry.
    manager.setBehaviour(c_id, "Evade");
    std::string error;
    std::unique_ptr<BotBehaviour> made(
        manager.constructBehaviour("Evade", "BBTakeCover3d", "BBPTakeCover3d", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBTakeCover3d*>(made.get()), nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPTakeCover3d*>(made->getPlanGenerator()), nullptr);
    EXPECT_EQ(made->getId(), c_id);

    // A pattern key of another builder: the behaviour is built without one and never bids.
    std::unique_ptr<BotBehaviour> blind(
        manager.constructBehaviour("Evade", "BBTakeCover3d", "BBPTakeCover", 0, 0, "", nullptr, error));
    ASSERT_NE(blind, nullptr) << error;
    EXPECT_EQ(blind->getPlanGenerator(), nullptr);
    BotMain& bot = botIn(Vehicle::Aircraft);
    // A fighter dead ahead would be worth 8 to a behaviour with a builder, so the zero bid is due
    // to the missing builder and not to a lack of threat.
    enemy(bot, Vec3(0, 0, 300));
    EXPECT_EQ(blind->updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(blind->getUrgency(&bot), 0.0f);
}

}  // namespace
}  // namespace bbtakecover3dtest
