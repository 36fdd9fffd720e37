#pragma once
// A control entry for the tests' ground moves, standing in for the vehicle entries: each step tests the move's end
// condition first (finished when it holds), then moves its waypoint on along the path (failed without one), and
// steers toward it with the shared ground steering, whose drive command becomes the throttle and, scaled by the
// gain and clamped, the turning input of the bot's inputs (the yaw of a kinematic body, the look of a soldier).
#include <algorithm>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/GroundSteering.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace testsupport {

class GroundMoveEntry final : public kesk::vd::ai::BAPEntry {
public:
    explicit GroundMoveEntry(float yawGain, kesk::vd::ai::BAPStatementType type = kesk::vd::ai::BAPSTMoveTo,
                             uint32_t turnInput = kesk::orn2::io::c_PIYaw)
        : m_yawGain(yawGain), m_type(type), m_turnInput(turnInput) {}

    bool execute(kesk::vd::ai::BAPStatement* statement, kesk::vd::ai::Bot* bot, bool* ok, bool* finished) override {
        using namespace kesk::vd::ai;
        auto& move = static_cast<BAPAMoveTo&>(*statement);
        *ok = true;
        *finished = false;
        if (BAPCondition* end = move.getEndCondition(); end && end->evaluate(bot)) {
            *finished = true;
            ++arrivals;
            return true;
        }
        ++pathUpdates;
        move.updatePath(bot);
        bool valid = false;
        const kesk::orn2::Vec2 waypoint = *move.getWaypoint(&valid);
        Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
        const kesk::orn2::Vec3 at = own ? own->getPosition() : kesk::orn2::Vec3();
        kesk::orn2::Vec2 toward(waypoint.x - at.x, waypoint.y - at.z);
        toward.normalize();
        float drive = 0.0f, heading = 0.0f, motion = 0.0f;
        if (!valid || !own || !steerGround(bot, own, &toward, &move, &drive, &heading, &motion)) {
            *ok = false;
            *finished = true;
            return true;
        }
        lastDrive = drive;
        lastHeading = heading;
        if (kesk::vd::PlayerInput* input = bot->getPlayerInput()) {
            setInput(*input, kesk::orn2::io::c_PIThrottle, drive);
            setInput(*input, m_turnInput, std::clamp(heading * m_yawGain, -1.0f, 1.0f));
        }
        return true;
    }
    kesk::vd::ai::BAPStatementType getType() const override { return m_type; }

    int pathUpdates = 0;
    // Steps that found the end condition holding.
    int arrivals = 0;
    float lastDrive = 0.0f;
    float lastHeading = 0.0f;

private:
    float m_yawGain;
    kesk::vd::ai::BAPStatementType m_type;
    uint32_t m_turnInput;
};

}  // namespace testsupport
