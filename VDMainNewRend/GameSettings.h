#pragma once
#include <string>

#include "Engine/Io/Console/ConsoleObject.h"
#include "VDMainNewRend/ServerSettings.h"

namespace kesk::vd {

// The "game" commands of the server settings and the map list, in declaration order. The server settings
// properties are declared in the order of the lines of the settings script, and the writer walks this list.
orn2::ConsoleObjectList& gameSettingsCommands();
bool registerGameSettingsCommands();

// A command of the list that the server settings script restores: it appends its own lines for a record.
class SavedServerSetting {
public:
    virtual void appendSettingLines(const ServerSettings& settings, std::string& out) const = 0;

protected:
    ~SavedServerSetting() = default;
};

// The whole server settings script for the record: the lines of every saved command of the list, in order.
std::string buildServerSettingsScript(const ServerSettings& settings);

// Texts the settings files carry back between double quotes: quotes and control characters are dropped, since
// the script syntax has no way to hold them.
std::string cleanQuotedSettingText(const std::string& text);
// Texts written as one bare word: blanks are dropped as well.
std::string cleanWordSettingText(const std::string& text);
// A level or mod name of a map list line: one word of printable characters without quotes.
bool isMapListWord(const std::string& text);

}  // namespace kesk::vd
