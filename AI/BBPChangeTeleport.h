#pragma once
#include <cstdint>
#include <string>

#include "AI/BBPChange.h"

namespace kesk::vd::ai {

// The plans of the teleport change: the change plan's rows, hand-over and wrapping, the bot told its target as the
// plan is built. A seat change presses the target position's select key; any other change queues the bot with
// its side's strategic AI, which moves it in its next step, and waits 2 s. The queueing happens once per build, not
// when a running plan is handed back; a side without a strategic AI skips it and the wait stays. Neither resets
// the bot's inputs. A bot whose own object is gone, or whose seat-change target is, gets no plan.
class BBPChangeTeleport final : public BBPChange {
public:
    static constexpr float c_wait = 2.0f;

    explicit BBPChangeTeleport(int32_t behaviourId);

    // The plan generator of the teleport pattern key; null (with a warning) for any other.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override;
    BAPStatement* buildOtherChange(Bot* bot) override;
};

}  // namespace kesk::vd::ai
