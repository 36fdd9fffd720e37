#include "Engine/World/SoundScript.h"

namespace kesk::orn2::world {

namespace {
bool g_disableSoundScript = false;
}

void setDisableSoundScript(bool disable) { g_disableSoundScript = disable; }
bool getDisableSoundScript() { return g_disableSoundScript; }

}  // namespace kesk::orn2::world
