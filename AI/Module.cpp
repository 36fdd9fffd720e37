#include "AI/Module.h"

#include "AI/AIConsole.h"
#include "AI/AIHandleTable.h"
#include "AI/AILODManager.h"
#include "AI/AILandingZoneManager.h"
#include "AI/AIRadio.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugInManager.h"
#include "AI/AIPlugInTypes.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotInfo.h"
#include "AI/KitTemplateManager.h"
#include "AI/StrategyManager.h"
#include "AI/WeaponTemplateManager.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/IGame.h"

namespace kesk::vd::ai {

namespace {

Module* s_running = nullptr;

}  // namespace

orn2::ConsoleObjectList& aiCommandGroup(AICommandGroup group) {
    static orn2::ConsoleObjectList groups[ACGCount];
    return groups[group];
}

const orn2::ConsoleObjectList& aiConsoleObjects() {
    static const orn2::ConsoleObjectList joined = [] {
        orn2::ConsoleObjectList all;
        for (int32_t g = 0; g < ACGCount; ++g) {
            const orn2::ConsoleObjectList& group = aiCommandGroup(AICommandGroup(g));
            all.insert(all.end(), group.begin(), group.end());
        }
        return all;
    }();
    return joined;
}

Module::Module()
    : m_landingZones(std::make_unique<AILandingZoneManager>()),
      m_strategies(std::make_unique<StrategyManager>()),
      m_strategicObjects(std::make_unique<AIStrategicObjectManager>()) {}

Module::~Module() {
    kill();
    AILODManager::destroy();
    AIRadio::destroy();
    if (s_running == this) s_running = nullptr;
}

Module* Module::running() { return s_running; }

bool Module::init() {
    if (!m_console) buildStartupSet();
    s_running = this;
    // Commands stay registered for the whole process.
    static const bool registered = orn2::consoleRegistry.registerConsoleObjects(aiConsoleObjects());
    (void)registered;
    return true;
}

bool Module::shutdown() {
    kill();
    if (s_running == this) s_running = nullptr;
    return true;
}

void Module::buildStartupSet() { build(Order::startup); }

void Module::build(Order order) {
    m_handleTable = std::make_unique<AIHandleTable>();
    aiHandleTable = m_handleTable.get();
    if (order == Order::startup) m_console = std::make_unique<AIConsole>();
    m_templates = std::make_unique<AITemplateManager>();
    m_plugIns = std::make_unique<AITemplatePlugInManager>();
    m_weapons = std::make_unique<WeaponTemplateManager>(c_combatStrengthTypeCount);
    m_kits = std::make_unique<KitTemplateManager>();
    m_behaviourManager = std::make_unique<BotBehaviourManager>();
    m_settings = std::make_unique<AISettings>();
    if (order == Order::startup) {
        static BotInfo made;
        botInfo = &made;
    }
    if (order == Order::reset) m_console = std::make_unique<AIConsole>();
}

std::string Module::kill() {
    // Each registry empties itself first; registries that outlive the AI stay, empty. The areas go with the
    // landing zones they attach.
    m_strategicObjects->reset();
    m_landingZones->clear();
    m_strategies->clear();
    if (m_settings) m_settings->clear();
    // After the settings: the behaviours holding its curves are gone by then.
    if (m_behaviourManager) m_behaviourManager->clear();
    if (m_templates) m_templates->clear();
    if (m_plugIns) m_plugIns->clear();
    if (aiLodManager) aiLodManager->clear();
    // Then the registries of the start-up set go.
    m_settings.reset();
    m_behaviourManager.reset();
    m_templates.reset();
    m_plugIns.reset();
    // Objects the AI main object ends below find the handle table gone.
    if (aiHandleTable == m_handleTable.get()) aiHandleTable = nullptr;
    m_handleTable.reset();
    // The bots end last, with the AI main object, still pointing at the behaviours, interpreters and curves gone
    // above: a bot's end reads none of them (only its memory, its plan's own statements and its player), and
    // nothing runs a bot in between.
    m_console.reset();
    // After the AI objects, which hold them, are gone with the AI main object.
    m_weapons.reset();
    m_kits.reset();
    return "AI shut down.";
}

std::string Module::reset() {
    kill();
    build(Order::reset);
    if (auto* running = orn2::queryAs<IGame>(game, IID_IGame)) running->setAiLevel(false);
    return "AI reseted.";
}

}  // namespace kesk::vd::ai
