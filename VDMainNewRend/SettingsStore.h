#pragma once
#include <string>

#include "VDMainNewRend/ServerSettings.h"

namespace kesk::vd {

class GameServer;
struct ServerReportSettings;

// The server's settings record and what is done with it as a whole: reset, loaded by running the settings
// script, written back as that script, read by the server report and handed to the game server. Every one of
// these walks the settings declared with the "game" commands.
class SettingsStore {
public:
    ServerSettings& settings() { return m_settings; }
    const ServerSettings& settings() const { return m_settings; }

    // Back to the declared defaults, but for what the declarations keep over a reset.
    void reset();
    // Resets, runs the script at `path` and cleans the name and password it set. The record is dedicated and
    // reports no official statistics, whatever the script said. False, with a warning, when the script could not
    // be read to its end.
    bool load(const std::string& path);
    // While the settings script runs, a save it asks for writes nothing.
    bool isLoading() const { return m_loading; }
    // Replaces the file at `path` with the script of `settings`. False when nothing was written: while loading,
    // when a value cannot be carried back by the script (a warning names it), or when the file cannot be written.
    bool write(const std::string& path, const ServerSettings& settings) const;

    ServerReportSettings getReportSettings() const;
    // The settings the game server keeps one for one; the ones it takes together are the network start's.
    void pushTo(GameServer& server) const;

private:
    ServerSettings m_settings;
    bool m_loading = false;
};

// The whole text goes to a temporary file that is then renamed over the old one, so a crash or a failed write
// never leaves half a settings file. The files may hold passwords: only the owner may read them.
bool replaceSettingsFile(const std::string& path, const std::string& text);

}  // namespace kesk::vd
