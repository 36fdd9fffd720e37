#pragma once
#include <list>
#include <string>

namespace kesk::vd::menu {

// One level of the list, as its menu data describes it.
struct LevelRecord {
    std::string path;
    std::string name;
    std::string mapId;
};

// The list of the levels found below a levels folder. Reading the levels' menu scripts is not built yet, so a
// scan adds no record; records come from `addLevel`.
class LevelListScanner {
public:
    // Becomes the process's level list.
    LevelListScanner();
    ~LevelListScanner();
    LevelListScanner(const LevelListScanner&) = delete;
    LevelListScanner& operator=(const LevelListScanner&) = delete;

    void scan(const std::string& levelsFolder);
    const std::string& getScannedFolder() const { return m_folder; }

    void addLevel(const LevelRecord& record) { m_levels.push_back(record); }
    const std::list<LevelRecord>& getLevels() const { return m_levels; }
    // The first record named so without regard to case becomes the current one; none matching clears it.
    void selectLevel(const std::string& name);
    const LevelRecord* getCurrentLevel() const { return m_current; }

private:
    std::string m_folder;
    std::list<LevelRecord> m_levels;
    const LevelRecord* m_current = nullptr;
};

// Null when no level list exists.
extern LevelListScanner* levelListScanner;

}  // namespace kesk::vd::menu
