#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

class BBFireLargeBore;
class BBFireUnarmed;
class BBPFire;
struct BBArguments;

// The fire behaviour of a bot that drives a vehicle whose gun sits in its first part, manned by another
// occupant. While the gun is manned it runs the large-bore fire for the gun, with the vehicle's mobility, and
// takes that behaviour's bid and decision flag; the large-bore behaviour hands the target to the driver's plan
// builder, which the two share and the driver owns. While the gun is empty (or the vehicle has no first part with
// unit knowledge) it bids 0 with the flag cleared and the unarmed fire wish still reaches the bot's fire urgency.
class BBFireArtilleryDriver final : public BotBehaviour {
public:
    BBFireArtilleryDriver(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
                          UrgeCurve* curve, const float* modifiers);
    ~BBFireArtilleryDriver() override;

    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;

    BBFireLargeBore& getLargeBore() const { return *m_largeBore; }
    BBFireUnarmed& getUnarmed() const { return *m_unarmed; }

private:
    std::unique_ptr<BBPFire> m_ownedGenerator;
    std::unique_ptr<BBFireUnarmed> m_unarmed;
    std::unique_ptr<BBFireLargeBore> m_largeBore;
};

}  // namespace kesk::vd::ai
