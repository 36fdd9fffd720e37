/*
 * Answers the AI's questions about one world object, split by subject into plug-ins: body,
 * movement, vehicle place, weapons, cover and aiming. Most answers are looked up on the owner's
 * physics node, armor, control object or mesh at the time of the call, with a neutral value when
 * that piece is absent. What is kept between calls is mainly the weapon list with its ammo
 * account. Methods that take a key act only when it equals the object's side. Through
 * createInformationPlugIn each plug-in makes the counterpart that goes into an Information.
 */
#include "AI/AIObjectPlugIns.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AIObject.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponFireArm.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "AI/IAITimer.h"

namespace kesk::vd::ai {

using orn2::Vec3;
using orn2::world::IObject;
using orn2::world::IPhysicsNode;

namespace {

// Null when the object has no owner, the owner has no physics node, or the node does not offer
// IPhysicsNode; the callers test for it.
IPhysicsNode* nodeOf(const AIObject& object) {
    IObject* owner = object.getOwner();
    return owner && owner->m_physicsNode
               ? orn2::queryAs<IPhysicsNode>(owner->m_physicsNode, orn2::world::IID_IPhysicsNode)
               : nullptr;
}

template <typename Mirror, typename Source>
std::unique_ptr<InformationPlugIn> makeMirror(Information& information, Source& source) {
    // The nothrow form gives null on failure, which makes the test below meaningful; callers can
    // therefore receive an empty pointer.
    std::unique_ptr<InformationPlugIn> made(new (std::nothrow) Mirror(information, source));
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// Has static lifetime because the velocity getters return references and need something to refer
// to without a physics node.
const Vec3 c_still;

}  // namespace

// ---- physical ----

AIObjectPhysical::AIObjectPhysical(AIObject& object, std::shared_ptr<AITemplatePhysical> plugInTemplate)
    : AIObjectPlugIn(object), m_template(std::move(plugInTemplate)) {}

std::unique_ptr<InformationPlugIn> AIObjectPhysical::createInformationPlugIn(Information& information) {
    return makeMirror<IPIPhysical>(information, *this);
}

bool AIObjectPhysical::isPhysicsEnabled() const {
    IPhysicsNode* node = nodeOf(getObject());
    // An object without a physics node counts as not enabled, the same answer as for a sleeping
    // one.
    return node && !node->isSleeping();
}

bool AIObjectPhysical::enablePhysics(int32_t key) {
    IPhysicsNode* node = nodeOf(getObject());
    // A wrong key and a missing node both give false, so the caller cannot tell them apart.
    if (key != getObject().getId() || !node) return false;
    node->wakeUp();
    return true;
}

bool AIObjectPhysical::disablePhysics(int32_t key) {
    IPhysicsNode* node = nodeOf(getObject());
    if (key != getObject().getId() || !node) return false;
    node->sleep();
    return true;
}

bool AIObjectPhysical::hasTerrainContact(Vec3& out) const {
    orn2::world::IObject* owner = getObject().getOwner();
    void* found = owner ? owner->getComponent(orn2::world::IID_IResponsePhysics, orn2::world::IID_IResponsePhysics)
                        : nullptr;
    // The component arrives as void*, so it is read as the IBase pointer first and then cast down;
    // going straight to IResponsePhysics would skip any offset between the two types.
    auto* response = static_cast<orn2::world::IResponsePhysics*>(static_cast<orn2::IBase*>(found));
    return response && response->getTerrainContact(out);
}

const float* AIObjectPhysical::getBoundingBox() {
    orn2::geom::IGeometry* geometry = orn2::world::getGeometry(getObject().getOwner(), nullptr);
    if (geometry) {
        const orn2::BoundingBox& box = geometry->getBoundingBox();
        // Order is least x, y, z, then greatest x, y, z. The pointer returned refers to this
        // member, so the next call, also one made through getCenter or getBoundingRadius,
        // overwrites what an earlier caller still reads.
        m_box = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    } else {
        m_box = {};
    }
    return m_box.data();
}

Vec3 AIObjectPhysical::getCenter() {
    const float* b = getBoundingBox();
    // The midpoint of the box: from (-2, 0, -1) to (2, 4, 1) it is (0, 2, 0). Without geometry the
    // box is all zero and so is the center.
    return Vec3(0.5f * (b[0] + b[3]), 0.5f * (b[1] + b[4]), 0.5f * (b[2] + b[5]));
}

float AIObjectPhysical::getBoundingRadius() {
    const float* b = getBoundingBox();
    // Half the diagonal, so the sphere around the center reaches the corners: a box of 4 by 4 by 2
    // has diagonal 6 and radius 3.
    return 0.5f * orn2::length(Vec3(b[3] - b[0], b[4] - b[1], b[5] - b[2]));
}

float AIObjectPhysical::getRadius() { return m_template->getRadius(getObject().getOwner()); }

float AIObjectPhysical::getMass() { return m_template->getMass(getObject().getOwner()); }

float AIObjectPhysical::getHealth() const {
    orn2::world::IArmor* armor = orn2::world::nearestArmor(getObject().getOwner());
    // Without armor the object counts as fully healthy, although getMaxHealth gives 0 for it; do
    // not multiply the two to get hit points.
    if (!armor) return 1.0f;
    const float most = armor->getMaxHitPoints();
    // A share of the maximum: 30 of 120 gives 0.25. The test keeps a maximum of 0 out of the
    // division.
    return most > 0.0f ? armor->getHitPoints() / most : 0.0f;
}

float AIObjectPhysical::getMaxHealth() const {
    orn2::world::IArmor* armor = orn2::world::nearestArmor(getObject().getOwner());
    return armor ? armor->getMaxHitPoints() : 0.0f;
}

// ---- mobile ----

AIObjectMobile::AIObjectMobile(AIObject& object, std::shared_ptr<AITemplateMobile> plugInTemplate)
    : AIObjectPlugIn(object), m_template(std::move(plugInTemplate)) {}

std::unique_ptr<InformationPlugIn> AIObjectMobile::createInformationPlugIn(Information& information) {
    return makeMirror<IPIMobile>(information, *this);
}

const Vec3& AIObjectMobile::getVelocity() const {
    IPhysicsNode* node = nodeOf(getObject());
    return node ? node->getVelocity() : c_still;
}

const Vec3& AIObjectMobile::getAngularVelocity() const {
    IPhysicsNode* node = nodeOf(getObject());
    return node ? node->getAngularVelocity() : c_still;
}

float AIObjectMobile::getSpeed() const { return orn2::length(getVelocity()); }

float AIObjectMobile::getNoiseRadius() const {
    const float speed = getSpeed();
    const float top = m_template->m_maxSpeed;
    const float loud = m_template->m_soundSphereRadiusFast;
    // Besides capping the radius, this keeps a top speed of 0 out of the division below, since a
    // speed is at least 0.
    if (speed >= top) return loud;
    const float share = speed / top;
    // Linear between the still and the fast radius: with top speed 10, still 10 and fast 50, a
    // speed of 4 gives 0.4 * 50 + 0.6 * 10 = 26.
    return share * loud + (1.0f - share) * m_template->m_soundSphereRadiusStill;
}

bool AIObjectMobile::getLastValidPosition(Vec3* out) const {
    if (!m_hasLastValidPosition) return false;
    // A null out is allowed and merely asks whether a position is known.
    if (out) *out = m_lastValidPosition;
    return true;
}

namespace aiobjectplugins {
namespace {

const orn2::world::Engine* findEngine(IObject* object) {
    if (!object) return nullptr;
    // The template tells an engine apart first: a failed dynamic cast on every part of a vehicle is the most of
    // what scoring its places costs.
    orn2::world::IObjectTemplate* made = object->m_template;
    if (made && made->queryClass(orn2::world::CID_EngineTemplate))
        if (auto* engine = dynamic_cast<const orn2::world::Engine*>(object)) return engine;
    // Depth first, so with several engines the first in tree order is the one whose heat is
    // reported.
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling)
        if (const orn2::world::Engine* engine = findEngine(child)) return engine;
    return nullptr;
}

}  // namespace
}  // namespace aiobjectplugins

float AIObjectMobile::getEngineHeat() const {
    const orn2::world::Engine* engine = aiobjectplugins::findEngine(getObject().getOwner());
    return engine ? engine->getHeat() : 0.0f;
}

// ---- unit ----

AIObjectUnit::AIObjectUnit(AIObject& object, std::shared_ptr<AITemplateUnit> plugInTemplate)
    : AIObjectPlugIn(object), m_template(std::move(plugInTemplate)) {}

std::unique_ptr<InformationPlugIn> AIObjectUnit::createInformationPlugIn(Information& information) {
    return makeMirror<IPIUnit>(information, *this);
}

bool AIObjectUnit::isVehicleTaken() const {
    orn2::world::IPlayerControlObject* vehicle = orn2::world::findControlObjectAbove(getObject().getOwner());
    return vehicle && vehicle->isOccupied();
}

AIObject* AIObjectUnit::getDriverAIObject() const {
    orn2::world::IPlayerControlObject* vehicle = orn2::world::findControlObjectAbove(getObject().getOwner());
    // Occupancy is tested before the player object is asked for; an empty vehicle, or none above
    // the owner, gives null.
    return vehicle && vehicle->isOccupied() ? aiObjectOf(vehicle->getPlayerObject()) : nullptr;
}

int32_t AIObjectUnit::getVehicleTeam() const {
    orn2::world::IPlayerControlObject* vehicle = orn2::world::findControlObjectAbove(getObject().getOwner());
    return vehicle ? vehicle->getTeam() : 0;
}

float AIObjectUnit::getLastExitTime() const {
    orn2::world::IPlayerControlObject* vehicle = orn2::world::findControlObjectAbove(getObject().getOwner());
    const double exit = vehicle ? vehicle->getLastExitTime() : -1.0;
    // A negative time from the vehicle means nobody has left it yet, and the missing vehicle is
    // given -1 to take the same way out.
    if (exit < 0.0) return c_neverLeft;
    // The vehicle keeps game time, the AI its own clock: the same age on both.
    const double gameNow = orn2::world::simpleObjectGame ? orn2::world::simpleObjectGame->getGameTime() : exit;
    const float aiNow = aiTimer ? aiTimer->getTime() : 0.0f;
    // Exit at game time 470, now 500, is an age of 30; with the AI clock at 120 the answer is 90.
    // The difference is taken in double before narrowing, so long game times do not cost
    // precision. Without a game object the age is 0.
    return aiNow - float(gameNow - exit);
}

// ---- armament ----

AIObjectArmament::AIObjectArmament(AIObject& object, std::shared_ptr<AITemplateArmament> plugInTemplate)
    : AIObjectPlugIn(object), m_template(std::move(plugInTemplate)) {}

AIObjectArmament::~AIObjectArmament() = default;

void AIObjectArmament::refresh() {
    HeldWeapons held = collectWeapons(getObject().getOwner());
    // With nothing collected now or before, a list given directly through setWeapons stays
    // untouched.
    if (held.models.empty() && m_models.empty()) return;
    std::vector<Weapon*> weapons;
    weapons.reserve(held.models.size());
    for (const auto& model : held.models) weapons.push_back(model.get());
    // The new list first: the models it replaces may go with the old holders.
    setWeapons(std::move(weapons));
    m_models = std::move(held.models);
    // A negative value means no weapon is reported active, and the index setWeapons settled on
    // stays.
    if (held.active >= 0) m_currentWeapon = held.active;
}

int32_t AIObjectArmament::getCurrentWeaponIndex() const {
    // Without collected models the list did not come from the owner's weapons, so its hands are
    // not asked and the stored index answers.
    if (m_models.empty()) return m_currentWeapon;
    int32_t inHands = 0;
    return soldierWeaponInHands(getObject().getOwner(), m_weapons, inHands) ? inHands : m_currentWeapon;
}

std::unique_ptr<InformationPlugIn> AIObjectArmament::createInformationPlugIn(Information& information) {
    return makeMirror<IPIArmament>(information, *this);
}

void AIObjectArmament::setWeapons(std::vector<Weapon*> weapons) {
    m_weapons = std::move(weapons);
    // What was owed belonged to the weapons before.
    m_ammoOwed.assign(m_weapons.size(), 0.0f);
    // With index 3 and a new list of two, the index falls back to 0; with an empty list it becomes
    // -1. An index of -1 stays so even when weapons arrive.
    if (m_currentWeapon >= static_cast<int32_t>(m_weapons.size())) m_currentWeapon = m_weapons.empty() ? -1 : 0;
}

Weapon* AIObjectArmament::getWeapon(int32_t index) const {
    // The sign is tested before the cast, so the index -1 for no weapon gives null instead of
    // becoming a huge size_t.
    return index >= 0 && static_cast<size_t>(index) < m_weapons.size() ? m_weapons[static_cast<size_t>(index)]
                                                                        : nullptr;
}

Weapon* AIObjectArmament::getLastFiredWeapon() const {
    Weapon* latest = nullptr;
    // On equal times the later entry wins. Any non-null weapon is enough for an answer, so a
    // result alone does not prove that a shot was fired.
    for (Weapon* weapon : m_weapons)
        if (weapon && (!latest || weapon->getLastFireTime() >= latest->getLastFireTime())) latest = weapon;
    return latest;
}

void AIObjectArmament::setActiveWeapon(int32_t index, int32_t key) {
    if (key != getObject().getId()) return;
    const bool listed = index >= 0 && static_cast<size_t>(index) < m_weapons.size();
    // An index outside the list selects the first weapon instead of being refused: 7 with three
    // weapons gives 0.
    m_currentWeapon = m_weapons.empty() ? -1 : listed ? index : 0;
}

void AIObjectArmament::addAmmoTime(float step, uint32_t side) {
    // Both are widened to 64 bits so that a negative id cannot match a large unsigned side, as -1
    // would match 0xFFFFFFFF in 32 bits.
    if (int64_t(getObject().getId()) != int64_t(side)) return;
    m_ammoOwed.resize(m_weapons.size(), 0.0f);
    for (size_t i = 0; i < m_weapons.size(); ++i) {
        Weapon* weapon = m_weapons[i];
        if (!weapon) continue;
        float& owed = m_ammoOwed[i];
        // Fractions of a round build up across calls: at 0.4 per step the account goes 0.4, 0.8,
        // 1.2, then one round is added and 0.2 stays.
        owed += step * weapon->getAmmoRefillRate();
        // Nothing is owed back (a negative rate) and no more than a count can say.
        if (!(owed >= 1.0f)) {
            if (!(owed >= 0.0f)) owed = 0.0f;
            continue;
        }
        // The cap keeps the cast to int32_t in range. An account of 2.5 pays 2 and keeps 0.5; one
        // of 5e9 pays 1e9 and keeps 1, dropping the rest.
        const float whole = std::min(std::floor(owed), 1.0e9f);
        owed = std::min(owed - whole, 1.0f);
        weapon->addAmmo(static_cast<int32_t>(whole));
    }
}

// ---- cover ----

namespace {

// Null when the owner has no portal mesh; the portal methods then answer with 0 or a default
// vector.
orn2::geom::IPortalMesh* coverPortalMeshOf(const AIObject& object) {
    orn2::IBase* mesh = orn2::world::getPortalMesh(object.getOwner(), nullptr);
    return mesh ? orn2::queryAs<orn2::geom::IPortalMesh>(mesh, orn2::geom::IID_IPortalMesh) : nullptr;
}

}  // namespace

AIObjectCover::AIObjectCover(AIObject& object, std::shared_ptr<AITemplateCover> plugInTemplate)
    : AIObjectPlugIn(object), m_template(std::move(plugInTemplate)) {}

std::unique_ptr<InformationPlugIn> AIObjectCover::createInformationPlugIn(Information& information) {
    return makeMirror<IPICover>(information, *this);
}

uint32_t AIObjectCover::getPortalCount() const {
    orn2::geom::IPortalMesh* mesh = coverPortalMeshOf(getObject());
    return mesh ? mesh->getPortalCount() : 0;
}

uint32_t AIObjectCover::getPortalPointCount(uint32_t portal) const {
    orn2::geom::IPortalMesh* mesh = coverPortalMeshOf(getObject());
    return mesh && portal < mesh->getPortalCount() ? mesh->getPortalVertexCount(portal) : 0;
}

Vec3 AIObjectCover::getPortalPoint(uint32_t portal, uint32_t point) const {
    orn2::geom::IPortalMesh* mesh = coverPortalMeshOf(getObject());
    // The order of the tests matters: the vertex count is asked for only once the portal is known
    // to exist.
    if (!mesh || portal >= mesh->getPortalCount() || point >= mesh->getPortalVertexCount(portal)) return Vec3();
    const Vec3* vertex = mesh->getPortalVertex(portal, point);
    return vertex ? *vertex : Vec3();
}

Vec3 AIObjectCover::getCoverPoint(uint32_t portal) const {
    // Cover data comes from the template's lists, not the mesh, so a portal the mesh has may lack
    // an entry. The four lists are checked separately because their lengths may differ.
    return portal < m_template->m_coverPoints.size() ? m_template->m_coverPoints[portal] : Vec3();
}

Vec3 AIObjectCover::getCoverPointVector(uint32_t portal) const {
    return portal < m_template->m_coverPointVectors.size() ? m_template->m_coverPointVectors[portal] : Vec3();
}

float AIObjectCover::getCoverPointValueA(uint32_t portal) const {
    return portal < m_template->m_coverPointValuesA.size() ? m_template->m_coverPointValuesA[portal] : 0.0f;
}

float AIObjectCover::getCoverPointValueB(uint32_t portal) const {
    return portal < m_template->m_coverPointValuesB.size() ? m_template->m_coverPointValuesB[portal] : 0.0f;
}

// ---- control info ----

namespace {

// In radians, as atan2 gives them; the template's rotation limits are compared with them
// unconverted.
struct AimAngles {
    float yaw;
    float pitch;
};

// The direction in the owner's axes (rows right, up, forward): its turn to the right and its dip below level.
AimAngles aimAngles(const orn2::Mat4& owner, const Vec3& direction) {
    // The dot products express the direction in the owner's axes. Its length does not matter,
    // since atan2 only uses ratios.
    const float x = orn2::dot(direction, owner.row(0));
    const float y = orn2::dot(direction, owner.row(1));
    const float z = orn2::dot(direction, owner.row(2));
    // Equal parts right and forward give a yaw of about 0.785; equal parts up and forward give a
    // pitch of about -0.785, as upward is negative.
    return {std::atan2(x, z), -std::atan2(y, std::hypot(x, z))};
}

// Both ends are included, and a NaN angle is refused.
bool within(float angle, float least, float most) { return least <= angle && angle <= most; }

// Rounding can bring the dot product of two unit vectors slightly above 1, for which asin would
// give NaN.
float clampedAsin(float value) { return std::asin(std::clamp(value, -1.0f, 1.0f)); }

}  // namespace

AIObjectControlInfo::AIObjectControlInfo(AIObject& object, std::shared_ptr<AITemplateControlInfo> plugInTemplate)
    : AIObjectPlugIn(object), m_template(std::move(plugInTemplate)) {}

std::unique_ptr<InformationPlugIn> AIObjectControlInfo::createInformationPlugIn(Information& information) {
    return makeMirror<IPIControlInfo>(information, *this);
}

bool AIObjectControlInfo::isValidYawAiming(const Vec3& direction) const {
    const AimAngles a = aimAngles(getObject().getTransform(), direction);
    return within(a.yaw, m_template->m_cameraRelativeMinRotation.x, m_template->m_cameraRelativeMaxRotation.x);
}

bool AIObjectControlInfo::isValidPitchAiming(const Vec3& direction) const {
    const AimAngles a = aimAngles(getObject().getTransform(), direction);
    return within(a.pitch, m_template->m_cameraRelativeMinRotation.y, m_template->m_cameraRelativeMaxRotation.y);
}

bool AIObjectControlInfo::isValidAiming(const Vec3& direction) const {
    return isValidYawAiming(direction) && isValidPitchAiming(direction);
}

bool AIObjectControlInfo::getCameraMatrix(orn2::Mat4& out) const {
    auto* control = orn2::queryAs<orn2::world::IPlayerControlObject>(getObject().getOwner(),
                                                                     orn2::world::IID_IPlayerControlObject);
    orn2::world::ICameraObject* camera = control ? control->getCamera() : nullptr;
    auto* view = orn2::queryAs<orn2::world::IObject>(camera, orn2::world::IID_IObject);
    // On false, out keeps what the caller had in it.
    if (!view) return false;
    out = view->getTransform();
    return true;
}

void AIObjectControlInfo::getRelativeRotation(Vec3& out) const {
    const orn2::Mat4& part = getObject().getTransform();
    const IObject* owner = getObject().getOwner();
    // An owner without a parent is measured against the world axes.
    const orn2::Mat4 mount = owner && owner->m_parent ? owner->m_parent->getTransform() : orn2::Mat4::identity();
    const Vec3 forward = part.row(2);
    float yaw = clampedAsin(orn2::dot(forward, mount.row(0)));
    // asin covers only the front half, so a part facing backwards is mirrored: turned 150 degrees
    // right, the dot product is 0.5, asin gives 30, and 180 - 30 restores 150. To the left, -30
    // becomes -150 in the same way.
    if (orn2::dot(forward, mount.row(2)) < 0.0f) yaw = (yaw < 0.0f ? -AITemplateControlInfo::c_pi : AITemplateControlInfo::c_pi) - yaw;
    // Raising the part gives a negative pitch, the sign aimAngles uses too. Roll is not measured
    // and is reported as 0.
    out = Vec3(yaw, -clampedAsin(orn2::dot(forward, mount.row(1))), 0.0f);
}

}  // namespace kesk::vd::ai
