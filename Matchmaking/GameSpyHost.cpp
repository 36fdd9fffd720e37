/*
 * Lets a list service answer queries from the host's report table. start() hands the process-wide
 * query record four callbacks with this object as their user pointer; think() then drives the
 * record, and a query that arrives there comes back through a callback into a report method. That
 * method has the owner refill the table and writes the entries as backslash-separated pairs. The
 * record asks again until an answer is empty, so the writer keeps its position between calls. All
 * categories share that position, so one must be walked to its end before the next begins.
 */
#include "Matchmaking/GameSpyHost.h"

#include <strings.h>

#include <cstring>

#include "Engine/Io/Console/OldConsole.h"
#include "Matchmaking/QueryReport.h"

namespace kesk::matchmaking::gamespy {

namespace {

std::string g_secretKey;

// The user pointer is the `this` given to queryReportInit in start(), so the object must outlive
// the running record; the destructor stops it for that reason.
void answerBasic(char* out, int32_t size, void* user) { static_cast<GameSpyHost*>(user)->reportBasic(out, size); }
void answerInfo(char* out, int32_t size, void* user) { static_cast<GameSpyHost*>(user)->reportInfo(out, size); }
void answerRules(char* out, int32_t size, void* user) { static_cast<GameSpyHost*>(user)->reportRules(out, size); }
void answerPlayers(char* out, int32_t size, void* user) {
    static_cast<GameSpyHost*>(user)->reportPlayers(out, size);
}

}  // namespace

void setGameSpySecretKey(const std::string& key) { g_secretKey = key; }
const std::string& getGameSpySecretKey() { return g_secretKey; }

GameSpyHost::GameSpyHost(const std::string& name, HostMatchmaking* owner, const std::string& address, uint32_t port)
    : m_name(name), m_owner(owner), m_address(address), m_port(port) {}

GameSpyHost::~GameSpyHost() {
    if (m_running) stop();
}

void GameSpyHost::think() {
    if (!m_running) return;
    // The LAN listing answers queries but sends no periodic heartbeats. The heartbeats of
    // stateChanged() and stop() do not pass through here.
    if (::strcasecmp(m_name.c_str(), "lan") == 0)
        queryReportProcessNoHeartbeat();
    else
        queryReportProcess();
}

void GameSpyHost::start() {
    if (m_running) return;
    // A walk cut short by an earlier stop could leave either flag set; the first answer would then
    // be empty or begin in the middle.
    m_done = false;
    m_resume = false;
    const std::string gameName = m_owner ? m_owner->getGameName() : std::string();
    // No port above 65535 binds, so such a base fails like a busy range.
    const int32_t port = m_port > 65535u ? -1 : static_cast<int32_t>(m_port);
    // The callbacks go in as basic, info, rules, players, which is not the order of
    // ReportCategory.
    const int32_t result = queryReportInit(m_address.c_str(), port, gameName.c_str(), g_secretKey.c_str(), answerBasic,
                                           answerInfo, answerRules, answerPlayers, this);
    // 1 means no socket and 2 no bound port. m_running stays false, so the other methods do
    // nothing and start() can be tried again.
    if (result != 0) {
        orn2::io::mainConsole.print("The GameSpy QR SDK failed to initialize.\n");
        return;
    }
    m_running = true;
}

void GameSpyHost::stop() {
    if (!m_running) return;
    // The master hears of the end in both modes.
    queryReportSendExiting();
    // Comes after the exit heartbeat because it closes the socket that heartbeat is sent on.
    queryReportShutdown();
    m_running = false;
}

void GameSpyHost::stateChanged() {
    if (m_running) queryReportSendStateChanged();
}

void GameSpyHost::reportBasic(char* out, int32_t size) {
    if (!m_running || !m_owner) return;
    // The owner's callback runs for each chunk, not once per reply, so values may change while a
    // long category is being sent.
    m_owner->reportBasic(0);
    writeKeyValues(m_owner->getReportTable().entries(RCBasic), out, size);
}

void GameSpyHost::reportInfo(char* out, int32_t size) {
    if (!m_running || !m_owner) return;
    m_owner->reportInfo(0);
    writeKeyValues(m_owner->getReportTable().entries(RCInfo), out, size);
}

void GameSpyHost::reportPlayers(char* out, int32_t size) {
    if (!m_running || !m_owner) return;
    m_owner->reportPlayers(0);
    m_owner->reportTeams(0);
    const ReportTable& table = m_owner->getReportTable();
    writePlayersAndTeams(table.entries(RCPlayers), table.entries(RCTeams), out, size);
}

void GameSpyHost::reportRules(char* out, int32_t size) {
    if (!m_running || !m_owner) return;
    m_owner->reportRules(0);
    writeKeyValues(m_owner->getReportTable().entries(RCRules), out, size);
}

void GameSpyHost::writeKeyValues(const ReportTable::Map& map, char* out, int32_t size) {
    writeMaps({&map}, false, out, size);
}

void GameSpyHost::writePlayersAndTeams(const ReportTable::Map& players, const ReportTable::Map& teams, char* out,
                                       int32_t size) {
    writeMaps({&players, &teams}, true, out, size);
}

void GameSpyHost::writeMaps(std::initializer_list<const ReportTable::Map*> maps, bool indexed, char* out,
                            int32_t size) {
    if (!out || size <= 0) return;
    // The walk ended in the previous call. Leaving `out` as it came gives the caller the empty
    // answer that stops its loop.
    if (m_done) {
        m_done = false;
        return;
    }
    // Pairs go behind the text already in `out`. Without a NUL within `size` bytes the last byte
    // becomes one, and no pair fits any more.
    size_t length = ::strnlen(out, static_cast<size_t>(size));
    if (length >= static_cast<size_t>(size)) out[--length] = '\0';
    bool wrote = false;
    for (const ReportTable::Map* map : maps)
        if (!writeMap(*map, indexed, out, static_cast<size_t>(size), length, wrote)) return;
    finishWalk(wrote);
}

namespace {

// Player names come from clients: a backslash of theirs would start a pair of its own.
void appendPairText(std::string& pair, const std::string& text, size_t count = std::string::npos) {
    // Only the text appended here is rewritten; the separators already in `pair` must stay
    // backslashes.
    const size_t start = pair.size();
    pair.append(text, 0, count);
    for (size_t i = start; i < pair.size(); ++i)
        if (pair[i] == '\\') pair[i] = '/';
}

}  // namespace

bool GameSpyHost::writeMap(const ReportTable::Map& map, bool indexed, char* out, size_t size, size_t& length,
                           bool& wrote) {
    std::string pair;
    for (const auto& [key, value] : map) {
        // The key alone marks the resume point: a value that changed since the last chunk is sent as it is now.
        if (m_resume) {
            // Skips what earlier calls sent. The pair that did not fit is the first one written
            // now.
            if (key.first != m_resumeIndex || key.second != m_resumeKey) continue;
            m_resume = false;
        }
        pair.assign(1, '\\');
        appendPairText(pair, key.second);
        if (indexed) pair += "_" + std::to_string(key.first);
        pair += '\\';
        if (pair.size() > c_maxPairLength) continue;
        // The value gets what the key leaves over: an unindexed key of 10 characters takes 12 with
        // its separators, so 1011 remain.
        appendPairText(pair, value, c_maxPairLength - pair.size());
        // Keeps a byte for the NUL: with size 100 and length 60, a pair of 39 fits and one of 40
        // waits for the next call.
        if (length + pair.size() >= size) {
            m_resumeIndex = key.first;
            m_resumeKey = key.second;
            m_resume = true;
            return false;
        }
        std::memcpy(out + length, pair.data(), pair.size());
        length += pair.size();
        out[length] = '\0';
        wrote = true;
    }
    return true;
}

// A resume pair that is still pending was taken out of the table meanwhile: this call answered empty, and the
// next one starts afresh.
void GameSpyHost::finishWalk(bool wrote) {
    m_resume = false;
    // A walk that wrote nothing has already given the empty answer, so no further one is owed.
    if (wrote) m_done = true;
}

}  // namespace kesk::matchmaking::gamespy
