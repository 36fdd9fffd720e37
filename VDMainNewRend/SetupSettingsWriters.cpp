#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Net/INetServer.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/SettingsStore.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

namespace {

using orn2::formatString;

// A saved ban line is run with full access at the next start, so it must stay one console line of plain text.
bool isSavableBanLine(const std::string& line) {
    if (line.empty()) return false;
    for (unsigned char c : line)
        if (c < 0x20 || c > 0x7E || c == '"') return false;
    return true;
}

}  // namespace

ServerSettings Setup::loadServerSettings() {
    readServerSettings();
    return getServerSettings();
}

bool Setup::readServerSettings() {
    const bool read = m_settingsStore->load(getSettingsPath("Settings/" + getConfigFileName()));
    m_dedicated = true;
    // The reset put conquest into the record; the mode the map list chose stays the server's.
    setGamePlayMode(m_gamePlayMode);
    return read;
}

void Setup::resetServerSettings() { m_settingsStore->reset(); }

void Setup::writeServerSettings(const ServerSettings& settings) {
    if (!m_settingsStore->write(getSettingsWritePath("Settings/" + getConfigFileName()), settings)) return;
    // The read-back gives the record what the file says; one that fails must not leave the defaults behind,
    // which the next save would write over the file. The copy: `settings` may be the record itself.
    const ServerSettings written = settings;
    if (!readServerSettings()) m_settingsStore->settings() = written;
}

std::string Setup::buildAdminSettingsText(const AdminVoteSettings& votes) const {
    std::string text;
    const bool carried = m_remoteAdmin->appendSettingsLines(text);
    if (!carried || !fitsConsoleLines(text)) {
        // The login would be misread at the next start; the file there now keeps the one it holds.
        VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/Setup")
            << "Admin settings not saved: the script cannot hold the remote login as it is";
        return std::string();
    }
    text += buildVoteSettingsLines(votes);
    return text;
}

void Setup::writeAdminSettings(const AdminVoteSettings* votes) {
    if (!votes) return;
    const std::string text = buildAdminSettingsText(*votes);
    if (!text.empty()) replaceSettingsFile(getSettingsWritePath("Settings/AdminSettings.con"), text);
}

void Setup::loadAdminSettings() {
    m_remoteAdmin->clearSwitches();
    orn2::io::runMainConsoleScript(getSettingsPath("Settings/AdminSettings.con"));
}

void Setup::saveBanList(orn2::io::INetServer* server) {
    if (!server) return;
    if (m_banListLoading) {
        m_banListChangedWhileLoading = true;
        return;
    }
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
