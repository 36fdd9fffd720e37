#pragma once

namespace kesk::orn2::world {

// Process-wide: when set, object templates do not run their sound scripts (the dedicated server plays no sound).
void setDisableSoundScript(bool disable);
bool getDisableSoundScript();

}  // namespace kesk::orn2::world
