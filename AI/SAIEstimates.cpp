// The strategic AI's force estimates of the units it knows (a decaying average of what the side's unit grid
// holds, each weighed by how sure the side is of it) and the statistics it adds to the map's tables: tickets,
// control points, time, and the side's areas by status, front and kind.
#include <algorithm>
#include <set>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicObject.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAIInformationGrid.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/StrategyCondition.h"

namespace kesk::vd::ai {

namespace saiestimates {
namespace {

using SC = StrategyCondition;

constexpr float c_decay = 0.5f;
constexpr int32_t c_estimatedStrengths = static_cast<int32_t>(c_combatStrengthTypeCount);

// Keeps the informations about units.
class UnitPredicate final : public IAIInformationGridPredicate {
public:
    bool accept(Information& information) override {
        return information.getObject() && information.getObject()->getUnit() != nullptr;
    }
};

Information* knownAs(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// A manned unit adds its strengths and its class, each weighed by the certainty.
void addManned(Information& x, float strength[6], float classCount[6]) {
    AIObject* object = x.getObject();
    AIObjectUnit* unit = object ? object->getUnit() : nullptr;
    if (!unit || !unit->isVehicleTaken()) return;
    const float c = x.getCertainty();
    if (IPIUnit* known = x.getUnit())
        for (int32_t k = 0; k < c_estimatedStrengths; ++k) strength[k] += c * known->getCombatStrength(k);
    if (IPIPhysical* physical = x.getPhysical()) {
        const int32_t kind = physical->getPhysicalClass();
        if (kind >= 0 && kind < c_estimatedStrengths) classCount[kind] += c;
    }
}

struct KindCount {
    StrategicObjectType type;
    int32_t entry;
    // The entry counted again when the area is at the front; -1 for none.
    int32_t frontEntry;
};
// "Route" and "Bridge" are counted twice each: what the second test of each was meant to count is not known,
// so both tests stand.
constexpr KindCount c_kindCounts[] = {
    {SOTFlank, SC::CTFlank, SC::CTFrontFlank},   {SOTBase, SC::CTBase, SC::CTFrontBase},
    {SOTClose, SC::CTClose, SC::CTFrontClose},   {SOTCentre, SC::CTCentre, SC::CTFrontCentre},
    {SOTRemote, SC::CTRemote, SC::CTFrontRemote}, {SOTRoute, SC::CTRoute, -1},
    {SOTBridge, SC::CTBridge, -1},               {SOTRoute, SC::CTRoute, -1},
    {SOTBridge, SC::CTBridge, -1},               {SOTNorth, SC::CTNorth, -1},
    {SOTWest, SC::CTWest, -1},                   {SOTSouth, SC::CTSouth, -1},
    {SOTEast, SC::CTEast, -1},
};

void countKinds(const AIStrategicObject& area, bool front, float* table) {
    for (const KindCount& kind : c_kindCounts) {
        if (!area.hasObjectTypeFlag(kind.type)) continue;
        table[kind.entry] += 1.0f;
        if (front && kind.frontEntry >= 0) table[kind.frontEntry] += 1.0f;
    }
}

}  // namespace
}  // namespace saiestimates

using namespace saiestimates;

bool SAI::updateMap(double budget) { return m_map->update(*this, static_cast<float>(budget)); }

void SAI::updateUnits() {
    m_unitHandles.clear();
    if (IAIInformationGrid* grid = aiEnvironment ? aiEnvironment->getInformationGrid(m_side, true) : nullptr) {
        UnitPredicate units;
        grid->collect(m_unitHandles, &units, nullptr);
    }
    for (const uint32_t handle : m_unitHandles) {
        Information* information = knownAs(handle);
        if (!information) continue;
        const bool ownSide = information->getSide() == m_side;
        float* strength = ownSide ? m_ownStrength : m_enemyStrength;
        float* classCount = ownSide ? m_ownClassCount : m_enemyClassCount;
        addManned(*information, strength, classCount);
        if (AIObject* object = information->getObject())
            object->forEachPartInformation(m_side, [&](Information& part) { addManned(part, strength, classCount); });
    }
    for (float* values : {m_enemyStrength, m_enemyClassCount, m_ownStrength, m_ownClassCount})
        for (int32_t k = 0; k < c_estimatedStrengths; ++k) values[k] *= c_decay;
}

void SAI::completeStatistics(float* f, float* h) {
    const int32_t s = m_side, o = m_side == 2 ? 1 : 2;
    const float now = aiTimer ? aiTimer->getTime() : 0.0f;
    f[SC::CTTicket] = float(aiEnvironment ? aiEnvironment->getTickets(s) : 0);
    h[SC::CTTicket] = float(aiEnvironment ? aiEnvironment->getTickets(o) : 0);
    f[SC::CTControlPoint] = float(aiEnvironment ? aiEnvironment->getNumberOfControlPoints(s) : 0);
    h[SC::CTControlPoint] = float(aiEnvironment ? aiEnvironment->getNumberOfControlPoints(o) : 0);
    f[SC::CTTime] = h[SC::CTTime] = now;
    f[SC::CTStartTime] = getCurrentStrategy() ? now - m_strategies[m_currentStrategy].chosenTime : 0.0f;
    h[SC::CTStartTime] = 0.0f;
    for (const int32_t entry : {SC::CTNumberOfFriendlyAreas, SC::CTNumberOfNeutralAreas, SC::CTNumberOfHostileAreas,
                                SC::CTFrontNeutral, SC::CTFront, SC::CTSafe, SC::CTEnemyObject, SC::CTUnReachable})
        f[entry] = h[entry] = 0.0f;

    // An area one side holds: counted for it in `mine` and against it in `theirs`, at the front when it borders
    // an area of the other side.
    const auto held = [s](const AIStrategicObject& area, float* mine, float* theirs, StatusMap::Status other) {
        mine[SC::CTNumberOfFriendlyAreas] += 1.0f;
        theirs[SC::CTNumberOfHostileAreas] += 1.0f;
        const bool front = area.hasNeighbourWithStatus(other, s);
        (front ? mine[SC::CTFront] : mine[SC::CTSafe]) += 1.0f;
        (front ? theirs[SC::CTEnemyObject] : theirs[SC::CTUnReachable]) += 1.0f;
        countKinds(area, front, mine);
    };
    std::set<int32_t> attacks, defences;
    if (aiStrategicObjectManager)
        for (const AIStrategicObject* object : aiStrategicObjectManager->getObjects()) {
            if (!object) continue;
            if (object->getStrategicObjectKind() == AIStrategicObject::c_kindArea) {
                switch (object->getStatus(s)) {
                    case StatusMap::Owned: held(*object, f, h, StatusMap::Hostile); break;
                    case StatusMap::Hostile: held(*object, h, f, StatusMap::Owned); break;
                    case StatusMap::Neutral:
                        f[SC::CTNumberOfNeutralAreas] += 1.0f;
                        h[SC::CTNumberOfNeutralAreas] += 1.0f;
                        if (object->hasNeighbourOfWithStatus(StatusMap::Owned, s)) f[SC::CTFrontNeutral] += 1.0f;
                        if (object->hasNeighbourOfWithStatus(StatusMap::Hostile, s)) h[SC::CTFrontNeutral] += 1.0f;
                        break;
                    default:
                        break;
                }
            }
            if (object->getNumberOfAssignedUnits(s) > 0)
                (object->getAttackMode(s) ? attacks : defences).insert(object->getId());
        }
    // The side's own objects with units assigned, by mode, go into the hostile table; the friendly entries count
    // lists nothing fills. Which table the counts were meant for is not known; they stay where they were found.
    f[SC::CTAttacks] = 0.0f;
    f[SC::CTDefences] = 0.0f;
    h[SC::CTAttacks] = float(attacks.size());
    h[SC::CTDefences] = float(defences.size());
}

}  // namespace kesk::vd::ai
