#pragma once
#include <cstdint>
#include <memory>

#include "AI/BotBehaviour.h"
#include "AI/PlanGenerator.h"

namespace kesk::vd::ai {

struct BBArguments;

// The fallback behaviour: its urgency for a bot is the weight the bot gives it (also in a cheap update), so it
// wins whenever nothing bids more, and every update raises its idle builder's plan request again, so the bot
// always has an idle plan to run. It starts at urgency 1.0 with every decision flag clear (a fresh idle never
// asks for a decision), and its own reset only puts the urgency back to 1.0. Without a plan generator it bids 0.
//
// Seam: the aircraft's builder (kind 2, whose hand-over also stores a flight value of 50) comes with
// `BBPIdle3d`; until then no idle behaviour holds one.
class BBIdle final : public BotBehaviour {
public:
    BBIdle(uint8_t id, uint8_t group, PlanGenerator* planGenerator, UrgeCurve* urgeCurve, const float* modifiers);
    ~BBIdle() override;

    // The factory's builder: the behaviour takes the generator.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    void reset(Bot* bot) override;

private:
    std::unique_ptr<PlanGenerator> m_ownedGenerator;
};

}  // namespace kesk::vd::ai
