#pragma once
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/Vec3.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/IGameServerOwner.h"
#include "VDMainNewRend/ClientSettings.h"
#include "VDMainNewRend/CommandLineOptions.h"
#include "VDMainNewRend/ContentCrcTable.h"
#include "VDMainNewRend/FrameClock.h"
#include "VDMainNewRend/FrameServices.h"
#include "VDMainNewRend/MapList.h"
#include "VDMainNewRend/ModCatalogue.h"
#include "VDMainNewRend/ModRecord.h"
#include "VDMainNewRend/RemoteAdministration.h"
#include "VDMainNewRend/NoCaseLess.h"
#include "VDMainNewRend/ServerServices.h"
#include "VDMainNewRend/ServerSettings.h"
#include "VDMainNewRend/SettingsStore.h"

namespace kesk::orn2 {
class IModule;
class RenderView;
namespace world {
class AreaObject;
}
namespace io {
class INetServer;
class NetworkManager;
}
}
namespace kesk::network {
class ISocketManager;
}

namespace kesk::vd {

class StatusMonitor;
class EventLogWriter;
class SoldierEventLog;
class RemoteConsoleServer;

enum VDGameMode : uint32_t {
    GMSingle = 0,
    GMClient = 1,
    GMServer = 2,
    GMClientServer = 3,
    GMInvalid = 4,
};
// "GMSingle" to "GMClientServer"; "GMInvalid" for any other value.
const char* getVDGameModeName(VDGameMode mode);
// Exact names only (letter case counts); any other word is GMInvalid.
VDGameMode parseVDGameMode(const std::string& text);

// The name-tag distances as reciprocals and values; the integers are never read on the server.
struct NameTagDistances {
    NameTagDistances(float nearDistance, float farDistance);

    int32_t reserved0 = 0;
    float inverseNear;
    float nearDistance;
    float inverseFar;
    float farDistance;
    int32_t reserved1 = -1;
    int32_t reserved2 = 1;
    int32_t reserved3 = 0;
};

// The 30 modules, in the order they are registered and initialised, followed by a null entry. Filled before main.
extern orn2::IModule* ModuleTable[31];

// Drives the process from the command line to the end of the frame loop, and holds the server's state that the
// console and the game read through `setup`. It owns the game server and hears of its changes.
class Setup final : public IGameServerOwner {
public:
    Setup();
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // The whole life of the server; the result becomes the exit status.
    bool run(const std::string& commandLine);
    // Parses the line and applies its options; false when an option ends the run before initialisation.
    bool applyCommandLineOptions(const std::string& commandLine);

    bool init();
    bool registerModules();
    bool installDebugOutput();
    bool createNetworkManagers();
    // Frees what init made and published: the render view and the socket manager.
    void releaseInitObjects();
    bool applyLanguage();
    bool openTextLog();
    bool setTickLength();
    bool installQuitHandlers();
    // The current level line of the settings map list names the mod the server runs.
    void readCurrentModFromMapList();
    int32_t getLanguageId();
    static void onConsoleQuit();

    void hostServer(bool on) { m_hostServer = on; }
    void setGamePlayMode(GamePlayMode mode);

    bool startGame();
    // Releases any previous game, creates one through the class manager and publishes it as the global game
    // pointer; null when the class manager has none of that class or it is no game server.
    GameServer* createGame(uint32_t classId);
    // Takes over the game server (the set-up answers for it from now on) and publishes it; null drops the game.
    void setGame(orn2::RefPtr<GameServer> server);
    // Not owned by the caller; null while no game exists.
    GameServer* getGameServer() const { return m_game.get(); }
    // The other subsystems' steps of the frame, network start and shutdown; null restores the system's own.
    void setFrameServices(IFrameServices* services) { m_frameServices = services ? services : &m_systemServices; }
    // One frame of the loop; false once the quit flag is set.
    bool frame();
    // Counts the whole simulation ticks due since the last counted one into the due ticks.
    bool countTicks() { return m_frameClock->countTicks(); }
    void applyPendingRemoteInput();
    bool stopGame();
    bool closeRound();
    // Starts the remote console server with its four services once the network has started; true when it runs.
    // A user name or password that is empty is refused: such a console would let anybody in.
    bool startRemoteConsole(const std::string& user, const std::string& password, int32_t port);
    // "admin.enableRemoteConsole": stores the switch and the login, then starts the server.
    bool enableRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
        return m_remoteAdmin->storeLogin(user, password, port) && startRemoteConsole(user, password, port);
    }
    // "admin.disableRemoteConsole": the switch goes off and the server stops.
    void disableRemoteConsole() {
        m_remoteAdmin->switchConsoleOff();
        stopRemoteConsole();
    }
    // The stored switch, written to the admin settings; the server may still be waiting for the network start.
    bool isRemoteConsoleSwitchedOn() const { return m_remoteAdmin->isConsoleSwitchedOn(); }
    bool stopRemoteConsole() { return m_remoteAdmin->stop(); }
    // The remote console server's frame; a server disabled from inside its own update goes once it has returned.
    void updateRemoteConsole() { m_remoteAdmin->update(); }
    RemoteConsoleServer* getRemoteConsoleServer() const { return m_remoteAdmin->getServer(); }
    ConsoleInfoServer& getConsoleInfoServer() { return m_remoteAdmin->getConsoleInfoServer(); }
    RemoteAdministration& getRemoteAdministration() { return *m_remoteAdmin; }
    bool isNetworkStarted() const { return m_networkStarted; }
    // Pauses or resumes the game one frame after the request, never at the end of a round.
    void toggleGamePause(uint8_t argument);
    bool isPausePending() const { return m_pausePending; }
    bool shutdown(bool hook);
    // Saves the admin settings, stops everything and executes the server file again with the settings options
    // and `extraOptions`; an empty `modName` becomes the current mod.
    [[noreturn]] void restartExecutable(const std::string& extraOptions, std::string& modName);
    // The argument list of the restart, program name first.
    std::vector<std::string> buildRestartArguments(const std::string& extraOptions, const std::string& modName) const;

    // Statistics of the frame rings.
    float getAverageFps() const { return m_frameClock->getAverageFps(); }
    double getAverageLoad() const { return m_frameClock->getAverageLoad(); }
    FrameClock& getFrameClock() { return *m_frameClock; }

    // Tells the local priority daemon of the start ('l') or asks it for the priority change ('p').
    void notifyPriorityDaemon(bool start);
    // Prints the three configured ports on the main console.
    void showPorts();
    bool reconnect() { return false; }
    // Team numbers below 1 count as 1, above 2 as 2.
    void setBeforeSpawnCameraPosition(int32_t team, const orn2::Vec3& position) {
        m_clientSettings->setBeforeSpawnCameraPosition(team, position);
    }
    orn2::Vec3 getBeforeSpawnCameraPosition(int32_t team) const override {
        return m_clientSettings->getBeforeSpawnCameraPosition(team);
    }
    // The last area object made, null once any area object has gone; nothing on the server reads it yet.
    orn2::world::AreaObject* getCurrentAreaObject() const;
    void sayAll(const std::string& text);
    // A key already present keeps its first path.
    void setIntroMoviePath(const std::string& key, const std::string& path) {
        m_clientSettings->setIntroMoviePath(key, path);
    }
    std::string getIntroMoviePath(const std::string& key) const { return m_clientSettings->getIntroMoviePath(key); }
    ClientSettings& getClientSettings() { return *m_clientSettings; }
    // The count of connection types, what a name outside the list parses to, is ignored.
    void setServerMaxAllowedConnectionType(ConnectionType type);
    ConnectionType getServerMaxAllowedConnectionType() const { return getServerSettings().maxAllowedConnectionType; }
    // The text the remote console's input line takes at the next frame ("game.setRemoteConsoleCurrentLine").
    void setPendingRemoteInput(const std::string& line);
    bool isExitAtRestart() const { return m_exitAtRestart; }
    void setExitAtRestart(bool on) { m_exitAtRestart = on; }

    // ---- mods and archive mounting (ModCatalogue.cpp) ----
    bool scanMods() { return m_mods->scan(); }
    void mountArchives(const std::string& modName) { m_mods->mountArchives(modName, m_currentModName); }
    // The first record named so without regard to case; the current record when none is.
    ModRecord& findModRecord(const std::string& name) { return m_mods->findRecord(name); }
    bool isModInstalled(const std::string& name) { return m_mods->isInstalled(name); }
    std::string getModServerInfoIcon(const std::string& name) { return m_mods->getServerInfoIcon(name); }
    void addModPath(const std::string& path) { m_mods->addModPath(path, !m_modInitDone); }
    void addModServerInfoIcon(const std::string& name, const std::string& icon) {
        m_mods->addServerInfoIcon(name, icon);
    }
    const std::vector<std::string>& getModPaths() const { return m_mods->getModPaths(); }
    ModCatalogue& getMods() { return *m_mods; }
    void setCustomGameName(const std::string& text) { m_mods->getCurrentMod().customGameName = text; }
    std::string getCustomGameName() const { return m_mods->getCurrentMod().customGameName; }
    void setCustomGameVersion(const std::string& text) { m_mods->getCurrentMod().customGameVersion = text; }
    std::string getCustomGameVersion() const { return m_mods->getCurrentMod().customGameVersion; }
    void setCustomGameUrl(const std::string& text) { m_mods->getCurrentMod().customGameUrl = text; }
    std::string getCustomGameUrl() const { return m_mods->getCurrentMod().customGameUrl; }
    void setCustomGameInfo(const std::string& text) { m_mods->getCurrentMod().customGameInfo = text; }
    std::string getCustomGameInfo() const { return m_mods->getCurrentMod().customGameInfo; }

    // ---- settings folders and profiles (SetupSettingsFolders.cpp) ----
    // The settings base folder followed by the relative path.
    std::string getSettingsPath(const std::string& relative) const;
    std::string getSettingsWritePath(const std::string& relative) const;
    bool isSettingsFolderReadOnly();
    bool runProfileScripts();
    void setupProfiles();
    void copyProfileFiles(const std::string& source, const std::string& destination);
    void makeFilesWritable(const std::string& folder);
    void addLanguageRunTimeDirectory(const std::string&) {}

    // ---- game start, settings writers and the map list (SetupGameStart.cpp, SetupSettingsWriters.cpp,
    // MapList.cpp, GameSettings.cpp) ----
    // Resets the record, runs the server settings script and cleans the result; the answer is a copy.
    ServerSettings loadServerSettings();
    void resetServerSettings();
    // The network start's own steps; the game start hands over to it.
    bool startNetwork();
    // The path of the event log opened now: folder, "Logs/ev_", port, local time, "_" and the sequence number
    // from the second log of the minute on, ".xml" or ".zxml".
    std::string buildEventLogName(const std::tm& localTime, int32_t sequence = 1) const;
    EventLogWriter* getEventLogWriter() const { return m_eventLogWriter.get(); }
    void closeEventLog();
    // "game.saveServerSettings": a copy of the record is written, then read back.
    void saveServerSettings();
    void writeServerSettings(const ServerSettings& settings);
    // The game server answers the vote settings; without one (null) nothing is written.
    void writeAdminSettings(const AdminVoteSettings* votes);
    std::string buildAdminSettingsText(const AdminVoteSettings& votes) const;
    void loadAdminSettings();
    void writeMapList(const MapListEntry* current) {
        m_mapList->write(getSettingsWritePath("Settings/maplist.con"), current);
    }
    // The game server hands over its network server, which keeps the ban list; null writes nothing.
    void saveBanList(orn2::io::INetServer* server);
    // A level change saves the game's vote settings with the remote switches; false (nothing written) without a
    // game.
    bool saveAdminSettingsOfGame();
    // Text is appended at the next free line only, "_" read as a blank.
    void setServerWelcomeMessage(int32_t index, const std::string& text);
    void setServerContentCheck(int32_t level) { serverSettings().contentCheck = level; }
    // "game.serverDedicated": the process's switch and the record's field together.
    void setServerDedicated(bool on) {
        m_dedicated = on;
        serverSettings().dedicated = on;
    }
    // 0 while the current mod is one of the unpure mods.
    int32_t getServerContentCheck() const override;
    void setServerUnpureMods(const std::string& text);
    std::string getServerUnpureMods() const;
    void addLevel(const std::string& level, const std::string& mode, const std::string& mod) {
        m_mapList->addLevel(MapListEntry{level, parseGamePlayMode(mode), mod});
    }
    void setCurrentLevel(const std::string& level, const std::string& mode, const std::string& mod) {
        setCurrentLevelEntry(MapListEntry{level, parseGamePlayMode(mode), mod});
    }
    // A content checksum run plays the command line's level whatever the entry says.
    void setCurrentLevelEntry(const MapListEntry& entry);
    const MapListEntry& getCurrentLevel() const { return m_mapList->getCurrentLevel(); }
    bool setNextLevel(const std::string& level, const std::string& mode, const std::string& mod) {
        return setNextLevelEntry(MapListEntry{level, parseGamePlayMode(mode), mod});
    }
    bool setNextLevelEntry(const MapListEntry& entry) {
        return m_mapList->setNextLevel(entry, getSettingsWritePath("Settings/maplist.con"));
    }
    const MapListEntry& getNextLevel(bool wrap) const { return m_mapList->getNextLevel(wrap); }
    const MapListEntry& getPendingNextLevel() const { return m_mapList->getPendingNextLevel(); }
    void runNextLevel();
    void restartServer();
    std::list<MapListEntry>& getMapList() { return m_mapList->getEntries(); }
    std::set<std::string>& getActiveMods() { return m_mapList->getActiveMods(); }
    MapList& getMapListPart() { return *m_mapList; }
    const std::string& getGameLevelPath() const { return m_gameLevelPath; }
    void setGameLevelPath(const std::string& path) { m_gameLevelPath = path; }
    // Values of the game's client side: the server only keeps them.
    void setRentAServerUrl(const std::string& url) { m_rentAServerUrl = url; }
    const std::string& getRentAServerUrl() const { return m_rentAServerUrl; }
    void setCampaignScores(int32_t scores) { m_campaignScores = scores; }
    int32_t getCampaignScores() const { return m_campaignScores; }
    void setCampaignDifficulty(float difficulty) { m_campaignDifficulty = difficulty; }
    float getCampaignDifficulty() const { return m_campaignDifficulty; }
    void setMissionNr(uint32_t mission) { m_missionNr = mission; }
    uint32_t getMissionNr() const { return m_missionNr; }
    bool isRemoteAdminEnabled() const { return m_remoteAdmin->isRemoteAdminEnabled(); }
    // The game's remote admin switch and password, kept for the admin settings.
    void setRemoteAdmin(bool enabled, const std::string& password) { m_remoteAdmin->setRemoteAdmin(enabled, password); }
    const std::string& getRemoteConsoleUser() const { return m_remoteAdmin->getUser(); }
    int32_t getRemoteConsolePort() const { return m_remoteAdmin->getPort(); }

    // ---- console operations (SetupOperations.cpp) ----
    // Each distance is clamped to its maximum; a distance of 0 or less leaves the record as it is.
    void setNameTagDistance(float nearDistance, float farDistance);
    // Clamps the stored distances again, after the maxima were lowered.
    void reapplyNameTagDistance();
    // The world's extent along x and z; 0 or less is ignored.
    void setWorldSize(int32_t size);
    int32_t getWorldSize() const;
    void setViewDistance(float distance);
    float getViewDistance() const override;
    std::optional<ClientLimits> getClientLimits() const override;
    // An empty text for an index outside the ten lines.
    std::string getServerWelcomeMessage(int32_t index) const;
    // Ignored during a multi-mod scan; the caller supplies the final "/".
    void setSettingsModPath(const std::string& path);
    // The overlay path when one is set, otherwise the settings mod path.
    std::string getSettingsBaseFolder() const;
    // The map id of the level list's current record; empty without one.
    std::string getMapId() const;
    VDGameMode getGameMode() const { return m_gameMode; }
    void setGameMode(VDGameMode mode) { m_gameMode = mode; }

    // The commands that only keep a value for the parts that read it.
    // "game.dedicatedServer": a dedicated server takes no keyboard, so it also leaves the interactive mode.
    void setDedicatedServer(bool on) {
        m_dedicated = on;
        m_interactiveMode = false;
    }
    // Stored only while the interactive mode lasts.
    void setUseMenu(bool on) {
        if (m_interactiveMode) m_useMenu = on;
    }
    const std::string& getPendingRemoteInputLine() const { return m_pendingRemoteInputLine; }
    bool isRemoteInputPending() const { return m_pendingRemoteInput; }

    // ---- content checksum table (ContentCrcTable.cpp) ----
    // Reads "contentCrc32.con" of every mod path into the table; values already there stay.
    void loadContentCrcs() { m_contentCrcs->load(m_mods->getModPaths()); }
    ContentCrcTable& getContentCrcs() { return *m_contentCrcs; }


    bool writeToTextLog(const std::string& text);
    // Ends the process with status 1 after the report reached the console, the text log and stderr.
    [[noreturn]] void fatalExit(const std::string& report);

    // The map list's path: the overlay path or the settings mod path, then "Settings/maplist.con", in lower case.
    std::string getMapListPath() const;
    std::string getTextLogPath() const;

    const std::string& getCommandLine() const { return m_commandLine; }
    const std::string& getCurrentModName() const { return m_currentModName; }
    const std::string& getModFolderPath() const { return m_modFolderPath; }
    const std::string& getSettingsModPath() const { return m_settingsModPath; }
    const std::string& getOverlayPath() const { return m_options->getOverlayPath(); }
    const std::string& getConfigFileName() const { return m_options->getConfigFileName(); }
    const std::string& getLevel() const { return m_options->getLevel(); }
    const std::string& getReconnectPassword() const { return m_options->getReconnectPassword(); }
    int32_t getReconnectSlots() const { return m_options->getReconnectSlots(); }
    GamePlayMode getGamePlayMode() const { return m_gamePlayMode; }
    GamePlayMode getCommandLineGamePlayMode() const { return m_options->getGamePlayMode(); }
    const ServerSettings& getServerSettings() const { return m_settingsStore->settings(); }
    const std::string& getTextLogName() const { return m_textLogName; }
    bool isDedicated() const { return m_dedicated; }
    bool isHostServer() const { return m_hostServer; }
    bool isRestart() const { return m_options->isRestart(); }
    bool isGetContentCRC() const { return m_options->isGetContentCRC(); }
    bool isGenerateMapListForCrcContent() const { return m_options->isGenerateMapListForCrcContent(); }
    bool isStatusMonitorRequested() const { return m_options->isStatusMonitorRequested(); }
    bool isPriorityDaemonEnabled() const override { return m_options->isPriorityDaemonEnabled(); }
    bool isNoDll() const { return m_options->isNoDll(); }
    const CommandLineOptions& getCommandLineOptions() const { return *m_options; }
    bool isModInitDone() const { return m_modInitDone; }
    bool isQuitRequested() const { return m_quitRequested; }
    bool isInteractiveMode() const { return m_interactiveMode; }
    bool getUseMenu() const { return m_useMenu; }
    bool isGameInitDone() const { return m_gameInitDone; }
    void setGameInitDone(bool done) { m_gameInitDone = done; }
    bool isRemoteConsoleEnabled() const { return m_remoteAdmin->isConsoleRunning(); }
    void setRemoteConsoleEnabled(bool on) { m_remoteAdmin->setConsoleRunning(on); }
    ServerSettings& serverSettings() { return m_settingsStore->settings(); }
    const SettingsStore& getSettingsStore() const { return *m_settingsStore; }
    const NameTagDistances* getNameTagDistances() const { return m_nameTagDistances.get(); }
    bool isDebugCallbackDisabled() const { return m_debugCallbackDisabled; }
    void setDebugCallbackDisabled(bool disabled) { m_debugCallbackDisabled = disabled; }
    StatusMonitor* getStatusMonitor() const { return m_statusMonitor.get(); }
    void setStatusMonitor(std::unique_ptr<StatusMonitor> monitor);

    // What the game server tells its owner.
    void onGameInitialised() override { loadAdminSettings(); }
    void onMaxNameTagDistanceChanged() override { reapplyNameTagDistance(); }
    void onRemoteAdminChanged(bool enabled, const std::string& password) override { setRemoteAdmin(enabled, password); }
    void onBanListChanged(orn2::io::INetServer* server) override { saveBanList(server); }
    // The remote consoles' info feed shows it.
    void onMessageToAll(const std::string& senderName, const std::string& text) override {
        m_remoteAdmin->getConsoleInfoServer().addMessage(senderName, text);
    }
    const std::list<MapListEntry>& getMapEntries() const override { return m_mapList->getEntries(); }
    void requestPriority() override { notifyPriorityDaemon(false); }
    // Runs the server's auto-exec script, unless this is a single player game.
    void onServerStarted() override;
    std::string getModPath() const override;
    std::string getCurrentLevelName() const override { return getCurrentLevel().level; }
    void describeServer(std::string& modName, std::string& baseGameName, std::string& mapId,
                        std::string& serverName) const override;
    bool isDedicatedServer() const override { return isDedicated(); }
    std::list<unsigned> getLevelContentCrcs() const override;
    std::vector<std::string> getWelcomeLines() const override;
    bool isEventLogOpen() const override;
    int32_t getDeathCameraType() const override { return getServerSettings().deathCameraType; }
    bool isServerHitIndication() const override { return getServerSettings().hitIndication; }
    bool listsPlayerKeys() const override { return getServerSettings().dedicated && getServerSettings().internet; }
    bool isInternetServer() const override { return getServerSettings().internet; }
    bool moveToLevel(const MapListEntry& entry) override {
        if (!setNextLevelEntry(entry)) return false;
        runNextLevel();
        return true;
    }
    void logEvent(const std::string& name, int32_t playerId, const std::vector<GameLogParam>& params) override;
    void beginEventLogRound() override;
    void closeEventLogRound() override;
    bool isSinglePlayerGame() const override { return m_gameMode == GMSingle; }
    void writeCurrentServerSettings() override;
    std::string getNextLevelModName() const override { return getNextLevel(true).mod; }
    [[noreturn]] void restartExecutable(const std::string& extraOptions) override;

private:
    // The load behind loadServerSettings; false when the script could not be read to its end.
    bool readServerSettings();

    bool m_hostServer = false;
    std::string m_commandLine;
    bool m_gameInitDone = false;
    bool m_quitRequested = false;
    bool m_useMenu = true;
    std::unique_ptr<NameTagDistances> m_nameTagDistances;
    VDGameMode m_gameMode = GMSingle;
    orn2::io::StreamHolder m_textLog;
    std::string m_gameLevelPath;
    bool m_interactiveMode = true;
    GamePlayMode m_gamePlayMode = GPM_CTF;
    std::string m_currentModName;
    bool m_dedicated = true;
    std::string m_textLogName;
    std::string m_textLogSuffix;
    float m_maxNameTagDistance = 75.0f;
    float m_maxNameTagDistanceScope = 300.0f;
    std::unique_ptr<SettingsStore> m_settingsStore = std::make_unique<SettingsStore>();
    bool m_modInitDone = true;
    std::string m_modFolderPath;
    std::string m_language = "English";
    bool m_debugCallbackDisabled = false;
    bool m_networkStarted = false;
    // While the network start runs the ban list, its changes are saved once, when it has run.
    bool m_banListLoading = false;
    bool m_banListChangedWhileLoading = false;
    std::unique_ptr<RemoteAdministration> m_remoteAdmin = std::make_unique<RemoteAdministration>();
    bool m_pausePending = false;
    uint8_t m_pauseArgument = 1;
    bool m_exitAtRestart = false;
    std::string m_rentAServerUrl;
    int32_t m_campaignScores = 0;
    float m_campaignDifficulty = 0.0f;
    uint32_t m_missionNr = 0;
    std::string m_settingsModPath;
    std::string m_pendingRemoteInputLine;
    bool m_pendingRemoteInput = false;
    int32_t m_languageId = 9;
    std::unique_ptr<StatusMonitor> m_statusMonitor;
    float m_viewDistance = 1.0f;
    std::unique_ptr<CommandLineOptions> m_options = std::make_unique<CommandLineOptions>();
    std::unique_ptr<MapList> m_mapList = std::make_unique<MapList>();
    // Null while event logging is off or its file could not be opened.
    std::unique_ptr<EventLogWriter> m_eventLogWriter;
    // The soldiers' way to the log, published while the log is open.
    std::unique_ptr<SoldierEventLog> m_soldierEventLog;
    std::unique_ptr<ModCatalogue> m_mods = std::make_unique<ModCatalogue>();
    std::unique_ptr<ClientSettings> m_clientSettings = std::make_unique<ClientSettings>();
    std::unique_ptr<FrameClock> m_frameClock = std::make_unique<FrameClock>();
    std::unique_ptr<ContentCrcTable> m_contentCrcs = std::make_unique<ContentCrcTable>();
    // Published as the global game pointer while it exists.
    orn2::RefPtr<GameServer> m_game;
    // Made at init and published through their global pointers until shutdown.
    std::unique_ptr<orn2::RenderView> m_renderView;
    std::unique_ptr<network::ISocketManager> m_socketManager;
    std::unique_ptr<orn2::io::NetworkManager> m_networkManager;
    SystemFrameServices m_systemServices;
    // Not owned.
    IFrameServices* m_frameServices = &m_systemServices;
};

// The one `Setup`, published by its constructor and never cleared.
extern Setup* setup;

// The game server of the one set-up; null before the network start and after the game stopped.
GameServer* runningGameServer();
// The running game server's network figures; null without a game server.
NetworkFigures* runningNetworkFigures();
// The running game server's round flow; null without a game server.
RoundFlow* runningRoundFlow();
// The running game server's rules of a fight; null without a game server.
Combat* runningCombat();
// A part of the running game server, through the game server's getter of it; null without a game server.
template <auto Getter>
auto runningPart() -> decltype(&(std::declval<GameServer&>().*Getter)()) {
    GameServer* server = runningGameServer();
    if (!server) return nullptr;
    return &(server->*Getter)();
}

// The log sink of every level once start-up has begun: prints, writes the text log, and ends the process with a
// report for the levels Assert and Error.
void setupDebugOutput(uint32_t level, const std::string& folder, const std::string& file, uint32_t line,
                      const std::string& function, const std::string& text, const std::string& path);
// The reports' layouts; `conFile` is the script the main console is running.
std::string buildAssertReport(const std::string& folder, const std::string& path, uint32_t line,
                              const std::string& function, const std::string& text, const std::string& conFile);
std::string buildErrorReport(const std::string& folder, const std::string& path, uint32_t line,
                             const std::string& function, const std::string& text, const std::string& conFile);

}  // namespace kesk::vd
