#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPRoam;
class Information;

// The roam behaviour: a bot goes looking for the enemies its side knows of near it (75 m, 600 m for one that
// flies) but that it does not sense itself. Each manned one is worth its temperature times its strength against
// the bot's own type, with the manned parts it carries; sorted into the quadrant and the wedge it lies in, the
// most valuable of each sector bids and ties go to the later sector on a draw above 0.5. While anything is worth
// roaming to it bids 0.8 (times its order weight when its order names it) and hands its plan builder the chosen
// enemy's position (surface vehicles) or the enemy itself (aircraft); otherwise it bids 0 and withdraws the request, as
// every light update does, asking for a decision when one was pending.
//
// Per bot the base's target slot holds the chosen enemy's handle, -1 for none.
class BBRoam final : public BotBehaviour {
public:
    static constexpr float c_urgency = 0.8f;

    // The behaviour takes the generator.
    BBRoam(uint8_t id, uint8_t group, BBPRoam* generator, const std::list<unsigned char>& kinds, UrgeCurve* curve,
           const float* modifiers);
    ~BBRoam() override;

    // The factory's builder: the roam plan builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);

    // The weight is not used.
    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    float withdraw(Bot* bot, int32_t row);
    // What a known object is worth to the bot: nothing while its vehicle is empty.
    static float worth(const Information& known, bool carriesUnit, int32_t type);

    BBPRoam* m_roam;
    std::unique_ptr<BBPRoam> m_ownedGenerator;
    // Reused by every full update.
    std::vector<uint32_t> m_candidates;
};

}  // namespace kesk::vd::ai
