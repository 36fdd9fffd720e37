// The "aiCheats" command: the developer-mode codes reach the AI console. "aiCheats.code" is found only on an AI
// level outside the cooperative mode and, alone of the AI's commands, runs for end users.
#include "AI/AIConsole.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"

namespace kesk::vd::ai {

namespace cheatscommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;

orn2::ConsoleObjectList& list = aiCommandGroup(ACGCheats);

ConsoleCategory s_cheats("aiCheats", orn2::c_endUserAccess);
ConsoleMethod<&AIConsole::cheat> s_code(list, "code", &getCheatAIConsole);

}  // namespace
}  // namespace cheatscommands

}  // namespace kesk::vd::ai
