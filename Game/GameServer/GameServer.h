#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Core/IBase.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/IGameServerOwner.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/GameServer/VoteSettings.h"

namespace kesk::orn2::io {
class INetServer;
}

namespace kesk::vd {

constexpr uint32_t IID_IGame = 120000;
constexpr uint32_t IID_IGameNetworked = 120001;
constexpr uint32_t CID_GameServer = 121002;
constexpr const char* c_gameServerClassName = "kesk.vd.gameServer";

// The dedicated server's game as far as the network start drives it: it keeps the settings it is given for the
// rounds to come and hosts on the network server. Rounds, players and levels are not part of it yet.
class GameServer : public IGameServer {
    VD_IMPLEMENT_REFCOUNT

public:
    GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    orn2::IBase* queryInterface(uint32_t interfaceId) override;
    // Whoever created the game hears of its changes here; not owned, null while nobody listens.
    void setOwner(IGameServerOwner* owner) { m_owner = owner; }

    // No round runs yet: the server waits before the round (status 3) until rounds exist. The owner's admin
    // settings are read here.
    bool init();
    // The frame's due simulation ticks (none is a valid count). No round runs and the network server answers
    // from its own thread, so there is nothing to update yet.
    virtual void update(int32_t dueTicks, float tickLength);
    // No player is admitted yet, so none sits in a vehicle.
    virtual void detachPlayersFromVehicles() {}
    // A message to all players; it reaches the owner, whose remote consoles show it.
    void sayAll(int32_t playerId, const std::string& text, int32_t a, int32_t b);
    // 1 playing, 2 round over, 3 waiting for players before the round, 4 paused, 5 restarting; 0 before init.
    int32_t getGameStatus() const { return m_gameStatus; }
    // No client receives the status yet: the server admits no players.
    void setGameStatus(int32_t status) { m_gameStatus = status; }

    // No ghost or map reset is sent yet, so an acknowledgement has nothing to complete.
    void onObjectCreated(int connectionId, int networkId) override;
    void onResetMapDelivered(int connectionId) override;

    // Creates the network server through the class manager and starts hosting; false when either fails.
    bool startServer(const std::string& address, int32_t port, const std::string& text, int32_t scriptMode);
    // Stops and drops the network server.
    virtual void shutdown();
    // The address text of the network server, empty while there is none.
    std::string getLocalAddress() const;
    bool isHosting() const { return m_netServer != nullptr; }
    orn2::io::INetServer* getNetServer() const { return m_netServer; }
    // The frame's traffic with the clients: what arrived, then the delivery results, then one packet each.
    // Nothing while not hosting.
    void updateNetwork();

    // The network server's ban lists. Every change is saved by the owner, whatever the list
    // answered; nothing happens without a network server. An empty time bans for good.
    void addAddressToBanList(const std::string& address, const std::string& time);
    void addKeyToBanList(const std::string& key, const std::string& time);
    void removeAddressFromBanList(const std::string& address);
    void removeKeyFromBanList(const std::string& key);
    void clearBanList();
    // The display lines, each ended by "\n"; empty without a network server.
    std::string listBannedAddresses() const;
    std::string listBannedKeys() const;

    void setRules(int32_t timeLimitSeconds, int32_t scoreLimit, int32_t value, int32_t maxPlayers);
    void setGameLevelPath(const std::string& path) { m_gameLevelPath = path; }
    // The owner clamps its own name-tag distances again.
    void setMaxNameTagDistance(float distance, float scope);
    void setNrOfRounds(int32_t rounds) { m_nrOfRounds = rounds; }
    void setTimeToNextWave(float seconds) { m_timeToNextWave = seconds; }
    void setSpawnDelay(float seconds) { m_spawnDelay = seconds; }
    void setSoldierFFRatio(float ratio) { m_soldierFFRatio = ratio; }
    void setVehicleFFRatio(float ratio) { m_vehicleFFRatio = ratio; }
    void setDelayBeforeStartingGame(float seconds) { m_delayBeforeStartingGame = seconds; }
    void setTicketRatio(float ratio) { m_ticketRatio = ratio; }
    void setObjectiveAttackerTicketsMod(float ratio) { m_objectiveAttackerTicketsMod = ratio; }
    void setReconnectPassword(const std::string& password) { m_reconnectPassword = password; }
    void setReconnectSlots(int32_t slots) { m_reconnectSlots = slots; }
    void setTeamRatio(float team1, float team2) {
        m_teamRatio1 = team1;
        m_teamRatio2 = team2;
    }
    void setGameModeScript(const std::string& fileName) { m_gameModeScript = fileName; }
    void setGamePlayMode(GamePlayMode mode) { m_gamePlayMode = mode; }
    // Reaches the network server, so it only takes effect once hosting has started.
    void setServerPassword(const std::string& password);
    void setReservedSlots(const std::string& password, int32_t count);
    void setBandwidthChokeLimit(int32_t limit) { m_bandwidthChokeLimit = limit; }
    void setMaxAllowedConnectionType(ConnectionType type) { m_maxAllowedConnectionType = type; }
    void setAllowNoseCam(bool on) { m_allowNoseCam = on; }
    void setExternalViews(bool on) { m_externalViews = on; }
    void setAutoBalanceTeam(bool on) { m_autoBalanceTeam = on; }
    void setKickBack(float value) { m_kickBack = value; }
    void setKickBackOnSplash(float value) { m_kickBackOnSplash = value; }
    void setSoldierFFRatioOnSplash(float ratio) { m_soldierFFRatioOnSplash = ratio; }
    void setVehicleFFRatioOnSplash(float ratio) { m_vehicleFFRatioOnSplash = ratio; }
    void setTKPunishMode(bool on) { m_tkPunishMode = on; }
    void setCrossHairCenterPoint(bool on) { m_crossHairCenterPoint = on; }
    // Remote admin lets a player's client send console lines under this password. A password of more than 8
    // characters is refused and changes nothing. The set-up keeps a copy for the admin settings.
    bool enableRemoteAdmin(const std::string& password);
    void disableRemoteAdmin();
    bool isRemoteAdminEnabled() const { return m_remoteAdminEnabled; }
    const std::string& getRemoteAdminPassword() const { return m_remoteAdminPassword; }
    // The vote settings. No vote can run yet (no player is admitted); they are kept and saved with the admin
    // settings at a level change. A kick-team setting is the one of both teams.
    void setEnableMapVote(bool on) { m_votes.enableMapVote = on; }
    void setEnableKickPlayerVote(bool on) { m_votes.enableKickPlayerVote = on; }
    void setEnableKickTeamPlayerVote(bool on) { m_votes.enableKickTeamPlayerVote = on; }
    void setVoteMapMajority(float share) { m_votes.voteMapMajority = share; }
    void setVoteKickPlayerMajority(float share) { m_votes.voteKickPlayerMajority = share; }
    void setVoteKickTeamPlayerMajority(float share) { m_votes.voteKickTeamPlayerMajority = share; }
    void setVotingTime(float seconds) { m_votes.votingTime = seconds; }

    int32_t getTimeLimit() const { return m_timeLimit; }
    int32_t getScoreLimit() const { return m_scoreLimit; }
    int32_t getMaxPlayers() const { return m_maxPlayers; }
    const std::string& getGameLevelPath() const { return m_gameLevelPath; }
    float getMaxNameTagDistance() const { return m_maxNameTagDistance; }
    float getMaxNameTagDistanceScope() const { return m_maxNameTagDistanceScope; }
    int32_t getNrOfRounds() const { return m_nrOfRounds; }
    float getTimeToNextWave() const { return m_timeToNextWave; }
    float getSpawnDelay() const { return m_spawnDelay; }
    float getSoldierFFRatio() const { return m_soldierFFRatio; }
    float getVehicleFFRatio() const { return m_vehicleFFRatio; }
    float getDelayBeforeStartingGame() const { return m_delayBeforeStartingGame; }
    float getTicketRatio() const { return m_ticketRatio; }
    float getObjectiveAttackerTicketsMod() const { return m_objectiveAttackerTicketsMod; }
    const std::string& getReconnectPassword() const { return m_reconnectPassword; }
    int32_t getReconnectSlots() const { return m_reconnectSlots; }
    float getTeamRatio1() const { return m_teamRatio1; }
    float getTeamRatio2() const { return m_teamRatio2; }
    const std::string& getGameModeScript() const { return m_gameModeScript; }
    GamePlayMode getGamePlayMode() const { return m_gamePlayMode; }
    int32_t getBandwidthChokeLimit() const { return m_bandwidthChokeLimit; }
    ConnectionType getMaxAllowedConnectionType() const { return m_maxAllowedConnectionType; }
    bool getAllowNoseCam() const { return m_allowNoseCam; }
    bool getExternalViews() const { return m_externalViews; }
    bool getAutoBalanceTeam() const { return m_autoBalanceTeam; }
    float getKickBack() const { return m_kickBack; }
    float getKickBackOnSplash() const { return m_kickBackOnSplash; }
    float getSoldierFFRatioOnSplash() const { return m_soldierFFRatioOnSplash; }
    float getVehicleFFRatioOnSplash() const { return m_vehicleFFRatioOnSplash; }
    bool getTKPunishMode() const { return m_tkPunishMode; }
    bool getCrossHairCenterPoint() const { return m_crossHairCenterPoint; }
    bool getEnableMapVote() const { return m_votes.enableMapVote; }
    bool getEnableKickPlayerVote() const { return m_votes.enableKickPlayerVote; }
    bool getEnableKickTeamPlayerVote() const { return m_votes.enableKickTeamPlayerVote; }
    float getVoteMapMajority() const { return m_votes.voteMapMajority; }
    float getVoteKickPlayerMajority() const { return m_votes.voteKickPlayerMajority; }
    float getVoteKickTeamPlayerMajority() const { return m_votes.voteKickTeamPlayerMajority; }
    float getVotingTime() const { return m_votes.votingTime; }
    const AdminVoteSettings& getVoteSettings() const { return m_votes; }

protected:
    ~GameServer() override;

private:
    // Runs the change on the network server, then has the lists saved; nothing without a network server.
    template <typename Change>
    void changeBanList(Change change);

    IGameServerOwner* m_owner = nullptr;
    orn2::io::INetServer* m_netServer = nullptr;
    std::unique_ptr<PacketPump> m_packetPump;
    int32_t m_timeLimit = 0;
    int32_t m_scoreLimit = 0;
    int32_t m_maxPlayers = 0;
    std::string m_gameLevelPath;
    float m_maxNameTagDistance = 0.0f;
    float m_maxNameTagDistanceScope = 0.0f;
    int32_t m_nrOfRounds = 0;
    float m_timeToNextWave = 0.0f;
    float m_spawnDelay = 0.0f;
    float m_soldierFFRatio = 0.0f;
    float m_vehicleFFRatio = 0.0f;
    float m_delayBeforeStartingGame = 0.0f;
    float m_ticketRatio = 0.0f;
    float m_objectiveAttackerTicketsMod = 0.0f;
    std::string m_reconnectPassword;
    int32_t m_reconnectSlots = 0;
    float m_teamRatio1 = 0.0f;
    float m_teamRatio2 = 0.0f;
    std::string m_gameModeScript;
    GamePlayMode m_gamePlayMode = GPM_UNDEFINED;
    int32_t m_bandwidthChokeLimit = 0;
    ConnectionType m_maxAllowedConnectionType = CTLanT1;
    bool m_allowNoseCam = false;
    bool m_externalViews = false;
    bool m_autoBalanceTeam = false;
    float m_kickBack = 0.0f;
    float m_kickBackOnSplash = 0.0f;
    float m_soldierFFRatioOnSplash = 0.0f;
    float m_vehicleFFRatioOnSplash = 0.0f;
    bool m_tkPunishMode = false;
    bool m_crossHairCenterPoint = false;
    int32_t m_gameStatus = 0;
    bool m_remoteAdminEnabled = false;
    std::string m_remoteAdminPassword;
    AdminVoteSettings m_votes;
};

// The game's version, "v1.6".
std::string getVersionText();

}  // namespace kesk::vd

