#pragma once

namespace kesk::orn2::world {

class IPlayer;

// What of the AI keeps players in lists of its own beyond the AI main object's life: the game tells it of each
// player it removes, so no list holds a player that is gone.
class IAIPlayerWatch {
public:
    virtual void forgetPlayer(IPlayer* player) = 0;

protected:
    ~IAIPlayerWatch() = default;
};

// Set while such a list exists.
inline IAIPlayerWatch* aiPlayerWatch = nullptr;

}  // namespace kesk::orn2::world
