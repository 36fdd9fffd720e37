#pragma once
#include <cstdint>

#include "AI/UrgencyGenerator.h"

namespace kesk::vd::ai {

// Chooses among its children by urgency: the strictly greatest committed urgency wins, the lowest slot on a tie,
// and nothing at 0 or below. A null slot is empty and skipped by every operation. The children and their array
// belong to others (the bot fills the slots with its behaviours, which the AI settings own); a merger can itself
// be a child, and then reports its own leaf winner upward. No operation allocates.
class UrgencyMerger : public UrgencyGenerator {
public:
    UrgencyMerger(int32_t count, UrgencyGenerator** children) : m_count(count), m_children(children) {}

    // The winner's, 0.0 without one.
    float getUrgency(Bot* bot) override;
    float getCommittedUrgency(Bot* bot) override;
    // Every child commits, whether it wins or not.
    float commitUrgency(Bot* bot) override;
    // True while every child answers true (so also without children); stops at the first false.
    bool getFlag(Bot* bot) override;
    bool hasChanged(Bot* bot, float low, float high) override;
    // True as soon as one child has changed or, failing that, has its flag set; false without children.
    bool needsEvaluation(Bot* bot, float low, float high) override;
    UrgencyGenerator* getSelected() override { return m_selected; }
    void reset(Bot* bot) override;
    virtual int32_t getCount() const { return m_count; }

private:
    int32_t m_count;
    UrgencyGenerator** m_children;
    UrgencyGenerator* m_selected = nullptr;
};

}  // namespace kesk::vd::ai
