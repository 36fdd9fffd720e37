// The strategic AI's units: their records, the sets they move through, the registration of new bots, death and
// spawn bookkeeping, and the following of the units from area to area.
#include <algorithm>
#include <new>

#include "AI/AIHandleTable.h"
#include "AI/Information.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IPlayer.h"

namespace kesk::vd::ai {

namespace saiunits {
namespace {

// Without a timer each stamp and each "now" read 0, so the age of an order comes out as 0.
float orderClock() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// Null stands for "no such object", so callers test the result before touching any set.
AIStrategicObject* objectOf(int32_t id) {
    return aiStrategicObjectManager ? aiStrategicObjectManager->getObject(id) : nullptr;
}

uint32_t indexOf(const SAIUnit& unit) { return unit.bot->getBotIndex(); }

// The vehicle type the unit's bots behave by (its unit plug-in's), and the path-finding vehicle it moves as.
int32_t unitTypeOf(const AIObject& object) {
    // An object without the plug-in gives -1 here, and likewise for the path-finding vehicle
    // below.
    const AIObjectUnit* unit = object.getUnit();
    return unit ? unit->getTemplate().m_equipmentType : -1;
}
int32_t mobileTypeOf(const AIObject& object) {
    const AIObjectMobile* mobile = object.getMobile();
    return mobile ? mobile->getTemplate().m_vehicleNumber : -1;
}

}  // namespace
}  // namespace saiunits

using namespace saiunits;

// ---- the unit's own operations ----

void SAIUnit::placeAt(AIStrategicObject& object, SAI& sai) {
    // The unit must not be present anywhere else, since nothing here takes it out of an earlier
    // location. It arrives without role or order and therefore goes into the units to distribute.
    location = object.getId();
    target = -1;
    object.addPresentUnit(indexOf(*this), sai.getSide());
    sai.unitsToDistribute().insert(indexOf(*this));
}

// Does nothing when the unit is not among from's present units.
void SAIUnit::moveTo(AIStrategicObject& from, AIStrategicObject& to, SAI& sai) {
    const auto& present = from.getPresentUnits(sai.getSide());
    const auto at = present.find(indexOf(*this));
    if (at != present.end()) transfer(at, from, to, sai);
}

void SAIUnit::transfer(UnitIterator at, AIStrategicObject& from, AIStrategicObject& to, SAI& sai) {
    const int32_t side = sai.getSide();
    // The index is copied first because removePresentUnit below erases the element `at` points to;
    // a caller walking that set must have stepped past it already.
    const uint32_t b = *at;
    to.addPresentUnit(b, side);
    // A role follows the unit: an available attacker in `from` becomes one in `to`. A unit that is
    // ordered or still to be distributed holds no role, so its presence alone moves.
    if (from.removeAvailableAttacker(b, side)) to.addAvailableAttacker(b, side);
    else if (from.removeAvailableDefender(b, side)) to.addAvailableDefender(b, side);
    from.removePresentUnit(b, side);
    location = to.getId();
}

void SAIUnit::assign(UnitIterator& at, AIStrategicObject& targetObject, bool attack, SAI& sai) {
    const int32_t side = sai.getSide();
    // Both fields name the new object, but endOrder resets just target, so assignedArea still
    // tells where the unit was last sent.
    target = assignedArea = targetObject.getId();
    orderTime = orderClock();
    // Stepping on before the removal keeps the caller's iterator valid, as the element it pointed
    // to is erased from the role set below.
    const uint32_t b = *at++;
    if (AIStrategicObject* here = objectOf(location)) {
        if (attack) here->removeAvailableAttacker(b, side);
        else here->removeAvailableDefender(b, side);
    }
    // The order replaces the role. The unit stays in the committed units throughout, so it is not
    // distributed again while ordered.
    targetObject.addAssignedUnit(b, side);
}

// Leaves the unit neither committed nor waiting for distribution. Callers that keep it in play
// follow with unassign(false), while release lets it go.
void SAIUnit::endOrder(AIStrategicObject& object, UnitIterator& at, SAI& sai) {
    const uint32_t b = *at++;
    object.removeAssignedUnit(b, sai.getSide());
    sai.committedUnits().erase(b);
    target = -1;
    orderTime = 0.0f;
}

void SAIUnit::dropOrder(AIStrategicObject& object, SAI& sai) {
    const auto& assigned = object.getAssignedUnits(sai.getSide());
    auto at = assigned.find(indexOf(*this));
    if (at != assigned.end()) endOrder(object, at, sai);
}

void SAIUnit::giveRole(UnitIterator& at, bool attack, SAI& sai) {
    // Moves the unit from the units to distribute to the committed ones, with the role entered at
    // its location rather than at any target.
    const uint32_t b = *at++;
    if (AIStrategicObject* here = objectOf(location)) {
        if (attack) here->addAvailableAttacker(b, sai.getSide());
        else here->addAvailableDefender(b, sai.getSide());
    }
    sai.unitsToDistribute().erase(b);
    sai.committedUnits().insert(b);
}

// With removeRole false the order must have been ended already, since that is what takes the unit
// out of the committed units. With true, the role is looked for among the attackers first and
// among the defenders when it was not there.
void SAIUnit::unassign(bool removeRole, SAI& sai) {
    const uint32_t b = indexOf(*this);
    target = -1;
    if (removeRole) {
        if (AIStrategicObject* here = objectOf(location))
            if (!here->removeAvailableAttacker(b, sai.getSide())) here->removeAvailableDefender(b, sai.getSide());
        sai.committedUnits().erase(b);
    }
    sai.unitsToDistribute().insert(b);
}

// Leaves target alone, because a unit that is still available has no order: assign takes the role
// away when it gives one.
void SAIUnit::unassignAt(AIStrategicObject& object, bool wasAttacker, UnitIterator& at, SAI& sai) {
    const uint32_t b = *at++;
    if (wasAttacker) object.removeAvailableAttacker(b, sai.getSide());
    else object.removeAvailableDefender(b, sai.getSide());
    sai.committedUnits().erase(b);
    sai.unitsToDistribute().insert(b);
}

// Takes the unit out of the sets it can be in: an order or a role first, then its presence, then
// the units to distribute. That last erase has to come at the end because unassign puts the unit
// in there. The fields target and location are needed until then, so clearPlacement may run only
// afterwards.
void SAIUnit::release(SAI& sai) {
    const uint32_t b = indexOf(*this);
    AIStrategicObject* here = objectOf(location);
    if (AIStrategicObject* ordered = objectOf(target)) dropOrder(*ordered, sai);
    else if (here && sai.committedUnits().count(b)) unassign(true, sai);
    if (here) here->removePresentUnit(b, sai.getSide());
    sai.unitsToDistribute().erase(b);
}

void SAIUnit::clearPlacement() {
    target = assignedArea = location = -1;
    timer = 0.0f;
}

// Restamping orderTime restarts the wait that reorderIdleUnits measures; target is not changed.
int32_t SAIUnit::reportPresent(int32_t objectId) {
    assignedArea = objectId;
    orderTime = orderClock();
    return objectId;
}

// ---- the strategic AI's unit operations ----

SAIUnit* SAI::getUnit(int32_t botIndex) const {
    // The sign is tested before the cast, as a negative index would turn into a huge one. A slot
    // inside the table may still be empty, so null also means a bot that is not registered.
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= m_units.size()) return nullptr;
    return m_units[static_cast<size_t>(botIndex)].get();
}

int32_t SAI::getUnitLocation(int32_t botIndex) const {
    const SAIUnit* unit = getUnit(botIndex);
    return unit ? unit->location : c_noRecordLocation;
}

int32_t SAI::getUnitTarget(int32_t botIndex) const {
    const SAIUnit* unit = getUnit(botIndex);
    return unit ? unit->target : c_noRecordTarget;
}

// The result -1 means either no record or a record without an assigned area.
int32_t SAI::getAssignedArea(int32_t botIndex) const {
    const SAIUnit* unit = getUnit(botIndex);
    return unit ? unit->assignedArea : -1;
}

// The bot is just queued; updateUnitStates creates its record in the next step, so getUnit may
// find nothing until then.
void SAI::addBot(Bot* bot) {
    if (bot) m_newBots.push_back(bot);
}

// A non-null result has a unit plug-in, so callers may use getUnit() on it without another test.
AIObject* SAI::unitObjectOf(const Bot& bot) {
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot.getAIHandle()) : nullptr;
    AIObject* object = own ? own->getObject() : nullptr;
    return object && object->getUnit() ? object : nullptr;
}

AIStrategicObject* SAI::objectOfPosition(const Bot& bot) const {
    const AIObject* object = unitObjectOf(bot);
    if (!object || !aiStrategicObjectManager) return nullptr;
    return aiStrategicObjectManager->findObjectForUnit(object->getPosition(), unitTypeOf(*object),
                                                       mobileTypeOf(*object), m_side);
}

// Removes one entry at most, the earliest for that bot.
void SAI::eraseFirstWaiting(int32_t botIndex) {
    const auto found = std::find_if(m_waitingUnits.begin(), m_waitingUnits.end(),
                                    [botIndex](const WaitingUnit& entry) { return entry.first == botIndex; });
    if (found != m_waitingUnits.end()) m_waitingUnits.erase(found);
}

void SAI::requeueUnit(int32_t botIndex) {
    SAIUnit* unit = getUnit(botIndex);
    if (!unit) return;
    // Read before release, which resets target when it drops the order. A unit ordered to object 7
    // is thus queued with 7, which later goes into the choice of its kit and spawn group.
    const int32_t lastTarget = unit->target;
    unit->release(*this);
    m_waitingUnits.emplace_back(botIndex, lastTarget);
    unit->clearPlacement();
}

void SAI::placeUnit(int32_t botIndex) {
    SAIUnit* unit = getUnit(botIndex);
    // A dead bot keeps its waiting entry. A living one loses it below even when no object is found
    // for its position, and then has no location yet.
    if (!unit || unit->bot->isDead()) return;
    if (unitObjectOf(*unit->bot)) {
        if (AIStrategicObject* object = objectOfPosition(*unit->bot)) unit->placeAt(*object, *this);
    }
    eraseFirstWaiting(botIndex);
}

void SAI::removeBot(Bot* bot) {
    if (!bot) return;
    m_newBots.erase(std::remove(m_newBots.begin(), m_newBots.end(), bot), m_newBots.end());
    const int32_t index = static_cast<int32_t>(bot->getBotIndex());
    // A waiting unit was released when it was queued, or was never placed, so its entry is all
    // there is to remove. Otherwise release has to run before the record is destroyed, because it
    // works from the record's fields.
    const bool waiting = std::any_of(m_waitingUnits.begin(), m_waitingUnits.end(),
                                     [index](const WaitingUnit& entry) { return entry.first == index; });
    if (waiting) eraseFirstWaiting(index);
    else if (SAIUnit* unit = getUnit(index)) unit->release(*this);
    if (getUnit(index)) m_units[static_cast<size_t>(index)].reset();
}

// Pulls a committed unit back into distribution, then corrects its location. Units already waiting
// for distribution are left as they are. By the time of the move the unit has no role, so only its
// presence changes objects.
void SAI::updateUnitLocation(int32_t botIndex) {
    SAIUnit* unit = getUnit(botIndex);
    if (!unit || m_unitsToDistribute.count(uint32_t(botIndex))) return;
    if (unit->target != -1) {
        if (AIStrategicObject* ordered = objectOf(unit->target)) unit->dropOrder(*ordered, *this);
        unit->unassign(false, *this);
    } else if (unit->location != -1) {
        unit->unassign(true, *this);
    }
    if (!unitObjectOf(*unit->bot)) return;
    AIStrategicObject* to = objectOfPosition(*unit->bot);
    AIStrategicObject* from = objectOf(unit->location);
    if (to && from && to->getId() != unit->location) unit->moveTo(*from, *to, *this);
}

// Returns how many orders were ended, not counting strays: three assigned indices of which one has
// no record give 2.
int32_t SAI::releaseAssignedUnits(int32_t objectId) {
    AIStrategicObject* object = objectOf(objectId);
    if (!object) return 0;
    int32_t released = 0;
    const auto& assigned = object->getAssignedUnits(m_side);
    for (auto at = assigned.begin(); at != assigned.end();) {
        SAIUnit* unit = getUnit(int32_t(*at));
        if (!unit) {
            // A bot index with no record is not the side's to keep there.
            const uint32_t stray = *at++;
            object->removeAssignedUnit(stray, m_side);
            continue;
        }
        // endOrder moves `at` on before erasing, so the loop has no increment of its own. The role
        // was already given up when the order was assigned, hence false in the next call.
        unit->endOrder(*object, at, *this);
        unit->unassign(false, *this);
        ++released;
    }
    return released;
}

// The iterator moves on by one on both paths, so a caller's loop makes progress even when the
// object or the record is missing.
bool SAI::releaseUnit(int32_t objectId, UnitIterator& at) {
    AIStrategicObject* object = objectOf(objectId);
    SAIUnit* unit = object ? getUnit(int32_t(*at)) : nullptr;
    if (!unit) {
        ++at;
        return true;
    }
    unit->endOrder(*object, at, *this);
    unit->unassign(false, *this);
    return true;
}

// `at` must point to botIndex itself: the sets change by the iterator, the record by the index.
// Returns the unit's location, or -1 without a record. When the object is missing no order is
// given and `at` stays where it was.
int32_t SAI::assignUnit(UnitIterator& at, int32_t objectId, int32_t botIndex, bool attack) {
    SAIUnit* unit = getUnit(botIndex);
    AIStrategicObject* object = objectOf(objectId);
    if (!unit || !object) return unit ? unit->location : -1;
    const int32_t before = unit->location;
    unit->assign(at, *object, attack, *this);
    return before;
}

// ---- the strategic step and the bot positions ----

void SAI::handOverTeleported(int32_t botIndex) {
    SAIUnit* unit = getUnit(botIndex);
    if (!unit) return;
    const int32_t group = chooseSpawnGroup();
    // Group 0 means no spawn group was found; the unit then keeps its place, role and order.
    if (group == 0) return;
    Bot& bot = *unit->bot;
    bot.setSpawnPending(true);
    requeueUnit(botIndex);
    if (AIPlayerRef* player = bot.getPlayerRef()) {
        player->setSpawnGroup(group);
        respawnPlayer(*player);
    }
}

// New bots are registered first, so that the teleport, strength and waiting passes after it
// already see their records.
void SAI::updateUnitStates() {
    writeBreadcrumb("SAIUpdate_1", 0);
    for (Bot* bot : m_newBots) {
        if (!bot) continue;
        const int32_t index = static_cast<int32_t>(bot->getBotIndex());
        // A bot past the table is never the strategic AI's.
        if (index < 0 || static_cast<size_t>(index) >= m_units.size()) continue;
        m_units[static_cast<size_t>(index)].reset(new (std::nothrow) SAIUnit(bot));
        if (!m_units[static_cast<size_t>(index)]) VD_LOG_FATAL << "AI::Allocation failed";
        // A dead newcomer has no last target, hence -1. It joins the waiting units early enough
        // for the last pass of this same call to handle it.
        if (bot->isDead()) {
            m_waitingUnits.emplace_back(index, -1);
            bot->setSpawnPending(true);
        } else {
            placeUnit(index);
        }
    }
    m_newBots.clear();

    writeBreadcrumb("SAIUpdate_1_teleporting", 0);
    for (auto& counter : m_pendingSpawns) counter.second = 0;
    // The list is taken over before the walk, so an index added during a hand-over goes into the
    // emptied member and not into the list being walked.
    const std::list<int32_t> teleported = std::move(m_teleportedBots);
    m_teleportedBots.clear();
    for (int32_t index : teleported) handOverTeleported(index);

    writeBreadcrumb("SAIUpdate_1_dead", 0);

    writeBreadcrumb("SAIUpdate_1_Streangths", 0);
    // Both tables are rebuilt from nothing in each step, counting living bots with a unit object.
    std::fill(std::begin(m_ownStrength), std::end(m_ownStrength), 0.0f);
    std::fill(std::begin(m_ownClassCount), std::end(m_ownClassCount), 0.0f);
    for (const auto& unit : m_units) {
        if (!unit || unit->bot->isDead()) continue;
        const AIObject* object = unitObjectOf(*unit->bot);
        if (!object) continue;
        const auto& strengths = object->getUnit()->getTemplate().m_battleStrength;
        for (size_t k = 0; k < 6 && k < strengths.size(); ++k) m_ownStrength[k] += float(strengths[k]);
        const AIObjectPhysical* physical = object->getPhysical();
        const int32_t kind = physical ? physical->getTemplate().getStrType() : -1;
        if (kind >= 0 && kind < 6) m_ownClassCount[kind] += 1.0f;
    }

    writeBreadcrumb("SAIUpdate_2", 0);
    // An entry stays after its kit and group are chosen, so the choice is repeated each step until
    // placeUnit or removeBot takes the entry out.
    for (auto entry = m_waitingUnits.begin(); entry != m_waitingUnits.end();) {
        SAIUnit* unit = getUnit(entry->first);
        if (!unit) {
            entry = m_waitingUnits.erase(entry);
            continue;
        }
        if (aiSettings && aiSettings->isRespawnAllowed()) chooseKitAndSpawnGroup(entry->second, *unit->bot);
        ++entry;
    }

    writeBreadcrumb("SAIUpdate_3", 0);
}

// The object must be of the area kind, as the cast is unchecked; updateBotPos filters for that.
// Each present unit goes to whichever permitted neighbour has the strongest influence at its
// position.
void SAI::reattributeArea(AIStrategicObject& object) {
    auto& area = static_cast<AIStrategicArea&>(object);
    const auto& present = area.getPresentUnits(m_side);
    for (auto at = present.begin(); at != present.end();) {
        SAIUnit* unit = getUnit(int32_t(*at));
        const AIObject* own = unit ? unitObjectOf(*unit->bot) : nullptr;
        if (!own) {
            ++at;
            continue;
        }
        const int32_t type = unitTypeOf(*own);
        const int32_t group = aiSettings ? aiSettings->getVehicleGroup(type) : 0;
        const orn2::Vec3 position = own->getPosition();
        AIStrategicArea* best = &area;
        float bestValue = area.getInfluenceAt(position, m_side);
        for (AIStrategicArea* next : area.getNeighbourOf()) {
            if (!next->isVehicleGroupAllowed(group) || next->isUnitExpelled(type) ||
                next->getStrategicObjectKind() != AIStrategicObject::c_kindArea || next->isLandingZoneUnit(type))
                continue;
            const float value = next->getInfluenceAt(position, m_side);
            // Strictly greater, so a tie keeps the unit where it is: 0.4 against 0.4 stays, 0.5
            // against 0.4 moves.
            if (value > bestValue) {
                bestValue = value;
                best = next;
            }
        }
        // Stepping on first matters because transfer erases the element from the set being walked.
        const auto here = at++;
        if (best != &area) unit->transfer(here, area, *best, *this);
    }
}

void SAI::reorderIdleUnits(AIStrategicObject& area, float now) {
    const AIStrategicObject::UnitSet* sets[] = {&area.getAssignedUnits(m_side), &area.getAvailableAttackers(m_side),
                                                &area.getAvailableDefenders(m_side)};
    for (const AIStrategicObject::UnitSet* set : sets) {
        // The area's orders may change the set it walks.
        const std::vector<uint32_t> bots(set->begin(), set->end());
        for (uint32_t b : bots) {
            SAIUnit* unit = getUnit(int32_t(b));
            if (!unit) continue;
            Bot& bot = *unit->bot;
            const AIPlayerRef* player = bot.getPlayerRef();
            orn2::world::IPlayer* game = player ? player->getPlayer() : nullptr;
            AIObject* soldier = game ? aiObjectOf(game->getDefaultVehicle()) : nullptr;
            // The bot is on foot when its handle is that of the player's default vehicle, the
            // soldier; otherwise the limit for vehicles applies.
            const bool onFoot = soldier && bot.getAIHandle() == soldier->getInformationHandle(m_side);
            const float limit = onFoot ? c_footReorderSeconds : c_vehicleReorderSeconds;
            WaypointList* list = bot.getWaypointList();
            if (!list || !list->m_finished || list->getType() != WaypointList::c_moveTo) continue;
            // An order exactly as old as the limit still waits. The presence test leaves out
            // assigned units that have not reached the area yet.
            if (!(now - unit->orderTime > limit) || bot.getPathPointCount() >= 2 || !area.isPresentUnit(b, m_side))
                continue;
            area.orderPresentUnit(m_side, b);
            // Restarts the wait, so the unit is not ordered again on the next pass.
            unit->orderTime = now;
        }
    }
}

// Reattribution comes first in each area, so units that have just left it fail the presence test
// and get no order from it. One clock reading serves the whole pass.
void SAI::updateBotPos() {
    if (!aiStrategicObjectManager) return;
    const float now = orderClock();
    for (AIStrategicObject* object : aiStrategicObjectManager->getObjects()) {
        if (object->getStrategicObjectKind() != AIStrategicObject::c_kindArea) continue;
        reattributeArea(*object);
        reorderIdleUnits(*object, now);
    }
}

}  // namespace kesk::vd::ai
