// The info wrappers' entry: a shooter at (100, 0, 100) fires its one weapon (strength 10 against infantry, fired by
// "PIFire") at a boat's bot 50 ahead that runs at medium detail. Labels run what they wrap; a fire label whose
// target has gone ends without running it; against a bot at full detail, from an aircraft or with an indirect
// weapon the weapon fires for real; otherwise the shot is simulated and the global generator's draw against the
// bot skill and the strength ratio decides it, a hit booking damage on the target's bot and warning it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIConsole.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryInfoWrapper.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IBotManager.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"

namespace entryinfowrappertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::RandomGenerator;
using kesk::orn2::Vec3;
using kesk::orn2::globalRandom;

constexpr int32_t c_enemySide = 2;
constexpr uint32_t c_targetIndex = 1;
constexpr uint32_t c_shooterIndex = 0;

// The bot list: the target's object has the target's bot; booked damage is recorded.
class BotsFake final : public IBotManager {
public:
    struct Damage {
        float amount;
        uint32_t bot, attacker;
    };
    uint32_t getBotCount() const override { return 0; }
    uint32_t getNumberOfActiveBots() const override { return 0; }
    uint32_t getNumberOfDeactivedBots() const override { return 0; }
    Bot* getBot(uint32_t) const override { return nullptr; }
    Bot* getBotChecked(uint32_t) const override { return nullptr; }
    Bot* getBotByPlayerId(int32_t id) const override {
        const auto found = byPlayer.find(id);
        return found == byPlayer.end() ? nullptr : found->second;
    }
    Bot* getBotByName(const std::string&) const override { return nullptr; }
    Bot* getBotByAIObject(AIObject* object) const override {
        const auto found = byObject.find(object);
        return found == byObject.end() ? nullptr : found->second;
    }
    Bot* getLastAddedBot() const override { return nullptr; }
    void onVehicleChanged(int32_t, AIObject*) override {}
    void onPlayerDied(int32_t) override {}
    void onPlayerRespawned(int32_t) override {}
    void addDamage(float amount, uint32_t bot, uint32_t attacker) override { damages.push_back({amount, bot, attacker}); }
    kesk::orn2::world::IObject* getChangeTargetObject(kesk::orn2::world::IPlayer*) override { return nullptr; }
    void onAddressedByPlayer(kesk::orn2::world::IPlayer*, kesk::orn2::world::IPlayer*) override {}
    bool reset() override { return true; }
    void setShowBotSense(bool) override {}
    bool isShowBotSense() const override { return false; }

    std::map<AIObject*, Bot*> byObject;
    std::map<int32_t, Bot*> byPlayer;
    std::vector<Damage> damages;
};

class EntryInfoWrapperTest : public ::testing::Test {
protected:
    EntryInfoWrapperTest() {
        g.w.aiTemplate("shooterAI",
                       {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Armament});
        AITemplate& boatKind = g.w.aiTemplate("boatAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        boatKind.addType(ITNaval);
        shooterBody = &g.body("shooterAI", Vec3(100.0f, 0.0f, 100.0f));
        targetBody = &g.body("boatAI", Vec3(150.0f, 0.0f, 100.0f), 0.5f, c_enemySide);
        weapon.ready = true;
        weapon.weaponTemplate.m_weaponFire.id = kesk::orn2::io::c_PIFire;
        weapon.weaponTemplate.setStrength(CSTInfantry, 10);
        AIObjectArmament& armament = *aiObjectOf(shooterBody)->getArmament();
        armament.setWeapons({&weapon});
        armament.setActiveWeapon(0, testsupport::GroundMoveWorld::c_side);
        defence(1);

        shooter.handle = g.handle(*shooterBody);
        shooter.index = c_shooterIndex;
        shooter.interpreter = &interpreter;
        shooter.input().m_values[kesk::orn2::io::c_PIFire] = 1.0f;
        targetHandle = g.handle(*targetBody);
        shooter.seenHandle = targetHandle;
        target.lod = BLLMedium;
        target.index = c_targetIndex;
        bots.byObject[aiObjectOf(targetBody)] = &target;

        settings.setBotSkill(1.0f);
        interpreter.activateDefault(BAPSTIdle, BLLFull);
        interpreter.addEntry(BLLFull, &entry);
    }
    // Another shooter of the kind's type, armed with the same weapon.
    testsupport::GroundBody& armed(const std::string& kind, InformationType type) {
        g.w.aiTemplate(kind, {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament}).addType(type);
        testsupport::GroundBody& made = g.body(kind, Vec3(100.0f, 0.0f, 90.0f));
        AIObjectArmament& armament = *aiObjectOf(&made)->getArmament();
        armament.setWeapons({&weapon});
        armament.setActiveWeapon(0, testsupport::GroundMoveWorld::c_side);
        return made;
    }
    // The target bot's object becomes a boat without a unit.
    void raft() {
        g.w.aiTemplate("raftAI", {AIObjectPlugInType::Physical}).addType(ITNaval);
        targetBody = &g.body("raftAI", Vec3(150.0f, 0.0f, 100.0f), 0.5f, c_enemySide);
        targetHandle = g.handle(*targetBody);
        shooter.seenHandle = targetHandle;
        bots.byObject = {{aiObjectOf(targetBody), &target}};
    }
    // What the boat's unit withstands of the shooter's (infantry) strength.
    void defence(int32_t value) {
        static_cast<AITemplateUnit*>(aiTemplateManager->findTemplate("boatAI")->getPlugIn(AIObjectPlugInType::Unit))
            ->m_battleStrength[CSTInfantry] = value;
    }
    struct Step {
        bool ok, finished, result;
    };
    Step fire(testsupport::ScriptedStatement*& child, uint32_t at) {
        child = new testsupport::ScriptedStatement("aim", nullptr, 0);
        wrapper = std::make_unique<BAPIWFire>(at, false, false, 0, 0, child, 7);
        // The scripted statement leaves ok as it finds it.
        Step step{true, true, false};
        step.result = interpreter.execute(wrapper.get(), &shooter, &step.ok, &step.finished);
        return step;
    }
    const MemoryEntry& record() const { return shooter.seen; }

    testsupport::GroundMoveWorld g;
    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    vdtest::RestoreGlobal<IBotManager*> keepBots{botManager};
    BotsFake bots;
    vdtest::RestoreGlobal<RandomGenerator> keepRandom{globalRandom};
    testsupport::GroundBody* shooterBody = nullptr;
    testsupport::GroundBody* targetBody = nullptr;
    testsupport::NeutralWeapon weapon;
    testsupport::PlanBot shooter;
    testsupport::PlanBot target;
    uint32_t targetHandle = c_noHandle;
    BAPInterpreter interpreter;
    EntryInfoWrapper entry;
    // The last fire label stepped, which owns its statement.
    std::unique_ptr<BAPIWFire> wrapper;
};

// The scripts name the entry; labels other than fire run their statement, a fire label runs it only while its
// target resolves, and a level that enables the kind without the entry runs the statement regardless.
TEST_F(EntryInfoWrapperTest, LabelsRunWhatTheyWrapAndAGoneTargetEndsTheFire) {
    {
        vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
        AIConsole console;
        const BAPEntry* named = console.findEntry("BAPSTInfoWrapper");
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->getType(), BAPSTInfoWrapper);
    }
    auto* walk = new testsupport::ScriptedStatement("walk", nullptr, 1);
    BAPIWMoveTo moveTo(Vec3(1, 0, 1), walk, 3);
    bool ok = true, finished = false;
    EXPECT_TRUE(interpreter.execute(&moveTo, &shooter, &ok, &finished));
    EXPECT_TRUE(finished) << "the wrapped statement's flags";
    EXPECT_EQ(walk->runs, 1u);

    testsupport::ScriptedStatement* child = nullptr;
    const uint32_t gone = targetHandle + 1000;
    const Step ended = fire(child, gone);
    EXPECT_TRUE(ended.result);
    EXPECT_FALSE(ended.ok);
    EXPECT_TRUE(ended.finished);
    EXPECT_EQ(child->runs, 0u) << "not stepped";

    ASSERT_TRUE(interpreter.removeEntry(BLLFull, &entry));
    ASSERT_TRUE(interpreter.activateDefault(BAPSTInfoWrapper, BLLFull));
    const Step plain = fire(child, gone);
    EXPECT_TRUE(plain.ok);
    EXPECT_FALSE(plain.finished);
    EXPECT_EQ(child->runs, 1u) << "without the entry the label only runs its statement";
    EXPECT_TRUE(bots.damages.empty());
}

// Shots the game carries out itself: the simulated flag is cleared and nothing is booked, though the fire runs.
TEST_F(EntryInfoWrapperTest, AgainstAFullDetailBotFromTheAirOrIndirectTheWeaponFiresForReal) {
    struct Case {
        const char* what;
        BotLodLevel targetLevel;
        bool fromTheAir, indirect, targetHasBot;
    };
    const Case cases[] = {{"full-detail target", BLLFull, false, false, true},
                          {"shooter in the air", BLLMedium, true, false, true},
                          {"indirect weapon", BLLLight, false, true, true},
                          {"target without a bot", BLLMedium, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target.lod = c.targetLevel;
        weapon.weaponTemplate.m_indirect = c.indirect;
        if (!c.targetHasBot) bots.byObject.clear();
        shooter.handle = g.handle(c.fromTheAir ? armed("planeAI", ITAir) : *shooterBody);
        weapon.simulated = true;
        testsupport::ScriptedStatement* child = nullptr;
        const Step step = fire(child, targetHandle);
        EXPECT_TRUE(step.ok);
        EXPECT_EQ(child->runs, 1u);
        EXPECT_FALSE(weapon.simulated);
        EXPECT_TRUE(bots.damages.empty());
        EXPECT_EQ(record().engagement, 0);
        EXPECT_TRUE(target.firesHeard.empty());
    }
}

// One shot per seed: the draw r is the generator's next uniform value; v = (skill * 0.5 + 0.5) * ratio - r and
// the shot hits when v > 0 or r > 0.9. A hit books at least 1 on the boat's bot (it has no armour, so the naval
// share of nothing), counts on the record and warns the target; the strength goes to the fired sum every shot.
TEST_F(EntryInfoWrapperTest, ASimulatedShotHitsByTheDrawAgainstSkillAndStrengthRatio) {
    struct Case {
        const char* what;
        int32_t strength, defence;
        float skill;
        bool targetUnit;
        float ratio;
        // Of the 200 shots.
        int leastHits, mostHits;
    };
    const Case cases[] = {{"ratio 1: nearly every shot", 10, 1, 1.0f, true, 1.0f, 198, 200},
                          {"ratio 0.01: the lucky draws", 1, 10, 1.0f, true, 0.01f, 1, 40},
                          {"ratio 0.01 unskilled", 1, 10, 0.0f, true, 0.01f, 1, 40},
                          {"defence 0 counts as 0.5", 1, 0, 1.0f, true, 0.2f, 30, 100},
                          {"no unit withstands 0.5", 1, 10, 1.0f, false, 0.2f, 30, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapon.weaponTemplate.setStrength(CSTInfantry, c.strength);
        defence(c.defence);
        settings.setBotSkill(c.skill);
        if (!c.targetUnit) raft();
        int hits = 0;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            globalRandom = RandomGenerator(seed * 10007u);
            RandomGenerator copy = globalRandom;
            const float r = copy.uniform();
            const bool expected = (c.skill * 0.5f + 0.5f) * c.ratio - r > 0.0f || r > 0.9f;
            const MemoryEntry before = record();
            const size_t booked = bots.damages.size();
            const size_t warned = target.firesHeard.size();
            weapon.simulated = false;
            testsupport::ScriptedStatement* child = nullptr;
            fire(child, targetHandle);
            ASSERT_TRUE(weapon.simulated);
            EXPECT_TRUE(record().flag);
            EXPECT_EQ(record().engagement, before.engagement + 1);
            EXPECT_FLOAT_EQ(record().fired[0], before.fired[0] + float(c.strength));
            ASSERT_EQ(record().hits, before.hits + (expected ? 1 : 0)) << "r " << r;
            EXPECT_FLOAT_EQ(record().hit[0], before.hit[0] + (expected ? float(c.strength) : 0.0f));
            if (!expected) {
                EXPECT_EQ(bots.damages.size(), booked);
                EXPECT_EQ(target.firesHeard.size(), warned);
                continue;
            }
            ++hits;
            ASSERT_EQ(bots.damages.size(), booked + 1);
            EXPECT_GE(bots.damages.back().amount, 1.0f);
            EXPECT_EQ(bots.damages.back().bot, c_targetIndex);
            EXPECT_EQ(bots.damages.back().attacker, c_shooterIndex);
            ASSERT_EQ(target.firesHeard.size(), warned + 1);
            EXPECT_EQ(target.firesHeard.back().key, shooter.handle);
            EXPECT_TRUE(target.firesHeard.back().flagged);
            EXPECT_FLOAT_EQ(target.firesHeard.back().end.x, 150.0f);
        }
        EXPECT_GE(hits, c.leastHits);
        EXPECT_LE(hits, c.mostHits);
    }
}

// Without the trigger held, an unready weapon or a record of the target
// no shot is booked, though the weapon is simulated.
TEST_F(EntryInfoWrapperTest, UnheldTriggerUnreadyWeaponOrNoRecordBookNoHit) {
    struct Case {
        const char* what;
        float trigger;
        bool ready, remembered;
    };
    const Case cases[] = {{"trigger released", 0.0f, true, true},
                          {"weapon not ready", 1.0f, false, true},
                          {"target not remembered", 1.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shooter.input().m_values[kesk::orn2::io::c_PIFire] = c.trigger;
        weapon.ready = c.ready;
        shooter.seenHandle = c.remembered ? targetHandle : c_noHandle;
        weapon.simulated = false;
        for (int shot = 0; shot < 20; ++shot) {
            testsupport::ScriptedStatement* child = nullptr;
            fire(child, targetHandle);
        }
        EXPECT_TRUE(weapon.simulated);
        EXPECT_TRUE(bots.damages.empty());
        EXPECT_TRUE(target.firesHeard.empty());
        EXPECT_EQ(record().engagement, 0);
    }
}

// Hit or miss, on the ground or in the air, the shot goes to the collision handler as landing at the target, and
// the handler tells the shooting bot.
TEST_F(EntryInfoWrapperTest, EveryShotIsReportedAsLandingAtTheTarget) {
    g.w.world.terrain.height = 0.0f;
    shooter.playerId = 4;
    bots.byPlayer[4] = &shooter;
    // A draw that misses at ratio 0.01 and hits at ratio 1.
    uint32_t seed = 1;
    for (;; ++seed) {
        RandomGenerator probe(seed);
        const float r = probe.uniform();
        if (r > 0.05f && r < 0.85f) break;
    }
    struct Case {
        const char* what;
        int32_t strength, defence;
        float targetY;
        bool hits;
    };
    const Case cases[] = {{"a hit", 10, 1, 0.0f, true},
                          {"a miss on the ground", 1, 10, 0.0f, false},
                          {"a miss in the air", 1, 10, 10.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapon.weaponTemplate.setStrength(CSTInfantry, c.strength);
        defence(c.defence);
        targetBody->setPosition(Vec3(150.0f, c.targetY, 100.0f));
        globalRandom = RandomGenerator(seed);
        const int hitsBefore = record().hits;
        shooter.collisions.clear();
        testsupport::ScriptedStatement* child = nullptr;
        fire(child, targetHandle);
        EXPECT_EQ(record().hits, hitsBefore + (c.hits ? 1 : 0));
        ASSERT_EQ(shooter.collisions.size(), 1u);
        EXPECT_EQ(shooter.collisions[0].point, Vec3(150.0f, c.targetY, 100.0f));
    }
}

}  // namespace
}  // namespace entryinfowrappertest
