/*
 * Implements the game's spawn points, which belong to numbered groups in the spawn point manager.
 * A point enters its group in init, marks the group's cached position stale when it moves or its
 * flags change, and leaves in destroy or at the latest in its destructor. isFree decides whether a
 * soldier may spawn there now, and findVehicleToEnter names the vehicle that soldier would get
 * into. Group, height and vehicle settings are read from the template at each use, while delay and
 * id are copied at construction.
 */
#include "Engine/World/VDSpawnPoint.h"

#include <algorithm>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/SpawnPoint.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Engine/World/VehicleFinder.h"

namespace kesk::vd {

namespace {

using orn2::world::serverGame;

// How far a soldier spawning at a point looks for a vehicle to enter.
constexpr float c_botVehicleRadius = 15.0f;
constexpr float c_humanVehicleRadius = 5.0f;

}  // namespace

orn2::IBase* VDSpawnPointTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return orn2::world::answerOrRelease(new VDSpawnPointTemplate(), interfaceId);
}

orn2::world::IObjectTemplate* VDSpawnPointTemplate::queryClass(uint32_t classId) {
    if (classId == CID_VDSpawnPointTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* VDSpawnPointTemplate::createObject() {
    if (m_group == -1) {
        VD_LOG_FATAL << "No SpawnGroup set";
        return nullptr;
    }
    // Compared as signed numbers, so that a negative group is not mistaken for a huge one here.
    if (m_group > static_cast<int32_t>(c_highestSpawnGroup)) {
        VD_LOG_FATAL << "Spawngroup to big " << getName();
        return nullptr;
    }
    return new VDSpawnPoint(this);
}

bool VDSpawnPointTemplate::saveAsScript(orn2::io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    std::ostringstream lines;
    orn2::world::writeSpawnPointLines(lines, m_spawnRotation, m_spawnPositionOffset, m_spawnPreventionDelay, m_spawnId);
    lines << "ObjectTemplate.setGroup " << m_group << "\nObjectTemplate.setEnterOnSpawn "
          << (m_enterOnSpawn ? 1 : 0) << "\nObjectTemplate.setAIEnterOnSpawn " << (m_aiEnterOnSpawn ? 1 : 0)
          << "\nObjectTemplate.setSpawnAsParaTroper " << (m_spawnAsParaTroper ? 1 : 0) << '\n';
    return writeScript(out, lines.str());
}

// The template must not be null: it is read in the initialisers and referenced right after.
VDSpawnPoint::VDSpawnPoint(VDSpawnPointTemplate* objectTemplate)
    : SimpleObject(objectTemplate),
      m_vdTemplate(objectTemplate),
      m_spawnPreventionDelay(objectTemplate->m_spawnPreventionDelay),
      m_spawnId(objectTemplate->m_spawnId),
      m_lastSpawnTime(-m_spawnPreventionDelay) {
    m_vdTemplate->addRef();
    // A point made while the dummies are shown takes the soldier geometry here, since showDummy
    // reaches only points that are already listed.
    if (VDSpawnPointManager* manager = VDSpawnPointManager::instance(); manager && manager->isShowingDummy())
        orn2::world::setGeometryFromTemplate(this, manager->getSoldierSpawnGeometry());
}

VDSpawnPoint::~VDSpawnPoint() {
    // Deleted without its destroy (a whole tree at once), it must still not stay listed.
    leaveManager();
    // Released last, because leaving the manager reads the group number from the template.
    m_vdTemplate->release();
}

orn2::IBase* VDSpawnPoint::queryInterface(uint32_t iid) {
    if (iid == orn2::world::IID_ISpawnPoint) return static_cast<ISpawnPoint*>(this);
    return SimpleObject::queryInterface(iid);
}

// Harmless when repeated, as happens when the destructor follows destroy: the manager finds
// nothing and returns null.
void VDSpawnPoint::leaveManager() {
    if (orn2::world::spawnPointManager) orn2::world::spawnPointManager->removeSpawnPoint(this);
}

void VDSpawnPoint::init() {
    SimpleObject::init();
    VDSpawnPointManager* manager = VDSpawnPointManager::instance();
    // The manager files a point under its current group, so the group must be chosen directly
    // before the point is added. A refused number leaves the point unlisted; a group of -2 becomes
    // 4294967294 in the cast and is refused too.
    if (manager && !manager->setCurrentGroup(static_cast<uint32_t>(getGroup()))) return;
    if (orn2::world::spawnPointManager) orn2::world::spawnPointManager->addSpawnPoint(this);
}

void VDSpawnPoint::destroy() {
    leaveManager();
    SimpleObject::destroy();
}

void VDSpawnPoint::setFlags(uint32_t set, uint32_t clear) {
    SimpleObject::setFlags(set, clear);
    // Only marks the cached average as stale; the group works it out again when its position is
    // next asked for on the server.
    if (VDSpawnPointManager* manager = VDSpawnPointManager::instance())
        manager->invalidateGroupPosition(static_cast<uint32_t>(getGroup()));
}

void VDSpawnPoint::setPosition(const Vec3& position) {
    SimpleObject::setPosition(position);
    if (VDSpawnPointManager* manager = VDSpawnPointManager::instance())
        manager->invalidateGroupPosition(static_cast<uint32_t>(getGroup()));
}

bool VDSpawnPoint::spawnObject(IObject* object, float) {
    if (!object) return false;
    object->setPosition(getPosition());
    return true;
}

// The passed time is ignored in favour of the server's round time, which counts as 0 without a
// server. A new point with a delay of 5 is open then, since -5 + 5 is not above 0.
bool VDSpawnPoint::isSpawnBlocked(float) {
    const double now = serverGame() ? serverGame()->getRoundTime() : 0.0;
    return static_cast<double>(m_lastSpawnTime + m_spawnPreventionDelay) > now;
}

bool VDSpawnPoint::isOnCriticallyDamagedObject() {
    orn2::world::IArmor* armor = findArmor();
    return armor && armor->isCriticallyDamaged();
}

// Rules a point out in turn by critical damage, by the combat area or world bounds, by damaging
// ground and by too little height. What is left depends on the vehicle settings.
bool VDSpawnPoint::isFree(bool isAI, int32_t team) {
    if (isOnCriticallyDamagedObject()) return false;
    const Vec3 at = getPosition();
    orn2::geom::ITerrain* ground = orn2::geom::terrain;
    float area[4] = {};
    const bool inCombatArea = serverGame() && serverGame()->getActiveCombatArea(area[0], area[1], area[2], area[3]);
    float x0 = 0.0f, z0 = 0.0f, width = 0.0f, depth = 0.0f;
    if (inCombatArea) {
        x0 = area[0];
        z0 = area[1];
        width = area[2];
        depth = area[3];
    } else if (ground) {
        width = ground->getWorldSizeX();
        depth = ground->getWorldSizeZ();
    }
    // Without a ground there is no world to be outside of.
    if ((inCombatArea || ground) && !(at.x >= x0 && at.x <= x0 + width && at.z >= z0 && at.z <= z0 + depth))
        return false;
    if (ground) {
        // Only the low byte of the damaging material counts, so -1 is compared as 255.
        if (serverGame() &&
            ground->getMaterial(at.x, at.z) == (serverGame()->getMaterialToGiveDamage() & 0xFF))
            return false;
        const float least = m_vdTemplate->m_minSpawnHeight;
        if (least != -1.0f) {
            // Height is measured from the higher of ground and water: with ground at 10, water at
            // 20, the point at 25 and a least height of 8, the clearance is 5 and the point is
            // refused.
            const float surface = std::max(ground->getHeight(at.x, at.z), ground->getWaterHeight(at.x, at.z));
            if (at.y - surface < least) return false;
        }
    }
    // A bot searches 15 units when either enter setting is on. A human searches 5 units when
    // m_enterOnSpawn is on. Anyone else needs no vehicle, so a human at a point with only the AI
    // setting is accepted at once.
    float radius = c_humanVehicleRadius;
    if (m_vdTemplate->m_aiEnterOnSpawn && isAI)
        radius = c_botVehicleRadius;
    else if (!m_vdTemplate->m_enterOnSpawn)
        return true;
    else if (isAI)
        radius = c_botVehicleRadius;
    // A point that puts soldiers into vehicles is free only while one is in reach.
    return orn2::world::VehicleFinder::findNearest(at, radius, team, 0, nullptr) != nullptr;
}

// Picks the radius by the same cases as isFree, so change both together; otherwise a point could
// count as free and then give no vehicle.
IObject* VDSpawnPoint::findVehicleToEnter(bool isAI, int32_t team) {
    float radius = 0.0f;
    if (m_vdTemplate->m_enterOnSpawn)
        radius = isAI ? c_botVehicleRadius : c_humanVehicleRadius;
    else if (m_vdTemplate->m_aiEnterOnSpawn && isAI)
        radius = c_botVehicleRadius;
    else
        return nullptr;
    // The search may hit a part of a vehicle, so the root of its object tree is returned.
    IObject* entry = orn2::world::VehicleFinder::findNearest(getPosition(), radius, team, 0, nullptr);
    return entry ? orn2::world::getRootObject(entry) : nullptr;
}

VDSpawnPoint* VDSpawnPoint::fromSpawnPointInterface(ISpawnPoint* point) { return dynamic_cast<VDSpawnPoint*>(point); }

}  // namespace kesk::vd
