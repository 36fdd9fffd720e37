#include "AI/BBBailOut.h"

#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/BBPBailOut.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/ResponseCurve.h"

namespace kesk::vd::ai {

namespace bbbailout {
namespace {

// The damage share is stretched so that a hundredth of it already reaches the curve's linear part.
constexpr float c_damageScale = 100.0f;

}  // namespace
}  // namespace bbbailout

BBBailOut::BBBailOut(uint8_t id, uint8_t group, BBPBailOut* generator, UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_bailOut(generator), m_ownedGenerator(generator) {
    fillCells(0.0f, false);
}

BBBailOut::~BBBailOut() = default;

BotBehaviour* BBBailOut::build(const BBArguments& arguments) {
    return buildWithGenerator<BBBailOut, BBPBailOut>(
        arguments, "The bail-out behaviour needs a bail-out plan generator: built without one");
}

float BBBailOut::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return getUrgency(bot);
    float urgency = 0.0f;
    Information* current = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    const IPIPhysical* physical = current ? current->getPhysical() : nullptr;
    if (m_bailOut && physical) {
        const float share = sigmoidCurve(1.0f - physical->getHealth()) * orderFactor(bot, false);
        urgency = pow6Curve(bbbailout::c_damageScale * share) * weight;
    }
    if (m_bailOut) m_bailOut->requestBailOut(bot);
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
