/*
 * Keeps what the command line asked for, so that code elsewhere can query it after apply has run.
 * The option ids are both the keys given to the parser and the indexes into the name table in the
 * source file, which ties the enum, the count and that table together. A getter read before apply,
 * or for an option that was not given, returns the default set beside its member. Text getters
 * return references into the object, so they must not outlive it.
 */
#pragma once
#include <cstdint>
#include <string>

#include "Game/GamePlayMode.h"

namespace kesk::vd {

// The ids of the command-line options.
enum CommandLineOption : uint32_t {
    // Ids run from 0 without gaps because each one indexes the name table: CLOLevel is 31, and
    // entry 31 there is "level". Inserting an id in the middle shifts every later one, and the
    // table must shift with it.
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
// The highest id plus one, here 35 + 1. It sizes the name table and bounds the name lookup, but
// the registration loops in apply carry their own limits and need changing too when an id is
// added.
constexpr uint32_t c_commandLineOptionCount = 36;
// The option's name on the command line; null for an id outside the table.
const char* getCommandLineOptionName(uint32_t id);

// What the "+name value" options of the command line asked for.
class CommandLineOptions {
public:
    // Parses the line and keeps its options; false when an option ends the run before initialisation (the
    // options before it are kept). A version check request ends the process.
    bool apply(const std::string& commandLine);

    const std::string& getConfigFileName() const { return m_configFileName; }
    const std::string& getLevel() const { return m_level; }
    // Either empty or ending in "/", so a file name can be appended directly.
    const std::string& getOverlayPath() const { return m_overlayPath; }
    const std::string& getReconnectPassword() const { return m_reconnectPassword; }
    int32_t getReconnectSlots() const { return m_reconnectSlots; }
    const std::string& getPlayerName() const { return m_playerName; }
    const std::string& getPassword() const { return m_password; }
    // GPM_UNDEFINED unless "+gamePlayMode" was given.
    GamePlayMode getGamePlayMode() const { return m_gamePlayMode; }
    // Records that the option was seen, whatever mode its text was parsed to.
    bool isGamePlayModeGiven() const { return m_gamePlayModeGiven; }
    // The last "+game" value; only meaningful when one was given.
    const std::string& getGameName() const { return m_gameName; }
    bool isGameGiven() const { return m_gameGiven; }
    bool isDedicatedRequested() const { return m_dedicatedRequested; }
    bool isHostServerRequested() const { return m_hostServerRequested; }
    bool isRestart() const { return m_restart; }
    bool isGetContentCRC() const { return m_getContentCRC; }
    bool isGenerateMapListForCrcContent() const { return m_generateMapListForCrcContent; }
    bool isStatusMonitorRequested() const { return m_statusMonitorRequested; }
    bool isPriorityDaemonEnabled() const { return m_priorityDaemon; }
    bool isNoDll() const { return m_noDll; }
    // True only when a non-empty address was given, so getJoinServerAddress then has text.
    bool isJoinServer() const { return m_joinServer; }
    // Can be true only if isJoinServer is true as well.
    bool isJoinInternet() const { return m_joinInternet; }
    const std::string& getJoinServerAddress() const { return m_joinServerAddress; }
    bool isContinueSkirmish() const { return m_continueSkirmish; }
    int32_t getGoToInterface() const { return m_goToInterface; }
    bool isContinueCampaign() const { return m_continueCampaign; }
    // This, the campaign id and the new-campaign flag stay at their defaults unless
    // isContinueCampaign is true.
    const std::string& getCampaignProfile() const { return m_campaignProfile; }
    int32_t getCampaignId() const { return m_campaignId; }
    bool isNewCampaign() const { return m_newCampaign; }

private:
    std::string m_configFileName = "ServerSettings.con";
    std::string m_level;
    std::string m_overlayPath;
    std::string m_reconnectPassword;
    // 0 is also what text that is no number gives, so the two cases look alike here.
    int32_t m_reconnectSlots = 0;
    std::string m_playerName;
    std::string m_password;
    GamePlayMode m_gamePlayMode = GPM_UNDEFINED;
    bool m_gamePlayModeGiven = false;
    std::string m_gameName;
    bool m_gameGiven = false;
    bool m_dedicatedRequested = false;
    bool m_hostServerRequested = false;
    bool m_restart = false;
    bool m_getContentCRC = false;
    bool m_generateMapListForCrcContent = false;
    bool m_statusMonitorRequested = false;
    bool m_priorityDaemon = false;
    bool m_noDll = false;
    bool m_joinServer = false;
    bool m_joinInternet = false;
    std::string m_joinServerAddress;
    bool m_continueSkirmish = false;
    // -1 marks that no interface was asked for.
    int32_t m_goToInterface = -1;
    bool m_continueCampaign = false;
    std::string m_campaignProfile;
    int32_t m_campaignId = 0;
    bool m_newCampaign = false;
};

}  // namespace kesk::vd
