// The travel costs from the other areas to this one along the neighbour links, per side and vehicle group, and
// the release of surplus assigned units.
#include <algorithm>
#include <cmath>
#include <deque>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicArea.h"
#include "AI/Bot.h"
#include "AI/IBotManager.h"
#include "AI/ISAI.h"
#include "AI/SAI.h"
#include "AI/Information.h"

namespace kesk::vd::ai {

namespace strategicareareach {
namespace {

// A leg into an area the side does not hold costs more.
constexpr float c_neutralLegFactor = 1.1f;
// Over a distance of 100, a leg into a hostile area costs 500, into a neutral one about 110, and
// into an owned one 100. A detour over held ground therefore wins unless it is very long.
constexpr float c_hostileLegFactor = 5.0f;
// The rest must hold this share of the required strength for a unit to go.
constexpr float c_surplusShare = 1.1f;

// The getters below return references, so their empty answers have to be objects that outlive the
// call.
const std::vector<AIStrategicArea::Reach> c_noReach;
const std::vector<AIStrategicArea*> c_noPath;
const std::list<AIStrategicArea::MergedReach> c_noMerged;

// A group outside 0 to 31 gives an empty mask instead of an undefined shift.
uint32_t groupBit(int32_t group) { return group >= 0 && group < 32 ? 1u << group : 0u; }

// Only the status of the area being entered counts, so the cost depends on direction: between an
// owned and a hostile area 100 apart it is 500 one way and 100 the other.
float legCost(const AIStrategicArea& from, const AIStrategicArea& to, int32_t side) {
    const orn2::Vec2& a = from.getPosition(side);
    const orn2::Vec2& b = to.getPosition(side);
    float d = std::hypot(b.x - a.x, b.y - a.y);
    const StatusMap::Status status = to.getStatus(side);
    if (status == StatusMap::Neutral) d *= c_neutralLegFactor;
    else if (status == StatusMap::Hostile) d *= c_hostileLegFactor;
    return d;
}

}  // namespace
}  // namespace strategicareareach

using namespace strategicareareach;

// Only sets flags. Lists, paths and costs keep their last results until updateReach runs the
// search again.
void AIStrategicArea::markReachDirty(int32_t side) {
    if (!isSide(side)) return;
    for (GroupReach& group : m_reach[slot(side)]) group.dirty = true;
}

// Searches outwards from this area along the neighbour links and keeps the cheapest cost and chain
// for each area the group can reach. The results are sorted by cost for the merge in updateReach.
void AIStrategicArea::searchReach(int32_t side, int32_t group) {
    GroupReach& reach = m_reach[slot(side)][static_cast<size_t>(group)];
    // Cleared before the early return below, so a group that may not enter this area is not
    // searched again on each update; its results stay empty.
    reach.dirty = false;
    reach.list.clear();
    reach.paths.clear();
    reach.costs.clear();
    const uint32_t mask = groupBit(group);
    if (!isAnyVehicleGroupAllowed(mask)) return;

    struct Open {
        AIStrategicArea* area;
        const AIStrategicArea* parent;
        float cost;
    };
    // First in, first out: of two routes of equal cost the first found stays, since an area is expanded again
    // only for a strictly smaller cost.
    std::deque<Open> open{{this, this, 0.0f}};
    // The start entry names itself as parent, so an empty chain must exist for it; the start then
    // gets the chain that holds just this area.
    reach.paths[this];
    while (!open.empty()) {
        const Open entry = open.front();
        open.pop_front();
        AIStrategicArea& area = *entry.area;
        // An area closed to the group is neither recorded nor expanded, so no route leads through
        // it either.
        if (!area.isAnyVehicleGroupAllowed(mask)) continue;
        const auto known = reach.costs.find(&area);
        // Also ends the search on circular links: leg costs are not negative, so coming back round
        // gives no smaller cost. If C is first reached directly for 300 and later through B for
        // 200, the second entry replaces the first and C is expanded again.
        if (known != reach.costs.end() && !(known->second > entry.cost)) continue;
        for (AIStrategicArea* next : area.getNeighbours())
            if (next) open.push_back({next, &area, entry.cost + legCost(area, *next, side)});
        reach.costs[&area] = entry.cost;
        std::vector<AIStrategicArea*> chain = reach.paths[entry.parent];
        // Inserting at the front makes the chain run from the far area to this one, the direction
        // in which a recruited unit travels.
        chain.insert(chain.begin(), &area);
        reach.paths[&area] = std::move(chain);
    }
    for (const auto& [area, cost] : reach.costs) reach.list.push_back({cost, const_cast<AIStrategicArea*>(area)});
    // updateReach relies on rising cost. The tie-break by id keeps the order independent of how
    // the map happens to store the areas.
    std::sort(reach.list.begin(), reach.list.end(), [](const Reach& a, const Reach& b) {
        return a.cost < b.cost || (a.cost == b.cost && a.area->getId() < b.area->getId());
    });
}

// Searches just the groups marked dirty, but merges the lists of all groups anew into one list by
// rising cost, with a mask of vehicle groups on each entry.
void AIStrategicArea::updateReach(int32_t side) {
    if (!isSide(side)) return;
    std::vector<GroupReach>& groups = m_reach[slot(side)];
    std::list<MergedReach>& merged = m_mergedReach[slot(side)];
    // The merge is made again each time: its nodes are kept for the next.
    m_spareReach.splice(m_spareReach.end(), merged);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].dirty) searchReach(side, static_cast<int32_t>(g));
        const uint32_t bit = groupBit(static_cast<int32_t>(g));
        // Starts at the front again for each group. Within a group it only moves forward, which
        // works because both lists are in order of cost.
        auto at = merged.begin();
        for (const Reach& reach : groups[g].list) {
            while (at != merged.end() && at->cost < reach.cost) ++at;
            if (at != merged.end() && at->cost == reach.cost) at->groupMask |= bit;
            else if (m_spareReach.empty()) at = merged.insert(at, {bit, reach.area, reach.cost});
            else {
                const auto node = m_spareReach.begin();
                *node = {bit, reach.area, reach.cost};
                // Splicing moves the node without copying or allocating, and the iterator to it
                // stays valid, so the walk can go on from the entry just placed.
                merged.splice(at, m_spareReach, node);
                at = node;
            }
        }
    }
}

const std::vector<AIStrategicArea::Reach>& AIStrategicArea::getReachList(int32_t side, int32_t group) const {
    if (!isSide(side) || group < 0 || group >= getReachGroupCount()) return c_noReach;
    return m_reach[slot(side)][static_cast<size_t>(group)].list;
}

// The chain leads from the given area to this one, both included. It is empty when the group
// cannot get here, and the reference holds only until the next search of that group.
const std::vector<AIStrategicArea*>& AIStrategicArea::getReachPath(int32_t side, int32_t group,
                                                                    const AIStrategicArea* to) const {
    if (!isSide(side) || group < 0 || group >= getReachGroupCount()) return c_noPath;
    const auto& paths = m_reach[slot(side)][static_cast<size_t>(group)].paths;
    const auto found = paths.find(to);
    return found == paths.end() ? c_noPath : found->second;
}

const std::list<AIStrategicArea::MergedReach>& AIStrategicArea::getMergedReach(int32_t side) const {
    return isSide(side) ? m_mergedReach[slot(side)] : c_noMerged;
}

// Picks one assigned unit to give up and clears out bots that no longer exist. False means the
// side is invalid or has less than it requires; true does not say that a unit was released.
bool AIStrategicArea::releaseSurplusUnit(int32_t side) {
    if (!isSide(side)) return false;
    const int32_t assigned = getAssignedStrength(side);
    const int32_t required = getRequiredStrength(side);
    if (assigned < required) return false;
    const bool attack = getAttackMode(side);
    // A unit still on its way goes before one already here; among either, the weakest, the first on a tie.
    int32_t best = 1000000000;
    bool found = false;
    uint32_t candidate = 0;
    // Starts as true so that the first unit still on its way is accepted whatever its strength.
    bool candidatePresent = true;
    // Collected first and removed after the loop, because removing a bot would change the set
    // while it is being walked.
    std::vector<uint32_t> gone;
    for (const uint32_t bot : getAssignedUnits(side)) {
        Bot* owner = botManager ? botManager->getBotChecked(bot) : nullptr;
        if (!owner) {
            gone.push_back(bot);
            continue;
        }
        Information* own = aiHandleTable ? aiHandleTable->resolve(owner->getAIHandle()) : nullptr;
        const AIObjectUnit* unit = own && own->getObject() ? own->getObject()->getUnit() : nullptr;
        // A bot that exists but has no unit at the moment is passed over and stays assigned.
        if (!unit) continue;
        const bool present = isPresentUnit(bot, side);
        // An attacker weighs its attack strength, a defender one.
        const float value = attack ? static_cast<float>(unit->getTemplate().m_strategicStrength[c_attackCategory]) : 1.0f;
        // With a present unit of 5, absent ones of 8 and 3, and a present one of 1, the choice
        // goes 5, 8, 3 and stays at 3: absence beats strength, and a present unit cannot displace
        // an absent one.
        if ((!present || candidatePresent) && (value < static_cast<float>(best) || (!present && candidatePresent))) {
            best = static_cast<int32_t>(value);
            candidate = bot;
            candidatePresent = present;
            found = true;
        }
    }
    for (const uint32_t bot : gone) removeAssignedUnit(bot, side);
    if (found && required > 0 && static_cast<float>((assigned - best) / required) >= c_surplusShare) {
        AIMain* main = AIMain::getInstance();
        ISAI* sai = main ? main->getSAI(side) : nullptr;
        const UnitSet& units = getAssignedUnits(side);
        // Looked up only now, after the vanished bots have left the set, because releaseUnit takes
        // a position in the set and not a bot number.
        ISAI::UnitIterator at = units.find(candidate);
        if (sai && at != units.end()) {
            // Lowered here by the unit's value, so that a further call before the next update
            // starts from the reduced strength: 30 less a unit of 3 leaves 27.
            setAssignedStrength(side, assigned - best);
            sai->releaseUnit(getId(), at);
        }
    }
    return true;
}

}  // namespace kesk::vd::ai
