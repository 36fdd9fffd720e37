#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/GamePlayMode.h"
#include "Matchmaking/Matchmaking.h"

namespace kesk::vd {

// The name the server lists itself under with the list services.
constexpr const char* c_serverListGameName = "valdrun2740";

// The "game.server*" settings the report reads, in their console units.
struct ServerReportSettings {
    std::string serverName;
    int32_t serverPort = 14567;
    int32_t maxPlayers = 0;
    bool internet = false;
    bool dedicated = false;
    int32_t numReservedSlots = 0;
    int32_t gameTime = 0;  // 0 = unlimited
    int32_t scoreLimit = 0;  // 0 = unlimited
    int32_t numberOfRounds = 0;  // -1 = unlimited
    int32_t spawnTime = 0;  // seconds
    int32_t gameStartDelay = 0;  // seconds
    int32_t soldierFriendlyFire = 0;  // percent, as are the other friendly-fire values and the ticket ratio
    int32_t vehicleFriendlyFire = 0;
    int32_t soldierFriendlyFireOnSplash = 0;
    int32_t vehicleFriendlyFireOnSplash = 0;
    int32_t ticketRatio = 0;
    bool allowNoseCam = false;
    bool externalViews = false;
    int32_t alliedTeamRatio = 0;
    int32_t axisTeamRatio = 0;
    int32_t bandwidthChokeLimit = 0;
    bool freeCamera = false;
    bool autoBalanceTeams = false;
    int32_t nameTagDistance = 0;
    int32_t nameTagDistanceScope = 0;
    float kickBack = 0.0f;  // fractions
    float kickBackOnSplash = 0.0f;
    bool tkPunishMode = false;
    bool hitIndication = false;
    int32_t coopAiSkill = 0;  // percent
    int32_t coopCpu = 0;  // percent
    // The list-service ports; 0 = not set.
    int32_t gameSpyLANPort = 0;
    int32_t gameSpyPort = 0;
    int32_t ASEPort = 0;
    // Where the heartbeats go: "host" or "host:port" (27900 when no port is given); empty for none.
    std::string gameSpyMasterServer;
    std::string ASEMasterServer;
    std::string ASESecondaryMasterServer;
    // Dotted; used when the second service's primary does not resolve.
    std::string ASEFallbackMasterAddress;
    // Answers the first service's validation challenge; never shown.
    std::string gameSpySecretKey;
};

// One player as the report lists him.
struct ServerReportPlayer {
    std::string name;
    bool ai = false;
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t score = 0;
    int32_t ping = 0;
    int32_t team = 0;
    // The identity text his connection supplies; the listing shows only a digest of it.
    std::string keyHash;
};

// A team's record of the round.
struct ServerReportTeam {
    int32_t flagCaptures = 0;
    int32_t score = 0;
    int32_t tickets = 0;
};

// Where the report's values come from. The set-up implements it (it lives above this library); the game values
// are asked only while a game exists.
class ServerReportSource {
public:
    virtual ~ServerReportSource() = default;

    virtual ServerReportSettings getSettings() const = 0;
    // The current map-list entry's level name.
    virtual std::string getCurrentLevelName() const = 0;
    virtual GamePlayMode getGamePlayMode() const = 0;
    // The mod the server runs.
    virtual std::string getCurrentModName() const = 0;
    // Empty when the level has none.
    virtual std::string getMapId() const = 0;
    virtual float getAverageFps() const = 0;
    virtual int32_t getContentCheck() const = 0;
    virtual std::string getUnpureMods() const = 0;
    // In their order.
    virtual std::vector<std::string> getActiveMods() const = 0;

    // 1 playing, 2 round over, 3 waiting for players, 4 paused, 5 restarting.
    virtual int32_t getGameStatus() const = 0;
    // Seconds; 0 = no limit.
    virtual int32_t getTimeLimit() const = 0;
    // The round's simulation time in seconds.
    virtual double getElapsedTime() const = 0;
    virtual float getSpawnDelay() const = 0;
    virtual bool hasJoinPassword() const = 0;
    // All players, bots included, in the player manager's order.
    virtual std::vector<ServerReportPlayer> getPlayers() const = 0;
    // Team 1 or 2.
    virtual ServerReportTeam getTeam(int32_t team) const = 0;
    // Detects the processor afresh each time.
    virtual uint32_t getProcessorMhz() const = 0;
};

// The services' ports when the settings leave them 0.
constexpr uint32_t c_defaultLanPort = 22000;
constexpr uint32_t c_defaultGameSpyPort = 23000;
constexpr uint32_t c_defaultASEPort = 23000;

// The list services' ports, as `init` chooses them from the settings.
struct ServerReportPorts {
    uint32_t gameSpy = 0;
    uint32_t lan = 0;
    uint32_t ase = 0;
};

// Reports the server to the list services: owns the matchmaking host, whose callbacks refill the report table
// from the source, and lets it think once per frame.
class ServerReporter {
public:
    explicit ServerReporter(void* owner = nullptr);
    ~ServerReporter();
    ServerReporter(const ServerReporter&) = delete;
    ServerReporter& operator=(const ServerReporter&) = delete;

    // The one instance; null before start-up and after shutdown.
    static ServerReporter* instance();
    void* owner() const { return m_owner; }

    // Not owned; null leaves the players, info and rules as they are.
    void setSource(ServerReportSource* source) { m_source = source; }
    ServerReportSource* getSource() const { return m_source; }

    // Creates the host on the game's local address and adds "gamespy", "lan" and "ase", all stopped. Nothing when
    // the host exists already.
    void init(const std::string& localAddress);
    static ServerReportPorts choosePorts(const ServerReportSettings& settings);
    // "host" or "host:port" into its parts (the port 27900 when none is given); an empty text is no master, with
    // an empty host. False for a port that is not 1 to 65535 or a text without a host.
    static bool parseMasterServer(const std::string& text, std::string& host, uint16_t& port);
    static constexpr uint16_t c_masterServerPort = 27900;
    // Hands the masters and the key to the services; a value that does not parse is refused with a warning and
    // leaves that master out. Called before every start.
    static void applyListingSettings(const ServerReportSettings& settings);
    void think();
    // Nothing before `init`.
    void setGamePort(int32_t port);
    // Every service of that exact name, or all for an empty name; nothing before `init`. A start takes the
    // source's masters and key first.
    void startService(const std::string& name);
    void stopService(const std::string& name);

    matchmaking::HostMatchmaking* getHost() const { return m_host.get(); }
    bool isInitialized() const { return m_host != nullptr; }
    const std::string& getLocalAddress() const { return m_localAddress; }
    // 0 before `init`.
    int32_t getGamePort() const;
    // Whether a service of that name runs.
    bool isServiceStarted(const std::string& name) const;

    // The host's callbacks; the context is the reporter. Each refills its category of the host's table, and
    // writes nothing while no game exists (info and rules: nor while the game is not networked).
    static void reportBasic(void* context, int32_t argument);
    static void reportInfo(void* context, int32_t argument);
    static void reportPlayers(void* context, int32_t argument);
    static void reportTeams(void* context, int32_t argument);
    static void reportRules(void* context, int32_t argument);

private:
    void refreshBasic(matchmaking::ReportTable& table);
    void refreshInfo(matchmaking::ReportTable& table);
    void refreshPlayers(matchmaking::ReportTable& table);
    void refreshTeams(matchmaking::ReportTable& table);
    void refreshRules(matchmaking::ReportTable& table);

    void* m_owner;
    ServerReportSource* m_source = nullptr;
    std::unique_ptr<matchmaking::HostMatchmaking> m_host;
    std::string m_localAddress;
    bool m_gameTypeWarned = false;
    // The masters and key as last handed to the services, one line each.
    bool m_listingApplied = false;
    std::string m_appliedListing;
};

extern ServerReporter* serverReporter;

}  // namespace kesk::vd
