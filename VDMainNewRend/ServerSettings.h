#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleValue.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/VoteSettings.h"

namespace kesk::vd {

// Connection types as settings name them (the fastest connection a client may claim): "CTConnecting" to
// "CTLanT1"; "CTNumTypes" for any other value.
const char* getConnectionTypeName(ConnectionType type);
// The exact names (letter case counts); any other word is CTNumTypes.
ConnectionType parseConnectionType(std::string_view word);

constexpr int32_t c_maxWelcomeLines = 10;

// The server's settings record: what the server settings script restores. Copied whole for saving.
struct ServerSettings {
    std::string serverName;
    bool dedicated = true;
    GamePlayMode gamePlayMode = GPM_CQ;
    int32_t gameTime = 0;  // minutes
    int32_t maxPlayers = 32;
    int32_t scoreLimit = 0;
    int32_t numberOfRounds = 5;
    int32_t spawnTime = 20;
    int32_t spawnDelay = 3;
    int32_t gameStartDelay = 20;
    int32_t gameRoundStartDelay = 10;
    int32_t soldierFriendlyFire = 100;  // percent, as are the other ratios
    int32_t vehicleFriendlyFire = 100;
    int32_t ticketRatio = 100;
    bool internet = true;
    int32_t alliedTeamRatio = 1;
    int32_t axisTeamRatio = 1;
    int32_t coopAiSkill = 75;
    int32_t coopCpu = 20;
    std::string password;
    std::string reservedPassword;
    int32_t numReservedSlots = 0;
    bool autoBalanceTeams = false;
    int32_t nameTagDistance = 50;
    int32_t nameTagDistanceScope = 300;
    int32_t bandwidthChokeLimit = 0;
    ConnectionType maxAllowedConnectionType = CTLanT1;
    bool allowNoseCam = true;
    bool freeCamera = false;
    bool externalViews = true;
    float kickBack = 0.0f;
    float kickBackOnSplash = 0.0f;
    int32_t soldierFriendlyFireOnSplash = 100;
    int32_t vehicleFriendlyFireOnSplash = 100;
    std::string welcomeLines[c_maxWelcomeLines];
    int32_t welcomeLineCount = 0;
    std::string serverIP;
    int32_t serverPort = 14567;
    bool hitIndication = true;
    bool tkPunishMode = false;
    bool crossHairCenterPoint = true;
    int32_t deathCameraType = 1;
    int32_t contentCheck = 0;
    std::set<std::string> unpureMods;
    bool eventLogging = false;
    bool eventLogCompression = false;
    bool officialStatsReporting = false;
    int32_t gameSpyLANPort = 0;
    int32_t gameSpyPort = 0;
    int32_t ASEPort = 0;
    int32_t objectiveAttackerTicketsMod = 100;  // percent
};

// One line of the map list.
struct MapListEntry {
    std::string level;
    GamePlayMode gamePlayMode = GPM_UNDEFINED;
    std::string mod;

    bool operator==(const MapListEntry&) const = default;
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

namespace kesk::vd {

// True only while `Setup::loadServerSettings` runs the settings script: a save asked for then writes nothing.
extern bool serverSettingsLoading;

}  // namespace kesk::vd
