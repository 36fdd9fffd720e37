#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPMedicAssist;
class Weapon;

// The behaviour of bots that carry a healing weapon: only those may use it (`isApplicable`). A full update builds
// the bot's healing table (per combat-strength type the first of its healing weapons with more than one round of
// the greatest strength against it, and that weapon's reach) and weighs the units of its side within 40: each
// damaged one (health above 0 and below 0.95), upright (up axis within 45 degrees of the ground's normal), not a
// soldier-only target, and in reach of its weapon or on ground the bot can get to, is worth its temperature (an
// order raises it) over distance × sigmoidCurve(health). Every such worth adds to the sum; the radio's call for a
// medic doubles a soldier's and its call for repairs any other's when choosing, not in the sum. It bids
// fastRiseCurve(sum) × 4 × weight and hands the best (or handle 0 and weapon -1 for none) to its plan builder in
// every full update. A bot on the ground in water deeper than 0.75 bids 0 and withdraws, keeping its target. A
// light update keeps the bid while the friend is still of the bot's side and the request stands.
//
// The bot itself counts among the candidates: a wounded medic at distance 0 is worth +inf (0 at a temperature of
// 0 or less, so no NaN enters the sum) and heals itself first. Without its plan builder (another pattern key) the
// behaviour bids 0 and hands nothing over.
class BBMedicAssist final : public BotBehaviour {
public:
    static constexpr float c_friendsReach = 40.0f;
    static constexpr float c_healthBelow = 0.95f;
    static constexpr float c_uprightCosine = 0.7071f;
    static constexpr float c_deepWater = 0.75f;
    static constexpr float c_urgencyScale = 4.0f;

    // The behaviour takes the generator.
    BBMedicAssist(uint8_t id, uint8_t group, BBPMedicAssist* generator, UrgeCurve* curve, const float* modifiers);
    ~BBMedicAssist() override;

    // The factory's builder: the medic plan builder, or none for another key.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    // Some weapon the information's armament lists is a healing weapon, whatever its rounds.
    bool isApplicable(Information* information) override;

    BBPMedicAssist* getMedicGenerator() const { return m_medic; }

    // One row per combat-strength type: the weapon index (-1 for none), its strength, its reach squared.
    struct HealingRow {
        int32_t weapon = -1;
        int32_t strength = 0;
        float reachSquared = 0.0f;
    };
    using HealingTable = HealingRow[c_combatStrengthTypeCount];
    // The table of the weapons, in order; null entries and weapons of -1 or at most 1 round are passed over.
    static void buildHealingTable(const std::vector<Weapon*>& weapons, HealingTable& table);

private:
    float lightUpdate(Bot* bot, int32_t row);
    float fullUpdate(Bot* bot, int32_t row, float weight);

    BBPMedicAssist* m_medic;
    std::unique_ptr<BBPMedicAssist> m_ownedGenerator;
    // Reused by every full update.
    std::vector<uint32_t> m_candidates;
};

}  // namespace kesk::vd::ai
