/*
 * Connects the player classes to the class list, the player manager and the console.
 */
#include "Engine/World/PlayerModule.h"

#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Player.h"
#include "Engine/World/PlayerManager.h"

namespace kesk::orn2::world {

void PlayerModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_PlayerManager, c_playerManagerClassName, createObject<PlayerManager>});
    classes.push_back({CID_Player, c_playerClassName, createObject<Player>});
}

bool PlayerModule::init() {
    // Without a manager only the class name goes unregistered; the commands are still added and
    // init still succeeds.
    if (playerManager) playerManager->registerPlayerClass(CID_Player, "Player");
    consoleRegistry.registerConsoleObjects(playerConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
