/*
 * Carries a soldier's state from the side that records it to the side that shows it. To send,
 * capture and captureInit fill a record from the object, scope supplies the limits its fields are
 * coded against, and beforeWrite and wireMask settle whether it may go out and under which mask.
 * To receive, beforeRead and takeWireMask interpret that mask, and applyRead sets what does not
 * wait for prediction. predict then places the soldier between or beyond the timestamped records
 * of the ring, by the prediction mode. The explosion reaction has no field of its own: it travels
 * as a bit above the 14 field bits and changes how a record is applied and predicted.
 */
#include "Engine/World/Networkable/VDSoldierNetworkable.h"

#include <cmath>

#include "Engine/Animation/AnimationStateInstance.h"
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ISoldierReplication.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

// The same indices go to getAnimationChannel and to setAnimationStateById, so the state captured
// from a channel comes back to that channel.
constexpr int32_t c_soldierLowerBody = 0;
constexpr int32_t c_soldierUpperBody = 1;
// Bracketing records further apart than this are no base to move between.
constexpr float c_soldierBracketGap = 500.0f;

// A missing channel gives -1. getStateSpeed has to fill three outputs, but only the state it
// returns is wanted, so the speeds are dropped.
int32_t soldierStateOf(animationTools::AnimationStateInstance* channel) {
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    return channel ? channel->getStateSpeed(s0, s1, s2) : -1;
}

// Does nothing without the channel, so predict need not look for it first. The soldier itself must
// not be null.
void setSoldierChannel(ISoldierReplication* soldier, int32_t channel, int32_t state) {
    if (animationTools::AnimationStateInstance* instance = soldier->getAnimationChannel(channel)) instance->setState(state);
}

// Without a physics node only the place is taken, and the three motion vectors keep what the
// record already held.
void captureSoldierMotion(IObject* object, VDSoldierRecord& r) {
    captureTransform(object, r.rotation, r.position);
    if (IPhysicsNode* node = objectPhysicsNode(object)) {
        r.velocity = node->getVelocity();
        r.acceleration = node->getAcceleration();
        r.secondAcceleration = node->getFrictionAcceleration();
    }
}

void zeroSoldierAngularMotion(IPhysicsNode* node) {
    const Vec3 zero;
    node->setAngularVelocity(zero);
    node->setAngularAcceleration(zero);
    node->setFrictionAngularAcceleration(zero);
}

void zeroSoldierMotion(IPhysicsNode* node) {
    const Vec3 zero;
    node->setVelocity(zero);
    node->setAcceleration(zero);
    node->setFrictionAcceleration(zero);
    zeroSoldierAngularMotion(node);
}

// Accepts a null soldier, since predict also runs for an object bound without one.
void setSoldierAim(ISoldierReplication* soldier, float point, float turn) {
    if (!soldier) return;
    soldier->setPointAngle(point);
    soldier->setTurnAngle(turn);
}

// Folds a lower and an upper limit into one magnitude that covers both signs: limits of -30 and 45
// give 45.
float largerSoldierLimit(float a, float b) { return std::fmax(std::fabs(a), std::fabs(b)); }

// from + v k.
Vec3 soldierAlong(const Vec3& from, const Vec3& v, float k) { return Vec3(from.x + v.x * k, from.y + v.y * k, from.z + v.z * k); }

// The receiving side's view of one soldier while it predicts.
struct PredictedSoldier {
    IObject* object;
    ISoldierReplication* soldier;
    IPhysicsNode* node;
    bool free;  // without a parent, where only the networkable places it

    // With a parent the record's place is ignored. It may hold none at all, since capture leaves
    // it out for a soldier with a parent.
    void show(const Quat& rotation, const Vec3& position) const {
        if (free) applyTransform(object, rotation, position);
    }
    // The newest record as it is; the first kit part goes back to its state 1.
    void showNewest(const VDSoldierRecord& e) const {
        show(e.rotation, e.position);
        setSoldierAim(soldier, e.pointAngle, e.turnAngle);
        if (soldier && soldier->hasActiveKitPart()) soldier->setActiveKitPartState(1);
    }
};

// The states of the mask's animation fields need the state machine; a soldier template without one is broken mod
// data.
bool soldierStatesReady(uint32_t mask) {
    // A mask without either state bit passes without asking for the machine, so its absence only
    // stops and logs those updates that need it.
    if (!(mask & VDSoldierNetworkableTraits::c_animationStateBits) ||
        animationTools::AnimationStateMachine::getInstance())
        return true;
    VD_LOG(c_DTError) << "No animstatemachine found";
    return false;
}

}  // namespace

// Starts from the 14 bits of the mask itself and adds the assumed size of each field present.
// Position and hit points, mask 0x81, give 14 + 36 + 8 = 58; the full update mask 0x39FD gives
// 239.
uint32_t VDSoldierNetworkableTraits::assumedBits(uint32_t mask) {
    uint32_t bits = c_fieldBits;
    for (uint32_t bit = 0; bit < c_fieldBits; ++bit)
        if (has(mask, static_cast<uint8_t>(bit))) bits += c_assumedBits[bit];
    return bits;
}

ISoldierReplication* VDSoldierNetworkableTraits::bind(IObject* object) { return soldierReplicationOf(object); }

void VDSoldierNetworkableTraits::capture(const View& v, VDSoldierRecord& r) {
    if (!v->m_parent) captureSoldierMotion(v, r);
    if (IArmor* armor = objectArmor(v)) r.hitPoints = wholeHitPoints(armor->getHitPoints(), true);
    ISoldierReplication* soldier = v.soldier;
    if (!soldier) return;
    r.turnAngle = soldier->getTurnAngle();
    r.pointAngle = soldier->getPointAngle();
    int8_t first = 0, second = 0;
    soldier->getMovementInput(first, second);
    // Each byte goes through uint8_t first, or a negative one would fill the higher bits with its
    // sign. Inputs -1 and 2 pack to 0x02FF, and applyRead splits them again.
    r.movementInput = uint32_t(uint8_t(first)) | uint32_t(uint8_t(second)) << 8;
    r.lowerBodyState = soldierStateOf(soldier->getAnimationChannel(c_soldierLowerBody));
    r.upperBodyState = soldierStateOf(soldier->getAnimationChannel(c_soldierUpperBody));
    r.activeItem = soldier->getActiveItem();
    r.stateBits = soldier->getNetworkStateBits();
    r.explosionReaction = soldier->isExplosionReacting();
    r.kitPartFlag = soldier->hasActiveKitPart() && soldier->getActiveKitPartFlag();
}

// Adds the place and motion for exactly the case capture skips, a soldier with a parent. The kit
// part's flag here means that its state is 0, the same meaning applyRead gives it.
void VDSoldierNetworkableTraits::captureInit(const View& v, VDSoldierRecord& r) {
    if (v->m_parent) captureSoldierMotion(v, r);
    ISoldierReplication* soldier = v.soldier;
    r.kitPartFlag = soldier && soldier->hasActiveKitPart() && soldier->getActiveKitPartState() == 0;
}

FieldScope VDSoldierNetworkableTraits::scope(const View& v, uint32_t fields) {
    FieldScope s;
    if (has(fields, c_hitPointsBit)) {
        // Without armour there is no maximum to code the hit points against, so the field is
        // marked as not present.
        if (IArmor* armor = objectArmor(v)) s.limit = wholeHitPoints(armor->getMaxHitPoints(), false);
        else s.present &= ~(1u << c_hitPointsBit);
    }
    if (fields & c_animationStateBits) {
        const animationTools::AnimationStateMachine* machine = animationTools::AnimationStateMachine::getInstance();
        // States are coded as a range whose top is the last valid index: 200 states give 199. The
        // zero covers a missing machine, which beforeWrite already refuses for these fields.
        s.secondLimit = machine ? machine->getStateCount() - 1 : 0;
    }
    constexpr uint32_t aim = (1u << c_turnAngleBit) | (1u << c_pointAngleBit);
    if (ISoldierReplication* soldier = (fields & aim) ? v.soldier : nullptr) {
        float a = 0.0f, b = 0.0f;
        soldier->getTurnLimits(a, b);
        // The slots follow the last number of the two angles' entries in c_fields: 0 for the turn
        // angle, 1 for the point angle. Swapping them would scale each angle by the other's limit.
        s.scaleLimits[0] = largerSoldierLimit(a, b);
        soldier->getPointLimits(a, b);
        s.scaleLimits[1] = largerSoldierLimit(a, b);
    }
    return s;
}

bool VDSoldierNetworkableTraits::beforeWrite(IObject*, const io::BitStream& stream, uint32_t mask) {
    // The room is judged by the assumed sizes before anything is written. A stream with exactly
    // that many bits left still passes.
    if (assumedBits(mask) > stream.getBitsLeft()) return false;
    return soldierStatesReady(mask);
}

uint32_t VDSoldierNetworkableTraits::wireMask(const VDSoldierRecord& r, uint32_t mask) {
    // Drops whatever stands above the 14 fields, so bit 14 can only come from the record. The
    // explosion travels only along with the acceleration: mask 0x200 becomes 0x4200 for a soldier
    // thrown by a blast.
    const uint32_t fields = mask & ((1u << c_fieldBits) - 1);
    return has(mask, c_accelerationBit) && r.explosionReaction ? fields | c_explosionWireBit : fields;
}

bool VDSoldierNetworkableTraits::beforeRead(IObject*, uint32_t mask, bool& reset) {
    // Dropping the reset costs nothing in applyRead, which treats an explosion like a reset and
    // sets place and motion at once.
    if (mask & c_explosionWireBit) reset = false;
    return soldierStatesReady(mask);
}

void VDSoldierNetworkableTraits::takeWireMask(VDSoldierRecord& r, uint32_t mask) {
    // Set from every mask read, so an update without the bit also ends the reaction.
    r.explosionReaction = (mask & c_explosionWireBit) != 0;
}

void VDSoldierNetworkableTraits::applyRead(const View& v, const VDSoldierRecord& r, uint32_t mask, bool reset,
                                           bool applyLock) {
    IObject* object = v;
    ISoldierReplication* soldier = v.soldier;
    // Outside a reset or an explosion, place, aim, movement input, lower body and motion are left
    // to predict. The place is applied without testing the mask, the rest only where its bit is
    // set.
    if (reset || r.explosionReaction) {
        if (!object->m_parent) applyTransform(object, r.rotation, r.position);
        if (soldier) {
            if (has(mask, c_pointAngleBit)) soldier->setPointAngle(r.pointAngle);
            if (has(mask, c_turnAngleBit)) soldier->setTurnAngle(r.turnAngle);
            if (has(mask, c_movementInputBit))
                soldier->setMovementInput(int8_t(r.movementInput & 0xFF), int8_t(r.movementInput >> 8 & 0xFF));
            if (!applyLock && has(mask, c_lowerBodyStateBit))
                soldier->setAnimationStateById(c_soldierLowerBody, r.lowerBodyState);
        }
        if (IPhysicsNode* node = objectPhysicsNode(object)) {
            if (has(mask, c_velocityBit)) node->setVelocity(r.velocity);
            if (has(mask, c_accelerationBit)) node->setAcceleration(r.acceleration);
            if (has(mask, c_secondAccelerationBit)) node->setFrictionAcceleration(r.secondAcceleration);
            zeroSoldierAngularMotion(node);
        }
    }
    if (!soldier) return;
    if (!applyLock) {
        // The upper body is set on ordinary updates too, but not by one that carries the
        // acceleration.
        if (has(mask, c_upperBodyStateBit) && !has(mask, c_accelerationBit))
            soldier->setAnimationStateById(c_soldierUpperBody, r.upperBodyState);
        if (IArmor* armor = has(mask, c_hitPointsBit) ? objectArmor(object) : nullptr) {
            // Must be read before setHitPoints overwrites it, since the damage is the difference.
            // Going from 80 to 65 applies 15, and a heal from 50 to 70 applies -20. Death is then
            // judged by what the armour really holds.
            const float before = armor->getHitPoints();
            const auto received = static_cast<float>(r.hitPoints);
            armor->setHitPoints(received);
            if (before - received != 0.0f) soldier->applyDamage(before - received);
            soldier->setDead(!(armor->getHitPoints() > 0.0f));
        }
        if (has(mask, c_activeItemBit)) soldier->selectItem(static_cast<int8_t>(r.activeItem & 0xFF));
        if (has(mask, c_stateBitsBit)) soldier->setNetworkStateBits(static_cast<uint16_t>(r.stateBits));
    }
    // Runs even under applyLock. An update without the flag's bit counts as flag off and puts the
    // part in state 1.
    if (soldier->hasActiveKitPart())
        soldier->setActiveKitPartState(has(mask, c_kitPartFlagBit) && r.kitPartFlag ? 0 : 1);
}

void VDSoldierNetworkableTraits::predict(Kind& kind, float now) {
    if (kind.m_resetPending || !kind.m_ring || !kind.m_object) return;
    PredictionMode mode = kind.m_info ? kind.m_info->getPredictionMode() : io::PMNone;
    // A global cubic setting raises only linear objects; those with no prediction or with physics
    // keep their own mode.
    if (mode == io::PMLinear && globalPredictionMode() == io::PMCubic) mode = io::PMCubic;
    if (mode == io::PMUsePhysics) return;
    VDSoldierRecord* ring = kind.m_ring;
    VDSoldierRecord& e = ring[kind.m_newest];
    // Adding the ring size before subtracting keeps the index unsigned: with the newest at 0 this
    // is entry 15. With fewer than two records that entry is stale, which estimateVelocity checks.
    const VDSoldierRecord& p = ring[(kind.m_newest + Kind::c_ringSize - 1) % Kind::c_ringSize];
    // The soldier is shown this far in the past, so that records on both sides of t have usually
    // arrived.
    const float t = now - static_cast<float>(interpolationTime());
    const auto extrapolation = static_cast<float>(extrapolationTime());
    const PredictedSoldier at{kind.m_object, kind.m_binding, objectPhysicsNode(kind.m_object),
                       !kind.m_object->m_parent};

    const auto estimateVelocity = [&] {
        if (!at.node) return;
        if (kind.m_ringCount < 2 || !(e.timeStamp > p.timeStamp)) e.velocity = Vec3();
        else {
            // Time stamps are in milliseconds: 0.25 moved in 50 ms is 0.25 * 20 = 5 per second.
            // The result replaces the received velocity in the ring's own entry.
            const float perSecond = 1000.0f / (e.timeStamp - p.timeStamp);
            e.velocity = Vec3((e.position.x - p.position.x) * perSecond, (e.position.y - p.position.y) * perSecond,
                              (e.position.z - p.position.z) * perSecond);
        }
    };
    // The two records around t close enough to move between, and how far t is from the first.
    uint32_t a = 0, b = 0;
    float f = 1.0f;
    const auto bracket = [&] {
        if (!(t <= e.timeStamp) || !kind.findBracket(t, a, b)) return false;
        const float gap = ring[b].timeStamp - ring[a].timeStamp;
        if (!(gap > 0.0f && gap < c_soldierBracketGap)) return false;
        // Records at most a millisecond apart go straight to the later one rather than dividing by
        // a tiny gap. Otherwise t 30 ms into a 100 ms gap gives 0.3.
        f = gap <= 1.0f ? 1.0f : (t - ring[a].timeStamp) / gap;
        return true;
    };
    const float ahead = t - e.timeStamp;
    // Past the limit neither this nor bracket holds, and the soldier is put back at the newest
    // record instead of drifting on.
    const bool extrapolates = ahead > 0.0f && ahead <= extrapolation;

    if (e.explosionReaction) {
        // Thrown by a blast, the soldier only moves.
        estimateVelocity();
        // Comes after the estimate, so the record's velocity is renewed even for a soldier with a
        // parent.
        if (!at.free) return;
        Vec3 position = e.position;
        if (bracket()) position = lerpPosition(ring[a].position, ring[b].position, f);
        else if (extrapolates) position = soldierAlong(e.position, e.velocity, ahead / 1000.0f);
        kind.m_object->setPosition(position);
        return;
    }
    ISoldierReplication* soldier = at.soldier;
    switch (mode) {
        case io::PMNone:
            at.show(e.rotation, e.position);
            if (soldier) {
                setSoldierAim(soldier, e.pointAngle, e.turnAngle);
                setSoldierChannel(soldier, c_soldierLowerBody, e.lowerBodyState);
                setSoldierChannel(soldier, c_soldierUpperBody, e.upperBodyState);
                soldier->setNetworkStateBits(static_cast<uint16_t>(e.stateBits));
            }
            if (at.node) zeroSoldierMotion(at.node);
            return;
        case io::PMLinear: {
            if (soldier) {
                setSoldierChannel(soldier, c_soldierLowerBody, e.lowerBodyState);
                // While the soldier lives, linear prediction leaves the upper body to what
                // applyRead set.
                if (soldier->isDead()) setSoldierChannel(soldier, c_soldierUpperBody, e.upperBodyState);
                soldier->setNetworkStateBits(static_cast<uint16_t>(e.stateBits));
                soldier->selectItem(static_cast<int8_t>(e.activeItem & 0xFF));
            }
            if (at.node) {
                estimateVelocity();
                const Vec3 zero;
                if (at.node->isMobile()) at.node->setVelocity(zero);
                at.node->setAcceleration(zero);
                zeroSoldierAngularMotion(at.node);
                at.node->setFrictionAcceleration(zero);
            }
            int32_t outcome = 0;
            if (bracket()) {
                const VDSoldierRecord& ra = ring[a];
                const VDSoldierRecord& rb = ring[b];
                Quat rotation;
                slerpQuaternion(rotation, ra.rotation, rb.rotation, f);
                at.show(rotation, lerpPosition(ra.position, rb.position, f));
                setSoldierAim(soldier, ra.pointAngle + (rb.pointAngle - ra.pointAngle) * f,
                       ra.turnAngle + (rb.turnAngle - ra.turnAngle) * f);
                outcome = 2;
            } else if (extrapolates) {
                at.show(e.rotation, soldierAlong(e.position, e.velocity, ahead / 1000.0f));
                setSoldierAim(soldier, e.pointAngle, e.turnAngle);
                outcome = 1;
            } else {
                at.showNewest(e);
            }
            // 2 means between two records, 1 beyond the newest, 0 the newest as it is. It is kept
            // only where the networkable really placed the soldier.
            if (at.free) kind.m_predictionOutcome = outcome;
            return;
        }
        case io::PMCubic: {
            if (soldier) {
                setSoldierChannel(soldier, c_soldierLowerBody, e.lowerBodyState);
                setSoldierChannel(soldier, c_soldierUpperBody, e.upperBodyState);
            }
            if (at.node) zeroSoldierMotion(at.node);
            uint32_t q[4];
            // Needs two records on each side of t. The outer two only shape the position curve;
            // rotation and aim move between the inner two. With too few records the newest is
            // shown, without a linear step between.
            if (t <= e.timeStamp && kind.findBracket4(t, q)) {
                const VDSoldierRecord& r1 = ring[q[1]];
                const VDSoldierRecord& r2 = ring[q[2]];
                const float g = bracketFraction(t, r1.timeStamp, r2.timeStamp);
                Quat rotation;
                slerpQuaternion(rotation, r1.rotation, r2.rotation, g);
                at.show(rotation, hermitePosition(ring[q[0]].position, r1.position, r2.position, ring[q[3]].position, g));
                setSoldierAim(soldier, r1.pointAngle + (r2.pointAngle - r1.pointAngle) * g,
                       r1.turnAngle + (r2.turnAngle - r1.turnAngle) * g);
            } else if (extrapolates) {
                at.show(e.rotation, soldierAlong(e.position, e.velocity, ahead / extrapolation));
                setSoldierAim(soldier, e.pointAngle, e.turnAngle);
            } else {
                at.showNewest(e);
            }
            return;
        }
        default: return;
    }
}

}  // namespace kesk::orn2::world
