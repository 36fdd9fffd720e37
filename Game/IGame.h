#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Game/GamePlayMode.h"

namespace kesk::vd {

struct ChatRecord;
struct PlayerInput;
class VDPlayer;

constexpr uint32_t IID_IGame = 120000;

// The running game as the rest of the server reaches it through the global game pointer: the round's status and
// mode, the players' input, the combat area, remote admin, the bot names and the round limits.
class IGame : public orn2::IBase {
public:
    virtual bool init() = 0;
    virtual bool loadLevel() = 0;
    virtual bool detachPlayersFromVehicles() = 0;
    virtual bool shutdown() = 0;
    virtual void update(int32_t dueTicks, float tickLength) = 0;
    virtual void addPlayerInput(int32_t playerId, const PlayerInput& input) = 0;
    virtual void setTeamSkin(int32_t team, const std::string& templateName) = 0;
    virtual const std::string& getTeamSkin(int32_t team) const = 0;
    virtual int32_t getGameStatus() const = 0;
    virtual void setGameStatus(int32_t status) = 0;
    virtual const std::string& getGameLevelPath() const = 0;
    virtual void setGamePlayMode(GamePlayMode mode) = 0;
    virtual GamePlayMode getGamePlayMode() const = 0;
    virtual int32_t getInputTick() const = 0;
    virtual void setMaxTimeOutsideCombatArea(uint8_t seconds) = 0;
    virtual uint8_t getMaxTimeOutsideCombatArea() const = 0;
    virtual void setAiLevel(bool on) = 0;
    virtual bool isAiLevel() const = 0;
    virtual void setUseActiveCombatArea(bool on) = 0;
    virtual bool getUseActiveCombatArea() const = 0;
    virtual void setActiveCombatArea(float minX, float minZ, float maxX, float maxZ) = 0;
    virtual void getActiveCombatArea(float& minX, float& minZ, float& maxX, float& maxZ) const = 0;
    virtual float getMaxNameTagDistance() const = 0;
    virtual float getMaxNameTagDistanceScope() const = 0;
    virtual bool enableRemoteAdmin(const std::string& password) = 0;
    virtual void disableRemoteAdmin() = 0;
    virtual const std::string& getRemoteAdminPassword() const = 0;
    virtual bool isRemoteAdminEnabled() const = 0;
    virtual std::string listMaps() const = 0;
    virtual void addFirstNameOnTeam(int32_t team, const std::string& name) = 0;
    virtual void addSecondNameOnTeam(int32_t team, const std::string& name) = 0;
    virtual void setRandomNames(bool on) = 0;
    virtual bool getRandomNames() const = 0;
    virtual uint32_t getNumberOfTickets(int32_t team) const = 0;
    virtual uint32_t getMinNrOfPlayers() const = 0;
    virtual bool isMinNrOfPlayersReached() const = 0;
    virtual void setMaxNrOfPlayers(int32_t count) = 0;
    virtual int32_t getMaxNrOfPlayers() const = 0;
    virtual void setTimeLimit(uint32_t seconds) = 0;
    virtual uint32_t getTimeLimit() const = 0;
    virtual void setReconnectPassword(const std::string& password) = 0;
    virtual std::string getReconnectPassword() const = 0;
    // One chat line a client's chat channel has put together, to go to its listeners.
    virtual void handleChatMessage(const ChatRecord& record) = 0;
    virtual void setKit(int32_t team, int32_t kitType, const std::string& templateName) = 0;
    // A player gets into the player-control object at or above `vehicle` (`isDefault`: it becomes the player's own
    // object, its soldier or its camera), or out of what it controls; a fake move is part of a larger one. False
    // when refused.
    virtual bool enterVehicle(VDPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake) = 0;
    virtual bool exitVehicle(VDPlayer* player, bool isFake) = 0;

protected:
    ~IGame() override = default;
};

}  // namespace kesk::vd
