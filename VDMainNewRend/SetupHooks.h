#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

class StatusMonitor;
// `StatusMonitor::update` (StatusMonitor.cpp).
void updateStatusMonitor(StatusMonitor& monitor);

// The running game as the frame loop, the shutdown and the small Setup operations drive it. The game server
// implements it; while no game exists the pointer is null and those steps are passed over.
class ISetupGame {
public:
    // `GameServer::update`: runs the due simulation ticks of this frame (none is a valid count).
    virtual void update(int32_t dueTicks, float tickLength) = 0;
    // Whether the game answers the networked-game interface (120001).
    virtual bool isNetworkedGame() = 0;
    // 1 playing, 2 round over, 3 waiting for players, 4 paused, 5 restarting.
    virtual int32_t getGameStatus() = 0;
    // `GameServer::setGameStatus`: stores the status and tells every client.
    virtual void setGameStatus(int32_t status) = 0;
    virtual void detachPlayersFromVehicles() = 0;
    // `GameServer::shutdown`: ends the game's network and rounds.
    virtual void shutdown() = 0;
    // Whether the game answers `IGameServer`; only then does `sayAll` reach it.
    virtual bool isGameServer() = 0;
    virtual void sayAll(int32_t playerId, const std::string& text, int32_t a, int32_t b) = 0;
    // Drops the reference the set-up holds.
    virtual void release() = 0;

protected:
    virtual ~ISetupGame() = default;
};

// `select` with no descriptors for that long; nothing for 0 or less.
void sleepMilliseconds(int32_t milliseconds);
// Dispatches the directory-change notices that are due; nothing while no file-change manager exists.
void updateFileChangeManager();

// `Setup::toggleGamePause` of the one set-up; nothing without it.
void toggleSetupGamePause(uint8_t argument);

// The services that the frame loop, the shutdown and the restart call in other parts of the server. Each part
// fills its entries when it starts and clears them when it ends; an empty entry is a service that does not run,
// and its step is passed over.
struct SetupHooks {
    ISetupGame* game = nullptr;

    // Frame loop, in the order the frame calls them.
    void (*serverReporterThink)() = nullptr;
    void (*frameUpdateObjects)(float elapsed) = nullptr;
    void (*fileManagerFrame)() = nullptr;
    void (*fileChangeManagerFrame)() = updateFileChangeManager;
    // `Console::setInputLine` of the remote console.
    void (*setRemoteConsoleInputLine)(const std::string& line) = nullptr;
    // `Setup::toggleGamePause`.
    void (*toggleGamePause)(uint8_t argument) = toggleSetupGamePause;
    // Null while no remote console server exists.
    void (*remoteConsoleServerFrame)() = nullptr;
    void (*statusMonitorFrame)(StatusMonitor& monitor) = updateStatusMonitor;
    // The rest of the frame is given back to the system through this.
    void (*sleep)(int32_t milliseconds) = sleepMilliseconds;

    // Network start.
    // The object manager's post-start pass over the static level objects; null while no object manager exists.
    void (*postStartObjects)() = nullptr;
    // `AIMain::setAISystemQuotient` for the cooperative mode; null while no AI main object exists.
    void (*setAISystemQuotient)(double share) = nullptr;

    // Shutdown and restart.
    void (*destroyAllObjects)() = nullptr;
    // Writes the event log's closing element and closes the file; null while no event log is open.
    void (*closeEventLog)() = nullptr;
    void (*destroyRemoteConsoleServer)() = nullptr;
    void (*removeAllObjectTemplates)() = nullptr;
    void (*removeAllGeometryTemplates)() = nullptr;
    // `Setup::writeAdminSettings`.
    bool (*writeAdminSettings)() = nullptr;
    // `HostMatchmaking::stopService` with "gamespy", "ase" or "lan".
    void (*stopListService)(const char* name) = nullptr;
};

SetupHooks& setupHooks();

}  // namespace kesk::vd
