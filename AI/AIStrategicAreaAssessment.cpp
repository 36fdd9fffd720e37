// One side's assessment of a strategic area in each strategic cycle, and the values the distribution of forces
// reads from it afterwards.
#include <vector>

#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicArea.h"
#include "AI/Bot.h"
#include "AI/IBotManager.h"
#include "AI/ISAI.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"

namespace kesk::vd::ai {

namespace strategicareaassessment {
namespace {

// Sizes the per-category arrays of Tally and the local ones in update, so all of them follow
// StrategicStrength when the number of categories changes.
constexpr int32_t c_categories = StrategicStrength::c_categories;
// How much more a side asks for an area it does not hold.
constexpr float c_notOwnedDemand = 1.25f;

// The unit plug-in of the bot's own AI object; null when the bot or its record is gone.
const AIObjectUnit* unitOfBot(uint32_t botIndex) {
    Bot* bot = botManager ? botManager->getBotChecked(botIndex) : nullptr;
    // The handle table is asked only when a bot was found, because the handle comes from the bot
    // itself.
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    return own && own->getObject() ? own->getObject()->getUnit() : nullptr;
}

// A sum of strengths kept whole: the fraction goes after every addition.
void addWhole(int32_t& sum, int32_t value) { sum = static_cast<int32_t>(static_cast<float>(sum) + value); }

// The running totals of one update call. They start at zero on each call, account fills them, and
// the status, ratio, samples and required strength are worked out from them after the last unit.
struct Tally {
    float total = 0.0f;
    float friendly = 0.0f;
    float hostile = 0.0f;
    // Aircraft are left out of the two counts, although their strength is part of friendly and
    // hostile. A plane therefore shifts the ratio but cannot take an area by presence.
    int32_t friendlyCount = 0;
    int32_t hostileCount = 0;
    float combatSums[c_categories] = {};
    int32_t combatCounts[c_categories] = {};
    float strategicSums[c_categories] = {};
    int32_t strategicCounts[c_categories] = {};
    int32_t required = 0;
};

}  // namespace
}  // namespace strategicareaassessment

using namespace strategicareaassessment;

// Works in a fixed order: assigned strength first, then a tally of everything known inside the
// rectangle, then status, and last the required strength, which depends on the new status. For an
// invalid side it only clears ownershipChanged.
void AIStrategicArea::update(int32_t side, const ISAI& sai, bool& ownershipChanged) {
    ownershipChanged = false;
    if (!isSide(side)) return;
    const bool attack = getAttackMode(side);
    // While no control point is known the search is repeated on each update. Until it succeeds,
    // the area is judged by presence.
    if (hasObjectTypeFlag(SOTControlPoint) && m_controlPoint == -1) findControlPoint();

    int32_t assigned = 0;
    // The sum is rebuilt from zero, which replaces the running figure that recruit and
    // releaseSurplusUnit keep between updates. Bots that no longer resolve to a unit add nothing.
    for (const uint32_t bot : getAssignedUnits(side))
        if (const AIObjectUnit* unit = unitOfBot(bot))
            addWhole(assigned, unit->getTemplate().m_strategicStrength[attack ? c_attackCategory : c_defenceCategory]);
    setAssignedStrength(side, assigned);

    // Read before setCurrentStatus overwrites it: the old status steers the tally and is compared
    // with the new one at the end.
    const StatusMap::Status old = getStatus(side);
    std::vector<uint32_t>& handles = m_foundHandles;
    // Without this, handles of the previous call would be tallied again when there is no
    // environment to ask.
    handles.clear();
    if (vdEnvironment) vdEnvironment->getInformationInRectangle(handles, m_topLeftCorner, getPosition(1), side);

    Tally tally;
    auto account = [&](Information& information) {
        // Live knowledge: certainty 1.
        const float certainty = 1.0f;
        // The weight counts for everything found, also for objects that the unit check below turns
        // away.
        tally.total += certainty * information.getWeight();
        AIObject* object = information.getObject();
        const AIObjectUnit* unit = object ? object->getUnit() : nullptr;
        // Vehicles nobody has taken add no strength and no presence to either side.
        if (!unit || !information.getUnit() || !unit->isVehicleTaken()) return;
        const AITemplateUnit& values = unit->getTemplate();
        float combat[c_categories] = {};
        float sum6 = 0.0f;
        for (int32_t k = 0; k < c_categories; ++k) sum6 += combat[k] = static_cast<float>(values.m_battleStrength[k]);
        const bool air = information.hasType(ITAir);
        const int32_t owner = information.getSide();
        if (sai.isFriendlySide(owner)) {
            if (!air) ++tally.friendlyCount;
            tally.friendly += certainty * sum6;
        } else if (sai.isHostileSide(owner)) {
            if (!air) ++tally.hostileCount;
            tally.hostile += certainty * sum6;
            const IPIPhysical* physical = information.getPhysical();
            const int32_t kind = physical ? physical->getStrengthType() : -1;
            // A unit without a physical part has kind -1 and gives no combat sample, but its
            // strength is already in the hostile sum.
            if (kind >= 0 && kind < c_categories) addToSample(combat, kind, tally.combatSums, tally.combatCounts, 6);
            const float strategic[c_categories] = {static_cast<float>(values.m_strategicStrength[c_attackCategory]),
                                                   static_cast<float>(values.m_strategicStrength[c_defenceCategory])};
            // The status from before this update has to decide here, since the new one is known
            // only after all units are tallied.
            const bool owned = old == StatusMap::Owned;
            addToSample(strategic, owned ? 0 : 1, tally.strategicSums, tally.strategicCounts, 2);
            addWhole(tally.required, values.m_strategicStrength[owned ? c_defenceCategory : c_attackCategory]);
        }
    };
    for (const uint32_t handle : handles) {
        Information* information = aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
        if (!information) continue;
        account(*information);
        AIObject* object = information->getObject();
        int32_t walk = 0;
        for (AIObject* part = object ? object->getFirstPart(walk) : nullptr; part; part = object->getNextPart(walk)) {
            // The table needs no null check at this point, because the enclosing information was
            // itself resolved through it.
            Information* partInformation = aiHandleTable->resolve(part->getInformationHandle(side));
            if (!partInformation) break;
            account(*partInformation);
        }
    }

    const float seen = tally.friendly + tally.hostile;
    // Friendly 30 and hostile 10 give 0.75. With no strength seen the ratio is set to 0 instead of
    // dividing by zero.
    const float friendlyRatio = seen > 0.0f ? tally.friendly / seen : 0.0f;
    setTemperature(side, m_basicTemperature + tally.total);
    setAssessment(side, friendlyRatio, tally.hostile);

    const int32_t other = side == 1 ? 2 : 1;
    // The old status is the default, so an area with ground units of both sides, or of neither,
    // stays as it was.
    StatusMap::Status now = old;
    if (m_controlPoint == -1) {
        // Presence alone: one side's ground units with none of the other's, where that side may take it.
        if (isTakeable(side) && tally.friendlyCount > 0 && tally.hostileCount == 0) now = StatusMap::Owned;
        else if (isTakeable(other) && tally.hostileCount > 0 && tally.friendlyCount == 0) now = StatusMap::Hostile;
    } else {
        // With a control point, its team alone decides. Team 0 leaves a Neutral area Neutral, but
        // turns one that was Owned into Hostile; the -1 used without an environment also reads as
        // Hostile.
        const int32_t holder = vdEnvironment ? vdEnvironment->getControlPointTeam(m_controlPoint) : -1;
        if (holder == side) now = StatusMap::Owned;
        else if (!(holder == 0 && old == StatusMap::Neutral)) now = StatusMap::Hostile;
    }
    setCurrentStatus(side, now);
    // Reports only a step into or out of Owned. A change from Neutral to Hostile leaves it false.
    ownershipChanged = (old == StatusMap::Owned) != (now == StatusMap::Owned);

    getCombatStrength(side)->blend(tally.combatSums, tally.combatCounts);
    getStrategicStrength(side)->blend(tally.strategicSums, tally.strategicCounts);

    // The base is at least 1, so an area without seen enemies still asks for some strength. With a
    // base of 10 and a curve value of 0.5, an owned area requires 15, and one not owned 18.75, cut
    // to 18.
    const float base = static_cast<float>(tally.required > 1 ? tally.required : 1);
    const float required = now == StatusMap::Owned
                               ? (2.0f - sigmoidCurve(getPressure(side))) * base
                               : (2.0f - sigmoidCurve(friendlyRatio)) * base * c_notOwnedDemand;
    setRequiredStrength(side, static_cast<int32_t>(required));
}

// Uses the figures update stored. With a curve value of 0.5, hostile strength 20 and temperature
// 10 the value is 1.5 * 30 = 45, and a hostile neighbour raises it to 67.5.
float AIStrategicArea::getDefenceValue(int32_t side) const {
    if (!isSide(side) || getStatus(side) != StatusMap::Owned) return 0.0f;
    float value = (2.0f - sigmoidCurve(getPressure(side))) * (getHostileStrength(side) + getTemperature(side));
    // The two factors exclude each other: a hostile neighbour hides the effect of a neutral one.
    if (hasNeighbourWithStatus(StatusMap::Hostile, side)) value *= 1.5f;
    else if (hasNeighbourWithStatus(StatusMap::Neutral, side)) value *= 1.25f;
    return value;
}

// The cost is subtracted even when the value stayed 0, so an owned area, or one without an owned
// neighbour, can come out negative.
float AIStrategicArea::getAttackValue(int32_t side) const {
    float value = 0.0f;
    if (isSide(side) && getStatus(side) != StatusMap::Owned && hasNeighbourWithStatus(StatusMap::Owned, side)) {
        // Pressure 0.5 and temperature 40 give 60. That stays 60 beside a hostile neighbour, and
        // becomes 90 with a neutral but no hostile one, or 75 with neither.
        value = (1.0f + getPressure(side)) * getTemperature(side);
        if (!hasNeighbourWithStatus(StatusMap::Hostile, side))
            value *= hasNeighbourWithStatus(StatusMap::Neutral, side) ? 1.5f : 1.25f;
    }
    return value - getAttackCost(side);
}

float AIStrategicArea::getAttackCost(int32_t side) const {
    if (!isSide(side)) return 0.0f;
    // Higher pressure lowers the cost. For ratio 0.5 and defence strength 10 it is 1.5 * 1.5 * 10
    // = 22.5 at pressure 0, and 1.5 * 1.0 * 10 = 15 at pressure 1.
    return (1.0f + getFriendlyRatio(side)) * (1.5f - 0.5f * getPressure(side)) *
           getStrategicStrength(side)->getStrength(c_defenceCategory);
}

}  // namespace kesk::vd::ai
