/*
 * Works out the directions that look statements hand to whoever turns the view. Two kinds resolve
 * object records through the handle table on each request, so a vanished record shows up as valid
 * false; the third returns a stored vector. The base class holds the tolerance and the end
 * condition shared by all three, and its own step ends at once in failure.
 */
#include "AI/AIBotActionPlan/BAPALook.h"

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIHandleTable.h"
#include "AI/Bot.h"
#include "AI/Information.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bapalook {
namespace {

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

}  // namespace
}  // namespace bapalook

// The result is target minus own position, so its length is the distance: from (10, 0, 5) to (13,
// 4, 5) it is (3, 4, 0), length 5. Two records at the same point give a zero vector with valid
// still true.
Vec3 directionToObject(Bot* bot, uint32_t targetHandle, bool* valid) {
    const Information* target = bapalook::resolve(targetHandle);
    // A bot whose own record has gone has no place to look from.
    const Information* own = target && bot ? bapalook::resolve(bot->getAIHandle()) : nullptr;
    *valid = own != nullptr;
    if (!own) return Vec3(1.0f, 0.0f, 0.0f);
    return orn2::sub(target->getPosition(), own->getPosition());
}

BAPALook::BAPALook(float lookTolerance, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                   int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId), m_endCondition(endCondition), m_lookTolerance(lookTolerance) {
    adoptCondition(m_endCondition, this);
}

// The condition belongs to this statement from construction on, so a caller must neither delete it
// nor share it with another statement.
BAPALook::~BAPALook() { delete m_endCondition; }

bool BAPALook::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPALook", 56);
    *ok = false;
    *finished = true;
    return false;
}

// Keeps the handle, not the bot, so later direction requests never touch the bot pointer.
BAPALookAhead::BAPALookAhead(Bot* bot, float lookTolerance, BAPCondition* endCondition, uint32_t maskLow,
                             uint32_t maskHigh, int32_t behaviourId)
    : BAPALook(lookTolerance, endCondition, maskLow, maskHigh, behaviourId),
      m_ownHandle(bot ? bot->getAIHandle() : c_noHandle) {}

Vec3 BAPALookAhead::getDirection(bool* valid) {
    writeBreadcrumb("AIBotActionPlan/BAPALookAhead", 56);
    const Information* own = bapalook::resolve(m_ownHandle);
    *valid = own != nullptr;
    return own ? own->getForward() : Vec3();
}

// The bot pointer is kept and read again by getDirection, so the bot must outlive the statement.
// The target may go at any time, since its handle alone is stored.
BAPALookAtObject::BAPALookAtObject(Bot* bot, uint32_t targetHandle, float lookTolerance, BAPCondition* endCondition,
                                   uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
    : BAPALook(lookTolerance, endCondition, maskLow, maskHigh, behaviourId), m_bot(bot), m_targetHandle(targetHandle) {}

Vec3 BAPALookAtObject::getDirection(bool* valid) {
    writeBreadcrumb("AIBotActionPlan/BAPALookAtObject", 79);
    return directionToObject(m_bot, m_targetHandle, valid);
}

BAPALookInDir::BAPALookInDir(const Vec3& direction, float lookTolerance, BAPCondition* endCondition,
                             uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
    : BAPALook(lookTolerance, endCondition, maskLow, maskHigh, behaviourId), m_direction(direction) {}

Vec3 BAPALookInDir::getDirection(bool* valid) {
    *valid = true;
    // Returned at the length it was given: (0, 0, 2) stays (0, 0, 2).
    return m_direction;
}

}  // namespace kesk::vd::ai
