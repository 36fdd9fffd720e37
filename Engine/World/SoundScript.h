#pragma once

namespace kesk::orn2::world {

// Process-wide: when set, object templates do not run their sound scripts (the dedicated server plays no sound).
void setDisableSoundScript(bool disable);
bool getDisableSoundScript();
// Process-wide: asks for the sound scripts to be read again; only kept, as the server reads none.
void setReloadSoundScript(bool reload);
bool getReloadSoundScript();

}  // namespace kesk::orn2::world
