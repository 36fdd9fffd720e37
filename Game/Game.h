#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Game/GameServer/IGameServerOwner.h"
#include "Game/IGame.h"
#include "Game/PlayerActions/PlayerInput.h"

namespace kesk::orn2::world {
class IObjectTemplate;
}  // namespace kesk::orn2::world

namespace kesk::vd {

// What every running game has: the players' raw input, the team skins and kits, the round status and mode, the
// combat area, remote admin, the bot names, the ticket counts and the vote counters. The dedicated server's game
// server derives from it and answers the reference counting and interfaces.
class Game : public IGame {
public:
    // Whoever created the game hears of its changes here; not owned, null while nobody listens.
    void setOwner(IGameServerOwner* owner) { m_owner = owner; }
    IGameServerOwner* getOwner() const { return m_owner; }

    // The owner's admin settings are read here.
    bool init() override;
    bool loadLevel() override { return true; }
    // Runs the scripts that build the level at `levelPath` (ending in a separator) in their fixed order; the
    // game-mode script gets `argument` as its first argument. A level without "Init.con" is reported and not
    // loaded.
    bool loadLevel(const std::string& levelPath, const std::string& gameModeScript, const std::string& argument);
    void runObjectScripts(const std::string& folder);
    // Creates and kills the team skins' objects and pre-caches the kits and spawned templates.
    void preCacheLevelObjects();
    // Writes the level's "PreCache.con": a script that creates and deletes one object of each replicated
    // template. False when the file cannot be opened or written whole.
    bool writePrecache();
    double getLevelLoadStartTime() const { return m_levelLoadStartTime; }
    void setLevelLoadStartTime(double time) { m_levelLoadStartTime = time; }
    // The object manager's cullers, then the collision pass over every root body.
    void updateCollisions(float dt);
    // The portals follow their objects only while the AI, which reads them, is set up.
    void updatePortals(float dt);
    // Every player lets go of what it controls, without leaving it; true.
    bool detachPlayersFromVehicles() override;
    bool shutdown() override { return true; }

    // Kept only for a player whose input list exists; any other input is dropped.
    void addPlayerInput(int32_t playerId, const PlayerInput& input) override;
    // Opens an empty input list for the player.
    void addPlayerInputList(int32_t playerId) { m_playerInputs[playerId]; }
    std::map<int32_t, std::list<PlayerInput>>& getPlayerInputs() { return m_playerInputs; }

    // The first name stored for a team stays for the life of the game.
    void setTeamSkin(int32_t team, const std::string& templateName) override;
    const std::string& getTeamSkin(int32_t team) const override;
    // The first template stored for a team's kit type stays for the life of the game.
    void setKit(int32_t team, int32_t kitType, const std::string& templateName) override;
    // Keyed by team x 256 + kit type.
    const std::map<int32_t, std::string>& getKitTemplates() const { return m_kitTemplates; }

    int32_t getGameStatus() const override { return m_gameStatus; }
    void setGameStatus(int32_t status) override { m_gameStatus = status; }
    void setGamePlayMode(GamePlayMode mode) override { m_gamePlayMode = mode; }
    GamePlayMode getGamePlayMode() const override { return m_gamePlayMode; }
    int32_t getInputTick() const override { return m_inputTick; }
    void setMaxTimeOutsideCombatArea(uint8_t seconds) override { m_maxTimeOutsideCombatArea = seconds; }
    uint8_t getMaxTimeOutsideCombatArea() const override { return m_maxTimeOutsideCombatArea; }
    void setAiLevel(bool on) override { m_aiLevel = on; }
    bool isAiLevel() const override { return m_aiLevel; }
    void setSpawnAtCameraPosition(bool on) { m_spawnAtCameraPosition = on; }
    bool getSpawnAtCameraPosition() const { return m_spawnAtCameraPosition; }
    // Lets a player's use button work also from its own free camera ("debug.setDebugFreeCameraEnter"); the
    // game server's button handling reads it.
    void setDebugFreeCameraEnter(bool on) { m_debugFreeCameraEnter = on; }
    bool getDebugFreeCameraEnter() const { return m_debugFreeCameraEnter; }
    void setUseActiveCombatArea(bool on) override { m_useActiveCombatArea = on; }
    bool getUseActiveCombatArea() const override { return m_useActiveCombatArea; }
    // Also switches the area on.
    void setActiveCombatArea(float minX, float minZ, float maxX, float maxZ) override;
    void getActiveCombatArea(float& minX, float& minZ, float& maxX, float& maxZ) const override;
    float getMaxNameTagDistance() const override { return m_maxNameTagDistance; }
    float getMaxNameTagDistanceScope() const override { return m_maxNameTagDistanceScope; }

    // Remote admin lets a player's client run console lines under this password. An empty password, or one of
    // more than 8 characters, is refused and changes nothing. The owner keeps a copy for the admin settings.
    bool enableRemoteAdmin(const std::string& password) override;
    void disableRemoteAdmin() override;
    const std::string& getRemoteAdminPassword() const override { return m_remoteAdminPassword; }
    bool isRemoteAdminEnabled() const override { return m_remoteAdminEnabled; }

    // One line per entry of the owner's map list, with the map votes it has; empty without an owner.
    std::string listMaps() const override;

    // Teams other than 1 and 2 are ignored.
    void addFirstNameOnTeam(int32_t team, const std::string& name) override;
    void addSecondNameOnTeam(int32_t team, const std::string& name) override;
    // A bot name of the team's first and second names that no player has (`isTaken`), else "Player" or
    // "Player2", "Player3" and so on.
    std::string getRandomNameForTeam(int32_t team, const std::function<bool(const std::string&)>& isTaken) const;
    void setRandomNames(bool on) override { m_randomNames = on; }
    bool getRandomNames() const override { return m_randomNames; }

    // 0 for a team other than 1 and 2, whose set does nothing.
    uint32_t getNumberOfTickets(int32_t team) const override;
    void setNumberOfTickets(int32_t team, uint32_t count);
    uint32_t getMinNrOfPlayers() const override { return m_minNrOfPlayers; }
    bool isMinNrOfPlayersReached() const override { return m_minNrOfPlayersReached; }
    void setMaxNrOfPlayers(int32_t count) override { m_maxNrOfPlayers = count; }
    int32_t getMaxNrOfPlayers() const override { return m_maxNrOfPlayers; }
    void setTimeLimit(uint32_t seconds) override { m_timeLimit = seconds; }
    uint32_t getTimeLimit() const override { return m_timeLimit; }
    void setReconnectPassword(const std::string& password) override { m_reconnectPassword = password; }
    std::string getReconnectPassword() const override { return m_reconnectPassword; }
    // A game without clients has nobody to pass a line to.
    void handleChatMessage(const ChatRecord&) override {}
    // Only a game that runs the rules moves players between vehicles.
    bool enterVehicle(VDPlayer*, orn2::IBase*, bool, bool) override { return false; }
    bool exitVehicle(VDPlayer*, bool) override { return false; }
    // The item's own pick-up or drop with the player and the carrier's item container; nothing for an item that is
    // none or a carrier that holds no items.
    void handlePickup(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) override;
    void handleDrop(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) override;
    void setPlayerSpawnGroup(VDPlayer* player, int32_t group) override;
    bool spawnTemplateName(int32_t playerId, const std::string& name) override;
    // The player's spawn through `performSpawn`; true when the player exists.
    bool spawnPlayer(int32_t playerId) override;
    // Whether the player exists; only the game server's rules kill.
    bool killPlayer(int32_t playerId) override;
    // Reported as a misuse; the game server spawns.
    bool performSpawn(VDPlayer* player) override;

    // An effect object of the template at the position with its up axis along the direction; null on a dedicated
    // server (which shows nothing), without a template, or when the template makes no object. A hit effect is
    // placed as any effect: its two strength values have no field to go to, the effect bundle's two parameters
    // being integers that nothing changes.
    orn2::world::IObject* createEffect(const orn2::Vec3& position, orn2::world::IObjectTemplate* effectTemplate,
                                       const orn2::Vec3& direction);
    orn2::world::IObject* createHitEffect(const orn2::Vec3& position, orn2::world::IObjectTemplate* effectTemplate,
                                          const orn2::Vec3& direction, float angleShare, float speed);
    // The byte sum of every template name, in the template manager's order, modulo 255: the client compares it
    // with its own.
    static uint8_t computeTemplateChecksum();

    // Votes by map-list index, by the kicked player's id and by the team-kicked player's id.
    std::array<uint8_t, 256>& getMapVotes() { return m_mapVotes; }
    std::array<uint8_t, 256>& getKickVotes() { return m_kickVotes; }
    std::array<uint8_t, 256>& getTeamKickVotes() { return m_teamKickVotes; }

    // Index of a team's names, tickets and rates; -1 for a team other than 1 and 2.
    static int32_t teamIndex(int32_t team) { return team == 1 || team == 2 ? team - 1 : -1; }

protected:
    Game() = default;
    ~Game() override = default;

    IGameServerOwner* m_owner = nullptr;
    double m_levelLoadStartTime = 0.0;
    GamePlayMode m_gamePlayMode = GPM_CTF;
    int32_t m_humanPlayerCount = 0;
    int32_t m_playerCount = 0;
    int32_t m_maxNrOfPlayers = 0;
    int32_t m_playersCreated = 0;
    std::map<int32_t, std::list<PlayerInput>> m_playerInputs;
    std::map<int32_t, std::string> m_teamSkins;
    std::map<int32_t, std::string> m_kitTemplates;
    int32_t m_gameStatus = 0;
    bool m_aiLevel = false;
    bool m_spawnAtCameraPosition = false;
    bool m_debugFreeCameraEnter = false;
    int32_t m_inputTick = 0;
    uint8_t m_maxTimeOutsideCombatArea = 0;
    bool m_useActiveCombatArea = false;
    float m_combatArea[4] = {};
    float m_maxNameTagDistance = 50.0f;
    float m_maxNameTagDistanceScope = 300.0f;
    std::string m_remoteAdminPassword;
    bool m_remoteAdminEnabled = false;
    // Index 0 is team 1.
    std::vector<std::string> m_firstNames[2];
    std::vector<std::string> m_secondNames[2];
    bool m_randomNames = false;
    uint32_t m_numberOfTickets[2] = {};
    uint32_t m_minNrOfPlayers = 2;
    bool m_minNrOfPlayersReached = false;
    uint32_t m_timeLimit = 0;
    std::string m_reconnectPassword;
    std::array<uint8_t, 256> m_mapVotes{};
    std::array<uint8_t, 256> m_kickVotes{};
    std::array<uint8_t, 256> m_teamKickVotes{};
};

// The game's version, "v1.6", and the name the server reports with it, "VD2740 v1.6".
std::string getVersionText();
std::string getVersionString();

}  // namespace kesk::vd
