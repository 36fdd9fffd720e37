#pragma once
#include <cstdint>
#include <string>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

class BAPCondition;

// Pushes one input once: down in the step its start condition holds, up in the next, and then finished; its
// stop condition ends it at once, released. The conditions are owned. Carried out by the trigger entry.
class BAPATrigger final : public BAPAction, public AIPooled<BAPATrigger, 10> {
public:
    BAPATrigger(uint32_t input, BAPCondition* startCondition, BAPCondition* stopCondition, uint32_t maskLow,
                uint32_t maskHigh, int32_t behaviourId);
    ~BAPATrigger() override;

    // Only reports that the kind needs its entry.
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTrigger; }
    bool executesItself() const override { return false; }
    void describe(int32_t detail, std::string& out) const override;

    uint32_t getInput() const { return m_input; }
    BAPCondition* getStartCondition() const { return m_startCondition; }
    BAPCondition* getStopCondition() const { return m_stopCondition; }
    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed) { m_pressed = pressed; }

private:
    uint32_t m_input;
    BAPCondition* m_startCondition;
    BAPCondition* m_stopCondition;
    bool m_pressed = false;
};

// Holds one input down while its press condition holds; once it has been down, an optional release condition
// keeps it down until that holds. Only the stop condition ends it, leaving the input as it is. Carried out by
// the continuous trigger entry.
class BAPATriggerContinously final : public BAPAction, public AIPooled<BAPATriggerContinously, 10> {
public:
    // The release condition may be null.
    BAPATriggerContinously(uint32_t input, BAPCondition* pressCondition, BAPCondition* releaseCondition,
                           BAPCondition* stopCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId);
    ~BAPATriggerContinously() override;

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTriggerContinously; }
    bool executesItself() const override { return false; }

    uint32_t getInput() const { return m_input; }
    BAPCondition* getPressCondition() const { return m_pressCondition; }
    BAPCondition* getReleaseCondition() const { return m_releaseCondition; }
    BAPCondition* getStopCondition() const { return m_stopCondition; }
    bool isHeld() const { return m_held; }
    void setHeld() { m_held = true; }

private:
    uint32_t m_input;
    BAPCondition* m_pressCondition;
    BAPCondition* m_releaseCondition;
    BAPCondition* m_stopCondition;
    bool m_held = false;
};

// Releases inputs: one input, or the groups (steering, look, buttons) a vehicle's reset entry knows.
class BAPAResetControls final : public BAPAction, public AIPooled<BAPAResetControls, 10> {
public:
    // The groups, with an empty resource mask.
    BAPAResetControls(bool resetSteering, bool resetLook, bool resetButtons, int32_t behaviourId);
    // The one input, which is the only bit of the resource mask.
    BAPAResetControls(uint32_t input, int32_t behaviourId);

    // Without an entry the step finishes and touches nothing.
    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
    bool executesItself() const override { return false; }

    bool isSingleInput() const { return m_resourceMask != 0; }
    uint32_t getInput() const { return m_input; }
    bool resetsSteering() const { return m_resetSteering; }
    bool resetsLook() const { return m_resetLook; }
    bool resetsButtons() const { return m_resetButtons; }

private:
    bool m_resetSteering;
    bool m_resetLook;
    bool m_resetButtons;
    uint32_t m_input;
};

}  // namespace kesk::vd::ai
