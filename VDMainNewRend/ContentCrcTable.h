#pragma once
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Game/GamePlayMode.h"
#include "VDMainNewRend/NoCaseLess.h"

namespace kesk::vd {

// The content checksums the clients' levels may have, read from each mod's "contentCrc32.con".
class ContentCrcTable {
public:
    // Reads the file of every mod path into the table; values already there stay.
    void load(const std::vector<std::string>& modPaths);
    // One mod path's file; a missing file is logged and adds nothing.
    void loadFile(const std::string& modPath);
    // The lines of one such file; only "game.addContentCrc32 <map id> <level> <mode> <checksum>" lines count.
    void addLines(const std::string& text);
    // The accepted checksums of a level in a mode, in the order read; empty when none were listed.
    std::list<unsigned> find(const std::string& mapId, const std::string& level, GamePlayMode mode) const;

private:
    // Map id, level and mode joined with "_", without regard to case.
    std::map<std::string, std::list<unsigned>, NoCaseLess> m_crcs;
};

// The table's key: map id, level and mode name joined with "_".
std::string makeContentCrcKey(const std::string& mapId, const std::string& level, const std::string& mode);

}  // namespace kesk::vd
