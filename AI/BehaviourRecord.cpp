/*
 * Turns the time since the last decision step into a hold factor for the running behaviour.
 */
#include "AI/BehaviourRecord.h"

#include "AI/BotBehaviour.h"
#include "AI/UrgeCurve.h"

namespace kesk::vd::ai {

float BehaviourRecord::persistence(const BotBehaviour& behaviour, double now) const {
    if (behaviour.getId() != m_behaviourId) return 1.0f;
    const UrgeCurve* curve = behaviour.getUrgeCurve();
    // Subtracted as doubles, so small differences survive late in a game.
    return curve ? curve->value(static_cast<float>(now - m_time)) : 1.0f;
}

}  // namespace kesk::vd::ai
