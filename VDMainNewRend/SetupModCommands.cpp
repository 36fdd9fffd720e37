/*
 * Lets scripts describe a mod by giving console names to methods of the set-up. The objects are
 * statics that are handed one shared list as they are constructed, and registerSetupModCommands
 * later passes that list to the console registry in one call. They are given the function
 * currentSetup instead of a pointer, because the set-up does not exist yet when they are built.
 */
#include "VDMainNewRend/SetupModCommands.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// A local static is built on first use, so the list exists before the first object that needs it.
orn2::ConsoleObjectList& setupModCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerSetupModCommands() { return orn2::consoleRegistry.registerConsoleObjects(setupModCommands()); }

namespace setupmodcommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

// Active while the set-up exists.
Setup* currentSetup() { return setup; }

// Stands above the objects because statics in one file initialise from top to bottom.
orn2::ConsoleObjectList& list = setupModCommands();

ConsoleCategory s_game("Game", orn2::c_fullAccess);
ConsoleMethod<&Setup::addModPath> s_addModPath(list, "addModPath", &currentSetup);
ConsoleProperty<&Setup::getCustomGameName, &Setup::setCustomGameName> s_customGameName(list, "customGameName",
                                                                                       &currentSetup);
ConsoleProperty<&Setup::getCustomGameVersion, &Setup::setCustomGameVersion> s_customGameVersion(
    list, "customGameVersion", &currentSetup);
ConsoleProperty<&Setup::getCustomGameUrl, &Setup::setCustomGameUrl> s_customGameUrl(list, "customGameUrl",
                                                                                    &currentSetup);
ConsoleProperty<&Setup::getCustomGameInfo, &Setup::setCustomGameInfo> s_customGameInfo(list, "customGameInfo",
                                                                                       &currentSetup);
ConsoleMethod<&Setup::addModServerInfoIcon> s_addModServerInfoIcon(list, "addModServerInfoIcon", &currentSetup);
ConsoleMethod<&Setup::addLanguageRunTimeDirectory> s_addLanguageRunTimeDirectory(list, "addLanguageRunTimeDirectory",
                                                                                 &currentSetup);

}  // namespace
}  // namespace setupmodcommands

}  // namespace kesk::vd
