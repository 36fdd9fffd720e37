/*
 * Gives the turn statements their shared base and two sources of direction: a fixed vector, or
 * another object looked up for the bot. The base owns the end condition and fails if its own step
 * is run; the derived classes supply getDirection. The object form also prepares the side's
 * records during construction, before a direction is first asked for.
 */
#include "AI/AIBotActionPlan/BAPATurn.h"

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/Bot.h"
#include "AI/Information.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bapaturn {
namespace {

// The side's record of the primary object above a part is made, so that the turn can be told about it.
void knowPrimaryOf(uint32_t handle, Bot* bot) {
    // Either lookup can come up empty, and an object that is already primary needs no record from
    // here, so these cases end quietly.
    const Information* information = aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
    AIObject* object = information ? information->getObject() : nullptr;
    if (!object || object->isPrimary()) return;
    if (AIObject* primary = object->getPrimary()) primary->getInformationHandle(static_cast<int32_t>(bot->getSide()));
}

}  // namespace
}  // namespace bapaturn

BAPATurn::BAPATurn(float turnTolerance, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                   int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId), m_endCondition(endCondition), m_turnTolerance(turnTolerance) {
    // The derived part does not exist yet, so getDirection, still pure at this point, must not be
    // reached from this call.
    adoptCondition(m_endCondition, this);
}

BAPATurn::~BAPATurn() { delete m_endCondition; }

bool BAPATurn::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPATurn", 56);
    *ok = false;
    *finished = true;
    return false;
}

BAPATurnTowardsDirection::BAPATurnTowardsDirection(const Vec3& direction, float turnTolerance,
                                                   BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                                   int32_t behaviourId)
    : BAPATurn(turnTolerance, endCondition, maskLow, maskHigh, behaviourId), m_direction(direction) {}

Vec3 BAPATurnTowardsDirection::getDirection(bool* valid) {
    *valid = true;
    // Keeps the length it was given; a caller that needs a unit vector must normalise it.
    return m_direction;
}

BAPATurnTowardsObject::BAPATurnTowardsObject(Bot* bot, uint32_t targetHandle, float turnTolerance,
                                             BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                             int32_t behaviourId)
    : BAPATurn(turnTolerance, endCondition, maskLow, maskHigh, behaviourId), m_bot(bot), m_targetHandle(targetHandle) {
    // Without a bot there is no side to record for. The pointer is kept unowned and used again by
    // getDirection, so the bot must outlive those calls.
    if (!bot) return;
    bapaturn::knowPrimaryOf(bot->getAIHandle(), bot);
    bapaturn::knowPrimaryOf(targetHandle, bot);
}

Vec3 BAPATurnTowardsObject::getDirection(bool* valid) {
    writeBreadcrumb("AIBotActionPlan/BAPATurnTowardsObject", 79);
    return directionToObject(m_bot, m_targetHandle, valid);
}

}  // namespace kesk::vd::ai
