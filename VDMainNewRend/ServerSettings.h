#pragma once
#include "Game/GamePlayMode.h"

namespace kesk::vd {

// The server's settings record. So far it holds only what start-up sets; the settings the console reads and
// writes join with the settings scripts.
struct ServerSettings {
    GamePlayMode gamePlayMode = GPM_CQ;
};

}  // namespace kesk::vd
