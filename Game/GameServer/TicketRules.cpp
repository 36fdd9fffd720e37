// The tickets while a round is being played.
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

void GameServer::updateTicketRules(float) {}

}  // namespace kesk::vd
