/*
 * Holds the helpers the plane entries share and the simplest entry built on them, flying to a
 * point. A step settles the finished flag first and then flies, so a failure found later overrides
 * an end condition that already held.
 */
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AIPlanInterpreter/PlaneControl.h"
#include "AI/Bot.h"
#include "AI/Information.h"

namespace kesk::vd::ai {

namespace planeentry {

// Without a condition the move does not finish here. As ok is untouched then, the caller has to
// set it itself.
void applyEndCondition(BAPCondition* condition, Bot* bot, bool* ok, bool* finished) {
    if (condition && condition->evaluate(bot)) {
        *finished = true;
        *ok = true;
    } else {
        *finished = false;
    }
}

Information* ownRecord(const Bot* bot) { return bot ? bapmove::resolve(bot->getAIHandle()) : nullptr; }

// Both flags are overwritten, whatever applyEndCondition wrote before.
bool fail(bool* ok, bool* finished) {
    *finished = true;
    *ok = false;
    return true;
}

}  // namespace planeentry

bool EntryPlaneMoveTo::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryPlaneMoveTo", 71);
    auto* move = planeentry::statementOf<BAPAMoveTo3d>(statement);
    if (!move) return planeentry::fail(ok, finished);
    planeentry::applyEndCondition(move->getEndCondition(), bot, ok, finished);
    Information* info = planeentry::ownRecord(bot);
    if (!info) return planeentry::fail(ok, finished);
    // The end condition holding still flies this step, and the flight's result is the step's.
    *ok = flyToPosition(bot, info, *move->getTarget(), 1.0f, move->getMinimumAltitude(), bot->getPlayerInput());
    move->m_recorded.record(info->getTransform());
    return true;
}

}  // namespace kesk::vd::ai
