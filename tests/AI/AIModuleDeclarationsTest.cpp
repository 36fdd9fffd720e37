/*
 * Checks a hand-written table of the AI module's console commands against what the registry really
 * holds, then drives some of those commands through the console to see the same facts from a
 * script's side. The comparison works on text: one describe overload renders a table row, the
 * other a registered command, and the two match only if they give identical lines. The fixture
 * makes a fresh module for each test and adds the console's introspection commands, which some of
 * the script steps call. Within a test the module's state carries over from one script line to the
 * next, so the order of the lines matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "AI/AIModuleConsole.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/IoConsoleObjects.h"

// Every command the AI module declares, as the console registry holds it once the module's init has run: its
// object, name, kind, access, argument counts, type texts and conversion, in the order the AI scripts and the
// console's introspection see them.
namespace aimoduledeclarationstest {
namespace {

using namespace kesk;

// describe turns these into the registry's own kinds. M and S both become CBKMethod and differ
// only in the dynamic flag, which S alone clears. P rows take 0 to 1 arguments, none to read and
// one to write, while R rows take none because they can't be written.
enum Kind { M, S, P, R };  // method, static method, property, read-only property

// One row of the table. The fields are kept as plain text and numbers, so a row can be compared
// only after describe has turned it into the line that a registered command would give.
struct Declaration {
    // The name as a script spells it, "AI" for instance. The registry holds dynamic commands with
    // a lower-case first letter, and describe makes that change, so rows must not be written in
    // the registry's spelling.
    const char* object;
    // For a property this is the bare name, "aggression" and not "getAggression". The "get" and
    // "set" forms are other ways to reach the same command and have no rows of their own.
    const char* method;
    Kind kind;
    // Arguments between min and max are optional and come last in the list: addInterpreterEntry
    // with 2 and 3 can be called without its BotLodLevel.
    int32_t min;
    // Must equal the number of types in arguments. The registry side prints one type for each
    // argument up to its maximum, while the table side prints the types it finds in the text, so a
    // row whose count and list disagree can't match.
    int32_t max;
    // Compared letter by letter, so "Vec3" and "orn2::Vec3" count as different types. The spelling
    // has to be the one the command itself declares.
    const char* result;
    // Empty when the command takes no arguments. describe splits the text at comma and space, so a
    // type text must not contain that pair itself; "std::vector<orn2::uint>" is fine because it
    // has no comma.
    const char* arguments;  // joined by ", "
};

// The command tables of the AI module, in registration order.
const Declaration c_declarations[] = {
        {"aiSettings", "setNVehiclesTypes", M, 1, 1, "void", "int"},
        {"aiSettings", "setMaxNBots", M, 1, 1, "void", "int"},
        {"aiSettings", "setNBehaviours", M, 1, 1, "void", "int"},
        {"aiSettings", "setWorldMapSize", M, 2, 2, "void", "int, int"},
        {"aiSettings", "setViewDistance", M, 1, 1, "void", "float"},
        {"aiSettings", "setStatsViewDistance", M, 1, 1, "void", "float"},
        {"aiSettings", "setInformationGridDimension", M, 1, 1, "void", "int"},
        {"aiSettings", "getInformationGridDimension", M, 0, 0, "int", ""},
        {"aiSettings", "getViewDistance", M, 0, 0, "float", ""},
        {"aiSettings", "getStatsViewDistance", M, 0, 0, "float", ""},
        {"aiSettings", "setVehicleBehaviour", M, 8, 8, "void",
         "std::string, std::string, std::string, std::string, int, int, std::string, std::string"},
        {"aiSettings", "setVehicleDefaultBehaviour", M, 2, 2, "void", "std::string, std::string"},
        {"aiSettings", "addInterpreterEntry", M, 2, 3, "void", "std::string, std::string, BotLodLevel"},
        {"aiSettings", "removeInterpreterEntry", M, 3, 3, "void", "std::string, std::string, BotLodLevel"},
        {"aiSettings", "activateDefaultInterpreter", M, 3, 3, "void", "std::string, BAPStatementType, BotLodLevel"},
        {"aiSettings", "setBasicBotWeights", M, 1, 1, "void", "std::string"},
        {"aiSettings", "setVehicle", M, 2, 2, "void", "int, std::string"},
        {"aiSettings", "setBehaviour", M, 2, 2, "void", "int, std::string"},
        {"aiSettings", "getVehicle", M, 1, 1, "std::string", "int"},
        {"aiSettings", "getBehaviour", M, 1, 1, "std::string", "int"},
        {"aiSettings", "createBehaviourModifiers", M, 1, 1, "void", "std::string"},
        {"aiSettings", "activeBehaviourModifiers", P, 0, 1, "std::string", "std::string"},
        {"aiSettings", "setBehaviourModifier", M, 2, 2, "void", "std::string, float"},
        {"aiSettings", "getBehaviourModifier", M, 1, 1, "float", "std::string"},
        {"aiSettings", "listBehaviourModifiers", M, 0, 0, "std::string", ""},
        {"aiSettings", "showAISettings", M, 0, 0, "std::string", ""},
        {"aiSettings", "createUCConstant", M, 2, 2, "void", "std::string, float"},
        {"aiSettings", "createUCLinear", M, 3, 3, "void", "std::string, float, float"},
        {"aiSettings", "createUCXInverse", M, 5, 5, "void", "std::string, float, float, float, float"},
        {"aiSettings", "createLODManager", M, 2, 2, "std::string", "float, float"},
        {"aiSettings", "lodEnable", M, 0, 1, "bool", "bool"},
        {"aiSettings", "setBasicLODDistance", M, 1, 1, "void", "float"},
        {"aiSettings", "setNSides", M, 1, 1, "void", "int"},
        {"aiSettings", "getNSides", M, 0, 0, "int", ""},
        {"aiSettings", "setBotSkill", M, 1, 1, "void", "float"},
        {"aiSettings", "getBotSkill", M, 0, 0, "float", ""},
        {"aiSettings", "getNumberOfVehicleGroups", M, 0, 0, "int", ""},
        {"aiSettings", "getVehicleGroup", M, 1, 1, "int", "int"},
        {"aiSettings", "getVehicleGroupName", M, 1, 1, "std::string", "int"},
        {"aiSettings", "createVehicleGroup", M, 1, 1, "void", "std::string"},
        {"aiSettings", "addVehicleToVehicleGroup", M, 2, 2, "void", "int, std::string"},
        {"aiSettings", "getSAIUpdateFrequency", M, 0, 0, "float", ""},
        {"aiSettings", "setSAIUpdateFrequency", M, 1, 1, "void", "float"},
        {"aiSettings", "setStandardPersonality", M, 2, 2, "void", "std::string, int"},
        {"aiSettings", "setStandardMoralAdmin", M, 2, 2, "void", "std::string, int"},
        {"aiSettings", "setRespawnAllowed", M, 1, 1, "void", "bool"},
        {"aiSettings", "isRespawnAllowed", M, 0, 0, "bool", ""},
        {"aiStrategy", "createStrategy", M, 1, 1, "void", "std::string"},
        {"aiStrategy", "setActiveStrategy", M, 1, 1, "void", "std::string"},
        {"aiStrategy", "getActiveStrategyName", M, 0, 0, "std::string", ""},
        {"aiStrategy", "aggression", P, 0, 1, "float", "float"},
        {"aiStrategy", "timeLimit", P, 0, 1, "float", "float"},
        {"aiStrategy", "getPrerequisiteWeight", M, 0, 0, "float", ""},
        {"aiStrategy", "setPrerequisiteWeight", M, 1, 1, "void", "float"},
        {"aiStrategy", "listStrategies", M, 0, 0, "std::string", ""},
        {"aiStrategy", "setTreeModifier", M, 2, 2, "float", "TemperatureTreeNode, float"},
        {"aiStrategy", "getTreeModifier", M, 1, 1, "float", "TemperatureTreeNode"},
        {"aiStrategy", "setTreeModifierCombatStrength", M, 3, 3, "float",
         "TemperatureTreeNode, CombatStrengthType, float"},
        {"aiStrategy", "getTreeModifierCombatStrength", M, 2, 2, "float", "TemperatureTreeNode, CombatStrengthType"},
        {"aiStrategy", "numberOfAttacks", P, 0, 1, "int", "int"},
        {"aiStrategy", "numberOfDefences", P, 0, 1, "int", "int"},
        {"aiStrategy", "setPrerequisite", M, 1, 1, "void", "std::string"},
        {"aiStrategy", "addRequiredPrecedingStrategy", M, 1, 1, "bool", "std::string"},
        {"aiStrategy", "addProhibitedPrecedingStrategy", M, 1, 1, "bool", "std::string"},
        {"aiStrategy", "setStrategicObjectsModifier", M, 2, 3, "void",
         "AIStrategicObject::StrategicObjectType, float, StatusMap::Status"},
        {"aiStrategy", "getStrategicObjectsModifier", M, 1, 2, "float",
         "AIStrategicObject::StrategicObjectType, StatusMap::Status"},
        {"aiStrategy", "clearAllStrategicObjectsModifiers", M, 0, 0, "void", ""},
        {"aiStrategy", "addSpecificObjectModifier", M, 2, 2, "bool", "std::string, float"},
        {"aiStrategy", "completeStrategies", M, 0, 0, "void", ""},
        {"aiStrategy", "createPrerequisite", M, 1, 1, "void", "std::string"},
        {"aiStrategy", "setActivePrerequisite", M, 1, 1, "void", "std::string"},
        {"aiStrategy", "getActivePrerequisiteName", M, 0, 0, "std::string", ""},
        {"aiStrategy", "listPrerequisites", M, 0, 0, "std::string", ""},
        {"aiStrategy", "addCondition", M, 1, 2, "void", "std::string, float"},
        {"aiStrategy", "setActiveCondition", M, 1, 1, "void", "std::string"},
        {"aiStrategy", "getActiveConditionName", M, 0, 0, "std::string", ""},
        {"aiStrategy", "listConditions", M, 0, 0, "std::string", ""},
        {"aiStrategy", "createConstantCondition", M, 6, 6, "bool",
         "std::string, StrategyCondition::Conditional, StrategyCondition::Compare, "
         "StrategyCondition::ConditionSide, StrategyCondition::CompareType, float"},
        {"aiStrategy", "createHomogenousCondition", M, 4, 4, "bool",
         "std::string, StrategyCondition::Conditional, StrategyCondition::Compare, StrategyCondition::CompareType"},
        {"aiStrategy", "createHeterogeneousCondition", M, 6, 6, "bool",
         "std::string, StrategyCondition::Conditional, StrategyCondition::Compare, "
         "StrategyCondition::ConditionSide, StrategyCondition::CompareType, StrategyCondition::CompareType"},
        {"aiStrategy", "createAreaCondition", M, 3, 3, "bool", "std::string, std::string, StatusMap::Status"},
        {"aiStrategy", "setConditionStrength", M, 1, 1, "void", "StrategyCondition::ConditionStrength"},
        {"aiStrategy", "getConditionStrength", M, 0, 0, "StrategyCondition::ConditionStrength", ""},
        {"aiStrategy", "setIsAbortCondition", M, 1, 1, "void", "bool"},
        {"aiStrategy", "isAbortCondition", M, 0, 0, "bool", ""},
        {"aiStrategy", "completeConditions", M, 0, 0, "void", ""},
        {"aiStrategy", "targetValue", P, 0, 1, "float", "float"},
        {"aiStrategy", "forceStrategy", M, 2, 2, "std::string", "std::string, int"},
        {"aiStrategy", "enableDebug", P, 0, 1, "bool", "bool"},
        {"aiStrategy", "thresholdSpeed", P, 0, 1, "float", "float"},
        {"AI", "init", M, 1, 1, "void", "int"},
        {"AI", "reset", S, 0, 0, "std::string", ""},
        {"AI", "kill", S, 0, 0, "std::string", ""},
        {"AI", "debug", M, 0, 0, "void", ""},
        {"AI", "aiSystemQuotient", P, 0, 1, "double", "double"},
        {"AI", "setAISystemComponentsQuotient", M, 2, 2, "void", "orn2::uint, orn2::uint"},
        {"AI", "getBotManagerQuotient", M, 0, 0, "double", ""},
        {"AI", "getSAIQuotient", M, 0, 0, "double", ""},
        {"AI", "botStatisticUpdateSpeed", P, 0, 1, "double", "double"},
        {"AI", "getBotCount", M, 0, 0, "orn2::uint", ""},
        {"AI", "getNumberOfActiveBots", M, 0, 0, "orn2::uint", ""},
        {"AI", "getNumberOfDeactivedBots", M, 0, 0, "orn2::uint", ""},
        {"AI", "addBot", M, 5, 5, "int", "std::string, int, std::string, std::string, std::string"},
        {"AI", "addUnspawnedBot", M, 4, 4, "int", "std::string, int, std::string, std::string"},
        {"AI", "deactivateBot", M, 1, 1, "bool", "int"},
        {"AI", "updateBot", M, 1, 1, "void", "int"},
        {"AI", "killBotId", M, 1, 1, "std::string", "int"},
        {"AI", "killBotName", M, 1, 1, "std::string", "std::string"},
        {"AI", "killAllBots", M, 0, 0, "void", ""},
        {"AI", "botGiveOrder", M, 3, 3, "void", "int, std::string, std::string"},
        {"AI", "botSetWaypoints_Patrol", M, 5, 6, "void", "int, float, int, orn2::Pos3, orn2::Pos3, orn2::Pos3"},
        {"AI", "botSetWaypoints_Patrol3d", M, 5, 6, "void", "int, float, int, orn2::Pos3, orn2::Pos3, orn2::Pos3"},
        {"AI", "botMoveTo", M, 3, 3, "void", "float, orn2::Pos3, int"},
        {"AI", "botFlyTo", M, 5, 5, "void", "int, float, float, float, orn2::Pos3"},
        {"AI", "createSAI", M, 0, 0, "void", ""},
        {"AI", "saiEnable", P, 0, 1, "bool", "bool"},
        {"AI", "saiMapXDimension", P, 0, 1, "int", "int"},
        {"AI", "saiMapYDimension", P, 0, 1, "int", "int"},
        {"AI", "addSAIStrategy", M, 2, 2, "void", "int, std::string"},
        {"AI", "renderSide", P, 0, 1, "int", "int"},
        {"AI", "snoopBot", P, 0, 1, "int", "int"},
        {"AI", "validateDataStructuresEnabled", P, 0, 1, "bool", "bool"},
        {"AI", "showBotUrgencies", P, 0, 1, "bool", "bool"},
        {"AI", "showBotSpawnCoord", P, 0, 1, "bool", "bool"},
        {"AI", "showStrategies", P, 0, 1, "bool", "bool"},
        {"AI", "showSAIStats", P, 0, 1, "bool", "bool"},
        {"AI", "showBotStats", P, 0, 1, "bool", "bool"},
        {"AI", "showBotSense", P, 0, 1, "bool", "bool"},
        {"AI", "showStrategicAreas", P, 0, 1, "bool", "bool"},
        {"AI", "showAll", M, 1, 1, "void", "bool"},
        {"AI", "showStrategic", M, 1, 1, "void", "bool"},
        {"AI", "showBot", M, 1, 1, "void", "bool"},
        {"AI", "getRendCameraPosition", M, 0, 0, "orn2::Vec3", ""},
        {"AI", "getRendCameraRotation", M, 0, 0, "orn2::Vec3", ""},
        {"AI", "attachCamera", P, 0, 1, "bool", "bool"},
        {"AI", "attachCameraCycle", M, 0, 0, "void", ""},
        {"AI", "numAStarResources", P, 0, 1, "int", "int"},
        {"AI", "getNSearchMaps", M, 0, 0, "int", ""},
        {"AI", "getNSearchTypes", M, 0, 0, "int", ""},
        {"AI", "getNVehicles", M, 0, 0, "int", ""},
        {"AI", "checkStrategicPositionForAll", M, 1, 1, "bool", "ai::MapPos"},
        {"AI", "aiMeshRendering", P, 0, 1, "bool", "bool"},
        {"AI", "mapLandscapeRendering", P, 0, 1, "bool", "bool"},
        {"AI", "mapFloodingRendering", P, 0, 1, "bool", "bool"},
        {"AI", "mapObjectsRendering", P, 0, 1, "bool", "bool"},
        {"AI", "mapTriRemovalRendering", P, 0, 1, "bool", "bool"},
        {"AI", "mapObjectLocalRendering", P, 0, 1, "bool", "bool"},
        {"AI", "setSearchMapMaxSlope", M, 2, 2, "void", "orn2::uint, float"},
        {"AI", "getSearchMapMaxSlope", M, 1, 1, "float", "orn2::uint"},
        {"AI", "setWaterDepth", M, 2, 2, "void", "orn2::uint, float"},
        {"AI", "getWaterDepth", M, 1, 1, "float", "orn2::uint"},
        {"AI", "setWaterCutOffDepth", M, 2, 2, "void", "orn2::uint, float"},
        {"AI", "getWaterCutOffDepth", M, 1, 1, "float", "orn2::uint"},
        {"AI", "setBrush", M, 2, 2, "void", "orn2::uint, float"},
        {"AI", "getBrush", M, 1, 1, "float", "orn2::uint"},
        {"AI", "compileAIMeshes", M, 0, 0, "void", ""},
        {"AI", "pathfindingDebugLevel", P, 0, 1, "orn2::uint", "orn2::uint"},
        {"AI", "getVehicleName", M, 1, 1, "std::string", "int"},
        {"AI", "getVehicleLocalMapName", M, 1, 1, "std::string", "int"},
        {"AI", "getVehicleStrategicMapName", M, 1, 1, "std::string", "int"},
        {"AI", "addSearchType", M, 1, 3, "bool", "std::string, int, int"},
        {"AI", "addSearchMap", M, 8, 10, "void",
         "std::string, bool, float, float, float, float, float, bool, int, int"},
        {"AI", "clearMaps", M, 0, 0, "void", ""},
        {"AI", "createAllMaps", M, 0, 0, "void", ""},
        {"AI", "createAllSearchMaps", M, 0, 0, "void", ""},
        {"AI", "createAllSearchTypes", M, 0, 0, "void", ""},
        {"AI", "createMaps", M, 1, 1, "void", "unsigned int"},
        {"AI", "createSearchMaps", M, 1, 1, "void", "unsigned int"},
        {"AI", "createSearchTypes", M, 1, 1, "void", "unsigned int"},
        {"AI", "validateMaps", M, 0, 0, "void", ""},
        {"AI", "loadMaps", M, 0, 0, "void", ""},
        {"AI", "loadSearchMaps", M, 0, 0, "void", ""},
        {"AI", "loadSearchTypes", M, 0, 0, "void", ""},
        {"AI", "setSmoothing", M, 2, 2, "void", "unsigned int, unsigned int"},
        {"AI", "getSmoothing", M, 1, 1, "unsigned int", "unsigned int"},
        {"AI", "setSmoothingLevel", M, 2, 2, "void", "unsigned int, unsigned int"},
        {"AI", "getSmoothingLevel", M, 1, 1, "unsigned int", "unsigned int"},
        {"AI", "setLocalLevelCost", M, 2, 2, "void", "unsigned int, std::vector<orn2::uint>"},
        {"AI", "setMapSpawnPoints", M, 2, 2, "void", "int, std::list<Vec2>"},
        {"AI", "getAllBots", M, 0, 0, "std::string", ""},
        {"AI", "getBotPosition", M, 1, 1, "Vec3", "orn2::uint"},
        {"AI", "getBotGoalPosition", M, 1, 1, "Vec3", "orn2::uint"},
        {"AI", "getBotSide", M, 1, 1, "int", "orn2::uint"},
        {"AI", "getBotVitals", M, 1, 1, "bool", "orn2::uint"},
        {"AI", "getBotVehicle", M, 1, 1, "std::string", "orn2::uint"},
        {"AI", "getBotKit", M, 1, 1, "KitType", "orn2::uint"},
        {"AI", "getBotBehaviourList", M, 1, 1, "std::string", "int"},
        {"AI", "getBehaviourInfo", M, 2, 2, "std::string", "orn2::uint, orn2::uint"},
        {"AI", "getActiveBehaviour", M, 1, 1, "int", "orn2::uint"},
        {"AI", "getStrategyHeat", M, 2, 2, "Vec2", "orn2::uint, int"},
        {"AI", "listSAIStrategies", M, 1, 1, "std::string", "int"},
        {"AI", "getActiveStrategy", M, 1, 1, "std::string", "int"},
        {"AI", "addPlacement", M, 6, 6, "bool", "std::string, orn2::Pos3, orn2::Vec3, std::string, int, std::string"},
        {"AI", "spawnBot", M, 1, 1, "bool", "int"},
        {"AIBotManager", "setLodLevelTicks", M, 3, 3, "void", "orn2::uint, orn2::uint, orn2::uint"},
        {"AIBotManager", "setLodLevelPriority", M, 3, 3, "void", "orn2::uint, orn2::uint, orn2::uint"},
        {"AIBotManager", "setPlannedDecisionMakingThreshold", M, 3, 3, "void", "double, double, double"},
        {"AIBotManager", "setUnplannedDecisionMakingThreshold", M, 3, 3, "void", "double, double, double"},
        {"AIBotManager", "setDecisionMakingInterleave", M, 2, 2, "void", "orn2::uint, orn2::uint"},
        {"AIBotManager", "setSensingQuotient", M, 2, 2, "void", "orn2::uint, orn2::uint"},
        {"AIBotManager", "setSystemQuotient", M, 3, 3, "void", "orn2::uint, orn2::uint, orn2::uint"},
        {"AIBotManager", "getLodLevelFullTicks", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getLodLevelMediumTicks", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getLodLevelLightTicks", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getLodLevelFullPriority", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getLodLevelMediumPriority", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getLodLevelLightPriority", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getPlannedDecisionMakingThresholdFull", M, 0, 0, "double", ""},
        {"AIBotManager", "getPlannedDecisionMakingThresholdMedium", M, 0, 0, "double", ""},
        {"AIBotManager", "getPlannedDecisionMakingThresholdLight", M, 0, 0, "double", ""},
        {"AIBotManager", "getUnplannedDecisionMakingThresholdFull", M, 0, 0, "double", ""},
        {"AIBotManager", "getUnplannedDecisionMakingThresholdMedium", M, 0, 0, "double", ""},
        {"AIBotManager", "getUnplannedDecisionMakingThresholdLight", M, 0, 0, "double", ""},
        {"AIBotManager", "getPlannedDecisionMakingInterleave", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getUnplannedDecisionMakingInterleave", M, 0, 0, "orn2::uint", ""},
        {"AIBotManager", "getSensingQuotient", M, 0, 0, "double", ""},
        {"AIBotManager", "getMemoryUpdateQuotient", M, 0, 0, "double", ""},
        {"AIBotManager", "getSystemDecisionMakingQuotient", M, 0, 0, "double", ""},
        {"AIBotManager", "getSystemPathfindingQuotient", M, 0, 0, "double", ""},
        {"AIBotManager", "getSystemSensingQuotient", M, 0, 0, "double", ""},
        {"AIBotManager", "enableBotScriptDebugger", M, 1, 1, "void", "bool"},
        {"AIStrategicArea", "create", M, 4, 5, "bool", "std::string, orn2::Pos2, orn2::Pos2, float, std::string"},
        {"AIStrategicArea", "setActive", M, 1, 1, "bool", "std::string"},
        {"AIStrategicArea", "getActive", M, 0, 0, "std::string", ""},
        {"AIStrategicArea", "addNeighbour", M, 1, 1, "bool", "std::string"},
        {"AIStrategicArea", "getNeighbours", M, 0, 0, "std::string", ""},
        {"AIStrategicArea", "drawVehicleSearchRadi", P, 0, 1, "bool", "bool"},
        {"AIStrategicArea", "removeAllNeighbours", M, 0, 0, "void", ""},
        {"AIStrategicArea", "setPosition", M, 1, 1, "bool", "orn2::Pos2"},
        {"AIStrategicArea", "getPosition", M, 0, 0, "orn2::Pos2", ""},
        {"AIStrategicArea", "setTopLeftCorner", M, 1, 1, "bool", "orn2::Pos2"},
        {"AIStrategicArea", "getTopLeftCorner", M, 0, 0, "orn2::Pos2", ""},
        {"AIStrategicArea", "list", M, 0, 0, "std::string", ""},
        {"AIStrategicArea", "addObjectTypeFlag", M, 1, 1, "int", "AIStrategicObject::StrategicObjectType"},
        {"AIStrategicArea", "setObjectTypeFlags", M, 1, 1, "int", "int"},
        {"AIStrategicArea", "getObjectTypeFlags", M, 0, 0, "int", ""},
        {"AIStrategicArea", "removeObjectTypeFlag", M, 1, 1, "int", "AIStrategicObject::StrategicObjectType"},
        {"AIStrategicArea", "setStatus", M, 2, 2, "StatusMap::Status", "int, StatusMap::Status"},
        {"AIStrategicArea", "category", P, 0, 1, "int", "int"},
        {"AIStrategicArea", "vehicleSearchRadius", P, 0, 1, "float", "float"},
        {"AIStrategicArea", "setTakeable", M, 2, 2, "void", "int, bool"},
        {"AIStrategicArea", "isTakeable", M, 1, 1, "bool", "int"},
        {"AIStrategicArea", "removeAllObjectTypeFlags", M, 0, 0, "void", ""},
        {"AIStrategicArea", "getObjectTypeFlagMapping", M, 0, 0, "std::string", ""},
        {"AIStrategicArea", "getBasicTemperature", M, 0, 0, "float", ""},
        {"AIStrategicArea", "setBasicTemperature", M, 1, 1, "void", "float"},
        {"AIStrategicArea", "saveAll", M, 0, 0, "bool", ""},
        {"AIStrategicArea", "setOrderPosition", M, 2, 2, "bool", "std::string, orn2::Pos2"},
        {"AIStrategicArea", "listOrderPositions", M, 0, 0, "std::string", ""},
        {"AIStrategicArea", "setSide", M, 1, 1, "void", "int"},
        {"AIStrategicArea", "getSide", M, 0, 0, "int", ""},
        {"AIStrategicArea", "enableDebug", M, 1, 1, "bool", "bool"},
        {"AIStrategicArea", "addAllowedUnit", M, 1, 1, "void", "std::string"},
        {"AIStrategicArea", "addExpelledUnit", M, 1, 1, "void", "std::string"},
        {"AIStrategicArea", "addAllowedVehicleGroup", M, 1, 1, "void", "std::string"},
        {"AIStrategicArea", "addLandingZoneUnit", M, 1, 1, "void", "std::string"},
        {"AIStrategicArea", "attachLandingZone", M, 1, 1, "void", "std::string"},
        {"AIStrategicArea", "listLandingZones", M, 0, 0, "std::string", ""},
        {"AIStrategicArea", "getTemperature", M, 1, 1, "float", "int"},
        {"AIStrategicArea", "getStatus", M, 1, 1, "StatusMap::Status", "int"},
        {"AIStrategicArea", "getNumberOfPresentUnits", M, 1, 1, "int", "int"},
        {"AIStrategicArea", "getNumberOfAvailableAttackers", M, 1, 1, "int", "int"},
        {"AIStrategicArea", "getNumberOfAvailableDefenders", M, 1, 1, "int", "int"},
        {"AIStrategicArea", "getNumberOfAssignedUnits", M, 1, 1, "int", "int"},
        {"AIStrategicArea", "getCategoryName", M, 1, 1, "std::string", "int"},
        {"AIStrategicArea", "getCategoryFromName", M, 1, 1, "int", "std::string"},
        {"AIStrategicArea", "createNewCategory", M, 1, 1, "void", "std::string"},
        {"AIStrategicArea", "showNeighbours", P, 0, 1, "bool", "bool"},
        {"AIStrategicArea", "setAreaObjectiveRelation", M, 3, 3, "void", "std::string, float, std::string"},
        {"AILandingZone", "activeZone", M, 0, 1, "std::string", "std::string"},
        {"AILandingZone", "createLandingZone", M, 4, 4, "void",
         "std::string, orn2::Pos2, orn2::Pos2, LandingZoneDirection"},
        {"AILandingZone", "listZones", M, 0, 0, "std::string", ""},
        {"AILandingZone", "minCorner", P, 0, 1, "Pos2", "Pos2"},
        {"AILandingZone", "maxCorner", P, 0, 1, "Pos2", "Pos2"},
        {"AILandingZone", "beachDirection", P, 0, 1, "LandingZoneDirection", "LandingZoneDirection"},
        {"AITemplate", "create", M, 1, 1, "std::string", "std::string"},
        {"AITemplate", "active", P, 0, 1, "std::string", "std::string"},
        {"AITemplate", "types", P, 0, 1, "int", "int"},
        {"AITemplate", "degeneration", P, 0, 1, "float", "float"},
        {"AITemplate", "allowedTimeDiff", P, 0, 1, "float", "float"},
        {"AITemplate", "basicTemp", P, 0, 1, "float", "float"},
        {"AITemplate", "commonKnowledge", P, 0, 1, "bool", "bool"},
        {"AITemplate", "secondary", P, 0, 1, "bool", "bool"},
        {"AITemplate", "addType", M, 1, 1, "void", "ai::InformationType"},
        {"AITemplate", "addPlugIn", M, 1, 1, "std::string", "std::string"},
        {"AITemplatePlugIn", "create", M, 2, 2, "std::string", "std::string, std::string"},
        {"AITemplatePlugIn", "active", P, 0, 1, "std::string", "std::string"},
        {"AITemplatePlugIn", "coverValue", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "transparency", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "vehicleNumber", P, 0, 1, "int", "int"},
        {"AITemplatePlugIn", "maxSpeed", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lodHeight", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "turnRadius", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "coverSearchRadius", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "avoidCollisionLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "isTurnable", P, 0, 1, "bool", "bool"},
        {"AITemplatePlugIn", "setSoundSphereRadius", M, 2, 2, "void", "float, float"},
        {"AITemplatePlugIn", "setHearingProbability", M, 2, 2, "void", "float, float"},
        {"AITemplatePlugIn", "getStrType", M, 0, 0, "int", ""},
        {"AITemplatePlugIn", "setStrType", M, 1, 1, "void", "CombatStrengthType"},
        {"AITemplatePlugIn", "setIsAntiAircraft", M, 1, 1, "void", "bool"},
        {"AITemplatePlugIn", "equipmentType", P, 0, 1, "int", "int"},
        {"AITemplatePlugIn", "setBattleStrength", M, 2, 2, "void", "int, int"},
        {"AITemplatePlugIn", "setStrategicStrength", M, 2, 2, "void", "int, int"},
        {"AITemplatePlugIn", "selectKey", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "setUseNoPathfindingToGetToObject", M, 1, 1, "void", "bool"},
        {"AITemplatePlugIn", "setHasExposedSoldier", M, 1, 1, "void", "bool"},
        {"AITemplatePlugIn", "setAlwaysTargetSoldier", M, 1, 1, "void", "bool"},
        {"AITemplatePlugIn", "driveControls", R, 0, 0, "int", ""},
        {"AITemplatePlugIn", "aimControls", R, 0, 0, "int", ""},
        {"AITemplatePlugIn", "lookControls", R, 0, 0, "int", ""},
        {"AITemplatePlugIn", "throttleSensitivity", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "pitchSensitivity", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "rollSensitivity", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "yawSensitivity", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "throttleLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "pitchLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "rollLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "yawLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "throttleScale", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "pitchScale", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "rollScale", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "yawScale", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lookVerticalSensitivity", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lookHorizontalSensitivity", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lookVerticalLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lookHorizontalLookAhead", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lookVerticalScale", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "lookHorizontalScale", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "maxSpeedBumpinessFallOff", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "driveThrottleControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "driveTurnControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "aimVerticalControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "aimHorizontalControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "lookVerticalControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "lookHorizontalControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "setCameraRelativeMinRotationDeg", M, 1, 1, "void", "orn2::Vec3"},
        {"AITemplatePlugIn", "setCameraRelativeMaxRotationDeg", M, 1, 1, "void", "orn2::Vec3"},
        {"AITemplatePlugIn", "maxClimbAngle", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "maxRollAngle", P, 0, 1, "float", "float"},
        {"AITemplatePlugIn", "driveRollControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "drivePitchControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "aimThrottleControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AITemplatePlugIn", "aimRollControl", P, 0, 1, "io::PlayerInputMap", "io::PlayerInputMap"},
        {"AIRadio", "subscribeToMessage", M, 1, 3, "void", "RadioMessage, float, float"},
        {"weaponTemplate", "create", M, 1, 1, "std::string", "std::string"},
        {"weaponTemplate", "active", P, 0, 1, "std::string", "std::string"},
        {"weaponTemplate", "burst", P, 0, 1, "bool", "bool"},
        {"weaponTemplate", "deviation", P, 0, 1, "float", "float"},
        {"weaponTemplate", "deviationCorrectionTime", P, 0, 1, "float", "float"},
        {"weaponTemplate", "indirect", P, 0, 1, "bool", "bool"},
        {"weaponTemplate", "healing", P, 0, 1, "bool", "bool"},
        {"weaponTemplate", "useAimerOnly", P, 0, 1, "bool", "bool"},
        {"weaponTemplate", "drag", P, 0, 1, "float", "float"},
        {"weaponTemplate", "minRange", P, 0, 1, "float", "float"},
        {"weaponTemplate", "maxRange", P, 0, 1, "float", "float"},
        {"weaponTemplate", "weaponActivate", P, 0, 1, "orn2::io::PlayerInputMap", "orn2::io::PlayerInputMap"},
        {"weaponTemplate", "weaponFire", P, 0, 1, "orn2::io::PlayerInputMap", "orn2::io::PlayerInputMap"},
        {"weaponTemplate", "isThrown", P, 0, 1, "bool", "bool"},
        {"weaponTemplate", "soundSphereRadius", P, 0, 1, "float", "float"},
        {"weaponTemplate", "exitVelocity", P, 0, 1, "float", "float"},
        {"weaponTemplate", "getStrength", M, 1, 1, "int", "CombatStrengthType"},
        {"weaponTemplate", "setStrength", M, 2, 2, "void", "CombatStrengthType, int"},
        {"kitTemplate", "create", M, 2, 2, "std::string", "std::string, KitType"},
        {"kitTemplate", "active", P, 0, 1, "std::string", "std::string"},
        {"kitTemplate", "getStrategicStrength", M, 1, 1, "int", "int"},
        {"kitTemplate", "setStrategicStrength", M, 2, 2, "void", "int, int"},
        {"kitTemplate", "getBattleStrength", M, 1, 1, "int", "CombatStrengthType"},
        {"kitTemplate", "setBattleStrength", M, 2, 2, "void", "CombatStrengthType, int"},
        {"kitTemplate", "getType", M, 0, 0, "KitType", ""},
        {"kitTemplate", "allowedAllied", P, 0, 1, "bool", "bool"},
        {"kitTemplate", "allowedAxis", P, 0, 1, "bool", "bool"},
        {"aiCheats", "code", M, 1, 1, "std::string", "std::string"},
        {"Object", "aiSide", P, 0, 1, "int", "int"},
};

// One line per command, so that a difference names the command and every field of it at once.
std::string describe(const Declaration& d) {
    // Static commands are the exception: they keep their object name as written and report dynamic
    // 0. So "AI" with "reset" gives "AI.reset", but "AI" with "init" gives "aI.init".
    const bool dynamic = d.kind != S;
    std::string object = d.object;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold. Only the first letter changes: "AIStrategicArea"
    // becomes "aIStrategicArea", and "aiSettings" stays as it is.
    if (dynamic) object[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(object[0])));
    // M and S both fall through to CBKMethod. The line can still tell them apart, but only by its
    // dynamic field and by the case of the object's first letter.
    const int32_t kind = d.kind == P ? orn2::CBKProperty : d.kind == R ? orn2::CBKReadOnlyProperty : orn2::CBKMethod;
    // Access has no column in the table. It follows from the object: aiCheats is open to end users
    // and the other objects need full access, so a command with a different access level needs a
    // change here and not just a new row.
    const int32_t access = std::string(d.object) == "aiCheats" ? orn2::c_endUserAccess : orn2::c_fullAccess;
    // The labels and spaces must stay the same as in the overload for a registered command below.
    // A change to the wording of one overload alone would make the whole table look both missing
    // and extra.
    std::string line = object + "." + d.method + " kind " + std::to_string(kind) + " access " +
                       std::to_string(access) + " args " + std::to_string(d.min) + "-" + std::to_string(d.max) +
                       " dynamic " + std::to_string(dynamic) + " -> " + d.result + " (";
    // Taken into a std::string for find and substr. The row's own text stays untouched.
    std::string arguments = d.arguments;
    bool first = true;
    // The condition only keeps an empty list from entering the loop, which would otherwise print
    // one nameless type. Once inside, the text never changes and the loop ends at the break after
    // the last type. For "std::string, float" the first pass finds the separator at 11 and takes
    // "std::string", the second starts at 13, finds no separator and takes "float".
    for (size_t at = 0; !arguments.empty();) {
        const size_t end = arguments.find(", ", at);
        // Without a further separator the count is npos, which makes substr take everything up to
        // the end of the text. That is how the last type, or the only one, is picked up.
        const std::string type = arguments.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The number after a type is its expected conversion flag: 0 for std::string and -1 for
        // any other type. The table has no column for it, so a command that breaks this rule can't
        // be described by a row. "std::string, float" comes out as "std::string 0, float -1".
        line += (first ? "" : ", ") + type + (type == "std::string" ? " 0" : " -1");
        first = false;
        if (end == std::string::npos) break;
        // Steps over the two characters of the separator, so the next type starts without a
        // leading space.
        at = end + 2;
    }
    return line + ")";
}

// The registry's side of the comparison. It must give the same layout as the overload for a table
// row, but here the values come from the command itself, including the object name, which is
// printed just as the registry holds it.
std::string describe(const orn2::ConsoleObject& c) {
    std::string line = std::string(c.getObjectName()) + "." + c.getMethodName() + " kind " +
                       std::to_string(c.getKind()) + " access " + std::to_string(c.getAccessMask()) + " args " +
                       std::to_string(c.getMinArguments()) + "-" + std::to_string(c.getMaxArguments()) +
                       " dynamic " + std::to_string(c.isDynamic()) + " -> " + c.getReturnType() + " (";
    // The conversion flags are read through ConsoleObjectBaseImpl, so the command is cast to it
    // first. The pointer form of the cast gives null for a command of another class instead of
    // throwing, and the loop below allows for that.
    const auto* base = dynamic_cast<const orn2::ConsoleObjectBaseImpl*>(&c);
    // Runs to the maximum and not the minimum, so the types of optional arguments are part of the
    // line too. For addSearchType, declared with 1 to 3 arguments, three types are printed.
    for (int32_t i = 0; i < c.getMaxArguments(); ++i) {
        // May be null, and building a std::string from a null pointer is undefined, so the next
        // statement puts "(none)" in its place. No row of the table has such a type, so the
        // command then shows up as a difference.
        const char* type = c.getArgumentType(i);
        // A command that isn't a ConsoleObjectBaseImpl gets "?" for its flag. The table side only
        // writes 0 or -1, so a command with arguments can't match by accident when its flags are
        // unreadable.
        line += std::string(i ? ", " : "") + (type ? type : "(none)") + " " +
                (base ? std::to_string(base->getConversionFlag(i)) : std::string("?"));
    }
    return line + ")";
}

// Lines of one list that the other lacks, each with its position.
std::string missingFrom(const std::vector<std::string>& from, const std::vector<std::string>& other) {
    // Stays empty when nothing is missing, which is what the caller tests for. The check goes one
    // way only, so the caller runs it twice with the lists swapped. It looks at neither order nor
    // repeats: a line found once in the other list counts as present however often it occurs here.
    std::string out;
    // The position printed is the index in the list being searched through, so it points to a
    // table row in one call and to a place in the registration order in the other.
    for (size_t i = 0; i < from.size(); ++i)
        if (std::find(other.begin(), other.end(), from[i]) == other.end())
            out += "  " + std::to_string(i) + ": " + from[i] + "\n";
    return out;
}

// The console's own introspection commands beside the AI's, as a server has them.
class AIModuleDeclarationsTest : public testsupport::AIModuleConsoleTest {
protected:
    // The base set-up comes first, so the AI commands are registered before the introspection
    // ones. gtest builds a new fixture object for each test, but the static local is initialised
    // once in the process, so the introspection commands are handed to the registry a single time
    // however many tests run.
    void SetUp() override {
        AIModuleConsoleTest::SetUp();
        static const bool registered =
            orn2::consoleRegistry.registerConsoleObjects(orn2::io::consoleUtilsConsoleObjects());
        (void)registered;
    }
};

// Compares in three stages: the number of commands, then the two sets of lines in both directions,
// and last the order. The order is looked at only when the sets agree, since positions say nothing
// useful while commands are missing or extra.
TEST_F(AIModuleDeclarationsTest, TheRegistryHoldsEveryCommandOnceAsDeclaredInTableOrder) {
    std::vector<std::string> expected;
    for (const Declaration& d : c_declarations) expected.push_back(describe(d));
    // Pins the number of rows, so that a row lost or added by accident stops the test before
    // anything is compared. Adding a command to the table means raising this number as well.
    ASSERT_EQ(expected.size(), 374u);

    // The module's own list serves as a filter. The registry also holds commands that aren't the
    // AI's, such as the introspection commands from the set-up, and those must not be reported as
    // extra.
    const orn2::ConsoleObjectList& module = kesk::vd::ai::aiConsoleObjects();
    std::vector<std::string> registered;
    // Walks the registry and not the module's list, because the order to be checked is the one in
    // which the registry gives its commands out.
    for (const orn2::ConsoleObject* c : orn2::consoleRegistry.getAllObjects()) {
        // Compares pointers, so a command counts as the module's only if it is the very object in
        // its list. Another command with the same name and types would not.
        const size_t times = std::count(module.begin(), module.end(), c);
        if (times == 0) continue;
        // More than one means the module lists the same object twice. This is an EXPECT, so the
        // walk goes on and the remaining commands are still collected for the comparisons below.
        EXPECT_EQ(times, 1u) << describe(*c);
        // Added once for each time the registry gives the command out, so a command registered
        // twice leads to two lines and shows in the size check after the loop.
        registered.push_back(describe(*c));
    }
    // Too few lines mean that a listed command never reached the registry, too many that one is in
    // there more than once. The comparison of sets below can't see such a repeat, as it only asks
    // whether a line occurs at all.
    EXPECT_EQ(registered.size(), module.size()) << "every command of the module's list registered once";

    // A command with one changed field appears in both results: its table line here and its
    // registered line in the other. Reading the two together shows which field differs.
    const std::string missing = missingFrom(expected, registered);
    const std::string extra = missingFrom(registered, expected);
    // Both directions are EXPECT checks, so a single run prints both lists even when the first one
    // fails.
    EXPECT_TRUE(missing.empty()) << "declared in the tables, not registered so:\n" << missing;
    EXPECT_TRUE(extra.empty()) << "registered, not in the tables:\n" << extra;
    // From here on the two lists hold the same lines, and only their order can still differ.
    if (missing.empty() && extra.empty()) {
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(registered[i], expected[i]) << "position " << i;
            // Stops at the first difference, because one command out of place shifts those after
            // it. If the table has A, B, C and the registry B, A, C, only position 0 is reported.
            if (registered[i] != expected[i]) break;
        }
    }
}

// What a script learns of the declarations through the console, and the argument counts it is held to.
TEST_F(AIModuleDeclarationsTest, TheConsoleReportsAndEnforcesTheDeclarations) {
    // The answer is dropped, as this line only prepares for the steps below, among them the ones
    // that read and switch lodEnable.
    ask("aiSettings.createLODManager 100 2");
    // Answers are compared in full, so the console's own spelling and punctuation are part of what
    // is expected. The types come back joined by single spaces, unlike in the table, so a type
    // with a space in it, "unsigned int", can't be told from two types here. The lodEnable steps
    // depend on their order: the first reads 1, the next sets 0 and gets the new value back, and
    // the last is refused for its second argument.
    run({
        {"Console.isDynamic AI reset", "0"},
        {"Console.isDynamic AI kill", "0"},
        {"Console.isDynamic AI init", "1"},
        {"Console.isDynamic aiCheats code", "ERROR: Objectname or/and functionname are invalide"},
        {"Console.getArgumentTypes AI addSearchMap", "std::string bool float float float float float bool int int"},
        {"Console.getArgumentTypes aiSettings addInterpreterEntry", "std::string std::string BotLodLevel"},
        {"Console.getReturnType AI getBotKit", "KitType"},
        {"Console.getReturnType AI getBotPosition", "Vec3"},
        {"Console.getArgumentTypes AI setLocalLevelCost", "unsigned int std::vector<orn2::uint>"},
        // A method that reads without its argument, not a property: "getLodEnable" names nothing.
        {"Console.getArgumentTypes aiSettings lodEnable", "bool"},
        {"Console.getReturnType aiSettings lodEnable", "bool"},
        {"aiSettings.getLodEnable", c_unknown},
        {"aiSettings.lodEnable", "1"},
        {"aiSettings.lodEnable 0", "0"},
        {"aiSettings.lodEnable 1 1", "Too many arguments, the max no of arguments is 1!"},
    });

    // The texts reach the command as they are; the level is converted by the command.
    auto* entry = dynamic_cast<orn2::ConsoleObjectBaseImpl*>(
        orn2::consoleRegistry.findConsoleObject("aiSettings", "addInterpreterEntry"));
    // Null covers two cases: the registry has no such command, or it has one that isn't a
    // ConsoleObjectBaseImpl, since casting a null pointer gives null again. The test must stop
    // here because the next lines use the pointer.
    ASSERT_NE(entry, nullptr);
    // The same rule that describe applies to the table, 0 for a std::string and -1 for another
    // type, read here straight from the command and without the text comparison in between.
    EXPECT_EQ(entry->getConversionFlag(0), 0);
    EXPECT_EQ(entry->getConversionFlag(1), 0);
    EXPECT_EQ(entry->getConversionFlag(2), -1);

    // Each bound of the optional arguments, just inside and just outside.
    ask("aiSettings.setMaxNBots 4");
    // Gives the module a strategy to work on before the aiStrategy commands in the list below are
    // run. The fixture makes a new module for each test, so the same name can be used again in the
    // next one.
    ask("aiStrategy.createStrategy Hold");
    // Only the front part of the console's message. The limit and an exclamation mark are added
    // where it is compared, giving for AI.addSearchMap "Too few arguments, the min no of arguments
    // is 8!".
    const std::string tooFew = "Too few arguments, the min no of arguments is ";
    const std::string tooMany = "Too many arguments, the max no of arguments is ";
    // These limits repeat the ones in the table for the same commands, so a changed argument count
    // has to be changed in both places.
    const struct {
        // Object and method joined by a dot, ready to stand at the front of a script line.
        const char* command;
        int32_t min;
        int32_t max;
    } bounds[] = {
        {"AI.addSearchType", 1, 3},          {"AI.addSearchMap", 8, 10},
        {"AI.botSetWaypoints_Patrol", 5, 6}, {"AI.botSetWaypoints_Patrol3d", 5, 6},
        {"AIStrategicArea.create", 4, 5},    {"AILandingZone.activeZone", 0, 1},
        {"AIRadio.subscribeToMessage", 1, 3}, {"aiSettings.addInterpreterEntry", 2, 3},
        {"aiStrategy.addCondition", 1, 2},   {"aiStrategy.getStrategicObjectsModifier", 1, 2},
    };
    // Tries up to four counts for a command. With 8 to 10 arguments these are 7 and 11, which must
    // be refused with the exact message, and 8 and 10, which must get past the count check.
    for (const auto& b : bounds) {
        // Builds a call with the given number of arguments, each of them "1"; for
        // addInterpreterEntry a count of 2 gives "aiSettings.addInterpreterEntry 1 1". The values
        // have no meaning for the command, since only their number is being tested.
        const auto line = [&](int32_t count) {
            std::string text = b.command;
            for (int32_t i = 0; i < count; ++i) text += " 1";
            return text;
        };
        // A command that may be called without arguments has no count below its minimum. For
        // AILandingZone.activeZone the count would be -1, the loop in line would add nothing, and
        // the result would be a valid call instead of a refused one.
        if (b.min > 0) {
            EXPECT_EQ(ask(line(b.min - 1)), tooFew + std::to_string(b.min) + "!") << b.command;
        }
        // One above the maximum is enough to show where the limit lies, and it exists for every
        // entry, so no condition is needed as for the minimum.
        EXPECT_EQ(ask(line(b.max + 1)), tooMany + std::to_string(b.max) + "!") << b.command;
        // Both ends are tried, once with the optional arguments left out and once with all of them
        // given.
        for (int32_t count : {b.min, b.max}) {
            // Here the count is accepted and the command is really called with its "1" arguments,
            // so these calls can change the module's state for the entries that follow.
            const std::string answer = ask(line(count));
            // What the command answers is left open, as it depends on arguments that mean nothing.
            // The word "arguments" occurs in both refusal messages, so its absence shows that the
            // count was accepted.
            EXPECT_EQ(answer.find("arguments"), std::string::npos) << line(count) << ": " << answer;
            // The unknown-command message doesn't contain the word "arguments" and would slip
            // through the check above. Without this one, a mistyped or inactive command would pass
            // as having accepted the count.
            EXPECT_NE(answer, c_unknown) << line(count);
        }
    }
}

// A property is reached under its own name and under "get" and "set" before it.
TEST_F(AIModuleDeclarationsTest, AStrategysAggressionIsOnePropertyUnderThreeNames) {
    // Each value is written under one name and read back under another: the plain name writes 0.25
    // for "get" to read, then "set" writes 0.75 for the plain name to read. createStrategy must
    // come first, and no setActiveStrategy is needed after it. Both numbers are exact in binary
    // floating point, so they come back as the same text.
    run({
        {"aiStrategy.createStrategy Hold", ""},
        {"aiStrategy.aggression 0.25", ""},
        {"aiStrategy.getAggression", "0.25"},
        {"aiStrategy.setAggression 0.75", ""},
        {"aiStrategy.aggression", "0.75"},
    });
}

// The bot queries answer from start-up on, before "AI.init" has made the AI main object.
TEST_F(AIModuleDeclarationsTest, TheBotQueriesAreActiveBeforeTheAIStarts) {
    // The table declares this command and the first test finds it in the registry, yet a script
    // gets the same answer as for a name that doesn't exist. So that answer alone doesn't prove
    // that a command is unregistered.
    EXPECT_EQ(ask("AI.getBotManagerQuotient"), c_unknown) << "no AI main object yet";
    // Looked up as "AI", although the registry holds this dynamic command under "aI". The lookup
    // has to accept the script's spelling for the pointer to be non-null.
    orn2::ConsoleObject* query = orn2::consoleRegistry.findConsoleObject("AI", "getAllBots");
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isActive());
    // With no bots the list is an empty text, and that still counts as an answer: a command that
    // isn't active would give the unknown-command message instead.
    EXPECT_EQ(ask("AI.getAllBots"), "");
    // There is no bot 0 yet, so the value itself is left open. It only matters that the query was
    // reached and didn't get the unknown-command message.
    EXPECT_NE(ask("AI.getBotSide 0"), c_unknown);
}

}  // namespace
}  // namespace aimoduledeclarationstest
