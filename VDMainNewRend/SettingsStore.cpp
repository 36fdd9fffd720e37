#include "VDMainNewRend/SettingsStore.h"

#include <sys/stat.h>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/GameSettings.h"

namespace kesk::vd {

namespace {

constexpr const char* c_settingsSource = "VDMainNewRend/SettingsStore";
constexpr size_t c_maxServerNameLength = 31;
constexpr size_t c_maxPasswordLength = 30;

// The settings script runs before there is a game server, so a "game" command of the running game server has
// nothing to act on yet; the administrator is told where such a line takes effect.
void warnOfEarlyGameCommand(const std::string& command) {
    if (!orn2::consolenames::startsWithNoCase(command, "game.")) return;
    const std::string warning = command + " in " + orn2::io::mainConsole.getCurrentConFile() +
                                " cannot act before the game server runs: it belongs in settings/serverautoexec.con";
    VD_LOG_AT(orn2::c_DTWarning, c_settingsSource) << warning;
    // The text log keeps it for the administrator.
    VD_LOG_AT(orn2::c_DTLog, c_settingsSource) << warning;
}

}  // namespace

void SettingsStore::reset() {
    ServerSettings fresh;
    forEachSetting([&](const DeclaredSetting& setting) { setting.keepOverReset(m_settings, fresh); });
    m_settings = std::move(fresh);
}

bool SettingsStore::load(const std::string& path) {
    m_loading = true;
    reset();
    std::string error;
    const auto listener = orn2::io::mainConsole.getInactiveCommandListener();
    orn2::io::mainConsole.setInactiveCommandListener(&warnOfEarlyGameCommand);
    const bool ran = orn2::io::runMainConsoleScript(path, &error);
    orn2::io::mainConsole.setInactiveCommandListener(listener);
    if (!ran) VD_LOG_AT(orn2::c_DTWarning, c_settingsSource) << "Server settings not read: " << error;

    std::string& name = m_settings.serverName;
    for (size_t at = name.find('_'); at != std::string::npos; at = name.find('_', at)) name[at] = ' ';
    if (name.empty())
        name = "Valdrun Server";
    else if (name.size() > c_maxServerNameLength)
        name.resize(c_maxServerNameLength);
    if (m_settings.password.size() > c_maxPasswordLength) m_settings.password.resize(c_maxPasswordLength);

    m_settings.dedicated = true;
    m_settings.officialStatsReporting = false;
    m_loading = false;
    return ran;
}

bool SettingsStore::write(const std::string& path, const ServerSettings& settings) const {
    if (m_loading) return false;
    std::string text;
    std::string refused;
    if (!buildServerSettingsScript(settings, text, refused)) {
        // A file the next start would misread is worse than the one there now.
        VD_LOG_AT(orn2::c_DTWarning, c_settingsSource)
            << "Server settings not saved: the settings script cannot hold the value of " << refused;
        return false;
    }
    return replaceSettingsFile(path, text);
}

ServerReportSettings SettingsStore::getReportSettings() const {
    ServerReportSettings report;
    forEachSetting([&](const DeclaredSetting& setting) { setting.reportValue(m_settings, report); });
    return report;
}

void SettingsStore::pushTo(GameServer& server) const {
    forEachSetting([&](const DeclaredSetting& setting) { setting.pushValue(m_settings, server); });
}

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

}  // namespace kesk::vd
