// The strategic-area file: its six texts byte for byte from areas, zones, vehicle groups and categories made
// through the real console, the parts each lack of settings leaves out, a file that made again and saved again
// gives the same bytes, and the file written under the level's folder (folders made) or refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIModuleConsole.h"
#include "AI/AIStrategicAreaWriter.h"
#include "support/ScopedFileManager.h"
#include "support/TempDir.h"

namespace aistrategicareawritertest {
namespace {

using namespace kesk::vd::ai;

class AIStrategicAreaWriterTest : public testsupport::AIModuleConsoleTest {
protected:
    // Each line of the text through the console, as running the file does.
    static void runScript(const std::string& script) {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line))
            if (!line.empty()) ask(line);
    }
    static void runLines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) ask(line);
    }
};

// Two vehicle types in two groups, a category, a zone two areas hold, and one area of each kind of setting.
const std::vector<std::string> c_fullLevel = {
    "AI.init 0",
    "aiSettings.setNVehiclesTypes 2",
    "aiSettings.setVehicle 0 Jeep",
    "aiSettings.setVehicle 1 Boat",
    "aiSettings.createVehicleGroup Land",
    "aiSettings.createVehicleGroup Sea",
    "aiSettings.addVehicleToVehicleGroup 0 Land",
    "aiSettings.addVehicleToVehicleGroup 1 Sea",
    "AIStrategicArea.createNewCategory Hills",
    "AILandingZone.createLandingZone Shore 0/0 10/20 LZXMin",
    "AIStrategicArea.create Hill 0/0 30/40 1 Hills",
    "AIStrategicArea.attachLandingZone Shore",
    // A status no side gives: saved as no side.
    "AIStrategicArea.setStatus 1 Hostile",
    "AIStrategicArea.create Beach 100/0 110/10 0.5 Hills",
    "AIStrategicArea.attachLandingZone Shore",
    "AIStrategicArea.addLandingZoneUnit Boat",
    "AIStrategicArea.addAllowedVehicleGroup Sea",
    "AIStrategicArea.addExpelledUnit Jeep",
    "AIStrategicArea.addNeighbour Hill",
    "AIStrategicArea.addObjectTypeFlag Bridge",
    "AIStrategicArea.addObjectTypeFlag Front",
    "AIStrategicArea.setSide 2",
    "AIStrategicArea.setTakeable 1 0",
    "AIStrategicArea.vehicleSearchRadius 30",
};

const char* const c_fullScript =
    "rem *** Create vehicle groups ***\n\n"
    "aiSettings.createVehicleGroup Land\n"
    "aiSettings.createVehicleGroup Sea\n"
    "\n"
    "rem * add vehicles to the groups *\n\n"
    "aiSettings.addVehicleToVehicleGroup 0 Land\n"
    "aiSettings.addVehicleToVehicleGroup 1 Sea\n"
    "\n\n"
    "rem *** Create categories ***\n\n"
    "aiStrategicArea.createNewCategory Hills\n"
    "\n"
    "rem *** Create strategic areas ***\n"
    "aiStrategicArea.create Beach 100/0 110/10 0.5 Hills\n\n"
    "aiStrategicArea.create Hill 0/0 30/40 1 Hills\n\n"
    "AILandingZone.createLandingZone Shore 0/0 10/20 LZXMin\n\n"
    "AILandingZone.createLandingZone Shore 0/0 10/20 LZXMin\n\n"
    "aiStrategicArea.setActive Beach\n"
    "AIStrategicArea.addAllowedVehicleGroup Sea\n"
    "AIStrategicArea.addExpelledUnit Jeep\n"
    "AIStrategicArea.addLandingZoneUnit Boat\n"
    "AIStrategicArea.attachLandingZone Shore\n"
    "AIStrategicArea.addNeighbour Hill\n"
    "aiStrategicArea.addObjectTypeFlag Bridge\n"
    "aiStrategicArea.setSide 2\n"
    "aiStrategicArea.vehicleSearchRadius 30\n"
    "aiStrategicArea.setTakeable 1 0\n"
    "\n"
    "aiStrategicArea.setActive Hill\n"
    "AIStrategicArea.attachLandingZone Shore\n"
    "aiStrategicArea.setSide 0\n"
    "\n";

TEST_F(AIStrategicAreaWriterTest, TheSixTextsFollowEachOtherByteForByte) {
    runLines(c_fullLevel);
    EXPECT_EQ(strategicAreaScript(), c_fullScript);
}

// Without vehicle groups the settings and category texts are left out (the create lines still name the
// category); a zone held while no vehicle type is known brings the landing-craft line.
TEST_F(AIStrategicAreaWriterTest, WhatTheSettingsLackIsLeftOut) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* script;
    };
    const Case cases[] = {
        {"one bare area",
         {"AI.init 0", "AIStrategicArea.create Hill 0/0 30/40 1"},
         "rem *** Create strategic areas ***\n"
         "aiStrategicArea.create Hill 0/0 30/40 1\n\n"
         "aiStrategicArea.setActive Hill\n"
         "aiStrategicArea.setSide 0\n"
         "\n"},
        {"a category without vehicle groups",
         {"AI.init 0", "AIStrategicArea.createNewCategory Hills", "AIStrategicArea.create Hill 0/0 30/40 1 Hills",
          "AIStrategicArea.setSide 1"},
         "rem *** Create strategic areas ***\n"
         "aiStrategicArea.create Hill 0/0 30/40 1 Hills\n\n"
         "aiStrategicArea.setActive Hill\n"
         "aiStrategicArea.setSide 1\n"
         "\n"},
        {"a zone while no vehicle type is known",
         {"AI.init 0", "AILandingZone.createLandingZone Shore 0/0 10/20 LZZMax",
          "AIStrategicArea.create Hill 0/0 30/40 1", "AIStrategicArea.attachLandingZone Shore",
          "AIStrategicArea.addLandingZoneUnit LandingCraft", "AIStrategicArea.vehicleSearchRadius 50.2",
          "AIStrategicArea.setTakeable 2 0"},
         "rem *** Create strategic areas ***\n"
         "aiStrategicArea.create Hill 0/0 30/40 1\n\n"
         "AILandingZone.createLandingZone Shore 0/0 10/20 LZZMax\n\n"
         "aiStrategicArea.setActive Hill\n"
         "AIStrategicArea.attachLandingZone Shore\n"
         "AIStrategicArea.addLandingZoneUnit LandingCraft\n"
         "aiStrategicArea.setSide 0\n"
         "aiStrategicArea.setTakeable 2 0\n"
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runLines(c.lines);
        EXPECT_EQ(strategicAreaScript(), c.script);
        ask("AI.reset");
    }
}

// Run after "AI.init" and the vehicle types, the file makes the same areas again: saved again, the same bytes.
TEST_F(AIStrategicAreaWriterTest, TheFileMakesTheAreasAgain) {
    runLines(c_fullLevel);
    const std::string first = strategicAreaScript();
    ask("AI.kill");
    ask("AI.reset");
    ask("aiSettings.setNVehiclesTypes 0");
    runLines({"AI.init 0", "aiSettings.setNVehiclesTypes 2", "aiSettings.setVehicle 0 Jeep",
              "aiSettings.setVehicle 1 Boat"});
    ASSERT_EQ(ask("AIStrategicArea.list"), "");
    runScript(first);
    EXPECT_EQ(ask("AIStrategicArea.list"), "Beach\nHill\n");
    EXPECT_EQ(strategicAreaScript(), first);
}

TEST_F(AIStrategicAreaWriterTest, TheFileGoesUnderTheLevelsFolderOrNowhere) {
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder inside(dir.path());
    ASSERT_TRUE(inside.entered());
    vdtest::ScopedFileManager files;
    runLines({"AI.init 0", "AIStrategicArea.create Hill 0/0 30/40 1"});
    // The file system keeps its names in lower case.
    ASSERT_TRUE(saveStrategicAreas("levels/hill/"));
    EXPECT_EQ(dir.read("levels/hill/ai/strategicareas.con"), strategicAreaScript());
    // Saved again over a longer file: emptied first.
    dir.write("levels/hill/ai/strategicareas.con", std::string(4096, 'x'));
    ASSERT_TRUE(saveStrategicAreas("levels/hill/"));
    EXPECT_EQ(dir.read("levels/hill/ai/strategicareas.con"), strategicAreaScript());
    // A file where the folder must be: nothing written, and false.
    dir.write("levels/flat/ai", "not a folder");
    EXPECT_FALSE(saveStrategicAreas("levels/flat/"));
    EXPECT_EQ(dir.read("levels/flat/ai"), "not a folder");
}

}  // namespace
}  // namespace aistrategicareawritertest
