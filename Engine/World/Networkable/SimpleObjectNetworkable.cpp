/*
 * Carries a world object's transform, node motion, hit points and spawner state between the object
 * and its record. For sending, capture and captureSnapshot fill the record, and scope removes the
 * fields the object cannot have. For receiving, applyRead writes motion to the node only on a
 * reset, while beforePredict readies the node for the prediction mode in use. All of them reach
 * the node through mobileNode, so an object without a moving node has no motion to send or set.
 */
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"

#include <cmath>

#include "Engine/World/IArmor.h"
#include "Engine/World/ISpawnerState.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

// Everything but the velocity: the node is left to move at it alone.
void clearAccumulators(IPhysicsNode* node) {
    const Vec3 zero;
    node->setAngularVelocity(zero);
    node->setAcceleration(zero);
    node->setAngularAcceleration(zero);
    node->setFrictionAcceleration(zero);
    node->setFrictionAngularAcceleration(zero);
}

}  // namespace

IPhysicsNode* SimpleObjectNetworkableTraits::mobileNode(IObject* object) {
    IPhysicsNode* node = objectPhysicsNode(object);
    return node && node->isMobile() ? node : nullptr;
}

void SimpleObjectNetworkableTraits::capture(IObject* object, Record& r) {
    captureTransform(object, r.rotation, r.position);
    // Without a mobile node the motion fields keep what the record held; scope leaves them out.
    if (IPhysicsNode* node = mobileNode(object)) {
        r.velocity = node->getVelocity();
        r.acceleration = node->getAcceleration();
        r.secondAcceleration = node->getFrictionAcceleration();
        r.angularVelocity = node->getAngularVelocity();
        r.angularAcceleration = node->getAngularAcceleration();
        r.secondAngularAcceleration = node->getFrictionAngularAcceleration();
        r.sleeping = node->isSleeping();
    }
    if (IArmor* armor = objectArmor(object)) r.hitPoints = wholeHitPoints(armor->getHitPoints(), true);
}

// Only the low two bits are kept, the width this field has on the wire, so a state of 6 is
// recorded as 2.
void SimpleObjectNetworkableTraits::captureSnapshot(IObject* object, Record& r) {
    // The object itself is left as it stands: written back, the record's transform would move it in the culler
    // on every pass, and the clients are sent the record either way.
    if (auto* spawned = dynamic_cast<ISpawnerState*>(object)) r.state = spawned->getSpawnerState() & 3u;
}

bool SimpleObjectNetworkableTraits::marksEveryChange(IObject* object) {
    // A mobile node's motion changes in its integration, which marks nothing; a part's placement follows its
    // parent's.
    return !object->m_parent && !mobileNode(object);
}

FieldScope SimpleObjectNetworkableTraits::scope(IObject* object, uint32_t) {
    FieldScope s;
    // An object with neither a mobile node nor armour loses 0x3EC and 0x10, so of the eleven mask
    // bits only 0x403 can stay: rotation, position and state.
    if (!mobileNode(object)) s.present &= ~c_physicsMask;
    if (IArmor* armor = objectArmor(object)) s.limit = wholeHitPoints(armor->getMaxHitPoints(), false);
    else s.present &= ~(1u << c_hitPointsBit);
    return s;
}

void SimpleObjectNetworkableTraits::applyRead(IObject* object, const Record& r, uint32_t mask, bool reset,
                                              bool applyLock) {
    // Between resets the node's motion is left to beforePredict; hit points and spawner state
    // further down are applied with or without a reset.
    if (reset) {
        if (IPhysicsNode* node = mobileNode(object)) {
            if (has(mask, c_velocityBit)) node->setVelocity(r.velocity);
            if (has(mask, c_accelerationBit)) node->setAcceleration(r.acceleration);
            if (has(mask, c_angularVelocityBit)) node->setAngularVelocity(r.angularVelocity);
            if (has(mask, c_angularAccelerationBit)) node->setAngularAcceleration(r.angularAcceleration);
            if (has(mask, c_secondAccelerationBit)) node->setFrictionAcceleration(r.secondAcceleration);
            if (has(mask, c_secondAngularAccelerationBit))
                node->setFrictionAngularAcceleration(r.secondAngularAcceleration);
            // applyLock holds back sleeping and hit points, but not the motion or the spawner
            // state.
            if (has(mask, c_sleepingBit) && !applyLock) {
                if (r.sleeping) node->setSleepCounter(-1);
                else node->wakeUp();
            }
        }
    }
    if (!applyLock && has(mask, c_hitPointsBit))
        if (IArmor* armor = objectArmor(object)) armor->setHitPoints(static_cast<float>(r.hitPoints));
    if (has(mask, c_stateBit))
        if (auto* spawned = dynamic_cast<ISpawnerState*>(object)) spawned->setSpawnerState(static_cast<uint8_t>(r.state));
}

bool SimpleObjectNetworkableTraits::beforePredict(IObject* object, PredictionMode mode, Record& newest,
                                                  const Record* previous, bool holdAsleep) {
    IPhysicsNode* node = mobileNode(object);
    if (node) {
        // Done ahead of the switch, so the node sleeps or wakes in modes that return false as
        // well.
        if (newest.sleeping || holdAsleep) node->setSleepCounter(-1);
        else node->wakeUp();
    }
    switch (mode) {
        case io::PMNone:
            // Accelerations set by an earlier reset would otherwise go on changing the motion.
            if (node) clearAccumulators(node);
            return true;
        case io::PMLinear: {
            // Without a mobile node the object stays where the last reset put it.
            if (!node) return false;
            Vec3 estimate;
            // The estimate stays zero without a previous record or when time did not advance,
            // which also rules out dividing by 0. Moving 2 units in 100 ms gives 20 per second.
            if (previous && newest.timeStamp > previous->timeStamp) {
                const float seconds = (newest.timeStamp - previous->timeStamp) / 1000.0f;
                estimate = Vec3((newest.position.x - previous->position.x) / seconds,
                                (newest.position.y - previous->position.y) / seconds,
                                (newest.position.z - previous->position.z) / seconds);
            }
            // Replaces the received velocity, so that the record and the node agree.
            newest.velocity = estimate;
            node->setVelocity(estimate);
            clearAccumulators(node);
            return true;
        }
        // Unlike linear mode, this leaves the node's velocity as it is.
        case io::PMCubic:
            if (node) clearAccumulators(node);
            return true;
        default: return false;
    }
}

}  // namespace kesk::orn2::world
