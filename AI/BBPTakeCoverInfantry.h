#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/BBPTakeCover.h"

namespace kesk::vd::ai {

class BAPCondition;

// The take-cover plan of soldiers (the behaviour: AI/BBTakeCoverInfantry.h). Both trees open with a look at the
// danger inside a While guarded by the look-deviation test; its angles lie far above pi, so the test passes and
// the look is skipped unless it cannot be made (a danger straight above). Behind a cover object (tree A) the
// soldier resets its controls, runs to the spot beside the cover point facing the danger (or towards a random
// point of the cover's surface when it has none) while its pose component picks the pose, takes there the highest
// pose out of the danger's line of fire, and watches the danger without end while it has no line of fire to him;
// otherwise the plan ends. On open ground (tree B) he lies down, crawls to the lowest free ground of the 100 m box
// away from the danger, resets, lies down and watches the danger; that plan never ends. The tree is wrapped in a
// take-cover wrapper recording the danger, so the next request for the same danger keeps it.
class BBPTakeCoverInfantry final : public BBPTakeCoverRequests {
public:
    static constexpr float c_turnTolerancePoint = 12.5f;
    static constexpr float c_turnToleranceObject = 0.21816616f;
    static constexpr float c_turnDeviationPoint = 716.1972f;
    static constexpr float c_turnDeviationObject = 859.4366f;
    static constexpr float c_watchTolerance = 0.01f;
    static constexpr float c_lowestGroundRadius = 4.0f;

    explicit BBPTakeCoverInfantry(int32_t behaviourId) : BBPTakeCoverRequests(behaviourId, "BBPTakeCoverInfantry") {}

    // The builder the pattern key "BBPTakeCoverInfantry" names; null (with a warning) for another.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override;

private:
    // The lists a tree is put together from, emptied for each tree and kept with their room: plans are built
    // again and again, and fresh lists would each cost heap calls.
    std::vector<BAPStatement*> m_steps;
    std::vector<BAPStatement*> m_together;
    std::vector<BAPCondition*> m_operands;
};

}  // namespace kesk::vd::ai
