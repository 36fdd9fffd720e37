#pragma once
#include <cstdint>
#include <vector>

#include "AI/BBFire.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;
struct BBArguments;

// The fire behaviour of bots that fly, and of guns that shoot at aircraft. A full update values the enemies the bot
// remembers by its weapons' scores against each (less the strength it wasted on it), how far each is against the
// weapons' reach (a ground target worth more up to 3 reaches, an air target nothing from 1.5 on), whether it lies
// ahead, how hard it is to catch and whether it fired at the bot lately; when the current target is not among them
// it also looks over the manned enemy units around (600 m for an aircraft, else 75 m). It keeps its target unless
// another is worth 1.2 times as much, hands target and preferred weapon slot to the aircraft fire plan builder and
// bids fastRiseCurve(2 × value) × the radio's say × the weight. Without an ordinary target it falls back to the best
// weak group or to the structures around, bidding without the weight; with nothing it withdraws. The light update,
// the hand-over and the build are the ground fire behaviour's. Nothing here is random.
//
// The aircraft fire plan writes no time stamps, so none holds a candidate back here. The strategic area the side's
// strategic AI assigned the bot to weighs targets as in the ground fire.
class BBFire3d final : public BBFire {
public:
    static constexpr float c_lineOfFireShare = 0.89f;
    static constexpr float c_fastAircraft = 15.0f;

    using BBFire::BBFire;

    static BotBehaviour* build(const BBArguments& arguments);

    // An air target is worth less the farther it is, nothing from 1.5 reaches on; a ground target more, up to 3.
    static float distanceFactor(bool air, float dist, float reach);
    // 1 dead ahead along the forward axis, 0.5 abeam, 0.25 from 120 degrees round to straight behind.
    static float facingFactor(const orn2::Vec3& forward, const orn2::Vec3& dir);

protected:
    float fullUpdate(Bot* bot, int32_t row, float weight) override;

private:
    std::vector<AIObject*> m_exclude;
    std::vector<uint32_t> m_nearby;
};

}  // namespace kesk::vd::ai
