// Ladder climbing and swimming: attaching to a touched ladder, the snap line, climbing by look pitch, the exits,
// and the swim start, end and depth hold.
#include <cmath>
#include <cstdint>

#include "Engine/Core/Mat4.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"

namespace kesk::orn2::world {

namespace vdsoldierladder {
namespace {

namespace in = io;
using vd::PlayerInput;

constexpr uint32_t c_climbingGroup = 4;
// Local z on the ladder's axes at which a climbing soldier is held.
constexpr float c_snapBehind = -0.48f;
constexpr float c_sideMargin = 0.4f;
// Compared with the dot product of two forward axes; for unit vectors 0.8 allows about 37 degrees
// between them.
constexpr float c_attachFacing = 0.8f;
constexpr float c_attachWaterDepth = 0.48f;
constexpr float c_bottomExit = 1.6f;
constexpr float c_topExit = 0.8f;
constexpr float c_waterExit = 0.5f;
constexpr float c_stepUp = 2.0f;
constexpr float c_stepForward = 1.0f;
// Start and end differ so that a swim does not flicker at one depth. The hold depth of 0.4 lies
// between them: a held swimmer is not shallower than 0.35, so the swim goes on.
constexpr float c_swimStartDepth = 0.43f;
constexpr float c_swimEndDepth = 0.35f;
constexpr float c_swimHold = 0.4f;
const Vec3 c_groundPress{0.0f, -100.0f, 0.0f};

IResponsePhysics* ladderResponseOf(IObject* object) {
    return object->m_responsePhysics ? queryAs<IResponsePhysics>(object->m_responsePhysics, IID_IResponsePhysics)
                                     : nullptr;
}

// Takes a null object, unlike ladderResponseOf, which needs a valid one.
IPhysicsNode* ladderNodeOf(IObject* object) {
    return object && object->m_physicsNode ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode)
                                           : nullptr;
}

// The ladder's box in its own frame; null without a geometry component.
const BoundingBox* ladderBoxOf(IObject* ladder) {
    if (!ladder) return nullptr;
    auto* component = static_cast<IBase*>(ladder->getComponent(IID_IGeometryComponent, IID_IGeometryComponent));
    auto* shape = component ? queryAs<geom::IGeometry>(component, geom::IID_IGeometry) : nullptr;
    return shape ? &shape->getBoundingBox() : nullptr;
}

// An input that is not set, is not finite or is smaller than 0.001 in size reads as 0.
float ladderValue(const PlayerInput& input, uint32_t id) {
    if (!input.isInputSet(id)) return 0.0f;
    const float v = input.m_values[id];
    return std::isfinite(v) && std::fabs(v) >= 0.001f ? v : 0.0f;
}

// Writes only inputs that are already set, so an edit cannot make an absent input appear.
void setLadderValue(PlayerInput& input, uint32_t id, float value) {
    if (input.isInputSet(id)) input.m_values[id] = value;
}

bool ladderGameIsServer() { return simpleObjectGame && simpleObjectGame->isNetworked(); }

// Without terrain the height is so low that the depth tests see no water.
float waterHeightAt(const Vec3& p) { return geom::terrain ? geom::terrain->getWaterHeight(p.x, p.z) : -1e30f; }

// The ladder's axes with the point as the position.
Mat4 onLadderAxes(IObject* ladder, const Vec3& at) {
    Mat4 placed = ladder->getTransform();
    placed.setRow(3, at);
    return placed;
}

}  // namespace
}  // namespace vdsoldierladder

using namespace vdsoldierladder;

// Keeps the point's height along the ladder, fixes z at c_snapBehind and limits x to the box less
// a margin. For a box from -1 to 1 in x, a soldier at 0.9 is placed at 0.6. While offset holds the
// unset marker, x comes from the position; after that the stored offset replaces it, so the
// soldier keeps his place across the ladder during the climb.
Vec3 VDSoldier::getLadderAttachPoint(const Vec3& position, float& offset, IObject* ladder) {
    const BoundingBox* box = ladderBoxOf(ladder);
    if (!box) return Vec3();
    const Mat4& frame = ladder->getTransform();
    const Vec3 d = sub(position, frame.row(3));
    float x = dot(d, frame.row(0));
    const float y = dot(d, frame.row(1));
    const bool unset = offset == c_unsetLadderOffset;
    if (!unset) x = offset;
    if (x < box->min.x + c_sideMargin)
        x = box->min.x + c_sideMargin;
    else if (x > box->max.x - c_sideMargin)
        x = box->max.x - c_sideMargin;
    // Stored after clamping, so later calls start from a value already inside the margins.
    if (unset) offset = x;
    return transformPoint(Vec3(x, y, c_snapBehind), frame);
}

// The inverse holds for a transform of rotation and translation alone. The result can be compared
// directly with the ladder's box.
Vec3 VDSoldier::getLadderLocalPosition(IObject* soldier, IObject* ladder) {
    if (!soldier || !ladderBoxOf(ladder)) return Vec3();
    Mat4 inverse;
    inverse.invertOrthonormal(ladder->getTransform());
    return transformPoint(soldier->getTransform().row(3), inverse);
}

IObject* VDSoldier::getLadder() { return m_motion->ladderObject; }

// Sets the rotation as well as the position, so the soldier takes over the ladder's axes.
// m.ladderObject must not be null; the callers test it first.
void VDSoldier::snapToLadder(const Vec3& from) {
    IObject* ladder = m_motion->ladderObject;
    setTransform(onLadderAxes(ladder, getLadderAttachPoint(from, m_motion->ladderOffset, ladder)));
}

// A ladderObject with ladderMaterial above 0 is a fresh touch; with 0 or less it is a climb in
// progress. A touch becomes a climb or is dropped within this call. While climbing, axis is
// replaced by the ladder's up axis, so handleInput turns throttle into vertical speed.
void VDSoldier::handleLadderInput(vd::PlayerInput& w, Vec3& axis) {
    SoldierMotion& m = *m_motion;
    if (isSeated() || !getAnimationStateMachine()) return;
    // Kept because a climb that ends further down must give handleInput the soldier's own forward
    // axis back.
    const Vec3 saved = axis;
    float a = ladderValue(w, in::c_PIAction);
    bool leave = false;
    IResponsePhysics* response = ladderResponseOf(this);
    if (!m.ladderObject) {
        if (response) response->removeFromCollisionGroup(c_climbingGroup);
    } else {
        float t = ladderValue(w, in::c_PIThrottle);
        const VDSoldierTemplate* tmpl = getSoldierTemplate();
        const int32_t lower = getAnimationState(SCLowerBody);
        const auto lowerIs = [&](SoldierState s) { return lower >= 0 && lower == tmpl->getStateIndex(s); };
        if (!ladderGameIsServer()) {
            if (m.ladderMaterial > 0) {
                m.ladderMaterial = 0;
                m.ladderObject = nullptr;
            }
        } else if (m.ladderMaterial <= 0) {
            // The action input lets go of the ladder. It is cleared on leaving, so the same press
            // does not also reach handleInput as a jump request.
            if (lowerIs(SSStopClimbing) || a != 0.0f) leave = true;
        } else if (t > 0.0f) {
            IObject* ladder = m.ladderObject;
            // From below, the ladder's origin is above the soldier and both face the same way;
            // from above, the soldier is higher and faces the other way. With the soldier at
            // height 0, the origin at 3 and k at 0.9, he attaches from below.
            const float k = dot(axis, ladder->getTransform().row(2));
            const Vec3 s = getTransform().row(3);
            const Vec3 l = ladder->getTransform().row(3);
            const bool fromBelow = l.y > s.y && k > c_attachFacing;
            const bool fromAbove = s.y > l.y && k < -c_attachFacing;
            if (waterHeightAt(s) - s.y < c_attachWaterDepth && (fromBelow || fromAbove)) {
                // Zero marks the touch as accepted; a value still above 0 makes the test below
                // drop the ladder.
                m.ladderMaterial = 0;
                setAnimationStateByName(SCLowerBody, "Lb_ClimbLadder1", true);
                setAnimationStateByName(SCUpperBody, "Ub_ClimbLadder1", true);
                // Head yaw and lead yaw go to zero because the body takes the ladder's axes; a
                // leftover head yaw would be turned into the body as soon as the soldier moves.
                m_cameraAngles[1] = 0.0f;
                m_cameraAngles[3] = 0.0f;
                if (response) response->addToCollisionGroup(c_climbingGroup);
                if (fromAbove) snapToLadder(Vec3(s.x, s.y - c_stepUp, s.z));
            }
        }
        if (m.ladderMaterial > 0) m.ladderObject = nullptr;

        if (IObject* ladder = m.ladderObject; ladder && m.ladderMaterial <= 0) {
            // Snapping again on each call removes sideways and depth drift and leaves height as
            // the one free direction.
            snapToLadder(getTransform().row(3));
            const float pitch = m_cameraAngles[0];
            // Any throttle follows the look: up climbs, down descends. Throttle -1 with pitch 0.2
            // becomes 1. At a pitch of exactly 0 the throttle keeps its own sign.
            if (t != 0.0f) {
                if (pitch < 0.0f) t = -1.0f;
                if (pitch > 0.0f) t = 1.0f;
            }
            axis = ladder->getTransform().row(1);
            const BoundingBox* box = ladderBoxOf(ladder);
            if (ladderGameIsServer() && box) {
                // Heights are local to the ladder. With a box from -3 to 3 in y, moving down below
                // -1.4 leaves at the bottom, and the top zone starts above 2.2.
                const float y = getLadderLocalPosition(this, ladder).y;
                if (y < box->min.y + c_bottomExit && t < 0.0f) {
                    leave = true;
                } else if (y > box->max.y - c_topExit) {
                    // In the exit state, upward throttle does not end the climb, and the throttle
                    // is forced to 1 so the soldier keeps rising without input.
                    const bool exiting = lowerIs(SSLbClimbLadderExit);
                    if (t > 0.0f && !exiting && !lowerIs(SSStopClimbing)) leave = true;
                    if (exiting || lowerIs(SSLbClimbLadderEnd1)) t = 1.0f;
                }
            }
            const Vec3 at = getTransform().row(3);
            if (ladderGameIsServer() && t < 0.0f && waterHeightAt(at) - at.y > c_waterExit) leave = true;
            setLadderValue(w, in::c_PIThrottle, t);
        }
    }
    // stopClimbing clears the ladder pointer, so the rest of handleInput takes its normal path in
    // the same call. The restored axis keeps throttle from pushing the soldier upwards there.
    if (leave) {
        stopClimbing();
        a = 0.0f;
        axis = saved;
    }
    setLadderValue(w, in::c_PIAction, a);
    // A touch counts for one call; the material has to be set again before the next one.
    m.ladderMaterial = 0;
}

void VDSoldier::startClimbing() {
    SoldierMotion& m = *m_motion;
    if (IResponsePhysics* response = ladderResponseOf(this)) response->addToCollisionGroup(c_climbingGroup);
    m.ladderMaterial = 0;
    setAnimationStateByName(SCUpperBody, "Ub_ClimbLadder1", true);
    if (!m.ladderObject) return;
    // The unset marker must come before the snap, so that the offset is taken from where the
    // soldier is now and not from an earlier climb.
    m.ladderOffset = c_unsetLadderOffset;
    snapToLadder(getTransform().row(3));
}

// Also works without a ladder, since the box is then null and the top step is skipped. The ladder
// pointer is cleared last because the placement needs it.
void VDSoldier::stopClimbing() {
    SoldierMotion& m = *m_motion;
    if (IResponsePhysics* response = ladderResponseOf(this)) response->removeFromCollisionGroup(c_climbingGroup);
    if (!isSeated()) {
        IObject* ladder = m.ladderObject;
        const BoundingBox* box = ladderBoxOf(ladder);
        if (box && getLadderLocalPosition(this, ladder).y > box->max.y - c_topExit) {
            const Vec3 at = getTransform().row(3);
            // Steps over the top edge. On an upright ladder with its box top at 3, a snapped
            // soldier at local height 2.5 ends at 4.5, and his z goes from -0.48 to 0.52.
            Vec3 top = getLadderAttachPoint(Vec3(at.x, at.y + c_stepUp, at.z), m.ladderOffset, ladder);
            top = add(top, scale(getTransform().row(2), c_stepForward));
            setTransform(onLadderAxes(ladder, top));
        }
        if (IPhysicsNode* node = ladderNodeOf(getRootObject(this))) node->addForceAtRelativePoint(Vec3(), c_groundPress);
        m.carrierTimer = 1.0f;
    } else {
        m.carrierTimer = 0.0f;
    }
    setDefaultAnimationStates();
    m.ladderObject = nullptr;
    m.ladderMaterial = 0;
    m.ladderOffset = c_unsetLadderOffset;
}

// Depth and eye height pick the animation states, while the swimming flag is read back from the
// lower body's state flags. The depth hold therefore begins once those flags report swimming, not
// in the call that starts the swim.
void VDSoldier::updateSwimming() {
    SoldierMotion& m = *m_motion;
    if (!geom::terrain || geom::terrain->getWorldSizeX() == -1.0f) return;
    // A climber is left alone, or the depth hold would work against the ladder snap.
    if (channel(SCLowerBody).getStateFlags() & c_asmIsClimbing) return;
    const Vec3 p = getTransform().row(3);
    const float w = geom::terrain->getWaterHeight(p.x, p.z);
    const float depth = w - p.y > 0.0f ? w - p.y : 0.0f;
    if (m.dead) {
        // A dead body below the surface is lifted or lowered to the hold depth; one above the
        // water is not moved.
        if (w > p.y) setPosition(Vec3(p.x, w - c_swimHold, p.z));
        return;
    }
    m.swimming = (channel(SCLowerBody).getStateFlags() & c_asmIsSwimming) != 0;
    if (!m.swimming) {
        // Without cameras only the depth starts a swim.
        auto* eye = m_cameras.empty() ? nullptr : queryAs<IObject>(m_cameras.front(), IID_IObject);
        if ((eye && w > eye->getTransform().row(3).y) || depth > c_swimStartDepth) {
            setAnimationStateByName(SCLowerBody, "Lb_StartSwim", true);
            setAnimationStateByName(SCUpperBody, "Ub_StartSwim", true);
        }
    } else if (depth < c_swimEndDepth) {
        setAnimationStateByName(SCLowerBody, "Lb_EndSwim", true);
        setAnimationStateByName(SCUpperBody, "Ub_EndSwim", true);
    } else {
        setPosition(Vec3(p.x, w - c_swimHold, p.z));
    }
}

// Refreshes the flag before using it, then clears the action input so that a swimmer makes no jump
// request.
void VDSoldier::handleSwimInput(vd::PlayerInput& w, Vec3&) {
    m_motion->swimming = (channel(SCLowerBody).getStateFlags() & c_asmIsSwimming) != 0;
    if (m_motion->swimming) setLadderValue(w, in::c_PIAction, 0.0f);
}

void VDSoldier::setSwimming(bool on) { m_motion->swimming = on; }

bool VDSoldier::isSwimming() const { return m_motion->swimming; }

}  // namespace kesk::orn2::world
