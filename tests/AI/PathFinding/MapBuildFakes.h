#pragma once
// Stand-ins for what map building reads of the world: ground whose every query a test answers per cell, placed
// objects with a box collision mesh (with portals for a structure), a level-of-detail part and an AI mesh loader.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/PathFinding/IAIMeshLoader.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/World/Lod/ILodObject.h"
#include "support/BoxCollisionMesh.h"
#include "support/PhysicsOwnerFake.h"
#include "support/TestTerrain.h"

namespace mapbuildfakes {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;

// Ground answered per query; until a test says otherwise, dry flat land at height 10. Counts the queries.
class MapTerrain : public testsupport::TestTerrain {
public:
    float getHeight(float x, float z) override {
        ++heightCalls;
        if (onHeight) onHeight(x, z);
        return heightAt ? heightAt(x, z) : height;
    }
    float getWaterHeight(float x, float z) override { return waterAt ? waterAt(x, z) : waterLevel; }
    int getMaterial(float x, float z) override { return materialAt ? materialAt(x, z) : material; }
    float getSlope(float x, float z) override {
        ++slopeCalls;
        return slopeAt ? slopeAt(x, z) : slope;
    }

    MapTerrain() { waterLevel = 0.0f; }

    float slope = 0.0f;
    std::function<float(float, float)> heightAt, waterAt, slopeAt;
    std::function<int(float, float)> materialAt;
    std::function<void(float, float)> onHeight;
    int heightCalls = 0;
    int slopeCalls = 0;
};

// A world object with a geometry of its own (when given one) that its lookups find, and a chain of children.
class MapObject : public testsupport::PhysicsOwnerFake {
public:
    MapObject() = default;
    explicit MapObject(const Vec3& at) { setPosition(at); }

    void setGeometry(testsupport::BoxCollisionMesh* mesh) {
        m_geometry = mesh ? kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(mesh) : nullptr;
    }
    void setTemplate(testsupport::PhysicsTemplateFake* t) { m_template = t; }
    // Appends to the child chain.
    void addChildObject(IObject* child) {
        IObject** link = &firstChild;
        while (*link) link = &(*link)->m_nextSibling;
        *link = child;
        child->m_parent = this;
    }

    void* getComponent(uint32_t iid, uint32_t wanted) override {
        if (iid == kesk::orn2::world::IID_IGeometryComponent && m_geometry) return m_geometry->queryInterface(wanted);
        return nullptr;
    }
    IObject* getFirstChild() override { return firstChild; }

    IObject* firstChild = nullptr;
};

// A level-of-detail part: its levels are kept apart from its children; as its first child it answers the first
// level while the lookups' flag is raised and the second otherwise, and notes whether the flag was raised.
class LodPart final : public MapObject, public kesk::orn2::world::ILodObject {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_ILodObject) return static_cast<ILodObject*>(this);
        return MapObject::queryInterface(iid);
    }
    kesk::orn2::world::ILodSelector* getLodSelector() override { return nullptr; }
    const std::vector<IObject*>& getChildren() override {
        m_levels = {detailed, coarse};
        return m_levels;
    }
    // The level shown, as a level-of-detail object answers it.
    IObject* getFirstChild() override {
        askedForced.push_back(kesk::orn2::world::forceLodLevelZero);
        return kesk::orn2::world::forceLodLevelZero ? detailed : coarse;
    }

    IObject* detailed = nullptr;
    IObject* coarse = nullptr;
    std::vector<bool> askedForced;

private:
    std::vector<IObject*> m_levels;
};

// A box whose geometry also holds portal polygons (object space), as a structure's mesh does.
class PortalBox final : public testsupport::BoxCollisionMesh, public kesk::orn2::geom::IPortalMesh {
public:
    PortalBox(const Vec3& halfExtents, std::vector<std::vector<Vec3>> portalPolygons)
        : BoxCollisionMesh(halfExtents), polygons(std::move(portalPolygons)) {}

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::geom::IID_IPortalMesh) return static_cast<IPortalMesh*>(this);
        return BoxCollisionMesh::queryInterface(iid);
    }
    uint32_t getPortalCount() override { return uint32_t(polygons.size()); }
    uint32_t getPortalVertexCount(uint32_t portal) override { return uint32_t(polygons[portal].size()); }
    std::vector<Vec3>& getPortalVertices(uint32_t portal, std::vector<Vec3>& out) override {
        out = polygons[portal];
        return out;
    }
    const Vec3* getPortalVertex(uint32_t portal, uint32_t vertex) override { return &polygons[portal][vertex]; }

    std::vector<std::vector<Vec3>> polygons;
};

// The entrances a shelter's template gives, one per portal.
struct Entrances {
    std::vector<Vec3> points;
    std::vector<Vec3> vectors;
};

// Gives the object an AI object of a new AI template of the information types, with a mobile plug-in or a cover
// plug-in of the entrances when asked.
inline void giveAIObject(IObject& object, const std::vector<int32_t>& types, bool mobile = false,
                         const Entrances* entrances = nullptr) {
    auto t = std::make_shared<kesk::vd::ai::AITemplate>("mapobject");
    for (int32_t type : types) t->m_types |= 1 << type;
    if (mobile) t->addPlugIn(std::make_shared<kesk::vd::ai::AITemplateMobile>());
    if (entrances) {
        auto cover = std::make_shared<kesk::vd::ai::AITemplateCover>();
        cover->m_coverPoints = entrances->points;
        cover->m_coverPointVectors = entrances->vectors;
        t->addPlugIn(cover);
    }
    object.m_aiObject = t->createAIObject(0, &object);
}

// Answers the one AI mesh for every geometry it is asked about; counts the questions.
class FixedAIMeshLoader final : public kesk::vd::ai::IAIMeshLoader {
public:
    explicit FixedAIMeshLoader(kesk::orn2::geom::ICollisionMesh* m) : mesh(m) {}
    kesk::orn2::geom::ICollisionMesh* getAIMesh(kesk::orn2::geom::IGeometry* geometry) override {
        ++asked;
        return geometry ? mesh : nullptr;
    }
    kesk::orn2::geom::ICollisionMesh* getAIMesh(const std::string&) override { return mesh; }
    bool clear() override { return true; }

    kesk::orn2::geom::ICollisionMesh* mesh;
    int asked = 0;
};

}  // namespace mapbuildfakes
