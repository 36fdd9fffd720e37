#include "AI/AIPlanInterpreter/EntryLightMove.h"

#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BoatControl.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/InfanteryControl.h"
#include "AI/AIPlanInterpreter/TankControl.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec2;
using orn2::Vec3;

namespace entrylightmove {
namespace {

constexpr float c_vehicleShare = 0.65f;

float poseFactor(int32_t pose) {
    switch (pose) {
        case 1: return 1.0f;
        case 2: return 0.5f;
        case 3: return 0.25f;
        default: return 0.0f;
    }
}

float groundAt(float x, float z, Vec3* normal) {
    if (vdEnvironment) return vdEnvironment->getHeightAndNormal(x, z, normal);
    *normal = Vec3(0.0f, 1.0f, 0.0f);
    return 0.0f;
}

// The prologue every reduced-detail move shares: the statement a move, its end condition, the bot's own record,
// its physics at rest; then ok. Null when the step is over.
Information* begin(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, BAPAMoveTo*& move) {
    move = dynamic_cast<BAPAMoveTo*>(statement);
    if (!move) {
        groundentry::fail(ok, finished);
        return nullptr;
    }
    if (BAPCondition* end = move->getEndCondition(); end && end->evaluate(bot)) {
        *ok = true;
        *finished = true;
        return nullptr;
    }
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    if (!info || !info->getObject()) {
        groundentry::fail(ok, finished);
        return nullptr;
    }
    AIObjectPhysical* physical = info->getObject()->getPhysical();
    if (physical && physical->isPhysicsEnabled()) physical->disablePhysics(info->getSide());
    *ok = true;
    return info;
}

// The unit ground direction from the bot to the first point of its path; false for an empty path.
bool pathDirection(Bot& bot, const Vec3& p, Vec2& dir) {
    if (bot.getWaypointCount() == 0) return false;
    const MapPos next = bot.getWaypoint(bot.getFirstWaypointIndex());
    dir = Vec2(float(next.x) - p.x, float(next.z) - p.z);
    dir.normalize();
    return true;
}

// Moves the bot `step` along the direction at its height above the ground; the soldier stays upright, a vehicle
// lies on the ground's normal there.
void glide(Information& info, Bot& bot, BAPAMoveTo& move, const Vec2& dir, float step, bool upright) {
    const Vec3 p = info.getPosition();
    Vec3 q(p.x + dir.x * step, p.y, p.z + dir.y * step);
    Vec3 normalBefore;
    Vec3 normal;
    const float before = groundAt(p.x, p.z, &normalBefore);
    q.y = p.y - before + groundAt(q.x, q.z, &normal);
    const Vec3 f(dir.x, 0.0f, dir.y);
    Mat4 transform = info.getTransform();
    if (upright) {
        transform.setRow(0, Vec3(f.z, 0.0f, -f.x));
        transform.setRow(1, Vec3(0.0f, 1.0f, 0.0f));
        transform.setRow(2, f);
    } else {
        const Vec3 right = orn2::cross(normal, f);
        transform.setRow(0, right);
        transform.setRow(1, normal);
        transform.setRow(2, orn2::cross(right, normal));
    }
    transform.setRow(3, q);
    info.getObject()->setTransform(transform, int32_t(bot.getSide()));
    move.setSteeringMode(0);
}

float frameTime() { return aiTimer ? aiTimer->getFrameTime() : 0.0f; }

constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
constexpr float c_fullTurn = 6.2831855f;
constexpr float c_leastTurn = 0.003926991f;
constexpr float c_mediumShare = 0.6f;
constexpr float c_leastSpeedShare = 0.2f;

float sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

Vec3 rotateAboutVertical(const Vec3& in, float angle) {
    angle = std::clamp(angle, -1000.0f, 1000.0f);
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec3(in.x * c - in.z * s, 0.0f, in.x * s + in.z * c);
}

// The move's waypoint after its path update; false, the step failed and finished, when it is not valid.
bool nextWaypoint(BAPAMoveTo& move, Bot* bot, bool* ok, bool* finished, Vec2& target) {
    move.updatePath(bot);
    const Vec2* waypoint = move.getWaypoint(ok);
    if (!*ok || !waypoint) {
        *ok = false;
        *finished = true;
        return false;
    }
    target = *waypoint;
    return true;
}

// A vehicle's reduced-detail speed and heading towards the unit direction `u`: its share of top speed, less aside
// (never below a fifth of it) and on a slope; its heading turning dt * v over its turn radius a step, at least
// pi/800, onto `toTarget` once within that.
struct Turning {
    Vec3 heading;
    float step;
};
Turning turnTowards(const Mat4& transform, const Vec2& u, float share, const AITemplateMobile& kind,
                    const Vec3& toTarget) {
    const Vec3 row2 = transform.row(2);
    Vec2 fwd(row2.x, row2.z);
    fwd.normalize();
    float angle = std::acos(std::clamp(u.x * fwd.y - u.y * fwd.x, -1.0f, 1.0f)) - c_halfPi;
    const float c = fwd.x * u.x + fwd.y * u.y;
    if (c < 0.0f) angle = sign(angle) * c_pi - angle;
    const float v = std::max(c_leastSpeedShare, c) * transform.m[1][1] * share * kind.m_maxSpeed;
    const float step = frameTime() * v;
    const float turn = std::max(step / std::max(1.0f, kind.m_turnRadius), c_leastTurn);
    return {turn >= c_fullTurn || std::fabs(angle) <= turn
                ? toTarget
                : rotateAboutVertical(Vec3(fwd.x, 0.0f, fwd.y), sign(angle) * turn),
            step};
}

// The reduced-detail height: on (or within two radii of) the ground the bot sits its template's height above it;
// higher, it sinks by one radius a step.
float mediumHeight(float y0, float ground, float radius, float lodHeight) {
    return y0 <= ground || y0 - ground <= 2.0f * radius ? ground + lodHeight : y0 - radius;
}

// One medium step to the move's waypoint or, `toObject`, to its object's position: the object moves stay at the
// object until the end condition and have no half-unit step. A vehicle drives along its turning heading to an
// object and slides straight at a waypoint; a soldier takes its pose and walks straight at either, upright unless
// lying.
bool mediumStep(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, bool toObject, bool soldier) {
    BAPAMoveTo* move = nullptr;
    Information* info = begin(statement, bot, ok, finished, move);
    if (!info) return true;
    AIObject& object = *info->getObject();
    const AIObjectMobile* mobile = object.getMobile();
    if (!mobile) return groundentry::fail(ok, finished);
    if (PlayerInput* input = bot->getPlayerInput()) {
        if (soldier) resetInfanteryControls(*input, true, false, false);
        else resetVehicleControls(*input, true, false, false);
    }
    Vec3 p = info->getPosition();
    Vec2 target;
    if (toObject) {
        // The object gone counts as the move done.
        Information* goal = bapmove::resolve(static_cast<BAPAMoveToObject*>(move)->getTargetHandle());
        if (!goal) {
            *finished = true;
            return true;
        }
        target = bapmove::ground(goal->getPosition());
    } else {
        if (!nextWaypoint(*move, bot, ok, finished, target)) return true;
    }
    const Vec2 delta(target.x - p.x, target.y - p.z);
    const float dist = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // Standing on the point gives no direction: that counts as arrived whatever the radius.
    if (dist < move->getArrivalRadius() || dist == 0.0f) {
        *finished = !toObject && bot->hasArrived();
        return true;
    }
    Mat4 transform = info->getTransform();
    const Vec3 row2 = transform.row(2);
    const Vec2 u(delta.x / dist, delta.y / dist);
    const AITemplateMobile& kind = mobile->getTemplate();
    const float dt = frameTime();
    Vec3 heading;
    float step = 0.0f;
    if (soldier) {
        const float area = vdEnvironment ? vdEnvironment->getAssignedAreaValue(bot) : 0.0f;
        bot->requestPose(uint32_t(move->update(bot->getDangerRecent(), area, aiTimer ? aiTimer->getTime() : 0.0f, p)));
        step = dt * kind.m_maxSpeed * poseFactor(object.getPose());
        heading = step <= dist || toObject ? Vec3(u.x, 0.0f, u.y)
                  : dist <= 0.5f           ? row2
                                           : Vec3(delta.x, 0.0f, delta.y);
    } else {
        const Turning turning = turnTowards(transform, u, c_mediumShare, kind,
                                            toObject ? Vec3(u.x, 0.0f, u.y) : Vec3(delta.x, 0.0f, delta.y));
        heading = turning.heading;
        step = turning.step;
    }
    if (step <= dist) {
        const Vec2 along = toObject && !soldier ? Vec2(heading.x, heading.z) : u;
        p.x += along.x * step;
        p.z += along.y * step;
    } else if (dist <= 0.5f && !toObject) {
        p.x += row2.x * 0.5f;
        p.z += row2.z * 0.5f;
    } else {
        p.x += delta.x;
        p.z += delta.y;
    }
    heading.normalize();
    Vec3 n;
    const float ground = groundAt(p.x, p.z, &n);
    AIObjectPhysical* physical = object.getPhysical();
    p.y = mediumHeight(p.y, ground, physical ? physical->getRadius() : object.getRadius(), kind.m_lodHeight);
    const bool lying = soldier && object.getPose() == 3;
    if (lying) p.y -= 0.5f;
    if (soldier && !lying) {
        transform.setRow(0, Vec3(heading.z, 0.0f, -heading.x));
        transform.setRow(1, Vec3(0.0f, 1.0f, 0.0f));
        transform.setRow(2, heading);
    } else {
        groundentry::layOnGround(transform, n, heading);
    }
    transform.setRow(3, p);
    object.setTransform(transform, int32_t(bot->getSide()));
    move->setSteeringMode(0);
    return true;
}


constexpr float c_boatShare = 0.9f;
constexpr float c_boatObjectShare = 0.6f;

bool passable(int32_t vehicle, float x, float z) {
    return !aiPathfinding || aiPathfinding->isPositionValid(vehicle, Vec2(x, z));
}

// One medium boat step: to the move's waypoint at 0.9 of top speed, refusing to leave an impassable cell for
// another when the move finds paths; or, `toObject`, after its object at 0.6 along its turning heading, waiting
// there. The boat floats its reduced-detail height above the water, or lies on a bottom too shallow to float.
bool boatStep(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, bool toObject) {
    BAPAMoveTo* move = nullptr;
    Information* info = begin(statement, bot, ok, finished, move);
    if (!info) return true;
    AIObject& object = *info->getObject();
    const AIObjectMobile* mobile = object.getMobile();
    if (!mobile) return groundentry::fail(ok, finished);
    if (toObject) {
        // The object gone counts as the move done.
        if (!bapmove::resolve(static_cast<BAPAMoveToObject*>(move)->getTargetHandle())) {
            *finished = true;
            return true;
        }
    } else {
        bool stopped = false;
        resetBoatControls(bot, true, false, false, &stopped);
    }
    const Vec3 p = info->getPosition();
    Vec2 target;
    if (!nextWaypoint(*move, bot, ok, finished, target)) return true;
    const Vec2 delta(target.x - p.x, target.y - p.z);
    const float dist = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    if (dist < move->getArrivalRadius() || dist == 0.0f) {
        *finished = !toObject && bot->hasArrived();
        return true;
    }
    Mat4 transform = info->getTransform();
    const Vec3 row2 = transform.row(2);
    const Vec2 u(delta.x / dist, delta.y / dist);
    const AITemplateMobile& kind = mobile->getTemplate();
    const Turning turning =
        turnTowards(transform, u, toObject ? c_boatObjectShare : c_boatShare, kind, Vec3(u.x, 0.0f, u.y));
    Vec3 heading = turning.heading;
    const float step = turning.step;
    Vec2 q = target;
    if (step <= dist) {
        const Vec2 along = toObject ? Vec2(heading.x, heading.z) : u;
        q = Vec2(p.x + along.x * step, p.z + along.y * step);
    } else if (dist <= 0.5f && !toObject) {
        q = Vec2(p.x + row2.x * 0.5f, p.z + row2.z * 0.5f);
    }
    heading.normalize();
    if (!toObject && move->usesPathfinding() && !passable(kind.m_vehicleNumber, p.x, p.z) &&
        !passable(kind.m_vehicleNumber, q.x, q.y))
        return true;
    Vec3 n;
    const float ground = groundAt(q.x, q.y, &n);
    const float water = vdEnvironment ? vdEnvironment->getWaterHeight(q.x, q.y) : ground;
    float y = water + kind.m_lodHeight;
    if (water - kind.m_lodHeight <= ground) {
        AIObjectPhysical* physical = object.getPhysical();
        const float* box = physical ? physical->getBoundingBox() : nullptr;
        y = ground + (box ? 0.5f * (box[4] - box[1]) : 0.0f);
        groundentry::layOnGround(transform, n, heading);
    } else {
        transform.setRow(0, Vec3(heading.z, 0.0f, -heading.x));
        transform.setRow(1, Vec3(0.0f, 1.0f, 0.0f));
        transform.setRow(2, heading);
    }
    transform.setRow(3, Vec3(q.x, y, q.y));
    object.setTransform(transform, int32_t(bot->getSide()));
    move->setSteeringMode(0);
    return true;
}

}  // namespace
}  // namespace entrylightmove

namespace elm = entrylightmove;

bool EntryMoveToLight::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToLight", 74);
    BAPAMoveTo* move = nullptr;
    Information* info = elm::begin(statement, bot, ok, finished, move);
    if (!info) return true;
    Vec2 dir;
    if (!elm::pathDirection(*bot, info->getPosition(), dir)) return true;
    const float step = elm::frameTime() * groundentry::topSpeed(*info) * elm::c_vehicleShare;
    elm::glide(*info, *bot, *move, dir, step, false);
    return true;
}

bool EntryMoveToLightSoldier::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToLightSoldier", 75);
    BAPAMoveTo* move = nullptr;
    Information* info = elm::begin(statement, bot, ok, finished, move);
    if (!info) return true;
    Vec2 dir;
    if (!elm::pathDirection(*bot, info->getPosition(), dir)) return true;
    PlayerInput* input = bot->getPlayerInput();
    if (!input) return groundentry::fail(ok, finished);
    // The soldier's senses stand in for the threat level here.
    const float sensed = float(bot->getEnemyEntries().size() + bot->getNeutralEntries().size());
    const float area = vdEnvironment ? vdEnvironment->getAssignedAreaValue(bot) : 0.0f;
    const int32_t wanted = move->update(sensed, area, aiTimer ? aiTimer->getTime() : 0.0f, info->getPosition());
    AIObject* object = info->getObject();
    *ok = changeInfanteryPose(*input, object->getPose(), wanted);
    if (!*ok) return true;
    const float step = elm::frameTime() * groundentry::topSpeed(*info) * elm::poseFactor(object->getPose());
    elm::glide(*info, *bot, *move, dir, step, true);
    return true;
}

bool EntryMoveToMedium::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToMedium", 88);
    return elm::mediumStep(statement, bot, ok, finished, false, false);
}

bool EntryMoveToMediumSoldier::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToMediumSoldier", 76);
    return elm::mediumStep(statement, bot, ok, finished, false, true);
}

bool EntryMoveToObjectMedium::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    if (!dynamic_cast<BAPAMoveToObject*>(statement)) return groundentry::fail(ok, finished);
    return elm::mediumStep(statement, bot, ok, finished, true, false);
}

bool EntryMoveToObjectMediumSoldier::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    if (!dynamic_cast<BAPAMoveToObject*>(statement)) return groundentry::fail(ok, finished);
    return elm::mediumStep(statement, bot, ok, finished, true, true);
}

bool EntryMoveToMediumBoat::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToMediumBoat", 89);
    return elm::boatStep(statement, bot, ok, finished, false);
}

bool EntryMoveToObjectMediumBoat::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    if (!dynamic_cast<BAPAMoveToObject*>(statement)) return groundentry::fail(ok, finished);
    return elm::boatStep(statement, bot, ok, finished, true);
}

}  // namespace kesk::vd::ai
