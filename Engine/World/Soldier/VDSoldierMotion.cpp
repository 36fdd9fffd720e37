// The soldier's motion: its tick, its input with stances and walking, its state word and its camera shake.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/CLibraryRandom.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/ISkeletonCollisionMesh.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Soldier/ISeatLookLimits.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Soldier/SoldierSettings.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/SoldierPeriodTracker.h"

namespace kesk::orn2::world {

using animationTools::AnimationStateInstance;

namespace vdsoldiermotion {
namespace {

using vd::PlayerInput;
namespace in = io;

// Input amounts are scaled by dt times this rate, so at a step of 1/30 second one unit of input
// counts as one unit of turn.
constexpr float c_tickRate = 30.0f;
constexpr int32_t c_sstJump = 4;
// This is 1/127, so a ramp byte of 127 gives an axis of 1.
constexpr float c_byteToAxis = 0.007874016f;
constexpr float c_leadLimit = 30.0f;
constexpr float c_otherParentTurnShare = 0.6f;
constexpr float c_otherParentLeadLimit = 18.0f;
constexpr float c_otherParentPointShare = 0.4f;
constexpr float c_landingSpeed = 2.0f;
// Squared: faster than 8 units a second.
constexpr float c_thrownSpeedSquared = 64.0f;
constexpr double c_explosionWindow = 0.2;
constexpr float c_freeFallSpeed = -8.0f;
constexpr float c_freeFallHeight = 10.0f;
constexpr float c_airborneAfter = 0.34f;
constexpr int32_t c_motionPackSlot = 11;
const Vec3 c_upright{0.0f, 1.0f, 0.0f};

IPhysicsNode* nodeOf(IObject* object) {
    return object->m_physicsNode ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

IResponsePhysics* responseOf(IObject* object) {
    return object->m_responsePhysics ? queryAs<IResponsePhysics>(object->m_responsePhysics, IID_IResponsePhysics)
                                     : nullptr;
}

float valueOf(const PlayerInput& input, uint32_t id) { return input.isInputSet(id) ? input.m_values[id] : 0.0f; }

void setIfPresent(PlayerInput& input, uint32_t id, float value) {
    if (input.isInputSet(id)) input.m_values[id] = value;
}

// A value that is no number snaps to none.
float snapAxis(float v) {
    if (!std::isfinite(v)) return 0.0f;
    return v > 0.1f ? 1.0f : (v < -0.1f ? -1.0f : v);
}

// Tiny values, values beyond 99999 and values that are no number count as none.
float cleanValue(float v) {
    if (!std::isfinite(v) || std::fabs(v) < 0.001f || v > 99999.0f || v < -99999.0f) return 0.0f;
    return v;
}

// Turns a ramp byte into a plain direction: 60 gives 1, while 50 still gives 0.
float axisFromByte(int8_t byte) { return byte > 50 ? 1.0f : (byte < -50 ? -1.0f : 0.0f); }

float signOf(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

Vec3 toward(const Vec3& from, const Vec3& to, float share) { return add(from, scale(sub(to, from), share)); }

// Right = up x forward, forward = right x up, up = forward x right, each normalised; an axis without length leaves
// the blended axes as they are.
void orthonormalizeBody(Vec3& right, Vec3& up, Vec3& forward) {
    Vec3 u = up;
    Vec3 f = forward;
    if (u.normalize() != c_mathOk || f.normalize() != c_mathOk) return;
    Vec3 r = cross(u, f);
    if (r.normalize() != c_mathOk) return;
    f = cross(r, u);
    f.normalize();
    u = cross(f, r);
    u.normalize();
    right = r;
    up = u;
    forward = f;
}

void setAxes(Mat4& m, const Vec3& right, const Vec3& up, const Vec3& forward) {
    m.setRow(0, right);
    m.setRow(1, up);
    m.setRow(2, forward);
}

IObject* objectOfCamera(ICameraObject* camera) { return camera ? queryAs<IObject>(camera, IID_IObject) : nullptr; }

double gameTime() { return simpleObjectGame ? simpleObjectGame->getGameTime() : 0.0; }

bool onServer() { return serverGame() != nullptr; }

// The multipliers of the seat the soldier sits in; null under any other parent.
ISeatLookLimits* seatOf(IObject* parent) {
    IObjectTemplate* t = parent ? parent->m_template : nullptr;
    if (!t || t->getClassId() != CID_SeatObjectTemplate) return nullptr;
    return dynamic_cast<ISeatLookLimits*>(t);
}

}  // namespace
}  // namespace vdsoldiermotion

using namespace vdsoldiermotion;

// ---- the tick

void VDSoldier::update(float dt, uint32_t updateFlags) {
    // A physics-only update skips the carrier timer, position ring, eye camera and collision
    // skeleton, but still aligns and moves the body.
    SoldierMotion& m = *m_motion;
    const bool bookkeeping = (updateFlags & c_physicsOnlyUpdate) == 0;
    if (bookkeeping) {
        if (m.carrierTimer > 0.0f)
            m.carrierTimer -= dt;
        else
            m.carrierTimer = 0.0f;
        const Vec3 at = getTransform().row(3);
        // Empty entries would put a fresh soldier at the world's origin for the hit test.
        if (!m.ringFilled) {
            m.positionRing.fill(at);
            m.ringFilled = true;
        }
        // After the step, ringIndex points at the oldest entry, which is the next to be
        // overwritten.
        m.positionRing[static_cast<size_t>(m.ringIndex)] = at;
        m.ringIndex = (m.ringIndex + 1) % c_soldierPositionRing;
    }
    IPhysicsNode* node = nodeOf(this);
    // Comes after the bookkeeping, so a disabled soldier or one without a physics node still
    // records his positions.
    if ((m_flags & disabled) || !node) return;
    Bundle::update(dt, updateFlags);

    const VDSoldierTemplate* t = getSoldierTemplate();
    const uint32_t flags = channel(SCLowerBody).getStateFlags();
    const int32_t parachuteFall = t->getStateIndex(SSLbParachuteFall);
    // The test for a negative index keeps a missing state from matching a channel that has no
    // state.
    const auto inFreeFall = [&] { return parachuteFall >= 0 && getAnimationState(SCLowerBody) == parachuteFall; };
    if (!isSeated()) {
        if (IObject* ladder = getLadder()) {
            IObject* root = getRootObject(ladder);
            // A ladder can belong to a larger object. When the armor of its root is destroyed or
            // critically damaged, the climb ends.
            auto* armor = root ? static_cast<IArmor*>(root->getComponent(IID_IArmor, IID_IArmor)) : nullptr;
            if (armor && (armor->isDestroyed() || armor->isCriticallyDamaged())) stopClimbing();
        }
        // Replicated kit-part states apply only to a copy that is not authoritative, never on the server.
        alignBody(*node, flags);
    }

    if (!(m.stateBits & c_ssbParachute)) {
        // Free fall ends when vertical speed drops below 2: at -1.5 the landing plays, at -12 the
        // fall goes on.
        if (inFreeFall() && std::fabs(node->getVelocity().y) < c_landingSpeed) {
            setAnimationStateByName(SCLowerBody, "Lb_ParachuteHitGround", true);
            setAnimationStateByName(SCUpperBody, "Ub_ParachuteHitGround", true);
        }
        // Kit parts may override animations only on an authoritative soldier who is not seated, in
        // free fall, on a ladder or swimming, as those states choose their own.
        if (isAuthoritative() && getActiveKitPartCount() > 0 && !isSeated() && !inFreeFall() && !getLadder() &&
            !(flags & c_asmIsSwimming))
            applyKitPartAnims(flags);
    } else {
        // An open parachute discards ground contact, so handleInput sees no ground to jump from.
        // Vertical speed decides when it closes.
        m.stateBits &= static_cast<uint16_t>(~c_ssbGroundContact);
        if (std::fabs(node->getVelocity().y) < c_landingSpeed) setParachute(false);
    }

    if (bookkeeping) {
        updateEyeCamera();
        refreshCollisionSkeleton(dt);
    }
    if (isSeated()) return;

    // -1 means no status. A new value is copied to shownRepairStatus and held for one second; if
    // it has not changed when the hold runs out, both return to -1. A different value restarts the
    // hold.
    if (m.repairStatus != -1.0f) {
        if (m.repairStatus == m.shownRepairStatus) {
            m.repairStatusHold -= dt;
            if (m.repairStatusHold < 0.0f) {
                m.repairStatusHold = 0.0f;
                m.repairStatus = m.shownRepairStatus = -1.0f;
            }
        } else {
            m.shownRepairStatus = m.repairStatus;
            m.repairStatusHold = 1.0f;
        }
    }
    if (m.dead)
        updateDeadBody(*node);
    else
        updateLivingBody(dt, *node, inFreeFall());
}

// Blends the body's up axis towards its target, then rebuilds all three axes at right angles, so
// the tilt changes over several updates.
void VDSoldier::alignBody(IPhysicsNode& node, uint32_t flags) {
    const SoldierMotion& m = *m_motion;
    Mat4 body = node.getTransform();
    Vec3 right = body.row(0);
    Vec3 up = body.row(1);
    Vec3 forward = body.row(2);
    if (!m.dead && !(flags & c_asmIsLying)) {
        // Standing removes half the tilt per update: up (0.6, 0.8, 0) becomes (0.3, 0.9, 0) before
        // normalising. Near horizontal or upside down it jumps straight to upright, as a blend of
        // nearly opposite vectors has almost no length.
        up = up.y <= 0.1f ? c_upright : toward(up, c_upright, 0.5f);
    } else {
        if (m.dead) offsetDeadCollisionMesh();
        if (m.normalFromTerrain && geom::terrain) {
            Vec3 normal;
            const Vec3 at = body.row(3);
            geom::terrain->getNormal(at.x, at.z, normal);
            up = toward(up, normal, 0.1f);
        } else {
            // A contact normal with y below 0.3 is too steep to lie on, so the body turns upright
            // instead of following a wall.
            up = m.groundNormal.y < 0.3f ? c_upright : toward(up, m.groundNormal, 0.1f);
        }
    }
    orthonormalizeBody(right, up, forward);
    setAxes(body, right, up, forward);
    node.setTransform(body);
}

// Moves the mesh sideways with the spine bone and keeps its height at 0. The bone index is checked
// against the skeleton first, since it indexes the bone array directly.
void VDSoldier::offsetDeadCollisionMesh() {
    const int32_t spine = getSoldierTemplate()->getBoneIndex(SBSpine);
    if (!m_collisionMesh || !m_animatedSkeleton || spine < 0 || spine >= m_animatedSkeleton->getBoneCount()) return;
    const Vec3 at = m_animatedSkeleton->getBones()[spine].world.row(3);
    m_collisionMesh->setPosition(Vec3(at.x, 0.0f, at.z));
}

// Lays the parts' animations over the two body channels and puts the earlier states back
// afterwards. With lower state 7 and a result of 1, 7 is saved and the part's state plays; when
// the bit goes away, 7 returns and the saved value becomes -1.
void VDSoldier::applyKitPartAnims(uint32_t flags) {
    SoldierMotion& m = *m_motion;
    std::string lower;
    std::string upper;
    const uint32_t result = getKitPartAnims(flags, m.stateBits, lower, upper);
    struct Channel {
        SoldierChannel which;
        uint32_t bit;
        const std::string& name;
        // A reference, so that saving and clearing below change SoldierMotion itself and last
        // until the next update.
        int32_t& saved;
    };
    for (const Channel& c : {Channel{SCLowerBody, 1u, lower, m.savedLowerState},
                             Channel{SCUpperBody, 2u, upper, m.savedUpperState}}) {
        if (result & c.bit) {
            // Saved only at the start of an override; a second save would store the part's own
            // state and lose the one to restore.
            if (c.saved == -1) c.saved = getAnimationState(c.which);
            setAnimationStateByName(c.which, c.name, true);
        } else if (c.saved != -1) {
            if (getAnimationState(c.which) != c.saved) setAnimationState(c.which, c.saved);
            c.saved = -1;
        }
    }
}

void VDSoldier::updateEyeCamera() {
    IObject* eye = objectOfCamera(m_cameras.empty() ? nullptr : m_cameras.front());
    if (!eye) return;
    Mat4 pitch;
    // The yaw factor of -3 below matches the factor handleInput uses to move head yaw into the
    // body; changing one alone would make the view jump when the soldier starts to move.
    pitch.setRotationX(m_cameraAngles[0] * -2.5f);
    Mat4 yaw;
    yaw.setRotationY(m_cameraAngles[1] * -3.0f);
    Mat4 placed = pitch * yaw;
    // Covers half the remaining distance per update, so a stance change glides: a gap of 0.8
    // becomes 0.4, then 0.2.
    placed.setRow(3, toward(eye->getRelativePosition(), getPoseCameraPos(getStance()), 0.5f));
    eye->setRelativeTransform(placed);
}

// Copies the animated pose into the hit volumes at intervals, not on each update. Between
// refreshes they keep the last copied pose.
void VDSoldier::refreshCollisionSkeleton(float dt) {
    SoldierMotion& m = *m_motion;
    if (!m_collisionSkeleton) return;
    m.skeletonRefreshTimer -= dt;
    if (m.skeletonRefreshTimer > 0.0f) return;
    // The next refresh comes 0.5 to about 1.47 seconds later. A draw of 44 leaves 14, which gives
    // 14/30 + 0.5, about 0.97. The random part keeps soldiers from refreshing in step.
    m.skeletonRefreshTimer = static_cast<float>(drawCLibraryRandom() % 30) / c_tickRate + 0.5f;
    if (onServer()) {
        // At full detail, wherever the camera is.
        const float lodDistance = m_lodDistance;
        m_lodDistance = 0.0f;
        updatePose(dt, 0);
        m_lodDistance = lodDistance;
    }
    // On this server no soldier is seen in first person, so the hit volumes always take the animated pose.
    if (!m_animatedSkeleton) return;
    // The smaller count bounds the copy, since the two skeletons may differ in size.
    const int32_t count = std::min(m_collisionSkeleton->getBoneCount(), m_animatedSkeleton->getBoneCount());
    for (int32_t i = 0; i < count; ++i)
        m_collisionSkeleton->getBones()[i].world = m_animatedSkeleton->getBones()[i].world;
}

void VDSoldier::updateLivingBody(float dt, IPhysicsNode& node, bool inFreeFall) {
    SoldierMotion& m = *m_motion;
    const VDSoldierTemplate* t = getSoldierTemplate();
    // A living soldier reacts to a throw only within 0.2 seconds of setExplosionTime, so ordinary
    // fast movement does not trigger it. The state test keeps a running reaction from restarting.
    if (gameTime() - m.explosionPushTime < c_explosionWindow && !(m.stateBits & c_ssbParachute) &&
        !isExplosionState())
        reactToThrow(node, false);
    updateSwimming();

    // Rebuilt on each update, so the bit goes away as soon as the fall ends.
    m.stateBits &= static_cast<uint16_t>(~c_ssbFreeFall);
    if (!(m.stateBits & c_ssbParachute) && inFreeFall) {
        m.stateBits |= c_ssbFreeFall;
        if (IObject* eye = objectOfCamera(m_cameras.empty() ? nullptr : m_cameras.front())) {
            Vec3 push = scale(eye->getTransform().row(2), t->m_parachuteSpeed);
            // Removes the upward part, so looking up in free fall cannot slow the drop; looking
            // down still adds to it.
            if (push.y > 0.0f) push.y = 0.0f;
            node.addForceAtRelativePoint(Vec3(), push);
        }
    } else if (m.stateBits & c_ssbParachute) {
        // The parachute pushes along the body's forward axis, whereas free fall follows the eye.
        node.addForceAtRelativePoint(Vec3(), scale(getTransform().row(2), t->m_parachuteSpeed));
    }

    m.periods.beginUpdate(dt, logSubject(), soldierEventLog);
}

void VDSoldier::updateDeadBody(IPhysicsNode& node) {
    SoldierMotion& m = *m_motion;
    if (IResponsePhysics* response = responseOf(this)) {
        // Stops sliding along the ground but keeps the vertical part.
        const Vec3 surface = response->getSurfaceVelocity();
        response->setSurfaceVelocity(Vec3(0.0f, surface.y, 0.0f));
    }
    node.setAngularVelocity(Vec3());
    Mat4 body = node.getTransform();
    Vec3 right = body.row(0);
    // Goes 70 percent of the way to the ground normal, on top of the slower blend alignBody has
    // already made in this update.
    Vec3 up = toward(body.row(1), m.groundNormal, 0.7f);
    Vec3 forward = body.row(2);
    orthonormalizeBody(right, up, forward);
    setAxes(body, right, up, forward);
    node.setTransform(body);
    if (!node.isDeactivated() && (m.stateBits & c_ssbParachute) && std::fabs(node.getVelocity().y) < c_landingSpeed)
        setParachute(false);
    node.setAngularVelocity(Vec3());
    // Needs no recent explosion, unlike for the living: a dead body moving fast enough reacts and
    // is turned along its flight.
    if (!(m.stateBits & c_ssbParachute) && !isExplosionState()) reactToThrow(node, true);
    updateSwimming();
}

bool VDSoldier::isExplosionState() const {
    const int32_t state = getAnimationState(SCLowerBody);
    if (state < 0) return false;
    const VDSoldierTemplate* t = getSoldierTemplate();
    return state == t->getStateIndex(SSLbExplosionForward) || state == t->getStateIndex(SSLbExplosionBackward);
}

// Speed must exceed 8, and the flight direction against the body's forward axis picks the
// animation. Flying at (0, 0, -10) while facing +z gives the backward one.
void VDSoldier::reactToThrow(IPhysicsNode& node, bool turnBody) {
    const Vec3 v = node.getVelocity();
    if (!(lengthSquared(v) > c_thrownSpeedSquared)) return;
    Vec3 direction = v;
    direction.normalize();
    Mat4 body = getTransform();
    const bool forward = dot(direction, body.row(2)) > 0.0f;
    setAnimationStateByName(SCLowerBody, forward ? "Lb_ExplosionForward" : "Lb_ExplosionBackward", true);
    setAnimationStateByName(SCUpperBody, forward ? "Ub_ExplosionForward" : "Ub_ExplosionBackward", true);
    if (!turnBody) return;
    Vec3 right = body.row(0);
    Vec3 up = body.row(1);
    // Reversed for a backward throw, so the body flies back first and does not swing round to face
    // its flight.
    Vec3 along = forward ? direction : scale(direction, -1.0f);
    orthonormalizeBody(right, up, along);
    setAxes(body, right, up, along);
    setTransform(body);
}

// ---- input

void VDSoldier::handleInput(const vd::PlayerInput& input) { handleInput(m_player, input, 1.0f / c_tickRate); }

// Works on a copy of the input in a fixed order: ladder and swimming edit it, weapon and stance
// rules restrict it, the look angles are updated, the animation transitions scale the axes, and
// the ramped bytes become velocity. Ground contact is used up at the end.
void VDSoldier::handleInput(IPlayer*, const vd::PlayerInput& input, float dt) {
    SoldierMotion& m = *m_motion;
    IPhysicsNode* node = nodeOf(this);
    if (m.dead || !node) return;
    const VDSoldierTemplate* t = getSoldierTemplate();
    const bool seated = isSeated();
    node->setAngularVelocity(Vec3());
    const uint32_t flags = channel(SCLowerBody).getStateFlags();

    PlayerInput w = input;
    // Stores the input as received, before any of the edits below.
    m_playerInput = input;
    // The direction throttle moves in. handleLadderInput may replace it, so it must be set before
    // that call and used after it.
    Vec3 along = getTransform().row(2);
    handleLadderInput(w, along);
    handleSwimInput(w, along);
    if (seated && (flags & c_asmLockFreeLook)) {
        setIfPresent(w, in::c_PIMouseLookX, 0.0f);
        setIfPresent(w, in::c_PIYaw, 0.0f);
    }
    if (m.stateBits & c_ssbParachute) {
        setIfPresent(w, in::c_PIThrottle, 0.0f);
        setIfPresent(w, in::c_PIYaw, 0.0f);
    }
    // The yaw input carries the sideways step here; turning comes from the mouse. All axes are
    // read after the ladder, swim and parachute edits, so those edits count.
    float s = cleanValue(snapAxis(valueOf(w, in::c_PIYaw)));
    float forwardAxis = cleanValue(snapAxis(valueOf(w, in::c_PIThrottle)));
    float mx = cleanValue(valueOf(w, in::c_PIMouseLookX));
    float my = cleanValue(valueOf(w, in::c_PIMouseLookY));
    const float jumpRequest = cleanValue(valueOf(w, in::c_PIAction));
    const float walk = cleanValue(valueOf(w, in::c_PIWalk));
    // The transitions see the ramped axes of the tick before.
    setIfPresent(w, in::c_PIThrottle, axisFromByte(m.forwardByte));
    setIfPresent(w, in::c_PIYaw, axisFromByte(m.strafeByte));

    const bool grounded = (m.stateBits & c_ssbGroundContact) != 0;
    // A jump needs a standing soldier with ground contact whose current sound trigger is not the
    // jump one, so holding the input does not launch him again while that trigger lasts.
    const float jump = !(flags & (c_asmIsCrouching | c_asmIsLying)) && grounded && getSoundTrigger() != c_sstJump
                           ? jumpRequest
                           : 0.0f;
    // The jumping bit from the animation is dropped and set again only for a real jump with an
    // active kit part, so the parts see the request itself.
    uint32_t g = flags & ~c_asmIsJumping;
    if (jump != 0.0f && getActiveKitPartCount() > 0) g |= c_asmIsJumping;

    const int32_t parachuteFall = t->getStateIndex(SSLbParachuteFall);
    const bool inFreeFall = parachuteFall >= 0 && getAnimationState(SCLowerBody) == parachuteFall;
    // May change the animation state, but flags and inFreeFall were read before it and keep their
    // old values for the rest of this call.
    if (!(m.stateBits & c_ssbParachute)) enterFreeFall(*node, seated, inFreeFall);
    if ((g & c_asmIsLying) && !m_firstPerson && forwardAxis != 0.0f) {
        setIfPresent(w, in::c_PIFire, 0.0f);
        setIfPresent(w, in::c_PIReload, 0.0f);
    }

    ISoldierWeapon* weapon = getActiveWeapon();
    if (!seated && (weapon || activeItem())) restrictWeaponInput(w, weapon, mx, my);

    float left = t->m_turnLeftRightAngle[0];
    float right = t->m_turnLeftRightAngle[1];
    float lead = c_leadLimit;
    // Cleared here and rebuilt from the ramped bytes near the end, so directions from the last
    // call do not linger.
    m.stateBits &= static_cast<uint16_t>(~c_ssbMovement);
    ISeatLookLimits* seat = seated ? seatOf(m_parent) : nullptr;
    if (seat) {
        left *= seat->getLeftAngleMultiplier();
        right *= seat->getRightAngleMultiplier();
        // The multiplier scales the 30 unit lead limit: 0.5 gives 15. A parent that is not a seat
        // gets fixed shares instead.
        lead = seat->getHeadMaxAngleMultiplier() * c_leadLimit;
    } else if (seated) {
        left *= c_otherParentTurnShare;
        right *= c_otherParentTurnShare;
        lead = c_otherParentLeadLimit;
    } else {
        if (!(m.stateBits & c_ssbParachute) && !inFreeFall) changeStance(w, g, forwardAxis);
        // Keeps the transitions below from seeing an action input in the air.
        if (!grounded) setIfPresent(w, in::c_PIAction, 0.0f);
    }

    float turn = mx * dt * c_tickRate;
    float& pitch = m_cameraAngles[0];
    float& headYaw = m_cameraAngles[1];
    float& leadPitch = m_cameraAngles[2];
    float& leadYaw = m_cameraAngles[3];
    headYaw -= turn;
    const float fire = valueOf(w, in::c_PIFire);
    // Standing still or turning builds up lead at twice the turn. Moving straight lets it shrink
    // by 150 a second, 5 per step of 1/30: 12, 7, 2, 0. Firing clears it at once.
    if (fire == 0.0f && ((forwardAxis == 0.0f && s == 0.0f) || turn != 0.0f)) {
        leadYaw -= 2.0f * turn;
    } else if (leadYaw != 0.0f) {
        if (fire == 0.0f) {
            const float step = 150.0f * dt;
            leadYaw = leadYaw > 0.0f ? std::max(0.0f, leadYaw - step) : std::min(0.0f, leadYaw + step);
        } else {
            leadYaw = 0.0f;
            leadPitch = 0.0f;
        }
    }
    leadYaw = std::clamp(leadYaw, -lead, lead);
    // Past the limit the head stops and the body takes the turn. With a limit of 20, head yaw 19
    // and turn -3, the head reaches 22 and is set back to 20, while turn stays for the body.
    if (headYaw > left) {
        headYaw = left;
    } else if (headYaw < -right) {
        headYaw = -right;
    } else {
        // Within the limits only the head turns.
        setIfPresent(w, in::c_PIMouseLookX, 0.0f);
        if (forwardAxis == 0.0f && s == 0.0f) turn = 0.0f;
    }

    float a = 1.0f;
    float b = 1.0f;
    float c = 1.0f;
    // The lower body's state returns factors for forward, turn and strafe, so a state can slow or
    // block movement. It must run after the inputs are restricted, since it picks transitions from
    // them.
    channel(SCLowerBody).checkTransitions(w, a, b, c);
    forwardAxis *= a;
    turn *= b;
    s *= c;
    const float stateSpeed = a;
    float upperA = 1.0f;
    float upperB = 1.0f;
    float upperC = 1.0f;
    // Called for its transitions; its three factors are not applied to movement.
    channel(SCUpperBody).checkTransitions(w, upperA, upperB, upperC);

    float up = t->m_pointUpDownAngle[0];
    float down = t->m_pointUpDownAngle[1];
    if (seat) {
        up *= seat->getUpAngleMultiplier();
        down *= seat->getDownAngleMultiplier();
    } else if (seated) {
        up *= c_otherParentPointShare;
        down *= c_otherParentPointShare;
    }
    const float pitchDelta = my * dt * c_tickRate;
    pitch = std::clamp(pitch - pitchDelta, -down, up);

    if (turn != 0.0f) {
        Mat4 placed = placementOf(this);
        placed.rotateAboutOwnY(turn * 3.0f);
        setObjectTransform(this, placed);
    }
    // Once the soldier moves, his body turns to where the head was looking and the head returns to
    // centre.
    if ((s != 0.0f || forwardAxis != 0.0f) && headYaw != 0.0f) {
        Mat4 placed = placementOf(this);
        placed.rotateAboutOwnY(headYaw * -3.0f);
        setObjectTransform(this, placed);
        headYaw = 0.0f;
    }
    if (fire == 0.0f) leadPitch -= 2.0f * pitchDelta;
    leadPitch = std::clamp(leadPitch, -lead, lead);

    stepInputByte(forwardAxis, 20, 12, m.forwardByte);
    stepInputByte(s, 20, 12, m.strafeByte);
    float slowDown = 1.0f;
    if (m.slowDownRequest) {
        // The request is good for one call and has to be made again to go on slowing the soldier.
        m.slowDownRequest = false;
        slowDown = t->m_slowDownMod;
    }
    // Keeps the index inside the three stances before it selects entries of the speed tables.
    const int32_t stance = std::clamp(getStance(), 0, 2);
    const float q = static_cast<float>(m.forwardByte) * c_byteToAxis;
    // A positive byte takes the first speed of the stance; zero or a negative byte takes the
    // second.
    const float maxSpeed = m_speedFactor * soldierSettings.forwardSpeed[stance][m.forwardByte >= 1 ? 0 : 1] *
                           stateSpeed;
    // Squaring makes the start gentle, and signOf keeps the direction that squaring loses. A byte
    // of 64 is about 0.5 and gives about a quarter of maxSpeed.
    float speed = signOf(q) * q * q * maxSpeed * slowDown;
    const float r = static_cast<float>(m.strafeByte) * c_byteToAxis;
    float strafeSpeed = signOf(r) * r * r * soldierSettings.strafeSpeed[stance] * slowDown;
    if (walk != 0.0f && stance == 0) {
        speed *= soldierSettings.walkSpeedFactor;
        strafeSpeed *= soldierSettings.walkSpeedFactor;
    }
    Vec3 velocity = add(scale(along, speed), scale(getTransform().row(0), strafeSpeed));
    const float squared = lengthSquared(velocity);
    // Stops diagonal movement from being faster than straight: with a limit of 6, 6 forward and 6
    // sideways is about 8.5 and is scaled back to 6. A state speed of 0 makes the limit 0 and
    // stops strafing too.
    if (squared > maxSpeed * maxSpeed) velocity = scale(velocity, std::fabs(maxSpeed) / std::sqrt(squared));

    // Parts update before the body is pushed, so pushBody asks for their accelerations after they
    // have seen this input.
    if (!seated && getActiveKitPartCount() > 0 && isAuthoritative()) updateActiveKitParts(input, g);
    // Read again here, because handleLadderInput may have attached or released the ladder in this
    // call.
    IObject* ladder = getLadder();
    if (!ladder)
        pushBody(*node, velocity, jump, g, seated);
    else
        node->setGravityModifier(0.0f);

    if (m.forwardByte > 0) m.stateBits |= c_ssbForward;
    if (m.forwardByte < 0) m.stateBits |= c_ssbBackward;
    if (m.strafeByte > 0) m.stateBits |= c_ssbRight;
    if (m.strafeByte < 0) m.stateBits |= c_ssbLeft;
    // Crawling sideways without forward movement is not reported as movement.
    if ((g & c_asmIsLying) && m.forwardByte == 0) m.stateBits &= static_cast<uint16_t>(~c_ssbMovement);

    if (!ladder) {
        // On the ground the response component gets the velocity as surface velocity; on a ladder
        // the node's velocity is set directly, with gravity off.
        if (IResponsePhysics* response = responseOf(this)) response->setSurfaceVelocity(velocity);
    } else {
        node->setVelocity(velocity);
    }

    // Short gaps in contact do not count as airborne. With steps of 1/30 the timer starts at
    // 0.033, and the bit is set on the eleventh call in a row without contact.
    if (m.stateBits & c_ssbGroundContact) {
        m.stateBits &= static_cast<uint16_t>(~c_ssbAirborne);
        m.jumpTimer = dt;
    } else if (m.jumpTimer <= c_airborneAfter) {
        m.stateBits &= static_cast<uint16_t>(~c_ssbAirborne);
        m.jumpTimer += dt;
    } else {
        m.stateBits |= c_ssbAirborne;
    }
    // Contact is used up here and must be reported again before the next input, or that call
    // treats the soldier as off the ground.
    m.stateBits &= static_cast<uint16_t>(~c_ssbGroundContact);

    if (weapon && weapon->isHandFireArm()) weapon->updateDeviation(!ladder && jump != 0.0f);
}

// Needs a fall faster than 8 and more than 10 units of height. At 25 over ground at 14, falling at
// 9, the soldier enters free fall. The caller rules out an open parachute.
void VDSoldier::enterFreeFall(IPhysicsNode& node, bool seated, bool inFreeFall) {
    const Vec3 v = node.getVelocity();
    if ((!seated && overridesAirMovement()) || !(v.y < c_freeFallSpeed) || inFreeFall) return;
    const Vec3 at = getTransform().row(3);
    Vec3 normal;
    const float ground = geom::terrain ? geom::terrain->getHeightAndNormal(at.x, at.z, normal) : 0.0f;
    if (!(at.y - ground > c_freeFallHeight)) return;
    const VDSoldierTemplate* t = getSoldierTemplate();
    setAnimationState(SCLowerBody, t->getStateIndex(SSLbParachuteFall));
    setAnimationState(SCUpperBody, t->getStateIndex(SSUbParachuteFall));
}

void VDSoldier::restrictWeaponInput(vd::PlayerInput& w, ISoldierWeapon* weapon, float& mx, float& my) {
    SoldierMotion& m = *m_motion;
    auto* item = dynamic_cast<IObject*>(weapon);
    // A null weapon also counts as enabled, since this is called for an active item that is no
    // weapon too.
    const bool enabled = !item || !(item->m_flags & disabled);
    if (!enabled || (weapon && !weapon->isPrimaryFireReady())) setIfPresent(w, in::c_PIFire, 0.0f);
    if (!enabled || (weapon && !weapon->isAltFireReady())) setIfPresent(w, in::c_PIAltFire, 0.0f);
    // Zoom scales the player's look before recoil is added, so the recoil kick itself is not
    // scaled here.
    if (weapon && weapon->isZoomed()) {
        mx *= weapon->getZoomFov();
        my *= weapon->getZoomFov();
    }
    if (m.recoilCounter != 0) {
        mx += getRecoilYaw();
        my += getRecoilPitch();
        --m.recoilCounter;
    }
    if (weapon && weapon->getAmmo() == 0 && weapon->changesWeaponWhenNoAmmo()) selectNextWeaponWithAmmo();
}

// Picks transitions from the flags the caller read earlier. When crouch and lie are pressed
// together, both blocks judge the same starting stance.
void VDSoldier::changeStance(const vd::PlayerInput& w, uint32_t g, float forwardAxis) {
    constexpr uint32_t c_notOnFoot = c_asmIsSwimming | c_asmIsClimbing | c_asmIsCrouching | c_asmIsLying;
    const auto pressed = [&w](uint32_t id) { return w.isInputSet(id) && w.m_values[id] != 0.0f; };
    ISoldierWeapon* weapon = getActiveWeapon();
    // In first person the upper body joins in only while the weapon is idle, so a stance change
    // does not cut off a weapon animation.
    const bool upperToo = !m_firstPerson || (weapon && weapon->isIdle());
    const auto play = [&](const char* transition) {
        setAnimationStateByName(SCLowerBody, std::string("Lb_") + transition, true);
        if (upperToo) setAnimationStateByName(SCUpperBody, std::string("Ub_") + transition, true);
    };
    if (pressed(in::c_PICrouch)) {
        // A soldier who already crouches, swims or climbs gets no transition from the crouch
        // input.
        if (!(g & c_notOnFoot))
            play("StandToCrouch");
        else if (g & c_asmIsLying)
            play("LieToCrouch");
    }
    if (pressed(in::c_PILie)) {
        if (g & c_asmIsCrouching) {
            play("CrouchToLie");
        } else if (g & c_asmIsLying) {
            play("LieToStand");
        } else if (!(g & (c_asmIsSwimming | c_asmIsClimbing))) {
            float s0 = 0.0f;
            float s1 = 0.0f;
            float s2 = 0.0f;
            channel(SCLowerBody).getStateSpeed(s0, s1, s2);
            play(forwardAxis * s0 > 0.0f ? "RunStandToLie" : "StandToLie");
        }
    }
}

// Clears velocity on a jump, and the caller then hands that cleared value to the response
// component, so the jump tick adds no surface movement. It also sets gravity back to 1 after a
// ladder has turned it off.
void VDSoldier::pushBody(IPhysicsNode& node, Vec3& velocity, float jump, uint32_t g, bool seated) {
    const SoldierMotion& m = *m_motion;
    node.setGravityModifier(1.0f);
    if (jump == 0.0f) {
        // In the air: no ground contact in the last collision pass. The response component's own count is used
        // up by its friction step before the input comes, so it would read as airborne on the ground too.
        if (!(m.stateBits & c_ssbGroundContact)) node.addForceAtRelativePoint(Vec3(), scale(velocity, 0.75f));
    } else {
        Vec3 horizontal(velocity.x, 0.0f, velocity.z);
        horizontal.normalize();
        // Weakens jumps made uphill. On flat ground k is 1 and lift is 6. Moving along +x into a
        // slope with normal (-0.6, 0.8, 0), k is 0.4 and lift 1.92. Downhill is capped at 1.
        const float k = std::min(dot(horizontal, m.groundNormal) + 1.0f, 1.0f);
        const float lift = m.groundNormal.y * 6.0f * k;
        node.addForceAtRelativePoint(
            Vec3(), scale(Vec3(-0.25f * velocity.x, lift - 0.25f * velocity.y, -0.25f * velocity.z), c_tickRate));
        velocity = Vec3();
    }
    if (!seated) {
        const Mat4& body = getTransform();
        for (int32_t i = 0, n = getActiveKitPartCount(); i < n; ++i) {
            const Vec3 a = getActiveKitPartAcceleration(i);
            // Accelerations of length 1 or less are ignored, and so is one that is not a number.
            if (!(lengthSquared(a) > 1.0f)) continue;
            node.addForceAtRelativePoint(
                Vec3(), add(add(scale(body.row(0), a.x), scale(body.row(1), a.y)), scale(body.row(2), a.z)));
        }
    }
    if (g & c_asmIsSwimming) node.addForceAtRelativePoint(Vec3(), scale(velocity, 5.0f));
}

void VDSoldier::selectNextWeaponWithAmmo() {
    // Off the server, the choice is not made here for a network player.
    if (!onServer() && m_player && m_player->isNetwork()) return;
    IItemObject* item = activeItem();
    IObject* itemObject = item ? queryAs<IObject>(item, IID_IObject) : nullptr;
    if ((itemObject && (itemObject->m_flags & disabled)) ||
        (channel(SCLowerBody).getStateFlags() & c_asmHideWeapon) || m_kitObjectId == -1)
        return;
    const VDSoldierTemplate* t = getSoldierTemplate();
    ISoldierWeapon* weapon = getActiveWeapon();
    const int32_t expPack = t->getKitTemplateId(SKTExpPack);
    // An empty item of this template goes straight to a fixed slot and skips the search below.
    if (itemObject && itemObject->m_template && expPack >= 0 &&
        static_cast<int32_t>(itemObject->m_template->getId()) == expPack && weapon && weapon->getAmmo() == 0) {
        enableItem(static_cast<int8_t>(c_motionPackSlot));
        return;
    }
    const std::vector<int32_t>* indexes = getKitItemIndexes();
    if (!indexes || indexes->empty()) return;
    int32_t chosen = 0;
    for (int32_t index : *indexes) {
        // The kit's indexes are checked against the slot array, and a negative id is an empty
        // slot. The first weapon in kit order with non-zero ammo ends the search.
        if (index < 0 || index >= static_cast<int32_t>(m_itemSlots.size())) continue;
        const int32_t id = m_itemSlots[static_cast<size_t>(index)];
        if (id < 0) continue;
        IObject* held = getWeaponFromId(static_cast<ObjectId>(id));
        ISoldierWeapon* candidate = held ? soldierWeaponOf(held) : nullptr;
        if (candidate && candidate->getAmmo() != 0) {
            chosen = index;
            break;
        }
    }
    enableItem(static_cast<int8_t>(chosen > 0 ? chosen : indexes->front()));
}

ISoldierWeapon* VDSoldier::getActiveWeapon() {
    IItemObject* item = activeItem();
    return item ? soldierWeaponOf(queryAs<IObject>(item, IID_IObject)) : nullptr;
}

// ---- the state word and the small queries

uint16_t VDSoldier::getNetworkStateBits() {
    SoldierMotion& m = *m_motion;
    if (ISoldierWeapon* weapon = getActiveWeapon()) {
        uint16_t bits = m.stateBits & static_cast<uint16_t>(~(c_ssbZoomed | c_ssbFiring | c_ssbRecoil));
        if (weapon->isZoomed()) bits |= c_ssbZoomed;
        if (weapon->isFiring()) bits |= c_ssbFiring;
        if (weapon->hasRecoilForce()) bits |= static_cast<uint16_t>((m.recoilCounter & 31) << c_ssbRecoilShift);
        m.stateBits = bits;
    }
    return m.stateBits;
}

// The word is stored after setParachute and the weapon calls, so it has the last say over
// stateBits. The recoil counter is unpacked from the same bits that getNetworkStateBits fills.
void VDSoldier::setNetworkStateBits(uint16_t word) {
    SoldierMotion& m = *m_motion;
    setParachute((word & c_ssbParachute) != 0);
    if (ISoldierWeapon* weapon = getActiveWeapon()) {
        weapon->setZoomed((word & c_ssbZoomed) != 0);
        weapon->setFiring((word & c_ssbFiring) != 0);
    }
    m.stateBits = word;
    m.recoilCounter = (word & c_ssbRecoil) >> c_ssbRecoilShift;
}

// The result also indexes the speed tables and the camera positions, so the numbers 0, 1 and 2
// must keep their order.
int32_t VDSoldier::getStance() {
    const uint32_t flags = channel(SCLowerBody).getStateFlags();
    if (flags & c_asmIsCrouching) return 1;
    if (flags & c_asmIsLying) return 2;
    return 0;
}

// Builds the result in m_poseMatrix. On foot the lower-body shake comes first, then the separate
// shake channel, then the upper body, multiplied in that order; a seated soldier uses the shake
// channel alone.
bool VDSoldier::buildCameraShakeTransform(float dt) {
    Mat4& shaken = m_poseMatrix;
    AnimationStateInstance& shake = channel(SCCameraShake);
    if (isSeated()) return shake.updateCameraShake(shaken, dt, 1.0f);
    if (!channel(SCLowerBody).updateCameraShake(shaken, dt, soldierSettings.cameraShakeFactor)) {
        shake.updateCameraShake(shaken, dt, 1.0f);
    } else {
        Mat4 extra;
        if (shake.updateCameraShake(extra, dt, 1.0f)) shaken = shaken * extra;
    }
    Mat4 upper;
    if (!channel(SCUpperBody).updateCameraShake(upper, dt, 1.0f)) return false;
    shaken = shaken * upper;
    return true;
}

Vec3 VDSoldier::getPoseCameraPos(int32_t pose) const { return getSoldierTemplate()->getPoseCameraPos(pose); }

bool VDSoldier::isInSwimState() const { return (channel(SCLowerBody).getStateFlags() & c_asmIsSwimming) != 0; }

// The upper body takes precedence; the lower body is heard only on foot and when the upper one
// gives 0. handleInput uses the result to hold back a repeated jump.
int32_t VDSoldier::getSoundTrigger() {
    const int32_t upper = channel(SCUpperBody).getSoundTrigger();
    if (isSeated() || upper != 0) return upper;
    return channel(SCLowerBody).getSoundTrigger();
}

void VDSoldier::addTrackedId(uint32_t id) {
    std::vector<uint32_t>& ids = m_motion->trackedIds;
    // The search keeps ids unique, so adding the same id twice and removing it once leaves none.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void VDSoldier::removeTrackedId(uint32_t id) { std::erase(m_motion->trackedIds, id); }

// Opens the 0.2 second window in which updateLivingBody lets the soldier react to being thrown.
void VDSoldier::setExplosionTime() { m_motion->explosionPushTime = gameTime(); }

// Gives the template's limits as they are, without the seat factors that handleInput applies.
void VDSoldier::getTurnLimits(float& left, float& right) {
    left = getSoldierTemplate()->m_turnLeftRightAngle[0];
    right = getSoldierTemplate()->m_turnLeftRightAngle[1];
}

void VDSoldier::getPointLimits(float& up, float& down) {
    up = getSoldierTemplate()->m_pointUpDownAngle[0];
    down = getSoldierTemplate()->m_pointUpDownAngle[1];
}

void VDSoldier::getMovementInput(int8_t& forward, int8_t& strafe) {
    forward = m_motion->forwardByte;
    strafe = m_motion->strafeByte;
}

// Replaces the ramp's current values, so the next handleInput goes on from these bytes.
void VDSoldier::setMovementInput(int8_t forward, int8_t strafe) {
    m_motion->forwardByte = forward;
    m_motion->strafeByte = strafe;
}

// A channel that never took a state (a soldier made without a skeleton) reads as absent, as the networkable cannot
// send an instance without one.
animationTools::AnimationStateInstance* VDSoldier::getAnimationChannel(int32_t channelNumber) {
    // The camera shake channel is not handed out and reads as absent.
    if (channelNumber != SCLowerBody && channelNumber != SCUpperBody) return nullptr;
    AnimationStateInstance& instance = channel(static_cast<SoldierChannel>(channelNumber));
    return instance.getStateIndex() < 0 ? nullptr : &instance;
}

}  // namespace kesk::orn2::world
