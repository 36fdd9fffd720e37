/*
 * Puts a plane's inputs back to rest in a single step, either one chosen input or the groups the
 * statement selects.
 */
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AIPlanInterpreter/PlaneControl.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

bool EntryPlaneResetControls::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryPlaneResetControls", 53);
    auto* reset = dynamic_cast<BAPAResetControls*>(statement);
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    // A statement of another type or a bot without input changes nothing, yet the step still ends
    // as finished and successful, so a reset never fails.
    if (reset && input) {
        if (reset->isSingleInput())
            setInput(*input, reset->getInput(), 0.0f);
        else
            resetPlaneControls(bot, planeentry::ownRecord(bot), input, reset->resetsSteering(), reset->resetsLook(),
                               reset->resetsButtons());
    }
    *finished = true;
    *ok = true;
    return true;
}

}  // namespace kesk::vd::ai
