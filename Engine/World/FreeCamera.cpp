/*
 * Drives a spectator camera through a death view, a chase of a living team-mate and free flight.
 * Given an object, setActive stores its place and sets the death time to 0; update counts that
 * time in a networked game, and updateAutoFollow reads it to pick the view. The followed player's
 * id, -1 for nobody, decides between chase and death view. Input comes in through handleInput and
 * either switches the followed player or, in free flight, moves the camera, while updateAutoFollow
 * then does nothing.
 */
#include "Engine/World/FreeCamera.h"

#include <algorithm>
#include <cmath>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

constexpr float c_noDeathView = -1.0f;
constexpr float c_ticksPerSecond = 30.0f;
// An axis below this on all four leaves the camera exactly where it is.
constexpr float c_deadZone = 0.01f;
// Free flight moves this many metres a second at speed factor 1.
constexpr float c_flightSpeed = 20.0f;
// Degrees a second at full deflection.
constexpr float c_turnRate = 100.0f;

void setRow(Mat4& m, int row, const Vec3& v) {
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

bool isNetworked() { return simpleObjectGame && simpleObjectGame->isNetworked(); }

// One tick's input as the game's record holds it; an absent id reads 0.
struct InputValues {
    const float* values;
    uint32_t count;
    uint64_t present;

    // The id is checked against 64 before the shift, as shifting a 64-bit mask that far is
    // undefined. With only bit 3 set, id 3 reads its value and id 4 reads 0.
    float operator[](uint32_t id) const {
        return values && id < count && id < 64 && ((present >> id) & 1u) ? values[id] : 0.0f;
    }
    bool pressed(uint32_t id) const { return (*this)[id] > 0.5f; }
};

bool isAlive(IPlayer* player) {
    IPlayerGameState* state = player ? player->getGameState() : nullptr;
    return state && state->isAlive();
}

float limitedAngle(float a) { return std::clamp(a, -1000.0f, 1000.0f); }

}  // namespace

IBase* FreeCameraTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new FreeCameraTemplate(), interfaceId);
}

IObjectTemplate* FreeCameraTemplate::queryClass(uint32_t classId) {
    if (classId == CID_FreeCameraTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* FreeCameraTemplate::createObject() { return new FreeCamera(this); }

FreeCamera::FreeCamera(FreeCameraTemplate* objectTemplate) : Bundle(objectTemplate) {
    setFlags(inGrid | ownPhysicsNode | hasUpdate, 0);
}

IBase* FreeCamera::queryInterface(uint32_t iid) {
    switch (iid) {
        case IID_ICameraObject: return interfaceOf<ICameraObject>(this);
        case IID_IEntryPointObject: return interfaceOf<IEntryPointObject>(this);
        // A private base: reached only through this answer.
        case IID_IPlayerControlObject: return static_cast<IBase*>(static_cast<IPlayerControlObject*>(this));
        default: return Bundle::queryInterface(iid);
    }
}

void FreeCamera::init() {
    Bundle::init();
    m_cameraList.push_back(this);
    m_seatMap[0] = this;
}

bool FreeCamera::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_FreeCameraNetworkable);
}

void FreeCamera::update(float dt, uint32_t) {
    if (isNetworked() && m_active && m_deathTime != c_noDeathView) m_deathTime += dt;
    if (!geom::terrain) return;
    Vec3 p = getPosition();
    const float ground = geom::terrain->getHeight(p.x, p.z) + 1.0f;
    if (ground > p.y) {
        p.y = ground;
        setPosition(p);
    }
}

void FreeCamera::setActive(bool on, IObject* object) {
    if (!on) {
        m_active = false;
        return;
    }
    m_active = true;
    m_followedPlayerId = -1;
    m_targetObjectId = -1;
    if (!object) {
        m_deathTime = c_noDeathView;
        return;
    }
    m_deathTransform = object->getTransform();
    // Set before placeAtTeamStart can run: that leaves the 0 in place when it finds a team-mate,
    // so updateAutoFollow can chase at once, and turns the death view off when it finds none.
    m_deathTime = 0.0f;
    const Vec3 at = m_deathTransform.row(3);
    // A place that is no number, or the origin of an object never placed, is no place to look at.
    if (!isNumber(at) || at == Vec3()) placeAtTeamStart();
}

void FreeCamera::placeAtTeamStart() {
    selectNextTarget();
    if (m_followedPlayerId != -1) return;
    setTransform(Mat4::identity());
    setPosition(simpleObjectGame ? simpleObjectGame->getBeforeSpawnCameraPosition(teamOf(m_player)) : Vec3());
    m_deathTime = c_noDeathView;
}

void FreeCamera::selectNextTarget() {
    if (!playerManager) return;
    const int32_t team = teamOf(m_player);
    auto eligible = [&](IPlayer* p) {
        return p && teamOf(p) == team && isAlive(p) && !p->isAi() && (!m_player || p->getId() != m_player->getId());
    };
    IPlayer* first = nullptr;
    IPlayer* next = nullptr;
    bool pastFollowed = false;
    // One pass finds both candidates. With players 4, 7 and 9 eligible and 7 followed, first is 4
    // and next is 9; with 9 followed there is no next and 4 is taken.
    for (IPlayer* p : playerManager->getPlayers()) {
        if (eligible(p)) {
            if (!first) first = p;
            if (pastFollowed && !next) next = p;
        }
        // Tested after the candidate check so that the followed player does not become its own
        // successor, and without asking for eligibility, so that a dead one still marks its place
        // in the list.
        if (p && m_followedPlayerId != -1 && p->getId() == m_followedPlayerId) pastFollowed = true;
    }
    if (IPlayer* chosen = next ? next : first) m_followedPlayerId = chosen->getId();
}

void FreeCamera::handleInput(const vd::PlayerInput& input) {
    handlePlayerInput(m_player, input.m_values, vd::c_playerInputCount, input.m_presentMask, 1.0f / c_ticksPerSecond);
}

void FreeCamera::handlePlayerInput(IPlayer*, const float* values, uint32_t count, uint64_t presentMask, float dt) {
    const InputValues input{values, count, presentMask};
    if (m_parent) return;
    if (!m_enableFreeCamera) {
        if (!m_active || !simpleObjectGame || simpleObjectGame->getGameStatus() == ISimpleObjectGame::c_statusPaused)
            return;
        if (!isNetworked()) return;
        // The toggle acts once per press: the first pressed tick clears the flag, and a tick
        // without the key sets it again.
        if (!input.pressed(fciToggleCameraMode)) {
            m_toggleReleased = true;
            return;
        }
        if (!m_toggleReleased) return;
        selectNextTarget();
        // Replaces the no-death-view value if it was set, since updateAutoFollow would otherwise
        // return before the chase.
        if (m_followedPlayerId != -1) m_deathTime = c_followDelay;
        m_toggleReleased = false;
        return;
    }
    const float strafe = input[fciStrafe];
    const float forward = input[fciForward];
    const float turn = input[fciTurn];
    const float pitch = input[fciPitch];
    if (std::fabs(strafe) < c_deadZone && std::fabs(forward) < c_deadZone && std::fabs(turn) < c_deadZone &&
        std::fabs(pitch) < c_deadZone)
        return;
    IObject* root = getRootObject(this);
    float speed = m_baseSpeed;
    // The two factors multiply, so with the default settings walk and run together give 0.1 * 10 =
    // 1, the plain speed. Run alone at full deflection moves 10 * 20 / 30, about 6.7 metres, in a
    // tick of 1/30 second.
    if (input.pressed(fciWalk)) speed *= m_slowSpeed;
    if (input.pressed(fciRun)) speed *= m_fastSpeed;

    Vec3 position = root->getPosition();
    position = add(position, scale(root->getTransform().row(0), strafe * speed * c_flightSpeed * dt));
    root->setPosition(position);
    position = add(position, scale(root->getTransform().row(2), forward * speed * c_flightSpeed * dt));
    root->setPosition(position);

    Mat4 m = root->getTransform();
    m.rotateAboutOwnY(turn * dt * c_turnRate);
    setObjectTransform(root, m);
    m = root->getTransform();
    m.rotateAboutOwnX(pitch * dt * c_turnRate);
    setObjectTransform(root, m);

    // Turning and pitching in turn would tilt the horizon; the frame is rebuilt level.
    m = root->getTransform();
    Vec3 right(m.m[0][0], 0.0f, m.m[0][2]);
    right.normalize();
    setRow(m, 0, right);
    setObjectTransform(root, m);
    // The order matters: up is made square to the pitched view direction and the level right axis,
    // then ahead is rebuilt from those two, since the old one need no longer be square to right.
    Vec3 up = cross(m.row(2), right);
    up.normalize();
    setRow(m, 1, up);
    setObjectTransform(root, m);
    Vec3 ahead = cross(right, up);
    ahead.normalize();
    setRow(m, 2, ahead);
    setObjectTransform(root, m);
}

void FreeCamera::updateAutoFollow() {
    if (m_enableFreeCamera) return;
    if (m_active) {
        // Skips the height check at the end as well; update still holds the camera above the
        // terrain, but does not look at the water.
        if (m_deathTime == c_noDeathView) return;
        if (m_deathTime > c_followDelay && m_followedPlayerId == -1) selectNextTarget();
        if (m_followedPlayerId != -1) {
            IPlayer* followed = playerManager ? playerManager->getPlayer(m_followedPlayerId) : nullptr;
            if (!followed) {
                // Gone from the game: the first team-mate takes over, or nobody does.
                m_followedPlayerId = -1;
                selectNextTarget();
            } else if (!isAlive(followed)) {
                // Their death becomes this camera's death view, turned where their own camera turns.
                setActive(true, followed->getVehicle());
                FreeCamera* theirs = simpleObjectGame ? simpleObjectGame->getFreeCamera(followed) : nullptr;
                // Has to come after setActive, which clears the target.
                m_targetObjectId = theirs ? theirs->getTargetObjectId() : -1;
            }
        }
        if (m_deathTime != c_noDeathView) {
            IPlayer* followed = m_followedPlayerId != -1 && playerManager
                                    ? playerManager->getPlayer(m_followedPlayerId)
                                    : nullptr;
            if (followed) chase(followed);
            else if (m_followedPlayerId == -1) showDeathView();
        }
    }
    keepAboveGroundAndWater();
}

void FreeCamera::showDeathView() {
    const int32_t type = simpleObjectGame ? simpleObjectGame->getDeathCameraType() : 1;
    if (type != 0 && type != 1) return;
    const Vec3 base = m_deathTransform.row(3);
    const float t = m_deathTime;
    Mat4 view;
    if (t < 3.0f) {
        // The eye climbs on a sine from 1 to about 30 metres above the place of death: at t = 1.5
        // the angle is 0.785 and the height about 21.5. It looks straight down, so the up vector
        // must lie in the ground plane; turning it by swing spins the picture.
        const float rise = limitedAngle(t / 3.0f * 3.14f * 0.5f);
        const float swing = limitedAngle(t * 0.5f);
        const Vec3 eye = add(base, Vec3(0.0f, 1.0f + 29.0f * std::sin(rise), 0.0f));
        setObjectTransform(this, Mat4::setLookAt(view, eye, base, Vec3(std::cos(swing), 0.0f, std::sin(swing))));
        return;
    }
    // From 3 to 5 seconds, type 1 turns the view towards the target. If a condition fails the
    // transform is left alone, so the last view stands.
    if (type != 1 || !(t < 5.0f) || m_targetObjectId < 0 || !objectManager) return;
    IObject* target = objectManager->getCollidingObjectById(static_cast<ObjectId>(m_targetObjectId));
    if (!target) return;
    // Runs from 0 to 1 over the two seconds, 0.5 at t = 4.
    const float s = (t - 3.0f) * 0.5f;
    const Vec3 eye = add(base, Vec3(0.0f, 30.0f, 0.0f));
    const Vec3 lookAt = add(base, scale(sub(target->getPosition(), base), s));
    // The up vector where the first stage ends, swing being 3 * 0.5 = 1.5 there; with the height
    // of 30 it lets the two stages join without a visible jump.
    const Vec3 u0(std::cos(1.5f), 0.0f, std::sin(1.5f));
    Vec3 up = add(u0, scale(sub(Vec3(0.0f, 1.0f, 0.0f), u0), s));
    up.normalize();
    setObjectTransform(this, Mat4::setLookAt(view, eye, lookAt, up));
}

void FreeCamera::chase(IPlayer* followed) {
    IObject* soldier = followed->getDefaultVehicle();
    IObject* controlled = followed->getVehicle();
    if (!soldier || !controlled) return;
    const Mat4& s = soldier->getTransform();
    const Vec3 right = s.row(0);
    const Vec3 up = s.row(1);
    const Vec3 forward = s.row(2);
    // The soldier gives the direction and the look-at point, but the root of whatever is
    // controlled gives the distance, so a larger vehicle is viewed from farther away.
    IObject* root = getRootObject(controlled);
    float dist = root->getRadius();

    Vec3 lookAt = s.row(3);
    // The nearest part up the tree that answers as a vehicle settles offset and distance factor;
    // parts above it are not asked. An offset of (1, 2, 3) moves the look-at point 1 left, 2 up
    // and 3 back.
    for (IObject* o = controlled; o; o = o->m_parent) {
        auto* vehicle = queryAs<IPlayerControlObject>(o, IID_IPlayerControlObject);
        if (!vehicle) continue;
        const Vec3 off = vehicle->getCameraOffset();
        dist *= vehicle->getCameraDistanceFactor();
        if (off != Vec3())
            lookAt = add(sub(sub(lookAt, scale(forward, off.z)), scale(right, off.x)), scale(up, off.y));
        break;
    }

    const Vec3 wanted = add(scale(forward, -dist), scale(up, dist * 0.3f));
    // With a physics node the goal shifts back by 0.6 of the velocity, so at 10 metres a second
    // the camera settles 6 metres further behind the motion.
    Vec3 delta = sub(wanted, m_chaseOffset);
    if (auto* node = root->m_physicsNode ? queryAs<IPhysicsNode>(root->m_physicsNode, IID_IPhysicsNode) : nullptr)
        delta = sub(delta, scale(node->getVelocity(), 0.6f));
    // Closes 1 - exp(-2/30), about 6.4 percent, of the gap in one call, whatever time has passed,
    // so the pace depends on being called 30 times a second; 30 calls close about 86 percent.
    const float k = 1.0f - std::exp(-2.0f / c_ticksPerSecond);
    Vec3 eye = add(lookAt, add(m_chaseOffset, scale(delta, k)));
    if (geom::terrain) eye.y = std::max(eye.y, geom::terrain->getHeight(eye.x, eye.z) + 1.0f);
    clipToObstacles(lookAt, eye, root);
    Mat4 view;
    setObjectTransform(this, Mat4::setLookAt(view, eye, lookAt, Vec3(0.0f, 1.0f, 0.0f)));
    // Stored after the ground and obstacle corrections, so the next step eases out from where the
    // eye really is instead of jumping back.
    m_chaseOffset = sub(eye, lookAt);
}

void FreeCamera::keepAboveGroundAndWater() {
    if (!geom::terrain) return;
    Vec3 p = getPosition();
    const float floor = std::max(geom::terrain->getHeight(p.x, p.z), geom::terrain->getWaterHeight(p.x, p.z)) + 1.0f;
    if (p.y < floor) {
        p.y = floor;
        setPosition(p);
    }
}

void FreeCamera::clipToObstacles(const Vec3& from, Vec3& to, IObject* excluded) {
    if (!objectManager) return;
    FreeCameraPredicator blocking(excluded ? getRootObject(excluded) : nullptr, hasCollision);
    const Vec3 movement = sub(to, from);
    IObject* hit = nullptr;
    Vec3 point;
    Vec3 normal;
    if (!objectManager->getNearestHit(&hit, &point, &normal, nullptr, from, movement, &blocking) || !hit) return;
    Vec3 direction = movement;
    direction.normalize();
    to = sub(point, scale(direction, 0.1f));
}

bool FreeCamera::updateCamera(float, Mat4& out) {
    out = getTransform();
    return true;
}

bool FreeCamera::setViewMode(int32_t mode, int32_t, bool) {
    m_viewMode = 0;
    return mode == 0;
}

// This enter and the exit after it only record the occupant; the pair below also tells the player
// through setVehicle.
bool FreeCamera::enter(IPlayer* player, int32_t* inputId, int32_t) {
    if (m_player) return false;
    m_player = player;
    if (inputId) *inputId = getInputId();
    return true;
}

bool FreeCamera::exit(IPlayer*) {
    if (!m_player) return false;
    m_player = nullptr;
    return true;
}

bool FreeCamera::enter(IPlayer* player, bool) {
    if (!player) return false;
    m_player = player;
    player->setVehicle(this, 0);
    return true;
}

bool FreeCamera::exit(bool) {
    IPlayer* player = m_player;
    if (!player) return false;
    player->setVehicle(nullptr, -1);
    m_player = nullptr;
    m_viewMode = 0;
    return true;
}

IObject* FreeCamera::detachPlayer() {
    if (IPlayer* player = m_player) {
        player->setVehicle(nullptr, -1);
        m_player = nullptr;
    }
    return nullptr;
}

bool FreeCameraPredicator::accept(IObject* object) {
    if (!object || getRootObject(object) == m_excludedRoot) return false;
    if (object->m_template && object->m_template->getClassId() == CID_VDSoldierTemplate) return false;
    // Each required bit must be set: if 0b11 is required, an object with 0b01 is refused.
    return (object->m_flags & m_requiredFlags) == m_requiredFlags;
}

}  // namespace kesk::orn2::world
