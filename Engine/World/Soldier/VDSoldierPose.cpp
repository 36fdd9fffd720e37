// The soldier's frame update and pose: the hand signs, the upper body's return state, the channels, the parts shown,
// the skeleton with the look spread over the spine and the lean while strafing, the held and bound parts, and the
// lag-compensated position of the hit test.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/IInputDevice.h"
#include "Engine/World/AnimationTweaking.h"
#include "Engine/World/IAnimatedBundle.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Soldier/SoldierSettings.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"

namespace kesk::orn2::world {

using animationTools::AnimationStateInstance;
using animationTools::AnimationStateMachine;

namespace vdsoldierpose {
namespace {

// Length of one step of the position ring in seconds; lagCompensatedPosition divides by it to turn
// a delay into a count of slots.
constexpr float c_tick = 1.0f / 30.0f;
constexpr float c_pingLimit = 0.2f;
constexpr int32_t c_lagTickLimit = 14;
constexpr float c_spineLimit = 20.0f;
constexpr float c_pureStrafeLean = 0.8f;
constexpr float c_forwardStrafeLean = 0.5f;
constexpr float c_leftStrafeLean = -0.4f;
constexpr float c_leanRate = 3.0f;
constexpr float c_leanRootTurn = 90.0f;
constexpr float c_leanSpineTurn = -30.0f;
constexpr float c_fullDetailDistance = 100.0f;
// Passed as the depth when the soldier is beyond c_fullDetailDistance and not in free first
// person; otherwise the depth is -1.
constexpr int32_t c_limitedDepth = 0x10004;
constexpr float c_handSignGap = 0.1f;
constexpr float c_faceReturnDelay = 0.5f;
constexpr int32_t c_tweakDevice = 2;
constexpr uint32_t c_thirdPersonMode = 0;
constexpr uint32_t c_firstPersonMode = 1;
constexpr uint32_t c_firstPersonLowerMode = 58;
constexpr int32_t c_headBoneOffset = 5;

// The skeleton's space turned into the soldier's: (x, y, z) to (x, -z, y).
Mat4 quarterTurn() {
    Mat4 q = Mat4::identity();
    q.setRotationX(-90.0f);
    return q;
}
const Mat4 c_quarterTurn = quarterTurn();

// The matrix that turns a bone half around its up axis before its own world matrix.
Mat4 halfTurn() {
    Mat4 h = Mat4::identity();
    h.m[0][0] = -1.0f;
    h.m[2][2] = -1.0f;
    return h;
}
const Mat4 c_halfTurn = halfTurn();

// Angles are in degrees. A matrix keeps its translation in row 3, so vectors multiply from the
// left and the pitch is applied before the yaw.
Mat4 rotationXY(float pitch, float yaw) {
    Mat4 x;
    x.setRotationX(pitch);
    Mat4 y;
    y.setRotationY(yaw);
    return x * y;
}

// The override matrix the pose writes for a bone.
void overrideBone(animationTools::SkeletonBone& bone, const Mat4& rotation) {
    bone.extraRotationStorage = rotation;
    bone.extraRotation = &bone.extraRotationStorage;
}

bool isFlagSet(IObject* object, uint32_t flag) { return object && (object->m_flags & flag) != 0; }

// Stops exactly on the target instead of passing it: 0.75 toward 0.8 with a step of 0.1 gives 0.8.
// The step must not be negative, or the value would move away.
float moveToward(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

const std::string c_noItemName;

}  // namespace
}  // namespace vdsoldierpose

using namespace vdsoldierpose;

// ---- the frame update

void VDSoldier::frameUpdate(float dt) {
    if (m_firstPerson) updateCameraTransform(dt);
    if (animationTweakingEnabled && io::inputDeviceManager) {
        if (io::IInputDevice* keys = io::inputDeviceManager->getDevice(c_tweakDevice)) {
            float k = 0.0f;
            constexpr std::pair<uint8_t, float> c_tweakKeys[] = {{63, -1.0f}, {64, 1.0f}, {65, -3.0f}, {66, 3.0f}};
            // With several keys down the last match in the table wins, so 64 and 66 together give
            // 3, not 4.
            for (const auto& [key, value] : c_tweakKeys)
                if (keys->isKeyDown(key)) k = value;
            if (k != 0.0f) {
                if (m_firstPerson) {
                    channel(SCUpperBody).addToAnimationSpeeds(0.0f, k * dt);
                } else {
                    channel(SCLowerBody).addToAnimationSpeeds(k * dt, 0.0f);
                    channel(SCUpperBody).addToAnimationSpeeds(k * dt, 0.0f);
                }
            }
        }
    }
    // The camera and the tweak keys above still run for a disabled soldier, but the hand sign
    // timer, the channels and the part flags stand still.
    if ((m_flags & disabled) || !getAnimationStateMachine()) return;
    playHandSignQueue(dt);
    // Must come before the channels advance, so that their update already finds this frame's
    // m_poseState on the upper body.
    chooseUpperReturnState();
    int32_t faceCandidate = -1;
    // A visible first-person soldier is left out because updateSkeletonPose advances the channels
    // itself; doing it here as well would run the animations twice in one frame.
    if (!m_firstPerson || !(m_flags & visible))
        advanceChannels(dt, m_firstPerson ? c_firstPersonMode : c_thirdPersonMode,
                        m_firstPerson ? c_firstPersonLowerMode : c_thirdPersonMode, faceCandidate);
    // A face asked for by a channel's state gives way while symbols are still queued.
    if (faceCandidate >= 0 && m_handSignQueue.empty()) setFaceStateIndex(faceCandidate);
    updatePartVisibility();
    showActiveItem();
    if (!isSeated() && m_animatedSkeleton) m_animatedSkeleton->clearSplitBone();
}

// One timer serves two waits: the gap between symbols and the delay before the face returns. With
// "ab", a timer at 0 and a dt of 0.05, the first call shows a and sets 0.1, the third shows b and
// sets 0.5, and once that has run out the face goes back to FaceLook.
void VDSoldier::playHandSignQueue(float dt) {
    if (m_handSignQueue.empty()) {
        if (m_handSignTimer > 0.0f) {
            m_handSignTimer -= dt;
            // Tested only while the timer was above zero, so FaceLook is set once when the wait
            // ends and not again on later idle frames.
            if (m_handSignTimer <= 0.0f) {
                m_handSignTimer = 0.0f;
                setFaceState("FaceLook");
            }
        }
        return;
    }
    m_handSignTimer -= dt;
    if (m_handSignTimer > 0.0f) return;
    const char symbol = m_handSignQueue.front();
    m_handSignQueue.erase(0, 1);
    // The cast keeps characters above 127 from turning into negative values where char is signed.
    const int32_t state = getAnimationStateMachine()->getSpeakConnectionState(static_cast<unsigned char>(symbol));
    // A symbol without a state is dropped and starts no gap, so the next one is tried on the
    // following call.
    if (state != -1) {
        setFaceStateIndex(state);
        m_handSignTimer = c_handSignGap;
    }
    // Replaces the gap just set, since no further symbol follows the last one.
    if (m_handSignQueue.empty()) m_handSignTimer = c_faceReturnDelay;
}

// Picks the state from the lower body's stance, then lets the active kit parts put another in its
// place. The result is only stored in m_poseState here; the channel's update runs later.
void VDSoldier::chooseUpperReturnState() {
    SoldierMotion& m = *m_motion;
    const VDSoldierTemplate* t = getSoldierTemplate();
    const uint32_t flags = channel(SCLowerBody).getStateFlags();
    int32_t r = t->getStateIndex((flags & c_asmIsCrouching) ? SSUbCrouch
                                 : (flags & c_asmIsLying)   ? SSUbLie
                                                            : SSUbStandAim);
    const int32_t lower = getAnimationState(SCLowerBody);
    const int32_t parachuteFall = t->getStateIndex(SSLbParachuteFall);
    // The test of lower against zero keeps two missing states, both -1, from counting as a
    // parachute fall.
    if (isAuthoritative() && getActiveKitPartCount() > 0 && !getLadder() && !isSeated() &&
        !(lower >= 0 && lower == parachuteFall) && !(flags & c_asmIsSwimming)) {
        std::string name;
        int32_t offered = -1;
        if (getKitPartFallbackUpperState(flags, m.stateBits, name))
            offered = getAnimationStateMachine()->getStateIndex(name);
        // An unknown state name gives a negative index and is handled like no offer at all.
        if (offered >= 0) {
            // Saved on the first offer only, with -1 meaning nothing saved, so later offers don't
            // overwrite the stance's state. When the offers stop, the saved state is used for one
            // call and cleared; the next call goes by the stance again.
            if (m.kitPartOverrideIndex == -1) m.kitPartOverrideIndex = r;
            r = offered;
        } else if (m.kitPartOverrideIndex != -1) {
            r = m.kitPartOverrideIndex;
            m.kitPartOverrideIndex = -1;
        }
    }
    channel(SCUpperBody).m_poseState = r;
}

// Advances the lower body before the upper. Both write faceCandidate, so the upper body's face
// wins if both have one; it is left untouched if neither does.
void VDSoldier::advanceChannels(float dt, uint32_t mode, uint32_t lowerMode, int32_t& faceCandidate) {
    SoldierMotion& m = *m_motion;
    IObject* item = queryAs<IObject>(activeItem(), IID_IObject);
    const std::string& itemName = item && item->m_template ? item->m_template->getName() : c_noItemName;
    for (SoldierChannel which : {SCLowerBody, SCUpperBody}) {
        AnimationStateInstance& c = channel(which);
        if (const int32_t face = c.getOtherState(0); face >= 0) faceCandidate = face;
        const int32_t upper = getAnimationState(SCUpperBody);
        // furtherIndex remembers the upper state for which a channel's other state 1 was seen, and
        // is dropped once the upper body has moved on. updateSkeletonPose compares it before and
        // after to notice a new entry.
        if (m.furtherIndex != -1 && m.furtherIndex != upper) m.furtherIndex = -1;
        if (c.getOtherState(1) >= 0 && m.furtherIndex != upper) m.furtherIndex = upper;
        // Relies on the loop order: the lower body has already been updated, so the upper body
        // gets this frame's phase and not the last one's.
        if (which == SCUpperBody) c.m_startPhase = channel(SCLowerBody).m_phase;
        c.update(dt, which == SCLowerBody ? lowerMode : mode, itemName);
    }
}

void VDSoldier::updatePartVisibility() {
    const float lod = computeLodFactor();
    // The first argument of setFlags adds flags and the second removes them, so an open parachute
    // is shown in third person and hidden in first.
    if (m_parachute && (m_motion->stateBits & c_ssbParachute))
        m_parachute->setFlags(m_firstPerson ? 0u : uint32_t{visible}, m_firstPerson ? uint32_t{visible} : 0u);
    const std::vector<SoldierChildPartInfo>& infos = getSoldierTemplate()->getChildPartInfos();
    const bool seated = isSeated();
    int32_t i = 0;
    // The index counts the parachute and children without a physics flag too, because infos is
    // matched by position in the child list; skipping the count for one child would shift the
    // settings of those after it.
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling, ++i) {
        if (child == m_parachute) continue;
        auto* simple = dynamic_cast<SimpleObjectTemplate*>(child->m_template);
        if (simple && simple->hasPhysicsFlag(dynamicShadowPhysics)) {
            const bool shadow = !seated && !m_firstPerson;
            child->setFlags(shadow ? uint32_t{hasDynamicShadow} : 0u, shadow ? 0u : uint32_t{hasDynamicShadow});
        }
        // Children beyond the template's list keep their disabled flag as it is.
        if (i >= static_cast<int32_t>(infos.size())) continue;
        const SoldierChildPartInfo& info = infos[static_cast<size_t>(i)];
        bool on;
        // The sign of lodValue picks the side of the limit: 0.5 shows a part up to a factor of
        // 0.5, and -0.5 shows it above 0.5. Two parts with opposite values thus swap without both
        // showing at the limit.
        if (!m_firstPerson)
            on = info.lodValue >= 0.0f ? !info.isFirstPersonPart && lod <= info.lodValue : lod > -info.lodValue;
        else
            on = info.isFirstPersonPart && !seated;
        if (on)
            child->setFlags(radiusDirty, disabled);
        else
            child->setFlags(disabled, 0);
    }
}

void VDSoldier::showActiveItem() {
    IItemObject* item = activeItem();
    if (!item) return;
    IObject* itemObject = queryAs<IObject>(item, IID_IObject);
    if (!(channel(SCLowerBody).getStateFlags() & c_asmHideWeapon)) {
        item->enable();
        if (!m_firstPerson) return;
        setFlags(visible, 0);
        ISoldierWeapon* weapon = getActiveWeapon();
        if (!weapon) return;
        // Looking through a scope hides both the soldier and the item. A weapon with a zoom but no
        // scope in use gets both back below; one with neither leaves the item's visible flag
        // alone.
        if (weapon->isZoomed() && weapon->usesScope()) {
            setFlags(0, visible);
            if (itemObject) itemObject->setFlags(0, visible);
        } else if (weapon->getZoomFov() > 0.0f) {
            setFlags(visible, 0);
            if (itemObject) itemObject->setFlags(visible, 0);
        }
    } else {
        item->disable();
        // Clearing visible also makes the next frameUpdate advance the channels itself, as its
        // test looks at this flag.
        if (m_firstPerson) setFlags(0, visible);
    }
}

// ---- the pose

void VDSoldier::updatePose(float dt, uint32_t) {
    SoldierMotion& m = *m_motion;
    if (m_firstPerson) {
        // Closes a quarter of the remaining distance per call, whatever dt is: from 0 toward 1 it
        // goes 0.25, then 0.4375.
        if (!(m.handOffset == m.targetHandOffset))
            m.handOffset = add(m.handOffset, scale(sub(m.targetHandOffset, m.handOffset), 0.25f));
        // The blend alone would only creep toward the target, so the last thousandth is jumped.
        // From 0 toward 1 the steps are 0.3, then 0.51.
        if (std::fabs(m.viewFactor - m.targetViewFactor) <= 0.001f)
            m.viewFactor = m.targetViewFactor;
        else
            m.viewFactor = 0.7f * m.viewFactor + 0.3f * m.targetViewFactor;
        setFirstPersonViewModifier(m.viewFactor);
    }
    updateSkeletonPose(dt);
}

// Works in a fixed order: channels write the bones, the look and lean are laid over them, the
// world matrices are built, and the held parts are placed from those. Without a skeleton nothing
// is done, not even for the held item.
void VDSoldier::updateSkeletonPose(float dt) {
    SoldierMotion& m = *m_motion;
    if (!m_animatedSkeleton) return;
    animationTools::Skeleton& skeleton = *m_animatedSkeleton;
    const VDSoldierTemplate* t = getSoldierTemplate();
    const uint32_t f = channel(SCLowerBody).getStateFlags();
    float p = -m_cameraAngles[0];
    float y = -m_cameraAngles[1];
    // Only the spine's look is locked; the head's bend below reads its own two camera angles and
    // still applies.
    if (!m_firstPerson && (f & c_asmLockFreeLook)) p = y = 0.0f;
    const bool free = m_firstPerson && !isSeated();
    const bool limited = !free && m_lodDistance > c_fullDetailDistance;
    const int32_t depth = limited ? c_limitedDepth : -1;

    if (m_firstPerson) {
        const int32_t before = m.furtherIndex;
        int32_t faceCandidate = -1;
        advanceChannels(dt, c_firstPersonMode, c_firstPersonLowerMode, faceCandidate);
        const int32_t weaponState = channel(SCUpperBody).getOtherState(1);
        // Starts the held item's animation only when furtherIndex changed in this very advance, so
        // a state that lasts many frames doesn't restart it on each one.
        if (m.furtherIndex != before && m.furtherIndex != -1 && weaponState >= 0)
            if (auto* held = queryAs<IAnimatedBundle>(queryAs<IObject>(activeItem(), IID_IObject), IID_IAnimatedBundle))
                held->setAnimationState(weaponState);
    }
    if (!m_firstPerson) channel(SCLowerBody).applyToSkeleton(skeleton, free ? 1u : 0u, depth);
    channel(SCUpperBody).applyToSkeleton(skeleton, free ? 1u : 0u, depth);
    AnimationStateInstance& sign = channel(SCHandSign);
    // State 0 means no hand sign. The update can end the sign, hence the second test; in that case
    // the upper body's blend is set to zero instead. A running sign is applied after the upper
    // body and at full depth even for a distant soldier.
    if (sign.getStateIndex() != 0) {
        sign.update(dt, c_thirdPersonMode, c_noItemName);
        if (sign.getStateIndex() != 0)
            sign.applyToSkeleton(skeleton, free ? 1u : 0u, -1);
        else
            channel(SCUpperBody).m_blend = 0.0f;
    }

    Mat4 root = c_quarterTurn;
    // Far soldiers get neither look nor lean, and m.lean keeps its value until they are near
    // again.
    if (limited) {
        root.m[3][1] += t->m_characterHeight;
        skeleton.updateWorldTransforms(&root, depth);
    } else {
        const uint16_t bits = m.stateBits;
        float target = 0.0f;
        // Left wins if both side bits are set. Forward and right give 0.5, backward and right
        // -0.5, and backward and left 0.4, since going backward flips the sign.
        if (bits & (c_ssbLeft | c_ssbRight)) {
            if (!(bits & (c_ssbForward | c_ssbBackward))) {
                target = (bits & c_ssbLeft) ? -c_pureStrafeLean : c_pureStrafeLean;
            } else {
                target = (bits & c_ssbLeft) ? c_leftStrafeLean : c_forwardStrafeLean;
                if (bits & c_ssbBackward) target = -target;
            }
        }
        m.targetLean = target;
        // At 3 per second a full sideways lean of 0.8 builds up in about 0.27 seconds, which
        // avoids a jump when the direction changes.
        m.lean = moveToward(m.lean, target, c_leanRate * dt);
        if (free) {
            IObject* eye = m_cameras.empty() ? nullptr : queryAs<IObject>(m_cameras.front(), IID_IObject);
            Mat4 camera = eye ? eye->getRelativeTransform() : Mat4::identity();
            const Vec3 cameraAt = camera.row(3);
            // The position is set aside first so that the products below turn by the camera
            // without also moving by it; it is added back at the end.
            camera.setRow(3, Vec3());
            Mat4 rotation = c_quarterTurn * m_poseMatrix * camera;
            rotation.setRow(3, Vec3());
            // The hands' offset is given in the rotated frame, so it is spread over that frame's
            // three axes before the pose's and the camera's positions are added.
            const Vec3 h = add(m.handOffset, t->m_center1pHands);
            Vec3 at = add(add(scale(rotation.row(0), h.x), scale(rotation.row(1), h.y)), scale(rotation.row(2), h.z));
            at = add(at, add(rotateVector(m_poseMatrix.row(3), camera), cameraAt));
            root = rotation;
            root.setRow(3, at);
        } else {
            if (f & c_asmIsLying)
                p = std::clamp(p, t->m_liePointUpDownAngle[1], t->m_liePointUpDownAngle[0]);
            else
                p = std::clamp(p, -c_spineLimit, c_spineLimit);
            const int32_t spine = t->getBoneIndex(SBSpine);
            const int32_t count = skeleton.getBoneCount();
            const bool leaning = m.lean != 0.0f;
            // A lean takes the place of the look's yaw. At a lean of 0.8 the root turns by 72
            // degrees and three spine bones by -24 each, which adds up to -72 and balances the
            // root.
            const float spineYaw = leaning ? c_leanSpineTurn * m.lean : y;
            // Testing spine as well as the final index matters: with a missing spine of -1, spine
            // + 1 would be 0 and bend the wrong bone.
            const auto bend = [&](int32_t at, const Mat4& rotation) {
                if (spine >= 0 && at >= 0 && at < count) overrideBone(skeleton.getBones()[at], rotation);
            };
            const Mat4 spineBend = rotationXY(p, spineYaw);
            bend(spine, spineBend);
            bend(spine + 1, spineBend);
            // Half the pitch goes to the third bone, so a clamped look of 20 degrees adds up to 20
            // + 20 + 10 = 50 along the spine.
            bend(spine + 2, rotationXY(p / 2.0f, spineYaw));
            bend(spine + c_headBoneOffset, rotationXY(-m_cameraAngles[2], -2.0f * m_cameraAngles[3]));
            if (leaning) {
                Mat4 turn;
                turn.setRotationY(c_leanRootTurn * m.lean);
                root = c_quarterTurn * turn;
            }
            root.m[3][1] += t->m_characterHeight;
        }
        skeleton.updateWorldTransforms(&root, -1);
    }
    // Has to follow updateWorldTransforms in either branch, because it reads the bones' world
    // matrices.
    placeHeldAndBoundParts(dt);
}

// Expects m_animatedSkeleton to be set; updateSkeletonPose has returned before this point if it is
// null.
void VDSoldier::placeHeldAndBoundParts(float dt) {
    animationTools::Skeleton& skeleton = *m_animatedSkeleton;
    const int32_t count = skeleton.getBoneCount();
    const int32_t hand = getSoldierTemplate()->getBoneIndex(SBRightHand);
    if (IObject* item = queryAs<IObject>(activeItem(), IID_IObject)) {
        if (auto* animated = queryAs<IAnimatedBundle>(item, IID_IAnimatedBundle)) {
            if (hand >= 0 && hand < count) animated->setBoneLocalMatrix(0, skeleton.getBones()[hand].world);
            if (item->m_flags & hasDistanceUpdate) item->setFlags(0, hasDistanceUpdate);
            item->updateAnimation(dt, 0.0f);
        }
    }
    for (const BoundPart& bound : m_boundParts) {
        IObject* part = bound.part;
        // A part that is hidden, disabled or bound to a bone outside the skeleton is skipped and
        // keeps its last placement.
        if (!part || bound.boneIndex < 0 || bound.boneIndex >= count || !isFlagSet(part, visible) ||
            isFlagSet(part, disabled))
            continue;
        part->setFlags(0, hasDistanceUpdate);
        const animationTools::SkeletonBone& bone = skeleton.getBones()[bound.boneIndex];
        // Parameter 0 marks a part moved as a whole by one bone. A larger value is the number of
        // bones to copy: 3 at bone 10 takes the world matrix of 10 and then bones 11 and 12
        // relative to their parents, stopping at the skeleton's end.
        if (bound.parameter == 0) {
            part->setRelativeTransform(c_halfTurn * bone.world);
            part->updateAnimation(dt, 0.0f);
            part->updateGeometryTransform();
        } else if (auto* animated = queryAs<IAnimatedBundle>(part, IID_IAnimatedBundle)) {
            animated->setBoneLocalMatrix(0, bone.world);
            for (int32_t i = 1; i < bound.parameter && bound.boneIndex + i < count; ++i) {
                const animationTools::SkeletonBone& next = skeleton.getBones()[bound.boneIndex + i];
                // A bone bent by the pose hands over its override, so the part follows the look
                // and lean too.
                animated->setBoneLocalMatrix(i, next.extraRotation ? *next.extraRotation : next.local);
            }
            part->updateAnimation(dt, 0.0f);
        }
    }
}

// ---- the hit test

const Vec3& VDSoldier::lagCompensatedPosition(IPlayer* shooter) {
    // Shared by all calls and all soldiers: the returned reference changes with the next call, so
    // a caller that needs the position longer must copy it.
    static Vec3 result;
    const SoldierMotion& m = *m_motion;
    const float latency = soldierSettings.collisionLatency;
    const bool server = simpleObjectGame && simpleObjectGame->isNetworked();
    // Without a networked game, a networked or AI shooter, or a set latency, the current position
    // is used, as it is for a seated soldier.
    if (isSeated() || !server || !shooter || !(shooter->isNetwork() || shooter->isAi()) || latency == 0.0f) {
        result = getTransform().row(3);
        return result;
    }
    // The ping comes in milliseconds: 150 becomes 0.15, and anything above 200 counts as 0.2.
    const float ping = std::min(static_cast<float>(shooter->getPing()) / 1000.0f, c_pingLimit);
    float x = (ping + latency) / c_tick;
    // A latency no number (or below the ping's opposite) goes back no tick.
    if (!(x >= 0.0f)) x = 0.0f;
    const float whole = std::floor(x);
    const float u = x - whole;
    // The limit holds back the whole ticks only; the fraction u is still used for the blend.
    const int32_t n = std::min(static_cast<int32_t>(whole), c_lagTickLimit);
    // Counts back from the slot before ringIndex and wraps once below zero; the min then keeps the
    // index inside the ring.
    int32_t i = (m.ringIndex - 1) - n;
    if (i < 0) i += c_soldierPositionRing;
    i = std::min(i, c_soldierPositionRing - 1);
    const int32_t j = i == 0 ? c_soldierPositionRing - 1 : i - 1;
    const Vec3& newer = m.positionRing[static_cast<size_t>(i)];
    const Vec3& older = m.positionRing[static_cast<size_t>(j)];
    // With a ping of 100 ms and a latency of 0.05, x is about 4.5: four slots back, then halfway
    // to the next older one. A fraction near 0 gives the newer position, one near 1 the older.
    result = add(older, scale(sub(newer, older), 1.0f - u));
    return result;
}

}  // namespace kesk::orn2::world
