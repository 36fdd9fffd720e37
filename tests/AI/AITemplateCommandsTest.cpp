// The "AILandingZone.*" and "AITemplate.*" commands through the real console, as the AI scripts run them: which
// are found with and without an active zone or template, what they store and answer, and what a kill leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/AILandingZoneManager.h"
#include "AI/AIModuleConsole.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/AITemplatePlugInManager.h"
#include "Engine/Core/LogMessage.h"
#include "support/AIWorld.h"
#include "support/LogCapture.h"

namespace aitemplatecommandstest {
namespace {

using namespace kesk;
using namespace kesk::vd::ai;

constexpr const char* c_noZone = "No valid zone is active";

class AITemplateCommandsTest : public testsupport::AIModuleConsoleTest {};

// ---- landing zones ----

TEST_F(AITemplateCommandsTest, LandingZonesAreMadeListedAndEditedThroughTheActiveOne) {
    run({
        {"AILandingZone.listZones", ""},
        {"AILandingZone.activeZone", c_noZone},
        {"AILandingZone.minCorner", c_unknown},
        {"AILandingZone.beachDirection", c_unknown},
        // The corners come in any order; the zone keeps the smaller x and z as its min corner.
        {"AILandingZone.createLandingZone beach 30/40 10/20 LZZMax", ""},
        {"AILandingZone.activeZone", "beach"},
        {"AILandingZone.minCorner", "10/20"},
        {"AILandingZone.maxCorner", "30/40"},
        {"AILandingZone.beachDirection", "LZZMax"},
        {"AILandingZone.listZones", "beach 10/20 30/40 3\n"},
        // A name used again makes a second zone, active at once; the name still selects the first.
        {"AILandingZone.createLandingZone beach 5/0 0/5.5 Seaward", ""},
        {"AILandingZone.beachDirection", "LZUndefined"},
        {"AILandingZone.minCorner", "0/0"},
        {"AILandingZone.listZones", "beach 10/20 30/40 3\nbeach 0/0 5/5.5 4\n"},
        {"AILandingZone.activeZone beach", "beach"},
        {"AILandingZone.minCorner", "10/20"},
        // Written corners are stored as given, not reordered.
        {"AILandingZone.minCorner 50/60", ""},
        {"AILandingZone.minCorner", "50/60"},
        {"AILandingZone.maxCorner", "30/40"},
        {"AILandingZone.beachDirection LZXMin", ""},
        {"AILandingZone.beachDirection", "LZXMin"},
        {"AILandingZone.listZones", "beach 50/60 30/40 0\nbeach 0/0 5/5.5 4\n"},
        {"AILandingZone.activeZone nowhere", c_noZone},
        {"AILandingZone.beachDirection", c_unknown},
        {"AILandingZone.maxCorner 1/1", c_unknown},
    });
    ASSERT_NE(aiLandingZoneManager, nullptr);
    EXPECT_EQ(aiLandingZoneManager->getZoneCount(), 2u);
    ASSERT_NE(aiLandingZoneManager->getZone(1), nullptr);
    EXPECT_EQ(aiLandingZoneManager->getZone(1)->getIndex(), 1);
    EXPECT_EQ(aiLandingZoneManager->findZone("beach"), aiLandingZoneManager->getZone(0));
}

TEST_F(AITemplateCommandsTest, AKillEmptiesTheLandingZonesButKeepsTheirManager) {
    ask("AILandingZone.createLandingZone pier 0/0 10/10 LZXMax");
    AILandingZoneManager* before = aiLandingZoneManager;
    for (const char* life : {"AI.kill", "AI.reset"}) {
        SCOPED_TRACE(life);
        ask("AILandingZone.createLandingZone pier 0/0 10/10 LZXMax");
        ask(life);
        EXPECT_EQ(aiLandingZoneManager, before);
        run({{"AILandingZone.listZones", ""},
             {"AILandingZone.activeZone", c_noZone},
             {"AILandingZone.activeZone pier", c_noZone},
             {"AILandingZone.minCorner", c_unknown}});
    }
}

// The zone's own query of a position, as the bots' beach landings ask it: on the ground plane, squared, along the
// ray from the centre.
TEST_F(AITemplateCommandsTest, AZonesDistanceIsZeroInsideAndOnTheGroundPlaneOutside) {
    ask("AILandingZone.createLandingZone shore 10/0 0/10 LZZMax");
    const AILandingZone* zone = aiLandingZoneManager->getActiveZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->distanceToPosition({5.0f, 80.0f, 5.0f}), 0.0f) << "height does not count";
    EXPECT_EQ(zone->distanceToPosition({10.0f, 0.0f, 0.0f}), 0.0f) << "the edge is inside";
    // From the centre (5, 5) towards (13, 14) the ray leaves through z = 10 at x = 5 + 8 * 5 / 9.
    const float x = 5.0f + 8.0f * 5.0f / 9.0f;
    EXPECT_NEAR(zone->distanceToPosition({13.0f, 0.0f, 14.0f}), (13.0f - x) * (13.0f - x) + 16.0f, 1e-4f);
    EXPECT_FLOAT_EQ(zone->distanceToPosition({-2.0f, 0.0f, 5.0f}), 4.0f);
}

// ---- AI templates ----

TEST_F(AITemplateCommandsTest, TheFieldCommandsWorkOnTheActiveTemplateOnly) {
    vdtest::LogCapture log;
    run({
        // Before any template: the field commands are not found, the others answer.
        {"AITemplate.types", c_unknown},
        {"AITemplate.addType ITSoldier", c_unknown},
        {"AITemplate.active", ""},
        {"AITemplate.addPlugIn tracks", "Error: No active template"},
        {"AITemplate.create tank", "AITemplate 'tank' successfully created"},
        {"AITemplate.active", "tank"},
        {"AITemplate.types", "0"},
        {"AITemplate.addType ITSoldier", ""},
        {"AITemplate.types", "4194304"},
        {"AITemplate.addType ITProduction", ""},
        {"AITemplate.types", "4194305"},
        {"AITemplate.addType itSoldier", ""},
        {"AITemplate.types", "4194305"},
        {"AITemplate.types 12", ""},
        {"AITemplate.types", "12"},
        {"AITemplate.degeneration", "0"},
        {"AITemplate.degeneration 0.5", ""},
        {"AITemplate.degeneration", "0.5"},
        {"AITemplate.allowedTimeDiff 2.25", ""},
        {"AITemplate.allowedTimeDiff", "2.25"},
        {"AITemplate.basicTemp 100", ""},
        {"AITemplate.basicTemp", "100"},
        {"AITemplate.commonKnowledge", "0"},
        {"AITemplate.commonKnowledge 1", ""},
        {"AITemplate.commonKnowledge", "1"},
        {"AITemplate.secondary 1", ""},
        {"AITemplate.secondary", "1"},
        {"AITemplate.addPlugIn tracks", "AITemplatePlugIn 'tracks' doesn't exist"},
        // A name taken: the template stays as it was, and none is active.
        {"AITemplate.create tank", "Error: Template 'tank' already exists"},
        {"AITemplate.active", ""},
        {"AITemplate.types", c_unknown},
        {"AITemplate.addPlugIn tracks", "Error: No active template"},
        {"AITemplate.active tank", ""},
        {"AITemplate.types", "12"},
        {"AITemplate.active nothing", ""},
        {"AITemplate.active", ""},
        {"AITemplate.basicTemp", c_unknown},
    });
    const AITemplate* tank = aiTemplateManager->findTemplate("tank");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->m_degeneration, 0.5f);
    EXPECT_EQ(tank->m_allowedTimeDiff, 2.25f);
    EXPECT_TRUE(tank->m_commonKnowledge);
    EXPECT_TRUE(tank->m_secondary);
    // A script's duplicate is told, not the end of the server.
    EXPECT_TRUE(log.contains("Template 'tank' already exists"));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
}

TEST_F(AITemplateCommandsTest, APlugInTakesTheSlotOfItsTypeReplacingTheOneBefore) {
    ASSERT_NE(aiTemplatePlugInManager, nullptr);
    aiTemplatePlugInManager->create("Mobile", "slowTracks");
    aiTemplatePlugInManager->create("Mobile", "fastTracks");
    aiTemplatePlugInManager->create("Armament", "gun");
    aiTemplatePlugInManager->setActive("gun");
    run({{"AITemplate.create tank", "AITemplate 'tank' successfully created"},
         {"AITemplate.addPlugIn slowTracks", "Successfully added plugin slowTracks"},
         {"AITemplate.addPlugIn gun", "Successfully added plugin gun"},
         {"AITemplate.addPlugIn fastTracks", "Successfully added plugin fastTracks"},
         {"AITemplate.addPlugIn FastTracks", "AITemplatePlugIn 'FastTracks' doesn't exist"}});
    const AITemplate* tank = aiTemplateManager->findTemplate("tank");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getPlugIn(AIObjectPlugInType::Mobile), aiTemplatePlugInManager->findPlugIn("fastTracks"));
    EXPECT_EQ(tank->getPlugIn(AIObjectPlugInType::Armament), aiTemplatePlugInManager->findPlugIn("gun"));
    EXPECT_EQ(tank->getPlugInMask(), (1u << indexOf(AIObjectPlugInType::Mobile)) |
                                         (1u << indexOf(AIObjectPlugInType::Armament)));
    EXPECT_EQ(aiTemplatePlugInManager->getActiveName(), "gun") << "adding a plug-in does not select it";
}

TEST_F(AITemplateCommandsTest, AfterAKillNoTemplateCommandIsFoundUntilAResetMakesAnEmptyManager) {
    ask("AITemplate.create tank");
    ask("AI.kill");
    run({{"AITemplate.create jeep", c_unknown},
         {"AITemplate.active", c_unknown},
         {"AITemplate.addPlugIn tracks", c_unknown},
         {"AITemplate.types", c_unknown}});
    EXPECT_EQ(aiTemplateManager, nullptr);
    ask("AI.reset");
    run({{"AITemplate.active", ""},
         {"AITemplate.active tank", ""},
         {"AITemplate.active", ""},
         {"AITemplate.create tank", "AITemplate 'tank' successfully created"}});
}

// A world object whose object template names an AI template made by these commands gets its AI object from it,
// with the variant the flags choose and the plug-ins the template holds.
TEST_F(AITemplateCommandsTest, AWorldObjectNamingAScriptMadeTemplateGetsItsAIObject) {
    testsupport::AIWorld w;
    ASSERT_NE(aiTemplatePlugInManager, nullptr);
    aiTemplatePlugInManager->create("Physical", "crateBody");
    aiTemplatePlugInManager->create("Armament", "crateGun");
    run({{"AITemplate.create crateAI", "AITemplate 'crateAI' successfully created"},
         {"AITemplate.addType ITFixed", ""},
         {"AITemplate.basicTemp 2.5", ""},
         {"AITemplate.commonKnowledge 1", ""},
         {"AITemplate.addPlugIn crateBody", "Successfully added plugin crateBody"},
         {"AITemplate.addPlugIn crateGun", "Successfully added plugin crateGun"}});
    w.objectTemplate("crate", "crateAI");
    AIObject* made = testsupport::AIWorld::ai(w.place("crate", {1.0f, 0.0f, 2.0f}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getTemplate().getName(), "crateAI");
    EXPECT_TRUE(made->isPrimary());
    EXPECT_TRUE(made->isShared());
    EXPECT_EQ(made->getTemplateFlags(), (1u << indexOf(AIObjectPlugInType::Physical)) |
                                            (1u << indexOf(AIObjectPlugInType::Armament)));
    ASSERT_NE(made->getPlugIn(AIObjectPlugInType::Physical), nullptr);
    EXPECT_EQ(&made->getPlugIn(AIObjectPlugInType::Physical)->getTemplatePlugIn(),
              aiTemplatePlugInManager->findPlugIn("crateBody"));
}

}  // namespace
}  // namespace aitemplatecommandstest
