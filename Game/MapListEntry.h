#pragma once
#include <string>

#include "Game/GamePlayMode.h"

namespace kesk::vd {

// One line of the map list.
struct MapListEntry {
    std::string level;
    GamePlayMode gamePlayMode = GPM_UNDEFINED;
    std::string mod;

    bool operator==(const MapListEntry&) const = default;
};

}  // namespace kesk::vd
