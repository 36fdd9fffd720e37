/*
 * Moves an engine part's state between its replication interface and the record. captureSnapshot
 * fills the record and scope gives the limits that the field codings use. On the receiving side
 * applyRead sets the fields of the mask and predict sets the newest record again, both through
 * applyEngineRecord. An object without the engine interface is passed over.
 */
#include "Engine/World/Networkable/EngineNetworkable.h"

#include <cmath>

#include "Engine/World/IEngineReplication.h"

namespace kesk::orn2::world {

namespace {

// An engine part without its node is broken mod data.
bool engineNodeOf(IEngineReplication* engine, EngineNodeState& node) {
    if (engine->getEngineNodeState(node)) return true;
    VD_LOG(c_DTError) << "An engine must hava a physics Engine";
    return false;
}

// The limit is symmetric, so the larger magnitude of the two ends counts: -30 and 20 give 1.25 *
// 30 = 37.5.
float engineRotationLimit(float low, float high) {
    return EngineNetworkableTraits::c_rotationMargin * std::fmax(std::fabs(low), std::fabs(high));
}

// The record's fields selected by `mask` onto the engine; the rotation's y is always 0.
void applyEngineRecord(IEngineReplication* engine, const EngineRecord& r, uint32_t mask) {
    using T = EngineNetworkableTraits;
    // The node is read whole and stored whole at the end, so values outside the mask go back as
    // they were.
    EngineNodeState node;
    if (!engineNodeOf(engine, node)) return;
    if (T::has(mask, T::c_runningBit)) engine->setRunning(r.running);
    if (T::has(mask, T::c_disabledBit)) engine->setEngineDisabled(r.disabled);
    if (T::has(mask, T::c_nodeFlagBit)) node.flag = r.nodeFlag;
    if (T::has(mask, T::c_gearBit)) node.gear = r.gear;
    // One setter takes both axes, so either bit sets both angles from the record.
    if (T::has(mask, T::c_rotationZBit) || T::has(mask, T::c_rotationXBit))
        engine->setEngineRotation(Vec3(r.rotationX, 0.0f, r.rotationZ));
    if (T::has(mask, T::c_rotationSpeedZBit)) engine->setEngineRotationSpeed(Vec3(0.0f, 0.0f, r.rotationSpeedZ));
    if (T::has(mask, T::c_nodeSpeedBit)) node.speed = r.nodeSpeed;
    if (T::has(mask, T::c_nodeFactorBit)) node.factor = r.nodeFactor;
    if (T::has(mask, T::c_nodeInputBit)) node.input = r.nodeInput;
    engine->setEngineNodeState(node);
}

}  // namespace

void EngineNetworkableTraits::captureSnapshot(IObject* object, Record& r) {
    IEngineReplication* engine = engineReplicationOf(object);
    if (!engine) return;
    EngineNodeState node;
    // Checked before the first assignment, so a missing node leaves the whole record as it was,
    // the running flag included.
    if (!engineNodeOf(engine, node)) return;
    r.running = engine->isRunning();
    r.disabled = engine->isDisabledByMessage();
    r.nodeFlag = node.flag;
    r.gear = node.gear;
    const Vec3 rotation = engine->getEngineRotation();
    r.rotationZ = rotation.z;
    r.rotationX = rotation.x;
    r.rotationSpeedZ = engine->getEngineRotationSpeed().z;
    r.nodeSpeed = node.speed;
    r.nodeFactor = node.factor;
    r.nodeInput = node.input;
}

FieldScope EngineNetworkableTraits::scope(IObject* object, uint32_t) {
    FieldScope scope;
    IEngineReplication* engine = engineReplicationOf(object);
    if (!engine) return scope;
    scope.limit = engine->getNumberOfGears();
    const Vec3 low = engine->getMinRotationLimit();
    const Vec3 high = engine->getMaxRotationLimit();
    // The z limit serves the rotation speed too, since its field names the same limit index.
    scope.scaleLimits[c_zLimit] = engineRotationLimit(low.z, high.z);
    scope.scaleLimits[c_xLimit] = engineRotationLimit(low.x, high.x);
    return scope;
}

void EngineNetworkableTraits::applyRead(IObject* object, const Record& r, uint32_t mask, bool, bool) {
    if (IEngineReplication* engine = engineReplicationOf(object)) applyEngineRecord(engine, r, mask);
}

// The mask is all ones without bit 9, or 0xFFFFFDFF, so the node's input stays as the engine has
// it. The ring is indexed unchecked, which is why a missing one ends the call first.
void EngineNetworkableTraits::predict(Kind& kind, float) {
    if (kind.m_resetPending || !kind.m_ring || !kind.m_object) return;
    IEngineReplication* engine = engineReplicationOf(kind.m_object);
    if (!engine) return;
    // The whole newest record but the node's input, which the engine's update consumes.
    applyEngineRecord(engine, kind.m_ring[kind.m_newest], 0xFFFFFFFFu & ~(1u << c_nodeInputBit));
}

}  // namespace kesk::orn2::world
