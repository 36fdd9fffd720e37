// The distribution of a side's forces over the strategic areas: what the side has committed (and the release of a
// force found in surplus last cycle), the roles of the units that stand without one, so that the attack share
// follows the strategy's aggression, and the areas to defend and to attack, ranked by their values, which recruit
// the units; with no area owned every area recruits as many as it holds available. The shares read the map's
// friendly statistics of area counts, which the force statistics fill.
#include <algorithm>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicObject.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/Strategy.h"

namespace kesk::vd::ai {

namespace saidistribution {
namespace {

// These three are indexes into the map's friendly statistics, not counts. The entries are compared
// with 0 to tell whether the side owns no area and whether there is none left to take.
constexpr int32_t c_friendlyAreasEntry = 23;
constexpr int32_t c_neutralAreasEntry = 24;
constexpr int32_t c_hostileAreasEntry = 25;
// Without a strategy in force the side weighs attack and defence alike.
constexpr float c_defaultAggression = 0.5f;
// A value must lie above this to make an object a candidate; exactly 0.1 is not enough.
constexpr float c_candidateValue = 0.1f;
// The two cuts are shares of a reference value in the ranked list: a candidate beyond the
// guaranteed places stays only while its value reaches that share.
constexpr float c_defenceCut = 0.9f;
constexpr float c_attackCut = 0.8f;
// Allows a force a fifth more than its planned share: at an aggression of 0.5 attack is in surplus
// above 0.6 of the total.
constexpr float c_surplusShare = 1.2f;
// A target that gathered nothing useful is given up only when its assignment ratio is no higher
// than this.
constexpr float c_hopelessRatio = 0.1f;

void distributionCrumb(const char* text) { writeBreadcrumb(text, 0); }

int32_t addTruncated(int32_t held, float add) { return int32_t(float(held) + add); }

AIStrategicObject* areaOfId(int32_t id) {
    return aiStrategicObjectManager ? aiStrategicObjectManager->getObject(id) : nullptr;
}

// Runs the pass once over all objects without categories, else once per category.
template <typename Pass>
void forEachObjectList(Pass&& pass) {
    if (!aiStrategicObjectManager) return;
    const int32_t categories = aiStrategicObjectManager->getNumberOfCategories();
    if (categories == 0) {
        pass(aiStrategicObjectManager->getObjects());
        return;
    }
    // Limits inside a pass hold per category: with 3 categories and 2 defences in the strategy, up
    // to 6 areas may recruit defenders. A return inside a pass ends only that category's turn.
    for (int32_t i = 0; i < categories; ++i) pass(aiStrategicObjectManager->getCategoryObjects(i));
}

// The one with the lowest assignment ratio, the first of equals; the list's end for an empty one.
std::vector<AIStrategicObject*>::iterator lowestRatio(std::vector<AIStrategicObject*>& queue, int32_t side) {
    return std::min_element(queue.begin(), queue.end(), [side](AIStrategicObject* a, AIStrategicObject* b) {
        return a->getAssignmentRatio(side) < b->getAssignmentRatio(side);
    });
}

}  // namespace
}  // namespace saidistribution

using namespace saidistribution;

// On failure `out` is left untouched, so a caller that reuses one variable for many units must
// test the answer before reading it.
bool SAI::strengthsOf(uint32_t botIndex, UnitStrengths& out) const {
    const SAIUnit* unit = getUnit(int32_t(botIndex));
    const AIObject* object = unit ? unitObjectOf(*unit->bot) : nullptr;
    if (!object) return false;
    const auto& strengths = object->getUnit()->getTemplate().m_strategicStrength;
    out.attack = float(strengths[0]);
    out.defence = float(strengths[1]);
    out.mean = (out.attack + out.defence) / float(strengths.size());
    return true;
}

// Works on the object's own set, not a copy, and takes its first unit until none is left. Removing
// units while iterating over the set would invalidate the iterator.
void SAI::releaseRoles(AIStrategicObject& object, bool attackers) {
    const AIStrategicObject::UnitSet& roles = object.getAvailableUnits(attackers, m_side);
    while (!roles.empty()) {
        // Copied out because the removal below destroys the set's element.
        const uint32_t b = *roles.begin();
        if (SAIUnit* unit = getUnit(int32_t(b))) unit->unassign(true, *this);
        // A unit filed elsewhere, or none at all, leaves the role here too.
        if (attackers) object.removeAvailableAttacker(b, m_side);
        else object.removeAvailableDefender(b, m_side);
        m_distributionChanged = true;
    }
}

// Recounts the side's strengths from nothing, object by object. Units with a role and units under
// orders count as attack or defence; what is present beyond them is free. A force flagged as
// surplus by distributeResources in the cycle before loses its roles here instead of being
// counted, though units already assigned to objects still count.
void SAI::updateDistr() {
    // Cleared before the walk, since releaseRoles raises it again for every role it withdraws.
    m_distributionChanged = false;
    m_attackStrength = m_defenceStrength = m_freeStrength = 0;
    float attackMean = 0.0f, defenceMean = 0.0f;
    if (!aiStrategicObjectManager) return;
    UnitStrengths s;
    for (AIStrategicObject* object : aiStrategicObjectManager->getObjects()) {
        if (m_surplusAttack) releaseRoles(*object, true);
        else
            for (uint32_t b : object->getAvailableAttackers(m_side))
                if (strengthsOf(b, s)) {
                    m_attackStrength = addTruncated(m_attackStrength, s.attack);
                    attackMean += s.mean;
                }
        if (m_surplusDefence) releaseRoles(*object, false);
        else
            for (uint32_t b : object->getAvailableDefenders(m_side))
                if (strengthsOf(b, s)) {
                    m_defenceStrength = addTruncated(m_defenceStrength, s.defence);
                    defenceMean += s.mean;
                }
        // First sums the mean strength of everyone present; the means of the committed units come
        // off after the walk.
        for (uint32_t b : object->getPresentUnits(m_side))
            if (strengthsOf(b, s)) m_freeStrength = addTruncated(m_freeStrength, s.mean);
        // The mode belongs to the object and the side, so all units assigned to one object count
        // on the same side of the balance.
        const bool attacking = object->getAttackMode(m_side);
        for (uint32_t b : object->getAssignedUnits(m_side)) {
            if (!strengthsOf(b, s)) continue;
            if (attacking) {
                m_attackStrength = addTruncated(m_attackStrength, s.attack);
                attackMean += s.mean;
            } else {
                m_defenceStrength = addTruncated(m_defenceStrength, s.defence);
                defenceMean += s.mean;
            }
        }
    }
    // With three units present of mean 5 and two of them committed, 15 less 10 leaves 5 free. The
    // result goes below 0 when committed units are not present at any object.
    m_freeStrength = int32_t(float(m_freeStrength) - (defenceMean + attackMean));
}

// Gives each undistributed unit a role, attack or defence, steering the attack share towards the
// aggression, and then judges whether either force has grown too large. It builds on the totals
// updateDistr has just counted and updates them after each unit, so every choice sees the ones
// before it.
void SAI::distributeResources() {
    distributionCrumb("SAI::distributeResources 01");
    const float* friendly = m_map->getFriendlyStatistics();
    float a = c_defaultAggression;
    // The test for owned areas comes first, so with all three counts at 0 the side attacks. Owning
    // areas with none neutral or hostile left means pure defence; only between these extremes does
    // the strategy decide.
    if (friendly[c_friendlyAreasEntry] == 0.0f) a = 1.0f;
    else if (friendly[c_neutralAreasEntry] == 0.0f && friendly[c_hostileAreasEntry] == 0.0f) a = 0.0f;
    else if (const Strategy* inForce = getCurrentStrategy()) a = inForce->getAggression();
    const float d = 1.0f - a;
    // Starts as true, so a cycle that gives out no role can flag a surplus of defence but not of
    // attack.
    bool lastWasDefence = true;
    // The loop has no step of its own: each path that skips a unit advances the iterator and
    // leaves the unit in the set for a later cycle.
    for (auto at = m_unitsToDistribute.begin(); at != m_unitsToDistribute.end();) {
        const uint32_t b = *at;
        distributionCrumb("SAI::distributeResources 20");
        SAIUnit* unit = getUnit(int32_t(b));
        if (!unit) {
            ++at;
            continue;
        }
        distributionCrumb("SAI::distributeResources 24");
        Information* own = aiHandleTable ? aiHandleTable->resolve(unit->bot->getAIHandle()) : nullptr;
        if (!own) {
            ++at;
            continue;
        }
        distributionCrumb("SAI::distributeResources 25");
        // A unit without a known area is placed by its position; if no object claims that position
        // it waits in the set.
        AIStrategicObject* location = areaOfId(unit->location);
        if (!location) {
            location = unitObjectOf(*unit->bot) ? objectOfPosition(*unit->bot) : nullptr;
            if (!location) {
                ++at;
                continue;
            }
            unit->placeAt(*location, *this);
        } else {
            location->addPresentUnit(b, m_side);
        }
        distributionCrumb("SAI::distributeResources 26");
        // A unit that already stands in the area assigned to it needs no order from that area.
        if (location->getId() != unit->assignedArea) {
            location->orderPresentUnit(m_side, b);
            unit->reportPresent(location->getId());
        }
        distributionCrumb("SAI::distributeResources 27");
        // With aggression 0.5 and units of attack 6 and defence 4, the first attacks, as nothing
        // is committed yet. The share is then 1, so the second defends; 6 of 10 is still above
        // 0.5, so the third defends too; 6 of 14 is below it, so the fourth attacks. An aggression
        // of 0 always yields defence, and 1 always attack, which is why d is tested before the
        // share.
        const int32_t total = m_attackStrength + m_defenceStrength;
        bool attack = false;
        if (total == 0) attack = a >= 0.5f;
        else if (a > 0.0f) attack = !(d > 0.0f) || float(m_attackStrength) / float(total) <= a;
        distributionCrumb("SAI::distributeResources 28");
        UnitStrengths s;
        // A unit without strengths still gets a role; it just adds nothing to the totals.
        if (!strengthsOf(b, s)) s = UnitStrengths();
        if (attack) m_attackStrength = addTruncated(m_attackStrength, s.attack);
        else m_defenceStrength = addTruncated(m_defenceStrength, s.defence);
        // The unit now has a role, so its mean leaves the free strength, as in updateDistr's
        // count.
        m_freeStrength = addTruncated(m_freeStrength, -s.mean);
        lastWasDefence = !attack;
        // The iterator is handed over and not advanced here, so giveRole must leave it on the next
        // unit; otherwise the loop would not move on.
        unit->giveRole(at, attack, *this);
        distributionCrumb("SAI::distributeResources 29");
    }
    distributionCrumb("SAI::distributeResources 30");
    const int32_t all = m_defenceStrength + m_attackStrength + m_freeStrength;
    // Guards the divisions below; the total can be 0 even with units about, since the free
    // strength may be negative.
    if (all == 0) {
        m_surplusAttack = m_surplusDefence = false;
    } else {
        // Only the force that took the last unit can be in surplus, so the two flags are never
        // both set. With aggression 0.5, attack 14, defence 4 and free 2, the share of 0.7 exceeds
        // 0.6 and attack is flagged if the last unit went there. The next updateDistr acts on the
        // flag.
        m_surplusAttack = float(m_attackStrength) / float(all) > c_surplusShare * a && !lastWasDefence;
        m_surplusDefence = float(m_defenceStrength) / float(all) > c_surplusShare * d && lastWasDefence;
        if (m_surplusAttack || m_surplusDefence) m_distributionChanged = true;
    }
    distributionCrumb("SAI::distributeResources 31");
}

// Refills the shared m_candidates, so a ranking is good only until the next call. The pool is
// added to, not set, and the caller must start it at 0.
void SAI::rankCandidates(const std::vector<AIStrategicObject*>& objects, bool defence, int32_t& pool) {
    m_candidates.clear();
    for (AIStrategicObject* object : objects) {
        if (!object) continue;
        // Counted before the value test, so attackers held by objects that do not become
        // candidates are in the pool too.
        if (!defence) pool += int32_t(object->getNumberOfAvailableAttackers(m_side));
        const float value = defence ? object->getDefenceValue(m_side) : object->getAttackValue(m_side);
        if (value > c_candidateValue) m_candidates.push_back({object->getId(), value});
    }
    // Highest first; equal values in the reverse of the list's order.
    std::reverse(m_candidates.begin(), m_candidates.end());
    // The sort must be stable, or the reversed order of equal values would be lost: A and B at 0.5
    // and C at 0.8 come out as C, B, A.
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.value > y.value; });
}

// Expects `first` to be no greater than the list's size. An object in the other mode is dropped
// from the list but keeps its units, so the defence pass does not call off an attack, nor the
// attack pass a defence.
int32_t SAI::releaseCandidatesFrom(size_t first, bool attackMode) {
    int32_t released = 0;
    for (size_t i = first; i < m_candidates.size(); ++i) {
        AIStrategicObject* object = areaOfId(m_candidates[i].objectId);
        if (object && object->getAttackMode(m_side) == attackMode) released += releaseAssignedUnits(object->getId());
    }
    m_candidates.resize(first);
    return released;
}

int32_t SAI::releaseLeastValued(bool attackMode) {
    int32_t released = 0;
    for (auto at = m_candidates.rbegin(); at != m_candidates.rend() && released == 0; ++at) {
        AIStrategicObject* object = areaOfId(at->objectId);
        if (object && object->getAttackMode(m_side) == attackMode) released += releaseAssignedUnits(object->getId());
    }
    return released;
}

// Uses the queue up: an object that can take no unit leaves for good, and the loop ends when all
// have left. Ratios are read afresh every round, so a unit just gained can pass the turn to
// another object.
int32_t SAI::recruitOneByOne(std::vector<AIStrategicObject*>& queue) {
    int32_t recruited = 0;
    while (!queue.empty()) {
        const auto lowest = lowestRatio(queue, m_side);
        // The pointer is taken out before the erase, which invalidates the iterator.
        AIStrategicObject* object = *lowest;
        queue.erase(lowest);
        if (object->gatherUnitCount(1, m_side) > 0) {
            ++recruited;
            // Going to the back lets the others with an equal ratio take their turn first.
            queue.push_back(object);
        }
    }
    return recruited;
}

// Without a strategy, or with one that plans no defences, nothing happens at all, not even the
// release of orders to areas no longer worth defending.
void SAI::distributeDefence() {
    const Strategy* inForce = getCurrentStrategy();
    const int32_t n = inForce ? inForce->getNumberOfDefences() : 0;
    if (n <= 0) return;
    forEachObjectList([&](const std::vector<AIStrategicObject*>& objects) {
        int32_t released = 0;
        // These objects could not become candidates, so releaseCandidatesFrom would not reach
        // them; their defenders are freed first.
        for (AIStrategicObject* object : objects)
            if (object && object->getDefenceValue(m_side) <= 0.0f && !object->getAttackMode(m_side))
                released += releaseAssignedUnits(object->getId());
        int32_t unused = 0;
        rankCandidates(objects, true, unused);
        size_t stop = m_candidates.size();
        float threshold = 0.0f;
        // The first 2n candidates stay whatever their values, and later ones stay while close to
        // the value at place 2n. With n = 2 and values 0.9, 0.8, 0.7, 0.6, 0.55 and 0.5 the limit
        // is 0.9 × 0.6 = 0.54, so 0.55 stays and 0.5 is cut. With 2n candidates or fewer nothing
        // is cut.
        for (size_t k = 1; k <= m_candidates.size(); ++k) {
            const float value = m_candidates[k - 1].value;
            if (k == size_t(2 * n)) threshold = value;
            if (k > size_t(2 * n) && value < c_defenceCut * threshold) {
                stop = k - 1;
                break;
            }
        }
        released += releaseCandidatesFrom(stop, false);
        if (m_candidates.empty()) return;
        if (m_surplusDefence && !m_distributionChanged && released == 0) {
            releaseLeastValued(false);
            return;
        }
        m_queue.clear();
        // Only the best n recruit, while the others still listed merely keep the orders they have.
        // An id that no longer resolves does not use up a place.
        for (const Candidate& candidate : m_candidates) {
            if (int32_t(m_queue.size()) >= n) break;
            AIStrategicObject* object = areaOfId(candidate.objectId);
            if (!object) continue;
            // An object that was being attacked is turned round here; updateDistr will count all
            // units assigned to it as defence.
            object->setAttackMode(false, m_side);
            m_queue.push_back(object);
        }
        recruitOneByOne(m_queue);
    });
}

// Unlike the defence, keeps at most 2n candidates, and prefers targets already under attack to
// better ones not yet begun, so that attacks are carried on rather than switched every cycle.
void SAI::distributeAttack() {
    const Strategy* inForce = getCurrentStrategy();
    const int32_t n = inForce ? inForce->getNumberOfAttacks() : 0;
    if (n <= 0) return;
    forEachObjectList([&](const std::vector<AIStrategicObject*>& objects) {
        int32_t pool = 0;
        rankCandidates(objects, false, pool);
        size_t stop = m_candidates.size();
        float threshold = 0.0f;
        // The threshold ends up as the nth value, or the last one if there are fewer. With n = 2
        // and values 1.0, 0.9, 0.75 and 0.7 the limit is 0.8 × 0.9 = 0.72, so 0.75 stays and 0.7
        // is cut; a fifth candidate would be cut whatever its value.
        for (size_t k = 1; k <= m_candidates.size(); ++k) {
            const float value = m_candidates[k - 1].value;
            if (k <= size_t(n)) {
                threshold = value;
            } else if (k > size_t(2 * n) || value < c_attackCut * threshold) {
                stop = k - 1;
                break;
            }
        }
        int32_t released = releaseCandidatesFrom(stop, true);
        const bool settle = m_surplusAttack && !m_distributionChanged && released == 0;
        if (settle && !m_candidates.empty()) m_candidates.pop_back();
        if (m_candidates.empty()) return;
        if (settle) {
            releaseLeastValued(true);
            return;
        }
        // The targets: those already attacked first, then the best of the rest, up to N + 1 of them.
        m_targets.clear();
        // The comparison with n lets in one target more than the strategy's number. The iterator
        // moves on only when nothing is erased, since erase already returns the next candidate.
        for (auto at = m_candidates.begin(); at != m_candidates.end() && int32_t(m_targets.size()) <= n;) {
            AIStrategicObject* object = areaOfId(at->objectId);
            if (object && object->getAttackMode(m_side)) {
                m_targets.push_back(at->objectId);
                at = m_candidates.erase(at);
            } else {
                ++at;
            }
        }
        for (size_t next = 0; int32_t(m_targets.size()) <= n && next < m_candidates.size(); ++next)
            m_targets.push_back(m_candidates[next].objectId);
        for (size_t i = 0; i < m_targets.size();) {
            AIStrategicObject* object = areaOfId(m_targets[i]);
            if (!object) {
                m_targets.erase(m_targets.begin() + std::ptrdiff_t(i));
                continue;
            }
            object->setAttackMode(true, m_side);
            int32_t recruited = 0;
            // A target that fails to gather is still kept if earlier orders give it a ratio above
            // the limit.
            if (!object->gatherUnits(m_side, recruited) && object->getAssignmentRatio(m_side) <= c_hopelessRatio) {
                if (!m_candidates.empty()) {
                    m_targets.push_back(m_candidates.front().objectId);
                    m_candidates.erase(m_candidates.begin());
                }
                // The index stays where it is, because the erase moves the next target into this
                // place. A replacement joins at the end and is tried in its turn; each one uses up
                // a candidate, so the loop ends.
                m_targets.erase(m_targets.begin() + std::ptrdiff_t(i));
                continue;
            }
            pool -= recruited;
            ++i;
        }
        // After each target has gathered its own units, the targets compete one unit at a time,
        // the least supplied first.
        m_queue.clear();
        for (int32_t id : m_targets)
            if (AIStrategicObject* object = areaOfId(id)) m_queue.push_back(object);
        pool -= recruitOneByOne(m_queue);
        // Attackers still left over go to the remaining candidates, best first and beyond the
        // planned number of attacks. One candidate is removed per round, so the loop ends even if
        // none of them recruits.
        while (pool > 0 && !m_candidates.empty()) {
            if (AIStrategicObject* object = areaOfId(m_candidates.front().objectId)) {
                object->setAttackMode(true, m_side);
                int32_t recruited = 0;
                object->gatherUnits(m_side, recruited);
                pool -= recruited;
            }
            m_candidates.erase(m_candidates.begin());
        }
    });
}

// Runs instead of the defence and attack passes, so neither values nor the strategy's numbers
// limit it: every object gathers as many units as it has available.
void SAI::distributeWNA() {
    forEachObjectList([&](const std::vector<AIStrategicObject*>& objects) {
        for (AIStrategicObject* object : objects) {
            if (!object) continue;
            object->setAttackMode(false, m_side);
            if (const int32_t m = int32_t(object->getNumberOfAvailableDefenders(m_side)); m > 0)
                object->gatherUnitCount(m, m_side);
            // Defenders are gathered first and the object is left in attack mode, so unless the
            // mode changes, the next updateDistr counts all its assigned units as attack.
            object->setAttackMode(true, m_side);
            if (const int32_t m = int32_t(object->getNumberOfAvailableAttackers(m_side)); m > 0)
                object->gatherUnitCount(m, m_side);
        }
    });
}

}  // namespace kesk::vd::ai
