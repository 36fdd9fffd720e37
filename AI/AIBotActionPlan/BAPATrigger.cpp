/*
 * Builds and destroys the plan statements that press, hold and release inputs, and supplies their
 * fallback steps. The constructors take over the conditions and name the statement as their
 * parent; the destructors delete them again. The two trigger kinds cannot run by themselves, so
 * their execute fails at once, while the reset's execute succeeds without releasing anything.
 */
#include "AI/AIBotActionPlan/BAPATrigger.h"

#include "AI/AIBotActionPlan/BAPCondition.h"

namespace kesk::vd::ai {

namespace bapatrigger {
namespace {

// A null condition is skipped, which lets the optional release condition go through the same call
// as the others.
void adopt(BAPCondition* condition, const void* parent) {
    if (condition) condition->setParent(parent);
}

}  // namespace
}  // namespace bapatrigger

BAPATrigger::BAPATrigger(uint32_t input, BAPCondition* startCondition, BAPCondition* stopCondition,
                         uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_input(input),
      m_startCondition(startCondition),
      m_stopCondition(stopCondition) {
    bapatrigger::adopt(m_startCondition, this);
    bapatrigger::adopt(m_stopCondition, this);
}

BAPATrigger::~BAPATrigger() {
    // Each condition must be a separate object, since one passed for both roles would be deleted
    // twice. Null is harmless here.
    delete m_startCondition;
    delete m_stopCondition;
}

bool BAPATrigger::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPATrigger", 64);
    *ok = false;
    *finished = true;
    return false;
}

void BAPATrigger::describe(int32_t detail, std::string& out) const {
    if (detail == 0) return;
    // Appends to whatever out already holds; input 7 adds "Pushed button with id '7'".
    out += "Pushed button with id '";
    out += std::to_string(m_input);
    out += "'";
}

BAPATriggerContinously::BAPATriggerContinously(uint32_t input, BAPCondition* pressCondition,
                                               BAPCondition* releaseCondition, BAPCondition* stopCondition,
                                               uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_input(input),
      m_pressCondition(pressCondition),
      m_releaseCondition(releaseCondition),
      m_stopCondition(stopCondition) {
    bapatrigger::adopt(m_pressCondition, this);
    bapatrigger::adopt(m_releaseCondition, this);
    bapatrigger::adopt(m_stopCondition, this);
}

BAPATriggerContinously::~BAPATriggerContinously() {
    delete m_pressCondition;
    delete m_releaseCondition;
    delete m_stopCondition;
}

bool BAPATriggerContinously::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPATriggerContinously", 74);
    *ok = false;
    *finished = true;
    return false;
}

BAPAResetControls::BAPAResetControls(bool resetSteering, bool resetLook, bool resetButtons, int32_t behaviourId)
    : BAPAction(0, 0, behaviourId),
      m_resetSteering(resetSteering),
      m_resetLook(resetLook),
      m_resetButtons(resetButtons),
      m_input(0) {}

BAPAResetControls::BAPAResetControls(uint32_t input, int32_t behaviourId)
    : BAPAction(0, 0, behaviourId), m_resetSteering(false), m_resetLook(false), m_resetButtons(false), m_input(input) {
    // Set here because the base was given zeros. A nonzero mask is also what isSingleInput tests,
    // so the group form, with mask 0 and m_input 0, is not mistaken for a reset of input 0.
    m_resourceMask = resourceBit(input);
}

bool BAPAResetControls::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPAResetControls", 101);
    *ok = true;
    *finished = true;
    return true;
}

}  // namespace kesk::vd::ai
