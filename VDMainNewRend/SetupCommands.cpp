/*
 * Binds console names in the "Game" category to methods of the set-up, split between end-user and
 * full access. Static construction hands the shared list to each command, and a later call to
 * registerSetupFrameCommands passes that list to the console registry.
 */
#include "VDMainNewRend/SetupCommands.h"

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// The function-local static is built on first call, so the list already exists when the static
// command objects below receive it, whatever order translation units are initialised in.
orn2::ConsoleObjectList& setupFrameCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerSetupFrameCommands() { return orn2::consoleRegistry.registerConsoleObjects(setupFrameCommands()); }

namespace setupcommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

// Every command here is active while the set-up exists.
Setup* currentSetup() { return setup; }

// The restart as the console calls it: no extra options and the current mod.
class RestartCommand {
public:
    static RestartCommand* active() {
        static RestartCommand command;
        // Null without a set-up, because restartVd2740exe dereferences `setup` unchecked.
        return setup ? &command : nullptr;
    }
    void restartVd2740exe() {
        std::string modName;
        setup->restartExecutable(std::string(), modName);
    }
};

orn2::ConsoleObjectList& list = setupFrameCommands();

ConsoleCategory s_gameEndUser("Game", orn2::c_endUserAccess);
ConsoleMethod<&Setup::showPorts> s_showPorts(list, "showPorts", &currentSetup);

ConsoleCategory s_gameFull("Game", orn2::c_fullAccess);
ConsoleMethod<&RestartCommand::restartVd2740exe> s_restartVd2740exe(list, "restartVd2740exe", &RestartCommand::active);
ConsoleProperty<&Setup::isExitAtRestart, &Setup::setExitAtRestart> s_exitAtRestart(list, "exitAtRestart",
                                                                                   &currentSetup);

}  // namespace
}  // namespace setupcommands

}  // namespace kesk::vd
