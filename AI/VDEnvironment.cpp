/*
 * Answers the AI's questions about the world: what blocks a line, where to aim on a target, what
 * lies near a place, and how ground, control points and spawn groups stand. Searches walk either
 * the living AI objects or the information grids of side 0 and of the asking side, and most hand
 * back handles that aiHandleTable resolves. Where a world service such as the terrain or the
 * object manager is absent, a query falls back to a neutral answer. Some searches fill scratch
 * lists kept in the object, so calls on one environment must not overlap.
 */
#include "AI/VDEnvironment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AI/AIBotActionPlan/Aimer.h"
#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIStrategicObject.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/PrimaryObjectSnapshot.h"
#include "AI/SAI.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/ObjectPredicator.h"
#include "Engine/Geom/ICollisionMesh.h"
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

// An object without an owner counts as disabled too, so the walks that use this skip both kinds
// with one test.
bool isDisabled(const AIObject& object) {
    IObject* owner = object.getOwner();
    return !owner || (owner->m_flags & orn2::world::disabled);
}

// Accepts the owners of the excluded AI objects, and for `below` also whatever lies under one of them.
class ExcludedOwners final : public orn2::world::ObjectPredicator {
public:
    ExcludedOwners(const std::vector<AIObject*>& excluded, bool below) : m_below(below) {
        for (AIObject* object : excluded) {
            IObject* owner = object ? object->getOwner() : nullptr;
            if (!owner) continue;
            if (m_count < c_held) m_held[m_count++] = owner;
            else m_more.push_back(owner);
        }
    }
    bool accept(IObject* object) override {
        // Without `below` the step yields null after one round, so the object alone is compared.
        // With it the walk goes up through the parents, and a part deep under an excluded vehicle
        // is accepted as well.
        for (IObject* at = object; at; at = m_below ? at->m_parent : nullptr)
            if (std::find(m_held, m_held + m_count, at) != m_held + m_count ||
                std::find(m_more.begin(), m_more.end(), at) != m_more.end())
                return true;
        return false;
    }

private:
    // A line test excludes a few objects (the looker, its target): those are held here, any more on the heap.
    static constexpr size_t c_held = 8;
    IObject* m_held[c_held] = {};
    size_t m_count = 0;
    std::vector<IObject*> m_more;
    bool m_below;
};

// The objects that may block: all but the excluded owners and their parts.
class NotExcluded final : public orn2::world::ObjectPredicator {
public:
    explicit NotExcluded(ExcludedOwners& excluded) : m_excluded(excluded) {}
    bool accept(IObject* object) override { return !m_excluded.accept(object); }

private:
    // Held by reference, so the ExcludedOwners must outlive this predicate; isLineBlocked keeps
    // both as locals of the same block.
    ExcludedOwners& m_excluded;
};

// The ground rises above a point strictly between the ends; the ends themselves are where things stand.
bool groundCuts(const Vec3& from, const Vec3& to) {
    orn2::geom::ITerrain* ground = orn2::geom::terrain;
    if (!ground) return false;
    const Vec3 movement = orn2::sub(to, from);
    const float cell = ground->getCellSize();
    const float step = cell > 0.0f ? 0.5f * cell : 1.0f;
    // The larger of ground distance and height difference sets the sample count, so a steep
    // segment with little ground distance is still sampled along its height.
    const float reach = std::max(std::sqrt(movement.x * movement.x + movement.z * movement.z), std::fabs(movement.y));
    // At least 2 parts, so the middle of even a very short segment is tested. With cells of 4 the
    // step is 2, and a level segment of 100 gives 50 parts and 49 tested points. Past 4096 units
    // the cap of 2048 holds, and the samples lie further apart than half a cell.
    const int samples = std::clamp(static_cast<int>(std::ceil(reach / step)), 2, c_mostGroundSamples);
    for (int i = 1; i < samples; ++i) {
        const Vec3 p = orn2::add(from, orn2::scale(movement, float(i) / float(samples)));
        if (p.y < ground->getHeight(p.x, p.z)) return true;
    }
    return false;
}

// What may hide a bot of the side: cover that is a structure, or that is its side's or nobody's and no aircraft
// or ship.
class CoverPredicate final : public IAIInformationGridPredicate {
public:
    explicit CoverPredicate(int32_t side) : m_side(side) {}
    bool accept(Information& information) override {
        // Both the type and the cover plug-in are required, even of a structure; only after that
        // does a structure pass without a look at its side.
        if (!information.hasType(ITCover) || !information.getPlugIn(InformationPlugInType::Cover)) return false;
        if (information.hasType(ITStructure)) return true;
        const int32_t side = information.getSide();
        return (side == 0 || side == m_side) && !information.hasType(ITAir) && !information.hasType(ITNaval);
    }

private:
    int32_t m_side;
};

}  // namespace

// The first environment made takes each global pointer that is still empty, and a later one leaves
// it alone. The destructor clears a pointer only if it names this object, so destroying a second
// environment does not unhook the first.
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
    // Matches are appended, so the caller clears the list if it wants a fresh one. The filter
    // comes last and sees only enabled objects whose sphere meets the frustum.
    for (AIObject* object : AIObject::getLiving()) {
        if (isDisabled(*object)) continue;
        if (!orn2::Frustum::intersectsSphere(frustum, object->getPosition(), object->getRadius())) continue;
        if (filter && !filter->accept(*object)) continue;
        out.push_back(object);
    }
}

// Replaces the curved flight by two straight lines, from the start to the point reached at half
// the flight time and from there to the target. A lobbed shot can therefore pass over a ridge that
// blocks the direct line, while one blocked half is enough to refuse the shot.
bool VDEnvironment::hasLineOfFire(Weapon* weapon, const Vec3& start, const Vec3& point,
                                  const std::vector<AIObject*>& exclude) {
    if (!weapon) return false;
    const WeaponTemplate& ballistics = weapon->getTemplate();
    Aimer aimer;
    aimer.drag = ballistics.m_drag;
    aimer.projectileSpeed = weapon->getProjectileSpeed();
    aimer.gravity = getGravity() * weapon->getGravityModifier();
    // The aimer works relative to the muzzle: it gets the target as an offset from the start and
    // gives its projectile positions as offsets too, which is why the start is added back below.
    aimer.update(orn2::sub(point, start), Vec3(), 0.0f);
    Vec3 direction, reached;
    // No firing solution means no line of fire, and the flight time is read only once a solution
    // exists.
    if (!aimer.computeAim(0.0f, 0.5f, ballistics.m_indirect || ballistics.isThrown(), direction, reached, nullptr))
        return false;
    Vec3 offset;
    aimer.projectilePosition(offset, direction, aimer.getHalfFlightTime());
    const Vec3 middle = orn2::add(start, offset);
    return !isLineBlocked(start, middle, exclude, false, 0.75f, 1) &&
           !isLineBlocked(middle, point, exclude, false, 0.75f, 1);
}

bool VDEnvironment::isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AIObject*>& exclude,
                                  bool reducedDetail, float, int32_t mode) {
    // The ground is tested first and needs no object manager; without a manager it is the only
    // thing that can block.
    if (groundCuts(from, to)) return true;
    orn2::world::IObjectManager* objects = orn2::world::objectManager;
    if (!objects) return false;
    const Vec3 movement = orn2::sub(to, from);
    // The two calls take opposite predicates. This one is given the objects that may block, with
    // the excluded owners and all beneath them taken out, and one object left over is enough. The
    // full test below is given the exclusions themselves, which match an owner but not its parts.
    if (reducedDetail) {
        ExcludedOwners excluded(exclude, true);
        NotExcluded candidates(excluded);
        orn2::world::ObjectVector crossed;
        objects->getObjectsAlongSegment(from, movement, crossed, &candidates, false);
        return !crossed.empty();
    }
    ExcludedOwners excluded(exclude, false);
    // mode is this function's own copy, so whatever is written through the pointer does not reach
    // the caller.
    return objects->isSegmentBlocked(from, movement, nullptr, &excluded, &mode);
}

void VDEnvironment::pickTargetPoint(Vec3& world, Vec3& local, const Vec3&, AIObject* target) {
    // Both points are zeroed before the check, so a null target yields the origin.
    world = Vec3();
    local = Vec3();
    if (!target) return;
    orn2::RandomGenerator& random = orn2::globalRandom;
    Vec3 low, high;
    AIObjectPhysical* physical = target->getPhysical();
    const float* box = physical ? physical->getBoundingBox() : nullptr;
    // The array holds the low corner in 0 to 2 and the high corner in 3 to 5. One axis with some
    // extent is enough, so a flat box is still used; a box that is a single point or inverted on
    // every axis falls back to the radius.
    if (box && (box[3] > box[0] || box[4] > box[1] || box[5] > box[2])) {
        low = Vec3(box[0], box[1], box[2]);
        high = Vec3(box[3], box[4], box[5]);
    } else {
        // Half the radius each way keeps the whole cube inside the object's sphere. For radius 4
        // the axes run from -2 to 2, and a corner lies about 3.46 from the centre.
        const float half = 0.5f * target->getRadius();
        low = Vec3(-half, -half, -half);
        high = Vec3(half, half, half);
    }
    // Each axis gets its own draw, which spreads the points evenly through the box. From -1 to 3,
    // a draw of 0.25 gives 0.
    for (float Vec3::*axis : orn2::c_vec3Axes) local.*axis = low.*axis + random.uniform() * (high.*axis - low.*axis);
    world = orn2::transformPoint(local, target->getTransform());
}

void VDEnvironment::getRandomSurfacePoint(Vec3& world, Vec3& local, AIObject* object) {
    // This is the answer when there is no owner or no usable mesh: the object's position, with a
    // local point of zero.
    world = object ? object->getPosition() : Vec3();
    local = Vec3();
    IObject* owner = object ? object->getOwner() : nullptr;
    if (!owner) return;
    // A member list reused from call to call, which spares a new allocation once it has grown.
    auto& parts = m_surfaceParts;
    parts.clear();
    auto consider = [&](IObject* part) {
        auto* mesh = orn2::queryAs<orn2::geom::ICollisionMesh>(orn2::world::getCollisionMesh(part, nullptr),
                                                               orn2::geom::IID_ICollisionMesh);
        if (mesh && mesh->getVertexCount() > 0 && mesh->getVertices()) parts.emplace_back(part, mesh);
    };
    consider(owner);
    // Only the owner and its direct children are considered; parts further down the hierarchy are
    // not visited.
    for (IObject* child = owner->getFirstChild(); child; child = child->m_nextSibling) consider(child);
    if (parts.empty()) return;
    orn2::RandomGenerator& random = orn2::globalRandom;
    auto draw = [&](uint32_t count) {
        // Capped because rounding, or a draw of 1, could reach count itself: with 5 entries 0.5
        // gives 2 and 1.0 would give 5, held to 4. The count must be above 0, or count - 1 wraps
        // round; the callers here check that first.
        return std::min(count - 1, static_cast<uint32_t>(random.uniform() * static_cast<float>(count)));
    };
    // Every part is equally likely whatever its size, and so is every face within it, so points
    // gather where the triangles are small.
    const auto& [part, mesh] = parts[draw(static_cast<uint32_t>(parts.size()))];
    const uint32_t vertexCount = mesh->getVertexCount();
    const orn2::geom::CollisionVertex* vertices = mesh->getVertices();
    auto vertex = [&](uint32_t i) {
        // Held to the last vertex, so a face index past the end of the array still reads a valid
        // entry.
        const orn2::geom::CollisionVertex& v = vertices[std::min(i, vertexCount - 1)];
        return Vec3(v.x, v.y, v.z);
    };
    Vec3 onMesh;
    const orn2::geom::CollisionFace* faces = mesh->getFaces();
    if (mesh->getFaceCount() > 0 && faces) {
        const orn2::geom::CollisionFace& face = faces[draw(mesh->getFaceCount())];
        // Uniform over the triangle: the square root folds the drawn pair into it.
        const float r = std::sqrt(random.uniform()), t = random.uniform();
        const Vec3 a = vertex(face.a), b = vertex(face.b), c = vertex(face.c);
        // The three weights add up to 1, which keeps the point on the triangle. Draws of 0.25 and
        // 0.5 give r = 0.5 and t = 0.5, hence weights 0.5, 0.25 and 0.25.
        onMesh = orn2::add(orn2::scale(a, 1.0f - r), orn2::add(orn2::scale(b, r * (1.0f - t)), orn2::scale(c, r * t)));
    } else {
        onMesh = vertex(draw(vertexCount));
    }
    // The drawn point is in the part's frame, but local must be in the object's. It therefore goes
    // out to the world through the part's transform and back through the inverse of the object's,
    // which is right only for a transform without scale.
    world = orn2::transformPoint(onMesh, part->getTransform());
    orn2::Mat4 inverse;
    inverse.invertOrthonormal(object->getTransform());
    local = orn2::transformPoint(world, inverse);
}

bool VDEnvironment::getSoldierBonePoint(Vec3& world, Vec3& local, AIObject* target, int32_t bone) {
    orn2::animationTools::Skeleton* skeleton = target ? orn2::world::soldierSkeletonOf(target->getOwner()) : nullptr;
    // On failure both outputs keep what the caller had in them.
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
    // Clamped for the same rounding as in getRandomSurfacePoint: of 20 bones a draw of 1.0 would
    // name bone 20, which becomes 19. The choice is handed back, so the caller can ask
    // getSoldierBonePoint for the same bone later.
    bone = std::clamp(drawn, 0, count - 1);
    return getSoldierBonePoint(world, local, target, bone);
}

void VDEnvironment::getObjectsBelow(std::vector<uint32_t>& out, const Vec3& position, float radius, int32_t side,
                                    bool units, InformationFilter* filter) {
    if (!aiHandleTable) return;
    for (AIObject* object : AIObject::getLiving()) {
        // units selects one kind or the other, objects with a unit or objects without, not both at
        // once.
        if (isDisabled(*object) || object->getId() != side || (object->getUnit() != nullptr) != units) continue;
        const Vec3 at = object->getPosition();
        // Height and distance are judged apart: the object may lie at any depth at or under the
        // position, and the radius applies on the ground plane only.
        if (at.y > position.y || distanceSquaredXZ(at, position) > radius * radius) continue;
        const uint32_t handle = object->getInformationHandle(side);
        Information* information = aiHandleTable->resolve(handle);
        if (!information || (filter && !filter->accept(*information))) continue;
        out.push_back(handle);
    }
}

void VDEnvironment::findCoverCandidates(Bot* bot, std::vector<uint32_t>& out, const Vec3&) {
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    AIObjectMobile* mobile = own ? own->getObject()->getMobile() : nullptr;
    if (!mobile) return;
    const int32_t side = static_cast<int32_t>(bot->getSide());
    // The search is centred on the bot's own position, with a radius from the template of the
    // mobile it controls.
    const float radius = mobile->getTemplate().m_coverSearchRadius;
    const Vec3 at = own->getPosition();
    CoverPredicate cover(side);
    // Side 0 has grids of its own, read before those of the bot's side. For side 2 the order is 0
    // units, 0 others, 2 units, 2 others. A bot of side 0 stops after the first round, or each
    // entry would be listed twice.
    for (const int32_t gridSide : {0, side}) {
        for (const bool units : {true, false})
            if (IAIInformationGrid* grid = getInformationGrid(gridSide, units))
                grid->collect(at.x, at.z, radius, out, &cover);
        if (side == 0) break;
    }
}

namespace vdenvironment {
namespace {

constexpr float c_candidateReach = 50.0f;
constexpr float c_enemyReachAir = 600.0f;
constexpr float c_enemyReachGround = 75.0f;
constexpr float c_friendReach = 40.0f;

// Unit informations near a point on the ground plane, within the reach plus their object's radius.
class NearVehiclePredicate final : public InformationFilter {
public:
    NearVehiclePredicate(const Vec3& at, const Information* own) : m_at(at), m_own(own) {}
    bool accept(Information& information) override {
        if (&information == m_own || !information.getUnit()) return false;
        const Vec3 p = information.getPosition();
        const float dx = p.x - m_at.x, dz = p.z - m_at.z;
        // A large object counts from its edge rather than its centre. With radius 5 the reach is
        // 55, so one 54 away passes (2916 < 3025) and one at exactly 55 does not.
        const float reach = c_candidateReach + information.getObject()->getRadius();
        return dx * dx + dz * dz < reach * reach;
    }

private:
    Vec3 m_at;
    const Information* m_own;
};

// Inside the placed volume, and what the caller's predicate accepts.
class VolumePredicate final : public InformationFilter {
public:
    VolumePredicate(const orn2::Frustum& volume, InformationFilter* next) : m_volume(volume), m_next(next) {}
    bool accept(Information& information) override {
        // The volume is tested before the caller's predicate, which therefore sees only entries
        // that touch it.
        if (!m_volume.acceptsSphere(information.getPosition(), information.getObject()->getRadius())) return false;
        return !m_next || m_next->accept(information);
    }

private:
    const orn2::Frustum& m_volume;
    InformationFilter* m_next;
};

// Units of another side whose vehicle is taken.
class InfoEnemyPredicate final : public InformationFilter {
public:
    explicit InfoEnemyPredicate(int32_t side) : m_side(side) {}
    bool accept(Information& information) override {
        // The handle asked for is the one m_side holds for the object, whichever side's
        // information is being tested. Any side but m_side counts as enemy here, side 0 included,
        // as long as the vehicle is taken.
        return information.getUnit() && information.getSide() != m_side &&
               isVehicleTakenByHandle(information.getObject()->getInformationHandle(m_side), m_side);
    }

private:
    int32_t m_side;
};

// Units of the side.
class InfoSideUnitPredicate final : public InformationFilter {
public:
    explicit InfoSideUnitPredicate(int32_t side) : m_side(side) {}
    bool accept(Information& information) override { return information.getUnit() && information.getSide() == m_side; }

private:
    int32_t m_side;
};

}  // namespace
}  // namespace vdenvironment

float VDEnvironment::findVehicleCandidates(std::vector<uint32_t>& out, const Vec3& position, Bot* bot) {
    // Cleared before the checks, so a bot without information leaves an empty list and the answer
    // 0 rather than old results.
    out.clear();
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!own) return 0.0f;
    const int32_t side = static_cast<int32_t>(bot->getSide());
    vdenvironment::NearVehiclePredicate near(position, own);
    // The square meets every entry's own square within the reach; the predicate measures the distance.
    const float reach = vdenvironment::c_candidateReach;
    const orn2::Vec2 low(position.x - reach, position.z - reach), high(position.x + reach, position.z + reach);
    for (const int32_t gridSide : {0, side}) {
        if (IAIInformationGrid* grid = getInformationGrid(gridSide, true)) grid->getObjectsInRectangle(low, high, out, &near);
        if (side == 0) break;
    }
    return vdenvironment::c_candidateReach;
}

void VDEnvironment::findInVolume(std::vector<uint32_t>& out, const orn2::Frustum& volume, int32_t side, bool units,
                                 InformationFilter* predicate) {
    // Builds the rectangle on the ground plane that encloses all corners of the volume; the y of a
    // Vec2 holds the world's z. It starts from the first corner, not from zero, which would
    // stretch it to the origin. The rectangle only narrows the grid search, and VolumePredicate
    // then tests the volume itself.
    orn2::Vec2 low(volume.m_worldCorners[0].x, volume.m_worldCorners[0].z);
    orn2::Vec2 high = low;
    for (const Vec3& corner : volume.m_worldCorners) {
        low = orn2::Vec2(std::min(low.x, corner.x), std::min(low.y, corner.z));
        high = orn2::Vec2(std::max(high.x, corner.x), std::max(high.y, corner.z));
    }
    vdenvironment::VolumePredicate inside(volume, predicate);
    for (const int32_t gridSide : {0, side}) {
        if (IAIInformationGrid* grid = getInformationGrid(gridSide, units)) grid->getObjectsInRectangle(low, high, out, &inside);
        if (side == 0) break;
    }
}

namespace {

// The side's own estimate (strength or presence per type) as the change scoring reads it.
CombatStrengths sideEstimate(Bot* bot, float* (ISAI::*estimate)()) {
    // Starts as all zeros, which is the answer when there is no bot, no AI main object or no SAI
    // for the side.
    CombatStrengths out{};
    const AIMain* main = AIMain::getInstance();
    SAI* sai = main && bot ? main->getSAI(static_cast<int32_t>(bot->getSide())) : nullptr;
    if (!sai) return out;
    const float* values = (sai->*estimate)();
    // The estimate must point to at least as many floats as CombatStrengths holds.
    std::copy(values, values + out.size(), out.begin());
    return out;
}

}  // namespace

CombatStrengths VDEnvironment::getEnemyStrengths(Bot* bot) { return sideEstimate(bot, &ISAI::getEnemyStrength); }

CombatStrengths VDEnvironment::getEnemyPresence(Bot* bot) { return sideEstimate(bot, &ISAI::getEnemyClassCount); }

void VDEnvironment::getNearbyEnemyInformation(std::vector<uint32_t>& out, Bot* bot, float radius) {
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!own) return;
    const int32_t side = static_cast<int32_t>(bot->getSide());
    // Written as a negation so that zero, a negative radius and NaN all take the default: 600 for
    // a bot in an aircraft, 75 for any other.
    if (!(radius > 0.0f))
        radius = own->hasType(ITAir) ? vdenvironment::c_enemyReachAir : vdenvironment::c_enemyReachGround;
    const Vec3 at = own->getPosition();
    vdenvironment::InfoEnemyPredicate enemy(side);
    for (const int32_t gridSide : {0, side}) {
        if (IAIInformationGrid* grid = getInformationGrid(gridSide, true)) grid->collect(at.x, at.z, radius, out, &enemy);
        if (side == 0) break;
    }
}

void VDEnvironment::getNearbyFriendlyUnits(std::vector<uint32_t>& out, const Vec3& position, Bot* bot) {
    out.clear();
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!own) return;
    const int32_t side = static_cast<int32_t>(bot->getSide());
    vdenvironment::InfoSideUnitPredicate friendly(side);
    for (const int32_t gridSide : {0, side}) {
        // The circle lies round the given position, not round the bot, whose information is needed
        // only to exist. The filter does not leave out the bot's own unit.
        if (IAIInformationGrid* grid = getInformationGrid(gridSide, true))
            grid->collect(position.x, position.z, vdenvironment::c_friendReach, out, &friendly);
        if (side == 0) break;
    }
}

int32_t VDEnvironment::findControlPoint(const orn2::Vec2& corner, const orn2::Vec2& centre) const {
    if (!orn2::world::objectManager) return -1;
    const auto& points = orn2::world::objectManager->getControlPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        // Empty slots are skipped but still counted, because the index returned must be the one
        // getControlPointTeam takes.
        if (!points[i]) continue;
        const orn2::Vec3& at = points[i]->getPosition();
        if (cornerRectangleHolds(corner, centre, {at.x, at.z})) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t VDEnvironment::getControlPointTeam(int32_t index) const {
    // A negative index is refused before the cast to size_t, which would turn it into a huge
    // number.
    if (!orn2::world::objectManager || index < 0) return -1;
    const auto& points = orn2::world::objectManager->getControlPoints();
    if (static_cast<size_t>(index) >= points.size() || !points[static_cast<size_t>(index)]) return -1;
    auto* point = orn2::queryAs<orn2::world::IControlPoint>(points[static_cast<size_t>(index)],
                                                            orn2::world::IID_IControlPoint);
    return point ? point->getTeam() : -1;
}

int32_t VDEnvironment::getTickets(int32_t side) const {
    // Only the two teams keep a score.
    if (!orn2::world::scoreManager || (side != 1 && side != 2)) return 0;
    return orn2::world::scoreManager->getTeamScore(side).tickets;
}

int32_t VDEnvironment::getNumberOfControlPoints(int32_t side) const {
    if (!orn2::world::objectManager) return 0;
    const auto& points = orn2::world::objectManager->getControlPoints();
    int32_t held = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (getControlPointTeam(static_cast<int32_t>(i)) == side) ++held;
    return held;
}

void VDEnvironment::getInformationInRectangle(std::vector<uint32_t>& out, const orn2::Vec2& corner,
                                              const orn2::Vec2& centre, int32_t side) {
    if (!aiHandleTable) return;
    m_inRectangle.clear();
    // While a StillObjects lives, the first query takes a snapshot and later ones reuse it, so
    // primary objects must not move or vanish in that time. Otherwise each query walks the living
    // objects afresh.
    if (m_stillObjects > 0) {
        if (!m_snapshot.isTaken()) m_snapshot.take();
        m_snapshot.collectInRectangle(corner, centre, m_inRectangle);
    } else {
        for (AIObject* object : AIObject::getLiving()) {
            if (!PrimaryObjectSnapshot::counts(*object)) continue;
            const Vec3 at = object->getPosition();
            if (cornerRectangleHolds(corner, centre, {at.x, at.z})) m_inRectangle.push_back(object);
        }
    }
    // Asked in the walk's order: a side's information is made on the first question about it.
    for (AIObject* object : m_inRectangle) {
        const uint32_t handle = object->getInformationHandle(side);
        if (aiHandleTable->resolve(handle)) out.push_back(handle);
    }
}

VDEnvironment::StillObjects::StillObjects(VDEnvironment* environment) : m_environment(environment) {
    if (m_environment) ++m_environment->m_stillObjects;
}

VDEnvironment::StillObjects::~StillObjects() {
    // The scopes are counted so that they can nest: with two alive the count goes from 2 to 1 and
    // the snapshot stays, and the last one to end drops it.
    if (m_environment && --m_environment->m_stillObjects == 0) m_environment->m_snapshot.drop();
}

void VDEnvironment::collectInformationInRadius(std::vector<uint32_t>& out, const Vec3& position, float radius,
                                               int32_t side, InformationFilter& filter) const {
    if (!aiHandleTable) return;
    for (AIObject* object : AIObject::getLiving()) {
        if (isDisabled(*object) || !object->isPrimary()) continue;
        // The negated comparison also turns away an object whose distance is NaN.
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
    // The lowest float rather than 0, so without a terrain an ordinary point below height 0 does
    // not pass for being under water.
    return orn2::geom::terrain ? orn2::geom::terrain->getWaterHeight(x, z) : -std::numeric_limits<float>::max();
}

namespace vdenvironment {
namespace {

// Without a terrain there is no water either, and the ground lies at 0.
inline float heightAboveGroundOrWater(orn2::geom::ITerrain* ground, const Vec3& point) {
    if (!ground) return point.y;
    // The nearer surface decides. A point 10 above the water and 25 above the bed answers 10; on
    // dry land, where the water level is below the ground, the ground's distance is the smaller.
    return std::min(point.y - ground->getWaterHeight(point.x, point.z), ground->getHeightAbove(point));
}

}  // namespace
}  // namespace vdenvironment

float VDEnvironment::getHeightAboveGroundOrWater(const Vec3& point) const {
    return vdenvironment::heightAboveGroundOrWater(orn2::geom::terrain, point);
}

float VDEnvironment::getLeastHeightAlong(const Vec3& start, const Vec3& segment) const {
    orn2::geom::ITerrain* ground = orn2::geom::terrain;
    float least = vdenvironment::heightAboveGroundOrWater(ground, start);
    // segment is a displacement, not an end point. With the start that makes eleven samples, the
    // last at the far end; a segment of 200 is read every 20 units, and what rises between two
    // samples is not seen.
    for (int i = 1; i <= 10; ++i)
        least = std::min(least, vdenvironment::heightAboveGroundOrWater(
                                    ground, orn2::add(start, orn2::scale(segment, 0.1f * float(i)))));
    return least;
}

int32_t VDEnvironment::getMaterial(float x, float z) const {
    return orn2::geom::terrain ? orn2::geom::terrain->getMaterial(x, z) : 0;
}

float VDEnvironment::getHeightAndNormal(float x, float z, Vec3* normal) const {
    // Set up beforehand, so without a terrain the caller gets height 0 and a normal pointing
    // straight up.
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
    // An attacker on no vehicle gives the world origin as the source of the hit.
    const Vec3 origin = from ? orn2::world::worldPositionOf(from) : Vec3();
    road->damageObject(owner, amount, player->getId(), orn2::world::teamOf(player), -1, origin, -1, false, true);
    // True says that the damage was handed to the game, not how much the target lost.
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
    // A group kept for humans is refused because the question is asked for the AI. A group number
    // of 0 or less finds nothing and is refused as well.
    if (!found || found->getTeam() != side || found->onlyForHuman) return false;
    return found->canSpawn(true);
}

Vec3 VDEnvironment::getSpawnGroupPosition(int32_t group) {
    VDSpawnPointManager* spawns = VDSpawnPointManager::instance();
    SpawnGroup* found = spawns && group >= 0 ? spawns->findGroup(static_cast<uint32_t>(group)) : nullptr;
    // An unknown group answers the origin, which a caller cannot tell from a group that really
    // stands there.
    return found ? found->getPosition() : Vec3();
}

}  // namespace kesk::vd::ai
