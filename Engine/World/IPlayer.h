#pragma once
#include <cstdint>
#include <string>

#include "Engine/Object/IObjectTemplate.h"
#include "Engine/Object/ScoreManagerTypes.h"

namespace kesk::vd {
struct PlayerInput;
}
namespace kesk::orn2 {
class RenderView;
}

namespace kesk::orn2::world {

class ICameraObject;
class IObject;

constexpr uint32_t IID_IPlayer = 50150;

// A player flag: the bits that must be set and the bits that must be clear.
struct PlayerFlag {
    uint32_t set;
    uint32_t clear;
};

constexpr PlayerFlag playerFlagAi{1u << 0, 0};
constexpr PlayerFlag playerFlagNetwork{1u << 1, 0};
constexpr PlayerFlag playerFlagUnused{1u << 2, 0};

// What the game's player adds that the world's rules read and change: its team, whether it is in play, its round
// and total statistics, and its connection. The engine's own player has none.
class IPlayerGameState {
public:
    virtual int32_t getTeam() const = 0;
    virtual bool isAlive() const = 0;
    virtual ScoreCounters& getRoundStats() = 0;
    virtual ScoreCounters& getTotalStats() = 0;
    virtual bool isConnected() const = 0;
    // Seconds of the system clock when the connection came up; -1 before.
    virtual double getConnectionTime() const = 0;
    // Carries an enemy flag; team-mates and carriers are always in a client's scope.
    virtual bool isFlagCarrier() const { return false; }
    // Set while the player carries a flag, by the flag itself; a player without the mark ignores it.
    virtual void setFlagCarrier(bool) {}
    // The view ghost scoping measures against; null for a player without one.
    virtual RenderView* getRenderView() { return nullptr; }

protected:
    ~IPlayerGameState() = default;
};

// Every player of the server, human or bot.
class IPlayer : public IPersist {
public:
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
    // The word becomes (word | set) & ~clear; answers the new word.
    virtual uint32_t setFlags(const PlayerFlag& flag) = 0;
    virtual bool hasFlags(const PlayerFlag& flag) const = 0;
    virtual void deliver(int32_t value, int32_t argument) = 0;
    virtual int32_t getDeliveryKey() const = 0;
    virtual void setDeliveryKey(int32_t key) = 0;
    virtual void handleInput(const vd::PlayerInput& input) = 0;
    virtual IObject* getDefaultVehicle() = 0;
    virtual IObject* getVehicle() = 0;
    // The camera of what the player controls, null while it controls nothing with a camera.
    virtual ICameraObject* getCamera() { return nullptr; }
    virtual bool setVehicle(IObject* object, int32_t inputId) = 0;
    virtual int32_t getVehicleInputId() const = 0;
    virtual int32_t getId() const = 0;
    virtual void setId(int32_t id) = 0;
    virtual void setNetwork(bool) {}
    virtual bool isNetwork() const { return false; }
    virtual void setAi(bool) {}
    virtual bool isAi() const { return false; }
    // Milliseconds; 0 for a player without a connection.
    virtual int32_t getPing() const { return 0; }
    // Null for a player that is not the game's.
    virtual IPlayerGameState* getGameState() { return nullptr; }

protected:
    ~IPlayer() override = default;
};

// Players without game state count as team 0 with zero statistics.
inline int32_t teamOf(IPlayer* player) {
    IPlayerGameState* state = player ? player->getGameState() : nullptr;
    return state ? state->getTeam() : 0;
}

}  // namespace kesk::orn2::world
