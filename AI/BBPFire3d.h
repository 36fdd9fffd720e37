#pragma once
#include <cstdint>

#include "AI/BBPFire.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {


// What one build of an aircraft fire plan works out before it builds the tree.
struct AircraftAttackInfo {
    // Into the bot's armament's weapon list.
    int32_t weaponIndex = -1;
    // 0 chase an air target, 1 attack run with a direct weapon, 2 with an indirect one, 3 only aim and fire (a bot
    // that cannot move).
    int32_t attackKind = 0;
    // Twice the bot's radius and, for a target that moves, the target's.
    float approachDistance = 0.0f;
    // How near the aim must come to count as on target.
    float precision = 0.0f;
};

// The fire plan builder of aircraft (and of guns that aim at aircraft). For the handed-over target it takes the
// bot's strongest weapon against it (the preferred one counting three times), then: a bot that cannot move only aims
// and fires; an aircraft chases an air target and fires while in range with a clear line; at a ground target it
// flies attack runs, holding its plan while the target lies ahead, flying on past it (1.5 weapon ranges with a
// direct weapon, 1.3 turn radii with an indirect one, along the map edge when the straight course would leave the
// map) and turning back. Near the map edge (150 m) it first heads for the map centre. The plan, under a fire
// wrapper naming target and weapon, ends when the target is gone, dead, no longer manned (if it was at build), or
// the weapon too hot; a running plan is kept for the same target and first flag. Every call with a request releases
// the look and button inputs first.
class BBPFire3d final : public BBPFire {
public:
    static constexpr float c_zoneMargin = 150.0f;
    static constexpr float c_returnMargin = 200.0f;
    static constexpr float c_returnHeight = 200.0f;

    explicit BBPFire3d(int32_t behaviourId);

    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag) override;
    int32_t getFireType() const override { return 4; }

    // The attack kind and precision: by whether the bot moves, the target is on the ground and the weapon fires
    // indirectly, and by the target's box (min x, y, z, then max x, y, z).
    static void classify(bool ownMoves, bool targetOnGround, bool indirect, const float* box,
                         AircraftAttackInfo& record);
    // Where a bot at P heading along f (both on the ground plane) meets the map edge that the point `ahead` (R along
    // f) lies beyond, at R from P: the z edge when `ahead` is beyond one, else the x edge.
    static orn2::Vec2 edgePoint(const orn2::Vec2& position, const orn2::Vec2& forward, const orn2::Vec2& ahead,
                                float reach, float sizeX, float sizeZ);

    // The body of the plan: the tree of the record's attack kind; null for another kind.
    BAPStatement* buildAttackTree(Bot* bot, const AircraftAttackInfo& record);
    // Select, reload when the weapon does not reload itself, then aim and pull the trigger when the kind's fire
    // condition holds.
    BAPStatement* buildAimAndFireBlock(Bot* bot, const AircraftAttackInfo& record);

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;
};

}  // namespace kesk::vd::ai
