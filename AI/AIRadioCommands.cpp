// The "AIRadio" command: the scripts choose the radio messages the bots react to. "AIRadio.subscribeToMessage" is
// found only once a maximum bot count has built the radio.
#include "AI/AIRadio.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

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

orn2::ConsoleObjectList& list = aiCommandGroup(ACGRadio);

// One argument fades a level in ten seconds at gain 0.5, as the defaults below give.
struct RadioCommands {
    void subscribe(RadioMessage message, float time, float gain) { aiRadio->subscribeToMessage(message, time, gain); }
};
RadioCommands s_radioCommands;
RadioCommands* radioCommands() { return aiRadio ? &s_radioCommands : nullptr; }

ConsoleCategory s_radio("AIRadio", orn2::c_fullAccess);
ConsoleMethod<&RadioCommands::subscribe> s_subscribeToMessage(list, "subscribeToMessage", &radioCommands,
                                                              AIRadio::c_defaultFadeTime,
                                                              AIRadio::c_defaultGain);

}  // namespace
}  // namespace radiocommands

}  // namespace kesk::vd::ai
