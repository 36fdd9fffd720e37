/*
 * Reads the command line into members that the getters hand out later. apply registers the option
 * names with a CommandLineParser, gets the matches back in line order and handles them one by one.
 * Options that stand alone go straight into a member, while those that depend on each other wait
 * in locals and are settled after the loop, so their order on the line makes no difference. Some
 * options cut this short: they either make apply return false or end the process from inside the
 * loop.
 */
#include "VDMainNewRend/CommandLineOptions.h"

#include <climits>
#include <cstdlib>
#include <list>

#include "Engine/Core/WorkingFolder.h"
#include "Game/Game.h"
#include "Platform/VersionCheck.h"
#include "VDMainNewRend/CommandLineParser.h"

namespace kesk::vd {

namespace {

// By id.
const char* const c_optionNames[c_commandLineOptionCount] = {
    "restart", "dedicated", "makeArchive", "writeExeCrc",
    "restoreFolder", "exeInfo", "joinServer", "isInternet",
    "playerName", "password", "checkForAvailablePatch", "checkForPatch",
    "hostServer", "continueSkirmish", "goToInterface", "continueCampaign",
    "campaignProfile", "campaignId", "newCampaign", "config",
    "game", "reconnectPassword", "reconnectSlots", "NoDll",
    "getExeCRC", "traceTerrainShadows", "mergeTerrainShadows", "traceObjectShadows",
    "workingFolder", "getContentCRC", "gamePlayMode", "level",
    "generateMapListForCrcContent", "statusMonitor", "overlayPath", "priorityDaemon",
};

// Options that only serve another build: they end the run before anything starts.
bool endsRunAtOnce(uint32_t id) {
    // Only the id is tested, not the value, so "+exeInfo 0" ends the run just as "+exeInfo 1"
    // does.
    switch (id) {
    case CLOMakeArchive:
    case CLOWriteExeCrc:
    case CLORestoreFolder:
    case CLOExeInfo:
    case CLOGetExeCRC:
    case CLOTraceTerrainShadows:
    case CLOMergeTerrainShadows:
    case CLOTraceObjectShadows:
        return true;
    default:
        return false;
    }
}

// What the version-check service knows this build as.
constexpr int32_t c_versionCheckProductId = 10075;
constexpr int32_t c_versionCheckDistributionId = 690;

// "+checkForPatch" ends with the answer; "+checkForAvailablePatch" lets the run end after the call.
void endAfterPatchCheck(bool, bool, const char*, int32_t, const char*, void*) { std::exit(0); }
void keepAfterPatchCheck(bool, bool, const char*, int32_t, const char*, void*) {}

// Just the exact text "1" switches an option on; "true" or "01" counts as not given.
bool isOne(const std::string& value) { return value == "1"; }

// Base 10 as strtol reads it; a value beyond 32 bits is held at the nearest end.
int32_t toInt(const std::string& value) {
    // Text that does not start with a number gives 0 and anything after the digits is ignored:
    // "12abc" becomes 12, "abc" becomes 0.
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    // With a 64-bit long, 3000000000 parses in full and is held here at 2147483647 instead of
    // wrapping to a negative number in the cast.
    if (parsed > INT32_MAX) return INT32_MAX;
    if (parsed < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(parsed);
}

}  // namespace

const char* getCommandLineOptionName(uint32_t id) {
    return id < c_commandLineOptionCount ? c_optionNames[id] : nullptr;
}

// When an option is repeated, the last text or number wins. The "1" switches only ever turn on
// within one call: "+restart 1 +restart 0" leaves m_restart true.
bool CommandLineOptions::apply(const std::string& commandLine) {
    CommandLineParser parser;
    parser.setSeparator('+');
    // The three loops together cover ids 0 to 35. Their order has no effect, because the parser
    // keeps its options in a map sorted by id, but a new id must fall inside one of the ranges or
    // it is not recognised.
    for (uint32_t id = 0; id <= 24; ++id) parser.addOption(id, c_optionNames[id]);
    for (uint32_t id = 29; id <= 35; ++id) parser.addOption(id, c_optionNames[id]);
    for (uint32_t id = 25; id <= 28; ++id) parser.addOption(id, c_optionNames[id]);

    std::list<ParsedOption> options;
    // The result can be ignored: a line without options leaves the list empty and the loop below
    // does nothing.
    parser.parse(commandLine, options);

    // These are held back until the whole line is read, since whether they count depends on other
    // options that may come later.
    std::string joinServer;
    bool isInternet = false;
    bool hostServerOption = false;
    bool continueSkirmish = false;
    int32_t goToInterface = -1;
    bool continueCampaign = false;
    std::string campaignProfile;
    int32_t campaignId = 0;
    bool newCampaign = false;

    for (const ParsedOption& option : options) {
        const std::string& value = option.value;
        // Members already written by earlier options keep their values on this path; the locals
        // above are not carried over.
        if (endsRunAtOnce(option.id)) return false;
        switch (option.id) {
        case CLORestart:
            if (isOne(value)) m_restart = true;
            break;
        case CLODedicated:
            if (isOne(value)) m_dedicatedRequested = true;
            break;
        case CLOJoinServer:
            joinServer = value;
            break;
        case CLOIsInternet:
            if (isOne(value)) isInternet = true;
            break;
        case CLOPlayerName:
            m_playerName = value;
            break;
        case CLOPassword:
            m_password = value;
            break;
        case CLOCheckForAvailablePatch:
        case CLOCheckForPatch:
            if (isOne(value)) {
                requestVersionCheck(c_versionCheckProductId, getVersionString().c_str(), c_versionCheckDistributionId,
                                    option.id == CLOCheckForPatch ? &endAfterPatchCheck : &keepAfterPatchCheck, true,
                                    this);
                // Reached for both patch options as soon as the request call returns, so with the
                // value "1" neither gets to the code below. Any other value is passed over and the
                // loop goes on.
                std::exit(0);
            }
            break;
        case CLOHostServer:
            if (isOne(value)) hostServerOption = true;
            break;
        case CLOContinueSkirmish:
            if (isOne(value)) continueSkirmish = true;
            break;
        case CLOGoToInterface:
            goToInterface = toInt(value);
            break;
        case CLOContinueCampaign:
            if (isOne(value)) continueCampaign = true;
            break;
        case CLOCampaignProfile:
            campaignProfile = value;
            break;
        case CLOCampaignId:
            campaignId = toInt(value);
            break;
        case CLONewCampaign:
            if (isOne(value)) newCampaign = true;
            break;
        case CLOConfig:
            m_configFileName = value;
            break;
        case CLOGame:
            m_gameName = value;
            // A separate flag is needed because the name can be empty even though the option was
            // given, as with "+game" followed by two blanks.
            m_gameGiven = true;
            break;
        case CLOReconnectPassword:
            m_reconnectPassword = value;
            break;
        case CLOReconnectSlots:
            m_reconnectSlots = toInt(value);
            break;
        case CLONoDll:
            if (isOne(value)) m_noDll = true;
            break;
        case CLOWorkingFolder:
            // Set in a global rather than a member, so it holds from here on, even if a later
            // option makes apply return false.
            orn2::workingFolder = value;
            break;
        case CLOGetContentCRC:
            if (isOne(value)) m_getContentCRC = true;
            break;
        case CLOGamePlayMode:
            m_gamePlayMode = parseGamePlayMode(value);
            m_gamePlayModeGiven = true;
            break;
        case CLOLevel:
            m_level = value;
            break;
        case CLOGenerateMapListForCrcContent:
            if (isOne(value)) m_generateMapListForCrcContent = true;
            break;
        case CLOStatusMonitor:
            if (isOne(value)) m_statusMonitorRequested = true;
            break;
        case CLOOverlayPath:
            // An empty value or "---" leaves the path as it was. Otherwise the path gets a closing
            // slash if it lacks one: "mods/a" becomes "mods/a/", and "mods/a/" stays.
            if (!value.empty() && value != "---") {
                m_overlayPath = value;
                if (m_overlayPath.back() != '/') m_overlayPath += '/';
            }
            break;
        case CLOPriorityDaemon:
            if (isOne(value)) m_priorityDaemon = true;
            break;
        default:
            break;
        }
    }

    // The address decides: without a non-empty "+joinServer", "+isInternet 1" is dropped. Either
    // order of the two on the line gives the same result.
    if (!joinServer.empty()) {
        m_joinServerAddress = joinServer;
        m_joinServer = true;
        m_joinInternet = isInternet;
    }
    if (hostServerOption) m_hostServerRequested = true;
    m_continueSkirmish = continueSkirmish;
    // -1 means not given, so "+goToInterface -1" changes nothing, while text that is no number
    // arrives as 0 and is stored.
    if (goToInterface != -1) m_goToInterface = goToInterface;
    m_continueCampaign = continueCampaign;
    // Profile, id and the new-campaign switch count only along with "+continueCampaign 1";
    // "+campaignId 3" alone leaves m_campaignId at its default 0.
    if (continueCampaign) {
        m_campaignProfile = campaignProfile;
        m_campaignId = campaignId;
        m_newCampaign = newCampaign;
    }
    return true;
}

}  // namespace kesk::vd
