// The "AIStrategicArea.*" commands through the real console, as a level's AI script runs them: creating and
// selecting areas, the active-area rule, listing, neighbours, positions and corners, the type flags, status,
// takeability, category and search radius, and what "AI.kill" and "AI.reset" leave; temperatures, the side, the
// unit counts, vehicle restrictions, landing zones, order positions, categories and objective relations.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "AI/AIMain.h"
#include "AI/AIModuleConsole.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/StrategyManager.h"
#include "support/ScopedModules.h"

namespace aistrategicareacommandstest {
namespace {

using namespace kesk::vd::ai;

// Gives these tests their own suite name on top of the console fixture. The rows passed to run are
// a console line and the answer expected for it. They depend on their order, because the areas
// made and the area left active by one row are what the next row works on.
class AIStrategicAreaCommandsTest : public testsupport::AIModuleConsoleTest {};

// Creating an area also makes it active, and a failed create or setActive leaves none active. The
// search radius of 50 equals the diagonal from 0/0 to 30/40, the root of 900 + 1600. It keeps that
// value when the corner or the position moves later, until it is set explicitly. Names are
// case-sensitive and listed with capitals first, so A and a are two areas and B finds nothing
// although b exists.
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

// A link runs one way, from the active area to the named one: Ford lists Hill, but Hill lists
// nothing. Adding the same neighbour again makes a second entry. The removal runs with Hill
// active, and afterwards Ford's list reads empty as well.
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
    // Two entries, one for each time Ford linked to Hill, because duplicates are not merged and
    // the removal leaves this side of the link alone.
    EXPECT_EQ(aiStrategicObjectManager->findArea("Hill")->getNeighbourOf().size(), 2u);
}

// Without an active area the flag commands that give a value answer -1, while setStatus is not
// found at all. An unknown flag name also answers -1 and leaves the mask as it was. Front is bit
// 22 (4194304) and ControlPoint bit 16 (65536). Setting the flags replaces the whole mask, so 10
// after 65536 leaves 10 and not 65546. A status word that is not recognised is stored as Unknown,
// and both sides may take a new area until told otherwise.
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
    // The area is read directly here, since the initial status and the control point index do not
    // appear in the answers above.
    const AIStrategicArea* hill = aiStrategicObjectManager->findArea("Hill");
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->getControlPoint(), -1);
    EXPECT_EQ(hill->getStatus(2), StatusMap::Hostile);
    // Setting a status by command also makes it the initial one.
    EXPECT_EQ(hill->getInitialStatus(2), StatusMap::Hostile);
    EXPECT_EQ(hill->getStatus(1), StatusMap::Unknown);

    const std::string mapping = ask("AIStrategicArea.getObjectTypeFlagMapping");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // first line of the mapping.
    EXPECT_EQ(mapping.rfind("1 Flank\n", 0), 0u) << mapping;
    // The expected last line is eight characters long, counting its line break.
    EXPECT_EQ(mapping.substr(mapping.size() - 8), "20 East\n") << mapping;
    // Front is missing from the mapping even though addObjectTypeFlag accepts it by name.
    EXPECT_EQ(mapping.find("Front"), std::string::npos) << mapping;
}

// Strategies and conditions store area names as plain text, which is why adding a modifier for the
// missing area Gone still answers 1. The names are looked up only by the two complete commands,
// and each lookup changes the active area. Hill is made active first so that the change shows: the
// strategies end on Gone, which leaves none active, and the condition ends on Ford.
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
    // Modifiers are indexed by the order in which areas were made, so Hill is 0 and Ford is 1.
    // Hill was given no modifier and reads the neutral 1, and the 5 meant for Gone reaches neither
    // of them.
    EXPECT_EQ(hold->getObjectModifier(1), 3.0f);  // Ford is the second area made
    EXPECT_EQ(hold->getObjectModifier(0), 1.0f);
    const StrategyCondition* condition = strategyManager->findCondition("HoldFord");
    ASSERT_NE(condition, nullptr);
    // The condition asks whether the given side owns Ford. Only side 1 was given that status, so
    // side 1 gets 1 and side 2 gets -1.
    EXPECT_EQ(condition->evaluate(nullptr, nullptr, 1), 1.0f);
    EXPECT_EQ(condition->evaluate(nullptr, nullptr, 2), -1.0f);

    // Both commands must empty the registry and leave no area active. Creating Hill again
    // afterwards shows that its name is free and that areas can be made without another AI.init.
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
        // Removes the Hill made in this pass, so the next one starts from an empty registry.
        ask("AI.reset");
    }
}

// The basic temperature and the current one are separate values: setting the first to 2 leaves
// both sides reading 1. Choosing side 1 or 2 makes that side the owner and the area hostile to the
// other. A number such as 5 resets the side to 0 but leaves the statuses alone, so side 1 still
// reads Owned. The debug switch works without an active area because the manager holds it, not the
// area.
TEST_F(AIStrategicAreaCommandsTest, TemperaturesSideStatusAndUnitCounts) {
    run({
        {"AIStrategicArea.getBasicTemperature", c_unknown},
        {"AIStrategicArea.getSide", c_unknown},
        {"AIStrategicArea.getNumberOfPresentUnits 1", c_unknown},
        {"AIStrategicArea.enableDebug 1", "1"},
        {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
        {"AIStrategicArea.setBasicTemperature 2", ""},
        {"AIStrategicArea.getBasicTemperature", "2"},
        {"AIStrategicArea.getTemperature 1", "1"},
        {"AIStrategicArea.getTemperature 2", "1"},
        {"AIStrategicArea.getSide", "0"},
        {"AIStrategicArea.getStatus 1", "Neutral"},
        {"AIStrategicArea.setSide 1", ""},
        {"AIStrategicArea.getSide", "1"},
        {"AIStrategicArea.getStatus 1", "Owned"},
        {"AIStrategicArea.getStatus 2", "Hostile"},
        {"AIStrategicArea.setSide 5", ""},
        {"AIStrategicArea.getSide", "0"},
        {"AIStrategicArea.getStatus 1", "Owned"},
        {"AIStrategicArea.setSide 2", ""},
        {"AIStrategicArea.getSide", "2"},
        {"AIStrategicArea.getStatus 1", "Hostile"},
        {"AIStrategicArea.showNeighbours", "0"},
        {"AIStrategicArea.showNeighbours 1", ""},
        {"AIStrategicArea.showNeighbours", "1"},
    });
    ASSERT_NE(aiStrategicObjectManager, nullptr);
    EXPECT_TRUE(aiStrategicObjectManager->isDebugEnabled());
    EXPECT_EQ(ask("AIStrategicArea.enableDebug 0"), "0");
    EXPECT_FALSE(aiStrategicObjectManager->isDebugEnabled());

    // Each count reads its own set of the side; a side without fields answers 0, or the empty text.
    AIStrategicArea* hill = aiStrategicObjectManager->findArea("Hill");
    ASSERT_NE(hill, nullptr);
    // The sets are filled unevenly on purpose. Side 1 gets two present units and one attacker,
    // side 2 one defender and three assigned units, so each command has its own pair of answers
    // and reading the wrong set or side would show.
    hill->addPresentUnit(3, 1);
    hill->addPresentUnit(4, 1);
    hill->addAvailableAttacker(3, 1);
    hill->addAvailableDefender(4, 2);
    hill->addAssignedUnit(5, 2);
    hill->addAssignedUnit(6, 2);
    hill->addAssignedUnit(7, 2);
    struct Case {
        const char* count;
        const char* side1;
        const char* side2;
    };
    const Case cases[] = {
        {"getNumberOfPresentUnits", "2", "0"},
        {"getNumberOfAvailableAttackers", "1", "0"},
        {"getNumberOfAvailableDefenders", "0", "1"},
        {"getNumberOfAssignedUnits", "0", "3"},
    };
    // Sides 1 and 2 read their own sets, while 3 and 0 stand for sides without fields on either
    // end of the range.
    for (const Case& c : cases) {
        const std::string command = std::string("AIStrategicArea.") + c.count + " ";
        EXPECT_EQ(ask(command + "1"), c.side1) << c.count;
        EXPECT_EQ(ask(command + "2"), c.side2) << c.count;
        EXPECT_EQ(ask(command + "3"), "0") << c.count;
        EXPECT_EQ(ask(command + "0"), "0") << c.count;
    }
    run({{"AIStrategicArea.getStatus 3", ""}, {"AIStrategicArea.getStatus 0", ""},
         {"AIStrategicArea.getTemperature 0", "0"}});
}

// The vehicle-type commands need the AI console and, with no area active, do nothing; the first allowed group
// turns "every group" into that one; a name the settings do not know sets no bit.
TEST_F(AIStrategicAreaCommandsTest, VehicleRestrictionsAndLandingZones) {
    // The number of types has to come before the vehicle names, which are ignored while no count
    // is set. Types and groups are both numbered from 0 in the order used here: Jeep, Boat and
    // Tank are types 0, 1 and 2, and Land, Sea and Heavy are groups 0, 1 and 2. Each vehicle
    // therefore has the same number as its group.
    run({
        {"AI.init 0", ""},
        {"aiSettings.setNVehiclesTypes 3", ""},
        {"aiSettings.setVehicle 0 Jeep", ""},
        {"aiSettings.setVehicle 1 Boat", ""},
        {"aiSettings.setVehicle 2 Tank", ""},
        {"aiSettings.createVehicleGroup Land", ""},
        {"aiSettings.createVehicleGroup Sea", ""},
        {"aiSettings.createVehicleGroup Heavy", ""},
        {"aiSettings.addVehicleToVehicleGroup 0 Land", ""},
        {"aiSettings.addVehicleToVehicleGroup 1 Sea", ""},
        {"aiSettings.addVehicleToVehicleGroup 2 Heavy", ""},
        {"AILandingZone.createLandingZone Shore 0/0 10/20 LZXMin", ""},
        // No active area: nothing happens, and the area commands are not found.
        {"AIStrategicArea.addAllowedUnit Boat", ""},
        {"AIStrategicArea.addExpelledUnit Boat", ""},
        {"AIStrategicArea.addLandingZoneUnit Boat", ""},
        {"AIStrategicArea.attachLandingZone Shore", c_unknown},
        {"AIStrategicArea.addAllowedVehicleGroup Sea", c_unknown},
        {"AIStrategicArea.listLandingZones", c_unknown},
        {"AIStrategicArea.create Beach 0/0 10/10 1", "1"},
        {"AIStrategicArea.listLandingZones", ""},
        {"AIStrategicArea.addAllowedUnit Nothing", ""},
        {"AIStrategicArea.addExpelledUnit Nothing", ""},
        {"AIStrategicArea.addLandingZoneUnit Nothing", ""},
    });
    AIStrategicArea* beach = aiStrategicObjectManager->findArea("Beach");
    ASSERT_NE(beach, nullptr);
    // All bits set means that every group is allowed, the state of an area without restrictions.
    EXPECT_EQ(beach->getAllowedVehicleGroups(), ~0u) << "an unknown vehicle allows no group";
    EXPECT_EQ(beach->getExpelledVehicleTypes(), 0u);
    // -1 is what the settings answer for an unknown name, and it must not count as a landing zone
    // unit after the failed add.
    EXPECT_FALSE(beach->isLandingZoneUnit(-1));

    // Allowing a unit works on its group, while expelling works on the single vehicle type.
    // Attaching Shore twice lists it twice, and the unknown zone Nowhere adds no entry and gives
    // no message.
    run({
        {"AIStrategicArea.addAllowedUnit Boat", ""},
        {"AIStrategicArea.addExpelledUnit Tank", ""},
        {"AIStrategicArea.addLandingZoneUnit Boat", ""},
        {"AIStrategicArea.attachLandingZone Shore", ""},
        {"AIStrategicArea.attachLandingZone Nowhere", ""},
        {"AIStrategicArea.attachLandingZone Shore", ""},
        {"AIStrategicArea.listLandingZones", "Shore\nShore\n"},
    });
    // The first permission replaces the full mask instead of adding to it, which leaves only bit
    // 1, the value 2.
    EXPECT_EQ(beach->getAllowedVehicleGroups(), 1u << 1) << "only the boat's group";
    EXPECT_EQ(ask("AIStrategicArea.addAllowedVehicleGroup Heavy"), "");
    // From the second permission on, groups are added: bit 1 for Sea and bit 2 for Heavy give 6.
    EXPECT_EQ(beach->getAllowedVehicleGroups(), (1u << 1) | (1u << 2));
    // This mask is indexed by vehicle type, and Tank is type 2.
    EXPECT_EQ(beach->getExpelledVehicleTypes(), 1u << 2);
    EXPECT_TRUE(beach->isLandingZoneUnit(1));
    EXPECT_FALSE(beach->isLandingZoneUnit(0));

    // AI.kill empties the registry, so all checks through beach come before it. The commands are
    // now not found, unlike the silent empty answer they give when only the active area is
    // missing.
    ask("AI.kill");
    for (const char* line : {"AIStrategicArea.addAllowedUnit Boat", "AIStrategicArea.addExpelledUnit Boat",
                             "AIStrategicArea.addLandingZoneUnit Boat", "AIStrategicArea.saveAll"})
        EXPECT_EQ(ask(line), c_unknown) << "after AI.kill: " << line;
}

// An order position is kept per search map and named by the path-finding vehicle: the service must know the
// vehicle and give the position's cell a region on its strategic map.
class AIStrategicAreaOrderPositionsTest : public AIStrategicAreaCommandsTest {
protected:
    // The base comes first because it provides the console that ask needs. The world size is set
    // before the test initialises the AI and adds its search map.
    void SetUp() override {
        AIStrategicAreaCommandsTest::SetUp();
        ask("aiSettings.setWorldMapSize 1024 1024");
    }
    // The map dimensions are static and outlive the fixture, so they are put back for the tests
    // that follow, after the base has finished its own teardown.
    void TearDown() override {
        AIStrategicAreaCommandsTest::TearDown();
        AIMapGeometry::setDimensionsLog2(m_saved[0], m_saved[1], m_saved[2]);
    }

    // The pools the level maps take their tiles from.
    vdtest::ScopedModules m_pools{std::initializer_list<kesk::orn2::IModule*>{}};
    // Read while the fixture is constructed, before SetUp runs, so these are the dimensions from
    // before the test touched anything.
    int32_t m_saved[3] = {AIMapGeometry::sizeXLog2, AIMapGeometry::sizeYLog2, AIMapGeometry::sizeZLog2};
};

// A new area starts with its own position, 30/40, as the order position for Tank. Setting another
// one is refused until three things are there: the path-finding service, an active area and a
// region under the given position.
TEST_F(AIStrategicAreaOrderPositionsTest, OrderPositionsFollowThePathFindingVehicles) {
    run({
        {"AIStrategicArea.listOrderPositions", ""},
        {"AIStrategicArea.setOrderPosition Tank 5/5", "0"},
        {"AI.init 0", ""},
        {"AI.addSearchMap Land 0 1 30 1 0.5 1.5 1 0 3", ""},
        {"AI.addSearchType Tank 0 0", "1"},
        // A vehicle without a search type (its add answers false).
        {"AI.addSearchType Walker -1", "0"},
        {"AIStrategicArea.create Hill 0/0 30/40 1", "1"},
        {"AIStrategicArea.listOrderPositions", "0 Tank 30/40\n"},
        // The strategic map has no regions until it is built.
        {"AIStrategicArea.setOrderPosition Tank 5/5", "0"},
    });
    AIPathfinding* service = AIMain::getInstance()->getPathfinding();
    ASSERT_NE(service, nullptr);
    // Walker counts as a vehicle although adding it answered 0, which lets the rows below tell a
    // vehicle without a search type from the unknown Plane.
    ASSERT_EQ(service->getNVehicles(), 2u);
    // Building the strategic map gives its cells their regions, so a position close to the one
    // refused before is now accepted.
    service->getSearchType(0)->strategicMap->build();
    // The world is 1024 by 1024, so -1 and 5000 fall outside it. The listing after the refusals
    // still shows 5/6, which proves that a refused call leaves the stored position untouched. With
    // no active area the list is empty and setting answers 0.
    run({
        {"AIStrategicArea.setOrderPosition Tank 5/6", "1"},
        {"AIStrategicArea.setOrderPosition Tank -1/6", "0"},
        {"AIStrategicArea.setOrderPosition Tank 5/5000", "0"},
        {"AIStrategicArea.setOrderPosition Walker 5/6", "0"},
        {"AIStrategicArea.setOrderPosition Plane 5/6", "0"},
        {"AIStrategicArea.listOrderPositions", "0 Tank 5/6\n"},
        {"AIStrategicArea.setActive Nowhere", "0"},
        {"AIStrategicArea.listOrderPositions", ""},
        {"AIStrategicArea.setOrderPosition Tank 5/6", "0"},
    });
}

// Categories are numbered in the order they are made, and a repeated name gets a new number: the
// second Hills is 2, while a lookup by name returns the first, 0. Numbers outside the list give
// the empty text. Relations may name objectives and areas that do not exist, and they give no
// answer either way.
TEST_F(AIStrategicAreaCommandsTest, CategoriesAndObjectiveRelations) {
    run({
        {"AIStrategicArea.getCategoryName 0", ""},
        {"AIStrategicArea.getCategoryFromName Hills", "-1"},
        {"AIStrategicArea.createNewCategory Hills", ""},
        {"AIStrategicArea.getCategoryFromName Hills", "0"},
        {"AIStrategicArea.getCategoryName 0", "Hills"},
        {"AIStrategicArea.createNewCategory Fords", ""},
        {"AIStrategicArea.createNewCategory Hills", ""},
        {"AIStrategicArea.getCategoryName 2", "Hills"},
        {"AIStrategicArea.getCategoryFromName Hills", "0"},
        {"AIStrategicArea.getCategoryFromName Fords", "1"},
        {"AIStrategicArea.getCategoryName 3", ""},
        {"AIStrategicArea.getCategoryName -1", ""},
        {"AIStrategicArea.create Hill 0/0 30/40 1 Fords", "1"},
        {"AIStrategicArea.setAreaObjectiveRelation Flag 2.5 Hill", ""},
        {"AIStrategicArea.setAreaObjectiveRelation Flag 7 Hill", ""},
        {"AIStrategicArea.setAreaObjectiveRelation Lost 1 Nowhere", ""},
    });
    // The first relation of an objective holds; one naming no area adds its weight nowhere.
    ASSERT_NE(aiStrategicObjectManager, nullptr);
    AIStrategicArea* hill = aiStrategicObjectManager->findArea("Hill");
    ASSERT_NE(hill, nullptr);
    // Relations take effect when their objective is added, so they are all set up beforehand.
    aiStrategicObjectManager->addObjective("Flag");
    aiStrategicObjectManager->addObjective("Lost");
    // The weight is the 2.5 given first, not the later 7 nor the sum 9.5, and Lost contributes
    // nothing to Hill.
    EXPECT_FLOAT_EQ(hill->getObjectiveValue(), 2.5f);
    aiStrategicObjectManager->removeObjective("Flag");
    // Removing the objective takes its weight away again, leaving nothing from Lost behind.
    EXPECT_FLOAT_EQ(hill->getObjectiveValue(), 0.0f);
}

}  // namespace
}  // namespace aistrategicareacommandstest
