// The behaviours no script can build: what each makes of the bot's contacts and of the environment's candidates,
// for a bot at (100, 10, 100) among tanks (units), crates (structures) and guns (unmanned fixed weapons).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIGeometry.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBUnbuilt.h"
#include "AI/Information.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "Engine/World/IArmor.h"
#include "support/AIWorld.h"
#include "support/NullAIEnvironment.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace unbuiltbehaviourstest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

const Vec3 c_botAt(100, 10, 100);

// The candidates the test gives each of the queries this game leaves empty.
class Candidates final : public testsupport::NullAIEnvironment {
public:
    void queryIndirectTargets(std::vector<uint32_t>& out, Bot*) override { out = indirect; }
    void queryNearPosition(std::vector<uint32_t>& out, const Vec3&, Bot*) override { out = near; }
    void queryRepairTargets(std::vector<uint32_t>& out, const Vec3&, Bot*) override { out = repair; }
    void queryResupplyTargets(std::vector<uint32_t>& out, Bot*) override { out = resupply; }
    std::vector<uint32_t> indirect, near, repair, resupply;
};

class UnbuiltBehavioursTest : public ::testing::Test {
protected:
    UnbuiltBehavioursTest() {
        AITemplate& self = w.kind("self", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        self.addType(ITGround);
        AITemplate& tank = w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit}, {"hasArmor 1"});
        tank.addType(ITUnit);
        tank.addType(ITGround);
        tankUnit = static_cast<AITemplateUnit*>(tank.getPlugIn(AIObjectPlugInType::Unit));
        w.kind("crate", {AIObjectPlugInType::Physical}, {"hasArmor 1"}).addType(ITStructure);
        AITemplate& gun = w.kind("gun", {AIObjectPlugInType::Physical}, {"hasArmor 1"});
        gun.addType(ITFixed);
        gun.addType(ITUnmanned);
        AITemplate& plane = w.kind("plane", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit}, {"hasArmor 1"});
        plane.addType(ITAir);
        bot.handle = handleOf(w.place("self", c_botAt, 1));
    }

    uint32_t handleOf(IObject* object) { return AIWorld::ai(object)->getInformationHandle(1); }
    // An object of the kind at the offset from the bot, of side 2, at that temperature and share of its health.
    uint32_t at(const std::string& kind, const Vec3& offset, float temperature, float health = 1.0f) {
        IObject* made = w.place(kind, kesk::orn2::add(c_botAt, offset), 2);
        if (kesk::orn2::world::IArmor* armor = kesk::orn2::world::nearestArmor(made)) {
            armor->setMaxHitPoints(100.0f);
            armor->setHitPoints(100.0f * health);
        }
        const uint32_t handle = handleOf(made);
        w.table.resolve(handle)->setTemperature(temperature);
        return handle;
    }
    // The bot remembers the contact.
    uint32_t contact(const std::string& kind, const Vec3& offset, float temperature, float health = 1.0f) {
        const uint32_t handle = at(kind, offset, temperature, health);
        MemoryEntry& entry = entries.emplace_back();
        entry.handle = handle;
        bot.enemies.push_back(&entry);
        return handle;
    }

    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    struct Shape {
        explicit Shape(AISettings& s) {
            s.setMaxNBots(4);
            s.setNSides(2);
            s.setWorldMapSize(1024, 1024);
        }
    } shape{settings};
    AIWorld w;
    AITemplateUnit* tankUnit = nullptr;
    std::deque<MemoryEntry> entries;
    testsupport::PlanBot bot;
    Candidates candidates;
};

TEST_F(UnbuiltBehavioursTest, TheEnvironmentsQueriesAreEmptySoIndirectManningRepairAndResupplyBidNothing) {
    ASSERT_EQ(aiEnvironment, w.main.getEnvironment());
    // Every candidate would count, had the environment any.
    at("tank", Vec3(5, 0, 0), 3.0f, 0.5f);
    at("gun", Vec3(0, 0, 5), 3.0f, 0.5f);
    BBIndirect indirect(1, 0, nullptr, nullptr, nullptr, nullptr);
    BBManWpn manning(1, 0, nullptr, nullptr, nullptr);
    BBRepair repair(1, 0, nullptr, nullptr, nullptr);
    BBResupply resupply(1, 0, nullptr, {}, nullptr, nullptr);
    BBMine mine(1, 0, nullptr, nullptr, nullptr);
    BotBehaviour* behaviours[] = {&indirect, &manning, &repair, &resupply, &mine};
    for (BotBehaviour* behaviour : behaviours) {
        EXPECT_EQ(behaviour->updateUrge(&bot, true, 1.0f), 0.0f);
        EXPECT_EQ(behaviour->getTargetSlot(&bot), -1) << "no target taken";
    }
    std::vector<uint32_t> out = {1, 2};
    w.main.getEnvironment()->queryResupplyTargets(out, &bot);
    EXPECT_TRUE(out.empty()) << "the list is cleared";
}

TEST_F(UnbuiltBehavioursTest, ContactBehavioursWeighTheBotsContacts) {
    // A bot's strength threshold of 0 counts only units weaker than nothing, and the template factor of 0 leaves
    // even those worth nothing.
    contact("tank", Vec3(5, 0, 0), 3.0f);
    BBCombatMovement movement(1, 0, nullptr, {1, 3}, nullptr, nullptr);
    EXPECT_EQ(movement.getKinds(), (std::vector<uint8_t>{1, 3}));
    for (const int32_t strength : {10, 0, -1}) {
        tankUnit->m_battleStrength[CSTInfantry] = strength;
        EXPECT_EQ(movement.updateUrge(&bot, true, 1.0f), 0.0f) << strength;
        EXPECT_EQ(movement.getTargetSlot(&bot), -1) << strength;
    }

    // Radio: the contacts' temperatures summed, the hottest the target; of equal ones the first stays.
    BBRadio radio(1, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(radio.updateUrge(&bot, true, 1.0f), 3.0f);
    const uint32_t first = bot.enemies[0]->handle;
    entries.clear();
    bot.enemies.clear();
    EXPECT_EQ(radio.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(uint32_t(radio.getTargetSlot(&bot)), first) << "no contact leaves the target";
    const uint32_t two = contact("tank", Vec3(5, 0, 0), 2.0f);
    const uint32_t three = contact("tank", Vec3(9, 0, 0), 3.0f);
    EXPECT_EQ(radio.updateUrge(&bot, true, 1.0f), 5.0f);
    EXPECT_EQ(uint32_t(radio.getTargetSlot(&bot)), three);
    EXPECT_EQ(radio.updateUrge(&bot, false, 2.0f), 5.0f) << "a light update answers the last";
    w.table.resolve(three)->setTemperature(2.0f);
    EXPECT_EQ(radio.updateUrge(&bot, true, 0.5f), 2.0f);
    EXPECT_EQ(uint32_t(radio.getTargetSlot(&bot)), two);

    // Explosives: every counted contact adds to the bid, the best alone is the target.
    entries.clear();
    bot.enemies.clear();
    const uint32_t near = contact("tank", Vec3(2, 0, 0), 1.0f, 0.5f);
    contact("tank", Vec3(0, 0, 4), 1.0f, 0.5f);
    contact("crate", Vec3(1, 0, 0), 9.0f);  // a structure without a unit plug-in adds nothing
    contact("tank", Vec3(0, 0, 0), 9.0f);   // at the bot's place: 0, not infinity
    BBExplosives explosives(1, 0, nullptr, nullptr, nullptr);
    const float urgency = explosives.updateUrge(&bot, true, 2.0f);
    EXPECT_FLOAT_EQ(urgency, 2.0f * (sigmoidCurve(0.5f) / 2.0f + sigmoidCurve(0.5f) / 4.0f));
    EXPECT_EQ(uint32_t(explosives.getTargetSlot(&bot)), near);
    EXPECT_EQ(explosives.updateUrge(&bot, false, 1.0f), urgency);
}

TEST_F(UnbuiltBehavioursTest, GivenCandidatesTheQueryBehavioursWeighThem) {
    vdtest::RestoreGlobal<IAIEnvironment*> keepEnvironment{aiEnvironment, &candidates};
    // Indirect: the best temperature times 1.1 per further candidate, over the normaliser, at most 1.
    const uint32_t three = at("tank", Vec3(5, 0, 0), 3.0f);
    candidates.indirect = {at("tank", Vec3(9, 0, 0), 1.0f), three, c_noHandle, at("tank", Vec3(7, 0, 0), 2.0f)};
    struct Scale {
        float normaliser, urgency;
    };
    for (const Scale& s : {Scale{10.0f, 0.5f * 3.0f * 1.21f / 10.0f}, Scale{1.0f, 0.5f}}) {
        BBIndirect indirect(1, 0, nullptr, &s.normaliser, nullptr, nullptr);
        const float urgency = indirect.updateUrge(&bot, true, 0.5f);
        EXPECT_NEAR(urgency, s.urgency, 1e-6f) << s.normaliser;
        EXPECT_EQ(uint32_t(indirect.getTargetSlot(&bot)), three) << s.normaliser;
        EXPECT_EQ(indirect.updateUrge(&bot, false, 1.0f), urgency) << s.normaliser;
    }

    // Manning: unmanned fixed weapons only; the target is the last candidate that raised the running sum.
    const uint32_t second = at("gun", Vec3(0, 0, 4), 1.0f, 0.5f);
    candidates.near = {at("gun", Vec3(2, 0, 0), 1.0f, 0.5f), second, at("tank", Vec3(3, 0, 0), 5.0f),
                       at("gun", Vec3(0, 0, 0), 5.0f, 0.5f)};
    BBManWpn manning(1, 0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(manning.updateUrge(&bot, true, 1.0f), sigmoidCurve(0.5f) / 2.0f + sigmoidCurve(0.5f) / 4.0f);
    EXPECT_EQ(uint32_t(manning.getTargetSlot(&bot)), second) << "the gun at the bot's place raises nothing";
    EXPECT_EQ(manning.updateUrge(&bot, false, 1.0f), 0.0f) << "a light update answers 0";

    // Repair: damaged objects that are neither units nor structures, worth temperature over distance and need.
    const uint32_t gun = at("gun", Vec3(2, 0, 0), 1.0f, 0.5f);
    candidates.repair = {at("tank", Vec3(1, 0, 0), 9.0f, 0.5f), at("gun", Vec3(1, 0, 0), 9.0f, 1.0f), gun};
    BBRepair repair(1, 0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(repair.updateUrge(&bot, true, 1.0f), 1.0f / (2.0f * sigmoidCurve(0.5f)));
    EXPECT_EQ(uint32_t(repair.getTargetSlot(&bot)), gun);

    // Resupply: what moves where the bot moves; the best alone, no sum.
    const uint32_t tank = at("tank", Vec3(2, 0, 0), 1.0f, 0.5f);
    candidates.resupply = {at("plane", Vec3(1, 0, 0), 1.0f, 0.5f), tank, at("tank", Vec3(4, 0, 0), 1.0f, 0.5f)};
    BBResupply resupply(1, 0, nullptr, {}, nullptr, nullptr);
    EXPECT_FLOAT_EQ(resupply.updateUrge(&bot, true, 1.0f), 1.0f / (2.0f * sigmoidCurve(0.5f)));
    EXPECT_EQ(uint32_t(resupply.getTargetSlot(&bot)), tank);
    EXPECT_FLOAT_EQ(resupply.updateUrge(&bot, false, 1.0f), 1.0f / (2.0f * sigmoidCurve(0.5f)));
}

}  // namespace
}  // namespace unbuiltbehaviourstest
