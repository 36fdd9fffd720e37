// The "AIStrategicArea.*" commands through the real console, as a level's AI script runs them: creating and
// selecting areas, the active-area rule, listing, neighbours, positions and corners, the type flags, status,
// takeability, category and search radius, and what "AI.kill" and "AI.reset" leave.
#include <gtest/gtest.h>

#include "AI/AIModuleConsole.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/StrategyManager.h"

namespace aistrategicareacommandstest {
namespace {

using namespace kesk::vd::ai;

class AIStrategicAreaCommandsTest : public testsupport::AIModuleConsoleTest {};

TEST_F(AIStrategicAreaCommandsTest, CreatesSelectsAndListsAreas) {
    run({
        {"AIStrategicArea.getActive", ""},
        {"AIStrategicArea.list", ""},
        {"AIStrategicArea.getPosition", "0/0"},
        {"AIStrategicArea.setPosition 1/1", c_unknown},
        {"AIStrategicArea.create b 0/0 10/10 1", "1"},
        {"AIStrategicArea.create A 0/0 10/10 1", "1"},
        {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
        {"AIStrategicArea.getActive", "Hill"},
        {"AIStrategicArea.getPosition", "30/40"},
        {"AIStrategicArea.getTopLeftCorner", "0/0"},
        {"AIStrategicArea.vehicleSearchRadius", "50"},
        {"AIStrategicArea.setTopLeftCorner 10/10", "1"},
        {"AIStrategicArea.getTopLeftCorner", "10/10"},
        {"AIStrategicArea.vehicleSearchRadius", "50"},
        {"AIStrategicArea.setPosition 31/41", "1"},
        {"AIStrategicArea.getPosition", "31/41"},
        {"AIStrategicArea.vehicleSearchRadius 12.5", ""},
        {"AIStrategicArea.vehicleSearchRadius", "12.5"},
        // A name in use: nothing made and none active, so the area commands are not found.
        {"AIStrategicArea.create Hill 5/5 6/6 1", "0"},
        {"AIStrategicArea.getActive", ""},
        {"AIStrategicArea.setPosition 1/1", c_unknown},
        {"AIStrategicArea.category", c_unknown},
        {"AIStrategicArea.setActive Hill", "1"},
        {"AIStrategicArea.getPosition", "31/41"},
        {"AIStrategicArea.create a 0/0 10/10 1", "1"},
        {"AIStrategicArea.list", "A\nHill\na\nb\n"},
        {"AIStrategicArea.setActive B", "0"},
        {"AIStrategicArea.getActive", ""},
        {"AIStrategicArea.setActive A", "1"},
        {"AIStrategicArea.getActive", "A"},
        // Category: 0 while no category exists, and any value is taken.
        {"AIStrategicArea.category", "0"},
        {"AIStrategicArea.category -7", ""},
        {"AIStrategicArea.category", "-7"},
        {"AIStrategicArea.create", "Too few arguments, the min no of arguments is 4!"},
        {"AIStrategicArea.create c 0/0 1/1 1 Cat extra", "Too many arguments, the max no of arguments is 5!"},
    });
}

TEST_F(AIStrategicAreaCommandsTest, LinksNeighboursByName) {
    run({
        {"AIStrategicArea.addNeighbour Hill", "0"},  // none active
        {"AIStrategicArea.getNeighbours", ""},
        {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
        {"AIStrategicArea.create Ford 50/0 60/10 1", "1"},
        {"AIStrategicArea.addNeighbour Hill", "1"},
        {"AIStrategicArea.addNeighbour Hill", "1"},
        {"AIStrategicArea.addNeighbour Nope", "0"},
        {"AIStrategicArea.getNeighbours", "Hill\nHill\n"},
        {"AIStrategicArea.setActive Hill", "1"},
        {"AIStrategicArea.getNeighbours", ""},
        {"AIStrategicArea.removeAllNeighbours", ""},
        {"AIStrategicArea.setActive Ford", "1"},
        {"AIStrategicArea.getNeighbours", ""},
        {"AIStrategicArea.drawVehicleSearchRadi", "0"},
        {"AIStrategicArea.drawVehicleSearchRadi 1", ""},
        {"AIStrategicArea.drawVehicleSearchRadi", "1"},
    });
    // The links into Hill stay.
    ASSERT_NE(aiStrategicObjectManager, nullptr);
    EXPECT_EQ(aiStrategicObjectManager->findArea("Hill")->getNeighbourOf().size(), 2u);
}

TEST_F(AIStrategicAreaCommandsTest, TypeFlagsStatusAndTakeability) {
    run({
        {"AIStrategicArea.addObjectTypeFlag Base", "-1"},  // none active
        {"AIStrategicArea.getObjectTypeFlags", "-1"},
        {"AIStrategicArea.setObjectTypeFlags 8", "-1"},
        {"AIStrategicArea.removeAllObjectTypeFlags", ""},
        {"AIStrategicArea.setStatus 2 Hostile", c_unknown},
        {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
        {"AIStrategicArea.removeObjectTypeFlag Bridge", "4096"},
        {"AIStrategicArea.removeObjectTypeFlag Bridge", "0"},
        {"AIStrategicArea.addObjectTypeFlag Front", "4194304"},
        {"AIStrategicArea.addObjectTypeFlag Foo", "-1"},
        {"AIStrategicArea.removeObjectTypeFlag Foo", "-1"},
        {"AIStrategicArea.getObjectTypeFlags", "4194304"},
        // No control point in the rectangle (none in the world): the bit is set, the index stays -1.
        {"AIStrategicArea.setObjectTypeFlags 0", "0"},
        {"AIStrategicArea.addObjectTypeFlag ControlPoint", "65536"},
        {"AIStrategicArea.setObjectTypeFlags 10", "10"},
        {"AIStrategicArea.removeAllObjectTypeFlags", ""},
        {"AIStrategicArea.getObjectTypeFlags", "0"},
        {"AIStrategicArea.setStatus 2 Hostile", "Hostile"},
        {"AIStrategicArea.setStatus 1 Whatever", "Unknown"},
        // Sides other than 1 and 2 have no fields: nothing is kept, and the answer says so.
        {"AIStrategicArea.setStatus 3 Owned", "Unknown"},
        {"AIStrategicArea.setStatus 0 Owned", "Unknown"},
        {"AIStrategicArea.isTakeable 1", "1"},
        {"AIStrategicArea.setTakeable 1 0", ""},
        {"AIStrategicArea.isTakeable 1", "0"},
        {"AIStrategicArea.isTakeable 2", "1"},
        {"AIStrategicArea.setTakeable 0 0", ""},
        {"AIStrategicArea.isTakeable 0", "0"},
    });
    const AIStrategicArea* hill = aiStrategicObjectManager->findArea("Hill");
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->getControlPoint(), -1);
    EXPECT_EQ(hill->getStatus(2), StatusMap::Hostile);
    EXPECT_EQ(hill->getInitialStatus(2), StatusMap::Hostile);
    EXPECT_EQ(hill->getStatus(1), StatusMap::Unknown);

    const std::string mapping = ask("AIStrategicArea.getObjectTypeFlagMapping");
    EXPECT_EQ(mapping.rfind("1 Flank\n", 0), 0u) << mapping;
    EXPECT_EQ(mapping.substr(mapping.size() - 8), "20 East\n") << mapping;
    EXPECT_EQ(mapping.find("Front"), std::string::npos) << mapping;
}

TEST_F(AIStrategicAreaCommandsTest, TheStrategiesFindTheAreasAndKillAndResetEmptyTheRegistry) {
    run({
        {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
        {"AIStrategicArea.create Ford 50/0 60/10 1", "1"},
        {"AIStrategicArea.setStatus 1 Owned", "Owned"},
        {"aiStrategy.createStrategy Hold", ""},
        {"aiStrategy.addSpecificObjectModifier Ford 3", "1"},
        {"aiStrategy.addSpecificObjectModifier Gone 5", "1"},
        {"aiStrategy.createAreaCondition HoldFord Ford Owned", "1"},
        {"AIStrategicArea.setActive Hill", "1"},
        // The last name looked up leaves its area active, or none.
        {"aiStrategy.completeStrategies", ""},
        {"AIStrategicArea.getActive", ""},
        {"aiStrategy.completeConditions", ""},
        {"AIStrategicArea.getActive", "Ford"},
    });
    ASSERT_NE(strategyManager, nullptr);
    const Strategy* hold = strategyManager->findStrategy("Hold");
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->getObjectModifier(1), 3.0f);  // Ford is the second area made
    EXPECT_EQ(hold->getObjectModifier(0), 1.0f);
    const StrategyCondition* condition = strategyManager->findCondition("HoldFord");
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->evaluate(nullptr, nullptr, 1), 1.0f);
    EXPECT_EQ(condition->evaluate(nullptr, nullptr, 2), -1.0f);

    for (const char* clear : {"AI.kill", "AI.reset"}) {
        run({
            {"AIStrategicArea.create Loop 0/0 1/1 1", "1"},
            {clear, std::string(clear) == "AI.kill" ? "AI shut down." : "AI reseted."},
            {"AIStrategicArea.list", ""},
            {"AIStrategicArea.getActive", ""},
            {"AIStrategicArea.setPosition 1/1", c_unknown},
            {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
            {"AIStrategicArea.list", "Hill\n"},
        });
        ask("AI.reset");
    }
}

}  // namespace
}  // namespace aistrategicareacommandstest
