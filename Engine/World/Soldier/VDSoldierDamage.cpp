// The soldier's hit and death reactions, and what its contacts do: the killing material, obstacles, the vehicle just
// left, ladders, the ground of the tick, the carrier and the landing after a blast.
#include <cmath>
#include <cstdint>
#include <string>

#include "Engine/Core/CLibraryRandom.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/ISkeletonCollisionMesh.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Obstacle.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"

namespace kesk::orn2::world {

namespace vdsoldierdamage {
namespace {

// Handed to damageObject as an ordinary amount, so a killing surface takes the same road as other
// damage.
constexpr float c_killSurfaceDamage = 1e10f;
constexpr int32_t c_waterSurfaceMaterial = 1;
// Both ends belong to the range: materials 192, 193, 194 and 195 count as ladders, 191 and 196 do
// not.
constexpr int32_t c_firstLadderSurface = 192;
constexpr int32_t c_lastLadderSurface = 195;
// A mask to be tested with a bitwise and, not the number of a bit: groups 6 (binary 110) contain
// it, groups 3 (binary 011) do not.
constexpr uint32_t c_ladderGroupBit = 4;
constexpr uint32_t c_obstacleTouchMessage = 0;
constexpr uint32_t c_contactGraceStartMessage = 22;
constexpr float c_contactGraceSeconds = 2.0f;
constexpr float c_friendlyExclamationGap = 3.0f;
// Compared with the upward part of a contact normal. For a normal of length one, 0.1 accepts
// surfaces tilted up to about 84 degrees, and the 0.3 for blast landings up to about 72.
constexpr float c_groundContactY = 0.1f;
constexpr float c_blastLandingY = 0.3f;
constexpr float c_blastWallY = 0.1f;
// A squared speed, so that no root is needed: the limit is a speed of about 0.32.
constexpr float c_carrierSpeedSquared = 0.1f;
constexpr int32_t c_hitShakeIndex = 2;
constexpr int32_t c_dieShakeIndex = 3;
constexpr int32_t c_fireInputId = 8;

// dieAnimations takes the side as a plain int32_t, so the two must keep agreeing on these values.
enum HitSide : int32_t { HSFront, HSBack };

// Answers 0 for a contact without an object or without a template, so callers can compare classes
// without checking for null first.
uint32_t contactClassOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

bool contactGameIsNetworked() { return simpleObjectGame && simpleObjectGame->isNetworked(); }

// Without a game the time stands at 0.0, so intervals measured with it do not grow.
double contactGameTime() { return simpleObjectGame ? simpleObjectGame->getGameTime() : 0.0; }

// The object must not be null; rideableNode checks that before calling.
IPhysicsNode* contactNodeOf(IObject* object) {
    return object->m_physicsNode ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

IResponsePhysics* contactResponseOf(IObject* object) {
    return object->m_responsePhysics ? queryAs<IResponsePhysics>(object->m_responsePhysics, IID_IResponsePhysics)
                                     : nullptr;
}

// A replicated object that moves: what a soldier can ride on.
IPhysicsNode* rideableNode(IObject* object) {
    // An object that is not networkable is turned down before its physics node is asked for, and
    // null is accepted as input.
    if (!object || !object->m_networkable) return nullptr;
    IPhysicsNode* node = contactNodeOf(object);
    return node && node->isMobile() ? node : nullptr;
}

// A vector already of length one comes back unchanged, and one too short to divide by becomes the
// zero vector. For example (0, 0, 2) has a squared length of 4 and is scaled by 0.5 to (0, 0, 1).
Vec3 hitNormalised(const Vec3& v) {
    constexpr float epsilon = 1.1920929e-7f;
    const float squared = lengthSquared(v);
    if (std::fabs(squared - 1.0f) < epsilon) return v;
    if (squared < epsilon) return Vec3();
    return scale(v, 1.0f / std::sqrt(squared));
}

}  // namespace
}  // namespace vdsoldierdamage

using namespace vdsoldierdamage;

// The direction is written only on success. The bone is handed to the mesh before the outcome is
// known, which is why addDamage sets it back to -1 after a failure.
bool VDSoldier::readLastHit(Vec3& direction, int32_t& bone) {
    if (!m_collisionMesh) return false;
    const Vec3* hit = m_collisionMesh->getLastHit(bone);
    if (!hit) return false;
    direction = *hit;
    return true;
}

// The dead flag ends the method at once, so the death reaction runs a single time. The base class
// takes the damage first, because the armour's state afterwards decides between a hit and a death.
// Amounts of zero or less reach the base class too but cause no reaction.
void VDSoldier::addDamage(float amount) {
    SoldierMotion& m = *m_motion;
    if (m.dead) return;
    SimpleObject::addDamage(amount);
    IArmor* armor = findArmor();
    // Also an amount that is no number: the armour was spared it above.
    if (!armor || !(amount > 0.0f)) return;

    Vec3 direction;
    int32_t bone = -1;
    if (!readLastHit(direction, bone)) bone = -1;
    // A hit that travels the way the transform's third row points came from behind. With that row
    // (0, 0, 1) and a direction of (0, 0, 2), the dot product is 1 and the side is HSBack. Without
    // a recorded hit, or with a direction of zero, it counts as the front.
    const HitSide side =
        bone >= 0 && dot(getTransform().row(2), hitNormalised(direction)) > 0.0f ? HSBack : HSFront;
    // Climbing ends before the lower body's state is read below, so the choice is made on the
    // state the soldier has after leaving the ladder.
    if (getLadder()) stopClimbing();

    const VDSoldierTemplate* t = getSoldierTemplate();
    const auto state = [t](SoldierState s) { return t->getStateIndex(s); };
    // Offsets count from SSFirstHit, so the order of those states in the enum is part of this
    // code: inserting one shifts every choice made after it.
    const auto hitState = [&](int32_t offset) { return state(static_cast<SoldierState>(SSFirstHit + offset)); };
    const int32_t lowerNow = getAnimationState(SCLowerBody);
    int32_t lower = -1;
    int32_t upper = -1;

    if (!armor->isDestroyed()) {
        startCameraShake(c_hitShakeIndex);
        // A soldier thrown by a blast keeps flying: a further hit that it survives shakes the
        // camera but does not replace the animation. The check for zero or more keeps a negative
        // index from passing as a match.
        if (lowerNow >= 0 && (lowerNow == state(SSLbExplosionForward) || lowerNow == state(SSLbExplosionBackward)))
            return;
        // Ub_HitLie, then the crouching and the standing chest and back hits of the named table.
        switch (getStance()) {
            // A hit that is survived sets only the upper state; lower stays at -1, so the legs
            // carry on with what they were doing.
            case 1: upper = hitState(side == HSBack ? 4 : 3); break;
            case 2: upper = hitState(0); break;
            default: upper = hitState(side == HSBack ? 8 : 7); break;
        }
    } else {
        startCameraShake(c_dieShakeIndex);
        if (IItemObject* item = activeItem()) item->disable();
        // Set before the animations are chosen, so a later call of addDamage returns early and
        // landAfterExplosion takes its branch for the dead.
        m.dead = true;
        unregisterFromPortalManager();
        bool done = false;
        dieAnimations(side, bone, lower, upper, done);
        // The animations have been set already, and going on would apply the rule about the held
        // weapon to them.
        if (done) return;
    }

    if (lower >= 0) setAnimationState(SCLowerBody, lower);
    if (upper < 0) return;
    IObject* held = slotItem(m_activeItemIndex);
    // In third person or with an empty slot nothing stands in the way of the upper body's
    // reaction.
    bool handsFree = !m_firstPerson || !held;
    if (!handsFree) {
        // In first person the held item must be a firearm whose fire input is c_fireInputId and
        // which is ready to fire. With anything else the reaction of the upper body is dropped, on
        // a hit as well as on a death that left its states to the caller.
        const FireArmsTemplate* weapon = held->m_template ? dynamic_cast<FireArmsTemplate*>(held->m_template) : nullptr;
        ISoldierWeapon* firing = soldierWeaponOf(held);
        handsFree = weapon && weapon->m_inputFire == c_fireInputId && firing && firing->isPrimaryFireReady();
    }
    // A busy first-person weapon keeps the upper body.
    if (handsFree) setAnimationState(SCUpperBody, upper);
}

// Answers in one of two ways. Either it fills lower and upper and leaves done alone, so that
// addDamage sets them and may hold back the upper one for a busy weapon, or it sets the animations
// itself and makes done true. The order of the branches is their priority: a seat, the parachute
// and swimming all come before the stance.
void VDSoldier::dieAnimations(int32_t side, int32_t bone, int32_t& lower, int32_t& upper, bool& done) {
    const VDSoldierTemplate* t = getSoldierTemplate();
    const auto deathState = [t](int32_t offset) { return t->getStateIndex(static_cast<SoldierState>(SSFirstDeath + offset)); };
    const bool back = side == HSBack;
    const int32_t lowerNow = getAnimationState(SCLowerBody);
    // For deaths that must show on both halves of the body whatever the weapon is doing.
    const auto bothNow = [&](int32_t l, int32_t u) {
        setAnimationState(SCLowerBody, l);
        setAnimationState(SCUpperBody, u);
        done = true;
    };
    if (isSeated()) {
        // Only the upper body changes; the lower body stays in the state it has in the seat.
        setAnimationStateByName(SCUpperBody, "Ub_DieInVehicle", true);
        done = true;
    } else if (m_motion->stateBits & c_ssbParachute) {
        lower = deathState(10);
        upper = deathState(11);
    } else if (channel(SCLowerBody).getStateFlags() & c_asmIsSwimming) {
        bothNow(deathState(12), deathState(13));
    } else if (lowerNow >= 0 && lowerNow == t->getStateIndex(SSLbParachuteFall)) {
        // Reached when the falling state is still playing although the parachute bit is no longer
        // set, as that bit is tested further up.
        setParachute(false);
        setAnimationStateByName(SCLowerBody, "Lb_DieHitGround", true);
        setAnimationStateByName(SCUpperBody, "Ub_DieHitGround", true);
        done = true;
    } else if (getStance() == 1) {
        lower = deathState(back ? 3 : 2);
        upper = deathState(back ? 5 : 4);
    } else if (getStance() == 0) {
        // The head has its own death only while standing. The bone is checked first, since -1
        // means that no hit was recorded.
        if (bone >= 0 && bone == t->getBoneIndex(SBHead)) {
            bothNow(deathState(16), deathState(17));
        } else if ((drawCLibraryRandom() & 3) != 0) {
            // The lowest two bits of the draw decide: 5 leaves 1 and gives the death by side, 8
            // leaves 0 and gives the other pair, about one time in four. The number is drawn only
            // for a standing soldier not hit in the head, so other deaths do not advance the
            // random sequence.
            lower = deathState(back ? 7 : 6);
            upper = deathState(back ? 9 : 8);
        } else {
            bothNow(deathState(14), deathState(15));
        }
    } else {
        lower = deathState(0);
        upper = deathState(1);
    }
}

// The killing material, obstacles and the ignored object are dealt with first and return before
// any physical response. Projectiles get the response but leave ground, carrier and landing
// untouched. For other contacts the answer is that of respondToContact. A null other is a contact
// with the terrain.
bool VDSoldier::handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                                int32_t material, int32_t otherMaterial) {
    if (otherMaterial == c_destroyingMaterial) return touchKillingSurface();
    const uint32_t otherClass = contactClassOf(other);
    if (otherClass == CID_ObstacleTemplate) return touchObstacle(other);
    SoldierMotion& m = *m_motion;
    if (other && other == m.ignoredCollisionObject) return true;

    if (!m.ladderObject && other && otherMaterial >= c_firstLadderSurface && otherMaterial <= c_lastLadderSurface)
        if (IResponsePhysics* ladder = contactResponseOf(other); ladder && (ladder->getCollisionGroups() & c_ladderGroupBit)) {
            // Needs both the material and the group bit, and is skipped while a ladder is
            // remembered, so a second ladder touched meanwhile does not replace the first.
            m.ladderObject = other;
            m.ladderMaterial = otherMaterial;
        }

    // Under a parachute the contact is answered as if it had no speed.
    const Vec3 passed = (m.stateBits & c_ssbParachute) ? Vec3() : speed;
    // A soldier is never a projectile, and the other side's class is read already.
    const bool result =
        respondToContact(other, otherClass, false, passed, normal, relativePosition, material, otherMaterial);
    if (otherClass == CID_ProjectileTemplate) return false;

    // The query and the cast are repeated only when the component pointer changes, as contacts are
    // frequent. Either result may be null, and the code below checks both.
    if (m.contactResponseSource != m_responsePhysics) {
        m.contactResponseSource = m_responsePhysics;
        m.contactResponse = contactResponseOf(this);
        m.contactCounter = dynamic_cast<ResponsePhysics*>(m.contactResponse);
    }
    IResponsePhysics* response = m.contactResponse;
    // The stored normal first: it is at hand, the component's count is not.
    if (m.groundNormal.y < normal.y || (m.contactCounter && m.contactCounter->getContactCount() == 0)) {
        // The most upright normal wins while contacts are counted: after one with y 0.9, one with
        // 0.5 changes nothing, unless the count is 0 and a new round starts.
        m.groundNormal = normal;
        m.normalFromTerrain = other == nullptr;
        if (m.contactCounter)
            m.contactCounter->setSoldierNormal(normal);
        else if (response)
            response->setSoldierNormal(normal);
    }
    // Read after the update above, so it belongs to the best normal so far and not necessarily to
    // this contact.
    const float groundY = m.groundNormal.y;
    // The bit is only ever set here, so one good contact is enough and later steep ones do not
    // take it back. Water never counts as ground.
    if (groundY > c_groundContactY && otherMaterial != c_waterSurfaceMaterial) m.stateBits |= c_ssbGroundContact;
    // Most contacts are the ground under a soldier off any ladder, with nothing there to ride.
    if (m.carrierTimer > 0.0f || (groundY > c_groundContactY && other) || m.ladderObject)
        findCarrier(other, groundY);
    else
        m.carrier = nullptr;
    // Uses the normal of this very contact, not the stored one, because a wall hit in flight must
    // be recognised even when better ground is on record.
    if (isExplosionState()) landAfterExplosion(normal);
    return result;
}

bool VDSoldier::touchKillingSurface() {
    // Damage is dealt only in a networked game with a server; elsewhere the contact is reported as
    // handled and nothing else happens.
    if (contactGameIsNetworked() && serverGame())
        serverGame()->damageObject(this, c_killSurfaceDamage, -1, -1, -1, Vec3(), -1, false, true);
    return true;
}

// Called only once the class of other is known to be an obstacle's, so neither other nor its
// template is null. Slowing down and the message happen at every touch, the damage only when the
// armour does not list the obstacle as a recent collider.
bool VDSoldier::touchObstacle(IObject* other) {
    m_motion->slowDownRequest = true;
    other->handleMessage(c_obstacleTouchMessage, 0);
    IArmor* armor = findArmor();
    if (contactGameIsNetworked() && armor && !armor->isRecentCollider(other)) {
        // Noted before the damage is dealt, so further contacts with the same obstacle are turned
        // away while the armour still lists it.
        armor->addRecentCollider(other);
        auto* obstacle = dynamic_cast<ObstacleTemplate*>(other->m_template);
        if (serverGame() && obstacle)
            serverGame()->damageObject(this, obstacle->m_damage, -1, -1, -1, getPosition(), -1, false, true);
    }
    return false;
}

void VDSoldier::findCarrier(IObject* other, float groundY) {
    SoldierMotion& m = *m_motion;
    if (m.carrierTimer > 0.0f) {
        // While the timer runs the soldier is recorded as its own carrier, so readers of
        // getCarrier must expect the soldier itself.
        m.carrier = this;
        return;
    }
    m.carrier = nullptr;
    if (groundY > c_groundContactY && other) {
        // The touched object is tried first and its root second, so a part that cannot move by
        // itself still leads to the moving whole it belongs to.
        IObject* candidate = other;
        IPhysicsNode* node = rideableNode(other);
        if (!node) {
            candidate = getRootObject(other);
            node = rideableNode(candidate);
        }
        // A nearly still object does not carry: a velocity of (0.3, 0, 0) gives 0.09 and is
        // refused, (0.4, 0, 0) gives 0.16 and is accepted.
        if (node && lengthSquared(node->getVelocity()) >= c_carrierSpeedSquared) m.carrier = candidate;
    }
    // A ladder counts only while the soldier is climbing and no ground carrier was found. Here the
    // root's speed is not asked, so a ladder on a standing vehicle carries as well.
    if (!m.carrier && m.ladderObject && (channel(SCLowerBody).getStateFlags() & c_asmIsClimbing)) {
        IObject* root = getRootObject(m.ladderObject);
        if (rideableNode(root)) m.carrier = root;
    }
}

void VDSoldier::landAfterExplosion(const Vec3& normal) {
    const VDSoldierTemplate* t = getSoldierTemplate();
    const int32_t s = getAnimationState(SCLowerBody);
    // A negative state is no state and must not be compared with the template's indices.
    if (s < 0) return;
    const bool forward = s == t->getStateIndex(SSLbExplosionForward);
    const bool backward = s == t->getStateIndex(SSLbExplosionBackward);
    if (!forward && !backward) return;
    const char* lower = nullptr;
    const char* upper = nullptr;
    if (!m_motion->dead) {
        // The living land on any contact, whatever its normal: computer players play a landing by
        // direction, others go straight to standing.
        if (m_player && m_player->isAi()) {
            lower = forward ? "Lb_ExplosionLandFrontSurvive" : "Lb_ExplosionLandBackSurvive";
            upper = forward ? "Ub_ExplosionLandFrontSurvive" : "Ub_ExplosionLandBackSurvive";
        } else {
            lower = "Lb_Stand";
            upper = "Ub_StandAim";
        }
    } else if (normal.y > c_blastLandingY) {
        lower = forward ? "Lb_ExplosionLandFront" : "Lb_ExplosionLandBack";
        upper = forward ? "Ub_ExplosionLandFront" : "Ub_ExplosionLandBack";
    } else if (std::fabs(normal.y) < c_blastWallY) {
        // Against a wall the dead bounce only if the thrown direction fits the side that struck:
        // backward with a positive product, forward with zero or less.
        const float d = dot(getTransform().row(2), normal);
        if (d > 0.0f && backward) {
            lower = "Lb_ExplosionBounceBack";
            upper = "Ub_ExplosionBounceBack";
        } else if (d <= 0.0f && forward) {
            lower = "Lb_ExplosionBounceFront";
            upper = "Ub_ExplosionBounceFront";
        }
    }
    // Nothing fitted, for example a dead soldier on a normal with y 0.2, between wall and ground.
    // The blast state goes on and a later contact can still end it.
    if (!lower) return;
    setAnimationStateByName(SCLowerBody, lower, true);
    setAnimationStateByName(SCUpperBody, upper, true);
}

// From here on handleCollision returns early for this object. The message to the soldier itself is
// posted with the grace time, and a second call replaces the object remembered by the first.
void VDSoldier::ignoreCollisionsWith(IObject* object) {
    if (objectManager) objectManager->postMessage(static_cast<IObject*>(this), c_contactGraceStartMessage, c_contactGraceSeconds);
    m_motion->ignoredCollisionObject = object;
}

void VDSoldier::onFriendlyProjectileHit(int32_t team) {
    if (!m_player || teamOf(m_player) != team) return;
    const double now = contactGameTime();
    // The gap must be exceeded, not just reached: after a hit at 10.0 one at 13.0 is passed over
    // and one at 13.5 counts. Hits passed over do not move the stored time, so steady fire cannot
    // put off the next one for ever.
    if (!(now - m_motion->friendlyHitTime > c_friendlyExclamationGap)) return;
    // The exclamation is a sound (number 19 of the soldier's sound component); a server plays none.
    m_motion->friendlyHitTime = static_cast<float>(now);
}

// In a networked game the answer is true for whatever is passed, even null. Otherwise only the
// vehicle of the local player qualifies.
bool VDSoldier::isAuthoritative(IObject* object) {
    if (contactGameIsNetworked()) return true;
    IPlayer* local = playerManager ? playerManager->getLocalPlayer() : nullptr;
    return local && object && local->getVehicle() == object;
}

// May be null, and is the soldier itself while the carrier timer runs.
IObject* VDSoldier::getCarrier() const { return m_motion->carrier; }

IObject* VDSoldier::getIgnoredCollisionObject() const { return m_motion->ignoredCollisionObject; }

IObject* VDSoldier::getTouchedLadder() const { return m_motion->ladderObject; }

float VDSoldier::getFriendlyHitTime() const { return m_motion->friendlyHitTime; }

}  // namespace kesk::orn2::world
