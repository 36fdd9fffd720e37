// The "weaponTemplate.*" and "kitTemplate.*" commands through the real console, as the AI scripts run them: the
// replies of both creates, the active-template rules, the defaults of a new template and the strength tables.
#include <gtest/gtest.h>

#include "AI/AIModuleConsole.h"
#include "AI/KitTemplate.h"
#include "AI/KitTemplateManager.h"
#include "AI/WeaponTemplate.h"
#include "AI/WeaponTemplateManager.h"

namespace weaponkittemplatecommandstest {
namespace {

using namespace kesk::vd::ai;

// Adds nothing to the console fixture; it gives these tests their own suite name. run() takes
// commands paired with the replies expected of them, and ask() returns the reply to a single
// command.
class WeaponKitTemplateCommandsTest : public testsupport::AIModuleConsoleTest {};

// The commands share one state, the active template, so their order matters. A create that meets
// an existing name clears the active template, while one refused for its type leaves it as it was.
TEST_F(WeaponKitTemplateCommandsTest, CreateRepliesForNewDuplicateNoKitAndUnknownTypes) {
    // A getter answers c_unknown while no template is active, which is how the steps after a
    // failed create show that the selection was dropped. Kit types are accepted as words or
    // numbers: 3 reads back as KTMedic.
    run({
        {"weaponTemplate.create Rifle", "WeaponTemplate 'Rifle' successfully created"},
        {"weaponTemplate.active", "Rifle"},
        {"weaponTemplate.burst 1", ""},
        // The second create keeps the first template, edited, and leaves none active.
        {"weaponTemplate.create Rifle", "Error: Template 'Rifle' already exists"},
        {"weaponTemplate.active", ""},
        {"weaponTemplate.burst", c_unknown},
        {"weaponTemplate.active Rifle", ""},
        {"weaponTemplate.burst", "1"},
        {"kitTemplate.create Sniper KTScout", "KitTemplate 'Sniper' successfully created"},
        {"kitTemplate.getType", "KTScout"},
        {"kitTemplate.allowedAllied", "1"},
        {"kitTemplate.allowedAxis", "1"},
        // KTNoKit, and a word no kit type has, are refused before the name is looked at: Sniper stays active.
        {"kitTemplate.create Sniper KTNoKit", "Error: Template 'Sniper' is of type 'KTNoKit'"},
        {"kitTemplate.create Bad KTNoKit", "Error: Template 'Bad' is of type 'KTNoKit'"},
        {"kitTemplate.create Bad KTBazooka", "Error: Template 'Bad' is of type 'KTNoKit'"},
        {"kitTemplate.active", "Sniper"},
        {"kitTemplate.create Medic 3", "KitTemplate 'Medic' successfully created"},
        {"kitTemplate.getType", "KTMedic"},
        {"kitTemplate.create Sniper KTAT", "Error: Template 'Sniper' already exists"},
        {"kitTemplate.active", ""},
        {"kitTemplate.getType", c_unknown},
        {"kitTemplate.active Sniper", ""},
        {"kitTemplate.getType", "KTScout"},
    });
    // The ASSERT checks stop the test before a null manager or a short list is dereferenced below.
    ASSERT_NE(kitTemplateManager, nullptr);
    const auto& list = kitTemplateManager->getTemplateList();
    // Of the kit creates above just Sniper and Medic succeeded. The refused Bad and the repeated
    // Sniper must have left no entry behind, and the list keeps the order of creation.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->getName(), "Sniper");
    EXPECT_EQ(list[1]->getName(), "Medic");
    EXPECT_EQ(kitTemplateManager->getLastOfType(kesk::vd::KTScout), list[0]);
    // KTAT was asked for only by the repeated create of Sniper, so finding nothing shows that the
    // failed command neither added a kit nor changed the type of the first one.
    EXPECT_EQ(kitTemplateManager->getLastOfType(kesk::vd::KTAT), nullptr);
    ASSERT_NE(weaponTemplateManager, nullptr);
    // Lookup by name in code is as strict about case as the console command.
    EXPECT_EQ(weaponTemplateManager->findTemplate("rifle"), nullptr);
    ASSERT_NE(weaponTemplateManager->findTemplate("Rifle"), nullptr);
    // The burst set before the repeated create is still there, so that create did not replace the
    // template with a fresh one.
    EXPECT_TRUE(weaponTemplateManager->findTemplate("Rifle")->m_burst);
}

// Selecting a name that matches no template gives an empty reply and no error, yet it clears the
// selection. After "rifle" the getter therefore answers c_unknown although Rifle exists, until the
// exact name selects it again.
TEST_F(WeaponKitTemplateCommandsTest, NamesSelectExactlyCaseIncluded) {
    run({
        {"weaponTemplate.active", ""},
        {"weaponTemplate.deviation", c_unknown},
        {"weaponTemplate.create Rifle", "WeaponTemplate 'Rifle' successfully created"},
        {"weaponTemplate.active rifle", ""},
        {"weaponTemplate.active", ""},
        {"weaponTemplate.deviation", c_unknown},
        {"weaponTemplate.active Rifle", ""},
        {"weaponTemplate.active", "Rifle"},
        {"kitTemplate.create Sniper KTScout", "KitTemplate 'Sniper' successfully created"},
        {"kitTemplate.active sniper", ""},
        {"kitTemplate.active", ""},
        {"kitTemplate.allowedAxis", c_unknown},
    });
}

// The correction rate is the inverse of the correction time: the default time of 10 gives 0.1. The
// getters are read before any setter runs, so that they show the values of an untouched template.
TEST_F(WeaponKitTemplateCommandsTest, NewWeaponTemplateDefaultsAndTheCorrectionRate) {
    run({
        {"weaponTemplate.create Rifle", "WeaponTemplate 'Rifle' successfully created"},
        {"weaponTemplate.deviation", "5"},
        {"weaponTemplate.deviationCorrectionTime", "10"},
        {"weaponTemplate.burst", "0"},
        {"weaponTemplate.indirect", "0"},
        {"weaponTemplate.isThrown", "0"},
        {"weaponTemplate.healing", "0"},
        {"weaponTemplate.useAimerOnly", "0"},
        {"weaponTemplate.drag", "0"},
        {"weaponTemplate.minRange", "0"},
        {"weaponTemplate.maxRange", "0"},
        {"weaponTemplate.soundSphereRadius", "0"},
        {"weaponTemplate.exitVelocity", "0"},
        {"weaponTemplate.weaponActivate", "PINone"},
        {"weaponTemplate.weaponFire", "PINone"},
        {"weaponTemplate.weaponFire PIFire", ""},
        {"weaponTemplate.weaponFire", "PIFire"},
        {"weaponTemplate.isThrown 1", ""},
        {"weaponTemplate.isThrown", "1"},
        {"weaponTemplate.healing 1", ""},
        {"weaponTemplate.healing", "1"},
        {"weaponTemplate.exitVelocity 100", ""},
        {"weaponTemplate.exitVelocity", "100"},
    });
    // Rifle is still active after the commands above, so this pointer is the template that the
    // later commands edit, and its getters show each change at once.
    WeaponTemplate* rifle = weaponTemplateManager->getActiveTemplate();
    ASSERT_NE(rifle, nullptr);
    EXPECT_FLOAT_EQ(rifle->getDeviationCorrectionRate(), 0.1f);
    struct Case {
        const char* time;
        float stored;
        float rate;
    };
    // Times of 4 and 0.5 give rates of 0.25 and 2. A time of 0 is stored as 0 and gives a rate of
    // 0, with no division by it.
    for (const Case& c : {Case{"4", 4.0f, 0.25f}, Case{"0", 0.0f, 0.0f}, Case{"0.5", 0.5f, 2.0f}}) {
        EXPECT_EQ(ask(std::string("weaponTemplate.deviationCorrectionTime ") + c.time), "");
        // An exact comparison holds because 4, 0 and 0.5 have exact binary forms; the rate is
        // compared with a small tolerance instead.
        EXPECT_EQ(rifle->getDeviationCorrectionTime(), c.stored) << c.time;
        EXPECT_FLOAT_EQ(rifle->getDeviationCorrectionRate(), c.rate) << c.time;
    }
}

// A write outside a table gets the same empty reply as a good one, so a mistyped word in a script
// goes unreported; the read that follows shows 0. Strategic strengths have the indexes 0 and 1,
// while 2 and -1 fall outside. Combat types are accepted with or without the CST prefix, as CSTAir
// and Air show.
TEST_F(WeaponKitTemplateCommandsTest, StrengthTablesHoldTheirEntriesAndIgnoreIndexesOutside) {
    run({
        {"weaponTemplate.create Rifle", "WeaponTemplate 'Rifle' successfully created"},
        {"weaponTemplate.setStrength CSTAir 7", ""},
        {"weaponTemplate.getStrength CSTAir", "7"},
        {"weaponTemplate.getStrength Air", "7"},
        {"weaponTemplate.getStrength CSTInfantry", "0"},
        {"weaponTemplate.getStrength CSTLightArmour", "0"},
        {"weaponTemplate.getStrength CSTHeavyArmour", "0"},
        {"weaponTemplate.getStrength CSTNavalArmour", "0"},
        {"weaponTemplate.getStrength CSTSubmarine", "0"},
        // An unknown word reads as the count of types, past the table.
        {"weaponTemplate.setStrength CSTNumberOfTypes 9", ""},
        {"weaponTemplate.setStrength Tanks 9", ""},
        {"weaponTemplate.getStrength CSTNumberOfTypes", "0"},
        {"kitTemplate.create Assault KTAssault", "KitTemplate 'Assault' successfully created"},
        {"kitTemplate.setStrategicStrength 1 40", ""},
        {"kitTemplate.getStrategicStrength 1", "40"},
        {"kitTemplate.getStrategicStrength 0", "0"},
        {"kitTemplate.setStrategicStrength 2 5", ""},
        {"kitTemplate.setStrategicStrength -1 5", ""},
        {"kitTemplate.getStrategicStrength 2", "0"},
        {"kitTemplate.getStrategicStrength -1", "0"},
        {"kitTemplate.setBattleStrength CSTHeavyArmour 12", ""},
        {"kitTemplate.getBattleStrength CSTHeavyArmour", "12"},
        {"kitTemplate.getBattleStrength CSTAir", "0"},
        {"kitTemplate.setBattleStrength Tanks 3", ""},
        {"kitTemplate.getBattleStrength Tanks", "0"},
        {"kitTemplate.allowedAxis 0", ""},
        {"kitTemplate.allowedAxis", "0"},
        {"kitTemplate.allowedAllied", "1"},
    });
    const WeaponTemplate* rifle = weaponTemplateManager->findTemplate("Rifle");
    ASSERT_NE(rifle, nullptr);
    // These five entries exclude Air, which holds 7. Their zeros show that the two ignored writes
    // of 9 did not land on another type.
    for (int32_t type = 0; type < 5; ++type) EXPECT_EQ(rifle->getStrength(CombatStrengthType(type)), 0) << type;
    const KitTemplate* assault = kitTemplateManager->findTemplate("Assault");
    ASSERT_NE(assault, nullptr);
    // The ignored writes of 5 at indexes 2 and -1 would show here had they been clamped or wrapped
    // into the table: 0 stays untouched and 1 keeps its 40.
    EXPECT_EQ(assault->getStrategicStrength(0), 0);
    EXPECT_EQ(assault->getStrategicStrength(1), 40);
}

}  // namespace
}  // namespace weaponkittemplatecommandstest
