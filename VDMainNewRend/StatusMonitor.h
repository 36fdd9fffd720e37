#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Matchmaking/ServerReporter.h"

namespace kesk::vd {

// The terminal side of the status screen. Every operation does nothing (or answers as documented) while the
// terminal could not be taken over.
class StatusMonitorImpl {
public:
    // Gives the terminal back.
    virtual ~StatusMonitorImpl() = 0;
    // Reads at most one key without waiting and hands it to the main console; true when the screen is to be
    // drawn now.
    virtual bool poll() = 0;
    virtual void clear() = 0;
    // -1 for both without a window.
    virtual void getSize(int& columns, int& rows) = 0;
    // Nothing is written when the position lies outside the window; a text longer than the row runs on.
    virtual void print(int column, int row, const std::string& text) = 0;
    virtual void refresh() = 0;

    // The curses back end, owned by the caller.
    static StatusMonitorImpl* create();
};

// The full-screen status screen: the server's state in ten rows, the main console below it.
class StatusMonitor {
public:
    StatusMonitor();
    // Drawing on another back end (tests).
    explicit StatusMonitor(std::unique_ptr<StatusMonitorImpl> impl);
    ~StatusMonitor();
    StatusMonitor(const StatusMonitor&) = delete;
    StatusMonitor& operator=(const StatusMonitor&) = delete;

    // Once per frame: draws when the back end asks for it.
    void update();

private:
    std::unique_ptr<StatusMonitorImpl> m_impl;
};


// Everything the ten-row block shows, read in one place.
struct StatusValues {
    std::string serverName;
    float averageFps = 0.0f;
    std::string serverIP;
    int32_t serverPort = 0;
    bool internet = true;
    std::string levelName;
    int32_t gamePlayMode = 0;
    std::string modName;
    std::string mapId;
    int32_t humans = 0;
    int32_t maxPlayers = 0;
    int32_t reservedSlots = 0;
    // Whether the game answers the networked-game interface; the round and load counters only exist then.
    bool networkedGame = false;
    int32_t numberOfRounds = 0;
    int32_t roundsLeft = 0;
    ServerReportTeam teams[2];  // team 1 (Axis), team 2 (Allies)
    bool eventLogging = false;
    bool eventLogCompression = false;
    int32_t contentCheck = 0;
    int32_t statusCounters[2] = {0, 0};
    double utilisation = 0.0;  // 1.0 is the whole frame period
    int32_t gameStatus = 0;
};

// From the set-up, the game, the player manager (humans only: bots are not counted) and the score manager; a
// missing one leaves its values 0.
StatusValues readStatusValues();

struct StatusText {
    int column;
    int row;
    std::string text;
};

// The block's texts in the order they are written: later texts overwrite what an earlier one ran into.
std::vector<StatusText> composeStatusBlock(const StatusValues& values);

// The key the main console receives for a curses key code; 0 when none.
int mapStatusKey(int cursesKey);
// What the poll does after reading `key` (-1 when none) at `now`: hands a mapped key to the main console and
// answers whether to draw, moving `lastRedrawTime` to `now` when it does.
bool handlePolledKey(int key, double now, double& lastRedrawTime);
// The back end's `lastRedrawTime` before the first poll: the first poll always draws.
constexpr double c_statusNeverRedrawn = -1000.0;

}  // namespace kesk::vd
