/*
 * Builds the large-bore fire behaviour in its guided valuation; the evaluation itself is all
 * inherited.
 */
#include "AI/BBFireGuided.h"

#include "AI/BBPFire.h"
#include "AI/BotBehaviourManager.h"
#include "AI/FireValuation.h"

namespace kesk::vd::ai {

BotBehaviour* BBFireGuided::build(const BBArguments& arguments) {
    return buildWithGenerator<BBFireGuided, BBPFire>(arguments, c_fireWithoutGenerator);
}

}  // namespace kesk::vd::ai
