#pragma once
#include <cstdint>
#include <memory>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

struct BBArguments;

// The bot's waypoints as urgency. `BBMoveTo` bids the waypoints' urgency at the bot's position, scaled by the
// radio (RMLocalGo raises it, RMLocalHoldPosition and RMLocalWait hold the bot back) and by the bot's order when
// the order names it, and hands the move to its go-to-waypoint builder by raising the builder's plan request; no
// urge withdraws the request, and a cheap update keeps the urgency only while a plan is requested. Without a
// builder it bids 0. Both behaviours add what they compute to the bot's move urgency, which the vehicle changes
// read.
//
// `BBMoveToFixed` computes the same kind of urge but never bids (its urgency stays 0, it has no builder): it
// only feeds the move urgency, and raises the decision flag when the waypoints change. It computes the
// waypoints' urgency again only when the strategic AI's area value and assigned object for the bot differ, and
// otherwise scales the value it stored once more.
//
// Seams: of the go-to-waypoint builders (AI/BBPGotoWaypoint.h) only the soldier's exists; `BBPGotoWaypoint2d`,
// `BBPGotoWaypointBoat` and `BBPGotoWaypoint3d` are still to be written. For their keys the factory builds
// `BBMoveTo` without a builder, and it bids 0. A side without a strategic AI keeps no record for the bot, so
// `BBMoveToFixed` computes again on every full update.
class BBMoveTo final : public BotBehaviour {
public:
    BBMoveTo(uint8_t id, uint8_t group, PlanGenerator* planGenerator, UrgeCurve* urgeCurve, const float* modifiers);
    ~BBMoveTo() override;

    // The factory's builder: the behaviour takes the generator.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    std::unique_ptr<PlanGenerator> m_ownedGenerator;
};

class BBMoveToFixed : public BotBehaviour {
public:
    // What a side without a strategic record for the bot answers: two values that never match.
    static constexpr float c_noAreaValue = -22.0f;
    static constexpr float c_noAssignedObject = -44.0f;

    BBMoveToFixed(uint8_t id, uint8_t group);
    ~BBMoveToFixed() override;

    static BotBehaviour* build(const BBArguments& arguments);

    // Always 0: the value goes to the bot's move urgency only.
    float updateUrge(Bot* bot, bool full, float weight) override;
    // The value stored for the bot; 0 for a row beyond the cells.
    float getFixedMoveUrge(Bot* bot);

protected:
    // The area of the bot's side's strategic AI holds the unit in and the id of the object it ordered it to;
    // -22 and -44 without a record or a strategic AI.
    virtual void getStrategicValues(Bot* bot, float& areaValue, float& assignedObject);

private:
    std::unique_ptr<float[]> m_fixedMoveUrge;
};

// The radio's say in a move: (1 + Go) × (1 − HoldPosition) × (1 − Wait) of the bot's levels; 1 without a radio.
float moveRadioFactor(Bot* bot);
// The waypoints' urgency at the position of what the bot controls, times the order weight when the bot's order
// names the behaviour; 0 without waypoints or a known position.
float orderedWaypointUrge(Bot* bot, const BotBehaviour& behaviour);

}  // namespace kesk::vd::ai
