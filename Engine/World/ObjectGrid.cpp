// The object grid of the object manager: grid maps, culler entries and the spatial queries.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/QuadTreeCuller.h"

namespace kesk::orn2::world {

namespace {

// Keeps root objects in maps by id, split by whether they collide, and mirrors them into static
// and dynamic cullers that answer the spatial queries. Adding an object fills the maps only;
// updateCullers later gives it a culler entry, and the queries find it through that entry. View
// and radius queries widen the cullers' answer with parts below the roots, while segment queries
// refine it with sphere and collider tests. The segment queries share one member hit list and the
// view queries two static lists, so none of them may be started again from inside itself.
constexpr float c_minCellSize = 32.0f;
constexpr uint32_t c_lodObjectClassId = 38055;
constexpr uint32_t c_playerControlObjectClassId = 50370;
constexpr float c_pi = 3.14159265f;


bool acceptsAll(ObjectPredicator* p, IObject* object) { return !p || p->accept(object); }
// A predicator that asks for the root flag is after the grid's own entries, so the walk through
// their parts is spared. A null predicator gives false, which means parts are walked and callers
// may use the pointer freely once this is true.
bool skipsParts(ObjectPredicator* p) { return p && (p->getFlags() & root); }

geom::IVectorCollider* colliderOf(IBase* shape) {
    return queryAs<geom::IVectorCollider>(shape, geom::IID_IVectorCollider);
}

// Contact and normal are written on a hit only, so a caller's values survive a miss. The
// collider's other results are dropped.
bool collide(geom::IVectorCollider* collider, IObject* object, const Vec3& start, const Vec3& movement,
             Vec3* contact = nullptr, Vec3* normal = nullptr) {
    Vec3 n;
    Vec3 c;
    float d = 0.0f;
    float distance = 0.0f;
    float second = 0.0f;
    const bool hit = collider->collide(false, object->getTransform(), start, movement, n, c, d, distance, second,
                                       nullptr);
    if (hit && contact) *contact = c;
    if (hit && normal) *normal = n;
    return hit;
}

// The piece of the segment inside the object's bounding sphere, as distances t0 < t1 along dir; false for none.
bool clipToSphere(const Vec3& start, const Vec3& dir, float length, const Vec3& centre, float radius, float& t0,
                  float& t1) {
    // Solves the quadratic for a ray meeting a sphere with its leading factor taken as 1, so dir
    // must have unit length. With the centre 10 ahead and a radius of 2, b is -20 and disc is 400
    // - 4 * 96 = 16, which gives t0 = 8 and t1 = 12.
    const Vec3 w = sub(start, centre);
    const float b = 2.0f * dot(w, dir);
    const float disc = b * b - 4.0f * (dot(w, w) - radius * radius);
    // A line that merely touches the sphere counts as a miss, and the negated test also turns away
    // a disc that is not a number.
    if (!(disc > 0.0f)) return false;
    const float root2 = std::sqrt(disc);
    t1 = (root2 - b) * 0.5f;
    t0 = (-b - root2) * 0.5f;
    // Refuses a sphere wholly behind the start or wholly past the end. A start inside the sphere
    // has a negative t0, which the clamp below turns into 0.
    if (!(t1 > 0.0f) || !(t0 < length)) return false;
    t0 = std::max(t0, 0.0f);
    t1 = std::min(t1, length);
    return t0 != t1;
}

// Every object below the parent, at any depth, that carries all the bits of the mask.
void appendMaskedParts(IObject* parent, uint32_t mask, ObjectVector& out) {
    // A part that lacks the bits is still descended into, since a match may sit below it. A mask
    // of 0 takes every part.
    for (IObject* part = parent->getFirstChild(); part; part = part->m_nextSibling) {
        if ((part->m_flags & mask) == mask) out.push_back(part);
        appendMaskedParts(part, mask, out);
    }
}

// Both lists live for the run of the program so a view query allocates only when they grow.
ObjectVector& viewInsideList() {
    static ObjectVector list;
    return list;
}
ObjectVector& viewPartialList() {
    static ObjectVector list;
    return list;
}

// Samples the ground's shadow once per geometry, at the object's position, then does the same for
// every part below it.
void applyTerrainSampling(IObject* object, geom::ITerrain& ground) {
    if (auto* sampled = static_cast<geom::IGeometry*>(object->m_geometry)) {
        const Vec3& low = sampled->getBoundingBox().min;
        const Vec3& high = sampled->getBoundingBox().max;
        const Vec3& box = ground.getShadowStaticObjectsCullBox();
        // One sample stands for the whole object, so it is used only when the box fits the
        // ground's cull box on all three axes. A larger object gets 255 instead.
        const bool fits = high.x - low.x <= box.x && high.y - low.y <= box.y && high.z - low.z <= box.z;
        sampled->setShadowValue(fits ? ground.getShadowValue(worldPositionOf(object)) : 255.0f, -1.0f);
    }
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling)
        applyTerrainSampling(child, ground);
}

// Nearest first, equal distances in the order the cullers gave them. A few hits (the usual count) are sorted in
// place: the library's stable sort takes a heap buffer at every call, which the point sweeps of every projectile
// would pay each tick.
void sortSegmentHitsByDistance(std::vector<std::pair<float, IObject*>>& hits) {
    constexpr size_t c_sortedInPlace = 32;
    const auto nearer = [](const std::pair<float, IObject*>& a, const std::pair<float, IObject*>& b) {
        return a.first < b.first;
    };
    if (hits.size() > c_sortedInPlace) {
        std::stable_sort(hits.begin(), hits.end(), nearer);
        return;
    }
    // Only a strictly nearer hit moves forward, so equal distances keep their order just as in the
    // stable sort above. At the limit of 32 hits this costs at most 496 swaps.
    for (size_t i = 1; i < hits.size(); ++i)
        for (size_t j = i; j > 0 && nearer(hits[j], hits[j - 1]); --j) std::swap(hits[j], hits[j - 1]);
}

}  // namespace

// Checks the corners and then sets up the two dynamic cullers; the static ones are left alone. The
// y of each corner is the world's z. Every refusal comes before the first init call, so a refused
// grid leaves both cullers as they were.
void ObjectManager::initGrid(const Vec2& min, const Vec2& max, int, const Vec3&) {
    const Vec3 size(max.x - min.x, 0.0f, max.y - min.y);
    // This has to come first: a size that is not a number would slip through the negative test and
    // end in the fatal log of the square test.
    if (!std::isfinite(size.x) || !std::isfinite(size.z) || !std::isfinite(min.x) || !std::isfinite(min.y)) {
        VD_LOG(c_DTWarning) << "initGrid: the grid corners are not finite numbers";
        return;
    }
    if (size.x < 0.0f || size.z < 0.0f) {
        VD_LOG(c_DTWarning) << "initGrid: the grid's maximum corner lies below its minimum";
        return;
    }
    if (size.x != size.z) {
        VD_LOG_FATAL << "grid not sqr";
        return;
    }
    const Vec3 centre(min.x + 0.5f * size.x, 0.0f, min.y + 0.5f * size.z);
    const float diagonal = std::sqrt(size.x * size.x + size.z * size.z);
    // Half the side, capped at 1000, plus half the diagonal. A side of 1000 gives 500 + 707.1 =
    // 1207.1; a side of 2048 meets the cap and gives 1000 + 1448.2 = 2448.2.
    const float extent = std::min(0.5f * size.x, 1000.0f) + 0.5f * diagonal;
    if (!QuadTreeCuller::fitsMemoryCap(extent, c_minCellSize)) {
        VD_LOG(c_DTWarning) << "initGrid: a grid of size " << size.x << " would take more memory than allowed";
        return;
    }
    for (ICuller* culler : {m_dynamicCuller, m_noCollisionDynamicCuller})
        if (culler) culler->init(centre, 0.25f * size.x, c_minCellSize, extent);
}

// Puts a root object into the map for its kind, and one with its own physics node into the movable
// map as well, which updateCullers goes through at each run. No culler entry is made here. The
// collision flag picks the map here and again in removeFromGrid, so it must not change in between.
void ObjectManager::addToGrid(IObject* object) {
    if (!object) return;
    if (!(object->m_flags & root)) {
        const std::string templateName = object->m_template ? object->m_template->getName() : std::string();
        VD_LOG_FATAL << "Tried to add a non root parent object to the grid: " << templateName;
        return;
    }
    const bool colliding = object->m_flags & hasCollision;
    insertById(colliding ? m_collidingGrid : m_nonCollidingGrid, object);
    if (object->m_flags & ownPhysicsNode) insertById(colliding ? m_collidingMovable : m_nonCollidingMovable, object);
}

void ObjectManager::removeFromGrid(IObject* object) {
    if (!object) return;
    // Done while the object's flags still tell which culler holds its entry.
    removeFromCuller(object);
    const bool colliding = object->m_flags & hasCollision;
    eraseById(colliding ? m_collidingGrid : m_nonCollidingGrid, object);
    // Whether or not it still has its own physics node: one that lost it must not be left behind, to be read
    // after it is gone.
    eraseById(colliding ? m_collidingMovable : m_nonCollidingMovable, object);
}

// The flags stand for where the entry lies, so neither the collision flag nor inDynamicCuller may
// change while the object holds a handle; otherwise the handle would be given to a culler that did
// not issue it.
ICuller* ObjectManager::cullerOf(const IObject* object) const {
    const bool colliding = object->m_flags & hasCollision;
    if (object->m_flags & inDynamicCuller) return colliding ? m_dynamicCuller : m_noCollisionDynamicCuller;
    return colliding ? m_staticCuller : m_noCollisionCuller;
}

// Makes the object's first entry. It is static only if the static culler has not been built yet
// and the object has no physics node of its own; whatever arrives after the build goes to a
// dynamic culler, even if it never moves.
void ObjectManager::insertIntoCuller(IObject* object) {
    const bool isStatic = !m_staticCullerBuilt && !(object->m_flags & ownPhysicsNode);
    if (isStatic) {
        object->setFlags(0, inDynamicCuller);
        // A scaled mesh's radius is measured again before the entry is made.
        auto* scale = queryAs<geom::IScaleable>(object->m_geometry, geom::IID_IScaleable);
        if (scale && !(scale->getScale() == Vec3(1.0f, 1.0f, 1.0f))) object->setFlags(radiusDirty, 0);
    } else {
        object->setFlags(inDynamicCuller, 0);
    }
    // Must follow the flag changes above, because cullerOf reads inDynamicCuller. Without a culler
    // the handle stays 0, which reads as not inserted, so a later pass tries again.
    ICuller* culler = cullerOf(object);
    object->m_cullerHandle = culler ? culler->insert(worldPositionOf(object), object->getRadius(), object) : 0;
}

void ObjectManager::moveInCuller(IObject* object) {
    ICuller* culler = cullerOf(object);
    if (!culler) return;
    // A move may hand back a new handle, which replaces the old one; c_notMoved means the old one
    // still holds.
    const uintptr_t handle = culler->move(object->m_cullerHandle, worldPositionOf(object), object->getRadius());
    if (handle != QuadTreeCuller::c_notMoved) object->m_cullerHandle = handle;
}

// A handle of 0 makes this do nothing, so it can be called again for an object already taken out.
// The culler is looked up before inDynamicCuller is cleared, since afterwards the static one would
// be chosen.
void ObjectManager::removeFromCuller(IObject* object) {
    if (!object->m_cullerHandle) return;
    if (ICuller* culler = cullerOf(object)) culler->remove(object->m_cullerHandle);
    if (object->m_flags & inDynamicCuller) object->setFlags(0, inDynamicCuller);
    object->m_cullerHandle = 0;
}

void ObjectManager::moveOrInsert(IObject* object) {
    if (object->m_cullerHandle)
        moveInCuller(object);
    else
        insertIntoCuller(object);
}

// Brings the entries of one movable map up to date. Disabled objects and those that are no longer
// roots lose their entry; the others are moved or inserted when visible, moved or resized, and
// otherwise keep the entry they have. The flags are read here but not cleared.
void ObjectManager::syncMovable(ObjectMap& movable) {
    for (const auto& [id, object] : movable) {
        if ((object->m_flags & disabled) || !(object->m_flags & root)) {
            removeFromCuller(object);
        } else if (object->m_flags & (visible | moved | radiusChanged)) {
            moveOrInsert(object);
        }
    }
}

// Works through the queue first, then closes the static culler, then handles the movable maps. The
// order matters on the first run: objects queued before the build are the ones that can still
// become static entries.
void ObjectManager::updateCullers() {
    // By index: what the AI is told may queue further objects, which this pass then takes too.
    for (size_t i = 0; i < m_cullerUpdateQueue.size(); ++i) {
        IObject* object = m_cullerUpdateQueue[i];
        if (!object) continue;
        const uint32_t f = object->m_flags;
        if (!(f & inGrid) || !(f & root) || (f & disabled)) {
            removeFromCuller(object);
            continue;
        }
        // Already in a culler and neither moved nor resized, so the entry is still right.
        if (object->m_cullerHandle && !(f & (moved | radiusChanged))) continue;
        // Cleared before the AI is told, so that flags set during that call are not wiped.
        object->setFlags(0, moved | radiusChanged);
        moveOrInsert(object);
        if (object->m_aiObject && aiMain) aiMain->objectMoved(object->m_aiObject);
    }
    if (!m_staticCullerBuilt) {
        // Set even when there is no static culler, because insertIntoCuller reads it to send
        // everything later to the dynamic cullers.
        m_staticCullerBuilt = true;
        if (m_staticCuller) m_staticCuller->build();
    }
    // Clearing the table sweeps all its buckets, as many as the most objects ever queued at once (a level's
    // load queues them all): with a few queued, their own entries are dropped instead, and with none nothing is.
    if (m_cullerUpdateQueue.size() * 4 < m_queuedAt.bucket_count())
        for (IObject* object : m_cullerUpdateQueue)
            if (object) m_queuedAt.erase(object);
    // With 1000 buckets, up to 249 queued entries are erased one by one above and the table is
    // already empty here; from 250 on this clears it in one go.
    if (!m_queuedAt.empty()) m_queuedAt.clear();
    m_cullerUpdateQueue.clear();
    syncMovable(m_collidingMovable);
    // Uses the same conditions as syncMovable and runs after it, so the AI hears of an object once
    // its entry is current. Movable objects without collision are not reported.
    if (aiMain)
        for (const auto& [id, object] : m_collidingMovable) {
            const uint32_t f = object->m_flags;
            if (!(f & disabled) && (f & root) && (f & (visible | moved | radiusChanged)) && object->m_aiObject)
                aiMain->objectMoved(object->m_aiObject);
        }
    syncMovable(m_nonCollidingMovable);
}

// Renews the shadow values of root objects without their own physics node. Where an object of the
// lod class is found below the root, only that object's children are sampled, with their parts;
// otherwise the root and everything below it are.
void ObjectManager::refreshTerrainSampling() {
    geom::ITerrain* ground = geom::terrain;
    if (!ground) return;
    for (const auto& [id, object] : m_allObjects) {
        if (!(object->m_flags & root) || (object->m_flags & ownPhysicsNode)) continue;
        IObject* lod = findDescendantByClassId(object->getFirstChild(), c_lodObjectClassId, c_playerControlObjectClassId);
        if (!lod) {
            applyTerrainSampling(object, *ground);
            continue;
        }
        for (IObject* level = lod->getFirstChild(); level; level = level->m_nextSibling)
            applyTerrainSampling(level, *ground);
    }
}

// Parts are walked below the object only, not along its own siblings.
void ObjectManager::appendParts(IObject* parent, ObjectVector& out, ObjectPredicator* p) {
    // A disabled part hides its whole subtree, while a part the predicator refuses is only left
    // out itself and its own parts are still tried.
    for (IObject* part = parent->getFirstChild(); part; part = part->m_nextSibling) {
        if (part->m_flags & disabled) continue;
        if (acceptsAll(p, part)) out.push_back(part);
        appendParts(part, out, p);
    }
}

void ObjectManager::getObjectsInRadius(const Vec3& centre, float radius, ObjectVector& out, ObjectPredicator* p) {
    out.clear();
    if (m_staticCuller) m_staticCuller->querySphere(centre, radius, out, p);
    if (m_dynamicCuller) m_dynamicCuller->querySphere(centre, radius, out, p);
    if (skipsParts(p)) return;
    // Fixed before the loop because appendParts adds to the same vector; a part it added must not
    // be walked again as if it were a root. Indexing also stays valid when the vector grows.
    const size_t found = out.size();
    for (size_t i = 0; i < found; ++i)
        if (out[i]->m_flags & queryParts) appendParts(out[i], out, p);
}

// The bin tree has no stamps, so a second sphere would report its objects again.
void ObjectManager::getObjectsInSpheres(const Vec3&, float, ObjectVector& out, ObjectPredicator*) {
    out.clear();
    VD_LOG_FATAL << "getObjectsInSpheres is not supported: the static culler cannot share a query stamp";
}

void ObjectManager::newQueryStamp() {
    if (m_dynamicCuller) m_dynamicCuller->newQueryStamp();
}

void ObjectManager::getCollidingObjectsInView(const Frustum& view, ObjectVector& out, ObjectPredicator* p,
                                              bool testSpheres) {
    getObjectsInView(m_staticCuller, m_dynamicCuller, view, out, p, testSpheres);
}

void ObjectManager::getNonCollidingObjectsInView(const Frustum& view, ObjectVector& out, ObjectPredicator* p,
                                                 bool testSpheres) {
    getObjectsInView(m_noCollisionCuller, m_noCollisionDynamicCuller, view, out, p, testSpheres);
}

// The cullers sort their objects into those inside the view and those on its border, and the
// border ones can be tested again by bounding sphere. What remains is cut by distance and size,
// and parts of kept objects are added without a test of their own against view or distance.
void ObjectManager::getObjectsInView(ICuller* first, ICuller* second, const Frustum& view, ObjectVector& out,
                                     ObjectPredicator* p, bool testSpheres) {
    ObjectVector& inside = viewInsideList();
    ObjectVector& partial = viewPartialList();
    inside.clear();
    partial.clear();
    for (ICuller* culler : {first, second})
        if (culler) culler->queryView(view, inside, partial, p);
    m_viewPartialCount += partial.size();
    for (IObject* object : partial)
        if (!testSpheres || view.acceptsSphere(worldPositionOf(object), object->getRadius())) inside.push_back(object);
    out.clear();
    // A query for roots alone ends here, before any cut by distance or size.
    if (skipsParts(p)) {
        out = inside;
        m_viewReturnedCount += out.size();
        return;
    }
    const RenderView* current = renderView;
    const float viewDistance = current ? current->getViewDistance() : RenderView::c_defaultViewDistance;
    const float fov = current ? current->getFov() : RenderView::c_defaultFov;
    const float half = std::clamp(0.5f * fov, -1000.0f, 1000.0f);
    // How far away an object of a given size still covers enough of the screen to be drawn.
    const float k = 160.0f * std::cos(half) / (std::tan(half) * std::sin(half));
    const Vec3 eye = view.eyePosition();
    for (IObject* object : inside) {
        const float d2 = distanceSquared(eye, worldPositionOf(object));
        IObjectTemplate* objectTemplate = object->m_template;
        bool seen;
        // The class id is compared first, so the dynamic cast runs for effect templates only.
        const auto* effect = objectTemplate && objectTemplate->getClassId() == fx::CID_EffectBundleTemplate
                                 ? dynamic_cast<const fx::IEffectBundleTemplate*>(objectTemplate)
                                 : nullptr;
        if (effect) {
            // Effects have their own reach; neither their radius nor the view distance counts.
            const float reach = effect->getVisibleDistance();
            seen = d2 < reach * reach;
        } else {
            const float v = object->getRadius() * (objectTemplate ? objectTemplate->getCullRadiusScale() : 1.0f);
            const float far = v + viewDistance;
            // The view distance is measured to the object's edge, hence the added v. Anything
            // nearer than 100 units passes the size test however small it is.
            seen = d2 <= far * far && (d2 < k * c_pi * v * v || d2 < 10000.0f);
        }
        if (!seen) continue;
        out.push_back(object);
        if (object->m_flags & queryParts) appendParts(object, out, p);
    }
    m_viewReturnedCount += out.size();
}

// Refills the shared hit list from the colliding cullers, in no order by distance; a caller that
// needs the nearest first must sort it.
void ObjectManager::querySegmentHits(const Vec3& start, const Vec3& movement) {
    m_segmentHits.clear();
    if (m_staticCuller) m_staticCuller->querySegment(start, movement, m_segmentHits);
    if (m_dynamicCuller) m_dynamicCuller->querySegment(start, movement, m_segmentHits);
}

// Without precise, returns every accepted object with a geometry, nearest first by the cullers'
// distance. With precise, returns at most one: the first in that order whose collider the segment
// meets. Contact points are not compared, which getNearestHit does.
void ObjectManager::getObjectsAlongSegment(const Vec3& start, const Vec3& movement, ObjectVector& out,
                                           ObjectPredicator* p, bool precise) {
    querySegmentHits(start, movement);
    sortSegmentHitsByDistance(m_segmentHits);
    out.clear();
    out.reserve(m_segmentHits.size());
    for (const auto& [key, object] : m_segmentHits) {
        geom::IGeometry* geometry = getGeometry(object, nullptr);
        if (!acceptsAll(p, object) || !geometry) continue;
        if (!precise) {
            out.push_back(object);
            continue;
        }
        geom::IVectorCollider* collider = colliderOf(geometry);
        if (collider && collide(collider, object, start, movement)) {
            out.push_back(object);
            break;
        }
    }
    m_segmentHits.clear();
}

// Finds the accepted object whose contact point lies nearest to the start. A predicator is
// required, as its flags also choose which parts become candidates. Contact and normal are written
// only on success.
bool ObjectManager::getNearestHit(IObject** outObject, Vec3* outContact, Vec3* outNormal, void*, const Vec3& start,
                                  const Vec3& movement, ObjectPredicator* p) {
    if (!p) return false;
    const float length = std::sqrt(dot(movement, movement));
    if (length == 0.0f) return false;
    const Vec3 dir = scale(movement, 1.0f / length);
    querySegmentHits(start, movement);
    sortSegmentHitsByDistance(m_segmentHits);
    if (m_segmentHits.empty()) return false;
    // From here on a failed search leaves null in outObject; the earlier returns leave it
    // untouched.
    if (outObject) *outObject = nullptr;
    ObjectVector& candidates = getScratchVector();
    const uint32_t mask = p->getFlags();
    for (const auto& [key, object] : m_segmentHits) {
        candidates.push_back(object);
        if (mask & root) continue;
        appendMaskedParts(object, mask, candidates);
    }
    m_segmentHits.clear();
    IObject* best = nullptr;
    Vec3 bestContact;
    Vec3 bestNormal;
    float best2 = 0.0f;
    for (IObject* candidate : candidates) {
        if (!p->accept(candidate)) continue;
        geom::IVectorCollider* collider = colliderOf(getGeometry(candidate, nullptr));
        if (!collider) continue;
        const Vec3 centre = worldPositionOf(candidate);
        const float radius = candidate->getRadius();
        if (best && !(distanceSquared(start, centre) - radius * radius < best2)) continue;
        float t0 = 0.0f;
        float t1 = 0.0f;
        if (!clipToSphere(start, dir, length, centre, radius, t0, t1)) continue;
        const float piece = t1 - t0;
        // Cuts the piece inside the sphere into steps shorter than 2 units. A piece of 7.3 gives 7
        // / 2 + 1 = 4 steps of 1.825, and one of 1.5 stays whole.
        const int steps = static_cast<int>(std::floor(piece)) / 2 + 1;
        const Vec3 step = scale(dir, piece / static_cast<float>(steps));
        Vec3 at = add(start, scale(dir, t0));
        for (int i = 0; i < steps; ++i, at = add(at, step)) {
            Vec3 contact;
            Vec3 normal;
            if (!collide(collider, candidate, at, step, &contact, &normal)) continue;
            const float d2 = distanceSquared(start, contact);
            // Compared by the contact's distance from the start, since the order of the hits says
            // nothing about where their colliders, or those of their parts, are met.
            if (!best || d2 < best2) {
                best = candidate;
                bestContact = contact;
                bestNormal = normal;
                best2 = d2;
            }
            // Later steps lie farther along the line, so the first one that hits settles this
            // candidate.
            break;
        }
    }
    candidates.clear();
    if (!best) return false;
    if (outObject) *outObject = best;
    if (outContact) *outContact = bestContact;
    if (outNormal) *outNormal = bestNormal;
    return true;
}

// No stop predicator stops nothing; no filter refuses nothing.
void ObjectManager::collectQueryParts(IObject* object, ObjectPredicator* filter, ObjectPredicator* stop,
                                      ObjectVector& out) {
    // Stopping drops the object together with everything below it, while a refusal by the filter
    // drops the object alone. Unlike appendParts, this also visits disabled parts.
    if (stop && stop->accept(object)) return;
    if (acceptsAll(filter, object)) out.push_back(object);
    for (IObject* part = object->getFirstChild(); part; part = part->m_nextSibling)
        collectQueryParts(part, filter, stop, out);
}

// Picks the object a shot ends at by chance, from how near the line passes to each centre; the
// colliders are required but not tested. Candidates are tried in the order the cullers gave them,
// and the first whose draw succeeds is taken. The outputs are written only then.
bool ObjectManager::testLineOfFire(IObject** outObject, Vec3* outPosition, Vec3* outDirection, void*,
                                   const Vec3& start, const Vec3& movement, ObjectPredicator* filter,
                                   ObjectPredicator* stop, float passChance) {
    ObjectVector& candidates = getScratchVector();
    Vec3 dir = movement;
    dir.normalize();
    querySegmentHits(start, movement);
    if (m_segmentHits.empty()) return false;
    for (const auto& [key, object] : m_segmentHits) {
        if (skipsParts(filter)) {
            if (filter->accept(object)) candidates.push_back(object);
        } else {
            collectQueryParts(object, filter, stop, candidates);
        }
    }
    m_segmentHits.clear();
    for (IObject* candidate : candidates) {
        geom::IGeometry* shape = getGeometry(candidate, nullptr);
        if (!shape || !colliderOf(shape)) continue;
        const float radius = shape->getRadius();
        if (!(radius > 0.0f)) continue;
        const Vec3 centre = worldPositionOf(candidate);
        const Vec3 w = sub(centre, start);
        const Vec3 offLine = sub(w, scale(dir, dot(w, dir)));
        // The distance from the centre to the line in units of the shape's radius: 0 through the
        // centre, 1 at the rim. A line passing 3 away from a shape of radius 4 gives 0.75.
        const float closeness = std::sqrt(dot(offLine, offLine)) / radius;
        if (!(closeness < 1.0f)) continue;
        const uint32_t x = globalRandom.next();
        // The forced low bit and the added 1 make the smallest value 2 / 16777216, so u is above 0
        // and a passChance of 0 lets no candidate be passed over.
        const float u = static_cast<float>(((x >> 7) | 1u) + 1u) * (1.0f / 16777216.0f);
        // With a passChance of 0.8 the draw must exceed 0.8 on a line through the centre, and a
        // bound falling towards 0.2 near the rim.
        if (!(u > ((1.0f - closeness) * 0.75f + 0.25f) * passChance)) continue;
        if (outObject) *outObject = candidate;
        if (outPosition) *outPosition = centre;
        if (outDirection) {
            // The unit vector from the object back to the start, turned a quarter about the y
            // axis: (1, 0, 0) becomes (0, 0, 1).
            Vec3 away = sub(start, centre);
            away.normalize();
            *outDirection = Vec3(-away.z, away.y, away.x);
        }
        candidates.clear();
        return true;
    }
    candidates.clear();
    return false;
}

// Tells whether any candidate's collision mesh meets the segment. One hit is enough, so the hits
// are not sorted. A null lodIndex tests each mesh at the level it is set to.
bool ObjectManager::isSegmentBlocked(const Vec3& start, const Vec3& movement, ObjectPredicator* filter,
                                     ObjectPredicator* stop, const int* lodIndex) {
    const float length = std::sqrt(dot(movement, movement));
    // A segment without length blocks nothing, and the division below needs a length.
    if (length == 0.0f) return false;
    const Vec3 dir = scale(movement, 1.0f / length);
    querySegmentHits(start, movement);
    if (m_segmentHits.empty()) return false;
    ObjectVector& candidates = getScratchVector();
    for (const auto& [key, object] : m_segmentHits) {
        if (skipsParts(filter)) {
            if (filter->accept(object)) candidates.push_back(object);
        } else {
            collectQueryParts(object, filter, stop, candidates);
        }
    }
    m_segmentHits.clear();
    bool blocked = false;
    for (IObject* candidate : candidates) {
        auto* mesh = static_cast<geom::ICollisionMesh*>(getCollisionMesh(candidate, nullptr));
        if (!mesh) continue;
        const int levels = static_cast<int>(mesh->getLodCount());
        // The level is a setting of the mesh itself, so it is put back after the test, before the
        // loop can end.
        const uint32_t previous = mesh->getLod();
        const bool chooseLevel = lodIndex && levels > 0;
        // An index out of range takes the nearest level: with 3 levels, 7 becomes 2 and -1 becomes
        // 0.
        if (chooseLevel) mesh->setLod(static_cast<uint32_t>(std::clamp(*lodIndex, 0, levels - 1)));
        if (geom::IVectorCollider* collider = colliderOf(mesh)) {
            float t0 = 0.0f;
            float t1 = 0.0f;
            // The collider gets just the piece inside the bounding sphere, in one go. If the
            // segment misses the sphere, blocked stays false.
            if (clipToSphere(start, dir, length, worldPositionOf(candidate), candidate->getRadius(), t0, t1))
                blocked = collide(collider, candidate, add(start, scale(dir, t0)), scale(dir, t1 - t0));
        }
        if (chooseLevel) mesh->setLod(previous);
        if (blocked) break;
    }
    candidates.clear();
    return blocked;
}

}  // namespace kesk::orn2::world
