#pragma once
#include <cstdint>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Information;
class WaypointList;

// The go-to-waypoint builders: each turns the current target of the bot's waypoint list into a plan that takes the
// bot there, under a move-to information wrapper that keeps the target. The move behaviour (AI/BBMoveTo.h) raises
// the request; a running plan of the behaviour is handed back while the list has not changed, and after a change
// the builder's own rule decides between the running path and a new one. A bot whose own information does not
// resolve, or lacks its physical, mobile or control-info plug-in, gets no plan; a kind of list a builder does not
// plan for gives none.
//
// Seams: the ground, boat and aircraft builders (`BBPGotoWaypoint2d`, `BBPGotoWaypointBoat`, `BBPGotoWaypoint3d`)
// are not written yet, though the statements their plans hold are there; their keys build nothing and say so.
// The soldier's patrol and its approach to an object (with the close-to list) come with them: until then only
// the soldier's move to a position is planned. The lists have no hold flag yet, so no list is held.
class BBPGotoWaypoint : public BBPPattern {
public:
    // The generator a pattern key of the move behaviour names; null (with a warning) for one not built yet.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    // Raises the bot's plan request, as `requestPlan` does.
    void requestMove(Bot* bot) { requestPlan(bot); }

    // What a build reads of the bot's vehicle: its input mask to drive with, its clearance (4 times its physical
    // radius) and its top speed.
    struct VehicleValues {
        uint64_t driveMask = 0;
        float clearance = 0.0f;
        float speed = 0.0f;
    };
    // False when the information lacks one of the plug-ins they come from.
    static bool readVehicleValues(const Information& own, VehicleValues& out);

protected:
    using BBPPattern::BBPPattern;
};

// A soldier on foot: the pose is taken first (standing), then the move; after a change of target the running path
// is kept while the new target lies within four times the soldier's top speed of the old one.
class BBPGotoWaypointSoldier final : public BBPGotoWaypoint {
public:
    explicit BBPGotoWaypointSoldier(int32_t behaviourId) : BBPGotoWaypoint(behaviourId, "BBPGotoWaypointSoldier") {}

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;

private:
    // Pose 1, requested at once, then the move, run to its end one after the other.
    BAPStatement* buildPoseBlock(BAPStatement* move) const;
};

}  // namespace kesk::vd::ai
