#include "AI/AIBotActionPlan/BAPInfoWrapper.h"

#include "AI/AIBotActionPlan/BAPRun.h"

namespace kesk::vd::ai {

BAPInfoWrapper::BAPInfoWrapper(BAPStatement* wrapped, int32_t behaviourId)
    : BAPStatement(0, 0, behaviourId), m_wrapped(wrapped) {
    if (m_wrapped) m_wrapped->setOwner(this);
}

bool BAPInfoWrapper::execute(Bot* bot, bool* ok, bool* finished) { return runStatement(m_wrapped, bot, ok, finished); }

uint64_t BAPInfoWrapper::getResourceMask() const { return m_wrapped ? m_wrapped->getResourceMask() : 0; }

BAPIWMoveTo::BAPIWMoveTo(const orn2::Vec3& position, BAPStatement* wrapped, int32_t behaviourId)
    : BAPInfoWrapper(wrapped, behaviourId), m_position(position) {}

BAPIWMoveTo::~BAPIWMoveTo() { delete m_wrapped; }

}  // namespace kesk::vd::ai
