#include "AI/AIConsole.h"

#include <new>

#include "AI/AIMain.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace aiconsole {
namespace {

IAISettingsModifier* settings() { return aiSettingsModifier; }

int32_t vehicleType(const std::string& name) { return aiSettings ? aiSettings->getVehicleType(name) : -1; }

}  // namespace
}  // namespace aiconsole

AIConsole::AIConsole() {
    aiConsole = this;
    registerEntry("BAPSTTrigger", std::make_unique<EntryTrigger>());
    registerEntry("BAPSTTriggerContinously", std::make_unique<EntryTriggerContinously>());
}

void AIConsole::registerEntry(const char* name, std::unique_ptr<BAPEntry> entry) {
    m_entries[name] = std::move(entry);
}

BAPEntry* AIConsole::findEntry(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second.get() : nullptr;
}

void AIConsole::addInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level) {
    IAISettingsModifier* target = aiconsole::settings();
    BAPEntry* found = findEntry(entry);
    const int32_t type = aiconsole::vehicleType(vehicle);
    if (target && found && type >= 0) target->addInterpreterEntry(type, level, found);
}

void AIConsole::removeInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level) {
    IAISettingsModifier* target = aiconsole::settings();
    BAPEntry* found = findEntry(entry);
    const int32_t type = aiconsole::vehicleType(vehicle);
    if (target && found && type >= 0) target->removeInterpreterEntry(type, level, found);
}

void AIConsole::activateDefaultInterpreter(const std::string& vehicle, BAPStatementType statementType,
                                           BotLodLevel level) {
    IAISettingsModifier* target = aiconsole::settings();
    const int32_t type = aiconsole::vehicleType(vehicle);
    if (target && type >= 0) target->activateDefaultInterpreter(type, statementType, level);
}

AIConsole::~AIConsole() {
    m_main.reset();
    if (aiConsole == this) aiConsole = nullptr;
}

void AIConsole::init(int32_t argument) {
    if (m_main || AIMain::getInstance()) return;
    m_main.reset(new (std::nothrow) AIMain());
    if (!m_main) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    m_main->init(argument);
}

}  // namespace kesk::vd::ai
