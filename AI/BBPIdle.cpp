#include "AI/BBPIdle.h"

#include <new>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"

namespace kesk::vd::ai {

BAPStatement* BBPIdle::buildReleasingLoop() const {
    void* loop = poolBlock<BAPFlowCWhile>();
    BAPAResetControls* body = make<BAPAResetControls>(true, true, true, getBehaviourId());
    BAPConTrue* always = make<BAPConTrue>();
    if (!loop || !body || !always) return nullptr;
    return ::new (loop) BAPFlowCWhile(always, body, getBehaviourId());
}

PlanGenerator* BBPIdle::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPIdle2d") {
        made = new (std::nothrow) BBPIdle2d(behaviourId);
    } else if (generatorClass == "BBPIdleInfantery") {
        made = new (std::nothrow) BBPIdleInfantery(behaviourId);
    } else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' cannot be built yet";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace kesk::vd::ai
