#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateEnums.h"

namespace kesk::vd::ai {

// What a script or an administrator may ask about the bots, by bot id (the record index) and behaviour id.
// Without a bot manager, or for an id that names no bot, each answers as for no bot: "NoBot", 0/0/0, 0, false.
//
// Seam: the strategy queries answer as for a side without a strategic AI ("0", 0/0) until the strategic AI
// exists.
class BotInfo {
public:
    // One line a bot: its index, a blank and its player's name.
    std::string getAllBots() const;
    // Where the object the bot controls is.
    orn2::Vec3 getBotPosition(uint32_t bot) const;
    // The point the bot's waypoint list heads for now.
    orn2::Vec3 getBotGoalPosition(uint32_t bot) const;
    int32_t getBotSide(uint32_t bot) const;
    // Deactivated, or its player is not alive.
    bool getBotVitals(uint32_t bot) const;
    // "NoVehicle" on foot (and while the bot controls nothing), else the controlled object's template name.
    std::string getBotVehicle(uint32_t bot) const;
    KitType getBotKit(uint32_t bot) const;
    // One line a behaviour id: the id, a blank and the behaviour's name.
    std::string getBotBehaviourList(int32_t bot) const;
    // The behaviour's urgency for the bot ("0" where the bot has none) and the bot's weight for it; "0 0" for a
    // behaviour id past the count.
    std::string getBehaviourInfo(uint32_t behaviour, uint32_t bot) const;
    // 0 also before the bot has chosen.
    int32_t getActiveBehaviour(uint32_t bot) const;
    orn2::Vec2 getStrategyHeat(uint32_t strategy, int32_t side) const;
    std::string listSAIStrategies(int32_t side) const;
    std::string getActiveStrategy(int32_t side) const;
};

// Set by the AI module's first start-up and never cleared: the bot queries answer through "AI.kill" and
// "AI.reset" as for no bot.
inline BotInfo* botInfo = nullptr;

}  // namespace kesk::vd::ai
