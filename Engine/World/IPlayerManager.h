#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IPlayer;

constexpr uint32_t IID_IPlayerManager = 50035;
constexpr uint32_t CID_PlayerManager = 50036;

// The registry of every player of the server: in the order added, by id and by name without regard to case.
// It holds no references: whoever made a player owns it.
class IPlayerManager : public IBase {
public:
    virtual void addPlayer(IPlayer* player) = 0;
    virtual void removePlayer(IPlayer* player) = 0;
    virtual IPlayer* findPlayerByName(const std::string& name) = 0;
    virtual IPlayer* getPlayer(int32_t id) = 0;
    virtual IPlayer* getNextPlayer(int32_t id) = 0;
    virtual IPlayer* getLocalPlayer() = 0;
    virtual void setLocalPlayer(IPlayer* player) = 0;
    virtual void setLocalPlayerById(int32_t id) = 0;
    virtual const std::vector<IPlayer*>& getPlayers() = 0;
    virtual const std::vector<IPlayer*>& getSortedPlayers() = 0;
    virtual void deliverToPlayers(int32_t value, int32_t key, int32_t argument) = 0;
    virtual void registerPlayerClass(uint32_t classId, const std::string& name) = 0;
    virtual void getPlayerClasses(std::vector<std::pair<uint32_t, std::string>>& classes) = 0;
    virtual std::string getPlayerClassName(uint32_t classId) = 0;
    virtual IPlayer* createPlayerOfClass(uint32_t classId, const std::string& name, int32_t id) = 0;
    virtual IPlayer* createPlayer(const std::string& className, const std::string& name, int32_t id) = 0;
    virtual bool saveAll(const std::string& fileName) = 0;
    virtual IPlayer* getActivePlayer() = 0;
    virtual void setActivePlayer(IPlayer* player) = 0;
    virtual int32_t getPlayerCount() = 0;
    virtual int32_t countPlayersOfTeam(int32_t team) = 0;
    virtual int32_t chooseTeam(float ratio1, float ratio2) = 0;
    virtual bool detachPlayer(int32_t id) = 0;
    virtual bool reattachPlayer(int32_t id) = 0;
    virtual bool renamePlayer(IPlayer* player, const std::string& newName) = 0;
    virtual int32_t countHumanPlayers() = 0;
    virtual int32_t countHumanPlayersOfTeam(int32_t team) = 0;
    virtual int32_t countConnectedHumans() = 0;
    virtual int32_t countConnectedHumansOfTeam(int32_t team) = 0;

protected:
    ~IPlayerManager() override = default;
};

// The "PlayerManager" singleton.
extern IPlayerManager* playerManager;

// A copy of the singleton's players, empty while there is none; safe to walk while players come and go.
inline std::vector<IPlayer*> listPlayers() {
    return playerManager ? playerManager->getPlayers() : std::vector<IPlayer*>();
}

}  // namespace kesk::orn2::world
