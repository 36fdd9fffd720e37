/*
 * Players are indexed here several ways at once, as raw pointers: a plain list, a sorted list, a
 * bucketed name table, and maps keyed by id, one of them for detached players. The inline
 * accessors read these members directly, so callers see the manager's own state and not a
 * snapshot. The local and the active player are separate pointers, and setting one leaves the
 * other alone. Player classes are kept as id and name pairs, through which players can be created
 * by either.
 */
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/World/IPlayerManager.h"

namespace kesk::orn2::world {

constexpr const char* c_playerManagerClassName = "kesk.orn2.world.PlayerManager.Standard";

class PlayerManager : public IPlayerManager {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr uint32_t c_nameBuckets = 3011;

    PlayerManager();

    IBase* queryInterface(uint32_t interfaceId) override;

    void addPlayer(IPlayer* player) override;
    void removePlayer(IPlayer* player) override;
    IPlayer* findPlayerByName(const std::string& name) override;
    IPlayer* getPlayer(int32_t id) override;
    IPlayer* getNextPlayer(int32_t id) override;
    IPlayer* getLocalPlayer() override { return m_localPlayer; }
    // The pointer is stored as it comes: no reference is taken and no check is made that the
    // player is in the list.
    void setLocalPlayer(IPlayer* player) override { m_localPlayer = player; }
    // Whatever getPlayer answers replaces the former local player, so an id it answers null for
    // clears it.
    void setLocalPlayerById(int32_t id) override { m_localPlayer = getPlayer(id); }
    // This is the live vector, so iterators into it do not survive a change to the list.
    const std::vector<IPlayer*>& getPlayers() override { return m_players; }
    const std::vector<IPlayer*>& getSortedPlayers() override;
    void deliverToPlayers(int32_t value, int32_t key, int32_t argument) override;
    void registerPlayerClass(uint32_t classId, const std::string& name) override;
    void getPlayerClasses(std::vector<std::pair<uint32_t, std::string>>& classes) override;
    std::string getPlayerClassName(uint32_t classId) override;
    IPlayer* createPlayerOfClass(uint32_t classId, const std::string& name, int32_t id) override;
    IPlayer* createPlayer(const std::string& className, const std::string& name, int32_t id) override;
    bool saveAll(const std::string& fileName) override;
    IPlayer* getActivePlayer() override { return m_activePlayer; }
    void setActivePlayer(IPlayer* player) override { m_activePlayer = player; }
    int32_t getPlayerCount() override { return static_cast<int32_t>(m_players.size()); }
    int32_t countPlayersOfTeam(int32_t team) override;
    int32_t chooseTeam(float ratio1, float ratio2) override;
    bool detachPlayer(int32_t id) override;
    bool reattachPlayer(int32_t id) override;
    bool renamePlayer(IPlayer* player, const std::string& newName) override;
    int32_t countHumanPlayers() override;
    int32_t countHumanPlayersOfTeam(int32_t team) override;
    int32_t countConnectedHumans() override;
    int32_t countConnectedHumansOfTeam(int32_t team) override;

protected:
    ~PlayerManager() override;

private:
    // A link in a bucket's chain that owns the rest of the chain. To take one out, move its next
    // into the pointer that held it; a plain reset would destroy every entry behind it.
    struct NameEntry {
        std::unique_ptr<NameEntry> next;
        std::string name;
        IPlayer* player;
    };
    // One player's sort keys, taken once per rebuild.
    struct SortKey {
        int32_t score;
        int32_t kills;
        int32_t deaths;
        double connectionTime;
        uint32_t listIndex;
        IPlayer* player;
    };

    // Answers the owning head itself, so that a caller can relink the chain through it.
    std::unique_ptr<NameEntry>& bucketOf(const std::string& name);
    NameEntry* findName(const std::string& name);
    void addName(const std::string& name, IPlayer* player);
    // Takes out the entry of the name only when it is this player's.
    bool removeName(const std::string& name, IPlayer* player);
    bool isConnectedHuman(IPlayer* player);

    IPlayer* m_activePlayer = nullptr;
    std::vector<IPlayer*> m_players;
    std::vector<IPlayer*> m_sortedPlayers;
    std::vector<SortKey> m_sortKeys;
    // Held through a pointer to keep the manager small: with 8-byte pointers the array takes 3011
    // * 8 = 24088 bytes.
    std::unique_ptr<std::array<std::unique_ptr<NameEntry>, c_nameBuckets>> m_names;
    std::map<uint32_t, std::string> m_playerClasses;
    std::map<int32_t, IPlayer*> m_playersById;
    std::map<int32_t, IPlayer*> m_detachedPlayers;
    IPlayer* m_localPlayer = nullptr;
};

}  // namespace kesk::orn2::world
