#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The scout plans: the bot looks along the direction the scout behaviour (AI/BBScout.h) stored for it until its
// view lies within 10 degrees of it on the ground plane, when a sense statement sets its scout factor to 0, and
// marks itself scouting in every step the look runs. The tree never ends by itself. A running scout plan of the
// builder's behaviour is kept while the stored direction stays within a cosine of 0.95 of the one it looks along.
//
// In a vehicle the steering and buttons are released on every call with a request, kept plan or not; a vehicle
// that turns as a whole (its mobile template's "isTurnable") turns its body while the direction lies outside the
// yaw range of its controls, then looks. A bot without its own record or its control information gets no plan.
class BBPScout : public BBPPattern {
public:
    static constexpr float c_keepCosine = 0.95f;
    static constexpr float c_senseAngle = 0.17453292f;
    static constexpr float c_turnTolerance = 0.08726646f;

    explicit BBPScout(int32_t behaviourId) : BBPScout(behaviourId, "BBPScout") {}
    ~BBPScout() override;

    // The plan generator a pattern key of the scout behaviour names; null (with a warning) for another.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    // Stores the direction for the bot as a unit vector ((0, 0, 0) for one of next to no length) and raises its
    // request.
    void setScoutDirection(const orn2::Vec3& direction, Bot* bot);
    // (0, 0, 0) for a bot beyond the rows.
    orn2::Vec3 getScoutDirection(Bot* bot);

protected:
    BBPScout(int32_t behaviourId, const char* builder);
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;
    // The look block: mark scouting, look along d, sense once the view is within 10 degrees.
    BAPStatement* buildLook(const orn2::Vec3& d, uint64_t lookMask, BAPStatement* extra) const;

    std::unique_ptr<orn2::Vec3[]> m_directions;
};

// The soldier's scout plan: the controls released once, then the look block beside a pose statement that stands,
// lies under a threat above a threshold drawn anew for each tree (1 to 9, 10 only for a draw of exactly 1), or
// crouches.
class BBPScoutInfantery final : public BBPScout {
public:
    explicit BBPScoutInfantery(int32_t behaviourId) : BBPScout(behaviourId, "BBPScoutInfantery") {}

protected:
    BAPStatement* build(Bot* bot) override;
};

}  // namespace kesk::vd::ai
