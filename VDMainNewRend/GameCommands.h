#pragma once
#include <cstdint>
#include <string>

#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd {

// The debug, in-game, player, bot, object, replication and client-side commands of the main game module, group by
// group in the order of the module's table. Most reach an operation of the game server, the set-up or the network
// manager; the client-side ones only keep their values, which nothing on a dedicated server reads. The main game
// module's init registers them.
orn2::ConsoleObjectList& gameCommands();
bool registerGameCommands();

// Process-wide switches that only these commands set: the frustum grid ("Debug.useFrustumGrid"), the console file
// cache ("Game.enableConFileCache") and the automatic ping adjustment of a machine's own player
// ("Game.useAutoPingAdjust"); nothing on a dedicated server reads them.
extern bool useFrustumGrid;
extern bool enableConFileCache;
extern bool useAutoPingAdjust;

// "Debug.speak": the hand sign of the soldier of player 255, only while the machine has players of its own (a
// dedicated server has none, so nothing happens there); the second text is not used.
void debugSpeak(int32_t sign, const std::string& text, const std::string& secondText);

}  // namespace kesk::vd
