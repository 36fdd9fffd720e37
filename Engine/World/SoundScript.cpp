/*
 * Holds two process-wide sound script switches, both off at start; setting one stores the value
 * and triggers nothing here.
 */
#include "Engine/World/SoundScript.h"

namespace kesk::orn2::world {

namespace {
bool g_disableSoundScript = false;
bool g_reloadSoundScript = false;
}  // namespace

void setDisableSoundScript(bool disable) { g_disableSoundScript = disable; }
bool getDisableSoundScript() { return g_disableSoundScript; }
void setReloadSoundScript(bool reload) { g_reloadSoundScript = reload; }
bool getReloadSoundScript() { return g_reloadSoundScript; }

}  // namespace kesk::orn2::world
