#pragma once
#include <cstdint>

#include "AI/UrgencyGenerator.h"

namespace kesk::vd::ai {

class BAPStatement;
class Information;
class PlanGenerator;
class UrgeCurve;

// One thing a bot can do, bidding by urgency: one object serves every bot that uses it (the AI settings own it).
// The bot reads its id and decision group, its modifier set (one factor per behaviour id, applied to every
// behaviour's weight while this one runs), its urge curve and its plan generator.
//
// Seam: the per-bot urgency arrays of the base, its plan hand-over and every behaviour come with the behaviours
// (subsystem 28) and their factories (#110); the tests fake them.
class BotBehaviour : public UrgencyGenerator {
public:
    BotBehaviour(uint8_t id, uint8_t group) : m_id(id), m_group(group) {}

    uint8_t getId() const { return m_id; }
    uint8_t getGroup() const { return m_group; }
    // Null where the behaviour has none.
    PlanGenerator* getPlanGenerator() const { return m_planGenerator; }
    const float* getModifiers() const { return m_modifiers; }
    UrgeCurve* getUrgeCurve() const { return m_urgeCurve; }

    // Recomputes the bot's urgency, fully or cheaply, at that weight (always above 0); answers it.
    virtual float updateUrge(Bot* bot, bool full, float weight) = 0;
    // The behaviour's plan for the bot; null for none.
    virtual BAPStatement* getPlan(Bot* bot) = 0;
    // A bot controlling what the information describes may use the behaviour.
    virtual bool isApplicable(Information* information) = 0;

protected:
    uint8_t m_id;
    uint8_t m_group;
    PlanGenerator* m_planGenerator = nullptr;
    const float* m_modifiers = nullptr;
    UrgeCurve* m_urgeCurve = nullptr;
};

}  // namespace kesk::vd::ai
