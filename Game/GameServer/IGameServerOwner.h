#pragma once
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Game/GameServer/ClientLimits.h"
#include "Game/MapListEntry.h"

namespace kesk::orn2::io {
class INetServer;
}

namespace kesk::vd {

// One parameter of an event-log entry: a number, a text when `isText`, or a position when it has one.
struct GameLogParam {
    GameLogParam(std::string paramName, int32_t paramNumber, std::string paramText, bool paramIsText)
        : name(std::move(paramName)), number(paramNumber), text(std::move(paramText)), isText(paramIsText) {}
    GameLogParam(std::string paramName, const orn2::Vec3& paramPosition)
        : name(std::move(paramName)), position(paramPosition) {}

    std::string name;
    int32_t number = 0;
    std::string text;
    bool isText = false;
    std::optional<orn2::Vec3> position;
};

// What the game server tells whoever created it and keeps the files it reads at start and saves on change. The
// game server holds it without owning it.
class IGameServerOwner {
public:
    // At the game's initialisation: the owner clears its remote switches and runs the admin settings.
    virtual void onGameInitialised() = 0;
    // After the name-tag maxima changed.
    virtual void onMaxNameTagDistanceChanged() = 0;
    // After remote admin was switched on (with its password) or off.
    virtual void onRemoteAdminChanged(bool enabled, const std::string& password) = 0;
    // After a ban command changed (or tried to change) the network server's ban lists.
    virtual void onBanListChanged(orn2::io::INetServer* server) = 0;
    // A message to all, in the name of a player or, with an empty name, of the server.
    virtual void onMessageToAll(const std::string& senderName, const std::string& text) = 0;
    // The priority daemon: whether one is configured, and the request that it raise this process's priority.
    virtual bool isPriorityDaemonEnabled() const = 0;
    virtual void requestPriority() = 0;
    // At the end of a start of hosting: the server's own start-up script.
    virtual void onServerStarted() = 0;
    // The running mod's folder, for its archives.
    virtual std::string getModPath() const = 0;
    // The map list's current level; empty for an owner without a map list.
    virtual std::string getCurrentLevelName() const { return std::string(); }
    // What a connecting client is told of the server: the running mod, the game it is built on, the level's map
    // id and the server's name.
    virtual void describeServer(std::string& modName, std::string& baseGameName, std::string& mapId,
                                std::string& serverName) const = 0;
    // How strictly a client's content is checked (0 off, 1 the first listed checksum, 2 any listed one), whether
    // this is a dedicated server, and the checksums listed for the current level.
    virtual int32_t getServerContentCheck() const = 0;
    virtual bool isDedicatedServer() const = 0;
    virtual std::list<unsigned> getLevelContentCrcs() const = 0;
    // The welcome message lines, in order.
    virtual std::vector<std::string> getWelcomeLines() const = 0;
    // The levels the server rotates through, in order.
    virtual const std::list<MapListEntry>& getMapEntries() const = 0;
    // The server's view distance setting, which the clients' ghost scope reaches beyond.
    virtual float getViewDistance() const = 0;
    // What each client may ask of the server, read every frame; without them the game server keeps its own.
    virtual std::optional<ClientLimits> getClientLimits() const { return std::nullopt; }
    // The player listing shows each player's key: a dedicated server listed on the internet.
    virtual bool listsPlayerKeys() const { return false; }
    // Players' keys are banned only on a server listed on the internet.
    virtual bool isInternetServer() const { return false; }
    // The map list names the entry as the next level and the server moves on to it; false (and nothing changes)
    // when the map list refuses the level or its mode.
    virtual bool moveToLevel(const MapListEntry& /*entry*/) { return false; }
    // How a dead player's camera looks at the place of death: 0 rises over it, 1 then turns to the killer.
    virtual int32_t getDeathCameraType() const { return 1; }
    // Attackers are told when their hit lands on a manned vehicle or soldier.
    virtual bool isServerHitIndication() const { return false; }
    // Where a team's players look from before they first spawn.
    virtual orn2::Vec3 getBeforeSpawnCameraPosition(int32_t /*team*/) const { return orn2::Vec3(); }
    // The event log, while one is open: an entry naming the player of that id (-1 names nobody).
    virtual bool isEventLogOpen() const { return false; }
    virtual void logEvent(const std::string& /*name*/, int32_t /*playerId*/,
                          const std::vector<GameLogParam>& /*params*/) {}
    // The event log's round: opened with the server settings of the moment, closed with the round statistics.
    virtual void beginEventLogRound() {}
    virtual void closeEventLogRound() {}
    // A single-player game: its rounds wait in round over and never restart by themselves.
    virtual bool isSinglePlayerGame() const { return false; }
    // The map change: the server settings as they stand saved for the next process, the mod of the level that
    // comes next, and the new process started with the extra options. An owner that restarts does not return.
    virtual void writeCurrentServerSettings() {}
    virtual std::string getNextLevelModName() const { return std::string(); }
    virtual void restartExecutable(const std::string& /*extraOptions*/) {}

protected:
    ~IGameServerOwner() = default;
};

}  // namespace kesk::vd
