#pragma once
#include <list>
#include <set>
#include <string>

#include "VDMainNewRend/ServerSettings.h"

namespace kesk::vd {

// The levels the server rotates through, the one played now and the one asked for next, with the map list file
// that names them for the next start.
class MapList {
public:
    // An entry the file could not hold again is dropped.
    void addLevel(const MapListEntry& entry);
    // False, and nothing changes, for an entry the file could not hold.
    bool setCurrentLevel(const MapListEntry& entry);
    // For a level that comes from the command line rather than the file.
    void setCurrentLevelUnchecked(const MapListEntry& entry);
    // Checks that the level's mod holds its game mode, writes the file at `path` naming it and keeps it pending;
    // false with the reason on the console otherwise.
    bool setNextLevel(const MapListEntry& entry, const std::string& path);
    // The pending level, else the entry after the current one; with `wrap` the first entry after the last one.
    const MapListEntry& getNextLevel(bool wrap) const;
    // Writes the list and `current` (null: the next level, else the current one); nothing without a level to name.
    void write(const std::string& path, const MapListEntry* current) const;
    // The file's text; empty when it would name no level.
    std::string buildText(const MapListEntry* current) const;

    const MapListEntry& getCurrentLevel() const { return m_currentLevel; }
    const MapListEntry& getPendingNextLevel() const { return m_pendingNextLevel; }
    std::list<MapListEntry>& getEntries() { return m_entries; }
    const std::list<MapListEntry>& getEntries() const { return m_entries; }
    std::set<std::string>& getActiveMods() { return m_activeMods; }

private:
    std::list<MapListEntry> m_entries;
    std::set<std::string> m_activeMods;
    MapListEntry m_pendingNextLevel;
    MapListEntry m_currentLevel;
};

}  // namespace kesk::vd
