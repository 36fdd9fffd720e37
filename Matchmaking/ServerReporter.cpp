/*
 * Answers server browser queries from the state of the running game and keeps the services that
 * carry those answers under one host object. Control runs both ways: callers drive the host
 * through `init`, `think` and the start and stop calls, and the host calls back into the static
 * `report...` functions with the reporter as context. Each of those checks that what it needs
 * exists, then a `refresh...` method reads `m_source` and writes text values into the host's
 * report table. `init` has to come first, because without `m_host` the other calls do nothing.
 * Master server settings are handed to the protocol modules just before a service starts.
 */
#include "Matchmaking/ServerReporter.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ASEProtocol.h"
#include "Matchmaking/GameSpyHost.h"
#include "Matchmaking/KeyHash.h"
#include "Matchmaking/QueryReport.h"

namespace kesk::vd {

using matchmaking::RCBasic;
using matchmaking::RCInfo;
using matchmaking::RCPlayers;
using matchmaking::RCRules;
using matchmaking::RCTeams;
using matchmaking::ReportTable;

// Independent of `g_instance`: the constructor and destructor below leave it alone, so whoever
// sets it must also clear it.
ServerReporter* serverReporter = nullptr;

namespace {

// The reporter constructed last, or null once that one has been destroyed.
ServerReporter* g_instance = nullptr;

// Toward zero. The inputs come from scripts and the clock, so a value beyond the int range (or not a number)
// is pinned instead of overflowing the conversion.
int32_t truncated(double value) {
    // Not-a-number fails both comparisons below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(value)) return 0;
    // Both int32 limits are exact as doubles, so these comparisons lose nothing: 3e9 returns
    // 2147483647 and -3e9 returns -2147483648.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    // Drops the fraction on either side of zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(value);
}

std::string wholeNumber(int32_t value) { return orn2::formatString("%d", value); }
std::string duration(int32_t seconds) { return orn2::formatString("%ds", seconds); }
// The sign goes in through %c, so the format needs no escaped percent: 75 gives "75%".
std::string percentage(int32_t value) { return orn2::formatString("%d%c", value, '%'); }
std::string onOff(bool on) { return on ? "on" : "off"; }
std::string yesNo(bool on) { return on ? "yes" : "no"; }
// The number, or "unlimited" when it has the value that means no limit.
std::string limit(int32_t value, int32_t unlimited) { return value == unlimited ? "unlimited" : wholeNumber(value); }
// A fraction shown as a percentage, in the float arithmetic the setting is kept in.
std::string fractionPercentage(float fraction) { return percentage(truncated(fraction * 100.0f)); }

// Works on its own copy of the text, so the caller's level name keeps its underscores.
std::string withBlanks(std::string text) {
    for (char& c : text)
        if (c == '_') c = ' ';
    return text;
}

// Gives "a, b" for two names and an empty text for none.
std::string joinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // The separator depends on the text gathered so far, not on the position, so empty names
        // at the front add no comma.
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

bool gameExists() { return game != nullptr; }
bool gameIsNetworked() { return game && game->queryInterface(IID_IGameNetworked) != nullptr; }

// Empty for a mode outside the five. The mode comes from the level's scripts and every query asks again, so the
// warning is given once.
std::string gameTypeName(GamePlayMode mode, bool& warned) {
    // `warned` belongs to the caller and has to outlive the call, otherwise every query would log
    // the warning again.
    switch (mode) {
        case GPM_CTF: return "ctf";
        case GPM_CQ: return "conquest";
        case GPM_TDM: return "tdm";
        case GPM_COOP: return "coop";
        case GPM_OBJECTIVEMODE: return "objectivemode";
        default: break;
    }
    if (!warned) VD_LOG(orn2::c_DTWarning) << "The game type is not defined and is not defult(=GPM_CQ).";
    warned = true;
    return std::string();
}

// The two counts are compared as text. That equals comparing the numbers because `refreshInfo`
// makes both with `wholeNumber`; differently formatted input, such as a padded "08", would break
// the match.
std::string gameModeText(int32_t status, const std::string& numPlayers, const std::string& maxPlayers) {
    switch (status) {
        case 1: return numPlayers == maxPlayers ? "closedplaying" : "openplaying";
        case 2: return "end";
        case 3: return "pre";
        case 4: return "pause";
        default: return "(unknown)";
    }
}

std::string frameRateBand(float fps) {
    // Each bound belongs to the band above it: 14.9 gives "1", exactly 15 gives "2", 30 gives "3"
    // and 50 gives "4".
    if (fps < 15.0f) return "1";
    if (fps < 30.0f) return "2";
    if (fps < 50.0f) return "3";
    return "4";
}

// What the team's tickets stand for in the mode; empty outside the five.
std::string teamTickets(GamePlayMode mode, const ServerReportTeam& team) {
    // The same key carries a different count per mode: captures in CTF, score in TDM, and real
    // tickets in the other three.
    switch (mode) {
        case GPM_CTF: return wholeNumber(team.flagCaptures);
        case GPM_TDM: return wholeNumber(team.score);
        case GPM_CQ:
        case GPM_COOP:
        case GPM_OBJECTIVEMODE: return wholeNumber(team.tickets);
        default: return std::string();
    }
}

// What one rules refresh reads, gathered once.
struct RuleValues {
    // Held by value, so all rows of one refresh work from the same settings.
    ServerReportSettings settings;
    float spawnDelay = 0.0f;
    uint32_t processorMhz = 0;
    std::vector<std::string> activeMods;
    int32_t contentCheck = 0;
    std::string unpureMods;
};

// The mode must be below 32, since a larger shift of a 32-bit value is undefined. `refreshRules`
// checks this before it calls with a mode from the game.
constexpr uint32_t modeBit(GamePlayMode mode) { return 1u << mode; }
// Compared as a whole value in `refreshRules`, not only used as a mask, so rows with it are
// written even for a mode that has no bit.
constexpr uint32_t c_everyMode = ~0u;

// One key of the rules answer together with the modes it applies to and the function that makes
// its text.
struct RuleRow {
    const char* key;
    // The modes in which the key is written.
    uint32_t modes;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Whatever a
    // row needs has to be a field of `RuleValues` that `refreshRules` fills.
    std::string (*value)(const RuleValues&);
};

// Rows are written in this order. The value that means "unlimited" differs per row: a `time_limit`
// of 0 has no limit, while `number_of_rounds` uses -1 and would show 0 as "0". The kickback
// settings are fractions, so 0.5 becomes "50%", whereas the friendly fire settings already are
// whole percentages and are printed as they stand.
const RuleRow c_rules[] = {
    {"time_limit", c_everyMode, [](const RuleValues& r) { return limit(r.settings.gameTime, 0); }},
    {"score_limit", modeBit(GPM_CTF) | modeBit(GPM_TDM),
     [](const RuleValues& r) { return limit(r.settings.scoreLimit, 0); }},
    {"number_of_rounds", c_everyMode, [](const RuleValues& r) { return limit(r.settings.numberOfRounds, -1); }},
    {"spawn_wave_time", c_everyMode, [](const RuleValues& r) { return duration(r.settings.spawnTime); }},
    {"spawn_delay", c_everyMode, [](const RuleValues& r) { return duration(truncated(r.spawnDelay)); }},
    {"soldier_friendly_fire", c_everyMode,
     [](const RuleValues& r) { return percentage(r.settings.soldierFriendlyFire); }},
    {"vehicle_friendly_fire", c_everyMode,
     [](const RuleValues& r) { return percentage(r.settings.vehicleFriendlyFire); }},
    {"game_start_delay", c_everyMode, [](const RuleValues& r) { return duration(r.settings.gameStartDelay); }},
    {"ticket_ratio", modeBit(GPM_CQ) | modeBit(GPM_COOP),
     [](const RuleValues& r) { return percentage(r.settings.ticketRatio); }},
    {"allow_nose_cam", c_everyMode, [](const RuleValues& r) { return yesNo(r.settings.allowNoseCam); }},
    {"external_view", c_everyMode, [](const RuleValues& r) { return onOff(r.settings.externalViews); }},
    {"allied_team_ratio", c_everyMode, [](const RuleValues& r) { return wholeNumber(r.settings.alliedTeamRatio); }},
    {"axis_team_ratio", c_everyMode, [](const RuleValues& r) { return wholeNumber(r.settings.axisTeamRatio); }},
    {"bandwidth_choke_limit", c_everyMode,
     [](const RuleValues& r) { return wholeNumber(r.settings.bandwidthChokeLimit); }},
    {"free_camera", c_everyMode, [](const RuleValues& r) { return onOff(r.settings.freeCamera); }},
    {"auto_balance_teams", c_everyMode, [](const RuleValues& r) { return onOff(r.settings.autoBalanceTeams); }},
    {"name_tag_distance", c_everyMode, [](const RuleValues& r) { return wholeNumber(r.settings.nameTagDistance); }},
    {"name_tag_distance_scope", c_everyMode,
     [](const RuleValues& r) { return wholeNumber(r.settings.nameTagDistanceScope); }},
    {"kickback", c_everyMode, [](const RuleValues& r) { return fractionPercentage(r.settings.kickBack); }},
    {"kickback_on_splash", c_everyMode,
     [](const RuleValues& r) { return fractionPercentage(r.settings.kickBackOnSplash); }},
    {"soldier_friendly_fire_on_splash", c_everyMode,
     [](const RuleValues& r) { return percentage(r.settings.soldierFriendlyFireOnSplash); }},
    {"vehicle_friendly_fire_on_splash", c_everyMode,
     [](const RuleValues& r) { return percentage(r.settings.vehicleFriendlyFireOnSplash); }},
    {"tk_mode", c_everyMode,
     [](const RuleValues& r) { return std::string(r.settings.tkPunishMode ? "forgive" : "punish"); }},
    {"hit_indicator", c_everyMode, [](const RuleValues& r) { return onOff(r.settings.hitIndication); }},
    {"cpu", c_everyMode, [](const RuleValues& r) { return wholeNumber(truncated(r.processorMhz)); }},
    {"bot_skill", modeBit(GPM_COOP), [](const RuleValues& r) { return percentage(r.settings.coopAiSkill); }},
    {"cpu_given_to_ai", modeBit(GPM_COOP), [](const RuleValues& r) { return percentage(r.settings.coopCpu); }},
    {"active_mods", c_everyMode, [](const RuleValues& r) { return joinNames(r.activeMods); }},
    {"content_check", c_everyMode, [](const RuleValues& r) { return wholeNumber(r.contentCheck); }},
    {"unpure_mods", c_everyMode, [](const RuleValues& r) { return r.unpureMods; }},
};

}  // namespace

// The newest reporter takes over `instance()`. No host exists yet, so no service can call back
// before `init`.
ServerReporter::ServerReporter(void* owner) : m_owner(owner) { g_instance = this; }

ServerReporter::~ServerReporter() {
    // The services stop before the reporter their callbacks reach goes.
    m_host.reset();
    // Only the registered reporter clears the pointer; destroying an older one must not unregister
    // its successor.
    if (g_instance == this) g_instance = nullptr;
}

ServerReporter* ServerReporter::instance() { return g_instance; }

// Zero in a port setting means "use the default". With `gameSpyPort` 0 an `ASEPort` of 5000 is
// ignored and the default is used; with `gameSpyPort` 23000 the same 5000 is taken.
ServerReportPorts ServerReporter::choosePorts(const ServerReportSettings& settings) {
    ServerReportPorts ports;
    // The LAN port depends on its own setting alone.
    ports.lan = settings.gameSpyLANPort != 0 ? static_cast<uint32_t>(settings.gameSpyLANPort) : c_defaultLanPort;
    ports.gameSpy = c_defaultGameSpyPort;
    ports.ase = c_defaultASEPort;
    // The second service's port follows the first one's setting, whatever its own value.
    if (settings.gameSpyPort != 0) {
        ports.gameSpy = static_cast<uint32_t>(settings.gameSpyPort);
        ports.ase = static_cast<uint32_t>(settings.ASEPort);
    }
    return ports;
}

void ServerReporter::init(const std::string& localAddress) {
    // A second call changes nothing, not even the local address or the ports.
    if (m_host) return;
    // `this` becomes the context pointer that the callbacks cast back, so the reporter must stay
    // at the same address for as long as the host lives.
    m_host = std::make_unique<matchmaking::HostMatchmaking>(reportBasic, reportInfo, reportPlayers, reportTeams,
                                                            reportRules, this, c_serverListGameName,
                                                            c_serverListGameName);
    m_localAddress = localAddress;
    // The ports are chosen once, here. Without a source, default settings decide them, so the
    // source has to be set before `init` for configured ports to count.
    const ServerReportPorts ports = choosePorts(m_source ? m_source->getSettings() : ServerReportSettings());
    // `startService` and `stopService` hand their name to the host unchanged, so callers have to
    // use these spellings.
    const struct {
        const char* name;
        uint32_t port;
    } services[] = {{"gamespy", ports.gameSpy}, {"lan", ports.lan}, {"ase", ports.ase}};
    for (const auto& service : services)
        if (!m_host->addService(service.name, localAddress, service.port))
            VD_LOG_FATAL << "Failed to add backend service: " << service.name;
}

void ServerReporter::think() {
    if (m_host) m_host->think();
}

// A port given before `init` is dropped, not remembered, and has to be set again once the host
// exists.
void ServerReporter::setGamePort(int32_t port) {
    if (m_host) m_host->setGamePort(static_cast<uint32_t>(port));
}

// Splits "host" or "host:port". An empty text is valid and means no master server. "list:28000"
// gives host "list" and port 28000, and "list" alone gets the default port; "list:", "list:0",
// "list:70000" and ":28000" are refused. On refusal `host` is empty, but `port` may already have
// been changed.
bool ServerReporter::parseMasterServer(const std::string& text, std::string& host, uint16_t& port) {
    host.clear();
    port = c_masterServerPort;
    if (text.empty()) return true;
    const size_t colon = text.find(':');
    // Without a colon the length is `npos`, which takes the whole text.
    std::string name = text.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        // Checked before the conversion because `strtol` would accept leading blanks, a sign and
        // trailing letters. Five digits at most also keep the number far inside the range of a
        // long. A second colon counts as a non-digit, so IPv6 addresses are refused.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const long value = std::strtol(digits.c_str(), nullptr, 10);
        // Five digits reach up to 99999, so the port range still needs its own check.
        if (value < 1 || value > 65535) return false;
        port = static_cast<uint16_t>(value);
    }
    if (name.empty()) return false;
    // Written only after every check has passed, so a caller never sees the host of a refused
    // text.
    host = std::move(name);
    return true;
}

// Hands the listing settings to both protocol modules. A bad value costs only its own master
// server: it is logged, and the others are still applied.
void ServerReporter::applyListingSettings(const ServerReportSettings& settings) {
    struct Master {
        const char* setting;
        // Refers to the string inside `settings`, so the array must not outlive that argument.
        const std::string& text;
        std::string host;
        uint16_t port;
    };
    // The order matters: the code below picks the entries by index, 0 for the first service and 1
    // and 2 for the primary and secondary ASE masters.
    Master masters[] = {{"game.gameSpyMasterServer", settings.gameSpyMasterServer, {}, 0},
                        {"game.ASEMasterServer", settings.ASEMasterServer, {}, 0},
                        {"game.ASESecondaryMasterServer", settings.ASESecondaryMasterServer, {}, 0}};
    for (Master& master : masters)
        if (!parseMasterServer(master.text, master.host, master.port)) {
            VD_LOG(orn2::c_DTWarning) << master.setting << " \"" << master.text
                                      << "\" is not a host with an optional :port; no heartbeats go there";
            // An empty host is how the modules are told that there is no master to send to.
            master.host.clear();
        }
    // The query report code reads this at its next `queryReportInit`, so a change does not reach a
    // service that is already running.
    matchmaking::gamespy::setQueryReportMasterHost(masters[0].host, masters[0].port);

    // Built afresh each time, so a refused or emptied fallback address does not leave the previous
    // one in force.
    matchmaking::ase::AseMasterServers ase;
    ase.primary = {masters[1].host, masters[1].port};
    ase.secondary = {masters[2].host, masters[2].port};
    // Needed only as the output of `inet_pton`, which tests the form; the text itself is what gets
    // passed on. Host names fail this test, since the fallback has to be a dotted IPv4 address.
    in_addr dotted{};
    if (!settings.ASEFallbackMasterAddress.empty() &&
        ::inet_pton(AF_INET, settings.ASEFallbackMasterAddress.c_str(), &dotted) != 1)
        VD_LOG(orn2::c_DTWarning) << "game.ASEFallbackMasterAddress \"" << settings.ASEFallbackMasterAddress
                                  << "\" is not a dotted address; no fallback master";
    else
        ase.primaryFallback = settings.ASEFallbackMasterAddress;
    matchmaking::ase::setAseMasterServers(ase);
    matchmaking::gamespy::setGameSpySecretKey(settings.gameSpySecretKey);
}

void ServerReporter::startService(const std::string& name) {
    if (!m_host) return;
    if (m_source) {
        // Both internet services start together: a value refused for the first is not warned about again.
        const ServerReportSettings settings = m_source->getSettings();
        // Joins the five listing texts into one value that can be compared with the last one
        // applied. The newline after each keeps different splits apart: "ab" and "" give another
        // text than "a" and "b".
        std::string applied;
        for (const std::string* text : {&settings.gameSpyMasterServer, &settings.ASEMasterServer,
                                        &settings.ASESecondaryMasterServer, &settings.ASEFallbackMasterAddress,
                                        &settings.gameSpySecretKey})
            applied += *text + '\n';
        // Applies on the first start and later only when one of the five texts has changed. A new
        // setting that `applyListingSettings` reads must join the list above, or a change to it
        // alone goes unnoticed.
        if (!m_listingApplied || applied != m_appliedListing) applyListingSettings(settings);
        m_listingApplied = true;
        m_appliedListing = std::move(applied);
    }
    // Comes last because the service reads the master server when it starts.
    m_host->startService(name);
}

void ServerReporter::stopService(const std::string& name) {
    if (m_host) m_host->stopService(name);
}

int32_t ServerReporter::getGamePort() const { return m_host ? static_cast<int32_t>(m_host->getGamePort()) : 0; }

// An unknown name, a missing host and an entry without a service object all count as not started.
bool ServerReporter::isServiceStarted(const std::string& name) const {
    if (!m_host) return false;
    for (const matchmaking::ServiceEntry& entry : m_host->getServices())
        if (entry.name == name && entry.service && entry.service->isRunning()) return true;
    return false;
}

// Called by the host with the reporter as context; the second argument is not used. `m_host` is
// tested because `reset()` nulls the pointer before it deletes the host, so a callback during
// shutdown finds null and leaves the table alone.
void ServerReporter::reportBasic(void* context, int32_t) {
    auto* reporter = static_cast<ServerReporter*>(context);
    if (reporter && reporter->m_host && gameExists()) reporter->refreshBasic(reporter->m_host->getReportTable());
}

// Asks for more than the basic answer: a source to read from and a game that offers the networked
// interface. If either is absent, nothing is written.
void ServerReporter::reportInfo(void* context, int32_t) {
    auto* reporter = static_cast<ServerReporter*>(context);
    if (reporter && reporter->m_host && reporter->m_source && gameIsNetworked())
        reporter->refreshInfo(reporter->m_host->getReportTable());
}

void ServerReporter::reportPlayers(void* context, int32_t) {
    auto* reporter = static_cast<ServerReporter*>(context);
    if (reporter && reporter->m_host && reporter->m_source && gameExists())
        reporter->refreshPlayers(reporter->m_host->getReportTable());
}

// Needs no source, since the team names are constants.
void ServerReporter::reportTeams(void* context, int32_t) {
    auto* reporter = static_cast<ServerReporter*>(context);
    if (reporter && reporter->m_host && gameExists()) reporter->refreshTeams(reporter->m_host->getReportTable());
}

void ServerReporter::reportRules(void* context, int32_t) {
    auto* reporter = static_cast<ServerReporter*>(context);
    if (reporter && reporter->m_host && reporter->m_source && gameIsNetworked())
        reporter->refreshRules(reporter->m_host->getReportTable());
}

// The version text is the same one `refreshInfo` sends as "version", so both answers agree.
void ServerReporter::refreshBasic(ReportTable& table) {
    table.set(RCBasic, "gamename", m_host->getGameName());
    table.set(RCBasic, "gamever", getVersionText());
}

void ServerReporter::refreshInfo(ReportTable& table) {
    // Taken once, so that name, port and player limit in one answer belong together.
    const ServerReportSettings settings = m_source->getSettings();
    const GamePlayMode mode = m_source->getGamePlayMode();
    table.set(RCInfo, "hostname", settings.serverName);
    table.set(RCInfo, "hostport", wholeNumber(settings.serverPort));
    table.set(RCInfo, "mapname", withBlanks(m_source->getCurrentLevelName()));
    table.set(RCInfo, "gametype", gameTypeName(mode, m_gameTypeWarned));

    int32_t humans = 0;
    // Bots are left out here just as in `refreshPlayers`, so "numplayers" matches the number of
    // player rows.
    for (const ServerReportPlayer& player : m_source->getPlayers())
        if (!player.ai) ++humans;
    const std::string numPlayers = wholeNumber(humans);
    const std::string maxPlayers = wholeNumber(settings.maxPlayers);
    table.set(RCInfo, "numplayers", numPlayers);
    table.set(RCInfo, "maxplayers", maxPlayers);
    // Full or open is decided from the same texts that were just written, so "gamemode" cannot
    // contradict the two counts.
    table.set(RCInfo, "gamemode", gameModeText(m_source->getGameStatus(), numPlayers, maxPlayers));
    table.set(RCInfo, "password", m_source->hasJoinPassword() ? "1" : "0");
    table.set(RCInfo, "dedicated", settings.dedicated ? "2" : "0");
    const float fps = m_source->getAverageFps();
    table.set(RCInfo, "status", frameRateBand(fps));
    table.set(RCInfo, "version", getVersionText());
    table.set(RCInfo, "gameId", m_source->getCurrentModName());
    table.set(RCInfo, "mapId", m_source->getMapId());
    table.set(RCInfo, "averageFPS", wholeNumber(truncated(fps)));
    // The source numbers the teams from 1, while the rows in `refreshTeams` start at 0.
    table.set(RCInfo, "tickets1", teamTickets(mode, m_source->getTeam(1)));
    table.set(RCInfo, "tickets2", teamTickets(mode, m_source->getTeam(2)));
    // A limit of 0 means no limit, and both time keys then read "-1". With a limit of 1200 and
    // 300.5 elapsed the remainder is 899.5, sent as "899".
    const int32_t timeLimit = m_source->getTimeLimit();
    table.set(RCInfo, "roundTime", timeLimit == 0 ? "-1" : wholeNumber(timeLimit));
    table.set(RCInfo, "roundTimeRemain",
              timeLimit == 0 ? "-1" : wholeNumber(truncated(timeLimit - m_source->getElapsedTime())));
    table.set(RCInfo, "reservedslots", wholeNumber(settings.numReservedSlots));
    if (m_source->getActiveMods().size() > 1) table.set(RCInfo, "active_mods", ",");
    table.set(RCInfo, "content_check", wholeNumber(m_source->getContentCheck()));
    table.set(RCInfo, "unpure_mods", m_source->getUnpureMods());
}

void ServerReporter::refreshPlayers(ReportTable& table) {
    // Decides whether key hashes are included; read once, so all rows have the same keys.
    const bool internet = m_source->getSettings().internet;
    int32_t index = 0;
    for (const ServerReportPlayer& player : m_source->getPlayers()) {
        // Skipped before `index` moves on, so the rows have no gaps: a human, a bot and a human
        // fill rows 0 and 1.
        if (player.ai) continue;
        table.set(RCPlayers, index, "playername", player.name);
        table.set(RCPlayers, index, "kills", wholeNumber(player.kills));
        table.set(RCPlayers, index, "deaths", wholeNumber(player.deaths));
        table.set(RCPlayers, index, "score", wholeNumber(player.score));
        table.set(RCPlayers, index, "ping", wholeNumber(player.ping));
        table.set(RCPlayers, index, "team", wholeNumber(player.team));
        // Sends a digest made from the stored key hash, not the stored value, and only when the
        // server is set to internet play.
        if (internet) table.set(RCPlayers, index, "keyhash", matchmaking::keyHashDigest(player.keyHash));
        ++index;
    }
}

// The names are fixed, with axis in row 0 and allied in row 1, whatever the map or mode.
void ServerReporter::refreshTeams(ReportTable& table) {
    table.set(RCTeams, 0, "teamname", "axis");
    table.set(RCTeams, 1, "teamname", "allied");
}

// Gathers all inputs first, then lets the table decide what is written. A new field in
// `RuleValues` has to be filled here, or its row shows the default.
void ServerReporter::refreshRules(ReportTable& table) {
    RuleValues values;
    values.settings = m_source->getSettings();
    values.spawnDelay = m_source->getSpawnDelay();
    values.processorMhz = m_source->getProcessorMhz();
    values.activeMods = m_source->getActiveMods();
    values.contentCheck = m_source->getContentCheck();
    values.unpureMods = m_source->getUnpureMods();
    const GamePlayMode mode = m_source->getGamePlayMode();
    // A mode outside the five has no bit of its own: only the keys of every mode.
    const uint32_t bit = mode < 32 ? modeBit(mode) : 0;
    // In GPM_COOP the bit selects `ticket_ratio`, `bot_skill` and `cpu_given_to_ai` besides the
    // common keys, and leaves out `score_limit`. With a bit of 0 the second test fails for every
    // row.
    for (const RuleRow& row : c_rules)
        if (row.modes == c_everyMode || (row.modes & bit) != 0) table.set(RCRules, row.key, row.value(values));
}

}  // namespace kesk::vd
