// The players' upkeep while a round is being played.
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

void GameServer::updatePlayerUpkeep(float) {}

}  // namespace kesk::vd
