#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// A place the scripts prepare for a bot to come into the game from: the spawn script receives its name,
// position, rotation and two texts.
struct BotPlacement {
    std::string name;
    orn2::Vec3 position;
    orn2::Vec3 rotation;
    std::string scriptArg4;
    std::string scriptArg7;
};

// The placements of sides 1 and 2, each used first in, first out. One object for the whole run: placements
// outlive AI resets and levels, and only a spawn uses them up.
class BotPlacements {
public:
    static constexpr const char* c_spawnScript = "ai/spawnBot";

    // Appended to the side's list; a side other than 1 or 2 has none, and the placement is refused (false).
    bool addPlacement(const std::string& name, const orn2::Vec3& position, const orn2::Vec3& rotation,
                      const std::string& scriptArg4, int32_t side, const std::string& scriptArg7);
    // The side's oldest placement is used up: the main console runs the spawn script with the placement's name,
    // position and rotation ("%g" parts joined by "/"), its fourth text, the side, the bot count before the run,
    // its seventh text and an empty text. The bot the script added takes a random name of the team; the answer
    // is the run's. False without a placement, for another side, and when the script added no bot.
    bool spawnBot(int32_t side);

    // Null for a side other than 1 or 2.
    const std::list<BotPlacement>* getPlacements(int32_t side) const;

private:
    std::list<BotPlacement>* listOf(int32_t side);

    std::list<BotPlacement> m_placements[2];
};

extern BotPlacements botPlacements;

}  // namespace kesk::vd::ai
