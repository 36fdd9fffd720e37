// The strategic-object registry: names, ids and categories, the active area, the flag edits, objectives weighing
// on areas, the choice of an object by influence, the directory the strategy conditions read, and what a map
// restart and an AI reset leave of a populated registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AILandingZone.h"
#include "AI/AILandingZoneManager.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/Strategy.h"
#include "Engine/World/Objectives/IStrategicObjectives.h"

namespace aistrategicobjectmanagertest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

TEST(AIStrategicObjectManagerTest, AreasByNameAndIdWithTheirCategories) {
    AIStrategicObjectManager registry;
    // No category yet: every area gets 0, whatever it names.
    EXPECT_TRUE(registry.createArea("b", Vec2(0, 0), Vec2(1, 1), 1.0f, "Bases"));
    // With no categories the result is 0, which differs from the -1 given further down for an
    // unknown name once categories exist.
    EXPECT_EQ(registry.findArea("b")->getCategory(), 0);

    registry.createNewCategory("Bases");
    registry.createNewCategory("Points");
    registry.createNewCategory("Bases");  // a third index; the name keeps its first
    // The count covers indices rather than distinct names, so the repeated "Bases" makes it 3.
    EXPECT_EQ(registry.getNumberOfCategories(), 3);
    EXPECT_EQ(registry.getCategoryFromName("Bases"), 0);
    EXPECT_EQ(registry.getCategoryFromName("Points"), 1);
    EXPECT_EQ(registry.getCategoryFromName("Nope"), -1);
    // The repeated name can still be reached by its index 2, although looking up "Bases" by name
    // gives 0.
    EXPECT_EQ(registry.getCategoryName(2), "Bases");
    // Index 3 is one past the last category. An index outside the range, on either side, answers
    // an empty name.
    EXPECT_EQ(registry.getCategoryName(3), "");
    EXPECT_EQ(registry.getCategoryName(-1), "");

    EXPECT_TRUE(registry.createArea("A", Vec2(0, 0), Vec2(1, 1), 1.0f, "Points"));
    EXPECT_TRUE(registry.createArea("a", Vec2(0, 0), Vec2(1, 1), 1.0f, "Unheard"));
    // Creating an area also makes it the active one, so the last of the three is active here.
    EXPECT_EQ(registry.getActiveAreaName(), "a");
    EXPECT_EQ(registry.findArea("A")->getCategory(), 1);
    // "Unheard" matches no category, and the area is still created, with -1 as its category.
    EXPECT_EQ(registry.findArea("a")->getCategory(), -1);
    // Ids in creation order, names in byte order.
    EXPECT_EQ(registry.findArea("b")->getId(), 0);
    // "A" and "a" are separate areas, because names are compared with their case.
    EXPECT_EQ(registry.findArea("A")->getId(), 1);
    EXPECT_EQ(registry.findArea("a")->getId(), 2);
    EXPECT_EQ(registry.getArea(1), registry.findArea("A"));
    // The ids run from 0 to 2, so 3 is the first one without an area, and the lookup answers null
    // rather than failing.
    EXPECT_EQ(registry.getArea(3), nullptr);
    EXPECT_EQ(registry.getObject(-1), nullptr);
    EXPECT_EQ(registry.listAreas(), "A\na\nb\n");
    // Each table has an entry per object: the object in its own category's, null elsewhere. "b" came before
    // the tables and is filed in none.
    const auto& points = registry.getCategoryObjects(1);
    // This stops the test on a wrong size, because the lines below index the table directly.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], nullptr);
    EXPECT_EQ(points[1], registry.findArea("A"));
    EXPECT_EQ(points[2], nullptr);
    // Area "b" reports category 0 and yet has no entry in that category's table, so the two must
    // not be taken as equivalent.
    EXPECT_EQ(registry.getCategoryObjects(0), (std::vector<AIStrategicObject*>(3, nullptr)));

    // A name in use: nothing made, none active.
    EXPECT_FALSE(registry.createArea("A", Vec2(5, 5), Vec2(9, 9), 2.0f, ""));
    // A refused creation clears the selection instead of leaving the previous area active. A
    // script that goes on editing after a duplicate name therefore edits nothing.
    EXPECT_EQ(registry.getActiveArea(), nullptr);
    EXPECT_EQ(registry.getObjects().size(), 3u);
    // The corners passed with the duplicate name were (5, 5) and (9, 9); the existing area keeps
    // its own.
    EXPECT_EQ(registry.findArea("A")->getTopLeftCorner(), Vec2(0, 0));
    EXPECT_TRUE(registry.setActiveArea("b"));
    // The name must match in case. The failed selection also drops "b", which had just been made
    // active.
    EXPECT_FALSE(registry.setActiveArea("B"));
    EXPECT_EQ(registry.getActiveArea(), nullptr);
}

TEST(AIStrategicObjectManagerTest, WithoutAnActiveAreaTheAreaOperationsAnswerTheirEmptyResults) {
    AIStrategicObjectManager registry;
    registry.createArea("Hill", Vec2(0, 0), Vec2(30, 40), 1.0f, "");
    // Creating "Hill" made it active, so selecting a name that does not exist is the way to have
    // none active.
    registry.setActiveArea("none");
    EXPECT_EQ(registry.getActiveAreaName(), "");
    EXPECT_EQ(registry.getPosition(), Vec2());
    EXPECT_FALSE(registry.addNeighbour("Hill"));
    EXPECT_EQ(registry.getNeighbours(), "");
    // The answer -1 marks the missing area and stays distinct from 0, which is a valid empty mask.
    EXPECT_EQ(registry.addObjectTypeFlag(SOTBase), -1);
    EXPECT_EQ(registry.removeObjectTypeFlag(SOTBase), -1);
    EXPECT_EQ(registry.setObjectTypeFlags(8), -1);
    EXPECT_EQ(registry.getObjectTypeFlags(), -1);
    registry.removeAllObjectTypeFlags();
    // "Hill" exists, so a link could have reached it. This and the next line show that the refused
    // calls changed nothing on it.
    EXPECT_TRUE(registry.findArea("Hill")->getNeighbourOf().empty());
    EXPECT_EQ(registry.findArea("Hill")->getObjectTypeFlags(), 0u);
}

TEST(AIStrategicObjectManagerTest, FlagEditsOfTheActiveArea) {
    AIStrategicObjectManager registry;
    registry.createArea("Hill", Vec2(0, 0), Vec2(30, 40), 1.0f, "");
    // Every edit is a lambda without captures, which converts to this plain function pointer; the
    // registry therefore comes in as a parameter.
    struct Step {
        const char* what;
        int32_t (*edit)(AIStrategicObjectManager&);
        int32_t answer;
    };
    // The steps share one area and build on each other's mask, so their order is part of the test.
    // The answers are whole masks: 4096 is bit 12, 4194304 is bit 22 and 65536 is bit 16. The last
    // mask set, 8 | 2, answers 10 with no trace of bits 22 and 16.
    const Step steps[] = {
        {"remove an absent bit sets it", [](AIStrategicObjectManager& r) { return r.removeObjectTypeFlag(SOTBridge); },
         4096},
        {"and again clears it", [](AIStrategicObjectManager& r) { return r.removeObjectTypeFlag(SOTBridge); }, 0},
        {"a status bit is a bit too", [](AIStrategicObjectManager& r) { return r.addObjectTypeFlag(SOTFront); },
         4194304},
        {"an unknown word changes nothing", [](AIStrategicObjectManager& r) { return r.addObjectTypeFlag(SOTUnknown); },
         -1},
        {"nor when removed", [](AIStrategicObjectManager& r) { return r.removeObjectTypeFlag(SOTUnknown); }, -1},
        {"the mask stays", [](AIStrategicObjectManager& r) { return r.getObjectTypeFlags(); }, 4194304},
        {"control point", [](AIStrategicObjectManager& r) { return r.addObjectTypeFlag(SOTControlPoint); },
         4194304 | 65536},
        {"a mask replaces all", [](AIStrategicObjectManager& r) { return r.setObjectTypeFlags(8 | 2); }, 10},
        {"cleared", [](AIStrategicObjectManager& r) { r.removeAllObjectTypeFlags(); return r.getObjectTypeFlags(); },
         0},
    };
    for (const Step& s : steps) EXPECT_EQ(s.edit(registry), s.answer) << s.what;
    // No world's control points to look in.
    EXPECT_EQ(registry.findArea("Hill")->getControlPoint(), -1);

    const std::string mapping = AIStrategicObjectManager::getObjectTypeFlagMapping();
    EXPECT_EQ(std::count(mapping.begin(), mapping.end(), '\n'), 20);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(mapping.rfind("1 Flank\n2 Centre\n3 Base\n", 0), 0u) << mapping;
    // The leading line break ensures that the entry starts its own line with the number 12, the
    // same number as the bit behind 4096 above.
    EXPECT_NE(mapping.find("\n12 Bridge\n"), std::string::npos) << mapping;
    // The expected ending is 18 characters long, counting its three line breaks, and the length
    // passed to substr has to change with the text.
    EXPECT_EQ(mapping.substr(mapping.size() - 18), "\n19 South\n20 East\n") << mapping;
}

TEST(AIStrategicObjectManagerTest, NeighboursAreDirectedLinksKeptWithRepeats) {
    AIStrategicObjectManager registry;
    registry.createArea("A", Vec2(0, 0), Vec2(1, 1), 1.0f, "");
    registry.createArea("B", Vec2(0, 0), Vec2(1, 1), 1.0f, "");
    registry.setActiveArea("A");
    EXPECT_TRUE(registry.addNeighbour("B"));
    EXPECT_TRUE(registry.addNeighbour("B"));
    // No area is called "C", so no link is made, and the listing below holds only the two to "B".
    EXPECT_FALSE(registry.addNeighbour("C"));
    EXPECT_EQ(registry.getNeighbours(), "B\nB\n");
    AIStrategicArea* a = registry.findArea("A");
    AIStrategicArea* b = registry.findArea("B");
    EXPECT_TRUE(a->isNeighbour(b));
    EXPECT_FALSE(b->isNeighbour(a));
    EXPECT_TRUE(b->isNeighbourOf(a));
    // The status is set for side 2 alone, so the queries below must give different answers for the
    // two sides.
    b->setStatus(2, StatusMap::Hostile);
    EXPECT_TRUE(a->hasNeighbourWithStatus(StatusMap::Hostile, 2));
    EXPECT_FALSE(a->hasNeighbourWithStatus(StatusMap::Hostile, 1));
    // The link runs from A to B, so B has no neighbours of its own to examine. The next line
    // follows the same link backwards and finds A, which is neutral to side 1.
    EXPECT_FALSE(b->hasNeighbourWithStatus(StatusMap::Neutral, 1));
    EXPECT_TRUE(b->hasNeighbourOfWithStatus(StatusMap::Neutral, 1));

    registry.removeAllNeighbours();
    EXPECT_EQ(registry.getNeighbours(), "");
    // Removal empties the active area's own list only. B still records both links that came from
    // A, the repeated one included.
    EXPECT_EQ(b->getNeighbourOf().size(), 2u);
}

TEST(AIStrategicObjectManagerTest, AreasAttachLandingZonesByNameUntilTheNeighboursAreRemoved) {
    AILandingZoneManager zones;
    zones.createLandingZone("North", Vec2(0, 100), Vec2(50, 150), LZZMin);
    zones.createLandingZone("South", Vec2(0, -150), Vec2(50, -100), LZZMax);
    AIStrategicObjectManager registry;
    registry.createArea("Beach", Vec2(0, -10), Vec2(25, 0), 1.0f, "");
    AIStrategicArea& beach = *registry.findArea("Beach");
    EXPECT_EQ(beach.getNearestLandingZone(Vec2(0, 0)), nullptr);
    // South is attached before North although it was created after it. That is what lets the tie
    // at (25, 0) below tell the order of attaching from the order of creation.
    EXPECT_EQ(beach.attachLandingZone("South"), "South");
    // An unknown zone name answers a fixed text instead of a zone name, and the listing below
    // shows that nothing was attached.
    EXPECT_EQ(beach.attachLandingZone("East"), AIStrategicArea::c_noZoneFound);
    EXPECT_EQ(beach.attachLandingZone("North"), "North");
    EXPECT_EQ(beach.listLandingZones(), "South\nNorth\n");
    // The point (25, 90) is 10 away from North's nearest edge and 190 from South's.
    EXPECT_EQ(beach.getNearestLandingZone(Vec2(25, 90)), zones.findZone("North"));
    // Read with its third component as the map's second, this point is 10 away from South's edge
    // and 190 from North's.
    EXPECT_EQ(beach.getNearestLandingZone(Vec3(25, 0, -90)), zones.findZone("South"));
    // Of equal distances, the zone attached first.
    EXPECT_EQ(beach.getNearestLandingZone(Vec2(25, 0)), zones.findZone("South"));

    // Beach is still the active area from its creation, and this call detaches its landing zones
    // along with its neighbours.
    registry.removeAllNeighbours();
    EXPECT_EQ(beach.listLandingZones(), "");
    EXPECT_EQ(beach.getNearestLandingZone(Vec2(25, 90)), nullptr);
}

TEST(AIStrategicObjectManagerTest, AnObjectiveWeighsOnItsAreaWhileItIsThere) {
    AIStrategicObjectManager registry;
    // Constructing a registry also makes it the one reached through this global pointer, which is
    // why the objectives below can be added without naming it.
    EXPECT_EQ(kesk::orn2::world::strategicObjectives, &registry);
    registry.createArea("Bridge", Vec2(0, 0), Vec2(10, 10), 4.0f, "");
    EXPECT_TRUE(registry.setAreaObjectiveRelation("blowBridge", 2.5f, "Bridge"));
    // The refusal comes from the objective, which already has a relation. An unknown area is no
    // obstacle, as the next line shows with a name that no area has.
    EXPECT_FALSE(registry.setAreaObjectiveRelation("blowBridge", 9.0f, "Elsewhere"));
    EXPECT_TRUE(registry.setAreaObjectiveRelation("lost", 1.0f, "NoSuchArea"));

    AIStrategicArea& area = *registry.findArea("Bridge");
    const Strategy strategy("Hold");
    // As each cycle's assessment does, the temperature starts again from the basic one.
    const auto cycle = [&] {
        // Leaving this out would let the second call start from the first one's result, and the
        // weights would pile up.
        area.setTemperature(1, area.getBasicTemperature());
        return area.modifyTemperature(strategy, 1);
    };
    EXPECT_FLOAT_EQ(cycle(), 4.0f);
    kesk::orn2::world::strategicObjectives->addObjective("blowBridge");
    kesk::orn2::world::strategicObjectives->addObjective("lost");
    kesk::orn2::world::strategicObjectives->addObjective("unrelated");
    // The basic 4.0 plus the weight 2.5 gives 6.5. "lost" is tied to a missing area and
    // "unrelated" to none, so neither adds anything.
    EXPECT_FLOAT_EQ(cycle(), 6.5f);
    // The weight goes with the objective, while the relation needs no removal of its own.
    kesk::orn2::world::strategicObjectives->removeObjective("blowBridge");
    EXPECT_FLOAT_EQ(cycle(), 4.0f);
}

TEST(AIStrategicObjectManagerTest, TheMostInfluentialObjectAndTheOneForAUnit) {
    AISettings settings;
    // Three types give the ids 0 to 2; only type 2 is put into the group "Air".
    settings.setNVehiclesTypes(3);
    settings.createVehicleGroup("Land");
    settings.createVehicleGroup("Air");
    settings.addVehicleToVehicleGroup(2, "Air");
    const int32_t air = settings.getVehicleGroupId("Air");
    // The later expectations rest on type 2 being an air unit, so the test stops here if the
    // grouping failed.
    ASSERT_EQ(settings.getVehicleGroup(2), air);

    AIStrategicObjectManager registry;
    // An empty registry answers null, so a caller has to check the result.
    EXPECT_EQ(registry.getMostInfluentialObject(Vec3(), 1), nullptr);
    // Two areas of the same radius, at the same distance from the point: the first made wins.
    registry.createArea("East", Vec2(10, -5), Vec2(20, 0), 1.0f, "");
    // The second corners, (20, 0) and (-20, 0), both lie 20 from the origin, and the areas have
    // the same size. Moving the point to x = -1 makes those distances 21 and 19, which agrees with
    // West being chosen there. Changing either corner would upset the tie.
    registry.createArea("West", Vec2(-30, -5), Vec2(-20, 0), 1.0f, "");
    registry.createArea("Far", Vec2(100, 100), Vec2(101, 101), 1.0f, "");
    AIStrategicArea* east = registry.findArea("East");
    AIStrategicArea* west = registry.findArea("West");
    EXPECT_EQ(registry.getMostInfluentialObject(Vec3(0, 0, 0), 1), east);
    EXPECT_EQ(registry.getMostInfluentialObject(Vec3(-1, 0, 0), 1), west);

    EXPECT_EQ(registry.findObjectForUnit(Vec3(0, 0, 0), 2, -1, 1), east);
    // East drops out for unit type 2 only, and the choice falls to the next most influential area.
    east->addExpelledUnit(2);
    EXPECT_EQ(registry.findObjectForUnit(Vec3(0, 0, 0), 2, -1, 1), west);
    // West now holds landing-zone unit 1. The call with -1 as third argument still finds West,
    // while the call with 1 passes it over and reaches Far.
    west->addLandingZoneUnit(1);
    EXPECT_EQ(registry.findObjectForUnit(Vec3(0, 0, 0), 2, -1, 1), west);
    EXPECT_EQ(registry.findObjectForUnit(Vec3(0, 0, 0), 2, 1, 1), registry.findArea("Far"));
    west->addAllowedVehicleGroup("Land");
    registry.findArea("Far")->addAllowedVehicleGroup("Land");
    // No area is left for the air unit: East expels it, and West and Far now admit the land group
    // only.
    EXPECT_EQ(registry.findObjectForUnit(Vec3(0, 0, 0), 2, -1, 1), nullptr);
    // A land unit may go anywhere but is expelled nowhere: of the equal two, the first.
    EXPECT_EQ(registry.findObjectForUnit(Vec3(0, 0, 0), 0, -1, 1), east);
}

TEST(AIStrategicObjectManagerTest, TheStrategiesFindAreasAndTheirStatusesThroughIt) {
    AIStrategicObjectManager registry;
    // The strategy conditions use a second global pointer, and constructing the registry sets this
    // one as well.
    EXPECT_EQ(strategicAreaDirectory, &registry);
    registry.createArea("A", Vec2(0, 0), Vec2(1, 1), 1.0f, "");
    registry.createArea("B", Vec2(0, 0), Vec2(1, 1), 1.0f, "");
    registry.findArea("B")->setSide(2);
    // Selecting through the directory answers the area's id and also makes it active, so a lookup
    // changes which area later edits apply to.
    EXPECT_EQ(strategicAreaDirectory->selectArea("B"), 1);
    EXPECT_EQ(registry.getActiveAreaName(), "B");
    // A failed lookup answers -1 and leaves no area active, even though "B" was active before.
    EXPECT_EQ(strategicAreaDirectory->selectArea("C"), -1);
    EXPECT_EQ(registry.getActiveArea(), nullptr);
    // Starting from Unknown makes sure that the Owned found below was written by the call.
    StatusMap::Status status = StatusMap::Unknown;
    EXPECT_TRUE(strategicAreaDirectory->getAreaStatus(1, 2, status));
    EXPECT_EQ(status, StatusMap::Owned);
    // Ids 0 and 1 exist, so 2 is just past the end and -1 just before the start. Both report
    // failure through the return value.
    EXPECT_FALSE(strategicAreaDirectory->getAreaStatus(2, 2, status));
    EXPECT_FALSE(strategicAreaDirectory->getAreaStatus(-1, 2, status));
}

TEST(AIStrategicObjectManagerTest, ARestartKeepsTheAreasAndAResetDestroysThem) {
    AIStrategicObjectManager registry;
    registry.createNewCategory("Bases");
    registry.createArea("Home", Vec2(0, 0), Vec2(10, 10), 3.0f, "Bases");
    registry.createArea("Away", Vec2(50, 50), Vec2(60, 60), 3.0f, "Bases");
    registry.setAreaObjectiveRelation("capture", 2.0f, "Away");
    // These references stay usable across the restart, which keeps the areas. After the reset the
    // areas are gone, so from there on the test looks them up by name and leaves both references
    // alone.
    AIStrategicArea& home = *registry.findArea("Home");
    AIStrategicArea& away = *registry.findArea("Away");
    // The script's statuses, then what play made of them: side 2 took Home, side 1 sees Away hostile.
    home.setSide(1);
    away.setStatus(2, StatusMap::Owned);
    // The current status is kept apart from the scripted one, and these four calls change only the
    // current one. The restart has to bring the scripted one back.
    home.setCurrentStatus(1, StatusMap::Hostile);
    home.setCurrentStatus(2, StatusMap::Owned);
    away.setCurrentStatus(1, StatusMap::Hostile);
    away.setCurrentStatus(2, StatusMap::Hostile);
    // The unit comes first and the side second, so the counts checked after the restart are asked
    // for by side.
    home.addAvailableAttacker(4, 1);
    home.addAvailableDefender(5, 2);
    away.addAvailableAttacker(7, 2);
    home.addPresentUnit(6, 1);
    registry.setDebugEnabled(true);
    registry.setActiveArea("Home");

    EXPECT_TRUE(registry.restart());
    EXPECT_FALSE(registry.isDebugEnabled());
    EXPECT_EQ(registry.getObjects().size(), 2u);
    EXPECT_EQ(home.getStatus(1), StatusMap::Owned);
    // Nobody set this status directly: giving Home to side 1 made it hostile for side 2.
    EXPECT_EQ(home.getStatus(2), StatusMap::Hostile);
    // Away was scripted for side 2 alone, so side 1 returns to neutral and not to the hostile
    // status seen in play.
    EXPECT_EQ(away.getStatus(1), StatusMap::Neutral);
    EXPECT_EQ(away.getStatus(2), StatusMap::Owned);
    EXPECT_EQ(home.getNumberOfAvailableAttackers(1), 0u);
    EXPECT_EQ(home.getNumberOfAvailableDefenders(2), 0u);
    EXPECT_EQ(away.getNumberOfAvailableAttackers(2), 0u);
    // The areas and the registry's choices stay.
    EXPECT_EQ(registry.getActiveAreaName(), "Home");
    EXPECT_EQ(registry.getNumberOfCategories(), 1);
    EXPECT_EQ(home.getCategory(), 0);

    registry.setDebugEnabled(true);
    // This flag is raised next to the debug flag to tell them apart: the reset clears the debug
    // flag and keeps this one.
    registry.setDrawVehicleSearchRadii(true);
    EXPECT_TRUE(registry.reset());
    EXPECT_FALSE(registry.isDebugEnabled());
    EXPECT_TRUE(registry.getDrawVehicleSearchRadii());
    EXPECT_EQ(registry.listAreas(), "");
    EXPECT_TRUE(registry.getObjects().empty());
    EXPECT_EQ(registry.getActiveArea(), nullptr);
    EXPECT_EQ(registry.getNumberOfCategories(), 0);
    EXPECT_EQ(registry.findArea("Home"), nullptr);
    // The relations stay: an area made again under the name takes the objective's weight, and ids start again.
    registry.createArea("Away", Vec2(50, 50), Vec2(60, 60), 3.0f, "");
    // Away had id 1 before the reset and is now the first area made, so it gets 0. Ids must not be
    // kept across a reset.
    EXPECT_EQ(registry.findArea("Away")->getId(), 0);
    registry.addObjective("capture");
    // The weight 2.0 comes from the relation made before the reset, which is matched by the area's
    // name and not by the destroyed object.
    EXPECT_EQ(registry.findArea("Away")->getObjectiveValue(), 2.0f);
}

}  // namespace
}  // namespace aistrategicobjectmanagertest
