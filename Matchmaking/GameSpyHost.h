#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Matchmaking/Matchmaking.h"

namespace kesk::matchmaking::gamespy {

// The six-character key with which the first list service's validation challenge is answered. Configuration, empty
// by default (the challenge is then answered with an empty key); read whenever a service starts.
void setGameSpySecretKey(const std::string& key);
const std::string& getGameSpySecretKey();

// The first list service ("gamespy") and the LAN listing ("lan") over the query-and-report protocol. Only one
// may run at a time, since the protocol keeps one record for the process.
class GameSpyHost : public IHostService {
public:
    GameSpyHost(const std::string& name, HostMatchmaking* owner, const std::string& address, uint32_t port);
    ~GameSpyHost() override;
    GameSpyHost(const GameSpyHost&) = delete;
    GameSpyHost& operator=(const GameSpyHost&) = delete;

    void think() override;
    std::string getName() const override { return m_name; }
    void start() override;
    void stop() override;
    void stateChanged() override;
    bool isRunning() const override { return m_running; }
    void reportBasic(char* out, int32_t size) override;
    void reportInfo(char* out, int32_t size) override;
    void reportPlayers(char* out, int32_t size) override;
    void reportRules(char* out, int32_t size) override;

    // Append "\\key\\value" pairs (players and teams as "\\key_index\\value") to `out` until the next pair would
    // not fit in `size` bytes with the NUL; the next call goes on from that pair's key, and the call after the
    // last chunk answers empty. A backslash inside a key or value is written as '/'.
    void writeKeyValues(const ReportTable::Map& map, char* out, int32_t size);
    void writePlayersAndTeams(const ReportTable::Map& players, const ReportTable::Map& teams, char* out,
                              int32_t size);

    // A pair's text is at most this long: a longer value is cut, a pair whose key alone is longer is left out.
    static constexpr size_t c_maxPairLength = 1023;

private:
    // The maps' pairs in turn, from where the last call stopped.
    void writeMaps(std::initializer_list<const ReportTable::Map*> maps, bool indexed, char* out, int32_t size);
    // False when the buffer filled up and the walk must resume later.
    bool writeMap(const ReportTable::Map& map, bool indexed, char* out, size_t size, size_t& length, bool& wrote);
    void finishWalk(bool wrote);

    std::string m_name;
    HostMatchmaking* m_owner;
    std::string m_address;
    uint32_t m_port;
    bool m_running = false;
    // The writer's state, one for all categories.
    bool m_done = false;
    bool m_resume = false;
    int32_t m_resumeIndex = 0;
    std::string m_resumeKey;
};

}  // namespace kesk::matchmaking::gamespy
