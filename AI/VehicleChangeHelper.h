#pragma once
#include <cstdint>

#include "AI/IAIEnvironment.h"

namespace kesk::vd::ai {

class Bot;
class Information;

// How a change behaviour weighs fighting against travelling, from the bot's smoothed urges.
struct ChangeShares {
    float combat = 0.5f;
    float travel = 0.5f;
};

// The score of one place a bot could hold (a vehicle, one of its seats, or the bot's soldier on foot), shared by
// the vehicle-change behaviours: how well it fights the enemies the bot knows, how fast it moves, its health and
// temperature, less while a team-mate's claim or a recent exit stands. Stateless: the only write is the bot's
// claim, cleared once it is 15 s old. Every handle that no longer resolves counts as absent; a missing plug-in
// counts as not occupied, strength 0 and speed 0.
//
// Seam: the links between strategic areas carry no flag per side yet, so an immobile gun looks toward every
// neighbour of the bot's assigned area.
class VehicleChangeHelper {
public:
    static constexpr float c_penaltyHold = 15.0f;
    static constexpr float c_penaltyRate = 0.06667f;
    static constexpr float c_ownSeatBonus = 1.25f;
    static constexpr float c_combatFloor = 0.15f;
    static constexpr float c_gunWorth = 5.0f;

    // From the bot's smoothed move and fire urges.
    static ChangeShares shares(float move, float fire);
    static ChangeShares shares(const Bot& bot);

    // 0 for a place of no use to the bot.
    static float scoreOption(Bot* bot, Information* option, const CombatStrengths& enemyStrengths,
                             const CombatStrengths& enemyPresence, bool checkOccupancy, Information* current,
                             float combatShare, float travelShare, int32_t side);
    static float combatValue(Bot* bot, Information* option, int32_t side, const CombatStrengths& enemyStrengths,
                             const CombatStrengths& enemyPresence, bool checkOccupancy, Information* current);
    static float speedValue(Information* option, int32_t side, uint32_t row, bool checkOccupancy,
                            Information* current);
    static bool isOverheatedAircraft(Information* option, int32_t side);
    // 1 up to heat 0.95, falling to 0 at 1.0.
    static float engineHeatFactor(Information* primary);

    // What the behaviours ask of a place: the side's information about its primary object (the place itself
    // when it is primary) and that handle (`c_noHandle` for none); its vehicle has an occupant.
    static Information* primaryOf(Information* place, int32_t side);
    static uint32_t primaryHandleOf(Information* place, int32_t side);
    static bool isOccupied(const Information* place);
    // The side's information about the bot's own soldier, and its handle; null and `c_noHandle` for none.
    static Information* soldierOf(Bot* bot, int32_t side, uint32_t* handle = nullptr);
    // The unit template's battle strength against a type; 0 without a unit or for a type outside the table.
    static float battleStrength(const Information* place, int32_t type);
    // The mobile template's top speed; 0 without one.
    static float maxSpeedOf(const Information* place);
    // The mobile template's path search type; -1 (which goes anywhere) without one.
    static int32_t searchTypeOf(const Information* place);
    // The ground point (x, z) is passable for the search type; without path maps nothing is known to block.
    static bool isPassable(int32_t searchType, float x, float z);
};

// What one update of a change behaviour reads once: the bot's side, the place it holds (null when its handle no
// longer resolves), the shares and the enemy picture; `score` judges a place against them.
struct ChangeContext {
    explicit ChangeContext(Bot* bot);

    float score(Information* option, bool checkOccupancy) const {
        return VehicleChangeHelper::scoreOption(bot, option, strengths, presence, checkOccupancy, current,
                                                shares.combat, shares.travel, side);
    }

    Bot* bot = nullptr;
    int32_t side = 0;
    uint32_t currentHandle = 0;
    Information* current = nullptr;
    ChangeShares shares;
    CombatStrengths strengths{};
    CombatStrengths presence{};
};

}  // namespace kesk::vd::ai
