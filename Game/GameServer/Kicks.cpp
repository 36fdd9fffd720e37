// Kicks: queued by admins, votes and the team-kill rules, carried out once per simulation step.
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

void GameServer::kickPlayer(int32_t) {}

void GameServer::processKicks() {}

}  // namespace kesk::vd
