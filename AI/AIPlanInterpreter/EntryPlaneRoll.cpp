/*
 * Rolls a plane one step towards the statement's roll angle and keeps that angle within reach when
 * the roll passes a full turn. The axes recorded at the end of one step are the reference for the
 * next.
 */
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AIPlanInterpreter/PlaneControl.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"

namespace kesk::vd::ai {

bool EntryPlaneRoll::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryPlaneRoll", 71);
    auto* roll = planeentry::statementOf<BAPARoll3d>(statement);
    if (!roll) return planeentry::fail(ok, finished);
    planeentry::applyEndCondition(roll->getEndCondition(), bot, ok, finished);
    Information* info = planeentry::ownRecord(bot);
    const IPIMobile* mobile = info ? info->getMobile() : nullptr;
    if (!mobile) return planeentry::fail(ok, finished);
    const orn2::Mat4& transform = info->getTransform();
    // Looks ahead along ten times the velocity: at speed 50 the path tested is 500 long.
    const float clearance = info->getPathClearance(orn2::scale(mobile->getVelocity(), 10.0f));
    bool wrapped = false;
    const bool sense = roll->getRollDirection() == 1;
    *ok = rollPlane(roll->m_rollAngle, bot->getPlayerInput(), transform, roll->getMinimumClearance() - clearance > 0.0f,
                    roll->getHeadingRef(), roll->getQuadrantRef(), roll->getRollRef(), roll->m_recorded.right,
                    roll->m_recorded.up, static_cast<IPIControlInfo*>(info->getPlugIn(InformationPlugInType::ControlInfo)),
                    1.0f, sense, &wrapped);
    // Takes one turn off in the roll's own sense: with sense true, 7.0 becomes about 0.717.
    if (wrapped) roll->m_rollAngle += sense ? -6.2831855f : 6.2831855f;
    // Must follow rollPlane, which still needs the axes of the step before.
    roll->m_recorded.record(transform);
    return true;
}

}  // namespace kesk::vd::ai
