// The spectator cameras of the players: the game's calls into them.
#include "Engine/World/FreeCamera.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// The cast gives null both for a player without a camera and for one whose camera is of another
// class, so each caller tests the pointer and does nothing then.
world::FreeCamera* freeCameraOf(VDPlayer& player) { return dynamic_cast<world::FreeCamera*>(player.getFreeCamera()); }

}  // namespace

void GameServer::spectatorInput(VDPlayer& player, const PlayerInput& input, float tickTime) {
    if (world::FreeCamera* camera = freeCameraOf(player))
        camera->handlePlayerInput(&player, input.m_values, c_playerInputCount, input.m_presentMask, tickTime);
}

// The tick time stays unused, since updateAutoFollow takes none.
void GameServer::updateSpectatorCamera(VDPlayer& player, float) {
    if (world::FreeCamera* camera = freeCameraOf(player)) camera->updateAutoFollow();
}

}  // namespace kesk::vd
