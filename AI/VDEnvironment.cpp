#include "AI/VDEnvironment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIStrategicObject.h"
#include "AI/Information.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "Engine/World/ObjectPredicator.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/IAIGame.h"

namespace kesk::vd::ai {

using orn2::Vec3;
using orn2::world::IObject;

namespace {

// The sight test samples the ground at most this often along one segment.
constexpr int c_mostGroundSamples = 2048;

bool isDisabled(const AIObject& object) {
    IObject* owner = object.getOwner();
    return !owner || (owner->m_flags & orn2::world::disabled);
}

// Accepts the owners of the excluded AI objects, and for `below` also whatever lies under one of them.
class ExcludedOwners final : public orn2::world::ObjectPredicator {
public:
    ExcludedOwners(const std::vector<AIObject*>& excluded, bool below) : m_below(below) {
        for (AIObject* object : excluded)
            if (object && object->getOwner()) m_owners.push_back(object->getOwner());
    }
    bool accept(IObject* object) override {
        for (IObject* at = object; at; at = m_below ? at->m_parent : nullptr)
            if (std::find(m_owners.begin(), m_owners.end(), at) != m_owners.end()) return true;
        return false;
    }

private:
    std::vector<IObject*> m_owners;
    bool m_below;
};

// The objects that may block: all but the excluded owners and their parts.
class NotExcluded final : public orn2::world::ObjectPredicator {
public:
    explicit NotExcluded(ExcludedOwners& excluded) : m_excluded(excluded) {}
    bool accept(IObject* object) override { return !m_excluded.accept(object); }

private:
    ExcludedOwners& m_excluded;
};

// The ground rises above a point strictly between the ends; the ends themselves are where things stand.
bool groundCuts(const Vec3& from, const Vec3& to) {
    orn2::geom::ITerrain* ground = orn2::geom::terrain;
    if (!ground) return false;
    const Vec3 movement = orn2::sub(to, from);
    const float cell = ground->getCellSize();
    const float step = cell > 0.0f ? 0.5f * cell : 1.0f;
    const float reach = std::max(std::sqrt(movement.x * movement.x + movement.z * movement.z), std::fabs(movement.y));
    const int samples = std::clamp(static_cast<int>(std::ceil(reach / step)), 2, c_mostGroundSamples);
    for (int i = 1; i < samples; ++i) {
        const Vec3 p = orn2::add(from, orn2::scale(movement, float(i) / float(samples)));
        if (p.y < ground->getHeight(p.x, p.z)) return true;
    }
    return false;
}

}  // namespace

VDEnvironment::VDEnvironment() {
    if (!vdEnvironment) vdEnvironment = this;
    if (!aiEnvironment) aiEnvironment = this;
}

VDEnvironment::~VDEnvironment() {
    if (vdEnvironment == this) vdEnvironment = nullptr;
    if (aiEnvironment == this) aiEnvironment = nullptr;
}

void VDEnvironment::getObjectsInFrustum(std::vector<AIObject*>& out, const orn2::Frustum& frustum,
                                        AIObjectFilter* filter) {
    for (AIObject* object : AIObject::getLiving()) {
        if (isDisabled(*object)) continue;
        if (!orn2::Frustum::intersectsSphere(frustum, object->getPosition(), object->getRadius())) continue;
        if (filter && !filter->accept(*object)) continue;
        out.push_back(object);
    }
}

bool VDEnvironment::isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AIObject*>& exclude,
                                  bool reducedDetail, float, int32_t mode) {
    if (groundCuts(from, to)) return true;
    orn2::world::IObjectManager* objects = orn2::world::objectManager;
    if (!objects) return false;
    const Vec3 movement = orn2::sub(to, from);
    if (reducedDetail) {
        ExcludedOwners excluded(exclude, true);
        NotExcluded candidates(excluded);
        orn2::world::ObjectVector crossed;
        objects->getObjectsAlongSegment(from, movement, crossed, &candidates, false);
        return !crossed.empty();
    }
    ExcludedOwners excluded(exclude, false);
    return objects->isSegmentBlocked(from, movement, nullptr, &excluded, &mode);
}

void VDEnvironment::pickTargetPoint(Vec3& world, Vec3& local, const Vec3&, AIObject* target) {
    world = Vec3();
    local = Vec3();
    if (!target) return;
    orn2::RandomGenerator& random = orn2::globalRandom;
    Vec3 low, high;
    AIObjectPhysical* physical = target->getPhysical();
    const float* box = physical ? physical->getBoundingBox() : nullptr;
    if (box && (box[3] > box[0] || box[4] > box[1] || box[5] > box[2])) {
        low = Vec3(box[0], box[1], box[2]);
        high = Vec3(box[3], box[4], box[5]);
    } else {
        const float half = 0.5f * target->getRadius();
        low = Vec3(-half, -half, -half);
        high = Vec3(half, half, half);
    }
    for (float Vec3::*axis : orn2::c_vec3Axes) local.*axis = low.*axis + random.uniform() * (high.*axis - low.*axis);
    world = orn2::transformPoint(local, target->getTransform());
}

bool VDEnvironment::getSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t bone) {
    orn2::animationTools::Skeleton* skeleton = target ? orn2::world::soldierSkeletonOf(target->getOwner()) : nullptr;
    if (!skeleton || bone < 0 || bone >= skeleton->getBoneCount()) return false;
    // The soldier poses its skeleton in its own frame.
    local = skeleton->getBones()[bone].world.row(3);
    world = orn2::transformPoint(local, target->getTransform());
    return true;
}

bool VDEnvironment::pickSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t& bone) {
    orn2::animationTools::Skeleton* skeleton = target ? orn2::world::soldierSkeletonOf(target->getOwner()) : nullptr;
    const int32_t count = skeleton ? skeleton->getBoneCount() : 0;
    if (count <= 0) return false;
    const int32_t drawn = static_cast<int32_t>(orn2::globalRandom.uniform() * static_cast<float>(count));
    bone = std::clamp(drawn, 0, count - 1);
    return getSoldierBonePoint(world, local, target, bone);
}

void VDEnvironment::getObjectsBelow(std::vector<uint32_t>& out, const Vec3& position, float radius, int32_t side,
                                    bool units, InformationFilter* filter) {
    if (!aiHandleTable) return;
    for (AIObject* object : AIObject::getLiving()) {
        if (isDisabled(*object) || object->getId() != side || (object->getUnit() != nullptr) != units) continue;
        const Vec3 at = object->getPosition();
        if (at.y > position.y || distanceSquaredXZ(at, position) > radius * radius) continue;
        const uint32_t handle = object->getInformationHandle(side);
        Information* information = aiHandleTable->resolve(handle);
        if (!information || (filter && !filter->accept(*information))) continue;
        out.push_back(handle);
    }
}

int32_t VDEnvironment::findControlPoint(const orn2::Vec2& corner, const orn2::Vec2& centre) const {
    if (!orn2::world::objectManager) return -1;
    const auto& points = orn2::world::objectManager->getControlPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i]) continue;
        const orn2::Vec3& at = points[i]->getPosition();
        if (cornerRectangleHolds(corner, centre, {at.x, at.z})) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t VDEnvironment::getControlPointTeam(int32_t index) const {
    if (!orn2::world::objectManager || index < 0) return -1;
    const auto& points = orn2::world::objectManager->getControlPoints();
    if (static_cast<size_t>(index) >= points.size() || !points[static_cast<size_t>(index)]) return -1;
    auto* point = orn2::queryAs<orn2::world::IControlPoint>(points[static_cast<size_t>(index)],
                                                            orn2::world::IID_IControlPoint);
    return point ? point->getTeam() : -1;
}

void VDEnvironment::getInformationInRectangle(std::vector<uint32_t>& out, const orn2::Vec2& corner,
                                              const orn2::Vec2& centre, int32_t side) const {
    if (!aiHandleTable) return;
    for (AIObject* object : AIObject::getLiving()) {
        if (isDisabled(*object) || !object->isPrimary()) continue;
        const Vec3 at = object->getPosition();
        if (!cornerRectangleHolds(corner, centre, {at.x, at.z})) continue;
        const uint32_t handle = object->getInformationHandle(side);
        if (aiHandleTable->resolve(handle)) out.push_back(handle);
    }
}

void VDEnvironment::collectInformationInRadius(std::vector<uint32_t>& out, const Vec3& position, float radius,
                                               int32_t side, InformationFilter& filter) const {
    if (!aiHandleTable) return;
    for (AIObject* object : AIObject::getLiving()) {
        if (isDisabled(*object) || !object->isPrimary()) continue;
        if (!(distanceSquaredXZ(object->getPosition(), position) <= radius * radius)) continue;
        const uint32_t handle = object->getInformationHandle(side);
        Information* information = aiHandleTable->resolve(handle);
        if (information && filter.accept(*information)) out.push_back(handle);
    }
}

float VDEnvironment::getGravity() const {
    return orn2::world::basicPhysicsSystem ? orn2::world::basicPhysicsSystem->getGravity() : 0.0f;
}

float VDEnvironment::getHeight(float x, float z) const {
    return orn2::geom::terrain ? orn2::geom::terrain->getHeight(x, z) : 0.0f;
}

float VDEnvironment::getHeightAbove(const Vec3& point) const {
    return orn2::geom::terrain ? orn2::geom::terrain->getHeightAbove(point) : point.y;
}

float VDEnvironment::getWaterHeight(float x, float z) const {
    return orn2::geom::terrain ? orn2::geom::terrain->getWaterHeight(x, z) : -std::numeric_limits<float>::max();
}

int32_t VDEnvironment::getMaterial(float x, float z) const {
    return orn2::geom::terrain ? orn2::geom::terrain->getMaterial(x, z) : 0;
}

float VDEnvironment::getHeightAndNormal(float x, float z, Vec3* normal) const {
    Vec3 up(0.0f, 1.0f, 0.0f);
    const float height = orn2::geom::terrain ? orn2::geom::terrain->getHeightAndNormal(x, z, up) : 0.0f;
    if (normal) *normal = up;
    return height;
}

void VDEnvironment::getNormal(float x, float z, Vec3& out) const {
    out = Vec3(0.0f, 1.0f, 0.0f);
    if (orn2::geom::terrain) orn2::geom::terrain->getNormal(x, z, out);
}

bool VDEnvironment::damageObject(Information* target, const AIPlayerRef* attacker, float amount) {
    AIObject* object = target ? target->getObject() : nullptr;
    IObject* owner = object ? object->getOwner() : nullptr;
    orn2::world::IPlayer* player = attacker ? attacker->getPlayer() : nullptr;
    // Only a running game deals damage, through the world's damage road like any other.
    orn2::world::ISimpleObjectGame* road = orn2::world::serverGame();
    if (!owner || !player || !aiGame() || !road) return false;
    // The hit comes from where the attacker is, which gives the victim its direction.
    IObject* from = player->getVehicle();
    const Vec3 origin = from ? orn2::world::worldPositionOf(from) : Vec3();
    road->damageObject(owner, amount, player->getId(), orn2::world::teamOf(player), -1, origin, -1, false, true);
    return true;
}

void VDEnvironment::getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) {
    out.clear();
    VDSpawnPointManager* spawns = VDSpawnPointManager::instance();
    if (!spawns) return;
    for (uint32_t group : spawns->getGroupsOfTeam(side)) out.push_back(static_cast<int32_t>(group));
}

bool VDEnvironment::canSideSpawnAt(int32_t side, int32_t group) {
    VDSpawnPointManager* spawns = VDSpawnPointManager::instance();
    SpawnGroup* found = spawns && group > 0 ? spawns->findGroup(static_cast<uint32_t>(group)) : nullptr;
    if (!found || found->getTeam() != side || found->onlyForHuman) return false;
    return found->canSpawn(true);
}

Vec3 VDEnvironment::getSpawnGroupPosition(int32_t group) {
    VDSpawnPointManager* spawns = VDSpawnPointManager::instance();
    SpawnGroup* found = spawns && group >= 0 ? spawns->findGroup(static_cast<uint32_t>(group)) : nullptr;
    return found ? found->getPosition() : Vec3();
}

}  // namespace kesk::vd::ai
