// The AI's console commands: the settings' counts, sizes, distances and vehicle names, the vehicle types'
// plan-interpreter entries, and the AI's life cycle and time shares. Each command is found only while its target exists, so before "AI.init" the shares answer
// "Unknown object or method!", and after "AI.kill" only "AI.reset" and "AI.kill" are found.
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIConsole.h"
#include "AI/AIMain.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace aicommands {
namespace {

BotLodLevel parseBotLodLevel(const std::string& word) {
    if (word == "BLLFull" || word == "Full" || word == "0") return BLLFull;
    if (word == "BLLMedium" || word == "Medium" || word == "1") return BLLMedium;
    if (word == "BLLLight" || word == "Light" || word == "2") return BLLLight;
    return BLLNone;
}

const char* getBotLodLevelName(BotLodLevel level) {
    static constexpr const char* names[] = {"BLLFull", "BLLMedium", "BLLLight", "BLLNone"};
    return level <= BLLNone ? names[level] : "";
}

BAPStatementType parseStatementTypeValue(const std::string& word) { return BAPStatementType(parseStatementType(word)); }
const char* statementTypeName(BAPStatementType type) { return getStatementTypeName(type); }

}  // namespace
}  // namespace aicommands

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ai::BotLodLevel> {
    static constexpr const char* value = "BotLodLevel";
};
template <>
struct ConsoleValueIo<vd::ai::BotLodLevel>
    : NamedValueIo<vd::ai::BotLodLevel, &vd::ai::aicommands::parseBotLodLevel,
                   &vd::ai::aicommands::getBotLodLevelName> {};
template <>
struct ConsoleTypeName<vd::ai::BAPStatementType> {
    static constexpr const char* value = "BAPStatementType";
};
template <>
struct ConsoleValueIo<vd::ai::BAPStatementType>
    : NamedValueIo<vd::ai::BAPStatementType, &vd::ai::aicommands::parseStatementTypeValue,
                   &vd::ai::aicommands::statementTypeName> {};

}  // namespace kesk::orn2

namespace kesk::vd::ai {

orn2::ConsoleObjectList& aiConsoleObjects() {
    static orn2::ConsoleObjectList list;
    return list;
}

namespace aicommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

orn2::ConsoleObjectList& list = aiConsoleObjects();

IAISettings* settings() { return aiSettings; }
IAISettingsModifier* modifier() { return aiSettingsModifier; }
AIConsole* console() { return aiConsole; }

// Always found, whatever of the AI exists.
std::string killAI() {
    Module* module = Module::running();
    return module ? module->kill() : std::string("AI shut down.");
}
std::string resetAI() {
    Module* module = Module::running();
    return module ? module->reset() : std::string("AI reseted.");
}

using R = IAISettings;
using W = IAISettingsModifier;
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
ConsoleMethod<&W::setVehicle> s_setVehicle(list, "setVehicle", &modifier);
ConsoleMethod<&R::getVehicle> s_getVehicle(list, "getVehicle", &settings);
ConsoleMethod<&AIConsole::addInterpreterEntry> s_addInterpreterEntry(list, "addInterpreterEntry", &console, BLLFull);
ConsoleMethod<&AIConsole::removeInterpreterEntry> s_removeInterpreterEntry(list, "removeInterpreterEntry", &console);
ConsoleMethod<&AIConsole::activateDefaultInterpreter> s_activateDefaultInterpreter(list, "activateDefaultInterpreter",
                                                                                   &console);

ConsoleCategory s_ai("AI", orn2::c_fullAccess);
ConsoleMethod<&AIConsole::init> s_init(list, "init", &console);
ConsoleMethod<&resetAI> s_reset(list, "reset");
ConsoleMethod<&killAI> s_kill(list, "kill");
ConsoleMethod<&AIConsole::debug> s_debug(list, "debug", &console);
ConsoleProperty<&AIMain::getAISystemQuotient, &AIMain::setAISystemQuotient> s_aiSystemQuotient(
    list, "aiSystemQuotient", &AIMain::getInstance);
ConsoleMethod<&AIMain::setAISystemComponentsQuotient> s_setAISystemComponentsQuotient(
    list, "setAISystemComponentsQuotient", ConsoleTypes{nullptr, {"orn2::uint", "orn2::uint"}}, &AIMain::getInstance);
ConsoleMethod<&AIMain::getBotManagerQuotient> s_getBotManagerQuotient(list, "getBotManagerQuotient",
                                                                      &AIMain::getInstance);
ConsoleMethod<&AIMain::getSAIQuotient> s_getSAIQuotient(list, "getSAIQuotient", &AIMain::getInstance);
ConsoleProperty<&AIMain::getBotStatisticUpdateSpeed, &AIMain::setBotStatisticUpdateSpeed> s_botStatisticUpdateSpeed(
    list, "botStatisticUpdateSpeed", &AIMain::getInstance);

}  // namespace
}  // namespace aicommands

}  // namespace kesk::vd::ai
