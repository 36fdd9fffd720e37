#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/Vec3.h"
#include "Game/GamePlayMode.h"
#include "VDMainNewRend/CommandLineParser.h"
#include "VDMainNewRend/ServerSettings.h"

namespace kesk::orn2 {
class IModule;
}

namespace kesk::vd {

class StatusMonitor;

// The ids of the command-line options.
enum CommandLineOption : uint32_t {
    CLORestart = 0,
    CLODedicated = 1,
    CLOMakeArchive = 2,
    CLOWriteExeCrc = 3,
    CLORestoreFolder = 4,
    CLOExeInfo = 5,
    CLOJoinServer = 6,
    CLOIsInternet = 7,
    CLOPlayerName = 8,
    CLOPassword = 9,
    CLOCheckForAvailablePatch = 10,
    CLOCheckForPatch = 11,
    CLOHostServer = 12,
    CLOContinueSkirmish = 13,
    CLOGoToInterface = 14,
    CLOContinueCampaign = 15,
    CLOCampaignProfile = 16,
    CLOCampaignId = 17,
    CLONewCampaign = 18,
    CLOConfig = 19,
    CLOGame = 20,
    CLOReconnectPassword = 21,
    CLOReconnectSlots = 22,
    CLONoDll = 23,
    CLOGetExeCRC = 24,
    CLOTraceTerrainShadows = 25,
    CLOMergeTerrainShadows = 26,
    CLOTraceObjectShadows = 27,
    CLOWorkingFolder = 28,
    CLOGetContentCRC = 29,
    CLOGamePlayMode = 30,
    CLOLevel = 31,
    CLOGenerateMapListForCrcContent = 32,
    CLOStatusMonitor = 33,
    CLOOverlayPath = 34,
    CLOPriorityDaemon = 35,
};
constexpr uint32_t c_commandLineOptionCount = 36;
// The option's name on the command line; null for an id outside the table.
const char* getCommandLineOptionName(uint32_t id);

enum VDGameMode : uint32_t {
    GMSingle = 0,
    GMClient = 1,
    GMServer = 2,
    GMClientServer = 3,
};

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

// Prefixed to the light-sampling file paths of standard meshes ("+workingFolder").
extern std::string workingFolder;

// Drives the process from the command line to the end of the frame loop, and holds the server's state that the
// console and the game read through `setup`.
class Setup {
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
    bool frame();
    bool stopGame();
    bool closeRound();
    bool stopRemoteConsole();
    bool shutdown(bool hook);
    bool scanMods();
    void mountArchives(const std::string& modName);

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
    const std::string& getOverlayPath() const { return m_overlayPath; }
    const std::string& getConfigFileName() const { return m_configFileName; }
    const std::string& getLevel() const { return m_level; }
    const std::string& getReconnectPassword() const { return m_reconnectPassword; }
    int32_t getReconnectSlots() const { return m_reconnectSlots; }
    GamePlayMode getGamePlayMode() const { return m_gamePlayMode; }
    GamePlayMode getCommandLineGamePlayMode() const { return m_commandLineGamePlayMode; }
    const ServerSettings& getServerSettings() const { return m_serverSettings; }
    const std::string& getTextLogName() const { return m_textLogName; }
    bool isDedicated() const { return m_dedicated; }
    bool isHostServer() const { return m_hostServer; }
    bool isRestart() const { return m_restart; }
    bool isGetContentCRC() const { return m_getContentCRC; }
    bool isGenerateMapListForCrcContent() const { return m_generateMapListForCrcContent; }
    bool isStatusMonitorRequested() const { return m_statusMonitorRequested; }
    bool isPriorityDaemonEnabled() const { return m_priorityDaemon; }
    bool isNoDll() const { return m_noDll; }
    bool isModInitDone() const { return m_modInitDone; }
    bool isQuitRequested() const { return m_quitRequested; }
    bool isInteractiveMode() const { return m_interactiveMode; }
    bool getUseMenu() const { return m_useMenu; }
    float getFrameRate() const { return m_frameRate; }
    float getTickLength() const { return m_tickLength; }
    const NameTagDistances* getNameTagDistances() const { return m_nameTagDistances; }
    bool isDebugCallbackDisabled() const { return m_debugCallbackDisabled; }
    void setDebugCallbackDisabled(bool disabled) { m_debugCallbackDisabled = disabled; }
    StatusMonitor* getStatusMonitor() const { return m_statusMonitor; }
    void setStatusMonitor(StatusMonitor* monitor) { m_statusMonitor = monitor; }

private:
    bool m_continueSkirmish = false;
    bool m_continueCampaign = false;
    int32_t m_campaignId = 0;
    bool m_newCampaign = false;
    std::string m_campaignProfile;
    bool m_joinServer = false;
    bool m_joinInternet = false;
    std::string m_joinServerAddress;
    int32_t m_goToInterface = -1;
    bool m_hostServer = false;
    bool m_restart = false;
    std::string m_commandLine;
    bool m_gameInitDone = false;
    bool m_quitRequested = false;
    bool m_useMenu = true;
    NameTagDistances* m_nameTagDistances = nullptr;
    float m_engineSpeed = 1.0f;
    float m_frameRate = 100.0f;
    float m_frameElapsed = 0.0f;
    float m_tickLength = 0.0f;
    std::vector<float> m_frameTimes;
    int32_t m_frameTimeIndex = 0;
    int32_t m_frameTimeCount = 200;
    VDGameMode m_gameMode = GMSingle;
    orn2::io::StreamHolder m_textLog;
    std::string m_gameLevelPath;
    bool m_getContentCRC = false;
    bool m_generateMapListForCrcContent = false;
    bool m_interactiveMode = true;
    bool m_showNetworkInfo = true;
    int32_t m_dueTicks = 0;
    GamePlayMode m_gamePlayMode = GPM_CTF;
    std::string m_level;
    GamePlayMode m_commandLineGamePlayMode = GPM_UNDEFINED;
    std::string m_currentModName;
    bool m_aiPathfindingDebuggingActive = false;
    bool m_aiSensingDebuggingActive = false;
    bool m_dedicated = true;
    std::string m_playerName;
    std::string m_password;
    std::string m_textLogName;
    std::string m_textLogSuffix;
    float m_maxNameTagDistance = 75.0f;
    float m_maxNameTagDistanceScope = 300.0f;
    float m_intensityScale = 1.0f;
    // Where the camera of a player of team 1 and of team 2 waits before the first spawn.
    orn2::Vec3 m_beforeSpawnCameraPositions[2];
    std::string m_configFileName;
    ServerSettings m_serverSettings;
    std::vector<std::string> m_modPathList;
    bool m_modInitDone = true;
    std::string m_modFolderPath;
    std::string m_language = "English";
    bool m_debugCallbackDisabled = false;
    bool m_remoteConsoleEnabled = false;
    bool m_pausePending = false;
    uint8_t m_pauseArgument = 1;
    bool m_mouseLook = true;
    bool m_exitAtRestart = false;
    std::string m_reconnectPassword;
    int32_t m_reconnectSlots = 0;
    bool m_noDll = false;
    std::string m_settingsModPath;
    int32_t m_languageId = 9;
    bool m_statusMonitorRequested = false;
    StatusMonitor* m_statusMonitor = nullptr;
    std::string m_overlayPath;
    std::vector<float> m_frameLoads;
    uint32_t m_frameLoadIndex = 0;
    float m_viewDistance = 1.0f;
    bool m_priorityDaemon = false;
};

// The one `Setup`, published by its constructor and never cleared.
extern Setup* setup;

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
