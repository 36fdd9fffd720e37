#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesk::vd {

// What the server knows of one installed mod, filled while the mod's "init.con" runs.
struct ModRecord {
    std::string name;  // the folder name under "Mods", as the listing spells it
    std::string customGameName;
    std::string serverInfoIcon;
    std::string customGameVersion;
    std::string customGameUrl;
    std::string customGameInfo;
    std::vector<std::string> paths;  // the mod paths its "init.con" added, in order
    uint32_t scriptCrc = 0;          // over the script files read while its "init.con" ran
};

// A new record: only the name set.
inline ModRecord namedModRecord(const std::string& name) {
    ModRecord record;
    record.name = name;
    return record;
}

}  // namespace kesk::vd
