// The "aiSettings.*" commands: the settings' counts, sizes, distances, vehicle names and groups, strategic interval
// and respawn, their report, the vehicle types' behaviours and plan-interpreter entries, the behaviour modifiers,
// urge curves and personalities, and the level-of-detail manager. Each command is found only while its target
// exists: the settings' and the AI console's from start-up until "AI.kill", "lodEnable" and "setBasicLODDistance"
// only once a manager is made, and those stay after "AI.kill".
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AILODManager.h"
#include "AI/AIConsole.h"
#include "AI/IAISettings.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace aisettingscommands {
namespace {

// Takes the enumerator's name, the short form or the digit, all case-sensitive. Every other word,
// the empty one included, ends at the last return, so "BLLNone" and a misspelt level give the same
// value and a caller cannot tell them apart.
BotLodLevel parseBotLodLevel(const std::string& word) {
    if (word == "BLLFull" || word == "Full" || word == "0") return BLLFull;
    if (word == "BLLMedium" || word == "Medium" || word == "1") return BLLMedium;
    if (word == "BLLLight" || word == "Light" || word == "2") return BLLLight;
    return BLLNone;
}

// The level is the index into the table, so the names must stay in the order of the enumerators'
// values. A value above BLLNone gives the empty text instead of reading past the four entries.
const char* getBotLodLevelName(BotLodLevel level) {
    static constexpr const char* names[] = {"BLLFull", "BLLMedium", "BLLLight", "BLLNone"};
    return level <= BLLNone ? names[level] : "";
}

// "aiSettings.lodEnable"'s optional argument: without it the command reads the flag.
struct LodSwitch {
    // -1 for no argument, 0 for off, 1 for on. A plain bool could not tell a missing argument from
    // "off".
    int8_t value = -1;
};

// Casts parseStatementType's result to the enumeration, so that this function and the next form
// the matching pair of conversions that ConsoleValueIo<BAPStatementType> takes as template
// arguments.
BAPStatementType parseStatementTypeValue(const std::string& word) { return BAPStatementType(parseStatementType(word)); }
const char* statementTypeName(BAPStatementType type) { return getStatementTypeName(type); }

}  // namespace
}  // namespace aisettingscommands

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

// These specialisations have to stand in orn2, the namespace of the templates they specialise, and
// ahead of the command objects further down: a specialisation declared after its template was
// already instantiated for that type is ill-formed. This is why the file leaves its own namespace
// and opens it again below.
template <>
struct ConsoleTypeName<vd::ai::BotLodLevel> {
    static constexpr const char* value = "BotLodLevel";
};
template <>
struct ConsoleValueIo<vd::ai::BotLodLevel>
    : NamedValueIo<vd::ai::BotLodLevel, &vd::ai::aisettingscommands::parseBotLodLevel,
                   &vd::ai::aisettingscommands::getBotLodLevelName> {};
template <>
struct ConsoleTypeName<vd::ai::BAPStatementType> {
    static constexpr const char* value = "BAPStatementType";
};
template <>
struct ConsoleValueIo<vd::ai::BAPStatementType>
    : NamedValueIo<vd::ai::BAPStatementType, &vd::ai::aisettingscommands::parseStatementTypeValue,
                   &vd::ai::aisettingscommands::statementTypeName> {};

// Only reading is defined, because LodSwitch is used only as an argument; LodCommands::enable
// answers with a plain bool.
template <>
struct ConsoleTypeName<vd::ai::aisettingscommands::LodSwitch> {
    // The switch goes by the name of bool, since the text it accepts is exactly what a bool
    // accepts. The third state has no spelling of its own.
    static constexpr const char* value = "bool";
};
template <>
struct ConsoleValueIo<vd::ai::aisettingscommands::LodSwitch> {
    // Text that is no bool returns false and leaves `value` untouched. Text that is one stores 1
    // or 0 and never -1, so only the default argument of "lodEnable" can mean "read the flag".
    static bool read(std::string_view text, vd::ai::aisettingscommands::LodSwitch& value) {
        bool on = false;
        if (!consolevalue::read(text, on)) return false;
        value.value = on ? 1 : 0;
        return true;
    }
};

}  // namespace kesk::orn2

namespace kesk::vd::ai {

namespace aisettingscommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

// Must be defined before the command objects that take it: namespace-scope objects in one file are
// initialised from top to bottom, and a reference used earlier would not be bound yet.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGSettings);

// The commands are given the addresses of these functions, not the pointers' values. The global is
// thus read at each call, and a command registered before the settings exist, or kept across
// "AI.reset", reaches the object of that moment.
IAISettings* settings() { return aiSettings; }
IAISettingsModifier* modifier() { return aiSettingsModifier; }
AIConsole* console() { return aiConsole; }

// The level-of-detail commands as the console shows them: the manager's message is not passed on, and one
// command both reads and sets the flag.
struct LodCommands {
    // Uses aiConsole without a test of its own; lodCreator supplies the object for this call only
    // while the console exists.
    std::string create(float basicDistance, float distanceFactor) {
        aiConsole->createLODManager(basicDistance, distanceFactor);
        return {};
    }
    // With value -1 the flag is only read; with 0 or 1 it goes to lodEnable as false or true, and
    // the manager's answer is returned. The manager is not tested here, because lodSwitch gives
    // null without one.
    bool enable(LodSwitch to) {
        return to.value < 0 ? aiLodManager->isLodEnabled() : aiLodManager->lodEnable(to.value != 0);
    }
};
// Holds no data, so one object serves both commands. What differs is the global each accessor
// tests: creating needs the console, switching needs the manager, so swapping the accessors would
// change when each command is found.
LodCommands s_lodCommands;
LodCommands* lodCreator() { return aiConsole ? &s_lodCommands : nullptr; }
LodCommands* lodSwitch() { return aiLodManager ? &s_lodCommands : nullptr; }
AILODManager* lodManager() { return aiLodManager; }

using R = IAISettings;
using W = IAISettingsModifier;
// Gives the part before the dot in a script's "aiSettings.setMaxNBots"; the names below give the
// rest. Methods of R are paired with `settings` and those of W with `modifier`, as each accessor
// returns just that interface.
ConsoleCategory s_aiSettings("aiSettings", orn2::c_fullAccess);
ConsoleMethod<&W::setNVehiclesTypes> s_setNVehiclesTypes(list, "setNVehiclesTypes", &modifier);
ConsoleMethod<&W::setMaxNBots> s_setMaxNBots(list, "setMaxNBots", &modifier);
ConsoleMethod<&W::setNBehaviours> s_setNBehaviours(list, "setNBehaviours", &modifier);
ConsoleMethod<&W::setWorldMapSize> s_setWorldMapSize(list, "setWorldMapSize", &modifier);
ConsoleMethod<&W::setViewDistance> s_setViewDistance(list, "setViewDistance", &modifier);
ConsoleMethod<&W::setStatsViewDistance> s_setStatsViewDistance(list, "setStatsViewDistance", &modifier);
ConsoleMethod<&W::setInformationGridDimension> s_setInformationGridDimension(list, "setInformationGridDimension",
                                                                             &modifier);
ConsoleMethod<&R::getInformationGridDimension> s_getInformationGridDimension(list, "getInformationGridDimension",
                                                                             &settings);
ConsoleMethod<&R::getViewDistance> s_getViewDistance(list, "getViewDistance", &settings);
ConsoleMethod<&R::getStatsViewDistance> s_getStatsViewDistance(list, "getStatsViewDistance", &settings);
// Goes to the AI console, because the settings' method of the same name takes a BotBehaviour
// pointer, which script text cannot supply.
ConsoleMethod<&AIConsole::setVehicleBehaviour> s_setVehicleBehaviour(list, "setVehicleBehaviour", &console);
ConsoleMethod<&AIConsole::setVehicleDefaultBehaviour> s_setVehicleDefaultBehaviour(list, "setVehicleDefaultBehaviour",
                                                                                   &console);
// The value after the accessor is the default for the last argument, so an entry added without a
// level belongs to BLLFull. The remove command has no such default.
ConsoleMethod<&AIConsole::addInterpreterEntry> s_addInterpreterEntry(list, "addInterpreterEntry", &console, BLLFull);
ConsoleMethod<&AIConsole::removeInterpreterEntry> s_removeInterpreterEntry(list, "removeInterpreterEntry", &console);
ConsoleMethod<&AIConsole::activateDefaultInterpreter> s_activateDefaultInterpreter(list, "activateDefaultInterpreter",
                                                                                   &console);
ConsoleMethod<&AIConsole::setBasicBotWeights> s_setBasicBotWeights(list, "setBasicBotWeights", &console);
// Scripts must call setNVehiclesTypes first: the name table keeps only entries within that count.
ConsoleMethod<&W::setVehicle> s_setVehicle(list, "setVehicle", &modifier);
ConsoleMethod<&AIConsole::setBehaviour> s_setBehaviour(list, "setBehaviour", &console);
ConsoleMethod<&R::getVehicle> s_getVehicle(list, "getVehicle", &settings);
ConsoleMethod<&AIConsole::getBehaviour> s_getBehaviour(list, "getBehaviour", &console);
ConsoleMethod<&AIConsole::createBehaviourModifiers> s_createBehaviourModifiers(list, "createBehaviourModifiers",
                                                                               &console);
// One name for both directions, unlike the separate get and set commands around it.
ConsoleProperty<&AIConsole::getActiveBehaviourModifiers, &AIConsole::setActiveBehaviourModifiers>
    s_activeBehaviourModifiers(list, "activeBehaviourModifiers", &console);
ConsoleMethod<&AIConsole::setBehaviourModifier> s_setBehaviourModifier(list, "setBehaviourModifier", &console);
ConsoleMethod<&AIConsole::getBehaviourModifier> s_getBehaviourModifier(list, "getBehaviourModifier", &console);
ConsoleMethod<&AIConsole::listBehaviourModifiers> s_listBehaviourModifiers(list, "listBehaviourModifiers", &console);
ConsoleMethod<&AIConsole::showAISettings> s_showAISettings(list, "showAISettings", &console);
ConsoleMethod<&AIConsole::createUCConstant> s_createUCConstant(list, "createUCConstant", &console);
ConsoleMethod<&AIConsole::createUCLinear> s_createUCLinear(list, "createUCLinear", &console);
ConsoleMethod<&AIConsole::createUCXInverse> s_createUCXInverse(list, "createUCXInverse", &console);
ConsoleMethod<&LodCommands::create> s_createLODManager(list, "createLODManager", &lodCreator);
// The default LodSwitch carries -1, which turns a bare "aiSettings.lodEnable" into a query.
ConsoleMethod<&LodCommands::enable> s_lodEnable(list, "lodEnable", &lodSwitch, LodSwitch{});
ConsoleMethod<&AILODManager::setBasicLODDistance> s_setBasicLODDistance(list, "setBasicLODDistance", &lodManager);
ConsoleMethod<&W::setNSides> s_setNSides(list, "setNSides", &modifier);
ConsoleMethod<&R::getNSides> s_getNSides(list, "getNSides", &settings);
ConsoleMethod<&W::setBotSkill> s_setBotSkill(list, "setBotSkill", &modifier);
ConsoleMethod<&R::getBotSkill> s_getBotSkill(list, "getBotSkill", &settings);
ConsoleMethod<&R::getNumberOfVehicleGroups> s_getNumberOfVehicleGroups(list, "getNumberOfVehicleGroups", &settings);
ConsoleMethod<&R::getVehicleGroup> s_getVehicleGroup(list, "getVehicleGroup", &settings);
ConsoleMethod<&R::getVehicleGroupName> s_getVehicleGroupName(list, "getVehicleGroupName", &settings);
// A strategic area sizes its reach data by the number of groups at its construction, so scripts
// have to create the groups before the areas.
ConsoleMethod<&W::createVehicleGroup> s_createVehicleGroup(list, "createVehicleGroup", &modifier);
ConsoleMethod<&W::addVehicleToVehicleGroup> s_addVehicleToVehicleGroup(list, "addVehicleToVehicleGroup", &modifier);
ConsoleMethod<&R::getSAIUpdateFrequency> s_getSAIUpdateFrequency(list, "getSAIUpdateFrequency", &settings);
// Lives in the settings object, so after "AI.reset" it is back at the default of 35 until a script
// sets it again.
ConsoleMethod<&W::setSAIUpdateFrequency> s_setSAIUpdateFrequency(list, "setSAIUpdateFrequency", &modifier);
ConsoleMethod<&AIConsole::setStandardPersonality> s_setStandardPersonality(list, "setStandardPersonality", &console);
ConsoleMethod<&AIConsole::setStandardMoralAdmin> s_setStandardMoralAdmin(list, "setStandardMoralAdmin", &console);
ConsoleMethod<&W::setRespawnAllowed> s_setRespawnAllowed(list, "setRespawnAllowed", &modifier);
ConsoleMethod<&R::isRespawnAllowed> s_isRespawnAllowed(list, "isRespawnAllowed", &settings);

}  // namespace
}  // namespace aisettingscommands

}  // namespace kesk::vd::ai
