#pragma once
#include <cstdint>
#include <memory>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPBailOut;

// The behaviour that gets a bot out of a damaged place. A full update bids
// pow6Curve(100 × sigmoidCurve(1 − health) × order weight) × weight for the place the bot holds (its soldier's
// health on foot, so a wounded soldier bids at least its weight) and raises its bail-out plan's request; a
// cheap update answers the last full bid. It keeps no target. Without its plan generator, or for a place the bot's
// side knows nothing of, it bids 0.
class BBBailOut final : public BotBehaviour {
public:
    BBBailOut(uint8_t id, uint8_t group, BBPBailOut* generator, UrgeCurve* curve, const float* modifiers);
    ~BBBailOut() override;

    // The factory's builder: the behaviour takes a bail-out generator and refuses one of another family.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;

    BBPBailOut* getBailOutGenerator() const { return m_bailOut; }

private:
    BBPBailOut* m_bailOut = nullptr;
    std::unique_ptr<BBPBailOut> m_ownedGenerator;
};

}  // namespace kesk::vd::ai
