#pragma once
#include <cstdint>
#include <memory>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

struct BBArguments;

// How much a bot without a usable weapon (the driver of an unarmed vehicle) would like to fire at the enemies it
// senses within 250: it values them by threat, temperature, distance and orders as the ground fire does, keeps
// the one chosen before until another is worth 1.2 times as much, and adds fastRiseCurve(2 × value) × radio ×
// weight, its fire wish, to the bot's fire urgency. It never bids (its urgency and answer are always 0), sets no
// target on the bot and asks for no plan; with nothing to value it clears the bot's target and keeps its own. A
// short update repeats the wish while its target resolves.
class BBFireUnarmed final : public BotBehaviour {
public:
    static constexpr float c_senseRange = 250.0f;

    BBFireUnarmed(uint8_t id, uint8_t group);
    ~BBFireUnarmed() override;

    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    // The value last added to the bot's fire urgency.
    float getFireWish(Bot* bot);

private:
    void fullUpdate(Bot* bot, int32_t row, float weight);

    std::unique_ptr<float[]> m_fireWish;
};

}  // namespace kesk::vd::ai
