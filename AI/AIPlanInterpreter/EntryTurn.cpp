/*
 * Turns a vehicle on the spot towards a direction, one step per call, in two ways: through the
 * tank's controls with physics running, or by placing the object directly with physics at rest.
 * Both share one start that checks the statement, looks up the bot's record and reads the
 * direction, then measure the heading error the same way and record the measured forward axis and
 * speed. Being within tolerance stops the turning but leaves the statement unfinished.
 */
#include "AI/AIPlanInterpreter/EntryTurn.h"

#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/TankControl.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec2;
using orn2::Vec3;

namespace entryturn {
namespace {

constexpr float c_halfPi = 1.5707964f;
constexpr float c_pi = 3.1415927f;
// The most the medium entry turns a vehicle in one step.
constexpr float c_mediumStep = 0.003926991f;

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }

// What a turn step works on.
struct Turn {
    BAPATurn* statement = nullptr;
    Information* info = nullptr;
    IPIMobile* mobile = nullptr;
    IPIControlInfo* control = nullptr;
    PlayerInput* input = nullptr;
};

// The forward axis the step measured from, not one it placed.
void record(Turn& turn, const Mat4& measured) {
    // Row 2 of a transform is its forward axis and row 0 its right axis, as the heading error also
    // reads them.
    turn.statement->m_recordedForward = measured.row(2);
    turn.statement->m_recordedSpeed = turn.mobile->getSpeed();
}

// Returns false so that the shared start can fail and leave in one statement.
bool failed(bool* ok, bool* finished) {
    groundentry::fail(ok, finished);
    return false;
}

// Wake suits turning by controls, which need physics to move the vehicle; Rest keeps physics from
// working against a transform set by hand.
enum class Physics { Wake, Rest };

// What both entries do before they turn: the end condition, the record and its plug-ins, the direction. False when
// the step is over, with ok and finished written.
bool begin(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, Physics physics, Turn& turn, Vec3& wanted,
           Vec2* position) {
    turn.statement = dynamic_cast<BAPATurn*>(statement);
    if (!turn.statement) return failed(ok, finished);
    // Comes before the record and plug-in checks, so a met end condition succeeds even for a bot
    // that would fail them.
    if (BAPCondition* end = turn.statement->getEndCondition(); end && end->evaluate(bot)) {
        *ok = true;
        *finished = true;
        return false;
    }
    *finished = false;
    turn.info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    turn.input = bot ? bot->getPlayerInput() : nullptr;
    if (!turn.info || !turn.input) return failed(ok, finished);
    AIObject* object = turn.info->getObject();
    if (AIObjectPhysical* physical = object ? object->getPhysical() : nullptr) {
        // Switches physics only when it is in the other state, so a turn over many steps does so
        // once unless something else changes it back.
        if (physics == Physics::Wake && !physical->isPhysicsEnabled()) physical->enablePhysics(turn.info->getSide());
        if (physics == Physics::Rest && physical->isPhysicsEnabled()) physical->disablePhysics(turn.info->getSide());
    }
    turn.mobile = turn.info->getMobile();
    turn.control = static_cast<IPIControlInfo*>(turn.info->getPlugIn(InformationPlugInType::ControlInfo));
    // The physical plug-in is only required to exist here; the turn does not keep it.
    if (!turn.mobile || !turn.control || !turn.info->getPhysical()) return failed(ok, finished);
    if (position) *position = bapmove::ground(turn.info->getPosition());
    wanted = turn.statement->getDirection(ok);
    // A missing direction ends the turn as failed, before the caller moves anything.
    if (!*ok) {
        *finished = true;
        return false;
    }
    return true;
}

}  // namespace
}  // namespace entryturn

namespace et = entryturn;

float turnHeadingError(const Vec3& wanted, const Mat4& transform, Vec2* ground) {
    Vec2 d(wanted.x, wanted.z);
    d.normalize();
    Vec2 forward(transform.m[2][0], transform.m[2][2]);
    Vec2 right(transform.m[0][0], transform.m[0][2]);
    forward.normalize();
    right.normalize();
    if (ground) *ground = d;
    // The angle to the right axis less a quarter turn: straight right gives acos(1) - pi/2 =
    // -pi/2, straight ahead 0. The inner clamp keeps rounding from turning acos into a NaN.
    const float a = std::clamp(std::acos(std::clamp(et::dot(right, d), -1.0f, 1.0f)) - et::c_halfPi, -et::c_halfPi,
                               et::c_halfPi);
    // The side angle is the same in front and behind, so the forward axis has to tell them apart.
    if (et::dot(forward, d) >= 0.0f) return a;
    // Straight behind has no side and would read as 0, the value for straight ahead, and the
    // vehicle would never turn; pi picks one side.
    if (a == 0.0f) return et::c_pi;
    return a > 0.0f ? a + et::c_halfPi : a - et::c_halfPi;
}

bool EntryTankTurnTo::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTankTurnTo", 74);
    et::Turn turn;
    Vec3 wanted;
    // False means ok and finished are already written, so nothing may overwrite them.
    if (!et::begin(statement, bot, ok, finished, et::Physics::Wake, turn, wanted, nullptr)) return true;
    const Mat4 transform = turn.info->getTransform();
    const float error = turnHeadingError(wanted, transform);
    const float tolerance = turn.statement->getTurnTolerance();
    // Only the steering is let go; the turn resumes by itself if the vehicle drifts out of
    // tolerance.
    if (std::fabs(error) <= tolerance)
        resetVehicleControls(*turn.input, true, false, false);
    else
        turnTank(error, tolerance, true, *turn.info, *turn.mobile, *turn.control, *turn.input);
    et::record(turn, transform);
    return true;
}

bool EntryTurnToMedium::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTurnToMedium", 75);
    et::Turn turn;
    Vec3 wanted;
    Vec2 position;
    if (!et::begin(statement, bot, ok, finished, et::Physics::Rest, turn, wanted, &position)) return true;
    const Mat4 transform = turn.info->getTransform();
    Vec2 d;
    const float error = turnHeadingError(wanted, transform, &d);
    if (std::fabs(error) > turn.statement->getTurnTolerance()) {
        AIObject* object = turn.info->getObject();
        Mat4 placed = object->getTransform();
        Vec3 forward(d.x, 0.0f, d.y);
        // Within one step's reach forward is the wanted direction itself, so the turn lands on it
        // without overshooting. Further off it turns by 0.0039 rad, which makes a quarter turn
        // take 400 steps.
        if (std::fabs(error) > et::c_mediumStep) {
            const float theta = et::c_mediumStep * (error > 0.0f ? 1.0f : -1.0f);
            const float c = std::cos(theta), s = std::sin(theta);
            const float fx = transform.m[2][0], fz = transform.m[2][2];
            // A positive error lies to the left: forward (0, 1) in x and z becomes about (-0.0039,
            // 1), with right at (1, 0).
            forward = Vec3(fx * c - fz * s, 0.0f, fz * c + fx * s);
        }
        Vec3 normal;
        // Only the ground's normal is used; the height returned is dropped.
        if (vdEnvironment) vdEnvironment->getHeightAndNormal(position.x, position.y, &normal);
        groundentry::layOnGround(placed, normal, forward);
        object->setTransform(placed, static_cast<int32_t>(bot->getSide()));
    }
    et::record(turn, transform);
    return true;
}

}  // namespace kesk::vd::ai
