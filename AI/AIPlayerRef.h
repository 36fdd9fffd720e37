#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Mat4.h"

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {
class IAIGame;
struct PlayerInput;
}

namespace kesk::vd::ai {

class AIObject;
class Weapon;

// The game as the bots reach it, asked of the running game; null when the game answers no such interface or there
// is none.
IAIGame* aiGame();

// A bot's hold on its game player: what the bot reads of the player and the controls it gives it. The bot owns the
// reference, the game the player; the reference adds no count, and an empty one answers neutral values and
// changes nothing.
class AIPlayerRef {
public:
    explicit AIPlayerRef(orn2::world::IPlayer* player = nullptr) : m_player(player) {}

    // Null empties the reference.
    void setPlayer(orn2::world::IPlayer* player) { m_player = player; }
    orn2::world::IPlayer* getPlayer() const { return m_player; }

    std::string getName() const;
    void setName(const std::string& name);
    // -1 without a player.
    int32_t getPlayerId() const;
    int32_t getVehicleInputId() const;
    // The AI object of what the player controls (its soldier or a vehicle); null when that has none.
    AIObject* getVehicleAIObject() const;
    bool isAlive() const;
    void setTeam(uint32_t team);
    int32_t getSpawnGroup() const;
    void setSpawnGroup(int32_t group);
    int32_t getKit() const;
    void setKit(int32_t kit);
    // How far the bot's sensing sees; set from the AI settings when the bot is added.
    void setViewDistance(float distance) { m_viewDistance = distance; }
    float getViewDistance() const { return m_viewDistance; }
    // The transform of the player's view object (third row forward, last row the eye); the identity without one.
    const orn2::Mat4& getViewMatrix() const;
    // The player's 16-bit count of the weapon's shots; 0 without a player or a weapon.
    uint16_t getFireCounter(const Weapon* weapon) const;

    // The record, packed, goes to the end of the player's actions for the game to apply.
    void submitInput(const PlayerInput& input);
    // The game drops the player; the reference is empty afterwards.
    void removeFromGame();

private:
    orn2::world::IPlayer* m_player;
    float m_viewDistance = 0.0f;
};

}  // namespace kesk::vd::ai
