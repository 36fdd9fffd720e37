#include <sys/stat.h>

#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Net/INetServer.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

namespace {

using orn2::formatString;

// The whole text goes to a temporary file that is then renamed over the old one, so a crash or a failed write
// never leaves half a settings file. The files may hold passwords: only the owner may read them.
bool replaceSettingsFile(const std::string& path, const std::string& text) {
    orn2::io::IFileManager* files = orn2::io::fileManager;
    if (!files) return false;
    const std::string temporary = path + ".tmp";
    // A temporary left by a crash could carry wider permissions; the new one is created with the owner's only.
    files->deleteFile(temporary);
    bool written = false;
    {
        orn2::io::StreamHolder out;
        if (!out.open(temporary, orn2::io::FDCreateAlways, orn2::io::FAWrite, 0)) return false;
        written = out.writeText(text);
    }
    if (!written || !files->moveFile(temporary, path)) {
        files->deleteFile(temporary);
        return false;
    }
    ::chmod(orn2::io::UnixFileSystem::normalizePath(path).c_str(), 0600);
    return true;
}

void runSettingsScript(const std::string& path) {
    const std::string arguments[8];
    orn2::io::mainConsole.runFile(path, arguments, orn2::io::consoleScratchResult);
}

// A saved ban line is run with full access at the next start, so it must stay one console line of plain text.
bool isSavableBanLine(const std::string& line) {
    if (line.empty()) return false;
    for (unsigned char c : line)
        if (c < 0x20 || c > 0x7E || c == '"') return false;
    return true;
}

}  // namespace

void Setup::writeServerSettings(const ServerSettings& settings) {
    if (serverSettingsLoading) return;
    if (!replaceSettingsFile(getSettingsWritePath("Settings/" + m_configFileName), buildServerSettingsScript(settings)))
        return;
    loadServerSettings();
}

std::string Setup::buildAdminSettingsText(const AdminVoteSettings& votes) const {
    std::string text;
    if (m_remoteAdminEnabled) text += "admin.enableRemoteAdmin " + m_remoteAdminPassword + "\n";
    if (m_remoteConsoleSwitch)
        text += "admin.enableRemoteConsole " + m_remoteConsoleUser + " " + m_remoteConsolePassword + " " +
                std::to_string(m_remoteConsolePort) + "\n";
    text += formatString("admin.enableMapVote %d\n", votes.enableMapVote ? 1 : 0);
    text += formatString("admin.enableKickPlayerVote %d\n", votes.enableKickPlayerVote ? 1 : 0);
    text += formatString("admin.enableKickTeamPlayerVote %d\n", votes.enableKickTeamPlayerVote ? 1 : 0);
    text += formatString("admin.voteMapMajority %f\n", static_cast<double>(votes.voteMapMajority));
    text += formatString("admin.voteKickPlayerMajority %f\n", static_cast<double>(votes.voteKickPlayerMajority));
    text += formatString("admin.voteKickTeamPlayerMajority %f\n",
                         static_cast<double>(votes.voteKickTeamPlayerMajority));
    text += formatString("admin.votingTime %f\n", static_cast<double>(votes.votingTime));
    return text;
}

void Setup::writeAdminSettings(const AdminVoteSettings* votes) {
    if (!votes) return;
    replaceSettingsFile(getSettingsWritePath("Settings/AdminSettings.con"), buildAdminSettingsText(*votes));
}

void Setup::loadAdminSettings() {
    m_remoteConsoleSwitch = false;
    m_remoteAdminEnabled = false;
    runSettingsScript(getSettingsPath("Settings/AdminSettings.con"));
}

void Setup::writeMapList(const MapListEntry* current) {
    if (!current) current = &getNextLevel(true);
    // An empty next entry would make the next start fatal: the level played now is named instead.
    if (current->level.empty()) current = &m_currentLevel;
    // Neither a list nor a current level: there is nothing the file could name.
    if (current->level.empty()) return;

    std::string text;
    for (const MapListEntry& entry : m_mapList)
        text += formatString("game.addLevel %s %s %s\n", entry.level.c_str(),
                             getGamePlayModeName(entry.gamePlayMode).c_str(), entry.mod.c_str());
    text += "game.setCurrentLevel " + current->level + " " + getGamePlayModeName(current->gamePlayMode) + " " +
            current->mod + "\n";
    if (!replaceSettingsFile(getSettingsWritePath("Settings/maplist.con"), text))
        orn2::io::mainConsole.print("error: couldn't open maplist.con for writing\n");
}

void Setup::saveBanList(orn2::io::INetServer* server) {
    if (!server || m_banListLoading) return;
    std::vector<std::string> entries;
    if (!server->getBanList(entries, false)) return;
    std::string text;
    for (const std::string& entry : entries) {
        if (!isSavableBanLine(entry)) continue;
        if (entry.compare(0, 4, "key:") == 0)
            text += "admin.addKeyToBanList " + entry.substr(4) + "\n";
        else
            text += "admin.addAddressToBanList " + entry + "\n";
    }
    replaceSettingsFile(getSettingsWritePath("Settings/banlist.con"), text);
}

}  // namespace kesk::vd
