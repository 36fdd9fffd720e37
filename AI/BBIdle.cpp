/*
 * Bids the weight it is given and asks the idle plan builder for a plan on each update, full or
 * short alike.
 */
#include "AI/BBIdle.h"

#include <new>

#include "AI/BBPIdle.h"
#include "AI/BotBehaviourManager.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

BBIdle::BBIdle(uint8_t id, uint8_t group, PlanGenerator* planGenerator, UrgeCurve* urgeCurve,
               const float* modifiers)
    : BotBehaviour(id, group, planGenerator, urgeCurve, modifiers), m_ownedGenerator(planGenerator) {
    fillCells(1.0f, false);
}

BBIdle::~BBIdle() = default;

BotBehaviour* BBIdle::build(const BBArguments& arguments) {
    auto* made = new (std::nothrow) BBIdle(arguments.id, arguments.flag, arguments.plan, arguments.curve,
                                           arguments.modifiers);
    if (!made) {
        // The constructor never ran, so no behaviour took the generator and it has to be freed
        // here.
        delete arguments.plan;
        VD_LOG_FATAL << "AI::Allocation failed";
    }
    return made;
}

float BBIdle::updateUrge(Bot* bot, bool, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!m_planGenerator) {
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    if (auto* idle = dynamic_cast<BBPIdle*>(m_planGenerator)) {
        // The kind decides the static casts below, so each builder class must report its own
        // number; for another kind no request is made, yet the weight is still bid.
        const int32_t kind = idle->getKind();
        if (kind == 1) static_cast<BBPIdle2d*>(idle)->request(bot);
        else if (kind == 2) static_cast<BBPIdle3d*>(idle)->setFlightValue(50.0f, bot);
        else if (kind == 3) static_cast<BBPIdleInfantery*>(idle)->request(bot);
    }
    setUrgency(row, weight);
    return weight;
}

// The value holds only until the next update, which overwrites it with the weight, or with 0 when
// there is no generator.
void BBIdle::reset(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row >= 0) setUrgency(row, 1.0f);
}

}  // namespace kesk::vd::ai
