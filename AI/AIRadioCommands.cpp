// The "AIRadio", "aiCheats" and AI "Object" commands: the scripts choose the radio messages the bots react to,
// the developer-mode codes reach the AI console, and the AI side of the active object is read and set.
// "AIRadio.subscribeToMessage" is found only once a maximum bot count has built the radio, "aiCheats.code" only
// on an AI level outside the cooperative mode (and, alone of the AI's commands, for end users), "Object.aiSide"
// only while the active object has an AI component.
#include "AI/AIConsole.h"
#include "AI/AIObject.h"
#include "AI/AIRadio.h"
#include "AI/Module.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ai::RadioMessage> {
    static constexpr const char* value = "RadioMessage";
};
template <>
struct ConsoleValueIo<vd::ai::RadioMessage>
    : NamedValueIo<vd::ai::RadioMessage, &vd::ai::parseRadioMessage, &vd::ai::getRadioMessageName> {};

}  // namespace kesk::orn2

namespace kesk::vd::ai {

namespace radiocommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

orn2::ConsoleObjectList& list = aiConsoleObjects();

// One argument fades a level in ten seconds at gain 0.5, as the defaults below give.
struct RadioCommands {
    void subscribe(RadioMessage message, float time, float gain) { aiRadio->subscribeToMessage(message, time, gain); }
};
RadioCommands s_radioCommands;
RadioCommands* radioCommands() { return aiRadio ? &s_radioCommands : nullptr; }

// The active object's AI component, and the sides it keeps records for.
AIObject* activeObjectAIObject() {
    return aiObjectOf(orn2::world::objectManager ? orn2::world::objectManager->getActiveObject() : nullptr);
}
struct SideCommands {
    int32_t get() { return activeObjectAIObject()->getId(); }
    void set(int32_t side) {
        if (side < 0 || side >= AIObject::c_sideCount) {
            VD_LOG(orn2::c_DTWarning) << "AI::Object.aiSide " << side << " is outside the sides 0 to "
                           << AIObject::c_sideCount - 1;
            return;
        }
        activeObjectAIObject()->setSide(side);
    }
};
SideCommands s_sideCommands;
SideCommands* sideCommands() { return activeObjectAIObject() ? &s_sideCommands : nullptr; }

ConsoleCategory s_radio("AIRadio", orn2::c_fullAccess);
ConsoleMethod<&RadioCommands::subscribe> s_subscribeToMessage(list, "subscribeToMessage", &radioCommands,
                                                              AIRadio::c_defaultFadeTime,
                                                              AIRadio::c_defaultGain);

ConsoleCategory s_cheats("aiCheats", orn2::c_endUserAccess);
ConsoleMethod<&AIConsole::cheat> s_code(list, "code", &getCheatAIConsole);

ConsoleCategory s_object("Object", orn2::c_fullAccess);
ConsoleProperty<&SideCommands::get, &SideCommands::set> s_aiSide(list, "aiSide", &sideCommands);

}  // namespace
}  // namespace radiocommands

}  // namespace kesk::vd::ai
