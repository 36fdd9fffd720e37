#pragma once
#include <string>

namespace kesk::vd::menu {

// The list of the levels found below a levels folder. Reading the levels' menu scripts is not built yet, so the
// list stays empty and no level is current.
class LevelListScanner {
public:
    // Becomes the process's level list.
    LevelListScanner();
    ~LevelListScanner();
    LevelListScanner(const LevelListScanner&) = delete;
    LevelListScanner& operator=(const LevelListScanner&) = delete;

    void scan(const std::string& levelsFolder);
    const std::string& getScannedFolder() const { return m_folder; }

private:
    std::string m_folder;
};

// Null when no level list exists.
extern LevelListScanner* levelListScanner;

}  // namespace kesk::vd::menu
