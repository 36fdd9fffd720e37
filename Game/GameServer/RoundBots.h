#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {

// What the round flow asks of the AI about its bots. This one is the AI that has none: no bot may be added, none
// is placed, and a restarted map has nothing of it to reset. The AI's own answers replace it through
// `GameServer::setRoundBots`.
class RoundBots {
public:
    virtual ~RoundBots() = default;
    // The most bots the AI settings allow, and how many the bot manager has.
    virtual int32_t getMaxBotCount() { return 0; }
    virtual int32_t getBotCount() { return 0; }
    // Places a bot of the team from the level's bot placements; false when there is none to place.
    virtual bool spawnBot(int32_t /*team*/) { return false; }
    // Hands a new unspawned bot player to the AI.
    virtual void addBotForPlayer(orn2::world::IPlayer* /*player*/, int32_t /*team*/, const std::string& /*name*/) {}
    virtual void onRestartMap() {}
};

}  // namespace kesk::vd
