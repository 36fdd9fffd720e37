#pragma once
#include <cstdint>
#include <string>

#include "AI/BBPPattern.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPCondition;
class Information;
class WaypointList;

// The go-to-waypoint builders: each turns the current target of the bot's waypoint list into a plan that takes the
// bot there, under a move-to information wrapper that keeps the target (the aircraft's plan is its flying move
// alone). The move behaviour (AI/BBMoveTo.h) raises the request; a running plan of the behaviour is handed back
// while the list has not changed, and after a change the builder's own rule decides between the running path and a
// new one. A bot whose own information does not resolve, or lacks its physical, mobile or control-info plug-in,
// gets no plan; a kind of list a builder does not plan for gives none.
//
// Left out: the approaches to an object (kinds 0 and 5, `WPCloseTo` and `WPAltitudeCloseTo`), since nothing makes
// such a list; a list of those kinds gets no plan. A held list keeps a running ground, foot or water plan as it is
// and gives no new one (the aircraft's builder does not look at the hold); nothing holds a list yet.
class BBPGotoWaypoint : public BBPPattern {
public:
    // The generator a pattern key of the move behaviour names; null (with a warning) for an unknown one.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    // Raises the bot's plan request, as `requestPlan` does.
    void requestMove(Bot* bot) { requestPlan(bot); }

    // What a build reads of the bot's vehicle: its input masks to drive and look with, whether it looks by another
    // input than it turns by, its clearance (4 times its physical radius) and its top speed.
    struct VehicleValues {
        uint64_t driveMask = 0;
        uint64_t lookMask = 0;
        bool separateLook = false;
        float clearance = 0.0f;
        float speed = 0.0f;
    };
    // False when the information lacks one of the plug-ins they come from.
    static bool readVehicleValues(const Information& own, VehicleValues& out);

protected:
    using BBPPattern::BBPPattern;

    // The list and the vehicle values of a build; false when either is missing.
    static bool readBuild(Bot* bot, WaypointList*& list, VehicleValues& vehicle);
    // A path-finding move (the path planner's own kind) to the target with the vehicle's speed and drive mask.
    BAPStatement* findingMove(Bot* bot, const orn2::Vec3& target, const VehicleValues& vehicle, BAPCondition* end,
                              float tolerance) const;
    // The move beside a look ahead along the vehicle, finishing with the first that does, when the vehicle looks by
    // its own inputs; the move alone otherwise.
    BAPStatement* wrapMove(Bot* bot, BAPStatement* move, const VehicleValues& vehicle) const;
    BAPStatement* lookAhead(Bot* bot, const VehicleValues& vehicle) const;
    // The bot stands within the radius of the target's ground-plane point.
    static BAPCondition* groundArrival(const orn2::Vec3& target, float radius);
    // The target of a running plan whose root is a move-to wrapper; null for another root.
    static const orn2::Vec3* runningTarget(BAPStatement* plan);
    // The re-plan test of the ground and foot builders after a change of a move or patrol target: the running path
    // is kept for a target farther than four times the top speed from its own (or for one within that distance),
    // and kept while there is no target.
    bool keepsGroundPlan(Bot* bot, BAPStatement* plan, bool keepsFarTarget);

    // Set by the re-plan test when it turns the running plan down, so that the build that follows takes the
    // re-plan's radii; the build clears it.
    bool m_replanning = false;
};

// A ground vehicle: after a change of target the running path is kept while the new target lies farther than four
// times the vehicle's top speed from the old one, and re-planned for every nearer change. The arrival radii of a
// re-plan differ from those of a first build.
class BBPGotoWaypoint2d final : public BBPGotoWaypoint {
public:
    explicit BBPGotoWaypoint2d(int32_t behaviourId) : BBPGotoWaypoint(behaviourId, "BBPGotoWaypoint2d") {}

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;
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

// A boat or landing craft: every change of the list rebuilds the plan. A patrol leg ends by releasing the
// controls; a beach landing approaches a landing point off the beach along a found path and, inside the zone,
// runs straight onto the beach with its pitch input held down.
class BBPGotoWaypointBoat final : public BBPGotoWaypoint {
public:
    explicit BBPGotoWaypointBoat(int32_t behaviourId) : BBPGotoWaypoint(behaviourId, "BBPGotoWaypointBoat") {}

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;

private:
    BAPStatement* buildBeach(Bot* bot, WaypointList& list, const VehicleValues& vehicle) const;
};

// An aircraft: a flying move to the target of its altitude list, arriving within a sphere of its clearance and
// keeping the list's height above the ground; every change of the list rebuilds it.
class BBPGotoWaypoint3d final : public BBPGotoWaypoint {
public:
    explicit BBPGotoWaypoint3d(int32_t behaviourId) : BBPGotoWaypoint(behaviourId, "BBPGotoWaypoint3d") {}

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;
};

}  // namespace kesk::vd::ai
