/*
 * Keeps the process-wide level list pointer and the current selection.
 */
#include "Engine/Tool/LevelListScanner.h"

#include "Engine/Core/StringUtils.h"

namespace kesk::vd::menu {

LevelListScanner* levelListScanner = nullptr;

LevelListScanner::LevelListScanner() { levelListScanner = this; }

LevelListScanner::~LevelListScanner() {
    // A newer scanner may have taken the pointer, so only its present holder clears it.
    if (levelListScanner == this) levelListScanner = nullptr;
}

void LevelListScanner::scan(const std::string& levelsFolder) { m_folder = levelsFolder; }

void LevelListScanner::selectLevel(const std::string& name) {
    m_current = nullptr;
    for (const LevelRecord& record : m_levels) {
        if (orn2::equalsNoCase(record.name, name)) {
            // Points into the std::list, whose elements stay put when addLevel appends.
            m_current = &record;
            return;
        }
    }
}

}  // namespace kesk::vd::menu
