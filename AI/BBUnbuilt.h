#pragma once
// The behaviour classes that no factory builds and no script can name: they exist with their urgency updates, and
// no bot ever holds one. None hands anything to a plan generator or clears a request, so the base's `getPlan`
// applies, and the generator, curve and modifiers they are given are not theirs to free. Each keeps its choice in
// the base's target slots, -1 until it takes one. A light update of any of them answers its last full update's
// urgency, except manning and mines, which answer 0.
//
// The environment's candidates of indirect fire, manning, repair and resupply are empty in this game, and a mine
// bids nothing: those four always answer 0 here. What the physical records do not keep is taken as the game has
// it: the factor at a place is 1 and the template factor 0 (so combat movement, which divides by it, values every
// contact at 0), and the ammunition share is 1 (the unit templates keep no ammunition total). Values that would
// divide by 0 (the template factor, a distance of 0, a normaliser of 0 with nothing to normalise) are 0.
#include <cstdint>
#include <list>
#include <vector>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

// Moving against the bot's sensed units that are weaker against its own type than its strength threshold.
class BBCombatMovement final : public BotBehaviour {
public:
    BBCombatMovement(uint8_t id, uint8_t group, PlanGenerator* generator, const std::list<unsigned char>& kinds,
                     UrgeCurve* curve, const float* modifiers);
    float updateUrge(Bot* bot, bool full, float weight) override;
};

// Blowing up the sensed units and structures: their worth summed, the best one the target.
class BBExplosives final : public BotBehaviour {
public:
    BBExplosives(uint8_t id, uint8_t group, PlanGenerator* generator, UrgeCurve* curve, const float* modifiers);
    float updateUrge(Bot* bot, bool full, float weight) override;
};

// Indirect fire on the environment's targets: the best temperature raised by 1.1 for every further target, over
// the normaliser (not owned), at most 1.
class BBIndirect final : public BotBehaviour {
public:
    static constexpr float c_perTarget = 1.1f;

    BBIndirect(uint8_t id, uint8_t group, PlanGenerator* generator, const float* normaliser, const float* modifiers,
               UrgeCurve* curve);
    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    const float* m_normaliser;
    std::vector<uint32_t> m_candidates;
};

// Manning an unmanned fixed weapon near the bot: the running sum of their worth, the last to raise it the target.
class BBManWpn final : public BotBehaviour {
public:
    BBManWpn(uint8_t id, uint8_t group, PlanGenerator* generator, const float* modifiers, UrgeCurve* curve);
    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    std::vector<uint32_t> m_candidates;
};

// Laying mines at ordered places: no place is worth anything.
class BBMine final : public BotBehaviour {
public:
    BBMine(uint8_t id, uint8_t group, PlanGenerator* generator, const float* modifiers, UrgeCurve* curve);
    float updateUrge(Bot* bot, bool full, float weight) override;
};

// Calling on the radio: the temperatures of the bot's sensed contacts summed, the hottest the target.
class BBRadio final : public BotBehaviour {
public:
    BBRadio(uint8_t id, uint8_t group, PlanGenerator* generator, UrgeCurve* curve, const float* modifiers);
    float updateUrge(Bot* bot, bool full, float weight) override;
};

// Repairing the damaged objects the environment names.
class BBRepair final : public BotBehaviour {
public:
    BBRepair(uint8_t id, uint8_t group, PlanGenerator* generator, UrgeCurve* curve, const float* modifiers);
    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    std::vector<uint32_t> m_candidates;
};

// Resupplying the objects the environment names that move where the bot moves (air, ground, water, on foot).
class BBResupply final : public BotBehaviour {
public:
    BBResupply(uint8_t id, uint8_t group, PlanGenerator* generator, const std::list<unsigned char>& kinds,
               UrgeCurve* curve, const float* modifiers);
    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    std::vector<uint32_t> m_candidates;
};

}  // namespace kesk::vd::ai
