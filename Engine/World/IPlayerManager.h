#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IPlayer;

constexpr uint32_t IID_IPlayerManager = 50035;
constexpr uint32_t CID_PlayerManager = 50036;

using PlayerList = std::list<IPlayer*>;
using PlayerClassList = std::vector<std::pair<uint32_t, std::string>>;

// What the console commands ask of the player manager.
class IPlayerManager : public IBase {
public:
    // A new player of the first registered class, in increasing class id, whose name begins with `className`
    // (letter case ignored); null when none does.
    virtual IPlayer* createPlayer(const std::string& className, const std::string& playerName, int32_t id) = 0;
    virtual IPlayer* findPlayerByName(const std::string& name) = 0;
    virtual PlayerList& getPlayers() = 0;
    // Appends every registered player class in increasing class id.
    virtual void listPlayerClasses(PlayerClassList& classes) = 0;
    virtual IPlayer* getActivePlayer() = 0;
    virtual void setActivePlayer(IPlayer* player) = 0;
    // Every player writes its script lines into the file; false when it does not open or a player fails.
    virtual bool saveAll(const std::string& fileName) = 0;

protected:
    ~IPlayerManager() override = default;
};

// The "PlayerManager" singleton; null while none exists.
extern IPlayerManager* playerManager;

}  // namespace kesk::orn2::world
