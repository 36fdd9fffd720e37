#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/SoldierPeriodTracker.h"

namespace kesk::orn2::world {

class IResponsePhysics;
class ResponsePhysics;

// The bits of the soldier's state word.
enum SoldierStateBit : uint16_t {
    c_ssbForward = 0x0001,
    c_ssbBackward = 0x0002,
    c_ssbLeft = 0x0004,
    c_ssbRight = 0x0008,
    c_ssbMovement = 0x000F,
    c_ssbParachute = 0x0010,
    c_ssbZoomed = 0x0020,
    c_ssbGroundContact = 0x0040,
    c_ssbFiring = 0x0080,
    c_ssbRecoil = 0x1F00,
    c_ssbFreeFall = 0x2000,
    c_ssbAirborne = 0x4000,
};
constexpr int32_t c_ssbRecoilShift = 8;

// The lower body's state flags the soldier's motion reads.
constexpr uint32_t c_asmHideWeapon = 0x02;
constexpr uint32_t c_asmLockFreeLook = 0x04;
constexpr uint32_t c_asmIsSwimming = 0x08;
constexpr uint32_t c_asmIsCrouching = 0x20;
constexpr uint32_t c_asmIsLying = 0x40;
constexpr uint32_t c_asmIsJumping = 0x80;

constexpr int32_t c_soldierPositionRing = 16;

// What a soldier carries from tick to tick for its motion: where it was, its state word, its ramped input, its
// timers and clock, and what it last touched. Held apart from the soldier so that the soldier fits its element of
// the object pool.
struct SoldierMotion {
    // What each contact reads and writes comes first, together.
    uint16_t stateBits = 0;
    bool normalFromTerrain = false;
    bool dead = false;
    // Seconds after leaving a ladder.
    float carrierTimer = 0.0f;
    Vec3 groundNormal{0.0f, 1.0f, 0.0f};
    // What the contacts of the tick found: the moving object it stands on (or the soldier itself while the carrier
    // timer runs), the ladder surface it touched and its material.
    IObject* carrier = nullptr;
    IObject* ladderObject = nullptr;
    // The vehicle just left: its contacts count but the soldier reacts to none of them.
    IObject* ignoredCollisionObject = nullptr;
    // The soldier's own response component as each contact reads it, looked up again only when the component
    // the soldier holds changes.
    IBase* contactResponseSource = nullptr;
    IResponsePhysics* contactResponse = nullptr;
    ResponsePhysics* contactCounter = nullptr;
    int32_t ladderMaterial = -1;

    // The sideways place on the ladder, fixed at the first snap; -4711 until then.
    float ladderOffset = -4711.0f;
    bool swimming = false;
    // False until the first position is recorded, which then fills the whole ring.
    bool ringFilled = false;
    std::array<Vec3, c_soldierPositionRing> positionRing{};
    // The slot that takes the next position.
    int32_t ringIndex = 0;
    // Game time of the last explosion push.
    double explosionPushTime = 0.0;
    float medPackStatus = -1.0f;
    float repairStatus = -1.0f;
    float shownRepairStatus = -1.0f;
    float repairStatusHold = 1.0f;
    // The soldier clock and the medpack and repair marks.
    SoldierPeriodTracker periods;
    float skeletonRefreshTimer = 0.0f;
    int32_t savedLowerState = -1;
    int32_t savedUpperState = -1;
    int8_t forwardByte = 0;
    int8_t strafeByte = 0;
    bool slowDownRequest = false;
    // Seconds since the last ground contact, counted to just past 0.34.
    float jumpTimer = 0.0f;
    int32_t recoilCounter = 0;
    float recoilUpForce = 0.0f;
    float recoilSideForce = 0.0f;
    // The body's sideways lean while strafing, -0.8 to 0.8, and its target.
    float lean = 0.0f;
    float targetLean = 0.0f;
    // The first-person hands' raise offset and view factor, the targets and their smoothed values.
    Vec3 targetHandOffset;
    Vec3 handOffset;
    float targetViewFactor = 1.0f;
    float viewFactor = 1.0f;
    // The upper body's return state saved while an active kit part overrides it, and the upper-body state whose
    // weapon companion was last handed to the item; -1 for none.
    int32_t kitPartOverrideIndex = -1;
    int32_t furtherIndex = -1;
    // Ids handed in through the player-control interface, each once; nothing of the soldier reads them.
    std::vector<uint32_t> trackedIds;
    // Game time of the last friendly-fire exclamation.
    float friendlyHitTime = 0.0f;

    // The kit taken apart: its type, the kit parts taken from it (by id, in order) and those of them that are
    // active, in the same order.
    int32_t kitType = -1;
    std::vector<ObjectId> kitPartIds;
    std::vector<IObject*> activeKitParts;
    // What the item in the hands asks of the camera.
    Vec3 weaponCameraPosition;
    float weaponCameraFactor = 0.0f;
};

}  // namespace kesk::orn2::world
