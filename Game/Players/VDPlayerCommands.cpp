/*
 * Exposes fields of the active player to the console. The console objects below are built at
 * static initialisation around one shared list, and registerVDPlayerCommands hands that list to
 * the console registry. They are given activePlayer as a function instead of a player pointer,
 * because no player exists yet when they are built.
 */
#include "Game/Players/VDPlayerCommands.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

// A function-local static is built on the first call, so the list exists before the objects below
// use it, whatever order the translation units are initialised in.
orn2::ConsoleObjectList& vdPlayerCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerVDPlayerCommands() { return orn2::consoleRegistry.registerConsoleObjects(vdPlayerCommands()); }

namespace vdplayercommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

// Fields are read and written as they are: no spawn, kill, event or score comes of it.
VDPlayer* activePlayer() {
    return orn2::world::playerManager ? toVDPlayer(orn2::world::playerManager->getActivePlayer()) : nullptr;
}

orn2::ConsoleObjectList& list = vdPlayerCommands();

ConsoleCategory s_player("Player", orn2::c_fullAccess);
ConsoleProperty<&VDPlayer::isAlive, &VDPlayer::setAlive> s_isAlive(list, "isAlive", &activePlayer);
ConsoleProperty<&VDPlayer::getTeam, &VDPlayer::setTeam> s_team(list, "team", &activePlayer);
ConsoleProperty<&VDPlayer::getSpawnGroup, &VDPlayer::setSpawnGroup> s_spawnGroup(list, "spawnGroup", &activePlayer);
ConsoleProperty<&VDPlayer::getKit, &VDPlayer::setKit> s_kit(list, "kit", &activePlayer);
ConsoleProperty<&VDPlayer::getVehicleHp, &VDPlayer::setVehicleHp> s_vehicleHp(list, "vehicleHp", &activePlayer);
ConsoleMethod<&VDPlayer::debugStats> s_debugStats(list, "debugStats", &activePlayer);

}  // namespace
}  // namespace vdplayercommands

}  // namespace kesk::vd
