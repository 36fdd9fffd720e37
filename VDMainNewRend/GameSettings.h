#pragma once
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleObject.h"
#include "VDMainNewRend/ServerSettings.h"

namespace kesk::vd {

class GameServer;
struct AdminVoteSettings;
struct ServerReportSettings;

// The "game" commands of the server settings and the map list, in declaration order. The server settings
// properties are declared in the order of the lines of the settings script; every use of the settings walks
// this list.
orn2::ConsoleObjectList& gameSettingsCommands();
bool registerGameSettingsCommands();

// A command of the list that declares a part of the settings record. Each use of the record is one call here,
// made for every declared setting in turn.
class DeclaredSetting {
public:
    // Sets the declared default.
    virtual void applyDefault(ServerSettings& settings) const = 0;
    // A reset starts from the defaults; what the setting keeps over it moves from the old record to the new.
    virtual void keepOverReset(ServerSettings& from, ServerSettings& to) const = 0;
    // Appends its lines of the settings script; false, with nothing appended, when the script cannot carry its
    // value back.
    virtual bool appendSettingLines(const ServerSettings& settings, std::string& out) const = 0;
    // The values the server report reads.
    virtual void reportValue(const ServerSettings& settings, ServerReportSettings& report) const = 0;
    // The values the game server keeps one for one, at the network start.
    virtual void pushValue(const ServerSettings& settings, GameServer& game) const = 0;
    virtual const char* getSettingName() const = 0;

protected:
    ~DeclaredSetting() = default;
};

// Calls `visit` with every declared setting, in the order of the settings script.
template <typename Visitor>
void forEachSetting(Visitor&& visit) {
    for (orn2::ConsoleObject* command : gameSettingsCommands())
        if (const DeclaredSetting* setting = dynamic_cast<const DeclaredSetting*>(command)) visit(*setting);
}

// An "admin" vote setting of the game server, declared with its console property: it appends its line of the
// admin settings.
class DeclaredVoteSetting {
public:
    virtual void appendSettingLines(const AdminVoteSettings& votes, std::string& out) const = 0;

protected:
    ~DeclaredVoteSetting() = default;
};

// The vote lines of the admin settings, one per declared vote setting, in declaration order.
std::string buildVoteSettingsLines(const AdminVoteSettings& votes);

// The whole server settings script for the record: the lines of every declared setting, in order. False, with
// `out` cleared, when a value cannot be carried back by the script; `refused` names the setting.
bool buildServerSettingsScript(const ServerSettings& settings, std::string& out, std::string& refused);
// The same, empty when refused.
std::string buildServerSettingsScript(const ServerSettings& settings);

// Texts the settings files carry back between double quotes: quotes and control characters are dropped, since
// the script syntax has no way to hold them.
std::string cleanQuotedSettingText(const std::string& text);
// Texts written as one bare word: blanks are dropped as well.
std::string cleanWordSettingText(const std::string& text);

// How a text goes back into a script line as one argument. A quoted argument holds blanks, but the console has
// no escape for a double quote or a line break, and it reads a word starting "v_" or "c_" (quoted or not) as a
// variable or constant, and "->" as the arrow of a result: those cannot be carried.
enum class ScriptTextForm { Word, Quoted, Refused };
ScriptTextForm getScriptTextForm(std::string_view text);
// Appends the text as the console reads it back: bare when it is one word, quoted when it needs quotes, and
// `always` quoted when asked. False, with nothing appended, when the text cannot be carried.
bool appendScriptText(std::string& out, std::string_view text, bool alwaysQuoted);
// Every line of the text is short enough for the console to run it.
bool fitsConsoleLines(std::string_view text);

}  // namespace kesk::vd
