/*
 * Hands each step and the resource mask of a labelled wrapper straight through to the one
 * statement it holds, so the label itself adds no work to the plan.
 */
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"

#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/Information.h"

namespace kesk::vd::ai {

BAPInfoWrapper::BAPInfoWrapper(BAPStatement* wrapped, int32_t behaviourId)
    : BAPStatement(0, 0, behaviourId), m_wrapped(wrapped) {
    // Null is accepted here: the wrapper then reports an empty mask, and its step fails in
    // runStatement.
    if (m_wrapped) m_wrapped->setOwner(this);
}

bool BAPInfoWrapper::execute(Bot* bot, bool* ok, bool* finished) { return runStatement(m_wrapped, bot, ok, finished); }

uint64_t BAPInfoWrapper::getResourceMask() const { return m_wrapped ? m_wrapped->getResourceMask() : 0; }

BAPIWFire::BAPIWFire(uint32_t target, bool flagA, bool flagB, uint32_t valueA, uint32_t valueB,
                     BAPStatement* wrapped, int32_t behaviourId)
    : BAPInfoWrapper(wrapped, behaviourId), m_target(target), m_valueA(valueA), m_valueB(valueB), m_flagA(flagA),
      m_flagB(flagB) {}

// The base class deletes nothing, so each labelled class has to free the held statement itself.
BAPIWFire::~BAPIWFire() { delete m_wrapped; }

BAPIWTakeCover::BAPIWTakeCover(const orn2::Vec3& position, BAPStatement* wrapped, int32_t behaviourId)
    : BAPInfoWrapper(wrapped, behaviourId), m_position(position) {}

BAPIWTakeCover::BAPIWTakeCover(uint32_t object, BAPStatement* wrapped, int32_t behaviourId)
    : BAPInfoWrapper(wrapped, behaviourId), m_object(object), m_hasObject(true) {
    // Read once, so the point does not follow an object that moves later; getObject still gives
    // the handle.
    if (Information* information = planworld::resolve(object)) m_position = information->getPosition();
}

BAPIWTakeCover::~BAPIWTakeCover() { delete m_wrapped; }

}  // namespace kesk::vd::ai
