/*
 * Runs one controllable position of a vehicle: it takes a player in, passes his input to his
 * soldier and the steered parts, and lets him out again. Positions form a tree, and the root holds
 * what they share: the map of positions by id, the occupant count and the team. Root
 * initialisation must number the positions before it builds that map, and build the map before it
 * binds cameras. The root also runs a periodic upkeep that wears down an abandoned vehicle and
 * tracks a submarine's depth and oxygen. An accepted entry has to be matched by one exit or
 * detachPlayer, or the root's count goes wrong.
 */
#include "Engine/World/Vehicles/PlayerControlObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/CameraLists.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ISeatObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/PlayerControlExit.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/VDSpawnPoint.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"
#include "Engine/World/VehicleParts/IEngineTemplate.h"
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"
#include "Engine/World/Vehicles/SoldiersOnFoot.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsBundle.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_floatingBundleClass = 38008;
constexpr uint32_t c_wingClass = 38019;
// The message on which detachable parts come off their vehicle; a position that loses its soldier this way
// takes him out and removes him.
constexpr uint32_t c_partOffMessage = 21;
constexpr uint32_t c_obstacleMessage = 0;
// What an occupant's response components carry while inside.
constexpr uint32_t c_occupantResponseFlags = 0x3;
// A leaving soldier tests his way out from half a metre above the exit point.
constexpr float c_exitTestLift = 0.5f;

// Gives 0 for a null object or one without a template, so callers compare the result with a class
// id without testing the pointer first.
uint32_t pcoClassOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

// Decides which parts collectSteeredParts gathers, and so which parts receive the occupant's input
// in handleInput.
bool isSteeredClass(uint32_t classId) {
    return classId == CID_CameraTemplate || classId == c_wingClass || classId == CID_EngineTemplate ||
           classId == c_floatingBundleClass || classId == CID_RotationalBundleTemplate;
}

bool isWeaponClass(uint32_t classId) {
    return classId == CID_FireArmsTemplate || classId == CID_HandFireArmsTemplate ||
           classId == CID_FireArmsBundleTemplate;
}

// The game has its server part: damage is dealt only there.
bool pcoIsServer() { return serverGame() != nullptr; }

// Does nothing where the game has no server part, so a caller that forgets to ask pcoIsServer
// deals no damage on a client.
void pcoDamage(IObject* object, float amount, const Vec3& position = Vec3()) {
    if (serverGame()) serverGame()->damageObject(object, amount, -1, -1, -1, position, -1, false, true);
}

IPhysicsNode* pcoPhysicsNodeOf(IObject* object) {
    return object ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

IAIObject* pcoAiObjectOf(IObject* object) {
    return object ? queryAs<IAIObject>(object->m_aiObject, IID_IAIObject) : nullptr;
}

IPlayerControlObject* pcoAsPosition(IObject* object) {
    return object ? queryAs<IPlayerControlObject>(object, IID_IPlayerControlObject) : nullptr;
}

// The object and its descendants: children, and their later siblings, depth first.
template <typename Visit>
void pcoForTree(IObject* object, Visit visit) {
    if (!object) return;
    visit(object);
    // The next sibling is read after the child's own subtree has been visited, so a visitor must
    // not take the visited object out of the tree.
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) pcoForTree(child, visit);
}

void setOccupantFlags(IObject* occupant, bool inside) {
    // The whole tree of the occupant is changed, so what hangs below him gets the same flags. exit
    // passes false for the object that enter passed true for.
    pcoForTree(occupant, [inside](IObject* at) {
        if (IPhysicsNode* node = pcoPhysicsNodeOf(at)) node->setAttachedFlag(inside ? 1 : 0);
        if (auto* response = queryAs<IResponsePhysics>(at->m_responsePhysics, IID_IResponsePhysics)) {
            if (inside)
                response->addFlags(c_occupantResponseFlags);
            else
                response->removeFlags(c_occupantResponseFlags);
        }
    });
}

ISeatObject* firstSeatOf(IObject* position) {
    // The search starts at the first child, so the position itself is no candidate. Null tells
    // enter and exit that the soldier is attached directly to the position instead of sitting in a
    // seat.
    IObject* seat = findDescendantByClassId(position->getFirstChild(), CID_SeatObjectTemplate,
                                            CID_PlayerControlObjectTemplate);
    return seat ? queryAs<ISeatObject>(seat, IID_ISeatObject) : nullptr;
}

IObject* firstSonarOf(IObject* position) {
    return findDescendantByClassId(position->getFirstChild(), CID_SonarObjectTemplate,
                                   CID_PlayerControlObjectTemplate);
}

double pcoGameTime() { return simpleObjectGame ? simpleObjectGame->getGameTime() : 0.0; }

// The walks of initialisation keep their containers for the whole run, so initialising many vehicles does not
// allocate them again; the walks are therefore not re-entrant.
struct InitWalk {
    // Read from the front by index: a queue that keeps its storage.
    std::vector<IObject*> queue;
    // Positions whose id is still -1, in breadth-first order; that order decides who gets the
    // lower free number.
    std::vector<IPlayerControlObject*> waiting;
    std::vector<int32_t> takenIds;

    // Breadth first from the object: the object, then every child of every visited object.
    template <typename Visit>
    void breadthFirst(IObject* object, Visit visit) {
        queue.clear();
        queue.push_back(object);
        // The size is read again on each round because the loop body appends children. A visitor
        // that returns false cuts off everything below that object, while its siblings are still
        // visited.
        for (size_t front = 0; front < queue.size(); ++front) {
            IObject* at = queue[front];
            if (!visit(at)) continue;
            for (IObject* child = at->getFirstChild(); child; child = child->m_nextSibling) queue.push_back(child);
        }
    }
};

InitWalk& initWalk() {
    static InitWalk walk;
    return walk;
}

}  // namespace

// An id of -1 asks assignPcoIds to choose one. The alternative exit point is copied into the
// object because canExit may fill it in for this vehicle alone.
PlayerControlObject::PlayerControlObject(PlayerControlObjectTemplate* objectTemplate)
    : Bundle(objectTemplate),
      m_pcoTemplate(objectTemplate),
      m_pcoId(objectTemplate ? objectTemplate->m_pcoId : -1),
      m_altSoldierExitPosition(objectTemplate ? objectTemplate->m_altSoldierExitPosition : Vec3()) {
    setFlags(hasUpdate | hasSecondUpdate, 0);
}

PlayerControlObject::~PlayerControlObject() {
    // Covers an object that is destroyed without having been killed; otherwise the manager would
    // go on listing it.
    if (objectManager) objectManager->removePlayerControlObject(this);
}

IBase* PlayerControlObject::queryInterface(uint32_t iid) {
    if (iid == IID_IPlayerControlObject) return interfaceOf<IPlayerControlObject>(this);
    return Bundle::queryInterface(iid);
}

IPlayerControlObject* PlayerControlObject::getRootPosition() {
    // Null when the top of the tree is not a position, as for a position mounted on some other
    // object, so callers test the result.
    IObject* root = getRootObject(this);
    return root ? findControlObjectAbove(root) : nullptr;
}

// ---- entering and leaving

bool PlayerControlObject::enter(IPlayer* player, bool force) {
    if (!player) return false;
    // A position left through exit with keepPlayer set still counts as occupied, so a plain entry
    // is refused there and needs force.
    if (m_occupied && !force) return false;
    m_player = player;
    // Has to be read before setVehicle below makes this position the player's vehicle; until then
    // it is what he controlled on arrival, normally his soldier.
    m_playerObject = player->getVehicle();

    IPhysicsNode* node = pcoPhysicsNodeOf(this);
    // The direction is the root's third axis, while the velocity goes to this position's own node.
    // A modifier of 5 gives a speed of 5 along that axis; zero or a negative modifier leaves the
    // velocity alone.
    if (m_pcoTemplate && m_pcoTemplate->m_forwardMod > 0.0f && node)
        node->setVelocity(scale(getRootObject(this)->getTransform().row(2), m_pcoTemplate->m_forwardMod));

    ISeatObject* seat = firstSeatOf(this);
    if (!seat) {
        if (m_playerObject) {
            // Without a seat the soldier becomes a child of the position, so he moves with it, and
            // is disabled while inside. exit undoes both.
            addChild(m_playerObject);
            if (pcoClassOf(m_playerObject) == CID_VDSoldierTemplate)
                if (auto* soldier = dynamic_cast<VDSoldier*>(m_playerObject)) soldier->resetAnimationStates(0, "", "");
            m_playerObject->setFlags(disabled, 0);
        }
    } else {
        seat->enterSeat(player);
    }
    // The compare value is 1 while a player who is not a network player sits here; a refused
    // entry, exit and detachPlayer set it back to 0.
    if (!player->isNetwork()) setViewLodCompareValue(1.0f);
    setSonarAwake(true);

    // The player has the last word. The occupant count, the team, the soldier's flags and the
    // spawn points are changed after this test, so a refusal does not have to undo them.
    if (!player->setVehicle(this, m_pcoId)) {
        // Refused: the soldier is given back as he was, and the position stays free.
        if (m_playerObject) {
            if (seat)
                seat->exitSeat();
            else {
                removeChild(m_playerObject);
                m_playerObject->setFlags(0, disabled);
            }
        }
        if (!player->isNetwork()) setViewLodCompareValue(0.0f);
        setSonarAwake(false);
        m_player = nullptr;
        m_playerObject = nullptr;
        return false;
    }
    m_occupied = true;
    // Arms handPlayerBack again for this occupant; left set from an earlier one, it would make
    // that method return without letting him out.
    m_playerHandedBack = false;
    if (m_playerObject) setOccupantFlags(m_playerObject, true);

    const int32_t team = teamOf(player);
    // The side goes to the root's object because the vehicle as a whole changes hands, whichever
    // position was entered.
    if (IAIObject* ai = pcoAiObjectOf(getRootObject(this))) {
        ai->setSide(team);
        if (node && node->isSleeping()) node->wakeUp();
    }
    // The soldier's own AI object rests while he is inside; exit enables it again.
    if (IAIObject* ai = pcoAiObjectOf(m_playerObject)) ai->disable();

    if (IPlayerControlObject* root = getRootPosition())
        root->addOccupant(team);
    else
        VD_LOG(c_DTWarning) << "QRN: rootObject is not a pco!!!";

    if (m_pcoTemplate && m_pcoTemplate->m_disableSpawnPointsOnEnter) setSpawnPointsEnabled(false);
    for (IObject* weapon : m_weapons) {
        if (auto* fireArms = dynamic_cast<FireArms*>(weapon))
            fireArms->setNoProjectiles(false);
        else if (auto* bundle = dynamic_cast<FireArmsBundle*>(weapon))
            bundle->setNoProjectiles(false);
    }
    return true;
}

Mat4 PlayerControlObject::exitTransform(const Vec3& offset) {
    // The exit rotation and offset form a local matrix that is placed in the position's own axes.
    // For an unrotated position at (100, 20, 50) an offset of (2, 0, 0) gives (102, 20, 50); if
    // the vehicle turns, the point turns with it.
    Mat4 r = Mat4::identity();
    if (m_pcoTemplate) r.setYawPitchRoll(m_pcoTemplate->m_soldierExitRotation);
    r.setRow(3, offset);
    return r * getTransform();
}

bool PlayerControlObject::exit(bool keepPlayer) {
    // Kept in a local because the member is cleared before the end. keepPlayer leaves the player
    // and the occupied mark in place, but the soldier is taken out either way.
    IObject* playerObject = m_playerObject;
    if (m_player && playerObject) {
        // Control goes back to the position found from the soldier, under that position's own id,
        // while this one still knows its player.
        IObject* found = nullptr;
        if (IPlayerControlObject* own = findControlObjectAbove(playerObject, &found))
            m_player->setVehicle(found, own->getPcoId());
    }
    ISeatObject* seat = firstSeatOf(this);
    if (!seat) {
        if (playerObject) {
            removeChild(playerObject);
            playerObject->setFlags(0, disabled);
        }
    } else {
        seat->exitSeat();
    }
    if (m_player && !m_player->isNetwork()) setViewLodCompareValue(0.0f);
    setSonarAwake(false);

    Vec3 offset = m_pcoTemplate ? m_pcoTemplate->m_soldierExitPosition : Vec3();
    if (m_pcoTemplate && m_pcoTemplate->m_hasRestrictedExit && m_useAltExit) offset = m_altSoldierExitPosition;
    // The choice made by canExit holds for one exit; the next one uses the normal point unless
    // canExit chooses the other side again.
    m_useAltExit = false;
    const Mat4 out = exitTransform(offset);

    if (playerObject) {
        playerObject->setTransform(out);
        setOccupantFlags(playerObject, false);
        // He is out of the vehicle's tree by now, so the root found from him is no longer the
        // vehicle, whose AI object must not be touched here.
        if (IAIObject* ai = pcoAiObjectOf(getRootObject(playerObject))) ai->enable();
    }
    if (m_player) {
        // Matches the addOccupant of the entry. It is tied to having a player, so a second exit of
        // an empty position does not lower the count again.
        if (IPlayerControlObject* root = getRootPosition()) root->removeOccupant();
        m_lastPlayerId = m_player->getId();
        m_lastExitTime = pcoGameTime();
        // An ordinary entry makes the soldier's own position take the player, which sets its
        // player and occupied mark as for a vehicle.
        if (playerObject)
            if (IPlayerControlObject* own = findControlObjectAbove(playerObject)) own->enter(m_player, false);
        if (!keepPlayer) m_player = nullptr;
    }
    if (pcoClassOf(playerObject) == CID_VDSoldierTemplate) {
        if (auto* soldier = dynamic_cast<VDSoldier*>(playerObject)) soldier->ignoreCollisionsWith(getRootObject(this));
        // A fall is measured from the exit, not from the highest point the seated soldier was carried to.
        if (IArmor* armor = nearestArmor(playerObject)) armor->setHighestPointSinceContact(out.row(3).y);
    }
    m_playerObject = nullptr;
    m_occupied = keepPlayer;
    if (m_pcoTemplate && m_pcoTemplate->m_disableSpawnPointsOnEnter) setSpawnPointsEnabled(true);
    zeroFloatingParts();
    // Comes last, when the soldier has been moved out and the fields are settled, because this
    // damage may bring the vehicle down and call back into this object.
    if (m_pcoTemplate && m_pcoTemplate->m_destroyOnExit && pcoIsServer()) pcoDamage(this, c_destroyingDamage);
    return true;
}

IObject* PlayerControlObject::detachPlayer() {
    // Cuts the link between player and position but, unlike exit, leaves the soldier where he is
    // and returns him to the caller. With no player there is nothing to undo, so the count stays
    // as it is.
    if (!m_player) return m_playerObject;
    if (!m_player->isNetwork()) setViewLodCompareValue(0.0f);
    // The position found from the soldier lets go of the player too, while this one still has its
    // fields.
    if (m_playerObject)
        if (IPlayerControlObject* own = findControlObjectAbove(m_playerObject)) own->detachPlayer();
    m_lastPlayerId = m_player->getId();
    m_lastExitTime = pcoGameTime();
    m_player = nullptr;
    m_occupied = false;
    if (IPlayerControlObject* root = getRootPosition()) root->removeOccupant();
    if (m_playerObject) m_playerObject->setUpdateCategory(0);
    if (m_pcoTemplate && m_pcoTemplate->m_disableSpawnPointsOnEnter) setSpawnPointsEnabled(true);
    zeroFloatingParts();
    return m_playerObject;
}

bool PlayerControlObject::canExit() {
    Vec3 e = m_pcoTemplate ? m_pcoTemplate->m_soldierExitPosition : Vec3();
    e.y += c_exitTestLift;
    const Vec3 out = exitTransform(e).row(3);
    const Vec3 at = getPosition();
    // A submarine whose exit is under water keeps its crew in. With the exit point at height 10,
    // tested at 10.5, a surface at 11 refuses and one at 10.2 allows it. The surface is taken
    // above the position, not above the exit point.
    if (isSubPos() && geom::terrain && geom::terrain->getWaterHeight(at.x, at.z) > out.y) return false;
    // Without a restricted exit no obstacle is looked for, so the way out counts as free.
    if (!m_pcoTemplate || !m_pcoTemplate->m_hasRestrictedExit) return true;
    if (!objectManager) return true;
    FreeCameraPredicator blocking(getRootObject(this), hasCollision);
    // The line runs from the position to the candidate point, so a wall between the two blocks the
    // exit even when the point itself is clear.
    auto blocked = [&](const Vec3& to) {
        IObject* hit = nullptr;
        Vec3 point;
        Vec3 normal;
        return objectManager->getNearestHit(&hit, &point, &normal, nullptr, at, sub(to, at), &blocking) && hit;
    };
    if (!blocked(out)) return true;
    // The second try is on the opposite side: an exit offset of (1.5, 0, 0), lifted to (1.5, 0.5,
    // 0), becomes (-1.5, 0.5, 0).
    e.x = -e.x;
    // All zeros stands for no alternative point. One from the template, or from an earlier call,
    // is not overwritten.
    if (m_altSoldierExitPosition.x == 0.0f && m_altSoldierExitPosition.y == 0.0f &&
        m_altSoldierExitPosition.z == 0.0f)
        m_altSoldierExitPosition = e;
    if (blocked(exitTransform(e).row(3))) return false;
    m_useAltExit = true;
    return true;
}

void PlayerControlObject::handPlayerBack() {
    // kill and destroy both come here, so the flag makes the second call harmless. It is raised
    // before leaving because exit may damage the vehicle and lead back here.
    if (m_playerHandedBack) return;
    m_playerHandedBack = true;
    if (m_playerObject && m_player) {
        exit(false);
    } else if (m_player) {
        // Nothing to hand it back to: it controls nothing rather than a position that is going.
        IPlayer* player = m_player;
        // The local copy is needed because detachPlayer clears m_player. The vehicle is taken from
        // the player just when it is still this one, so a new one he already has is kept.
        detachPlayer();
        if (player->getVehicle() == this) player->setVehicle(nullptr, -1);
    }
}

void PlayerControlObject::handPlayersBackInTree() {
    // Gathered first: leaving takes soldiers out of the tree being walked.
    std::vector<PlayerControlObject*> positions;
    pcoForTree(this, [&positions](IObject* at) {
        if (auto* position = dynamic_cast<PlayerControlObject*>(at)) positions.push_back(position);
    });
    for (PlayerControlObject* position : positions) position->handPlayerBack();
}

void PlayerControlObject::kill() {
    // A repeated kill returns at once. Players leave before the unlisting and the base kill
    // because leaving still searches the tree for seats and the root.
    if (isKilled()) return;
    // The parts go with this object without being killed themselves.
    handPlayersBackInTree();
    if (objectManager) objectManager->removePlayerControlObject(this);
    Bundle::kill();
}

void PlayerControlObject::destroy() {
    // A position that was numbered as a root has id 0 and may now hang below another, as a soldier
    // does inside a vehicle. The one holding it lets it out first, so that it does not keep a
    // pointer to a destroyed object.
    if (m_pcoId == 0 && m_parent)
        if (IPlayerControlObject* above = findControlObjectAbove(m_parent)) above->exit(false);
    handPlayerBack();
    Bundle::destroy();
}

// ---- cameras and control

void PlayerControlObject::selectCamera(int32_t index) {
    // The chosen camera is not made the player's default vehicle: that field holds his soldier (his free camera
    // while dead), which leaving a vehicle, the supply depots and the death rules read. His view takes the
    // position's camera through getCamera.
    m_cameraIndex = index;
}

void PlayerControlObject::nextCamera() {
    // Wraps to the first camera after the last: with three cameras, index 2 is followed by 0. An
    // empty list also gives 0.
    const int32_t next = m_cameraIndex + 1 < static_cast<int32_t>(m_cameras.size()) ? m_cameraIndex + 1 : 0;
    selectCamera(next);
}

ICameraObject* PlayerControlObject::getCamera() {
    if (m_cameras.empty()) return nullptr;
    // A single camera is returned whatever the index says; with several, an index outside the list
    // gives null.
    if (m_cameras.size() == 1) return m_cameras.front();
    return m_cameraIndex >= 0 && m_cameraIndex < static_cast<int32_t>(m_cameras.size()) ? m_cameras[m_cameraIndex]
                                                                                        : nullptr;
}

const std::vector<int32_t>& PlayerControlObject::getPcoPosIds() {
    if (m_pcoTemplate) return m_pcoTemplate->m_pcoPosIds;
    return IPlayerControlObject::getPcoPosIds();
}

IPlayerControlObject* PlayerControlObject::getControlTarget() {
    if (!m_pcoTemplate) return this;
    const VehicleType type = m_pcoTemplate->getVehicleType();
    // For these four types a position other than the root yields the root while nobody occupies
    // it, so choosing a gunner's place in an empty tank leads to the main position. Once the root
    // is taken the position stands for itself.
    if (type != VTHeavyTank && type != VTLightTank && type != VTArmoredCar && type != VTTankHunter) return this;
    IPlayerControlObject* root = getRootPosition();
    if (root && root != static_cast<IPlayerControlObject*>(this) && !root->isOccupied()) return root;
    return this;
}

IObject* PlayerControlObject::getWeapon(int32_t index) {
    if (index >= 0 && index < getWeaponCount()) return m_weapons[static_cast<size_t>(index)];
    VD_LOG(c_DTWarning) << "getWeapon out of range, " << index << " size:" << getWeaponCount();
    return nullptr;
}

bool PlayerControlObject::isSubPos() { return m_pcoTemplate && m_pcoTemplate->getSubPos(); }
bool PlayerControlObject::isSonarPos() { return m_pcoTemplate && m_pcoTemplate->getSonarPos(); }
bool PlayerControlObject::isArtPos() { return m_pcoTemplate && m_pcoTemplate->getArtPos(); }

void PlayerControlObject::addOccupant(int32_t team) {
    // The latest entry decides the team of the whole vehicle, even when others are already inside.
    m_team = team;
    ++m_occupantCount;
}

void PlayerControlObject::removeOccupant() {
    --m_occupantCount;
    // With two occupants the first to leave lowers the count to 1 and the team stays; the second
    // brings it to 0 and clears the team, unless the template keeps it. A missed or doubled call
    // would step past that moment.
    if (m_occupantCount == 0 && !(m_pcoTemplate && m_pcoTemplate->m_dontClearTeamOnExit)) m_team = 0;
}

void PlayerControlObject::addSteeredPart(IObject* part) {
    // A part listed twice would get the same input twice in handleInput.
    if (std::find(m_steeredParts.begin(), m_steeredParts.end(), part) == m_steeredParts.end())
        m_steeredParts.push_back(part);
}

void PlayerControlObject::removeSteeredPart(IObject* part) {
    const auto found = std::find(m_steeredParts.begin(), m_steeredParts.end(), part);
    if (found != m_steeredParts.end()) m_steeredParts.erase(found);
}

const Vec3& PlayerControlObject::getNameTagOffset() {
    return m_pcoTemplate ? m_pcoTemplate->getNameTagOffset() : IPlayerControlObject::getNameTagOffset();
}
const Vec3& PlayerControlObject::getSpareVector() {
    return m_pcoTemplate ? m_pcoTemplate->getSpareVector() : IPlayerControlObject::getSpareVector();
}
float PlayerControlObject::getSpareFactor() { return m_pcoTemplate ? m_pcoTemplate->getSpareFactor() : 1.0f; }
float PlayerControlObject::getVehicleCameraShake() {
    return m_pcoTemplate ? static_cast<float>(m_pcoTemplate->getVehicleCameraShake()) : -1.0f;
}
float PlayerControlObject::getVehicleFov() { return m_pcoTemplate ? m_pcoTemplate->getVehicleFov() : 0.0f; }

std::vector<IPlayerControlObject*> PlayerControlObject::getOccupiedPositions() {
    IPlayerControlObject* root = getRootPosition();
    std::vector<IPlayerControlObject*> occupied;
    // The map of positions is filled at the root by init. Where it is empty, or the root is no
    // position, this position answers for itself.
    if (!root || root->getControlParts().empty()) {
        if (m_player) occupied.push_back(this);
        return occupied;
    }
    for (const auto& [id, position] : root->getControlParts())
        if (position && position->getPlayer()) occupied.push_back(position);
    return occupied;
}

float PlayerControlObject::getDepth() {
    IPhysicsNode* node = pcoPhysicsNodeOf(this);
    return node ? node->getWaterDepth() : 0.0f;
}

float PlayerControlObject::getMaxDepth() {
    return m_pcoTemplate ? m_pcoTemplate->getSubmarineData()[PlayerControlObjectTemplate::c_maxDepth] : 0.0f;
}

void PlayerControlObject::getPeriscopeDepths(float* minDepth, float* maxDepth) {
    // Without a template the caller's values are left untouched, so they need a start value.
    // Either pointer may be null.
    if (!m_pcoTemplate) return;
    if (minDepth) *minDepth = m_pcoTemplate->getSubmarineData()[3];
    if (maxDepth) *maxDepth = m_pcoTemplate->getSubmarineData()[4];
}

// ---- small steps of entering and leaving

void PlayerControlObject::setSpawnPointsEnabled(bool enabled) {
    // The list is gathered by an object initialised without a parent, and stays empty on an inner
    // position.
    for (IObject* point : m_spawnPoints)
        if (auto* spawnPoint = dynamic_cast<vd::VDSpawnPoint*>(point)) spawnPoint->setEnabled(enabled);
}

void PlayerControlObject::zeroFloatingParts() {
    // Applies to submarine positions on the server, and just to floating bundles that are direct
    // children.
    if (!isSubPos() || !pcoIsServer()) return;
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling)
        if (pcoClassOf(child) == c_floatingBundleClass)
            if (auto* floating = dynamic_cast<FloatingBundle*>(child)) floating->zeroRotation();
}

void PlayerControlObject::setViewLodCompareValue(float value) {
    // The level-of-detail objects themselves are their own subsystem's; this only sets the value they compare.
    ILodObject* lod = findLodChild(this, CID_LodObjectTemplate, CID_DistCompareLodSelector,
                                   CID_PlayerControlObjectTemplate);
    if (ILodSelector* selector = lod ? lod->getLodSelector() : nullptr) selector->setCompareValue(value);
}

void PlayerControlObject::setSonarAwake(bool awake) {
    // The sonar gets frame updates while the position is manned and none otherwise; a position
    // without one is left alone.
    IObject* sonar = firstSonarOf(this);
    if (!sonar) return;
    if (awake)
        sonar->setFlags(hasUpdate, 0);
    else
        sonar->setFlags(0, hasUpdate);
}

// ---- initialisation

bool PlayerControlObject::createNetworkable() {
    // The root is networked like any simple object. An inner position gets its own networkable
    // just when its template names one, and otherwise reports false.
    if (!m_parent) return SimpleObject::createNetworkable();
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, PlayerControlObjectNetworkableTraits::c_classId);
}

void PlayerControlObject::init() {
    Bundle::init();
    // These steps cover the whole tree below, so the root does them once for all positions. The
    // weapons and steered parts further down belong to each position and are gathered by each for
    // itself.
    if (!m_parent) {
        assignPcoIds();
        collectControlParts();
        bindCameras();
        collectSpawnPoints();
    }
    collectWeapons(getFirstChild());
    collectSteeredParts();
    m_steeredPartIds.clear();
    for (IObject* part : m_steeredParts) m_steeredPartIds.push_back(part->m_id);
    if (IAIObject* ai = pcoAiObjectOf(this)) ai->refreshPlugIns();
    if (objectManager) objectManager->addPlayerControlObject(this);
}

void PlayerControlObject::assignPcoIds() {
    InitWalk& walk = initWalk();
    walk.waiting.clear();
    walk.takenIds.clear();
    walk.breadthFirst(this, [&walk](IObject* at) {
        if (IPlayerControlObject* position = pcoAsPosition(at)) {
            const int32_t id = position->getPcoId();
            if (id == -1)
                walk.waiting.push_back(position);
            else
                walk.takenIds.push_back(id);
        }
        return true;
    });
    std::sort(walk.takenIds.begin(), walk.takenIds.end());
    // The candidates rise, so one pass over the sorted taken ids tells which are free.
    size_t taken = 0;
    size_t next = 0;
    // With ids 0 and 2 taken and three positions waiting, candidate 0 is skipped, 1 is given out,
    // 2 is skipped, and 3 and 4 follow. Ids set beforehand are kept, and a repeated taken id is
    // stepped over by the inner loop.
    for (int32_t candidate = 0; next < walk.waiting.size(); ++candidate) {
        while (taken < walk.takenIds.size() && walk.takenIds[taken] < candidate) ++taken;
        if (taken < walk.takenIds.size() && walk.takenIds[taken] == candidate) continue;
        walk.waiting[next]->setPcoId(candidate);
        ++next;
    }
}

void PlayerControlObject::collectControlParts() {
    InitWalk& walk = initWalk();
    m_controlParts.clear();
    walk.breadthFirst(this, [this](IObject* at) {
        // emplace keeps the first entry, so if two positions share an id the one nearer the root
        // is listed.
        if (IPlayerControlObject* position = pcoAsPosition(at)) m_controlParts.emplace(position->getPcoId(), position);
        return true;
    });
}

void PlayerControlObject::bindCameras() {
    for (const auto& [id, position] : m_controlParts) {
        std::vector<ICameraObject*>* list = position->getCameraListToBuild();
        IObject* object = queryAs<IObject>(position, IID_IObject);
        if (!list || !object) continue;
        // Emptied first, so that a second initialisation does not list the cameras twice.
        list->clear();
        collectCameras(object, id, *list);
    }
}

void PlayerControlObject::collectSpawnPoints() {
    m_spawnPoints.clear();
    initWalk().breadthFirst(this, [this](IObject* at) {
        if (pcoClassOf(at) == vd::CID_VDSpawnPointTemplate) m_spawnPoints.push_back(at);
        return true;
    });
}

void PlayerControlObject::collectWeapons(IObject* first) {
    // True for the outermost call, so the recursion below adds to the list instead of emptying it
    // at each level.
    if (first == getFirstChild()) clearWeapons();
    for (IObject* part = first; part; part = part->m_nextSibling) {
        // The search does not go below a weapon, nor into a nested position, whose weapons belong
        // to that position.
        if (isWeaponClass(pcoClassOf(part)))
            addWeapon(part);
        else if (!pcoAsPosition(part))
            collectWeapons(part->getFirstChild());
    }
}

void PlayerControlObject::collectSteeredParts() {
    m_steeredParts.clear();
    // A position that is itself a steered part is its own sole entry; handleInput passes over it
    // there, which keeps it from calling itself without end.
    if (isSteeredClass(pcoClassOf(this))) {
        m_steeredParts.push_back(this);
        return;
    }
    initWalk().breadthFirst(this, [this](IObject* at) {
        if (at == this) return true;
        // Returning false leaves out the nested position with everything under it, since its
        // occupant steers those parts.
        if (pcoAsPosition(at)) return false;
        if (isSteeredClass(pcoClassOf(at))) m_steeredParts.push_back(at);
        return true;
    });
}

// ---- the root's upkeep

void PlayerControlObject::frameUpdate(float dt) {
    if (m_parent) return;
    // The time is summed over frames and handed on whole, so the rates in the upkeep work per
    // second and do not depend on the frame rate.
    m_frameTimeAccumulator += dt;
    if (m_frameTimeAccumulator < c_upkeepPeriod) return;
    runUpkeep(m_frameTimeAccumulator);
    m_frameTimeAccumulator = 0.0f;
}

void PlayerControlObject::runUpkeep(float t) {
    // A time to live of -1 turns abandonment off. The submarine step runs on clients too, where it
    // keeps the oxygen value but deals no damage.
    if (pcoIsServer() && m_timeToLive != -1.0f) upkeepAbandonment(t);
    upkeepSubmarine(t);
}

bool PlayerControlObject::isNearSoldierOnFoot() { return isSoldierOnFootWithin(getPosition(), getRadius()); }

bool PlayerControlObject::isAnyPositionOccupied() {
    for (const auto& [id, position] : m_controlParts)
        if (position && position->isOccupied()) return true;
    return false;
}

void PlayerControlObject::damageInUpkeep(IObject* object, float amount, const Vec3& position) {
    pcoDamage(object, amount, position);
    // Wearing down an empty vehicle that still stands ends no soldier and frees none; anything more may.
    if (object == this && !isAnyPositionOccupied() && !isKilled()) {
        IArmor* armor = nearestArmor(this);
        // A vehicle without armor counts as still standing here.
        if (!armor || !armor->isDestroyed()) return;
    }
    forgetSoldiersOnFoot();
}

void PlayerControlObject::upkeepAbandonment(float t) {
    IObject* spawner = objectManager && m_spawnerId >= 0
                           ? objectManager->getObjectSpawnerById(static_cast<ObjectId>(m_spawnerId))
                           : nullptr;
    auto* spawnerTemplate = spawner && spawner->m_template && pcoClassOf(spawner) == CID_ObjectSpawnerTemplate
                                ? dynamic_cast<ObjectSpawnerTemplate*>(spawner->m_template)
                                : nullptr;
    const Vec3 at = getPosition();
    if (spawnerTemplate) {
        const Vec3 d = sub(spawner->getPosition(), at);
        // With a distance of 100 a vehicle exactly 100 away still counts as near its spawner and
        // gets its full time back. This is measured in all three axes, height included.
        if (!(std::sqrt(dot(d, d)) > spawnerTemplate->m_distance)) {
            m_timeToLive = m_timeToLiveReset;
            return;
        }
    }
    if (isNearSoldierOnFoot()) {
        m_timeToLive = m_timeToLiveReset;
        return;
    }
    // Each of the three returns also skips the damage for leaving the combat area further down, so
    // that damage falls on a vehicle that is empty, away from its spawner and without a soldier
    // near.
    if (isAnyPositionOccupied()) {
        m_timeToLive = m_timeToLiveReset;
        return;
    }
    // The clamp below makes the value exactly 0, which this test relies on. With 1.5 seconds left
    // and steps of 1 second it goes to 0.5, then to 0, and the third step is the first to do
    // damage.
    if (m_timeToLive == 0.0f)
        damageInUpkeep(this, spawnerTemplate ? t * spawnerTemplate->m_damageWhenLost : t);
    else
        m_timeToLive = std::max(m_timeToLive - t, 0.0f);

    float x = 0.0f;
    float z = 0.0f;
    float width = 0.0f;
    float depth = 0.0f;
    // Without an active combat area the whole terrain counts, starting from the corner at 0, 0.
    if (!serverGame() || !serverGame()->getActiveCombatArea(x, z, width, depth)) {
        width = geom::terrain ? geom::terrain->getWorldSizeX() : 0.0f;
        depth = geom::terrain ? geom::terrain->getWorldSizeZ() : 0.0f;
    }
    // The borders belong to the area: with x 0 and width 2048, both 0 and 2048 are inside.
    const bool inside = at.x >= x && at.x <= x + width && at.z >= z && at.z <= z + depth;
    const bool onDamagingGround =
        inside && geom::terrain && serverGame() &&
        static_cast<uint8_t>(geom::terrain->getMaterial(at.x, at.z)) ==
            static_cast<uint8_t>(serverGame()->getMaterialToGiveDamage());
    // Comes on top of the damage for being lost, and does not wait for the time to live to run
    // out.
    if (!inside || onDamagingGround)
        damageInUpkeep(this, t * (m_pcoTemplate ? m_pcoTemplate->m_damageForBeingOutSideWorld : 0.0f));
}

void PlayerControlObject::upkeepSubmarine(float t) {
    if (!m_pcoTemplate) return;
    const PlayerControlObjectTemplate::SubmarineData& sub = m_pcoTemplate->getSubmarineData();
    const float maxDepth = sub[PlayerControlObjectTemplate::c_maxDepth];
    IPhysicsNode* node = pcoPhysicsNodeOf(this);
    // A maximum depth of zero or less marks a vehicle that is no submarine, and nothing below
    // applies to it.
    if (!(maxDepth > 0.0f) || !node) return;
    const float depth = node->getWaterDepth();
    if (depth > maxDepth && pcoIsServer()) damageInUpkeep(this, t * sub[6], getPosition());
    // At this depth or above it the oxygen refills at its own rate and stops at 1.
    if (!(depth > sub[4])) {
        m_oxygen = std::min(m_oxygen + sub[1] * t, 1.0f);
        return;
    }
    m_oxygen -= t * sub[0];
    // With 0.05 left and a use of 0.1 per second, a one-second step gives -0.05: the value goes
    // back to 0 and the crew is hurt. Staying down takes it below 0 again at the next step, so the
    // damage repeats until the vehicle rises.
    if (m_oxygen < 0.0f) {
        m_oxygen = 0.0f;
        if (!pcoIsServer()) return;
        const float amount = t * sub[2];
        // The whole tree is searched, so soldiers in every position suffer, and the hull does not.
        pcoForTree(this, [this, amount](IObject* at) {
            if (pcoClassOf(at) == CID_VDSoldierTemplate) damageInUpkeep(at, amount, at->getPosition());
        });
    }
}

// ---- contacts, input and messages

bool PlayerControlObject::handleCollision(IObject* other, const Vec3& speed, const Vec3& normal,
                                          const Vec3& relativePosition, int32_t material, int32_t otherMaterial) {
    // The material of the contact is the other side's, as the simple object reads it.
    if (otherMaterial == c_destroyingMaterial) {
        if (pcoIsServer()) pcoDamage(this, c_destroyingDamage);
        return true;
    }
    // The obstacle is told of the contact, and the vehicle skips the usual collision handling.
    if (pcoClassOf(other) == CID_ObstacleTemplate) {
        other->handleMessage(c_obstacleMessage, 0);
        return false;
    }
    return SimpleObject::handleCollision(other, speed, normal, relativePosition, material, otherMaterial);
}

void PlayerControlObject::handleInput(const vd::PlayerInput& input) {
    if (m_playerObject) m_playerObject->handleInput(input);
    // Weapons and steered parts always take the input: no template setting or message locks a simple object's
    // input on this server.
    for (IObject* weapon : m_weapons)
        if (auto* fireArms = dynamic_cast<FireArms*>(weapon)) fireArms->updateDeviation(false);
    // A fire-arms bundle is passed over: it has no deviation of its own.
    for (IObject* part : m_steeredParts)
        if (part != this) part->handleInput(input);
}

void PlayerControlObject::handleMessage(uint32_t message, uint32_t argument) {
    // A detaching part's message kills or takes out a player whose re-entry id is set; nothing on this server
    // gives a player one (leaving a vehicle only clears it), so that step has nobody to act on and is left out.
    // The argument of a player's message is its id.
    IPlayer* player = playerManager ? playerManager->getPlayer(static_cast<int32_t>(argument)) : nullptr;
    if (message == c_partOffMessage && m_playerObject && pcoIsServer()) {
        // exit clears m_playerObject, so the soldier is remembered first; he has to be out of the
        // vehicle before he is destroyed.
        IObject* body = m_playerObject;
        exit(false);
        if (simpleObjectGame) simpleObjectGame->destroyObject(body);
    } else if (player && message != c_partOffMessage && player->getVehicleInputId() != m_pcoId) {
        // A player's message reaches the base class just at the position whose id he steers by. An
        // argument that matches no player passes through.
        return;
    }
    Bundle::handleMessage(message, argument);
}

bool canExitPosition(IPlayerControlObject* position) {
    // Null, or a position of another kind, has no exit test of its own and may be left at any
    // time.
    auto* vehicle = dynamic_cast<PlayerControlObject*>(position);
    return !vehicle || vehicle->canExit();
}

}  // namespace kesk::orn2::world
