#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd::ai {

class AIConsole;
class AIHandleTable;
class BotBehaviourManager;
class AISettings;
class AILandingZoneManager;
class AIStrategicObjectManager;
class AITemplateManager;
class AITemplatePlugInManager;
class KitTemplateManager;
class StrategyManager;
class WeaponTemplateManager;

// The module of the AI. Its init builds the AI's start-up set and registers the AI's commands; "AI.kill" clears
// and destroys the set, "AI.reset" destroys it and builds it again, and the module's shutdown kills it.
//
// The start-up set, in the order it is built: the handle table, the AI console (without an AI main object), the
// AI template and template plug-in managers, the weapon-template manager (a strength per combat-strength type),
// the kit-template manager, the behaviour manager, the AI settings, and, once per process, the bot-information
// object that the bot queries answer through. "AI.reset" builds it in its own order: the handle table, the four
// template managers, the behaviour manager, the settings, and the AI console last.
//
// The landing-zone, strategy and strategic-object managers are made with the module and only emptied by a kill;
// the level-of-detail manager, once a script has made it, is only emptied and enabled again by a kill and goes
// with the module.
class Module : public ::kesk::orn2::ModuleBase {
public:
    Module();

    bool init() override;
    bool shutdown() override;

    // "AI.kill": every object that exists is cleared, then the start-up set is destroyed, the AI console last,
    // which takes the AI main object with it. What is gone is skipped, so a second kill changes nothing.
    std::string kill();
    // "AI.reset": a kill, the start-up set built afresh, and the level marked as one without AI bots.
    std::string reset();

    // The module the "AI.kill" and "AI.reset" commands act on: the one initialised last, until its shutdown.
    static Module* running();

protected:
    ~Module() override;

private:
    void buildStartupSet();

    // Both orders build what they build through this.
    enum class Order { startup, reset };
    void build(Order order);

    std::unique_ptr<AIHandleTable> m_handleTable;
    std::unique_ptr<AILandingZoneManager> m_landingZones;
    std::unique_ptr<StrategyManager> m_strategies;
    std::unique_ptr<AIStrategicObjectManager> m_strategicObjects;
    std::unique_ptr<AITemplateManager> m_templates;
    std::unique_ptr<AITemplatePlugInManager> m_plugIns;
    std::unique_ptr<WeaponTemplateManager> m_weapons;
    std::unique_ptr<KitTemplateManager> m_kits;
    std::unique_ptr<AISettings> m_settings;
    std::unique_ptr<BotBehaviourManager> m_behaviourManager;
    std::unique_ptr<AIConsole> m_console;
};

// The AI's console objects in the order their commands register. Each has one declaration file, which fills
// the object's list during static initialisation; the lists are apart so that the order of the files in the link
// never decides the order of the commands.
enum AICommandGroup : int32_t {
    ACGSettings,        // "aiSettings", AI/AISettingsCommands.cpp
    ACGStrategy,        // "aiStrategy", AI/AIStrategyCommands.cpp
    ACGAI,              // "AI", AI/AICommands.cpp
    ACGBotManager,      // "AIBotManager", AI/BotManager.cpp
    ACGStrategicArea,   // "AIStrategicArea", AI/AIStrategicAreaCommands.cpp
    ACGLandingZone,     // "AILandingZone", AI/AILandingZoneCommands.cpp
    ACGTemplate,        // "AITemplate", AI/AITemplateCommands.cpp
    ACGTemplatePlugIn,  // "AITemplatePlugIn", AI/AITemplatePlugInCommands.cpp
    ACGRadio,           // "AIRadio", AI/AIRadioCommands.cpp
    ACGWeaponTemplate,  // "weaponTemplate", AI/WeaponTemplateCommands.cpp
    ACGKitTemplate,     // "kitTemplate", AI/KitTemplateCommands.cpp
    ACGCheats,          // "aiCheats", AI/AICheatsCommands.cpp
    ACGObject,          // "Object" (the world's object, one AI command), AI/AIObjectCommands.cpp
    ACGCount
};

// The commands of one console object, in declaration order.
orn2::ConsoleObjectList& aiCommandGroup(AICommandGroup group);

// Every AI command, the groups one after the other, as the module's init registers them. Complete once static
// initialisation is done; joined at the first call.
const orn2::ConsoleObjectList& aiConsoleObjects();

}  // namespace kesk::vd::ai
