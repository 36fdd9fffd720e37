#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

class Information;

// The plans that take a bot into another vehicle or seat, or out onto its feet (a target that is its own soldier).
// The change behaviour stores each bot's target and whether it is a seat of the vehicle the bot is in
// (`setTarget`, which raises the request); every plan is Change(target, Parallel(ChangeVehicle(target), X)), and
// a running plan is handed back while its change label names the stored target. X by what the bot holds now:
//   on foot:       walk to the target (path finding beyond 12.5, or to the point behind it for a target that takes
//                  no path finding) while pressing Use once within 12.375 (and behind it), until one ends;
//   a seat change: press the target position's select key for one step;
//   a fixed place: press Use for one step;
//   driving:       move 5 closer than now (to the point behind a target without path finding, flying for an
//                  aircraft), lock the plan, press Use unless the other side took the target, unlock.
// The point behind a target is 12 behind it on the ground, or the first passable point between it and the target;
// when there is none the move aims at the target's own ground point. A bot whose own object or target is gone,
// or lacks its control-info, mobile (where it moves) or the target its unit plug-in, gets no plan. The landing-craft and
// teleport builders (AI/BBPChangeLandingCraft.h, AI/BBPChangeTeleport.h) share its rows, hand-over, wrapping and
// seat change under their own frame rows.
class BBPChange : public BBPPattern {
public:
    static constexpr float c_enterDistance = 12.5f;
    static constexpr float c_pressDistance = 12.375f;
    static constexpr float c_arrivalMargin = 5.0f;
    static constexpr float c_behindDistance = 12.0f;
    static constexpr float c_behindOnFoot = -0.8f;
    static constexpr float c_behindDriving = -0.95f;
    static constexpr float c_drivingMoved = 10.0f;
    static constexpr float c_walkingMoved = 5.0f;
    static constexpr float c_walkArrival = 6.25f;

    explicit BBPChange(int32_t behaviourId);
    ~BBPChange() override;

    // The plan generator of the change behaviour's pattern key; null (with a warning) for any other.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    // The bot's target and seat-change flag; raises its request.
    void setTarget(uint32_t target, bool seatChange, Bot* bot);
    // `c_noHandle` and false for a row without one.
    uint32_t getTarget(Bot* bot);
    bool isSeatChange(Bot* bot);

    // The ground point behind the target for a search type: from `from` toward `to` the first passable point
    // (the target's ground point and the point 12 behind it, in the order the tree asks); that ground point when
    // none is.
    static orn2::Vec2 behindPoint(const Information& target, int32_t searchType, bool fromTarget);

protected:
    // For the builders that share the rows and the seat-change tree, under their own frame row.
    BBPChange(int32_t behaviourId, const char* builder);

    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;

    // Change(t, Parallel(ChangeVehicle(t), X)); X may be null.
    BAPStatement* wrapChange(uint32_t target, BAPStatement* x) const;
    // Presses the target position's select key for one step; null for a key that claims no input.
    BAPStatement* pressSelectKey(const Information& target) const;
    // The tree of the builders that change without driving: null when the bot's own object is gone; a seat change
    // presses the select key (null when its target is gone); any other change is the builder's own X.
    BAPStatement* buildWithoutDriving(Bot* bot);
    virtual BAPStatement* buildOtherChange(Bot* bot);

private:
    std::unique_ptr<uint32_t[]> m_targets;
    std::unique_ptr<uint8_t[]> m_seatChanges;
};

}  // namespace kesk::vd::ai
