// The fire-arms object's firing cycle: its messages, its per-tick timers, the trigger pull, the launch from its
// barrels with the spread every machine draws alike, the marker shot and the zoom.
#include <algorithm>
#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAICollisionHandler.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Soldier/IFiringSoldier.h"
#include "Engine/World/Weapons/DeviationTable.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"

namespace kesk::orn2::world {

namespace firearmsfiringcpp {

// What a player views through: the player keeps his own object (his soldier) as his default, and a soldier looks
// through his eye camera, which carries his look pitch; an object without a camera of its own is the view itself.
IObject* viewThrough(IObject* object) {
    // A null object, or one whose holder has no camera that is itself an object, falls through to
    // the last line, which hands back what came in, so null in gives null out.
    auto* holder = object ? queryAs<IPlayerControlObject>(object, IID_IPlayerControlObject) : nullptr;
    IObject* eye = holder ? dynamic_cast<IObject*>(holder->getCamera()) : nullptr;
    return eye ? eye : object;
}

// A pass of the update that only re-applies the recoil of a replayed tick and the input latches.
constexpr uint32_t c_recoilOnlyPass = 0x4;
// What a shot tells the weapon's parts (visible barrels, the parts that move with each shot).
constexpr uint32_t c_partShotMessage = 0;
// These are compared with the template's m_inputFire and m_inputReload in handleMessage: a weapon
// pulls its trigger only on the message whose input it was set up with.
constexpr int32_t c_firingPrimaryInput = 8;
constexpr int32_t c_altFireInput = 23;
constexpr int32_t c_reloadInput = 24;
// After input the weapon keeps updating this long; after being drawn, this long.
constexpr float c_keepUpdatingAfterInput = 15.0f;
constexpr float c_keepUpdatingAfterReady = 1.0f;
// A saved field of view this large marks a zoom that waits for the soldier to allow it.
constexpr float c_pendingZoomMarker = 10000.0f;
// Field of view is moved by this much per second, so a frame of 0.02 s moves it by 0.1.
constexpr float c_fovSpeed = 5.0f;
constexpr float c_fovDone = 0.001f;
// Ticks per second, used in launch to turn two ticks of gravity into a change of speed.
constexpr float c_simulationRate = 30.0f;
// Spread below this leaves along the barrel.
constexpr float c_leastDeviation = 0.01f;
// Fast non-tracer rounds fly unseen and out of the grid.
constexpr float c_fastProjectileSpeed = 150.0f;
// Both the length of the marker's search and the first value of its nearest distance, so a contact
// farther than this does not count.
constexpr float c_markerRange = 10000.0f;
constexpr float c_markerViewHeight = 30.0f;
constexpr float c_vehicleEndingDamage = 1.0e10f;
// The sine's argument of the visual recoil stays within this.
constexpr float c_recoilAngleLimit = 1000.0f;
// Scales the template's m_recoilSize into the distance the weapon slides back at the peak of the
// swing.
constexpr float c_recoilScale = 0.025f;
// About pi: the swing's angle starts here and falls to zero, so its sine rises from nearly 0 to 1
// and returns to 0, which brings the weapon back to where it began.
constexpr float c_halfTurn = 3.14f;
// Far beyond any barrel count: a wild tracer draw is cut here.
constexpr float c_mostTracerCountdown = 1.0e6f;

// Class id 0 stands for no object or an object without a template, so callers can compare the
// result without a null check of their own.
uint32_t classOfPart(IObject* object) { return object && object->m_template ? object->m_template->getClassId() : 0; }
bool isSoldierPart(IObject* object) { return classOfPart(object) == CID_VDSoldierTemplate; }

IPhysicsNode* physicsNodeOfPart(IObject* object) {
    return object ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

// A negative id means nobody, which is how m_pendingFirerId stores a shot without a player.
IPlayer* firingPlayerById(int32_t id) { return id >= 0 && playerManager ? playerManager->getPlayer(id) : nullptr; }
// The message argument names a player by id. The fire buttons' messages only ever come from a player's input, so
// there 0 is the first client's player; every other message (the object manager's posted ones, the weapon's own)
// uses 0 for none.
IPlayer* firingPlayerOfMessage(uint32_t message, uint32_t argument) {
    const bool fromInput = message == c_fireMessage || message == c_altFireMessage;
    return fromInput || argument != 0 ? firingPlayerById(static_cast<int32_t>(argument)) : nullptr;
}
// Player 0 and no player both become 0; firingPlayerOfMessage tells them apart again only for the
// two fire messages.
uint32_t firingArgumentOf(IPlayer* player) {
    return player && player->getId() > 0 ? static_cast<uint32_t>(player->getId()) : 0u;
}

// A player on this machine: neither a bot nor a remote client's.
bool isLocalPlayer(IPlayer* player) { return player && !player->isNetwork() && !player->isAi(); }

int32_t inputTickNow() { return simpleObjectGame ? simpleObjectGame->getInputTick() : 0; }

// Turns a direction from the frame's own axes into the axes the frame is given in. The position
// row is left out, so callers that want a point add row 3 themselves.
Vec3 inFrame(const Vec3& v, const Mat4& frame) {
    return add(add(scale(frame.row(0), v.x), scale(frame.row(1), v.y)), scale(frame.row(2), v.z));
}

// Visible flipped and out of the grid: how a fast round flies.
void hideFastRound(IObject* object) {
    // The first argument of setFlags sets bits and the second clears them. A shown object gets
    // visible and inGrid cleared; a hidden one gets visible set and inGrid cleared.
    const bool shown = (object->m_flags & visible) != 0;
    object->setFlags(shown ? 0u : static_cast<uint32_t>(visible), (shown ? static_cast<uint32_t>(visible) : 0u) | inGrid);
}

}  // namespace firearmsfiringcpp

using namespace firearmsfiringcpp;

int32_t FireArms::barrelCount() const { return static_cast<int32_t>(m_fireArmsTemplate->m_fireArmsPositions.size()); }

// Builds the networked projectiles ahead of time, because takeProjectile draws these from the
// reserve and does not create them at the moment of the shot. Vehicles are left out since
// launchVehicle creates them, and templates without network info are created locally for each
// shot.
void FireArms::reserveProjectiles() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (!m_projectileTemplate || m_projectileTemplate->getClassId() == CID_PlayerControlObjectTemplate) return;
    if (m_projectileTemplate->getNetworkableInfo().empty() || !simpleObjectGame || !simpleObjectGame->isNetworked())
        return;
    auto* projectile = dynamic_cast<ProjectileTemplate*>(m_projectileTemplate);
    // A template that is not a projectile gives no basis for a size, so two objects are made for
    // it.
    int32_t count = projectile ? ProjectileReserve::sizeFor(t, *projectile) : 2;
    if (count < 0) {
        VD_LOG_FATAL << "Indefinitive timeToliveParam";
        count = 2;
    }
    const std::vector<IObject*> made = simpleObjectGame->createMultipleObjects(m_projectileTemplate, count);
    // Network ids can run short while vehicles spawn: the weapon then fires nothing from this template.
    if (made.empty()) VD_LOG(c_DTWarning) << "Failed to spawn projectile";
    m_reserve.hold(made, count);
    // Reserved rounds are put to rest straight away; takeProjectile activates one when it is
    // fired.
    for (IObject* object : m_reserve.held())
        if (auto* reserved = dynamic_cast<Projectile*>(object)) reserved->detonate();
}

// Draws how many rounds remain until the tracers are through. The draw is per barrel, so a draw of
// 4.6 with two barrels gives 9.2 and is cut to 9. Without a tracer template the count is 0 and is
// not used.
int32_t FireArms::drawTracerCountdown() {
    if (!m_tracerTemplate) return 0;
    float draw = m_fireArmsTemplate->m_tracerDistribution.draw();
    if (barrelCount() != 0) draw *= static_cast<float>(barrelCount());
    // Written as a negated comparison so that NaN is caught together with negative draws; neither
    // may reach the cast to an integer.
    if (!(draw >= 0.0f)) return 0;
    return static_cast<int32_t>(std::min(draw, c_mostTracerCountdown));
}

// Adds the dummy rounds and barrels as children. Each list is filled only while it is empty, so a
// second call does not double the parts. launch later addresses both lists by barrel index.
void FireArms::createVisibleParts() {
    const std::vector<Vec3>& barrels = m_fireArmsTemplate->m_fireArmsPositions;
    auto place = [this](IObjectTemplate* from, const Vec3* at) -> IObject* {
        IObject* part = from->createObject();
        if (!part) return nullptr;
        // The part is attached and put in its place before init, so init already finds its parent
        // and its position.
        addChild(part);
        Mat4 relative = Mat4::identity();
        if (at) relative.setRow(3, *at);
        part->setRelativeTransform(relative);
        part->init();
        return part;
    };
    if (m_visibleDummyProjectileTemplate && m_visibleDummies.empty()) {
        // A weapon without barrel positions still shows one dummy, at its own origin.
        const size_t count = barrels.empty() ? 1 : barrels.size();
        for (size_t i = 0; i < count; ++i)
            if (IObject* dummy = place(m_visibleDummyProjectileTemplate, barrels.empty() ? nullptr : &barrels[i])) {
                dummy->setFlags(visible, 0);
                m_visibleDummies.push_back(dummy);
            }
    }
    if (m_visibleBarrelTemplate && m_visibleBarrels.empty())
        for (const Vec3& at : barrels)
            if (IObject* barrel = place(m_visibleBarrelTemplate, &at)) m_visibleBarrels.push_back(barrel);
}

// Each message and each shot overwrites this, also with false when no player is named. update
// reads it to decide whether an empty clip is ejected.
void FireArms::noteWhoFired(IPlayer* player) { m_firedByLocalPlayer = isLocalPlayer(player); }

// The timers are read from the magazine's owner, so weapons that share a magazine are busy
// together.
bool FireArms::isBusy() {
    FireArms* owner = magazineOwner();
    if (owner->m_ejectTimer > 0.0f || owner->m_reloadTimer > 0.0f || owner->m_overheatTimer > 0.0f) return true;
    // A fire timer longer than one round does not count as busy; only the span shoot itself sets
    // does.
    return owner->m_fireTimer > 0.0f && owner->m_fireTimer <= m_roundTime;
}

void FireArms::handleMessage(uint32_t message, uint32_t argument) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    IPlayer* player = firingPlayerOfMessage(message, argument);
    noteWhoFired(player);
    // Until the ready message arrives, everything else is dropped, before any timer, latch or
    // press time is touched.
    if (m_waitingForReady && message != c_fireArmsReadyMessage) return;
    switch (message) {
    case c_fireArmsReadyMessage:
        m_waitingForReady = false;
        // The latches start closed and stamped with the present clock, so a button already held
        // while the weapon is drawn does not fire it. update opens a latch on the first pass
        // without a new press.
        m_altFireLatch = t.m_altFireOnce;
        if (t.m_altFireOnce) m_altFirePressTime = m_clock;
        m_fireLatch = t.m_fireOnce;
        if (t.m_fireOnce) m_firePressTime = m_clock;
        setFlags(hasUpdate, 0);
        m_keepUpdatingTimer = c_keepUpdatingAfterReady;
        if (t.m_autoReload && getCurrentMagazine() == 0) {
            // The flags and the timer are set by now, so the early return skips only the base
            // class's handling of the message.
            sendReloadRequest(player);
            return;
        }
        break;
    case c_altFireMessage:
        // Stamped before the latch is looked at: a held button must keep renewing the press time,
        // or update would take it as released and open the latch.
        m_altFirePressTime = m_clock;
        if (m_altFireLatch) break;
        if (t.m_velocityDependentOnHeat) {
            // A charging weapon does not fire on the press. Each press only marks the trigger as
            // held; updateHeatAndCharge builds the charge and fires once a pass goes by without a
            // press, for the player remembered here.
            m_triggerHeld = true;
            m_pendingFirerId = player ? player->getId() : -1;
            break;
        }
        if (t.m_zoomFov > 0.0f) {
            // Zooming out is allowed at any time, while zooming in waits for reload and overheat
            // to end and, when m_unZoomBetweenFireTime is not zero, for the fire timer as well.
            if (m_zoomed)
                zoom(false);
            else if (getReloadTimer() <= 0.0f && getOverheatTimer() <= 0.0f &&
                     (t.m_unZoomBetweenFireTime == 0.0f || getFireTimer() <= 0.0f))
                zoom(true);
        }
        // Past this point the alternate button acts as a trigger, which holds only for weapons set
        // up to fire with it.
        if (t.m_inputFire != c_altFireInput) break;
        if (classOfPart(m_parent) == CID_HandFireArmsTemplate)
            if (auto* hand = dynamic_cast<FireArms*>(m_parent)) {
                // A weapon attached to a hand weapon waits while that one reloads, is overheated
                // or is within a round. The break leaves the whole switch, so nothing is fired.
                const float fireTimer = hand->getFireTimer();
                if (hand->getReloadTimer() > 0.0f || hand->getOverheatTimer() > 0.0f ||
                    (fireTimer > 0.0f && fireTimer <= hand->m_roundTime))
                    break;
            }
        if (getReloadTimer() > 0.0f || getOverheatTimer() > 0.0f) break;
        // Set before the call because fire clears it; when the fire timer is still running the
        // mark stays. Weapons with m_autoFire are fired from update and not here.
        m_triggerHeld = true;
        if (getFireTimer() <= 0.0f && !t.m_autoFire) fire(player);
        break;
    case c_fireMessage:
        m_firePressTime = m_clock;
        if (m_fireLatch || t.m_inputFire != c_firingPrimaryInput) break;
        if (m_childFireArms && !m_childFireArms->canFireIgnoringChild()) break;
        if (getReloadTimer() > 0.0f || getOverheatTimer() > 0.0f) break;
        // The primary trigger gives a charging weapon its full charge at once, so launch uses the
        // whole of m_velocity.
        if (t.m_velocityDependentOnHeat) m_heat = 1.0f;
        m_triggerHeld = true;
        if (getFireTimer() <= 0.0f && !t.m_autoFire) fire(player);
        break;
    case c_ejectMessage:
        // A clip is not thrown out while a round is still being finished or an earlier ejection is
        // running.
        if (getEjectTimer() <= 0.0f && getFireTimer() <= 0.0f) ejectClip();
        break;
    case c_reloadMessage: {
        if (t.m_inputReload != c_reloadInput || (m_childFireArms && !m_childFireArms->canFire())) break;
        if (getReloadTimer() > 0.0f || getEjectTimer() > 0.0f || getFireTimer() > 0.0f) break;
        const std::vector<int32_t>& magazines = getMagazines();
        // A reload is worth it when the magazine is not full, another magazine exists or their
        // number is unlimited (-1), and some ammunition is left.
        const bool worthIt = getCurrentMagazine() < t.m_magSize && (magazines.size() > 1 || t.m_numOfMag == -1) &&
                             getTotalAmmo() != 0;
        // A round that was launched but not yet settled by roundFinished also lets a reload start,
        // even when the magazine is full.
        if (worthIt || !getRoundConsumed()) startReload();
        break;
    }
    default:
        break;
    }
    // Relies on the message ids lying in order from c_fireMessage to c_reloadMessage. A message in
    // that range wakes the weapon even if its case above refused it.
    if (message >= c_fireMessage && message <= c_reloadMessage) {
        setFlags(hasUpdate, 0);
        m_keepUpdatingTimer = c_keepUpdatingAfterInput;
    }
    // Judged after the switch, so what the message has just caused counts: if fire put the shot
    // off, the base class does not get to animate it.
    if (!isBusy() && !m_delayedFirePending) AnimatedBundle::handleMessage(message, argument);
}

// Sends the request to whoever manages the reload: first the soldier the player is in, then a
// soldier holding the weapon when no player vehicle is known, and otherwise the weapon itself.
void FireArms::sendReloadRequest(IPlayer* player) {
    IObject* current = player ? player->getVehicle() : nullptr;
    if (isSoldierPart(current)) {
        current->handleMessage(c_reloadMessage, firingArgumentOf(player));
        return;
    }
    if (!current && isSoldierPart(m_parent)) {
        m_parent->handleMessage(c_reloadMessage, 0);
        return;
    }
    handleMessage(c_reloadMessage, !m_parent || !isSoldierPart(current) ? firingArgumentOf(player) : 0u);
}

// The weapon's own transform is the fallback at each step: no holder above it, no player in the
// holder, or no object to view through.
Mat4 FireArms::getFireTransform() {
    if (!m_fireArmsTemplate->m_fireInCameraDof) return getTransform();
    IPlayerControlObject* holder = findControlObjectAbove(this);
    IPlayer* player = holder ? holder->getPlayer() : nullptr;
    IObject* camera = player ? viewThrough(player->getDefaultVehicle()) : nullptr;
    return camera ? camera->getTransform() : getTransform();
}

Vec3 FireArms::getFirePosition() { return getFireTransform().row(3); }

Vec3 FireArms::getBarrelPosition() {
    const std::vector<Vec3>& barrels = m_fireArmsTemplate->m_fireArmsPositions;
    if (barrels.empty()) return m_fireArmsTemplate->m_projectilePosition;
    // launchFromBarrels leaves the index one past the barrel it used, so it can equal the number
    // of barrels and is wrapped before the read. This getter therefore may change
    // m_asynchronousBarrel.
    if (m_asynchronousBarrel >= barrels.size()) m_asynchronousBarrel = 0;
    return barrels[m_asynchronousBarrel];
}

// Checks heat, then the delay, then the kind of magazine, and only then launches. The round is not
// taken from the magazine here: shoot starts the fire timer and roundFinished settles the count
// when it ends.
void FireArms::fire(IPlayer* player) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    noteWhoFired(player);
    m_triggerHeld = false;
    // In a weapon whose velocity depends on heat, m_heat is the charge and not a temperature, so
    // the overheating check is skipped.
    if (!t.m_velocityDependentOnHeat && !checkHeat()) return;
    // update counts this timer down only while a shot is pending, so the delay runs from the press
    // that was put off. With a delay of 0.5, the first pull fires at once and the second leaves
    // 0.5 s after its press.
    if (m_fireDelayTimer > 0.0f) {
        m_delayedFirePending = true;
        m_pendingFirerId = player ? player->getId() : -1;
        return;
    }
    m_fireDelayTimer = t.m_fireDelay;
    m_pendingFirerId = -1;
    // This kind of magazine is a pool that update refills; a shot drains it and launches nothing.
    // With 3 left and m_roundOfFire 5 the pool stops at 0.
    if (t.m_magType == 1) {
        int32_t& pool = getCurrentMagazine();
        if (pool >= 1) pool = std::max(pool - static_cast<int32_t>(t.m_roundOfFire), 0);
        return;
    }
    // A marker needs an owner, so without a player the call ends with nothing fired.
    if (t.m_magType == 2) {
        if (player) fireMarker(player);
        return;
    }
    if (t.m_fireCameraShakeState > 0 && isLocalPlayer(player))
        if (auto* camera = dynamic_cast<ICameraObject*>(player->getDefaultVehicle()))
            camera->setSoldierAnimationState(t.m_fireCameraShakeState);
    if (!m_projectileTemplate) return;
    Mat4 fireTransform = getTransform();
    if (t.m_fireInCameraDof) {
        IObject* camera = nullptr;
        // With a player the view comes from his default object, and without one from the camera of
        // the holder above the weapon. If neither gives a camera, the weapon's own transform
        // stands.
        if (player) {
            camera = viewThrough(player->getDefaultVehicle());
        } else if (IPlayerControlObject* holder = findControlObjectAbove(this)) {
            camera = dynamic_cast<IObject*>(holder->getCamera());
        }
        if (camera) fireTransform = camera->getTransform();
    }
    // A count of -1 is an unlimited magazine and fires like a loaded one; 0 asks for a reload if
    // the weapon reloads by itself.
    const int32_t rounds = getCurrentMagazine();
    if (rounds > 0 || rounds == -1)
        shoot(player, fireTransform);
    else if (t.m_autoReload)
        sendReloadRequest(player);
    // Started whether or not a round left. Until it runs out the first child stays disabled, and
    // update hides the last projectile taken from the reserve and then shows it again.
    m_hideTimer = t.m_hideDuringFireTime;
    if (m_hideTimer > 0.0f) {
        if (IObject* last = m_reserve.lastTaken()) last->setFlags(visible, 0);
        if (IObject* first = getFirstChild()) first->setFlags(disabled, 0);
    }
}

// Carries out one shot: the launch, then everything that follows from it. With m_noProjectiles
// set, the timers, recoil, callbacks and heat still run.
void FireArms::shoot(IPlayer* player, const Mat4& fireTransform) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    // Without a recoil speed there is no recoil swing rather than a division by zero.
    m_recoilTimeLeft = t.m_recoilSpeed > 0.0f ? c_halfTurn / t.m_recoilSpeed : 0.0f;
    if (!m_noProjectiles) launchFromBarrels(player, fireTransform);
    // Starts the span of the round. update counts it down and calls roundFinished at its end, so
    // the magazine still holds the full count while the barrels launch.
    getFireTimer() = m_roundTime;
    if (!t.m_asynchronyFire)
        for (IObject* part = getFirstChild(); part;) {
            // The next sibling is read first, since a part may leave the list while it handles the
            // message. Weapons that fire their barrels in turn skip this loop; launch tells the
            // one barrel that fired.
            IObject* next = part->m_nextSibling;
            part->handleMessage(c_partShotMessage, firingArgumentOf(player));
            part = next;
        }
    for (FireArmsCallback* callback : m_fireCallbacks) callback->onFire();
    IObject* root = getRootObject(this);
    if (t.m_fireingForce > 0.0f)
        if (IPhysicsNode* node = physicsNodeOfPart(root)) {
            node->wakeUp();
            // Pushes the root body against the direction of fire, at the weapon's position, so a
            // weapon mounted off centre also turns its carrier.
            node->addForceAtPoint(getPosition(), scale(getTransform().row(2), -t.m_fireingForce));
        }
    m_fireDeviation = std::min(m_fireDeviation + t.m_fireDevPerShot, t.m_fireDevLimit);
    if (t.m_velocityDependentOnHeat)
        m_heat = 0.0f;
    else
        addShotHeat();
    if (t.m_hasRecoilForce)
        if (IFiringSoldier* soldier = firingSoldierOf(root)) {
            soldier->startRecoil();
            // A ring of the latest recoil ticks, the oldest being overwritten. When a tick is
            // replayed, update finds it here and starts the recoil again.
            m_shotTicks[static_cast<size_t>(m_shotTickIndex)] = inputTickNow();
            m_shotTickIndex = (m_shotTickIndex + 1) % static_cast<int32_t>(m_shotTicks.size());
        }
}

// Chooses the barrels for one shot: -1 when the template lists none, one barrel in turn, or a
// salvo from several.
void FireArms::launchFromBarrels(IPlayer* player, const Mat4& fireTransform) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    const int32_t barrels = barrelCount();
    if (barrels <= 1) {
        launch(player, fireTransform, barrels == 0 ? -1 : 0);
        return;
    }
    if (t.m_asynchronyFire) {
        // Wrapped before use, so two barrels fire as 0, 1, 0, 1.
        if (m_asynchronousBarrel >= barrels) m_asynchronousBarrel = 0;
        const int32_t barrel = m_asynchronousBarrel++;
        launch(player, fireTransform, barrel);
        return;
    }
    const int32_t rounds = getCurrentMagazine();
    // A short magazine fires only as many barrels as it has rounds: 3 rounds in 4 barrels launch
    // 3. An unlimited magazine, or m_blastAmmoCount, where the whole blast costs one round, fires
    // them all.
    const int32_t firing = rounds != -1 && rounds < barrels && !t.m_blastAmmoCount ? rounds : barrels;
    for (int32_t barrel = 0; barrel < firing; ++barrel) launch(player, fireTransform, barrel);
}

// Works out direction, spread and muzzle for one barrel, then sends off a projectile or a vehicle.
// The paths that return early also mark the round as unconsumed, which roundFinished later
// reverses.
void FireArms::launch(IPlayer* player, const Mat4& fireTransform, int32_t barrel) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (!m_projectileTemplate) {
        getRoundConsumed() = false;
        return;
    }
    const bool onBarrel = barrel >= 0 && barrel < barrelCount();
    Mat4 frame = fireTransform;
    if (onBarrel) {
        Mat4 turn = Mat4::identity();
        turn.setYawPitchRoll(t.m_fireArmsRotations[static_cast<size_t>(barrel)]);
        // The barrel's turn is applied within the weapon's axes. The product's position row is
        // then replaced, so the turn changes only the direction and not the origin.
        frame = turn * fireTransform;
        frame.setRow(3, fireTransform.row(3));
    }
    Vec3 velocity = scale(frame.row(2), t.m_velocity);
    // The charge runs from 0 to 1, so a weapon charged to 0.5 launches at half speed.
    if (t.m_velocityDependentOnHeat) velocity = scale(velocity, m_heat);
    if (m_deviation > c_leastDeviation) {
        // The spread depends on the input tick, the barrel and the deviation and not on a local
        // random draw, so machines that agree on these get the same shot.
        const DeviationDraw spread = drawDeviation(inputTickNow(), barrel, m_deviation);
        m_generatorState = spread.state;
        // One unit of spread is a hundredth of the forward speed: at velocity 200, an up value of
        // 1 adds 2 upwards. It is taken from the uncharged m_velocity, so a weak charge scatters
        // wider.
        const float reach = t.m_velocity / 100.0f;
        velocity = add(velocity, add(scale(frame.row(1), reach * spread.up), scale(frame.row(0), reach * spread.side)));
    }
    const Vec3 spin = t.m_rotationalSpeed == Vec3() ? t.m_rotationalSpeed : inFrame(t.m_rotationalSpeed, frame);
    // The offset is summed in the barrel's own axes and turned with the frame, so the muzzle
    // follows both the aim and the barrel's rotation.
    Vec3 offset = t.m_projectilePosition;
    if (onBarrel) offset = add(offset, t.m_fireArmsPositions[static_cast<size_t>(barrel)]);
    const Vec3 muzzle = add(frame.row(3), inFrame(offset, frame));
    frame.setRow(3, muzzle);
    // A weapon without barrels passes -1 and uses the first part.
    const size_t part = barrel < 0 ? 0 : static_cast<size_t>(barrel);
    if (part < m_visibleBarrels.size()) m_visibleBarrels[part]->handleMessage(c_partShotMessage, firingArgumentOf(player));
    // The dummy round disappears as the real one leaves; roundFinished shows it again on weapons
    // with fewer than two barrels.
    if (part < m_visibleDummies.size()) m_visibleDummies[part]->setFlags(0, visible);
    if (m_projectileTemplate->getClassId() == CID_PlayerControlObjectTemplate) {
        launchVehicle(player, frame, muzzle);
        getRoundConsumed() = false;
        return;
    }
    Projectile* taken = nullptr;
    IObject* object = takeProjectile(m_projectileTemplate, &taken);
    if (object) {
        object->setTransform(frame);
        // The cast is used only when the template's class is the plain projectile one; other
        // objects fly without an owner and are not counted as shots.
        Projectile* projectile = classOfPart(object) == CID_ProjectileTemplate ? taken : nullptr;
        if (projectile && player) {
            projectile->m_ownerPlayerId = player->getId();
            projectile->m_ownerTeam = teamOf(player);
            projectile->m_launchPosition = muzzle;
            projectile->m_launchSpeed = t.m_velocity;
            IObject* current = player->getVehicle();
            IObject* currentRoot = current ? getRootObject(current) : nullptr;
            // The shot is credited to the weapon's own template when the player is on foot or in
            // nothing, and otherwise to the template of the vehicle he is in.
            IObjectTemplate* shotTemplate = isSoldierPart(current) || !currentRoot || !currentRoot->m_template
                                                ? m_template
                                                : currentRoot->m_template;
            projectile->m_firingTemplateId = static_cast<int32_t>(shotTemplate->getId());
            if (simpleObjectGame) simpleObjectGame->countShot(player, projectile->m_firingTemplateId);
        }
        if (IPlayerControlObject* holder = findControlObjectAbove(this))
            for (ICameraObject* camera : holder->getCameras())
                if (camera) camera->setTargetObjectId(static_cast<int32_t>(object->m_id));
        if (IPhysicsNode* node = physicsNodeOfPart(object)) {
            // The carrier's velocity is added so that the round keeps up with a moving vehicle,
            // and the vertical speed is adjusted by 2/30 s of gravity, that is, two ticks.
            if (t.m_addRootSpeed)
                if (IPhysicsNode* rootNode = physicsNodeOfPart(getRootObject(this))) {
                    velocity = add(velocity, rootNode->getVelocity());
                    velocity.y -= 2.0f / c_simulationRate * physicsmath::currentGravity();
                }
            node->setVelocity(velocity);
            // Written outright and not added to, so whatever acceleration or spin the object had
            // before does not affect this flight.
            node->setAcceleration(Vec3());
            node->setAngularVelocity(spin);
        } else {
            // A projectile template without physics is the mod's fault; the shot flies nowhere, the server runs on.
            VD_LOG(c_DTWarning) << "No physicsNodeComp!";
        }
        if (aiCollisionHandler) aiCollisionHandler->onProjectileFired(object);
    }
    getRoundConsumed() = false;
}

// Launches a vehicle and moves the player into it, leaving his present one first.
void FireArms::launchVehicle(IPlayer* player, const Mat4& frame, const Vec3& muzzle) {
    if (!player || !simpleObjectGame) return;
    IObject* current = player->getVehicle();
    IObject* root = getRootObject(this);
    // Only a player sitting in the same vehicle that carries this weapon may be moved; for anyone
    // else nothing is created.
    if (!current || getRootObject(current) != root) return;
    IObject* vehicle = simpleObjectGame->createObjectAt(m_projectileTemplate, muzzle, frame.row(2));
    if (!vehicle) return;
    vehicle->setTransform(frame);
    simpleObjectGame->exitVehicle(player, true);
    simpleObjectGame->enterVehicle(player, vehicle, false, true);
    simpleObjectGame->noteVehicleLaunch(player, root ? static_cast<int32_t>(root->m_id) : -1);
}

// Picks tracer or plain round, then creates it locally or takes it from the reserve. The optional
// out pointer is cleared first, so it is null after a failure or when the object is not a
// projectile.
IObject* FireArms::takeProjectile(IObjectTemplate* projectileTemplate, Projectile** asProjectile) {
    Projectile* unused = nullptr;
    Projectile*& cast = asProjectile ? *asProjectile : unused;
    cast = nullptr;
    if (!projectileTemplate || projectileTemplate->getClassId() == CID_PlayerControlObjectTemplate) return nullptr;
    IObjectTemplate* chosen = projectileTemplate;
    if (m_tracerTemplate) {
        const auto barrels = static_cast<uint32_t>(barrelCount());
        const auto countdown = static_cast<uint32_t>(m_tracerCountdown);
        // The last rounds of the count are tracers, one for each barrel. With one barrel and a
        // count of 3, two plain rounds and one tracer fly; with two barrels and a count of 4, two
        // plain and two tracers. The final tracer draws a new count.
        if (barrels < countdown) {
            --m_tracerCountdown;
        } else {
            chosen = m_tracerTemplate;
            if (countdown > 1)
                --m_tracerCountdown;
            else
                m_tracerCountdown = drawTracerCountdown();
        }
    }
    if (getMagazines().empty()) return nullptr;
    // Tracers are exempt however fast they fly, since they are meant to be seen.
    const bool fast = chosen != m_tracerTemplate && m_fireArmsTemplate->m_velocity > c_fastProjectileSpeed;
    if (chosen->getNetworkableInfo().empty()) {
        IObject* object = chosen->createObject();
        if (!object) return nullptr;
        if (fast) hideFastRound(object);
        object->init();
        cast = dynamic_cast<Projectile*>(object);
        if (cast) cast->activate();
        return object;
    }
    // A networked template yields nothing outside a networked game. Inside one, the object comes
    // only from the reserve, so an empty reserve means no projectile for this shot.
    if (!simpleObjectGame || !simpleObjectGame->isNetworked()) return nullptr;
    IObject* object = m_reserve.takeNext();
    if (!object) return nullptr;
    if (fast) hideFastRound(object);
    cast = dynamic_cast<Projectile*>(object);
    if (cast) {
        // The order matters: detonate is how the reserve puts rounds to rest, so activate has to
        // be the last call.
        cast->detonate();
        cast->activate();
    }
    return object;
}

// Sets off the previous marker, takes a new one and puts it where the view meets the nearest
// object or the terrain. player must not be null, as its id and team are read at the end.
void FireArms::fireMarker(IPlayer* player) {
    if (m_markerProjectileId != -1 && objectManager) {
        ObjectMap& all = objectManager->getAllObjects();
        // The earlier marker is kept as an id and looked up again, because it may have gone in the
        // meantime. The class check covers an id that now names something else.
        auto found = all.find(static_cast<ObjectId>(m_markerProjectileId));
        if (found != all.end() && classOfPart(found->second) == CID_ProjectileTemplate)
            if (auto* previous = dynamic_cast<Projectile*>(found->second)) previous->explode();
    }
    IObject* marker = takeProjectile(m_projectileTemplate);
    if (!marker) return;
    m_markerProjectileId = static_cast<int32_t>(marker->m_id);
    const Mat4 aim = getFireTransform();
    const Vec3 from = aim.row(3);
    const Vec3 ahead = aim.row(2);
    float nearest = c_markerRange;
    bool hit = false;
    if (objectManager) {
        ObjectFlagPredicator colliding(hasCollision);
        IObject* other = nullptr;
        Vec3 contact, normal;
        // The search starts a step ahead of the view, but distances are measured from the view
        // itself, so a contact can lie slightly beyond c_markerRange and is then dropped.
        if (objectManager->getNearestHit(&other, &contact, &normal, nullptr, add(from, ahead),
                                         scale(ahead, c_markerRange), &colliding)) {
            const float at = distance(contact, from);
            if (at <= nearest) {
                nearest = at;
                hit = true;
            }
        }
    }
    // The terrain competes with the object found above: it wins only if it is as near or nearer,
    // so nearest ends up as the closer of the two.
    if (geom::IVectorCollider* ground = responsePhysicsManager ? responsePhysicsManager->getTerrainCollider() : nullptr) {
        Vec3 normal, contact;
        float approach = 0.0f, depth = 0.0f, travel = 0.0f;
        if (ground->collide(false, Mat4::identity(), from, scale(ahead, c_markerRange), normal, contact, approach,
                            depth, travel, nullptr)) {
            const float at = distance(contact, from);
            if (at <= nearest) {
                nearest = at;
                hit = true;
            }
        }
    }
    if (!hit) return;
    const Vec3 target = add(from, scale(ahead, nearest));
    Mat4 look;
    // The marker is given a frame that looks at the target from 30 above the shooter's view, and
    // its launch position records the target and not the muzzle.
    Mat4::setLookAt(look, add(from, Vec3(0.0f, c_markerViewHeight, 0.0f)), target, Vec3(0.0f, 1.0f, 0.0f));
    marker->setTransform(look);
    if (auto* projectile = dynamic_cast<Projectile*>(marker)) {
        projectile->m_launchPosition = target;
        projectile->m_ownerPlayerId = player->getId();
        projectile->m_ownerTeam = teamOf(player);
    }
    if (simpleObjectGame) simpleObjectGame->addProjectile(marker);
}

// Settles a round once its time is over: takes the ammunition, shows the dummy again and clears
// the charge.
void FireArms::roundFinished() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    getRoundConsumed() = true;
    int32_t& rounds = getCurrentMagazine();
    // An unlimited magazine holds -1 and is left alone, as is an empty one.
    if (rounds > 0) {
        // A salvo costs one round per barrel, so four barrels take 4. Firing in turn, a single
        // barrel or m_blastAmmoCount costs 1. Both counts stop at 0 when fewer rounds were left.
        const int32_t used = !t.m_asynchronyFire && barrelCount() > 1 && !t.m_blastAmmoCount ? barrelCount() : 1;
        rounds = std::max(rounds - used, 0);
        m_ammunitionCount = std::max(m_ammunitionCount - used, 0);
        if (t.m_destroyVehicleWhenNoAmmo && m_ammunitionCount == 0) {
            IObject* root = getRootObject(this);
            // Only a networked server ends the vehicle, and only when the root can be controlled
            // by a player. The damage carries -1 for its ids, so it names no one.
            if (queryAs<IPlayerControlObject>(root, IID_IPlayerControlObject) && simpleObjectGame &&
                simpleObjectGame->isNetworked() && serverGame())
                serverGame()->damageObject(root, c_vehicleEndingDamage, -1, -1, -1, root->getPosition(), 0, false,
                                              false);
        }
    }
    // The timer usually arrives here slightly below zero; it is set to exactly 0 because update
    // compares it with equality.
    getFireTimer() = 0.0f;
    if (t.m_disableWhenFired) {
        for (IObject* dummy : m_visibleDummies) dummy->setFlags(disabled, 0);
    } else if (barrelCount() < 2) {
        for (IObject* dummy : m_visibleDummies) dummy->setFlags(visible, 0);
    }
    if (t.m_velocityDependentOnHeat) {
        m_heat = 0.0f;
        m_triggerHeld = false;
    }
}

// Runs the weapon's tick: recoil replay and latches first, then the timers, then the actions those
// timers allow, and last the decision to stop updating. A replayed pass stops after the latches,
// so timers and ammunition are not advanced twice.
void FireArms::update(float dt, uint32_t updateFlags) {
    AnimatedBundle::update(dt, updateFlags);
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    IObject* root = getRootObject(this);
    // The fire timer stands at zero though roundFinished has not settled the launched round. The
    // waiting mark is cleared first, or handleMessage would drop the reload when the soldier
    // passes it on.
    if (!getRoundConsumed() && getFireTimer() == 0.0f && isSoldierPart(root)) {
        m_waitingForReady = false;
        root->handleMessage(c_reloadMessage, 0);
    }
    const bool recoilOnly = (updateFlags & c_recoilOnlyPass) != 0;
    if (recoilOnly && t.m_hasRecoilForce)
        if (IFiringSoldier* soldier = firingSoldierOf(m_parent)) {
            const int32_t tick = inputTickNow();
            for (int32_t shot : m_shotTicks)
                if (shot == tick) soldier->startRecoil();
        }
    if (!recoilOnly && t.m_fireOnce) {
        // Exact equality works because the press time is a copy of m_clock, which moves only
        // further down in this method. A press since the last pass matches and closes the latch; a
        // pass without one opens it.
        if (m_firePressTime == m_clock) {
            m_fireLatch = true;
        } else {
            // The zoom is dropped on the pass where the button is found released, not at the shot
            // itself.
            if (m_fireLatch && isZoomed() && t.m_unZoomBetweenFireTime > 0.0f) zoom(false);
            m_fireLatch = false;
        }
    }
    if (t.m_altFireOnce) m_altFireLatch = m_altFirePressTime == m_clock;
    if (recoilOnly) return;

    bool keepTimerHeld = false;
    float& reload = getReloadTimer();
    if (reload > 0.0f) {
        reload -= dt;
        // Outside a networked game, a magazine that is already full ends the reload at once.
        if ((!simpleObjectGame || !simpleObjectGame->isNetworked()) && getCurrentMagazine() == t.m_magSize)
            reload = 0.0f;
        if (reload <= 0.0f) endReload();
        keepTimerHeld = true;
    }
    float& eject = getEjectTimer();
    if (eject > 0.0f) eject = std::max(eject - dt, 0.0f);
    float& fireTimer = getFireTimer();
    if (fireTimer > 0.0f) {
        fireTimer -= dt;
        // The only other caller is the end of the hide timer below.
        if (fireTimer <= 0.0f) roundFinished();
    }
    float& overheat = getOverheatTimer();
    if (overheat > 0.0f) overheat -= dt;
    m_clock += dt;

    if ((m_firedByLocalPlayer || m_ejectRequested) && t.m_ejectClipTime > 0.0f && m_clipEjectable && eject <= 0.0f &&
        fireTimer <= 0.0f && getCurrentMagazine() < 1) {
        (m_parent ? m_parent : static_cast<IObject*>(this))->handleMessage(c_ejectMessage, 0);
        m_ejectRequested = false;
    }
    // Sent on each pass while the magazine is empty and no timer is running, so a refused request
    // is repeated.
    if (t.m_autoReload && eject <= 0.0f && reload <= 0.0f && fireTimer <= 0.0f && getCurrentMagazine() == 0 &&
        !getMagazines().empty())
        (isSoldierPart(m_parent) ? m_parent : static_cast<IObject*>(this))->handleMessage(c_reloadMessage, 0);
    if (m_delayedFirePending && m_fireDelayTimer > 0.0f) {
        m_fireDelayTimer -= dt;
        if (m_fireDelayTimer <= 0.0f) {
            // Cleared before the call, and the timer is at or below zero, so fire goes through
            // instead of putting the shot off again. The player is looked up anew by id and may be
            // null by now.
            m_delayedFirePending = false;
            fire(firingPlayerById(m_pendingFirerId));
        }
    }
    if (m_hideTimer > 0.0f) {
        m_hideTimer -= dt;
        IObject* last = m_reserve.lastTaken();
        if (m_hideTimer > 0.0f) {
            if (last) last->setFlags(0, visible);
        } else {
            if (last) last->setFlags(visible, 0);
            m_hideTimer = 0.0f;
            if (IObject* first = getFirstChild()) first->setFlags(0, disabled);
            // Exactly one round left means the shot just made used the last: it is settled here
            // without waiting for the fire timer, so that the soldier can change to a weapon with
            // ammunition.
            if (t.m_fireDelay > 0.0f && getCurrentMagazine() == 1) {
                roundFinished();
                if (IFiringSoldier* soldier = firingSoldierOf(m_parent)) soldier->selectWeaponWithAmmo();
            }
        }
    }
    if (t.m_autoFire && getReloadTimer() <= 0.0f && getOverheatTimer() <= 0.0f) {
        if (getFireTimer() <= 0.0f) fire(nullptr);
        m_triggerHeld = true;
    }
    if (t.m_magType == 1) {
        int32_t& pool = getCurrentMagazine();
        // The pool gains m_reloadTime, cut to a whole number, on each pass whatever dt is: 2.7
        // adds 2. The weapon is kept awake until a pass takes the pool past m_magSize and it is
        // cut back.
        pool += static_cast<int32_t>(t.m_reloadTime);
        if (pool > t.m_magSize)
            pool = t.m_magSize;
        else
            keepTimerHeld = true;
    }
    updateRecoil(dt);
    updateHeatAndCharge();
    // The countdown to sleep pauses while a reload or a pool refill is under way, since both
    // depend on further updates.
    if (!keepTimerHeld) {
        m_keepUpdatingTimer -= dt;
        // A weapon that fires by itself has no input to bring it back: it keeps updating.
        if (m_keepUpdatingTimer <= 0.0f && !t.m_autoFire) setFlags(0, hasUpdate | hasSecondUpdate);
    }
}

// Slides the weapon back along its forward axis and returns it, measured each time from a stored
// rest position.
void FireArms::updateRecoil(float dt) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (!(t.m_recoilSpeed > 0.0f)) {
        m_recoilTimeLeft = 0.0f;
        return;
    }
    Mat4 relative = getRelativeTransform();
    // The rest position is captured once, before any swing is applied. Offsets always start from
    // it, so the swings do not add up to a drift.
    if (m_recoilBaseNeeded) {
        m_recoilBase = relative.row(3);
        m_recoilBaseNeeded = false;
    }
    if (m_recoilTimeLeft <= 0.0f) {
        // The transform is written at rest only if the weapon is out of place, so an idle weapon
        // is not moved on each pass.
        if (relative.row(3) != m_recoilBase) {
            relative.setRow(3, m_recoilBase);
            setRelativeTransform(relative);
        }
        return;
    }
    // The angle falls from 3.14 to 0 as time runs out. With m_recoilSpeed 10 the swing lasts 0.314
    // s; halfway, at 0.157 s, the sine is about 1 and the weapon is m_recoilSize * 0.025 back.
    const float angle = std::clamp(t.m_recoilSpeed * m_recoilTimeLeft, -c_recoilAngleLimit, c_recoilAngleLimit);
    const float swing = t.m_recoilSize * c_recoilScale * std::sin(angle);
    relative.setRow(3, sub(m_recoilBase, scale(relative.row(2), swing)));
    setRelativeTransform(relative);
    m_recoilTimeLeft -= dt;
}

void FireArms::updateHeatAndCharge() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (!t.m_velocityDependentOnHeat) {
        // An ordinary weapon cools only between shots and not during an overheat.
        if (getFireTimer() <= 0.0f && getOverheatTimer() <= 0.0f) coolDown();
        return;
    }
    if (m_delayedFirePending || getFireTimer() > 0.0f || getReloadTimer() > 0.0f) return;
    // Held must be renewed by a press between passes. With m_heatAddWhenFire 0.1, five held passes
    // charge to 0.5, and the first pass without a press fires at half speed.
    if (m_triggerHeld) {
        m_heat = std::min(m_heat + t.m_heatAddWhenFire, 1.0f);
        m_triggerHeld = false;
    } else if (m_heat >= 0.01f) {
        fire(firingPlayerById(m_pendingFirerId));
        if (IFiringSoldier* soldier = firingSoldierOf(getRootObject(this))) soldier->playFireAnimation();
    }
}

// m_savedFov carries the state: -1 is not zoomed, c_pendingZoomMarker is a zoom still waiting, and
// other values are the view to restore.
void FireArms::zoom(bool in) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (t.m_zoomFov < 0.0f) return;
    IFiringSoldier* soldier = firingSoldierOf(m_parent);
    if (in) {
        if (m_savedFov != -1.0f) return;
        if (soldier && !soldier->isZoomAllowed()) {
            m_savedFov = c_pendingZoomMarker;
        } else {
            // If the view is still moving, its target is saved and not the value it has reached,
            // so zooming out does not return to a halfway view.
            m_savedFov = m_fovTarget > 0.0f ? m_fovTarget : (renderView ? renderView->getFov() : 1.0f);
            m_fovTarget = t.m_zoomFov;
            setFlags(hasUpdate | hasSecondUpdate, 0);
            if (t.m_soldierZoomFov > 0.0f && soldier) {
                soldier->setZoomFov(t.m_soldierZoomFov);
                soldier->setZoomCameraOffset(t.m_soldierZoomPosition);
            }
        }
    } else {
        // A pending zoom fails this test and the next one, so cancelling it only resets m_savedFov
        // and leaves the view untouched.
        if (m_savedFov > 0.0f && m_savedFov < c_pendingZoomMarker) {
            if (!(m_flags & disabled)) {
                m_fovTarget = m_savedFov;
                setFlags(hasUpdate | hasSecondUpdate, 0);
            } else {
                // A disabled weapon sets the saved view at once and does not leave the movement to
                // frameUpdate.
                m_fovTarget = -1.0f;
                if (renderView) renderView->setFov(m_savedFov);
            }
            if (soldier) {
                soldier->setZoomFov(1.0f);
                soldier->setZoomCameraOffset(t.m_soldierCameraPosition);
            }
        } else if (m_savedFov < 0.0f && m_fovTarget > 0.0f) {
            // Not zoomed, but the view is still on its way back: it jumps to the target and the
            // movement ends.
            if (renderView) renderView->setFov(m_fovTarget);
            m_fovTarget = -1.0f;
        }
        m_savedFov = -1.0f;
    }
    // A pending zoom counts as zoomed too, so the next press of the alternate button cancels it.
    m_zoomed = m_savedFov >= 0.0f;
}

// Moves the view towards m_fovTarget at a constant speed. A negative target means there is nothing
// to do, and the per-frame update is then switched off until zoom turns it on again.
void FireArms::frameUpdate(float dt) {
    AnimatedBundle::frameUpdate(dt);
    if (m_fovTarget < 0.0f) {
        setFlags(0, hasSecondUpdate);
        return;
    }
    if (!renderView) return;
    const float now = renderView->getFov();
    const float step = c_fovSpeed * dt;
    // Clamped at the target from either side, so a long frame lands on it and does not overshoot.
    const float next = now < m_fovTarget ? std::min(now + step, m_fovTarget) : std::max(now - step, m_fovTarget);
    renderView->setFov(next);
    if (std::fabs(next - m_fovTarget) <= c_fovDone) m_fovTarget = -1.0f;
}

}  // namespace kesk::orn2::world
