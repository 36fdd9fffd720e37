/*
 * Runs the control statements of a bot plan: ending, branching, waiting and looping, plus three
 * that pass one instruction to the bot. Each execute call is one step and reports through ok and
 * finished, so a statement that is not finished relies on being called again. Branches and loops
 * pass the step on to a nested block and keep in a member where they stand between calls.
 * Conditions and blocks handed to a statement are owned by it and deleted with it.
 */
#include "AI/AIBotActionPlan/BAPFlowControl.h"

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

namespace bapflowcontrol {
namespace {

void adoptBlock(BAPStatement* block, const void* owner) {
    if (block) block->setOwner(owner);
}

// An absent block claims no resources, so callers can combine masks without testing for null.
uint64_t maskOf(const BAPStatement* block) { return block ? block->getResourceMask() : 0; }

}  // namespace
}  // namespace bapflowcontrol

BAPFlowCEnd::BAPFlowCEnd(int32_t behaviourId, int32_t mode, BAPCondition* condition)
    : BAPFlowControl(0, 0, behaviourId), m_condition(condition), m_mode(mode) {
    adoptCondition(m_condition, this);
}

BAPFlowCEnd::~BAPFlowCEnd() { delete m_condition; }

bool BAPFlowCEnd::execute(Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPFlowCEnd", 61);
    // For any other mode both flags stay as the caller set them, and the condition is not
    // evaluated.
    if (m_mode < 0 || m_mode > 2) return true;
    if (!m_condition) {
        *ok = false;
        *finished = m_mode != 2;
        return true;
    }
    const bool holds = m_condition->evaluate(bot);
    // Mode 0 ends as a failure once the condition holds, mode 1 ends as a success once it holds,
    // and mode 2 ends as a success once it no longer holds. Until then each reports ok and
    // unfinished.
    switch (m_mode) {
        case 0:
            *ok = !holds;
            *finished = holds;
            break;
        case 1:
            *ok = true;
            *finished = holds;
            break;
        default:
            *ok = true;
            *finished = !holds;
            break;
    }
    return true;
}

BAPFlowCIf::BAPFlowCIf(BAPCondition* condition, BAPStatement* thenBlock, BAPStatement* elseBlock,
                       int32_t behaviourId, bool retest)
    : BAPFlowControl(0, 0, behaviourId),
      m_condition(condition),
      m_then(thenBlock),
      m_else(elseBlock),
      m_retest(retest) {
    adoptCondition(m_condition, this);
    bapflowcontrol::adoptBlock(m_then, this);
    bapflowcontrol::adoptBlock(m_else, this);
}

BAPFlowCIf::~BAPFlowCIf() {
    // All three are deleted here, so the two branches must be different objects that nothing else
    // deletes.
    delete m_condition;
    delete m_then;
    delete m_else;
}

uint64_t BAPFlowCIf::getResourceMask() const {
    // Which branch will run is not known beforehand, so both are claimed: masks 1 and 4 give 5.
    return bapflowcontrol::maskOf(m_then) | bapflowcontrol::maskOf(m_else);
}

bool BAPFlowCIf::execute(Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPFlowCIf", 85);
    // Without retest the choice is kept until the chosen block finishes, even if the condition
    // changes meanwhile. With retest the condition is asked on every call, and the run can move to
    // the other block midway.
    if (m_retest || !m_current) {
        // A missing condition never holds.
        m_current = m_condition && m_condition->evaluate(bot) ? m_then : m_else;
        // The chosen side has no block, as in an If without an Else, so there is nothing to run
        // and the statement succeeds at once.
        if (!m_current) {
            *ok = true;
            *finished = true;
            return true;
        }
    }
    runStatement(m_current, bot, ok, finished);
    // Forgetting the block makes the next run test the condition again.
    if (*finished) m_current = nullptr;
    return true;
}

void BAPFlowCIf::describe(int32_t, std::string& out) const {
    if (!m_current) {
        out += "If, now about to test condition...";
        return;
    }
    out += "If, currently executing ";
    out += m_current == m_then ? "Then" : "Else";
    out += " block...";
}

BAPFlowCWait::BAPFlowCWait(BAPCondition* condition, int32_t behaviourId)
    : BAPFlowControl(0, 0, behaviourId), m_condition(condition) {
    adoptCondition(m_condition, this);
}

BAPFlowCWait::~BAPFlowCWait() { delete m_condition; }

bool BAPFlowCWait::execute(Bot* bot, bool* ok, bool* finished) {
    // Waiting is reported as ok and unfinished; without a condition the wait does not end.
    writeBreadcrumb("AIBotActionPlan/BAPFlowCWait", 55);
    *finished = m_condition && m_condition->evaluate(bot);
    *ok = true;
    return true;
}

BAPFlowCWhile::BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, int32_t behaviourId)
    : BAPFlowCWhile(condition, body, true, behaviourId) {}

BAPFlowCWhile::BAPFlowCWhile(BAPCondition* condition, BAPStatement* body, bool testAfterPass, int32_t behaviourId)
    : BAPFlowControl(0, 0, behaviourId), m_condition(condition), m_body(body), m_testAfterPass(testAfterPass) {
    adoptCondition(m_condition, this);
    bapflowcontrol::adoptBlock(m_body, this);
}

BAPFlowCWhile::~BAPFlowCWhile() {
    delete m_condition;
    delete m_body;
}

uint64_t BAPFlowCWhile::getResourceMask() const { return bapflowcontrol::maskOf(m_body); }

bool BAPFlowCWhile::execute(Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPFlowCWhile", 81);
    // The only way out of the loop. The test flag stays set here, so a later run begins with the
    // test.
    if (m_testNow && !(m_condition && m_condition->evaluate(bot))) {
        *ok = true;
        *finished = true;
        return true;
    }
    runStatement(m_body, bot, ok, finished);
    // Must read the body's finished flag before it is cleared below. With m_testAfterPass, a body
    // needing three calls is not interrupted before its second or third; the condition is asked
    // again before the fourth. Otherwise it is asked before every call.
    m_testNow = m_testAfterPass ? *finished : true;
    *finished = false;
    // The body's end is only the end of a pass, so the loop reports unfinished, while the body's
    // ok goes through unchanged.
    return true;
}

bool BAPICChangeVehicle::execute(Bot* bot, bool* ok, bool* finished) {
    // Without a bot the instruction is dropped, yet the statement still finishes as a success and
    // the plan moves on.
    if (bot) bot->setChangeTarget(m_vehicle);
    *ok = true;
    *finished = true;
    return true;
}

bool BAPICScout::execute(Bot* bot, bool* ok, bool* finished) {
    if (bot) bot->markScouting();
    *ok = true;
    *finished = true;
    return true;
}

bool BAPICTurnLock::execute(Bot* bot, bool* ok, bool* finished) {
    // Passes on the value the statement was built with and finishes in the same call, without
    // waiting for any effect.
    if (bot) bot->setTurnLock(m_lock);
    *ok = true;
    *finished = true;
    return true;
}

}  // namespace kesk::vd::ai
