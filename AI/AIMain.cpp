#include "AI/AIMain.h"

#include <algorithm>

namespace kesk::vd::ai {

using orn2::world::IPlayer;

AIMain::AIMain() {
    // Only one AI runs the process's bots.
    if (!orn2::world::aiMain) orn2::world::aiMain = this;
}

AIMain::~AIMain() {
    if (orn2::world::aiMain == this) orn2::world::aiMain = nullptr;
}

void AIMain::advanceTime(float tickTime) {
    m_gameTime += tickTime;
    m_frameTime = tickTime;
}

void AIMain::addPlayer(IPlayer* player) {
    if (player && std::find(m_players.begin(), m_players.end(), player) == m_players.end())
        m_players.push_back(player);
}

void AIMain::removePlayer(IPlayer* player) {
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

}  // namespace kesk::vd::ai
