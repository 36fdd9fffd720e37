#include "AI/AIPlanInterpreter/EntryLightMove.h"

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/InfanteryControl.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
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

// The prologue every reduced-detail move shares: the end condition, the bot's own record, its physics at rest.
// Null when the step is over.
Information* begin(BAPAMoveTo& move, Bot* bot, bool* ok, bool* finished) {
    if (BAPCondition* end = move.getEndCondition(); end && end->evaluate(bot)) {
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

}  // namespace
}  // namespace entrylightmove

namespace elm = entrylightmove;

bool EntryMoveToLight::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToLight", 74);
    auto* move = dynamic_cast<BAPAMoveTo*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    Information* info = elm::begin(*move, bot, ok, finished);
    if (!info) return true;
    *ok = true;
    Vec2 dir;
    if (!elm::pathDirection(*bot, info->getPosition(), dir)) return true;
    const float step = elm::frameTime() * groundentry::topSpeed(*info) * elm::c_vehicleShare;
    elm::glide(*info, *bot, *move, dir, step, false);
    return true;
}

bool EntryMoveToLightSoldier::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMoveToLightSoldier", 75);
    auto* move = dynamic_cast<BAPAMoveTo*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    Information* info = elm::begin(*move, bot, ok, finished);
    if (!info) return true;
    *ok = true;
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

}  // namespace kesk::vd::ai
