#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// Scanning the installed mods is not built yet: no mod record is made.
bool Setup::scanMods() { return false; }

// Mounting archives is not built yet: every file is read loose from the disk.
void Setup::mountArchives(const std::string&) {}

}  // namespace kesk::vd
