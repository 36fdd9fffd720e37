/*
 * Finds the geometry, collision mesh or portal mesh that answers for an object, and can give an
 * object a new geometry from a named template. The object's own is tried first; failing that, the
 * lookup goes to a level-of-detail part below it and asks that part's first level. The part is
 * taken to be the first child, and if that gives nothing, a depth-first search picks one by
 * template class and selector type. Reading the first level briefly sets the shared flag
 * forceLodLevelZero around one call.
 */
#include "Engine/World/ObjectLookups.h"

#include <utility>

#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_collisionMeshId = geom::IID_ICollisionMesh;
constexpr uint32_t c_portalMeshId = 0xD10DC2FB;

// The lookups want the full-detail level, whatever the selector would pick for the viewer.
IObject* firstLevelOf(ILodObject* lod) {
    auto* object = queryAs<IObject>(lod, IID_IObject);
    if (!object) return nullptr;
    // The old value is put back, not plain false, so a caller that had already forced level zero
    // still has it forced afterwards.
    const bool was = std::exchange(forceLodLevelZero, true);
    IObject* level = object->getFirstChild();
    forceLodLevelZero = was;
    return level;
}

IBase* geometryOfFirstLevel(ILodObject* lod) {
    IObject* level = lod ? firstLevelOf(lod) : nullptr;
    return level ? level->m_geometry : nullptr;
}

// The mesh of that kind on the first level of a level-of-detail part below the object.
IBase* lodMesh(IObject* object, uint32_t meshId, uint32_t a, uint32_t b, uint32_t c) {
    IObject* first = object ? object->getFirstChild() : nullptr;
    if (!first) return nullptr;
    // The first child is tried whatever its template class. The ids a, b and c matter only to the
    // search that follows when this child yields no mesh of that kind.
    IBase* geometry = geometryOfFirstLevel(queryAs<ILodObject>(first, IID_ILodObject));
    if (IBase* mesh = geometry ? geometry->queryInterface(meshId) : nullptr) return mesh;
    geometry = geometryOfFirstLevel(findLodChild(object, a, b, c));
    return geometry ? geometry->queryInterface(meshId) : nullptr;
}

IBase* ownMesh(IObject* object, IObject** owner, uint32_t meshId) {
    if (!object) return nullptr;
    if (void* mesh = object->getComponent(IID_IGeometryComponent, meshId)) {
        // The owner is written only on success. When a lookup goes on to the parts below, it keeps
        // the value the caller gave it, so clear it before the call if you mean to test it.
        if (owner) *owner = object;
        return static_cast<IBase*>(mesh);
    }
    return nullptr;
}

}  // namespace

geom::IGeometry* getGeometry(IObject* object, IObject** owner) {
    if (!object) return nullptr;
    if (object->m_geometry) {
        if (owner) *owner = object;
        return static_cast<geom::IGeometry*>(object->m_geometry);
    }
    return getLodGeometry(object, CID_LodObjectTemplate, CID_DistCompareLodSelector,
                          CID_PlayerControlObjectTemplate);
}

IBase* getCollisionMesh(IObject* object, IObject** owner) {
    if (IBase* mesh = ownMesh(object, owner, c_collisionMeshId)) return mesh;
    return getLodCollisionMesh(queryAs<IObject>(object, IID_IObject), CID_LodObjectTemplate,
                               CID_DistCompareLodSelector, CID_PlayerControlObjectTemplate);
}

IBase* getPortalMesh(IObject* object, IObject** owner) {
    if (IBase* mesh = ownMesh(object, owner, c_portalMeshId)) return mesh;
    return getLodPortalMesh(queryAs<IObject>(object, IID_IObject), CID_LodObjectTemplate,
                            CID_DistCompareLodSelector, CID_PlayerControlObjectTemplate);
}

geom::IGeometry* getLodGeometry(IObject* object, uint32_t a, uint32_t b, uint32_t c) {
    // Without queryParts the parts are not looked at and the answer is null. The two mesh lookups
    // go through lodMesh, which has no such test.
    if (!object || !(object->m_flags & queryParts)) return nullptr;
    IBase* geometry = geometryOfFirstLevel(queryAs<ILodObject>(object->getFirstChild(), IID_ILodObject));
    if (!geometry) geometry = geometryOfFirstLevel(findLodChild(object, a, b, c));
    return static_cast<geom::IGeometry*>(geometry);
}

IBase* getLodCollisionMesh(IObject* object, uint32_t a, uint32_t b, uint32_t c) {
    return lodMesh(object, c_collisionMeshId, a, b, c);
}

IBase* getLodPortalMesh(IObject* object, uint32_t a, uint32_t b, uint32_t c) {
    return lodMesh(object, c_portalMeshId, a, b, c);
}

ILodObject* findLodChild(IObject* object, uint32_t a, uint32_t b, uint32_t c) {
    if (!object) return nullptr;
    // The search starts at the first child, so neither the object itself nor its siblings can be
    // the match.
    return queryAs<ILodObject>(searchLodObject(object->getFirstChild(), a, b, c), IID_ILodObject);
}

IObject* searchLodObject(IObject* start, uint32_t a, uint32_t b, uint32_t c) {
    // Each object is tested before its children, and those before its next sibling: if A holds X
    // and is followed by B, the order is A, X, B.
    for (IObject* o = start; o; o = o->m_nextSibling) {
        if (IObjectTemplate* t = o->m_template) {
            const uint32_t classId = t->getClassId();
            // Nothing below a vehicle part, nor after it in its chain, belongs to the object searched.
            if (classId == c) return nullptr;
            // An object that fails on class, interface or selector type is passed over, but its
            // children are still searched.
            if (classId == a)
                if (auto* lod = queryAs<ILodObject>(o, IID_ILodObject))
                    if (ILodSelector* selector = lod->getLodSelector();
                        selector && static_cast<uint32_t>(selector->getClassId()) == b)
                        return o;
        }
        // A null from below, even one caused by a stop part there, only sends this loop on to the
        // next sibling.
        if (IObject* found = searchLodObject(o->getFirstChild(), a, b, c)) return found;
    }
    return nullptr;
}

bool setGeometryFromTemplate(IObject* object, const std::string& geometryTemplateName) {
    geom::IGeometryTemplateManager* manager = geom::geometryTemplateManager;
    if (!object || !manager) return false;
    geom::IGeometryTemplate* geometryTemplate = manager->getTemplate(geometryTemplateName);
    if (!geometryTemplate) return false;
    geom::IGeometry* geometry = geometryTemplate->createGeometry();
    if (!geometry) return false;
    // The object takes a reference of its own.
    const bool attached = object->setComponent(IID_IGeometryComponent, geometry);
    // The reference from createGeometry is given up whether or not the component was accepted, so
    // a refused geometry is not held here.
    geometry->release();
    return attached;
}

}  // namespace kesk::orn2::world
