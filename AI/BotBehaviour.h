#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/UrgencyGenerator.h"

namespace kesk::vd::ai {

class BAPStatement;
class Information;
class PlanGenerator;
class UrgeCurve;

// One thing a bot can do, bidding by urgency: one object serves every bot that uses it (the AI settings own it).
// The bot reads its id and decision group, its modifier set (one factor per behaviour id, applied to every
// behaviour's weight while this one runs), its urge curve and its plan generator; none of the three is owned.
//
// Per bot (by `Bot::getBotIndex`) it keeps an urgency, the urgency last committed and a decision flag, in cells
// sized by the AI settings' bot capacity when it is built; a later capacity does not resize them. A bot whose row
// lies beyond them gets urgency 0, no plan request and no plan, and the behaviour warns once.
//
// Seam: the behaviour classes other than idle (AI/BBIdle.h) come with their own work; the tests fake them.
class BotBehaviour : public UrgencyGenerator {
public:
    static constexpr float c_constructedCommit = 0.00001f;
    static constexpr float c_resetCommit = 0.0001f;

    BotBehaviour(uint8_t id, uint8_t group, PlanGenerator* planGenerator = nullptr, UrgeCurve* urgeCurve = nullptr,
                 const float* modifiers = nullptr);
    ~BotBehaviour() override;

    uint8_t getId() const { return m_id; }
    uint8_t getGroup() const { return m_group; }
    // Null where the behaviour has none.
    PlanGenerator* getPlanGenerator() const { return m_planGenerator; }
    const float* getModifiers() const { return m_modifiers; }
    UrgeCurve* getUrgeCurve() const { return m_urgeCurve; }
    // The rows of the per-bot cells.
    uint32_t getCapacity() const { return m_capacity; }
    // The small numbers of the configured mask, ascending; each behaviour gives them its own meaning.
    const std::vector<uint8_t>& getKinds() const { return m_kinds; }
    // -1 without target slots, or for a row beyond them.
    int32_t getTargetSlot(Bot* bot) const;

    // UrgencyGenerator
    float getUrgency(Bot* bot) override;
    float getCommittedUrgency(Bot* bot) override;
    float commitUrgency(Bot* bot) override;
    bool getFlag(Bot* bot) override;
    // Relative to the committed urgency c: with c 0 any positive urgency has changed, urgency 0 always has, else
    // the ratio leaves the closed band.
    bool hasChanged(Bot* bot, float low, float high) override;
    // The flag first; the band only when it is set.
    bool needsEvaluation(Bot* bot, float low, float high) override;
    UrgencyGenerator* getSelected() override { return this; }
    // The plan request goes, the urgency is 0, the commit 0.0001 (far from any positive urgency), the flag set.
    void reset(Bot* bot) override;

    // Recomputes the bot's urgency, fully or cheaply, at that weight (always above 0); answers it.
    virtual float updateUrge(Bot* bot, bool full, float weight) = 0;
    // A locked plan as it is; with the generator's request its plan; without one the bot's plan is deleted
    // (whoever built it) and null is answered.
    virtual BAPStatement* getPlan(Bot* bot);
    // A bot controlling what the information describes may use the behaviour.
    virtual bool isApplicable(Information* information);

protected:
    // The bot's row, or -1 (with the one warning) when it lies beyond the cells.
    int32_t rowOf(Bot* bot);
    // The order weight while the bot accepts an order for this behaviour (with `untargetedOnly`, one naming no
    // targets); otherwise 1.
    float orderFactor(Bot* bot, bool untargetedOnly) const;
    void setUrgency(int32_t row, float urgency) { m_urgency[row] = urgency; }
    void setFlag(int32_t row, bool flag) { m_flags[row] = flag ? 1 : 0; }
    // Every row's urgency and decision flag, for a derived constructor.
    void fillCells(float urgency, bool flag);
    void setKinds(const std::list<unsigned char>& kinds) { m_kinds.assign(kinds.begin(), kinds.end()); }
    // Target slots for the behaviours that use them, every one -1.
    void makeTargetSlots();
    void setTargetSlot(int32_t row, int32_t slot) { m_targetSlots[row] = slot; }
    // The light update of a behaviour whose bid lasts while its plan is asked for: the flag goes down, and the
    // urgency stays while the generator holds the bot's request, else it becomes 0 (always 0 without a
    // generator). Answers the urgency.
    float holdWhileRequested(Bot* bot, int32_t row);

    uint8_t m_id;
    uint8_t m_group;
    PlanGenerator* m_planGenerator = nullptr;
    const float* m_modifiers = nullptr;
    UrgeCurve* m_urgeCurve = nullptr;

private:
    uint32_t m_capacity;
    std::unique_ptr<float[]> m_urgency;
    std::unique_ptr<float[]> m_committed;
    std::unique_ptr<uint8_t[]> m_flags;
    std::unique_ptr<int32_t[]> m_targetSlots;
    std::vector<uint8_t> m_kinds;
    bool m_warnedRow = false;
};

}  // namespace kesk::vd::ai
