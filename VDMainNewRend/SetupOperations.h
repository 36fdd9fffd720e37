#pragma once
#include <cstdint>

#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd {

// The world's extent along x and z, as floats (read by the AI) and as integers; zero until it is set.
struct WorldSize {
    float x = 0.0f;
    float z = 0.0f;
    int32_t xInt = 0;
    int32_t zInt = 0;
};
extern WorldSize worldSize;

// The game status that the last pause replaced; a resume restores it.
extern int32_t savedGameStatus;

// The "game" and "console" commands over the Setup operations of name tags, world size, view distance, welcome
// lines and the settings folder. The main game module's init registers them.
orn2::ConsoleObjectList& setupOperationCommands();
bool registerSetupOperationCommands();

}  // namespace kesk::vd
