#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleValue.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/GamePlayMode.h"
#include "Game/MapListEntry.h"
#include "Game/GameServer/VoteSettings.h"

namespace kesk::vd {

// Connection types as settings name them (the fastest connection a client may claim): "CTConnecting" to
// "CTLanT1"; "CTNumTypes" for any other value.
const char* getConnectionTypeName(ConnectionType type);
// The exact names (letter case counts); any other word is CTNumTypes.
ConnectionType parseConnectionType(std::string_view word);

constexpr int32_t c_maxWelcomeLines = 10;

// The server's settings record: what the server settings script restores. Copied whole for saving. The defaults
// are those the settings declare (GameSettings.cpp); a new record holds them.
struct ServerSettings {
    ServerSettings();

    std::string serverName;
    bool dedicated{};
    GamePlayMode gamePlayMode = GPM_CQ;
    int32_t gameTime{};  // minutes
    int32_t maxPlayers{};
    int32_t scoreLimit{};
    int32_t numberOfRounds{};
    int32_t spawnTime{};
    int32_t spawnDelay{};
    int32_t gameStartDelay{};
    int32_t gameRoundStartDelay{};
    int32_t soldierFriendlyFire{};  // percent, as are the other ratios
    int32_t vehicleFriendlyFire{};
    int32_t ticketRatio{};
    bool internet{};
    int32_t alliedTeamRatio{};
    int32_t axisTeamRatio{};
    int32_t coopAiSkill{};
    int32_t coopCpu{};
    std::string password;
    std::string reservedPassword;
    int32_t numReservedSlots{};
    bool autoBalanceTeams{};
    int32_t nameTagDistance{};
    int32_t nameTagDistanceScope{};
    int32_t bandwidthChokeLimit{};
    ConnectionType maxAllowedConnectionType{};
    bool allowNoseCam{};
    bool freeCamera{};
    bool externalViews{};
    float kickBack{};
    float kickBackOnSplash{};
    int32_t soldierFriendlyFireOnSplash{};
    int32_t vehicleFriendlyFireOnSplash{};
    std::string welcomeLines[c_maxWelcomeLines];
    int32_t welcomeLineCount = 0;
    std::string serverIP;
    int32_t serverPort{};
    bool hitIndication{};
    bool tkPunishMode{};
    bool crossHairCenterPoint{};
    int32_t deathCameraType{};
    int32_t contentCheck{};
    std::set<std::string> unpureMods;
    bool eventLogging{};
    bool eventLogCompression{};
    bool officialStatsReporting{};
    int32_t gameSpyLANPort{};
    int32_t gameSpyPort{};
    int32_t ASEPort{};
    int32_t objectiveAttackerTicketsMod{};  // percent
    // The list services' masters ("host" or "host:port"; empty: none) and the first service's key. Kept out of
    // the settings script: a start-up script sets them.
    std::string gameSpyMasterServer;
    std::string ASEMasterServer;
    std::string ASESecondaryMasterServer;
    std::string ASEFallbackMasterAddress;
    std::string gameSpySecretKey;
    // What each client may ask of the server (`ClientLimits`). Kept out of the settings script as well.
    float clientRenameRate{};
    float clientTeamChangeRate{};
    float clientVoteRate{};
    float clientChatRate{};
    float clientRadioRate{};
    float clientKitChangeRate{};
    float clientSpawnRequestRate{};
    float clientSuicideRate{};
    float clientUseRate{};
    float clientSeatChangeRate{};
    float clientKitPickupRate{};
    float clientJoinTimeOut{};
    int32_t clientMaxJoiningPerAddress{};
    int32_t clientUploadQuota{};
    int32_t clientTotalUploadQuota{};
};

}  // namespace kesk::vd

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ConnectionType> {
    static constexpr const char* value = "ConnectionType";
};

// One word, as a stream reads it; a line without any word holds no value.
template <>
struct ConsoleValueIo<vd::ConnectionType>
    : NamedValueIo<vd::ConnectionType, &vd::parseConnectionType, &vd::getConnectionTypeName> {};

}  // namespace kesk::orn2
