// The spectator cameras of the players: what the free camera asks of the game, and the game's calls into it.
#include "Engine/World/FreeCamera.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// The cast gives null both for a player without a camera and for a camera of another class, so
// callers have one pointer to test.
world::FreeCamera* freeCameraOf(VDPlayer& player) { return dynamic_cast<world::FreeCamera*>(player.getFreeCamera()); }

}  // namespace

bool GameServer::FreeCameraView::isNetworked() { return true; }

int32_t GameServer::FreeCameraView::getGameStatus() { return m_server.getGameStatus(); }

// With no owner to ask, the answer is type 1.
int32_t GameServer::FreeCameraView::getDeathCameraType() {
    return m_server.m_owner ? m_server.m_owner->getDeathCameraType() : 1;
}

Vec3 GameServer::FreeCameraView::getBeforeSpawnCameraPosition(int32_t team) {
    return m_server.m_owner ? m_server.m_owner->getBeforeSpawnCameraPosition(team) : Vec3();
}

// Null covers two cases: a player that is not a VDPlayer, and a VDPlayer without a free camera.
world::FreeCamera* GameServer::FreeCameraView::getFreeCamera(world::IPlayer* player) {
    VDPlayer* own = toVDPlayer(player);
    return own ? freeCameraOf(*own) : nullptr;
}

// Without a free camera the input is dropped. Otherwise the camera gets the whole value array
// together with the mask of which entries are present.
void GameServer::spectatorInput(VDPlayer& player, const PlayerInput& input, float tickTime) {
    if (world::FreeCamera* camera = freeCameraOf(player))
        camera->handlePlayerInput(&player, input.m_values, c_playerInputCount, input.m_presentMask, tickTime);
}

void GameServer::updateSpectatorCamera(VDPlayer& player, float) {
    if (world::FreeCamera* camera = freeCameraOf(player)) camera->updateAutoFollow();
}

}  // namespace kesk::vd
