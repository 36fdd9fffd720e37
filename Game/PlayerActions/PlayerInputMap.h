#pragma once
// The ids belong to the io module's input, below the world that reads them.
#include "Engine/Io/Input/PlayerInputMap.h"
