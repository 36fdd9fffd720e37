/*
 * Exercises AISettings directly through its getters and setters, without a console or a level.
 * Objects are built inside the tests, so settings do not carry over from one test to the next. The
 * object also reaches outside itself, because two global interface pointers follow its lifetime.
 * Counts start at -1 and are changed only by values within their range, and the vehicle names
 * depend on one of those counts, which therefore has to be set first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AI/AISettings.h"
#include "Engine/Core/LogMessage.h"
#include "support/LogCapture.h"

namespace aisettingstest {
namespace {

using kesk::orn2::c_DTWarning;
using kesk::vd::ai::AISettings;

// -1 marks a count as not set yet, which keeps it apart from 0, a valid number of bots or vehicle
// types. With no types, reading a name gives the empty text and looking one up gives -1.
TEST(AISettingsTest, StartsUnsetWithTheDefaultDistances) {
    const AISettings settings;
    EXPECT_EQ(settings.getMaxNBots(), -1);
    EXPECT_EQ(settings.getNVehiclesTypes(), -1);
    EXPECT_EQ(settings.getNBehaviours(), -1);
    EXPECT_EQ(settings.getWorldMapSizeX(), 0.0f);
    EXPECT_EQ(settings.getWorldMapSizeZ(), 0.0f);
    EXPECT_EQ(settings.getViewDistance(), 600.0f);
    EXPECT_EQ(settings.getStatsViewDistance(), 512.0f);
    EXPECT_EQ(settings.getInformationGridDimension(), 32);
    EXPECT_EQ(settings.getVehicle(0), "");
    EXPECT_EQ(settings.getVehicleType("Tank"), -1);
}

TEST(AISettingsTest, SetsAndPublishesItsInterfaces) {
    using namespace kesk::vd::ai;
    {
        AISettings settings;
        // The casts select the interface's own base part, whose address can differ from that of
        // the whole object.
        EXPECT_EQ(aiSettings, static_cast<IAISettings*>(&settings));
        EXPECT_EQ(aiSettingsModifier, static_cast<IAISettingsModifier*>(&settings));
        settings.setWorldMapSize(1024, 2048);
        EXPECT_EQ(aiSettings->getWorldMapSizeX(), 1024.0f);
        EXPECT_EQ(aiSettings->getWorldMapSizeZ(), 2048.0f);
    }
    // Leaving the inner block destroys the settings, and both globals must be null again so that
    // nobody follows a pointer to a dead object.
    EXPECT_EQ(aiSettings, nullptr);
    EXPECT_EQ(aiSettingsModifier, nullptr);
}

// Counts outside their ranges would size the per-bot and per-behaviour tables wrongly or not at all: they are
// refused with a warning and the count keeps its value.
TEST(AISettingsTest, CountsOutsideTheirRangesAreRefused) {
    // Pairs a setter with the getter of the same count, so one loop can run all three.
    struct Case {
        void (AISettings::*set)(int32_t);
        int32_t (AISettings::*get)() const;
        int32_t value;
        bool taken;
    };
    // The rows sit on both sides of each limit: 0 to 256 bots, 1 to 255 behaviours and 0 to 1024
    // vehicle types.
    const Case cases[] = {
        {&AISettings::setMaxNBots, &AISettings::getMaxNBots, 0, true},
        {&AISettings::setMaxNBots, &AISettings::getMaxNBots, 256, true},
        {&AISettings::setMaxNBots, &AISettings::getMaxNBots, 257, false},
        {&AISettings::setMaxNBots, &AISettings::getMaxNBots, -1, false},
        {&AISettings::setNBehaviours, &AISettings::getNBehaviours, 1, true},
        {&AISettings::setNBehaviours, &AISettings::getNBehaviours, 255, true},
        {&AISettings::setNBehaviours, &AISettings::getNBehaviours, 0, false},
        {&AISettings::setNBehaviours, &AISettings::getNBehaviours, 256, false},
        {&AISettings::setNVehiclesTypes, &AISettings::getNVehiclesTypes, 0, true},
        {&AISettings::setNVehiclesTypes, &AISettings::getNVehiclesTypes, 1024, true},
        {&AISettings::setNVehiclesTypes, &AISettings::getNVehiclesTypes, -1, false},
        {&AISettings::setNVehiclesTypes, &AISettings::getNVehiclesTypes, 1025, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A fresh object for each row makes -1 the value a refusal must leave behind.
        AISettings settings;
        vdtest::LogCapture log({c_DTWarning});
        (settings.*c.set)(c.value);
        EXPECT_EQ((settings.*c.get)(), c.taken ? c.value : -1);
        // In the rows that pass -1, the kept value equals the refused one, so only the warning
        // count tells the two outcomes apart.
        EXPECT_EQ(log.count(c_DTWarning), c.taken ? 0u : 1u);
        if (!c.taken) {
            EXPECT_TRUE(log.contains(std::to_string(c.value) + " refused")) << ::testing::PrintToString(log.texts());
        }
    }
}

// Vehicle names take effect only once the count is set and only below it. Naming a type cuts the name table to
// the entries up to it, while the names given before still find their types.
TEST(AISettingsTest, VehicleNamesFollowTheCount) {
    AISettings settings;
    // No count is set yet, so this name is dropped and not remembered for later.
    settings.setVehicle(0, "Tank");
    EXPECT_EQ(settings.getVehicle(0), "");
    EXPECT_EQ(settings.getVehicleType("Tank"), -1);

    settings.setNVehiclesTypes(3);
    settings.setVehicle(0, "Tank");
    settings.setVehicle(1, "Car");
    settings.setVehicle(2, "Boat");
    // With three types the valid indices are 0 to 2, so 3 and -1 are both ignored and their names
    // find nothing.
    settings.setVehicle(3, "Plane");
    settings.setVehicle(-1, "Sub");
    EXPECT_EQ(settings.getVehicle(2), "Boat");
    EXPECT_EQ(settings.getVehicleType("Plane"), -1);
    EXPECT_EQ(settings.getVehicleType("Sub"), -1);
    EXPECT_EQ(settings.getVehicleType("boat"), -1) << "names compare exactly";

    settings.setVehicle(0, "Jeep");
    EXPECT_EQ(settings.getVehicle(0), "Jeep");
    EXPECT_EQ(settings.getVehicle(1), "");
    EXPECT_EQ(settings.getVehicle(2), "");
    EXPECT_EQ(settings.getVehicleType("Car"), 1);
    // Type 0 is now called Jeep, yet its former name still leads to it.
    EXPECT_EQ(settings.getVehicleType("Tank"), 0);
    EXPECT_EQ(settings.getVehicle(3), "");
    EXPECT_EQ(settings.getVehicle(-1), "");
    // Every type starts in group 0; an index outside the types has none either.
    EXPECT_EQ(settings.getVehicleGroup(2), 0);
    EXPECT_EQ(settings.getVehicleGroup(3), 0);
}

}  // namespace
}  // namespace aisettingstest
