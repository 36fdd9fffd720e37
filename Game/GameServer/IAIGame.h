#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {

class VDPlayer;

constexpr uint32_t IID_IAIGame = 120010;

// The game as the bots reach it: the operations the AI asks of the running game server, answered through
// `queryInterface` on the global game. The AI's damage goes through the world's damage road like any other.
class IAIGame : public orn2::IBase {
public:
    // A bot's player gets into the player-control object at or above `vehicle`, or out of what it controls.
    virtual bool enterVehicle(VDPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake) = 0;
    virtual bool exitVehicle(VDPlayer* player, bool isFake) = 0;
    // The player of that id dies; false when there is none.
    virtual bool killPlayer(int32_t playerId) = 0;
    // Takes the player out of the game and deletes it; false for null.
    virtual bool destroyPlayer(orn2::world::IPlayer* player) = 0;
    // A bot name of the team's lists that no player has (`isTaken`).
    virtual std::string getRandomNameForTeam(int32_t team,
                                             const std::function<bool(const std::string&)>& isTaken) const = 0;
    // The folder of the level being played, ending in a separator; empty without one.
    virtual const std::string& getGameLevelPath() const = 0;

protected:
    ~IAIGame() override = default;
};

}  // namespace kesk::vd
