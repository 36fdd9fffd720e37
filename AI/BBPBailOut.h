#pragma once
#include <cstdint>
#include <string>

#include "AI/BBPPattern.h"

namespace kesk::vd::ai {

// The plan that gets a bot out of what it sits in: Serial(press Use for one step, flag the bot's vehicle for an
// update). A bot without a request keeps whatever plan it runs and that plan's variables (a kept fire plan reads
// them); with one, a bail-out plan the bot is running is handed back as it is, and anything else is deleted, the
// bot's inputs reset and a fresh tree built. The bail-out behaviour (AI/BBBailOut.h) raises the request at every
// full update; only the behaviour's reset clears it.
class BBPBailOut final : public BBPPattern {
public:
    explicit BBPBailOut(int32_t behaviourId);
    ~BBPBailOut() override;

    // The plan generator of the bail-out pattern key; null (with a warning) for any other.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    void requestBailOut(Bot* bot) { requestPlan(bot); }

protected:
    BAPStatement* build(Bot* bot) override;
};

}  // namespace kesk::vd::ai
