// The "aiStrategy.*" commands through the real console, as the AI scripts run them: the registries' names and
// order, the active-record rules, a new strategy's and condition's values, the modifier tables, the links by name,
// the modifiers and area conditions that wait for the strategic areas, forcing, the debug flag and the threshold
// speed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AI/AIModuleConsole.h"
#include "AI/StrategyManager.h"

namespace aistrategycommandstest {
namespace {

using namespace kesk::vd::ai;

class AIStrategyCommandsTest : public testsupport::AIModuleConsoleTest {};

TEST_F(AIStrategyCommandsTest, CreatesSelectsAndListsStrategiesByName) {
    run({
        {"aiStrategy.getActiveStrategyName", ""},
        {"aiStrategy.listStrategies", ""},
        {"aiStrategy.aggression", c_unknown},
        {"aiStrategy.createStrategy b", ""},
        {"aiStrategy.createStrategy A", ""},
        // Byte order: capitals first.
        {"aiStrategy.listStrategies", "A\nb\n"},
        {"aiStrategy.getActiveStrategyName", "A"},
        {"aiStrategy.aggression 0.25", ""},
        // A second A changes nothing in the registry and leaves none active until one is selected.
        {"aiStrategy.createStrategy A", ""},
        {"aiStrategy.getActiveStrategyName", "NULL"},
        {"aiStrategy.aggression", c_unknown},
        {"aiStrategy.getTreeModifier TTNTop", c_unknown},
        {"aiStrategy.listStrategies", "A\nb\n"},
        {"aiStrategy.setActiveStrategy A", ""},
        {"aiStrategy.aggression", "0.25"},
        {"aiStrategy.setActiveStrategy a", ""},
        {"aiStrategy.getActiveStrategyName", "NULL"},
        {"aiStrategy.numberOfAttacks", c_unknown},
        {"aiStrategy.setActiveStrategy b", ""},
        {"aiStrategy.aggression", "0.5"},
    });
}

TEST_F(AIStrategyCommandsTest, ANewStrategyReadsItsDefaultsAndTakesItsFields) {
    run({
        {"aiStrategy.createStrategy Attack", ""},
        {"aiStrategy.aggression", "0.5"},
        {"aiStrategy.getPrerequisiteWeight", "1"},
        {"aiStrategy.timeLimit", "1e+09"},
        {"aiStrategy.numberOfAttacks", "0"},
        {"aiStrategy.numberOfDefences", "0"},
        {"aiStrategy.getTreeModifier TTNSuppliesAmmunition", "1"},
        {"aiStrategy.getTreeModifierCombatStrength TTNHostileAir CSTAir", "1"},
        {"aiStrategy.getStrategicObjectsModifier Neutral Hostile", "1"},
        {"aiStrategy.getStrategicObjectsModifier Flank", "1"},
        {"aiStrategy.aggression 0.8", ""},
        {"aiStrategy.timeLimit 120", ""},
        {"aiStrategy.numberOfAttacks 2", ""},
        {"aiStrategy.numberOfDefences 1", ""},
        {"aiStrategy.setPrerequisiteWeight 2.5", ""},
        {"aiStrategy.aggression", "0.8"},
        {"aiStrategy.timeLimit", "120"},
        {"aiStrategy.numberOfAttacks", "2"},
        {"aiStrategy.numberOfDefences", "1"},
        {"aiStrategy.getPrerequisiteWeight", "2.5"},
    });
    Strategy* attack = strategyManager->findStrategy("Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->getNumberOfAttacks(), 2);
    EXPECT_FLOAT_EQ(attack->getTimeLimit(), 120.0f);
}

// The setters answer nothing although they declare a float; words that name no node, type or status change
// nothing and read 1.
TEST_F(AIStrategyCommandsTest, TreeAndObjectModifiersByName) {
    run({
        {"aiStrategy.createStrategy S", ""},
        {"aiStrategy.setTreeModifierCombatStrength TTNTop CSTNumberOfTypes 0.5", ""},
        {"aiStrategy.getTreeModifierCombatStrength TTNTop CSTInfantry", "0.5"},
        {"aiStrategy.getTreeModifierCombatStrength TTNTop CSTAir", "0.5"},
        {"aiStrategy.setTreeModifierCombatStrength TTNRadar Air 3", ""},
        {"aiStrategy.getTreeModifierCombatStrength TTNRadar 5", "3"},
        {"aiStrategy.getTreeModifierCombatStrength TTNRadar CSTSubmarine", "1"},
        {"aiStrategy.setTreeModifier TTNFriendAir 2", ""},
        {"aiStrategy.setTreeModifier TTNNowhere 7", ""},
        {"aiStrategy.getTreeModifier TTNFriendAir", "2"},
        {"aiStrategy.getTreeModifier TTNNowhere", "1"},
        {"aiStrategy.setStrategicObjectsModifier Base 1 Owned", ""},
        {"aiStrategy.setStrategicObjectsModifier Base 2 Hostile", ""},
        {"aiStrategy.setStrategicObjectsModifier Base 6 Neutral", ""},
        {"aiStrategy.getStrategicObjectsModifier Base", "3"},
        {"aiStrategy.getStrategicObjectsModifier Base Hostile", "2"},
        {"aiStrategy.setStrategicObjectsModifier Base 9 Unknown", ""},
        {"aiStrategy.getStrategicObjectsModifier Base Unknown", "1"},
        {"aiStrategy.getStrategicObjectsModifier Base", "3"},
        // Two arguments set all three statuses.
        {"aiStrategy.setStrategicObjectsModifier Front 4", ""},
        {"aiStrategy.getStrategicObjectsModifier Front Owned", "4"},
        {"aiStrategy.getStrategicObjectsModifier Front Neutral", "4"},
        {"aiStrategy.setStrategicObjectsModifier Nowhere 5", ""},
        {"aiStrategy.getStrategicObjectsModifier Nowhere", "1"},
        {"aiStrategy.clearAllStrategicObjectsModifiers", ""},
        {"aiStrategy.getStrategicObjectsModifier Base Neutral", "1"},
        {"aiStrategy.getStrategicObjectsModifier Front", "1"},
        {"aiStrategy.getTreeModifier TTNFriendAir", "2"},
    });
}

// Records named in a link must exist when the command runs; with no strategy active the links do nothing and
// answer 0.
TEST_F(AIStrategyCommandsTest, LinksByNameNeedTheNamedRecordAndAnActiveStrategy) {
    run({
        {"aiStrategy.addRequiredPrecedingStrategy b", "0"},
        {"aiStrategy.addSpecificObjectModifier Area1 2.7", "0"},
        {"aiStrategy.createStrategy b", ""},
        {"aiStrategy.createStrategy A", ""},
        {"aiStrategy.addRequiredPrecedingStrategy b", "1"},
        {"aiStrategy.addRequiredPrecedingStrategy b", "0"},
        {"aiStrategy.addRequiredPrecedingStrategy c", "0"},
        {"aiStrategy.addProhibitedPrecedingStrategy b", "1"},
        {"aiStrategy.addProhibitedPrecedingStrategy b", "0"},
        {"aiStrategy.setPrerequisite Nope", ""},
    });
    ASSERT_TRUE(strategyManager->createPrerequisite("P"));
    run({{"aiStrategy.setPrerequisite P", ""}});
    Strategy* a = strategyManager->findStrategy("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPrerequisite(), strategyManager->findPrerequisite("P"));
    run({{"aiStrategy.setPrerequisite Nope", ""}});
    EXPECT_EQ(a->getPrerequisite(), nullptr) << "an unknown name clears the link";
    EXPECT_EQ(strategyManager->findStrategy("b")->getPrerequisite(), nullptr);
}

// The strategic areas as completeStrategies meets them: each lookup selects the area, an id for a known name.
class FakeAreas final : public IStrategicAreaDirectory {
public:
    int32_t selectArea(const std::string& name) override {
        looked.push_back(name);
        auto it = ids.find(name);
        return it == ids.end() ? -1 : it->second;
    }
    bool getAreaStatus(int32_t, int32_t, StatusMap::Status&) const override { return false; }
    std::map<std::string, int32_t> ids;
    std::vector<std::string> looked;
};

TEST_F(AIStrategyCommandsTest, SpecificObjectModifiersWaitForTheAreas) {
    FakeAreas areas;
    areas.ids = {{"Area1", 2}, {"Hill", 0}};
    run({
        {"aiStrategy.createStrategy Attack", ""},
        {"aiStrategy.addSpecificObjectModifier Area1 2.7", "1"},
        {"aiStrategy.addSpecificObjectModifier Nowhere 5", "1"},
        {"aiStrategy.createStrategy Defend", ""},
        {"aiStrategy.addSpecificObjectModifier Hill 0.5", "1"},
        // Without the areas no name resolves.
        {"aiStrategy.completeStrategies", ""},
    });
    Strategy* attack = strategyManager->findStrategy("Attack");
    Strategy* defend = strategyManager->findStrategy("Defend");
    ASSERT_TRUE(attack && defend);
    EXPECT_EQ(attack->getObjectModifier(2), 1.0f);

    strategicAreaDirectory = &areas;
    ask("aiStrategy.completeStrategies");
    strategicAreaDirectory = nullptr;
    EXPECT_EQ(areas.looked, (std::vector<std::string>{"Area1", "Nowhere", "Hill"}));
    EXPECT_EQ(attack->getObjectModifier(2), 2.0f);
    EXPECT_EQ(attack->getObjectModifier(0), 1.0f);
    EXPECT_EQ(defend->getObjectModifier(0), 0.0f);
    EXPECT_EQ(defend->getObjectModifier(2), 1.0f);
}

// A kill or reset empties the registry but keeps it: the registry's commands still answer, the names are gone,
// and no queued modifier is left to reach a strategy that went with them.
TEST_F(AIStrategyCommandsTest, KillAndResetEmptyTheRegistry) {
    FakeAreas areas;
    areas.ids = {{"Area1", 1}};
    for (const char* end : {"AI.kill", "AI.reset"}) {
        run({
            {"aiStrategy.createStrategy A", ""},
            {"aiStrategy.getActiveStrategyName", "A"},
            {"aiStrategy.addSpecificObjectModifier Area1 3", "1"},
        });
        ASSERT_TRUE(strategyManager->createPrerequisite("P"));
        strategyManager->forceStrategy("A", 2);
        strategyManager->setDebugEnabled(true);
        ask(end);
        run({
            {"aiStrategy.getActiveStrategyName", "No Strategiws"},
            {"aiStrategy.listStrategies", ""},
            {"aiStrategy.aggression", c_unknown},
            {"aiStrategy.addRequiredPrecedingStrategy A", "0"},
        });
        ASSERT_NE(strategyManager, nullptr) << end;
        EXPECT_EQ(strategyManager->findPrerequisite("P"), nullptr) << end;
        EXPECT_EQ(strategyManager->getActivePrerequisiteName(), "No Prerequisites") << end;
        EXPECT_EQ(strategyManager->getForcedStrategy(2), nullptr) << end;
        EXPECT_FALSE(strategyManager->isDebugEnabled()) << end;
        strategicAreaDirectory = &areas;
        ask("aiStrategy.completeStrategies");
        strategicAreaDirectory = nullptr;
        EXPECT_TRUE(areas.looked.empty()) << end;
    }
}

// Prerequisites and conditions by name: a duplicate prerequisite changes nothing, a duplicate condition leaves none
// to edit; the condition fields, and the conditions a prerequisite takes by name with their weights.
TEST_F(AIStrategyCommandsTest, PrerequisitesTakeConditionsByName) {
    run({
        {"aiStrategy.getActivePrerequisiteName", ""},
        {"aiStrategy.createPrerequisite P", ""},
        {"aiStrategy.getActivePrerequisiteName", "P"},
        {"aiStrategy.createPrerequisite Q", ""},
        {"aiStrategy.setActivePrerequisite P", ""},
        {"aiStrategy.createPrerequisite Q", ""},
        {"aiStrategy.getActivePrerequisiteName", "P"},
        {"aiStrategy.listPrerequisites", "P\nQ\n"},
        {"aiStrategy.setActivePrerequisite Nope", ""},
        {"aiStrategy.getActivePrerequisiteName", ""},
        {"aiStrategy.targetValue", c_unknown},
        {"aiStrategy.createConstantCondition C1 Crisp Equal Friendly Ticket 100", "1"},
        // Without an active prerequisite nothing takes it.
        {"aiStrategy.addCondition C1", ""},
        {"aiStrategy.getActiveConditionName", "C1"},
        {"aiStrategy.getConditionStrength", "Required"},
        {"aiStrategy.isAbortCondition", "0"},
        {"aiStrategy.targetValue", "0"},
        {"aiStrategy.targetValue 0.5", ""},
        {"aiStrategy.setIsAbortCondition 1", ""},
        {"aiStrategy.createHomogenousCondition C1 Fuzzy EqualGreater Ticket", "0"},
        {"aiStrategy.getActiveConditionName", ""},
        {"aiStrategy.targetValue", c_unknown},
        {"aiStrategy.createHomogenousCondition b Fuzzy >= Ticket", "1"},
        {"aiStrategy.createHeterogeneousCondition A Crisp </ Enemy Air Bomber", "1"},
        {"aiStrategy.createAreaCondition A1 Area7 Owned", "1"},
        {"aiStrategy.createAreaCondition b Area7 Owned", "0"},
        {"aiStrategy.listConditions", "A\nA1\nC1\nb\n"},
        {"aiStrategy.setActiveCondition C1", ""},
        {"aiStrategy.targetValue", "0.5"},
        {"aiStrategy.isAbortCondition", "1"},
        // A word no strength has stores the catch-all, which reads back as nothing and adds as advisory.
        {"aiStrategy.setConditionStrength Vital", ""},
        {"aiStrategy.getConditionStrength", ""},
        {"aiStrategy.setActiveCondition Nope", ""},
        {"aiStrategy.getActiveConditionName", ""},
        {"aiStrategy.setActivePrerequisite P", ""},
        {"aiStrategy.addCondition C1", ""},
        {"aiStrategy.addCondition C1 2", ""},
        {"aiStrategy.addCondition Nope", ""},
    });
    Prerequisite* p = strategyManager->findPrerequisite("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getConditionCount(), 2u);
    EXPECT_EQ(strategyManager->findPrerequisite("Q")->getConditionCount(), 0u);
    // C1 misses (100 - 0 is not 0.5): -1 at weight 1 and at weight 2, counted only for the strategy in force.
    float friendly[c_statisticsEntries] = {}, hostile[c_statisticsEntries] = {};
    friendly[StrategyCondition::CTTicket] = 100.0f;
    EXPECT_FLOAT_EQ(p->evaluate(friendly, hostile, true, 1), -3.0f);
    EXPECT_FLOAT_EQ(p->evaluate(friendly, hostile, false, 1), 0.0f);
    const auto* heterogeneous = dynamic_cast<SCHeterogeneous*>(strategyManager->findCondition("A"));
    ASSERT_NE(heterogeneous, nullptr);
    EXPECT_EQ(heterogeneous->getCompare(), StrategyCondition::QuotientSmaller);
    EXPECT_EQ(heterogeneous->getSide(), StrategyCondition::Enemy);
    EXPECT_EQ(heterogeneous->getCompareType(), parseCompareType("Air"));
    EXPECT_EQ(heterogeneous->getSecondCompareType(), parseCompareType("Bomber"));
    EXPECT_EQ(strategyManager->findCondition("b")->getType(), 1);
    EXPECT_EQ(strategyManager->findCondition("b")->getSide(), StrategyCondition::Both);
}

// Area conditions are resolved at completeConditions, every time it runs: -1 for a name no area has.
TEST_F(AIStrategyCommandsTest, AreaConditionsAreResolvedAtCompletion) {
    FakeAreas areas;
    run({
        {"aiStrategy.createAreaCondition A1 Area7 Owned", "1"},
        {"aiStrategy.createAreaCondition A2 Nowhere Hostile", "1"},
        {"aiStrategy.completeConditions", ""},
    });
    auto* a1 = dynamic_cast<SCArea*>(strategyManager->findCondition("A1"));
    auto* a2 = dynamic_cast<SCArea*>(strategyManager->findCondition("A2"));
    ASSERT_TRUE(a1 && a2);
    EXPECT_EQ(a1->getAreaId(), -1);
    EXPECT_EQ(a2->getStatus(), StatusMap::Hostile);
    strategicAreaDirectory = &areas;
    ask("aiStrategy.completeConditions");
    EXPECT_EQ(a1->getAreaId(), -1) << "no area has the name yet";
    areas.ids["Area7"] = 5;
    ask("aiStrategy.completeConditions");
    strategicAreaDirectory = nullptr;
    EXPECT_EQ(a1->getAreaId(), 5);
    EXPECT_EQ(a2->getAreaId(), -1);
    EXPECT_EQ(areas.looked, (std::vector<std::string>{"Area7", "Nowhere", "Area7", "Nowhere"}));
}

// Forcing answers what it did; a side other than 1 or 2 changes nothing. The debug flag and the threshold speed,
// which reads -1 while side 1 has no strategic AI and goes with the AI console.
TEST_F(AIStrategyCommandsTest, ForcingDebugAndThresholdSpeed) {
    run({
        {"aiStrategy.createStrategy b", ""},
        {"aiStrategy.forceStrategy b 3", "Side must be 1 or 2, current side: 3"},
        {"aiStrategy.forceStrategy b 0", "Side must be 1 or 2, current side: 0"},
        {"aiStrategy.forceStrategy b 1", "Strategy is activated : b"},
        {"aiStrategy.forceStrategy b 2", "Strategy is activated : b"},
    });
    EXPECT_EQ(strategyManager->getForcedStrategy(1), strategyManager->findStrategy("b"));
    run({{"aiStrategy.forceStrategy Unknown 1", "No active strategy chosen : Unknown"}});
    EXPECT_EQ(strategyManager->getForcedStrategy(1), nullptr);
    EXPECT_EQ(strategyManager->getForcedStrategy(2), strategyManager->findStrategy("b"));
    EXPECT_EQ(strategyManager->getForcedStrategy(0), nullptr);
    run({
        {"aiStrategy.enableDebug", "0"},
        {"aiStrategy.enableDebug 1", ""},
        {"aiStrategy.enableDebug", "1"},
        {"aiStrategy.thresholdSpeed", "-1"},
        {"aiStrategy.thresholdSpeed 30", ""},
        {"aiStrategy.thresholdSpeed", "-1"},
        {"AI.kill", "AI shut down."},
        {"aiStrategy.thresholdSpeed", c_unknown},
        {"aiStrategy.enableDebug", "0"},
        {"AI.reset", "AI reseted."},
        {"aiStrategy.thresholdSpeed", "-1"},
        {"aiStrategy.getActivePrerequisiteName", "No Prerequisites"},
        {"aiStrategy.listPrerequisites", ""},
        {"aiStrategy.listConditions", ""},
        {"aiStrategy.getActiveConditionName", ""},
    });
}

}  // namespace
}  // namespace aistrategycommandstest
