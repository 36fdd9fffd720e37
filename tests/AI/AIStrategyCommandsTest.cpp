// The "aiStrategy.*" commands for strategies through the real console, as the AI scripts run them: the registry's
// names and order, the active-strategy rules, a new strategy's values, the modifier tables, the links by name and
// the specific-object modifiers that wait for the strategic areas.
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
        strategyManager->setForcedStrategy(2, strategyManager->findStrategy("A"));
        strategyManager->setDebug(true);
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
        EXPECT_FALSE(strategyManager->isDebug()) << end;
        strategicAreaDirectory = &areas;
        ask("aiStrategy.completeStrategies");
        strategicAreaDirectory = nullptr;
        EXPECT_TRUE(areas.looked.empty()) << end;
    }
}

}  // namespace
}  // namespace aistrategycommandstest
