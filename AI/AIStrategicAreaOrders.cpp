// The units a strategic area recruits along its reach, and the waypoint lists that bring them here.
#include <algorithm>
#include <iterator>
#include <list>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicArea.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/SAI.h"
#include "AI/VDEnvironment.h"
#include "AI/WaypointList.h"

namespace kesk::vd::ai {

namespace strategicareaorders {
namespace {

// The share of an area that random order points are drawn from.
constexpr float c_randomScale = 0.8f;
// Bounds the search for a valid point, so that an area with little usable ground cannot hold up
// the order.
constexpr int32_t c_randomTries = 20;
// Heights above the ground of the points of a ground and of a flying order.
constexpr float c_groundLift = 25.0f;
constexpr float c_airLift = 75.0f;
// An upper limit: an area of radius 100 gives a flying order 40, one of radius 30 keeps 30.
constexpr float c_airMaxRadius = 40.0f;
constexpr float c_airVertical = 120.0f;
constexpr float c_airExtra = 50.0f;
// Ground orders count as reached within a quarter of the area's radius, so 25 for a radius of 100,
// before the unit's size is added for mobile units.
constexpr float c_radiusShare = 0.25f;
constexpr int32_t c_moveTag = 2;
constexpr int32_t c_landingTag = 3;

// Without an environment the ground is taken to lie at 0, so the points then sit at the bare lift.
float groundHeight(float x, float z) { return vdEnvironment ? vdEnvironment->getHeight(x, z) : 0.0f; }

// The second coordinate of the flat point becomes z, and y is the height: (10, 20) over ground at
// 5 with lift 25 becomes (10, 30, 20).
orn2::Vec3 lifted(const orn2::Vec2& point, float lift) {
    return orn2::Vec3(point.x, groundHeight(point.x, point.y) + lift, point.y);
}

// The bot's own AI object; null when the bot or its record is gone.
AIObject* objectOfBot(Bot* bot) {
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    return own ? own->getObject() : nullptr;
}

}  // namespace
}  // namespace strategicareaorders

using namespace strategicareaorders;

// Checks first that the bot still resolves to a mobile unit, which also proves the pointer good
// for orderUnit. The empty chain stands for this area alone, so no route is planned.
bool AIStrategicArea::orderPresentUnit(int32_t side, uint32_t botIndex) {
    Bot* bot = botManager ? botManager->getBotChecked(botIndex) : nullptr;
    AIObject* object = objectOfBot(bot);
    if (!object || !object->getMobile() || !object->getUnit()) return false;
    orderUnit(side, {}, *bot);
    return true;
}

// Builds one waypoint list by kind of unit: static, flying, or ground with a possible landing. A
// chain from getReachPath starts with the area the unit is recruited from and ends with this one;
// an empty chain means this area. The new list goes to the bot and is not kept here.
void AIStrategicArea::orderUnit(int32_t side, const std::vector<AIStrategicArea*>& chain, Bot& bot) {
    AIObject* object = objectOfBot(&bot);
    if (!object || !isSide(side)) return;
    auto randomPoint = [side](const AIStrategicArea& area) {
        orn2::Vec2 point;
        area.getRandomPosition(side, c_randomScale, point);
        return point;
    };
    const AIObjectMobile* mobile = object->getMobile();
    if (!mobile) {
        // A static unit: one point, of this area or of the chain's areas.
        std::list<AreaPoint> points;
        const AIStrategicArea* last = this;
        if (chain.size() <= 1) {
            last = chain.empty() ? this : chain.front();
            points.push_back({lifted(randomPoint(*last), c_groundLift), getId()});
        } else {
            for (AIStrategicArea* area : chain) points.push_back({lifted(randomPoint(*area), c_groundLift), area->getId()});
            last = chain.back();
        }
        bot.setWaypointList(new WPMoveTo(c_radiusShare * last->getRadius(side), c_moveTag, std::move(points)));
        return;
    }
    if (object->hasInfoType(ITAir)) {
        // Flying units use the areas' fixed positions, without random points or a path finding
        // check. The chain's first area is included, unlike in the ground route below.
        std::list<orn2::Vec3> points;
        if (chain.empty()) points.push_back(lifted(getPosition(side), c_airLift));
        for (AIStrategicArea* area : chain) points.push_back(lifted(area->getPosition(side), c_airLift));
        bot.setWaypointList(new WPAltitudeMoveTo(std::min(getRadius(side), c_airMaxRadius), c_airVertical,
                                                 c_airExtra, c_moveTag, std::move(points)));
        return;
    }
    // The unit's size: the radius its kind's geometry gives, twice.
    const AIObjectPhysical* physical = object->getPhysical();
    // A radius of 3 gives size 6, which widens the reach radius of an area of radius 100 from 25
    // to 31, so that a large vehicle need not bring its centre as close.
    const float size = 2.0f * (physical ? physical->getTemplate().getRadius(object->getOwner()) : 0.0f);
    const int32_t map = mobile->getTemplate().m_vehicleNumber;
    const AIObjectUnit* unit = object->getUnit();
    // A unit without the plug-in has type -1, the same number that stands for an unknown vehicle
    // type.
    const int32_t type = unit ? unit->getTemplate().m_equipmentType : -1;
    const orn2::Vec3 at = object->getPosition();
    // The first of up to 20 random points the path finding accepts for the unit's map, else the fallback.
    auto validPoint = [&](const AIStrategicArea& area, const orn2::Vec2& fallback) {
        for (int32_t i = 0; i < c_randomTries; ++i) {
            const orn2::Vec2 point = randomPoint(area);
            // Without path finding the first random point is taken at once. The fallback after the
            // last try is returned without being tested.
            if (!aiPathfinding || aiPathfinding->isPositionValid(map, point)) return point;
        }
        return fallback;
    };
    // Does two things: it finds the zone nearest to where the unit stands now, and records it with
    // the bot before the landing order is built.
    auto landAt = [&](const AIStrategicArea& area) {
        AILandingZone* zone = area.getNearestLandingZone(at);
        bot.setLandingZone(zone);
        return zone;
    };
    // Zero or one area means there is no route to follow, so the order has a single goal, either a
    // landing or a point.
    if (chain.size() <= 1) {
        const AIStrategicArea& area = chain.empty() ? *this : *chain.front();
        if (area.isLandingZoneUnit(type)) {
            bot.setWaypointList(new WPBeachLanding(landAt(area), size, map, &bot));
            return;
        }
        const orn2::Vec2 point = validPoint(area, area.getOrderPosition(map, side));
        bot.setWaypointList(new WPMoveTo(c_radiusShare * area.getRadius(side) + size, c_moveTag,
                                         std::list<AreaPoint>{{lifted(point, c_groundLift), getId()}}));
        return;
    }
    std::list<AreaPoint> points;
    // Stays at 1 only when the first area to enter already calls for a landing, since no earlier
    // point has set a radius then.
    float radius = 1.0f;
    // Starts at the second entry, because the unit already stands in the first area of the chain.
    for (size_t i = 1; i < chain.size(); ++i) {
        const AIStrategicArea& area = *chain[i];
        // The first area this type must land in ends the route. The points gathered so far lead up
        // to the landing, and later areas of the chain are left out.
        if (area.isLandingZoneUnit(type)) {
            bot.setWaypointList(
                new WPMoveToBeachLanding(landAt(area), radius, map, c_landingTag, std::move(points), &bot));
            return;
        }
        const orn2::Vec2 point = validPoint(area, getOrderPosition(map, side));
        points.push_back({lifted(point, c_groundLift), area.getId()});
        // Overwritten by each area, so the whole list uses the radius of the last one added. With
        // size 6 and areas of radius 80 and 100 it is 26 and then 31.
        radius = c_radiusShare * area.getRadius(side) + size;
    }
    bot.setWaypointList(new WPMoveTo(radius, c_moveTag, std::move(points)));
}

// Goes through the merged reach from the cheapest area outwards, so near units are taken first.
// With untilRequired it stops once the strength suffices and ignores maxUnits; otherwise it stops
// after maxUnits units and leaves satisfied false.
int32_t AIStrategicArea::recruit(int32_t side, bool untilRequired, int32_t maxUnits, bool& satisfied) {
    satisfied = false;
    AIMain* main = AIMain::getInstance();
    ISAI* sai = main ? main->getSAI(side) : nullptr;
    if (!sai || !isSide(side)) return 0;
    // Must come before getMergedReach, which returns the merged list as it stands and does not
    // refresh it.
    updateReach(side);
    const bool attack = getAttackMode(side);
    int32_t recruited = 0;
    for (const MergedReach& entry : getMergedReach(side)) {
        const UnitSet& available = entry.area->getAvailableUnits(attack, side);
        for (auto at = available.begin(); at != available.end();) {
            const uint32_t botIndex = *at;
            Bot* bot = botManager ? botManager->getBotChecked(botIndex) : nullptr;
            AIObject* object = objectOfBot(bot);
            const AIObjectUnit* unit = object ? object->getUnit() : nullptr;
            const int32_t group = unit && aiSettings ? aiSettings->getVehicleGroup(unit->getTemplate().m_equipmentType) : -1;
            // The range test keeps the shift within the 32 bits of the mask. A unit is taken only
            // if its group's bit is set for this entry: group 3 needs the bit with value 8.
            if (!unit || group < 0 || group >= 32 || !(entry.groupMask & (1u << group))) {
                ++at;
                continue;
            }
            // When filling up to the required strength, a unit already assigned here keeps the
            // order it is following. When recruiting by number, each unit taken gets a new order.
            if (!untilRequired || sai->getAssignedArea(int32_t(botIndex)) != getId()) {
                int32_t chainGroup = group;
                if (chainGroup >= getReachGroupCount()) chainGroup = 0;
                orderUnit(side, getReachPath(side, chainGroup, entry.area), *bot);
            }
            // An attacker counts with its attack strength, a defender as one.
            const int32_t value = attack ? unit->getTemplate().m_strategicStrength[c_attackCategory] : 1;
            // Kept up to date for each unit, because the stop test below reads it. Assigned 4 and
            // required 10 with attackers of strength 3 gives 7, then 10, and stops after two
            // units.
            setAssignedStrength(side, static_cast<int32_t>(static_cast<float>(getAssignedStrength(side)) + value));
            ISAI::UnitIterator position = at;
            sai->assignUnit(position, getId(), int32_t(botIndex), attack);
            // A unit the strategic AI keeps no record of stays where it was: step past it.
            at = position == at ? std::next(at) : position;
            ++recruited;
            if (untilRequired && getAssignedStrength(side) >= getRequiredStrength(side)) {
                satisfied = true;
                return recruited;
            }
            if (!untilRequired && recruited >= maxUnits) return recruited;
        }
    }
    // Reached when the listed areas ran out before the goal was met, so satisfied is still false
    // here.
    return recruited;
}

// Accepts a vehicle if it or at least one of its parts is free, so one whose main unit is taken
// still passes while another place in it is open.
bool FreeUnitPred::accept(Information& information) {
    if (!information.getUnit() || !information.getMobile()) return false;
    if (information.hasType(ITNaval) || information.hasType(ITSoldier)) return false;
    AIObject* object = information.getObject();
    if (!object) return false;
    auto free = [](const AIObject& candidate) {
        const AIObjectUnit* unit = candidate.getUnit();
        return unit && !unit->isVehicleTaken();
    };
    if (free(*object)) return true;
    int32_t walk = 0;
    for (AIObject* part = object->getFirstPart(walk); part; part = object->getNextPart(walk)) {
        // The part is looked up through this side's own handle for it, and a part without a record
        // is skipped while the walk goes on.
        Information* partInformation = aiHandleTable ? aiHandleTable->resolve(part->getInformationHandle(side)) : nullptr;
        if (partInformation && partInformation->getObject() && free(*partInformation->getObject())) return true;
    }
    return false;
}

void AIStrategicArea::findFreeVehicles(std::vector<uint32_t>& out, int32_t side) const {
    if (!vdEnvironment || !isSide(side)) return;
    FreeUnitPred free(side);
    const orn2::Vec2& at = getPosition(side);
    // The flat position is laid out as x and z, with the height passed as 0.
    vdEnvironment->collectInformationInRadius(out, orn2::Vec3(at.x, 0.0f, at.y), m_vehicleSearchRadius, side, free);
}

bool AIStrategicArea::gatherUnits(int32_t side, int32_t& recruited) {
    recruited = 0;
    // An area that already has enough reports success with no unit recruited, and the reach is not
    // updated for it.
    if (getAssignedStrength(side) >= getRequiredStrength(side)) return true;
    bool satisfied = false;
    recruited = recruit(side, true, 0, satisfied);
    return satisfied;
}

int32_t AIStrategicArea::gatherUnitCount(int32_t maxUnits, int32_t side) {
    bool satisfied = false;
    // The test is needed because recruit compares the count only after taking a unit, so a limit
    // of 0 would still cost one.
    return maxUnits > 0 ? recruit(side, false, maxUnits, satisfied) : 0;
}

}  // namespace kesk::vd::ai
