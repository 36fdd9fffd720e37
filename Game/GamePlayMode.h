#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

enum GamePlayMode : uint32_t {
    GPM_UNDEFINED = 0,
    GPM_CTF = 1,
    GPM_CQ = 2,
    GPM_TDM = 3,
    GPM_COOP = 4,
    GPM_OBJECTIVEMODE = 5,
};

// Long and short names in any letter case; any other text is conquest.
GamePlayMode parseGamePlayMode(const std::string& text);
// "GPM_CTF" to "GPM_OBJECTIVEMODE"; an undefined mode is reported as an error and named as conquest.
const std::string& getGamePlayModeName(GamePlayMode mode);

}  // namespace kesk::vd
