#include "Engine/Tool/LevelListScanner.h"

namespace kesk::vd::menu {

LevelListScanner* levelListScanner = nullptr;

LevelListScanner::LevelListScanner() { levelListScanner = this; }

LevelListScanner::~LevelListScanner() {
    if (levelListScanner == this) levelListScanner = nullptr;
}

void LevelListScanner::scan(const std::string& levelsFolder) { m_folder = levelsFolder; }

}  // namespace kesk::vd::menu
