/*
 * Scores the places a bot could take, a vehicle, a seat in one or an immobile gun, by weighing
 * what each is worth in combat against what it is worth for travel. ChangeContext gathers the
 * bot's side, current place, urgency shares and the enemy estimates, values of the kind
 * scoreOption takes as arguments. scoreOption rejects unusable places, blends combatValue and
 * speedValue by the shares, scales the sum by health and damps places recently claimed or left.
 * Places are looked up as the information one side holds, through the global handle table, and
 * each global service is tested before use, so a missing one gives a neutral result.
 */
#include "AI/VehicleChangeHelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/SAI.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/World/IPlayer.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace vehiclechangehelper {
namespace {

// Heat up to this limit costs nothing. Above it the factor falls by the slope: heat 0.975 gives 1
// - 0.025 * 20 = 0.5, and heat 1.0 gives 0.
constexpr float c_heatLimit = 0.95f;
constexpr float c_heatSlope = 20.0f;
// Points per unit of top speed: at a top speed of 20 a place is worth 80, or 50 as a passenger of
// a bot with another assignment, before engine heat.
constexpr float c_speedWeight = 4.0f;
constexpr float c_otherAssignmentSpeedWeight = 2.5f;
// Share of another crew member's strength that counts for the option. A primary place without
// armament takes 0.9, since its fighting power is mostly that of its gunners.
constexpr float c_seatCrewWeight = 0.4f;
constexpr float c_armedCrewWeight = 0.4f;
constexpr float c_unarmedCrewWeight = 0.9f;

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// Without a timer the time stands at 0.
float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

bool isPrimary(const Information* place) { return place->getObject()->isPrimary(); }

float engineHeat(const Information* place) {
    const IPIMobile* mobile = place ? place->getMobile() : nullptr;
    return mobile ? mobile->getSource().getEngineHeat() : 0.0f;
}

// The strategic object the side's strategic AI gave the bot of that row; null for none.
const AIStrategicObject* assignedObject(int32_t side, uint32_t row) {
    // Every missing link (main object, strategic AI, object manager) ends in null, so callers need
    // only the one test.
    AIMain* main = AIMain::getInstance();
    SAI* sai = main ? main->getSAI(side) : nullptr;
    if (!sai || !aiStrategicObjectManager) return nullptr;
    return aiStrategicObjectManager->getObject(sai->getAssignedObjectId(int32_t(row)));
}

// The assignment of a row as a number to compare: -1 for none.
int32_t assignedId(int32_t side, uint32_t row) {
    AIMain* main = AIMain::getInstance();
    SAI* sai = main ? main->getSAI(side) : nullptr;
    return sai ? sai->getAssignedObjectId(int32_t(row)) : -1;
}

const AIObjectControlInfo* controlOf(const Information* place) {
    return static_cast<const AIObjectControlInfo*>(place->getObject()->getPlugIn(AIObjectPlugInType::ControlInfo));
}

// The direction need not be normalized, as it is scaled to unit length here. A zero direction is
// refused before the division, and the negated test refuses NaN too. A place without control info
// accepts no aim.
bool acceptsAim(const Information* place, Vec3 direction) {
    const float length = orn2::length(direction);
    if (!(length > 0.0f)) return false;
    const AIObjectControlInfo* control = controlOf(place);
    return control && control->isValidAiming(orn2::scale(direction, 1.0f / length));
}

// An absent physical part or a type outside the range falls back to 0, so the result can index a
// CombatStrengths array without another check.
int32_t strengthTypeOf(const IPIPhysical* physical) {
    const int32_t type = physical ? physical->getStrengthType() : 0;
    return type >= 0 && uint32_t(type) < c_combatStrengthTypeCount ? type : 0;
}

}  // namespace
}  // namespace vehiclechangehelper


// The -1 for a place that cannot move is the value isPassable takes as "no restriction".
int32_t VehicleChangeHelper::searchTypeOf(const Information* place) {
    const IPIMobile* mobile = place ? place->getMobile() : nullptr;
    return mobile ? mobile->getSource().getTemplate().m_vehicleNumber : -1;
}

// Without a search type or a pathfinder every position passes; otherwise the pathfinder decides
// for that vehicle type.
bool VehicleChangeHelper::isPassable(int32_t searchType, float x, float z) {
    return searchType == -1 || !aiPathfinding || aiPathfinding->isPositionValid(searchType, orn2::Vec2(x, z));
}

// Every initializer reads from forBot and not from another member, so the order of the members
// does not matter. The bot must not be null.
ChangeContext::ChangeContext(Bot* forBot)
    : bot(forBot), side(int32_t(forBot->getSide())), currentHandle(forBot->getAIHandle()),
      shares(VehicleChangeHelper::shares(*forBot)) {
    // The estimates are fetched once here, so all options scored with one context are measured
    // against the same enemy. Without an environment they keep their initial values.
    current = aiHandleTable ? aiHandleTable->resolve(currentHandle) : nullptr;
    if (aiEnvironment) {
        strengths = aiEnvironment->getEnemyStrengths(forBot);
        presence = aiEnvironment->getEnemyPresence(forBot);
    }
}

ChangeShares VehicleChangeHelper::shares(const Bot& bot) {
    return shares(bot.getMoveUrgencyAverage(), bot.getFireUrgencyAverage());
}

// The first share grows with the fire urgency f, the second with the move urgency m, and together
// they make 1: m = 1 and f = 3 give 0.75 and 0.25. An urgency that is not positive counts as
// absent, which also keeps the divisor above zero. With neither, the defaults of ChangeShares
// apply.
ChangeShares VehicleChangeHelper::shares(float m, float f) {
    if (m > 0.0f && f > 0.0f) return {f / (m + f), m / (m + f)};
    if (m > 0.0f) return {0.0f, 1.0f};
    if (f > 0.0f) return {1.0f, 0.0f};
    return {};
}

// A primary place is returned as it is, without a lookup for the side. For a seat the result is
// the side's own information about the vehicle, and null when that handle does not resolve.
Information* VehicleChangeHelper::primaryOf(Information* place, int32_t side) {
    if (!place) return nullptr;
    if (vehiclechangehelper::isPrimary(place)) return place;
    AIObject* primary = place->getObject()->getPrimary();
    return primary ? vehiclechangehelper::resolve(primary->getInformationHandle(side)) : nullptr;
}

// Gives the handle without resolving it, so a caller can keep or compare it; a place without a
// primary gives c_noHandle.
uint32_t VehicleChangeHelper::primaryHandleOf(Information* place, int32_t side) {
    AIObject* primary = place ? place->getObject()->getPrimary() : nullptr;
    return primary ? primary->getInformationHandle(side) : c_noHandle;
}

// True implies that the place has a unit, which scoreOption relies on when it reads the unit's
// team.
bool VehicleChangeHelper::isOccupied(const Information* place) {
    const IPIUnit* unit = place ? place->getUnit() : nullptr;
    return unit && unit->getSource().isVehicleTaken();
}

// The handle is cleared first so that every early return leaves it defined. It can be set while
// the result is null, when the side's handle does not resolve.
Information* VehicleChangeHelper::soldierOf(Bot* bot, int32_t side, uint32_t* handle) {
    if (handle) *handle = c_noHandle;
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    orn2::world::IPlayer* player = ref ? ref->getPlayer() : nullptr;
    AIObject* soldier = player ? aiObjectOf(player->getDefaultVehicle()) : nullptr;
    if (!soldier) return nullptr;
    const uint32_t found = soldier->getInformationHandle(side);
    if (handle) *handle = found;
    return vehiclechangehelper::resolve(found);
}

// A place without a unit or a type out of range has strength 0, so callers can sum over parts
// without testing them.
float VehicleChangeHelper::battleStrength(const Information* place, int32_t type) {
    const IPIUnit* unit = place ? place->getUnit() : nullptr;
    if (!unit || type < 0 || uint32_t(type) >= c_combatStrengthTypeCount) return 0.0f;
    return float(unit->getSource().getTemplate().m_battleStrength[size_t(type)]);
}

float VehicleChangeHelper::maxSpeedOf(const Information* place) {
    const IPIMobile* mobile = place ? place->getMobile() : nullptr;
    return mobile ? mobile->getSource().getTemplate().m_maxSpeed : 0.0f;
}

float VehicleChangeHelper::engineHeatFactor(Information* primary) {
    const float heat = vehiclechangehelper::engineHeat(primary);
    return heat > vehiclechangehelper::c_heatLimit ? 1.0f - (heat - vehiclechangehelper::c_heatLimit) * vehiclechangehelper::c_heatSlope : 1.0f;
}

// The test is made on the vehicle, so a seat in an overheated aircraft is caught as well. Ground
// vehicles never match, whatever their heat.
bool VehicleChangeHelper::isOverheatedAircraft(Information* option, int32_t side) {
    Information* primary = primaryOf(option, side);
    return primary && primary->getMobile() && primary->hasType(ITAir) && vehiclechangehelper::engineHeat(primary) >= 1.0f;
}

// A primary place is valued by its own speed. A seat has speed only through someone else at the
// wheel, so the vehicle must be mobile and occupied, and with checkOccupancy it must not be the
// place the bot would be leaving.
float VehicleChangeHelper::speedValue(Information* option, int32_t side, uint32_t row, bool checkOccupancy,
                                      Information* current) {
    if (!option) return 0.0f;
    if (vehiclechangehelper::isPrimary(option))
        return option->getMobile() ? maxSpeedOf(option) * vehiclechangehelper::c_speedWeight * engineHeatFactor(option) : 0.0f;
    Information* p = primaryOf(option, side);
    if (!p || !p->getMobile() || (p == current && checkOccupancy) || !isOccupied(p)) return 0.0f;
    // No bot is found for a vehicle driven by a human player, and the seat then keeps the full
    // weight. Two missing assignments are both -1 and count as equal.
    Bot* driver = botManager ? botManager->getBotByAIObject(p->getObject()) : nullptr;
    // A driver sent elsewhere by the strategic AI takes the gunner where the gunner is not wanted.
    if (driver && vehiclechangehelper::assignedId(side, row) != vehiclechangehelper::assignedId(side, driver->getBotIndex()))
        return maxSpeedOf(p) * vehiclechangehelper::c_otherAssignmentSpeedWeight * engineHeatFactor(p);
    return maxSpeedOf(p) * vehiclechangehelper::c_speedWeight * engineHeatFactor(p);
}

// Works in three stages: add up the strength of the option with its crew, test it against the
// contacts the bot remembers, then compare it with the side-wide estimates. An early return in the
// middle stage skips the last. With checkOccupancy the current place adds no strength, as option,
// vehicle or seat, since the bot would have left it.
float VehicleChangeHelper::combatValue(Bot* bot, Information* option, int32_t side,
                                       const CombatStrengths& enemyStrengths, const CombatStrengths& enemyPresence,
                                       bool checkOccupancy, Information* current) {
    if (!bot || !option) return 0.0f;
    const bool own = option != current || !checkOccupancy;
    const bool primary = vehiclechangehelper::isPrimary(option);
    Information* p = primary ? option : primaryOf(option, side);

    // Immobile means that the place cannot bring itself to a fight. A seat escapes it when someone
    // else occupies its vehicle; mobility may still be null then, and in that case each contact
    // has to pass the aiming test.
    const IPIMobile* mobility = nullptr;
    bool immobile = true;
    if (primary) {
        mobility = option->getMobile();
        immobile = !mobility;
    } else if (p && p->getUnit() && p != current && isOccupied(p)) {
        mobility = p->getMobile();
        immobile = false;
    }

    const int32_t type = vehiclechangehelper::strengthTypeOf(option->getPhysical());
    const IPIUnit* unit = option->getUnit();
    const bool exposed = unit && unit->getSource().getTemplate().m_hasExposedSoldier;
    int32_t secondType = type;
    // An exposed soldier can be hit in his own right, so his strength type counts beside that of
    // the place.
    if (exposed) {
        const Information* soldier = soldierOf(bot, side);
        secondType = vehiclechangehelper::strengthTypeOf(soldier ? soldier->getPhysical() : nullptr);
    }
    // This picks the larger type number, not the greater strength; it is the column read from each
    // contact's strengths below.
    const int32_t against = std::max(type, secondType);

    CombatStrengths strength{};
    for (uint32_t i = 0; i < c_combatStrengthTypeCount; ++i) strength[i] = own ? battleStrength(option, int32_t(i)) : 0.0f;

    // The crew that would fight beside the bot.
    float crewWeight = vehiclechangehelper::c_seatCrewWeight;
    // For a seat, the occupied vehicle counts as crew at 0.4. Example: a seat of strength 10 in a
    // vehicle of strength 20 starts at 10 + 8 = 18, before the other seats are added.
    if (!primary) {
        if (p && (p != current || !checkOccupancy) && isOccupied(p))
            for (uint32_t i = 0; i < c_combatStrengthTypeCount; ++i)
                strength[i] += vehiclechangehelper::c_seatCrewWeight * battleStrength(p, int32_t(i));
    } else {
        crewWeight = option->getArmament() ? vehiclechangehelper::c_armedCrewWeight : vehiclechangehelper::c_unarmedCrewWeight;
    }
    // The walk variable carries the position between the two part calls. Seats are compared with
    // the option and the current place by pointer, so these must be the same side's information.
    if (p) {
        AIObject* vehicle = p->getObject();
        int32_t walk = -1;
        for (AIObject* part = vehicle->getFirstPart(walk); part; part = vehicle->getNextPart(walk)) {
            Information* seat = vehiclechangehelper::resolve(part->getInformationHandle(side));
            if (!seat || seat == option) continue;
            if ((seat != current || !checkOccupancy) && isOccupied(seat))
                for (uint32_t i = 0; i < c_combatStrengthTypeCount; ++i)
                    strength[i] += crewWeight * battleStrength(seat, int32_t(i));
        }
    }

    // The threats the bot knows of.
    const std::vector<MemoryEntry*>& contacts = bot->getEnemyEntries();
    // Found is set once a contact meets a negative strength that can be brought to bear. Contacts
    // against which the strength is positive leave best unchanged.
    bool found = false;
    float best = 0.0f;
    for (const MemoryEntry* contact : contacts) {
        Information* x = vehiclechangehelper::resolve(contact->handle);
        if (!x || !x->getUnit()) continue;
        Information* xPrimary = vehiclechangehelper::isPrimary(x) ? x : primaryOf(x, side);
        const IPIPhysical* physical = xPrimary ? xPrimary->getPhysical() : nullptr;
        if (!physical) continue;
        // The contact's type comes from its whole vehicle, while its strength against the bot
        // comes from the place it holds itself.
        const int32_t t = vehiclechangehelper::strengthTypeOf(physical);
        const float v = battleStrength(x, exposed ? against : type);
        bool aimed = true;
        // A place without mobility must be able to turn towards the contact. One contact within
        // its aim is enough to clear immobile for the rest of the method.
        if (!mobility) {
            aimed = false;
            if (vehiclechangehelper::acceptsAim(option, orn2::sub(x->getPosition(), option->getPosition()))) {
                immobile = false;
                aimed = true;
            }
        }
        if (aimed && strength[size_t(t)] < 0.0f) {
            found = true;
            best = v;
        } else if (strength[size_t(t)] == 0.0f) {
            best = std::max(best, v);
        }
    }

    // With no remembered contact only a place without mobility needs more checks; a mobile one
    // goes straight to the estimates.
    if (contacts.empty()) {
        if (!mobility) {
            const IPIArmament* armament = option->getArmament();
            if (!armament) return 0.0f;
            // The longest weapon range sets the radius of the search for enemies.
            float reach = 0.0f;
            for (const Weapon* weapon : armament->getWeapons())
                if (weapon) reach = std::max(reach, weapon->getTemplate().m_maxRange);
            std::vector<uint32_t> nearby;
            if (aiEnvironment) aiEnvironment->getNearbyEnemyInformation(nearby, bot, reach);
            if (nearby.empty()) {
                // No enemy in reach: a gun that can cover the way into its area is worth manning.
                const auto* area = dynamic_cast<const AIStrategicArea*>(vehiclechangehelper::assignedObject(side, bot->getBotIndex()));
                if (area) {
                    // Area positions lie on the ground plane, so their y becomes the world's z and
                    // the aim is tested level, from this area towards each neighbour.
                    const orn2::Vec2& at = area->getPosition(side);
                    for (const AIStrategicArea* neighbour : area->getNeighbours()) {
                        if (!neighbour) continue;
                        const orn2::Vec2& to = neighbour->getPosition(side);
                        if (vehiclechangehelper::acceptsAim(option, Vec3(to.x - at.x, 0.0f, to.y - at.y))) immobile = false;
                    }
                }
                if (!immobile) return c_gunWorth;
            }
        }
    } else {
        // There are contacts, but none can be aimed at and nothing can move the place, so it is
        // worth nothing now.
        if (immobile) return 0.0f;
        if (found) return -best;
    }

    // Only strengths against enemy types that are present count in full. With strengths 3 and 5,
    // presence of the first type alone and an enemy estimate of 4, the result is 9 - 4 = 5. With
    // no presence it is half the best square, 25 * 0.5 = 12.5.
    float presentMost = 0.0f;
    float most = 0.0f;
    for (uint32_t i = 0; i < c_combatStrengthTypeCount; ++i) {
        const float squared = strength[i] * strength[i];
        if (enemyPresence[i] > 0.0f) presentMost = std::max(presentMost, squared);
        most = std::max(most, squared);
    }
    if (presentMost > 0.0f) {
        const float enemy = exposed ? std::max(enemyStrengths[size_t(type)], enemyStrengths[size_t(secondType)])
                                    : enemyStrengths[size_t(type)];
        return presentMost - enemy;
    }
    return most * 0.5f;
}

// Zero means unusable, but it is not the lowest result: combatValue can be negative, and so can
// the score.
float VehicleChangeHelper::scoreOption(Bot* bot, Information* option, const CombatStrengths& enemyStrengths,
                                       const CombatStrengths& enemyPresence, bool checkOccupancy,
                                       Information* current, float combatShare, float travelShare, int32_t side) {
    if (!bot || !option) return 0.0f;
    // Team 0 is refused like the bot's own side when the place is taken.
    if (checkOccupancy && isOccupied(option)) {
        const int32_t team = option->getUnit()->getSource().getVehicleTeam();
        if (team == 0 || team == side) return 0.0f;
    }
    // Needed apart from the heat factor, which lowers only the travel part and would leave the
    // combat value standing.
    if (isOverheatedAircraft(option, side)) return 0.0f;
    const float c = combatValue(bot, option, side, enemyStrengths, enemyPresence, checkOccupancy, current);
    const float s = speedValue(option, side, bot->getBotIndex(), checkOccupancy, current);
    const IPIPhysical* physical = option->getPhysical();
    const float health = physical ? physical->getHealth() : 0.0f;
    // c_combatFloor is added to the combat share, so combat still counts for a bot with only move
    // urgency. The option's weight is added after the health scaling, so it counts in full even
    // for a badly damaged place.
    float score = sigmoidCurve(health) * (c * (combatShare + c_combatFloor) + s * travelShare) + option->getWeight();

    const float time = vehiclechangehelper::now();
    // Scoring any option also drops a claim that has run out, so this call can change the bot.
    // While the claim holds, the claimed option is scaled by its age, starting from 0 at the
    // moment of the claim.
    const float claimAge = time - bot->getAddressedTime();
    if (claimAge >= c_penaltyHold) bot->clearAddressed();
    else if (vehiclechangehelper::resolve(uint32_t(bot->getAddressedHandle())) == option) score *= claimAge * c_penaltyRate;

    const IPIUnit* unit = option->getUnit();
    if (unit && option->getSide() == side) {
        // A place of the bot's side that was just left starts at 0 and recovers with time, which
        // keeps bots from hopping straight back in. This multiplies with the claim penalty when
        // both apply.
        const float exitAge = time - unit->getSource().getLastExitTime();
        if (exitAge < c_penaltyHold) score *= exitAge * c_penaltyRate;
    }
    return score;
}

}  // namespace kesk::vd::ai
