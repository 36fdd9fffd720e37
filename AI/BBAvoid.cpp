#include "AI/BBAvoid.h"

#include <cmath>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPAvoidCollision.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/World/BCompositeObject.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbavoid {
namespace {

// The path planner treats slower objects as obstacles of its own; 1.0 until the level sets it.
float obstacleSpeedLimit() { return aiPathfindingSetup ? aiPathfindingSetup->getObstacleMaxSpeed() : 1.0f; }

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// The handle of the primary object's information for the side: the handle itself for a primary one.
uint32_t primaryHandle(uint32_t handle, Information& information, int32_t side) {
    AIObject* object = information.getObject();
    if (!object) return c_noHandle;
    if (object->isPrimary()) return handle;
    AIObject* primary = object->getPrimary();
    return primary ? primary->getInformationHandle(side) : c_noHandle;
}

// The bounding sphere of the geometry box, its centre in the world: one read of the box for both.
struct Sphere {
    Vec3 centre;
    float radius = 0.0f;
};
Sphere boundingSphere(Information& information) {
    Sphere out;
    Vec3 local;
    if (const IPIPhysical* physical = information.getPhysical()) {
        const float* b = physical->getBoundingBox();
        local = Vec3(0.5f * (b[0] + b[3]), 0.5f * (b[1] + b[4]), 0.5f * (b[2] + b[5]));
        out.radius = 0.5f * orn2::length(Vec3(b[3] - b[0], b[4] - b[1], b[5] - b[2]));
    }
    out.centre = orn2::add(orn2::rotateVector(local, information.getTransform()), information.getPosition());
    return out;
}

Vec3 velocityOf(Information& information) {
    return information.getMobile() ? information.getMobile()->getVelocity() : Vec3();
}

// The object is a vehicle with the bot at its wheel.
bool drivenByBot(Information& information, Bot* bot) {
    AIObject* object = information.getObject();
    AIObjectUnit* unit = object ? object->getUnit() : nullptr;
    // Null for an empty vehicle.
    AIObject* driver = unit ? unit->getDriverAIObject() : nullptr;
    return driver && driver->getInformationHandle(int32_t(bot->getSide())) == bot->getAIHandle();
}

orn2::world::IObject* rootOf(AIObject* object) {
    orn2::world::IObject* owner = object ? object->getOwner() : nullptr;
    return owner ? orn2::world::getRootObject(owner) : nullptr;
}

}  // namespace
}  // namespace bbavoid


void predictContact(const Vec3& rel, const Vec3& relVel, float lookAhead, float radiusSum, ContactPrediction& out) {
    out.hit = false;
    const float r2 = radiusSum * radiusSum;
    if (orn2::dot(rel, rel) < r2) {
        out.time = 0.0f;
        out.hit = true;
        return;
    }
    const float speed2 = orn2::dot(relVel, relVel);
    if (speed2 < 0.000001f) return;
    const float speed = std::sqrt(speed2);
    if (speed < 0.2f) return;
    const float closest = -orn2::dot(rel, relVel) / speed2;
    if (closest < 0.0f) return;
    const Vec3 nearest = orn2::add(rel, orn2::scale(relVel, closest));
    const float miss2 = orn2::dot(nearest, nearest);
    if (miss2 >= r2) return;
    out.time = closest - std::sqrt(r2 - miss2) / speed;
    if (out.time > lookAhead || out.time < 0.0f) return;
    out.point = orn2::add(rel, orn2::scale(relVel, out.time));
    out.hit = true;
}

bool MobilePredicate::accept(Information& information) {
    if (information.hasType(ITSoldier)) return false;
    AIObject* object = information.getObject();
    if (!object || !object->isPrimary()) return false;
    return information.getMobile() != nullptr || information.hasType(ITNaval);
}

BBAvoid::BBAvoid(uint8_t id, uint8_t group, BBPAvoidCollision* planGenerator, const std::list<unsigned char>& kinds,
                 UrgeCurve* urgeCurve, const float* modifiers)
    : BotBehaviour(id, group, planGenerator, urgeCurve, modifiers), m_avoid(planGenerator) {
    setKinds(kinds);
    makeTargetSlots();
}

BBAvoid::~BBAvoid() = default;

BotBehaviour* BBAvoid::build(const BBArguments& arguments) {
    return buildWithGenerator<BBAvoid, BBPAvoidCollision>(
        arguments, "The avoid behaviour needs an avoid-collision plan generator: built without one");
}

void BBAvoid::reset(Bot* bot) {
    BotBehaviour::reset(bot);
    const int32_t row = rowOf(bot);
    if (row >= 0) setTargetSlot(row, -1);
}

float BBAvoid::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // Without its builder the behaviour has nothing to hand a danger to.
    if (!m_avoid) {
        setFlag(row, false);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    if (!full) {
        setFlag(row, false);
        if (m_avoid->isPlanRequested(bot)) return getUrgency(bot);
        m_avoid->clearPlanRequest(bot);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    const int32_t side = int32_t(bot->getSide());
    Information* own = bbavoid::resolve(bot->getAIHandle());
    float total = 0.0f;
    if (own && own->getObject() && aiEnvironment) {
        const uint32_t ownHandle = bbavoid::primaryHandle(bot->getAIHandle(), *own, side);
        const bbavoid::Sphere sphere = bbavoid::boundingSphere(*own);
        const Vec3& centre = sphere.centre;
        const float radius = sphere.radius;
        const Vec3 velocity = bbavoid::velocityOf(*own);
        const float speed = orn2::length(velocity);
        const float lookAhead = own->getMobile() ? own->getMobile()->getSource().getTemplate().m_avoidCollisionLookAhead
                                                 : 0.0f;
        const float reach = lookAhead * speed + radius;
        m_candidates.clear();
        if (IAIInformationGrid* units = aiEnvironment->getInformationGrid(side, true))
            units->collect(centre.x, centre.z, reach, m_candidates, &m_predicate);
        if (IAIInformationGrid* others = aiEnvironment->getInformationGrid(0, false))
            others->collect(centre.x, centre.z, reach, m_candidates, &m_predicate);
        const bool soldier = own->hasType(ITSoldier);
        uint32_t entering = bot->getChangeTarget();
        if (Information* target = bbavoid::resolve(entering))
            entering = bbavoid::primaryHandle(entering, *target, side);

        const float limit = bbavoid::obstacleSpeedLimit();
        float best = 0.0f;
        ContactPrediction contact;
        for (const uint32_t handle : m_candidates) {
            Information* other = bbavoid::resolve(handle);
            if (!other || bbavoid::drivenByBot(*other, bot)) continue;
            const uint32_t otherHandle = bbavoid::primaryHandle(handle, *other, side);
            if (!other->getPhysical() || otherHandle == ownHandle || handle == entering) continue;
            if (soldier && other->hasType(ITSoldier)) continue;
            const Vec3 otherVelocity = bbavoid::velocityOf(*other);
            const float otherSpeed = orn2::length(otherVelocity);
            const bbavoid::Sphere otherSphere = bbavoid::boundingSphere(*other);
            const Vec3 rel = orn2::sub(otherSphere.centre, centre);
            const Vec3 relVel = orn2::sub(otherVelocity, velocity);
            predictContact(rel, relVel, lookAhead, otherSphere.radius + radius, contact);
            if (!contact.hit) continue;
            if (contact.time == 0.0f || limit > otherSpeed) handOver(bot, handle);
            if (limit > otherSpeed) continue;
            // Two centres on top of each other would make the danger infinite.
            const float distance = std::fmax(orn2::length(rel), 0.01f);
            const float danger = other->getPhysical()->getMass() * orn2::length(relVel) / distance;
            if (std::isnan(danger)) continue;
            total += danger;
            if (danger > best) {
                best = danger;
                setTargetSlot(row, int32_t(handle));
                m_avoid->setCollision(bot, contact.point, handle, relVel, contact.time);
            }
        }
    }
    if (total == 0.0f) {
        setFlag(row, m_avoid->isPlanRequested(bot));
        m_avoid->clearPlanRequest(bot);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    total *= orderFactor(bot, false);
    const float urgency = weight * total;
    setUrgency(row, urgency);
    setFlag(row, false);
    return urgency;
}

void BBAvoid::handOver(Bot* bot, uint32_t handle) {
    Information* own = bbavoid::resolve(bot->getAIHandle());
    if (!own || !own->getMobile() || !aiEnvironment) return;
    orn2::world::IObject* ownRoot = bbavoid::rootOf(own->getObject());
    Information* obstacle = bbavoid::resolve(handle);
    if (!obstacle || !obstacle->getPhysical()) return;
    const float maxSpeed = own->getMobile()->getSource().getTemplate().m_maxSpeed;
    const Vec3 at = obstacle->getPosition();
    std::vector<uint32_t>& neighbours = m_neighbours;
    neighbours.clear();
    if (IAIInformationGrid* units = aiEnvironment->getInformationGrid(int32_t(bot->getSide()), true))
        units->collect(at.x, at.z, 5.0f * maxSpeed + obstacle->getPhysical()->getBoundingRadius(), neighbours,
                       &m_predicate);
    bot->addPotentialObstacle(handle);
    const float limit = bbavoid::obstacleSpeedLimit();
    for (const uint32_t neighbour : neighbours) {
        Information* other = bbavoid::resolve(neighbour);
        if (!other || (!other->getMobile() && !other->hasType(ITNaval))) continue;
        if (bbavoid::drivenByBot(*other, bot)) continue;
        orn2::world::IObject* root = bbavoid::rootOf(other->getObject());
        if (!root || root == ownRoot) continue;
        const float speed = other->getMobile() ? other->getMobile()->getSpeed() : 0.0f;
        if (speed < limit) bot->addPotentialObstacle(neighbour);
    }
}

}  // namespace kesk::vd::ai
