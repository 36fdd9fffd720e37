/*
 * Collects world objects for one view and renders their geometry in an order that depends on its
 * render kind. The draw calls gather objects from the object manager or from a given object and
 * pass them to addObject, which renders some at once and queues the rest by distance to the eye.
 * flush then renders the queues and empties them, so each draw call ends with it. drawVisible also
 * updates animation and shadows before it adds the objects.
 */
#include "Engine/World/ObjectDrawer.h"

#include "Engine/Core/IModule.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

namespace {

// The render kinds addObject singles out; any other value, such as 1, goes to the nearest-first
// queue.
constexpr uint32_t c_drawAtOnce = 0;
constexpr uint32_t c_drawFarthestFirst = 2;
constexpr uint32_t IID_StandardMesh = 0x282B76FF;
constexpr uint32_t IID_TreeMesh = 0xA5C048FC;
// Objects with this bit hide their parts from the view queries.
constexpr uint32_t c_noDrawnParts = 0x4;

// Visible objects; the parts of an object with the hiding bit stay out.
class DrawVisiblePredicate final : public ObjectFlagPredicator {
public:
    DrawVisiblePredicate() : ObjectFlagPredicator(visible) {}
    // Only the parts are held back by the hiding bit; the object itself is still judged by its
    // visible flag.
    bool descendInto(IObject* object) override { return !(object->m_flags & c_noDrawnParts); }
};

// Shared by every drawer and both result lists: once a pause begins, only one more pre-draw pass runs, so the
// paused world keeps the animation state of its first paused frame.
bool preDrawPassDone = false;

geom::IRenderable* renderableOf(IObject* object) {
    return queryAs<geom::IRenderable>(object ? object->m_geometry : nullptr, geom::IID_IRenderable);
}

Frustum viewVolumeOf(const RenderView* view) {
    Frustum volume;
    if (view) {
        volume.setPerspective(view->getFov(), view->getAspect(), view->getNearPlane(), view->getViewDistance());
        volume.setTransform(view->getTransform());
    } else {
        // Without a view, the default perspective is used and the frustum keeps the placement it
        // was constructed with.
        volume.setPerspective(RenderView::c_defaultFov, RenderView::c_defaultAspect, RenderView::c_defaultNearPlane,
                              RenderView::c_defaultViewDistance);
    }
    return volume;
}

}  // namespace

ObjectDrawer::ObjectDrawer() : m_view(renderView) {}

ObjectDrawer::~ObjectDrawer() {
    // The member is cleared before the release, so nothing that runs during the release can find
    // the old context here.
    if (IBase* context = m_renderContext) {
        m_renderContext = nullptr;
        context->release();
    }
    m_nearList.clear();
    m_farList.clear();
}

IBase* ObjectDrawer::create(uint32_t interfaceId, uint32_t outer) {
    return createObject<ObjectDrawer>(interfaceId, outer);
}

uint32_t ObjectDrawer::release() {
    // The count is copied to a local because the members are gone after delete, while the return
    // value is still needed.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* ObjectDrawer::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IObjectDrawer) return interfaceOf<IObjectDrawer>(this);
    return nullptr;
}

void ObjectDrawer::setRenderContext(IBase* context) {
    // The new context is referenced before the old one is released. If both are the same and this
    // drawer holds the last reference, the reverse order would destroy it.
    if (context) context->addRef();
    if (IBase* old = m_renderContext) old->release();
    m_renderContext = context;
}

Vec3 ObjectDrawer::viewPosition() const { return m_view ? m_view->getTransform().row(3) : Vec3(); }

void ObjectDrawer::addObject(IObject* object) {
    if (!object || !object->m_geometry) return;
    // Has to come before rendering, so that the geometry is drawn where the object is now.
    object->updateGeometryTransform();
    geom::IRenderable* geometry = renderableOf(object);
    if (!geometry) return;
    const uint32_t order = geometry->getRenderKind();
    if (order == c_drawAtOnce) {
        geometry->render(m_view, m_renderContext, object);
        return;
    }
    const Vec3 eye = viewPosition();
    const Vec3& position = object->getPosition();
    // Points from the object to the eye: with the eye at (10, 0, 0) and the object at (4, 0, 0) it
    // is (6, 0, 0), and the key is 6.
    const Vec3 toView(eye.x - position.x, eye.y - position.y, eye.z - position.z);
    const float key = distance(eye, position);
    (order == c_drawFarthestFirst ? m_farList : m_nearList).emplace(key, Entry{object, geometry, toView});
}

void ObjectDrawer::addObjectTree(IObject* object) {
    if (!object) return;
    addObject(object);
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) addObjectTree(child);
}

// Both queues are sorted by rising distance, and the far one is walked backwards. Keys 5, 12 and
// 20 are rendered in that order from the near queue and as 20, 12, 5 from the far one, which comes
// last.
void ObjectDrawer::flush() {
    for (auto& [key, entry] : m_nearList) entry.geometry->render(m_view, m_renderContext, nullptr);
    for (auto it = m_farList.rbegin(); it != m_farList.rend(); ++it)
        it->second.geometry->render(m_view, m_renderContext, nullptr);
    m_nearList.clear();
    m_farList.clear();
}

// Gives the whole tree the one level passed in, so parts are not shaded differently from their
// root.
void ObjectDrawer::blendShadows(IObject* object, float level, float dt) {
    if (object->m_geometry) static_cast<geom::IGeometry*>(object->m_geometry)->setShadowValue(level, dt);
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling)
        blendShadows(child, level, dt);
}

void ObjectDrawer::preDrawPass(const ObjectVector& objects, float dt) {
    const bool paused = m_gameStatus && m_gameStatus->getGameStatus() == IGameStatus::c_statusPaused;
    if (paused) {
        // While the game runs the flag is set on each pass. The first paused pass finds it set,
        // clears it and does its work; later paused passes stop here.
        if (!preDrawPassDone) return;
        preDrawPassDone = false;
    } else {
        preDrawPassDone = true;
    }
    const Vec3 eye = viewPosition();
    for (IObject* object : objects) {
        if (!object) continue;
        if (object->m_flags & hasDistanceUpdate)
            object->updateAnimation(dt, distance(object->getPosition(), eye));
        // Only roots sample the terrain, since blendShadows carries the level down to their parts.
        if ((object->m_flags & hasDynamicShadow) && !object->m_parent && m_terrain)
            blendShadows(object, m_terrain->getShadowLevel(object->getPosition()), dt);
    }
}

void ObjectDrawer::drawVisible(float dt) {
    m_collidingResults.clear();
    m_nonCollidingResults.clear();
    IObjectManager* objects = objectManager;
    if (objects) {
        const Frustum volume = viewVolumeOf(m_view);
        DrawVisiblePredicate predicate;
        objects->getCollidingObjectsInView(volume, m_collidingResults, &predicate, true);
        // Runs before the objects are added, because addObject may render right away and would
        // otherwise show the previous animation state.
        preDrawPass(m_collidingResults, dt);
        for (IObject* object : m_collidingResults) addObject(object);
        objects->getNonCollidingObjectsInView(volume, m_nonCollidingResults, &predicate, true);
        preDrawPass(m_nonCollidingResults, dt);
        for (IObject* object : m_nonCollidingResults) addObject(object);
    }
    // Flushing once after both groups lets colliding and non-colliding objects share one distance
    // order.
    flush();
}

// Takes every object the manager lists, with no frustum, no check of the visible flag and no
// pre-draw pass.
void ObjectDrawer::drawAll() {
    if (IObjectManager* objects = objectManager) {
        for (const auto& [id, object] : objects->getCollidingObjects()) addObjectTree(object);
        for (const auto& [id, object] : objects->getNonCollidingObjects()) addObjectTree(object);
    }
    flush();
}

void ObjectDrawer::drawObject(IObject* object) {
    addObjectTree(object);
    flush();
}

void ObjectDrawer::drawVisibleMeshes() {
    // Kept between calls to reuse its memory, and shared by all drawers, so calls to this method
    // must not overlap.
    static ObjectVector results;
    IObjectManager* objects = objectManager;
    if (objects) {
        const Frustum volume = viewVolumeOf(m_view);
        DrawVisiblePredicate predicate;
        auto addMeshes = [&] {
            for (IObject* object : results) {
                IBase* geometry = object ? object->m_geometry : nullptr;
                if (geometry && (geometry->queryInterface(IID_StandardMesh) || geometry->queryInterface(IID_TreeMesh)))
                    addObject(object);
            }
        };
        results.clear();
        objects->getCollidingObjectsInView(volume, results, &predicate, true);
        addMeshes();
        // Drops the colliding objects before the second query, as addMeshes walks the whole list
        // and would add them again.
        results.clear();
        objects->getNonCollidingObjectsInView(volume, results, &predicate, true);
        addMeshes();
    }
    flush();
}

}  // namespace kesk::orn2::world
