/*
 * Finds the bodies that meet in a tick and makes them react. Bodies with a full or a point
 * response hang in two linked lists, and update walks both lists twice. The first walk gathers
 * nearby roots into m_candidates, filters the pairs, calls respondToObject and tests the terrain;
 * the second applies the contacts, with friction for full bodies only. updateObject runs the same
 * steps for a single object. m_candidates outlives a call so that parts can reuse what was
 * gathered for their root, which makes the order of the calls matter.
 */
#include "Engine/World/Physics/ResponsePhysicsManager.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PointResponsePhysics.h"

namespace kesk::orn2::world {

namespace {

// Two parts smaller than this are never tested against each other.
constexpr float c_smallPartRadius = 0.45f;

bool isEnabled(IObject* object) { return !(object->m_flags & disabled); }
bool isColliding(IObject* object) { return (object->m_flags & hasCollision) != 0; }

IObject* ownerOf(ResponseListEntry* entry) { return entry->m_listed->getOwner(); }

// The movement of the root over a quarter of the tick, squared, as the distance test adds it.
float sweepAllowance(IPhysicsNode* rootNode, float dt) {
    // A root without a node adds nothing to the reach, so an object without physics is still
    // tested by its radius.
    return rootNode ? lengthSquared(rootNode->getVelocity()) * dt * 0.25f : 0.0f;
}

// A missing mesh does not count as one with few vertices, so it does not rule a pair out here.
bool hasFewVertices(geom::ICollisionMesh* mesh) { return mesh && mesh->getVertexCount() < 4; }

// Each part of each listed body whose root and own object are enabled and collide, with that object; a point body
// is a chain of one.
template <typename Visit>
void forEachCollidingPart(ResponseList& list, Visit visit) {
    for (ResponseListEntry *e = list.head(), *next = nullptr; e; e = next) {
        next = e->m_listNext;  // a contact may take this body off the list
        IObject* root = ownerOf(e);
        // A disabled or non-colliding root takes its whole chain out of the pass; the same flags
        // on a part leave out just that part.
        if (!root || !isEnabled(root) || !isColliding(root)) continue;
        for (IResponsePhysics* part = e->m_listed; part; part = part->getNextToCheck()) {
            IObject* owner = part->getOwner();
            if (owner && isEnabled(owner) && isColliding(owner)) visit(part, owner);
        }
    }
}

}  // namespace

// Appends at the tail in constant time. An entry has one pair of links, so it can be in one list
// at a time. The head has no previous link, which is why it needs its own comparison in the
// duplicate check.
bool ResponseList::append(ResponseListEntry* entry) {
    // An entry already listed stays where it is: linking it again would cut the list or loop it onto itself.
    if (entry == m_head || entry->m_listPrevious) return false;
    // A tail that claims a successor means the list is broken; nothing is hung onto it.
    if (m_tail && m_tail->m_listNext) {
        entry->m_listPrevious = entry->m_listNext = nullptr;
        return false;
    }
    entry->m_listPrevious = m_tail;
    entry->m_listNext = nullptr;
    if (m_tail)
        m_tail->m_listNext = entry;
    else
        m_head = entry;
    m_tail = entry;
    return true;
}

// Returns false for an entry that is not listed and changes nothing. Otherwise the neighbours are
// joined: taking B out of A, B, C makes A and C point at each other, and taking out the sole entry
// leaves head and tail null.
bool ResponseList::unlink(ResponseListEntry* entry) {
    if (entry != m_head && !entry->m_listPrevious) return false;
    if (entry->m_listPrevious)
        entry->m_listPrevious->m_listNext = entry->m_listNext;
    else
        m_head = entry->m_listNext;
    if (entry->m_listNext)
        entry->m_listNext->m_listPrevious = entry->m_listPrevious;
    else
        m_tail = entry->m_listPrevious;
    // A removed entry keeps no links, so a second removal finds it unlisted instead of following stale ones.
    entry->m_listPrevious = entry->m_listNext = nullptr;
    return true;
}

// Answers null for a nonzero outer before anything is made. When the interface is unknown, the new
// manager's reference is given back, since the caller gets no pointer through which to release it.
IBase* ResponsePhysicsManager::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    auto* manager = new ResponsePhysicsManager();
    IBase* answer = manager->queryInterface(interfaceId);
    if (!answer) manager->release();
    return answer;
}

uint32_t ResponsePhysicsManager::release() {
    // The count is copied first because the member no longer exists after the delete.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* ResponsePhysicsManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IResponsePhysicsManager)
        return interfaceOf<IResponsePhysicsManager>(this);
    return nullptr;
}

// Chooses list and entry by type id. The entry is a separate base of the component, so the pointer
// must go through the concrete class to be adjusted correctly. Other types, such as the static
// one, get null and leave the entry untouched; callers must check the list first.
ResponseList* ResponsePhysicsManager::listFor(IResponsePhysics* response, ResponseListEntry*& entry) {
    switch (response->getTypeId()) {
        case c_responsePhysicsType: entry = static_cast<ResponsePhysics*>(response); return &m_full;
        case c_pointResponsePhysicsType: entry = static_cast<PointResponsePhysics*>(response); return &m_points;
        default: return nullptr;
    }
}

// Objects without a response, or with one that has no list, are ignored, and adding an object
// twice has no effect.
void ResponsePhysicsManager::addObject(IObject* object) {
    IResponsePhysics* response = responsephysics::responseOf(object);
    if (!response) return;
    ResponseListEntry* entry = nullptr;
    if (ResponseList* list = listFor(response, entry)) list->append(entry);
}

void ResponsePhysicsManager::removeObject(IObject* object) {
    IResponsePhysics* response = responsephysics::responseOf(object);
    if (!response) return;
    ResponseListEntry* entry = nullptr;
    if (ResponseList* list = listFor(response, entry)) list->unlink(entry);
}

// The collider is kept once found. While there is no terrain, or it lacks the interface, the
// answer is null and the next call tries again.
geom::IVectorCollider* ResponsePhysicsManager::getTerrainCollider() {
    if (!m_terrainCollider && geom::terrain)
        m_terrainCollider = queryAs<geom::IVectorCollider>(geom::terrain, geom::IID_IVectorCollider);
    return m_terrainCollider;
}

void ResponsePhysicsManager::updateObject(float dt, IObject* object) {
    IResponsePhysics* response = responsephysics::responseOf(object);
    if (!response || !isEnabled(object) || !isColliding(object)) return;
    // The object a player controls is deactivated, so the pass leaves it out; this is where it collides, and its
    // contacts take effect as the pass's would.
    IPhysicsNode* node = responsephysics::nodeOf(object);
    if (!node) return;
    // The object and terrain tests must come before applyContacts, which uses up what they
    // collected.
    resolvePair(dt, object);
    response->collideWithTerrain(dt);
    response->applyContacts(node);
    if (response->getTypeId() != c_pointResponsePhysicsType) response->applyFriction(node);
}

void ResponsePhysicsManager::update(float dt) {
    // Every body is tested before any contact takes effect; points go first in both passes.
    const auto test = [&](IResponsePhysics* part, IObject* owner, bool skipSleeping) {
        IPhysicsNode* node = responsephysics::nodeOf(owner);
        if (!node) {
            VD_LOG_FATAL << "no physicsNode!";
            return;
        }
        // A sleeping full part starts no tests of its own, but an awake body can still find it as
        // a candidate. Points are tested even when asleep.
        if (node->isDeactivated() || (skipSleeping && node->isSleeping())) return;
        resolvePair(dt, owner);
        part->collideWithTerrain(dt);
    };
    forEachCollidingPart(m_points, [&](IResponsePhysics* part, IObject* owner) { test(part, owner, false); });
    forEachCollidingPart(m_full, [&](IResponsePhysics* part, IObject* owner) { test(part, owner, true); });
    forEachCollidingPart(m_points, [](IResponsePhysics* part, IObject* owner) {
        part->applyContacts(responsephysics::nodeOf(owner));
    });
    forEachCollidingPart(m_full, [](IResponsePhysics* part, IObject* owner) {
        IPhysicsNode* node = responsephysics::nodeOf(owner);
        // Sleep is not checked here, unlike in the test pass: a sleeping body may have been given
        // a contact by an awake one, and that contact must still take effect.
        if (!node || node->isDeactivated()) return;
        part->applyContacts(node);
        part->applyFriction(node);
    });
}

// Adds the roots near the object to m_candidates, which the callers empty first. On the early
// returns the list stays empty and no pair is tested. The movement comes from the root's node,
// since parts move with their root.
void ResponsePhysicsManager::collectCandidates(IObject* object, float radius, float dt) {
    IPhysicsNode* rootNode = responsephysics::nodeOf(getRootObject(object));
    if (!rootNode) {
        VD_LOG_FATAL << "No physicsNodeComp!";
        return;
    }
    if (!objectManager) return;
    const Vec3 m = scale(rootNode->getVelocity(), dt);
    ObjectFlagPredicator rootsThatCollide(root | hasCollision);
    IResponsePhysics* response = responsephysics::responseOf(object);
    if (response && response->getTypeId() == c_pointResponsePhysicsType) {
        // The segment starts one tick's movement behind the current position, so a fast point also
        // finds what it passed on the way. The radius plays no part here.
        objectManager->getObjectsAlongSegment(sub(object->getPosition(), m), m, m_candidates, &rootsThatCollide,
                                              false);
        return;
    }
    // The sphere is centred halfway back along the movement m. Since x * x / 4 + 1 is never less
    // than x, the reach covers at least the length of m plus the radius, without a square root.
    // With a movement of 2 and a radius of 3 it is 1 + 1 + 3 = 5.
    const float reach = lengthSquared(m) * 0.25f + 1.0f + radius;
    objectManager->getObjectsInRadius(sub(object->getPosition(), scale(m, 0.5f)), reach, m_candidates,
                                      &rootsThatCollide);
}

// Walks each candidate root and its chain of parts, leaving out parts whose root is the object
// itself. The point takes the whole response with a share of 1; the other side is not asked to
// respond.
void ResponsePhysicsManager::resolvePointPair(float dt, IObject* object, IResponsePhysics* response,
                                              uint32_t groups) {
    m_candidates.clear();
    collectCandidates(object, 0.0f, dt);
    for (IObject* candidate : m_candidates) {
        if (candidate == object) continue;
        IObject* p = candidate;
        while (p) {
            IResponsePhysics* pr = responsephysics::responseOf(p);
            if (getRootObject(p) != object) {
                if (!pr) {
                    VD_LOG_FATAL << "No response!";
                    break;
                }
                // Groups exclude: two components that share any group bit do not collide.
                if ((groups & pr->getCollisionGroups()) == 0 && isEnabled(p))
                    response->respondToObject(object, p, dt, 1.0f);
            }
            IResponsePhysics* next = pr ? pr->getNextToCheck() : nullptr;
            p = next ? next->getOwner() : nullptr;
        }
    }
}

// Tests one object or part against the candidates and decides which side responds, and with what
// share. It only triggers responses; applying the contacts is left to the caller.
void ResponsePhysicsManager::resolvePair(float dt, IObject* object) {
    IResponsePhysics* rp = responsephysics::responseOf(object);
    if (!rp) {
        VD_LOG_FATAL << "No response component!";
        return;
    }
    const uint32_t groups = rp->getCollisionGroups();
    // The stamp is set before the partners are walked. If A is tested first in a frame, B later
    // finds A already stamped and skips it, so the pair is not handled a second time. Points are
    // stamped too, and as they go first, full bodies skip them.
    rp->setCheckedFrame(collisionFrame);
    if (rp->getTypeId() == c_pointResponsePhysicsType) {
        resolvePointPair(dt, object, rp, groups);
        return;
    }
    IObject* a = getRootObject(object);
    const float rA = a->getRadius();
    const float r = object->getRadius();
    const uint32_t cA = responsephysics::classOf(a);
    // A root always gathers anew. A part with a parent reuses the list of the preceding call
    // unless m_dirty is set, so it should be resolved right after its root.
    if (!object->m_parent || m_dirty) {
        m_dirty = false;
        m_candidates.clear();
        collectCandidates(object, r, dt);
    }
    IPhysicsNode* nodeA = responsephysics::nodeOf(a);
    // Still means no node, immobile or asleep. A pair is dropped when both sides are still.
    const bool stillA = !nodeA || !nodeA->isMobile() || nodeA->isSleeping();
    const float mA = sweepAllowance(nodeA, dt);
    const Vec3 objectPos = object->getTransform().row(3);
    // A candidate's chain may grow the list; walk it by index.
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        IObject* p = m_candidates[i];
        while (p) {
            IResponsePhysics* pr = responsephysics::responseOf(p);
            if (!pr) {
                VD_LOG_FATAL << "No response!";
                break;
            }
            // Read before any response runs, so the walk does not depend on what a response does
            // to the chain.
            IResponsePhysics* next = pr->getNextToCheck();
            IObject* b = getRootObject(p);
            IPhysicsNode* nodeB = responsephysics::nodeOf(b);
            const float rP = p->getRadius();
            const float rB = b->getRadius();
            const uint32_t cB = responsephysics::classOf(b);
            const float mB = sweepAllowance(nodeB, dt);
            // With r = 2, rP = 1, root A at speed 10, B at rest and dt = 0.02, the reach is 2 +
            // 0.5 + 1 + 0 = 3.5, compared below as 12.25 with the squared distance.
            const float reach = r + mA + rP + mB;
            bool tested = p != object && b != a;
            tested = tested && (!stillA || (nodeB && nodeB->isMobile() && !nodeB->isSleeping()));
            tested = tested && isEnabled(p) && pr->getCheckedFrame() != collisionFrame;
            // At least one of the two must be a root: parts are tested against other roots, but
            // not part against part.
            tested = tested && (groups & pr->getCollisionGroups()) == 0 && (a == object || b == p);
            tested = tested && (r >= c_smallPartRadius || rP >= c_smallPartRadius);
            tested = tested && distanceSquared(objectPos, p->getTransform().row(3)) <= reach * reach;
            if (tested) {
                // The meshes are looked up only after the cheaper tests have passed. The pair is
                // dropped only if both meshes have fewer than 4 vertices.
                geom::ICollisionMesh* ownMesh = rp->getCollisionMesh(0);
                geom::ICollisionMesh* otherMesh = pr->getCollisionMesh(0);
                tested = !(hasFewVertices(ownMesh) && hasFewVertices(otherMesh));
            }
            if (tested) {
                const bool soldierA = cA == CID_VDSoldierTemplate;
                const bool soldierB = cB == CID_VDSoldierTemplate;
                // A static partner does not respond, so the other side takes the full share,
                // whatever the sizes.
                if (pr->getTypeId() == c_staticResponsePhysicsType) {
                    rp->respondToObject(object, p, dt, 1.0f);
                } else if (rp->getTypeId() == c_staticResponsePhysicsType) {
                    pr->respondToObject(p, object, dt, 1.0f);
                } else if (rB <= rA) {
                    // Sizes are those of the roots, not of the parts. A soldier responds alone
                    // even against a smaller body. Between two soldiers the larger one responds,
                    // and at equal radii the object being tested does.
                    if (soldierA) {
                        rp->respondToObject(object, p, dt, 1.0f);
                    } else if (rB <= rA * 0.25f || soldierB) {
                        // With rA = 4, a B of radius 1 or less takes the whole response; at radius
                        // 2 both sides respond with half each.
                        pr->respondToObject(p, object, dt, 1.0f);
                    } else {
                        pr->respondToObject(p, object, dt, 0.5f);
                        rp->respondToObject(object, p, dt, 0.5f);
                    }
                } else if (soldierB) {
                    // The mirror of the branch above for a larger B: a soldier B responds alone,
                    // an A of at most a quarter of B's radius takes everything, and otherwise the
                    // response is split.
                    pr->respondToObject(p, object, dt, 1.0f);
                } else if (rA <= rB * 0.25f || soldierA) {
                    rp->respondToObject(object, p, dt, 1.0f);
                } else {
                    rp->respondToObject(object, p, dt, 0.5f);
                    pr->respondToObject(p, object, dt, 0.5f);
                }
            }
            p = next ? next->getOwner() : nullptr;
        }
    }
}

}  // namespace kesk::orn2::world
