/*
 * Runs the sense and soldier pose statements, which wait on conditions and report through ok and
 * finished. The pose step also compares the soldier's present pose with the wanted one and asks
 * for a change. Both cast the statement unchecked, so they must be given only the type their
 * getType names.
 */
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"

#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"

namespace kesk::vd::ai {

bool EntrySense::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntrySense", 61);
    auto& sense = static_cast<BAPASense&>(*statement);
    *ok = true;
    // The stop condition wins: when both hold, the scout factor is left as it was.
    if (sense.getStopCondition() && sense.getStopCondition()->evaluate(bot)) {
        *finished = true;
    } else if (sense.getSenseCondition() && sense.getSenseCondition()->evaluate(bot)) {
        bot->setScoutFactor(0.0f);
        *finished = true;
    } else {
        *finished = false;
    }
    return true;
}

bool EntrySoldierPose::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntrySoldierPose", 33);
    auto& pose = static_cast<BAPASoldierPose&>(*statement);
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!own) {
        *ok = false;
        *finished = false;
        return false;
    }
    const float time = aiTimer ? aiTimer->getTime() : 0.0f;
    const float area = vdEnvironment ? vdEnvironment->getAssignedAreaFactor(bot) : 0.0f;
    const int32_t wanted = pose.update(bot->getDangerRecent(), area, time, own->getPosition());
    const AIObject* object = own->getObject();
    const int32_t current = object ? object->getPose() : 0;
    *ok = true;
    // Without a finish condition the matching pose ends the step at once.
    if (current == wanted) {
        *finished = !pose.getFinishCondition() || pose.getFinishCondition()->evaluate(bot);
    } else {
        // Without a request condition nothing is asked for, and the step just waits until the pose
        // matches.
        if (pose.getRequestCondition() && pose.getRequestCondition()->evaluate(bot))
            bot->requestPose(uint32_t(wanted));
        *finished = false;
    }
    return true;
}

}  // namespace kesk::vd::ai
