#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/Module.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "support/LogCapture.h"
#include "support/ScopedModules.h"

// The path-finding commands of the "AI" object through the real console, as a level's AI script and an
// administrator give them: which are found in each state of the AI, and what they read and change.
namespace aipathfindingcommandstest {
namespace {

using namespace kesk;
using vd::ai::AIMapGeometry;

constexpr const char* c_unknown = "Unknown object or method!";

class AIPathfindingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = new vd::ai::Module();
        ASSERT_TRUE(m_module->init());
        ask("aiSettings.setWorldMapSize 1024 1024");
    }
    void TearDown() override {
        m_module->shutdown();
        m_module->release();
        AIMapGeometry::setDimensionsLog2(m_saved[0], m_saved[1], m_saved[2]);
    }

    static std::string ask(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }
    static vd::ai::AIPathfinding* service() {
        vd::ai::AIMain* main = vd::ai::AIMain::getInstance();
        return main ? main->getPathfinding() : nullptr;
    }

    // The pools the level maps take their tiles from.
    vdtest::ScopedModules m_pools{std::initializer_list<orn2::IModule*>{}};
    vd::ai::Module* m_module = nullptr;
    int32_t m_saved[3] = {AIMapGeometry::sizeXLog2, AIMapGeometry::sizeYLog2, AIMapGeometry::sizeZLog2};
};

// Before "AI.init" the AI console's commands answer nothing and change nothing, the set-up's are not found; after
// "AI.kill" none is found; "AI.reset" brings back the console's, with an empty service only after "AI.init".
TEST_F(AIPathfindingCommandsTest, EachStateOfTheAIFindsItsShareOfTheCommands) {
    struct Case {
        const char* state;
        std::vector<const char*> lines;
        const char* vehicles;  // "AI.getNVehicles"
        const char* name;      // "AI.getVehicleName 0"
        const char* added;     // "AI.addSearchType T"
        const char* brush;     // "AI.getBrush 0"
        const char* check;     // "AI.checkStrategicPositionForAll 1/2/3"
    } const cases[] = {
        {"start-up", {}, "0", "", "0", c_unknown, c_unknown},
        {"initialised", {"AI.init 0"}, "0", "T (Not used)", "0", "0", "1"},
        {"killed", {"AI.init 0", "AI.kill"}, c_unknown, c_unknown, c_unknown, c_unknown, c_unknown},
        {"reset after a kill", {"AI.init 0", "AI.kill", "AI.reset"}, "0", "", "0", c_unknown, c_unknown},
    };
    const char* const consoleCommands[] = {"AI.numAStarResources", "AI.getNSearchMaps", "AI.getNSearchTypes"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ask("AI.reset");
        for (const char* line : c.lines) ask(line);
        EXPECT_EQ(ask("AI.getNVehicles"), c.vehicles);
        EXPECT_EQ(ask("AI.addSearchType T"), c.added);
        EXPECT_EQ(ask("AI.getVehicleName 0"), c.name);
        EXPECT_EQ(ask("AI.getBrush 0"), c.brush);
        EXPECT_EQ(ask("AI.checkStrategicPositionForAll 1/2/3"), c.check);
        for (const char* line : consoleCommands) EXPECT_EQ(ask(line), c.vehicles) << line;
        const std::string setUpAnswer = c.brush == c_unknown ? std::string(c_unknown) : std::string();
        EXPECT_EQ(ask("AI.setBrush 0 2"), setUpAnswer);
        EXPECT_EQ(ask("AI.mapFloodingRendering 0"), setUpAnswer);
    }
}

// A level's script: two maps, vehicles on them, the per-map and per-vehicle values, and the names and counts read
// back, with the texts of a vehicle that is not used and of an index that names none.
TEST_F(AIPathfindingCommandsTest, AScriptDeclaresMapsAndVehiclesAndReadsThemBack) {
    ask("AI.init 0");
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.addSearchMap Land 0 1 45 1.5 0.5 1.5 1", ""},
        {"AI.getNSearchMaps", "1"},
        {"AI.getSearchMapMaxSlope 0", "0.785398"},
        {"AI.setSearchMapMaxSlope 0 45", ""},
        {"AI.getSearchMapMaxSlope 0", "45"},
        {"AI.getWaterCutOffDepth 0", "1e+09"},
        {"AI.getWaterCutOffDepth 1", "0"},
        {"AI.setWaterDepth 0 2.5", ""},
        {"AI.getWaterDepth 0", "2.5"},
        {"AI.setBrush 1 4", ""},
        {"AI.getBrush 1", "0"},
        {"AI.getBrush 0", "1.5"},
        {"AI.addSearchMap Sea 1 2 0 1 0.5 1.5 0 1 3", ""},
        {"AI.addSearchMap Deep 1 2 0 1 0.5 1.5 0 0 5", ""},
        {"AI.getNSearchMaps", "2"},
        {"AI.addSearchType Tank 0 0", "1"},
        {"AI.addSearchType Jeep 0 0", "0"},
        {"AI.addSearchType Boat 1 0", "0"},
        {"AI.addSearchType Boat 1", "1"},
        {"AI.addSearchType Walker", "0"},
        {"AI.addSearchType Ghost 2 0", "0"},
        {"AI.addSearchType ../up 0 1", "0"},
        {"AI.getNSearchTypes", "2"},
        {"AI.getNVehicles", "4"},
        {"AI.getVehicleName 1", "Jeep"},
        {"AI.getVehicleName 3", "Walker (Not used)"},
        {"AI.getVehicleName 4", "Invalid vehicle id"},
        {"AI.getVehicleName -1", "Invalid vehicle id"},
        {"AI.getVehicleLocalMapName 2", "Sea"},
        {"AI.getVehicleLocalMapName 3", "Vehicle is not used"},
        {"AI.getVehicleStrategicMapName 1", "Tank"},
        {"AI.getVehicleStrategicMapName 4", "Invalid vehicle id"},
        {"AI.getSmoothing 0", "5"},
        {"AI.setSmoothing 1 7", ""},
        {"AI.getSmoothing 1", "7"},
        {"AI.getSmoothing 3", "0"},
        {"AI.getSmoothingLevel 2", "1"},
        {"AI.setSmoothingLevel 2 0", ""},
        {"AI.getSmoothingLevel 2", "1"},
        {"AI.setSmoothingLevel 2 4", ""},
        {"AI.getSmoothingLevel 2", "1"},
        {"AI.setSmoothingLevel 2 3", ""},
        {"AI.getSmoothingLevel 2", "3"},
        {"AI.numAStarResources 2", ""},
        {"AI.numAStarResources", "2"},
        {"AI.numAStarResources -1", ""},
        {"AI.numAStarResources", "2"},
        {"AI.pathfindingDebugLevel 3", ""},
        {"AI.pathfindingDebugLevel", "3"},
        {"AI.aiMeshRendering", "0"},
        {"AI.aiMeshRendering 1", ""},
        {"AI.aiMeshRendering", "1"},
        {"AI.mapObjectLocalRendering", "0"},
        {"AI.mapObjectLocalRendering 1", ""},
        {"AI.mapLandscapeRendering 0", ""},
        {"AI.mapLandscapeRendering", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
    ASSERT_NE(service(), nullptr);
    EXPECT_EQ(service()->getMapDebugFlags(), 30u);
    EXPECT_EQ(service()->getNSearchMaps(), 2u) << "levels 0 to 5 do not fit a 1,024 world";
}

// A position is one word x/y/z of numbers truncated toward zero, the parts not given 0; every strategic map must
// give it a region.
TEST_F(AIPathfindingCommandsTest, APositionIsCheckedAgainstEveryStrategicMap) {
    ask("AI.init 0");
    ask("AI.addSearchMap Land 0 1 30 1 0.5 1.5 1 0 3");
    ask("AI.addSearchType Tank 0 0");
    EXPECT_EQ(ask("AI.checkStrategicPositionForAll 5/0/5"), "0") << "no strategic map built";
    ASSERT_NE(service(), nullptr);
    service()->getSearchType(0)->strategicMap->build();
    const struct {
        const char* position;
        const char* answer;
    } cases[] = {
        {"5/0/5", "1"},       {"1.9/7/1023.9", "1"}, {"-0.5/0/3", "1"}, {"-1/0/3", "0"},
        {"1024/0/3", "0"},    {"5", "1"},             {"5/0/-2", "0"},  {"1e30/0/5", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ask(std::string("AI.checkStrategicPositionForAll ") + c.position), c.answer) << c.position;
    EXPECT_NE(ask("AI.checkStrategicPositionForAll north"), "1") << "not a position";
}

// Lists from one word: costs joined by single characters, spawn points as x/z pairs.
TEST_F(AIPathfindingCommandsTest, ListArgumentsReachTheLevelCostsAndSpawnPoints) {
    ask("AI.init 0");
    ask("AI.addSearchMap Land 0 1 30 1 0.5 1.5 1 0 3");
    ask("AI.addSearchType Tank 0 1");
    ask("AI.addSearchType Jeep 0 1");
    ask("AI.addSearchType Walker");
    EXPECT_EQ(ask("AI.setLocalLevelCost 1 9,8/7"), "");
    ASSERT_NE(service()->getVehicleTask(0), nullptr);
    EXPECT_EQ(service()->getVehicleTask(0)->getLevelCosts(), (std::vector<uint32_t>{9, 8, 7, 0}));
    ask("AI.setLocalLevelCost 2 1/1/1/1");
    ask("AI.setLocalLevelCost 0 1/2/3/4/5/6");
    EXPECT_EQ(service()->getVehicleTask(1)->getLevelCosts(), (std::vector<uint32_t>{1, 2, 3, 4}));

    EXPECT_EQ(ask("AI.setMapSpawnPoints 0 10/20,30.5/40"), "");
    EXPECT_EQ(service()->getSearchMap(0)->spawnPoints,
              (std::vector<orn2::Vec2>{orn2::Vec2(10, 20), orn2::Vec2(30.5f, 40)}));
    ask("AI.setMapSpawnPoints 1 1/1");
    ask("AI.setMapSpawnPoints -1 1/1");
    EXPECT_EQ(service()->getSearchMap(0)->spawnPoints.size(), 2u);
    EXPECT_EQ(ask("AI.clearMaps"), "");
    EXPECT_EQ(ask("AI.getNVehicles"), "0");
    EXPECT_EQ(ask("AI.getNSearchTypes"), "0");
    ask("AI.addSearchMap Again 0 1 30 1 0.5 1.5 1");
    EXPECT_EQ(service()->getSearchMap(0)->levelMaps.getName(), "Again");
    EXPECT_EQ(service()->getSearchMap(0)->levelMaps.getLastLevel(), 2u) << "eight arguments give levels 0 to 2";
}

// The shutdown of the AI main object gives it a fresh service, so the maps are declared again; the unsupported
// compile leaves a warning and the AI as it was.
TEST_F(AIPathfindingCommandsTest, AShutdownGivesAFreshServiceAndTheCompileOnlyWarns) {
    ask("AI.init 0");
    ask("AI.addSearchMap Land 0 1 30 1 0.5 1.5 1");
    ask("AI.numAStarResources 3");
    vdtest::LogCapture log;
    EXPECT_EQ(ask("AI.compileAIMeshes"), "");
    EXPECT_EQ(log.texts(orn2::c_DTWarning), std::vector<std::string>{"Unsupported function"});
    EXPECT_EQ(ask("AI.getNSearchMaps"), "1");
    vd::ai::AIMain::getInstance()->shutdown();
    // Fresh by what it holds, not by its address, which the old service's memory may give it again.
    EXPECT_EQ(static_cast<vd::ai::IAIPathfinding*>(service()), vd::ai::aiPathfinding);
    EXPECT_EQ(ask("AI.getNSearchMaps"), "0");
    EXPECT_EQ(ask("AI.numAStarResources"), "0");
}

}  // namespace
}  // namespace aipathfindingcommandstest
