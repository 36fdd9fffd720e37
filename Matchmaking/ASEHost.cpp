/*
 * Feeds the query protocol from the owner's report table. start opens the protocol, think drives
 * it and stop closes it. While think runs, a status query makes the protocol call the three static
 * callbacks, which have the owner refresh its table and then append values from it to the reply.
 * Being static, they reach the owner through file-wide pointers that the constructor sets and the
 * destructor clears.
 */
#include "Matchmaking/ASEHost.h"

#include <cstdio>

#include "Matchmaking/ASEProtocol.h"

namespace kesk::matchmaking::ase {

namespace {

ASEHost* g_current = nullptr;
HostMatchmaking* g_currentOwner = nullptr;

// Info keys sent as rules after the rules category, in this order.
constexpr const char* c_infoRules[] = {"averageFPS", "dedicated", "reservedslots", "roundTime", "roundTimeRemain",
                                       "status",     "tickets1",  "tickets2",      "mapId",     "gameId"};

void printError() { std::fprintf(stderr, "ASEHost.so error: %s\n", aseGetError()); }

}  // namespace

ASEHost::ASEHost(const std::string& name, HostMatchmaking* owner, const std::string& address, uint32_t port)
    : m_name(name), m_owner(owner), m_address(address), m_port(port) {
    g_current = this;
    g_currentOwner = owner;
}

ASEHost::~ASEHost() {
    if (m_running) stop();
    // A newer host may have taken over the pointers. If A is made, then B, destroying A leaves B's
    // owner in place.
    if (g_current == this) {
        g_current = nullptr;
        g_currentOwner = nullptr;
    }
}

void ASEHost::think() {
    if (m_running && aseProcess() == 0) printError();
}

void ASEHost::start() {
    if (m_running) return;
    const int32_t gamePort = m_owner ? static_cast<int32_t>(m_owner->getGamePort()) : 0;
    // On failure m_running stays false, so a later start can try again.
    if (!aseInit(gamePort, true, m_address)) {
        printError();
        return;
    }
    m_running = true;
}

void ASEHost::stop() {
    if (!m_running) return;
    aseShutdown();
    m_running = false;
}

void ASEHost::stateChanged() {}

void ASEHost::reportBasic(char*, int32_t) {
    if (m_running && m_owner) m_owner->reportBasic(0);
}

void ASEHost::reportInfo(char*, int32_t) {
    if (m_running && m_owner) m_owner->reportInfo(0);
}

void ASEHost::reportPlayers(char*, int32_t) {
    if (!m_running || !m_owner) return;
    m_owner->reportPlayers(0);
    m_owner->reportTeams(0);
}

void ASEHost::reportRules(char*, int32_t) {
    if (m_running && m_owner) m_owner->reportRules(0);
}

// Runs first of the three callbacks. The refresh has to come before the reads, since the values
// are taken from the table straight afterwards.
void ASEHost::statusCallback() {
    if (!g_currentOwner) return;
    g_currentOwner->reportBasic(0);
    g_currentOwner->reportInfo(0);
    const ReportTable& table = g_currentOwner->getReportTable();
    aseWriteStatus(table.get(RCInfo, "hostname"), table.get(RCInfo, "gametype"), table.get(RCInfo, "mapname"),
                   table.get(RCInfo, "version"), table.get(RCInfo, "password") == "1",
                   table.getInt(RCInfo, "numplayers"), table.getInt(RCInfo, "maxplayers"));
}

void ASEHost::rulesCallback() {
    if (!g_currentOwner) return;
    g_currentOwner->reportRules(0);
    const ReportTable& table = g_currentOwner->getReportTable();
    // The second half of each key is the rule name sent. The first rule that does not fit ends the
    // callback, info rules included.
    for (const auto& [key, value] : table.entries(RCRules))
        if (!aseWriteRule(key.second, value)) return;
    for (const char* key : c_infoRules)
        if (!aseWriteRule(key, table.get(RCInfo, key))) return;
}

void ASEHost::playersCallback() {
    if (!g_currentOwner) return;
    g_currentOwner->reportPlayers(0);
    g_currentOwner->reportTeams(0);
    const ReportTable& table = g_currentOwner->getReportTable();
    // Only players and teams are asked for above, so this count relies on statusCallback having
    // refreshed the info category earlier in the same reply.
    const int32_t count = table.getInt(RCInfo, "numplayers");
    // A full reply ends the list, so a huge count costs no more than the buffer holds.
    for (int32_t i = 0; i < count; ++i) {
        // Score, kills and deaths share one text field: 12, 5 and 3 become "12 (5/3)".
        const std::string score = table.get(RCPlayers, i, "score") + " (" + table.get(RCPlayers, i, "kills") + "/" +
                                  table.get(RCPlayers, i, "deaths") + ")";
        // The flags leave out skin and time, so the two empty arguments add nothing to the reply.
        if (!aseWritePlayer(c_asePlayerName | c_asePlayerTeam | c_asePlayerScore | c_asePlayerPing,
                            table.get(RCPlayers, i, "playername"), table.get(RCPlayers, i, "team"), {}, score,
                            table.get(RCPlayers, i, "ping"), {}))
            return;
    }
}

}  // namespace kesk::matchmaking::ase
