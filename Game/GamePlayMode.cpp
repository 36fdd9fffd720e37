/*
 * Converts between game modes and their texts: parsing takes short or GPM_ names and falls back to
 * conquest, while naming indexes a table laid out in enum order.
 */
#include "Game/GamePlayMode.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::vd {

GamePlayMode parseGamePlayMode(const std::string& text) {
    const std::string upper = orn2::toUpperCase(text);
    if (upper == "GPM_CTF" || upper == "CTF") return GPM_CTF;
    if (upper == "GPM_TDM" || upper == "TDM") return GPM_TDM;
    if (upper == "GPM_COOP" || upper == "COOP") return GPM_COOP;
    if (upper == "GPM_OBJECTIVEMODE" || upper == "OBJECTIVEMODE" || upper == "OBJM") return GPM_OBJECTIVEMODE;
    return GPM_CQ;
}

const std::string& getGamePlayModeName(GamePlayMode mode) {
    static const std::string names[] = {"GPM_CTF", "GPM_CQ", "GPM_TDM", "GPM_COOP", "GPM_OBJECTIVEMODE"};
    // The subtraction fits the enum's start at 1: GPM_TDM, 3, reads names[2]. Reordering the enum
    // means reordering the table.
    if (mode >= GPM_CTF && mode <= GPM_OBJECTIVEMODE) return names[mode - GPM_CTF];
    VD_LOG_FATAL << "The game type is not defined and is not default (GPM_CQ).";
    return names[GPM_CQ - GPM_CTF];
}

}  // namespace kesk::vd
