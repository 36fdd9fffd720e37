/*
 * Builds change plans in which the strategic AI, not the bot, does the moving. build records the
 * target on the bot and hands over to buildWithoutDriving, which calls buildOtherChange unless the
 * change is one of seat.
 */
#include "AI/BBPChangeTeleport.h"

#include <new>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/Bot.h"
#include "AI/SAI.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

BBPChangeTeleport::BBPChangeTeleport(int32_t behaviourId) : BBPChange(behaviourId, "BBPChangeTeleport") {}

PlanGenerator* BBPChangeTeleport::build(const std::string& generatorClass, uint8_t behaviourId) {
    return buildNamedPlan<BBPChangeTeleport>(generatorClass, "BBPChangeTeleport", behaviourId, "teleport change plan");
}

BAPStatement* BBPChangeTeleport::build(Bot* bot) {
    // Checked before setChangeTarget, so a bot whose own object is gone keeps its earlier change
    // target.
    if (!aiHandleTable || !aiHandleTable->resolve(bot->getAIHandle())) return nullptr;
    bot->setChangeTarget(getTarget(bot));
    return buildWithoutDriving(bot);
}

BAPStatement* BBPChangeTeleport::buildOtherChange(Bot* bot) {
    const AIMain* main = AIMain::getInstance();
    // A side without a strategic AI has nobody to move the bot: the wait stays all the same.
    if (SAI* sai = main ? main->getSAI(int32_t(bot->getSide())) : nullptr)
        sai->addTeleportedBot(int32_t(bot->getBotIndex()));
    // The wait is the whole of X, leaving the bot without a move of its own.
    return make<BAPFlowCWait>(make<BAPConTime>(c_wait, false, false), getBehaviourId());
}

}  // namespace kesk::vd::ai
