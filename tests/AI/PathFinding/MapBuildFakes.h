#pragma once
// Stand-ins for what map building reads of the world: ground whose every query a test answers per cell, placed
// objects with a box collision mesh, a level-of-detail part, a cover plug-in with portals and an AI mesh loader.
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
#include "AI/PathFinding/ICoverPortals.h"
#include "Engine/Geom/ICollisionMesh.h"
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

// A level-of-detail part: its levels are kept apart from its children; it answers the first while the lookups'
// flag is raised and the second otherwise, and notes whether the flag was raised when it was asked.
class LodPart final : public MapObject, public kesk::orn2::world::ILodObject {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_ILodObject) return static_cast<ILodObject*>(this);
        return MapObject::queryInterface(iid);
    }
    kesk::orn2::world::ILodSelector* getSelector() override { return nullptr; }
    IObject* getActiveChild() override {
        askedForced.push_back(kesk::orn2::world::lodForceFirstLevel);
        return kesk::orn2::world::lodForceFirstLevel ? detailed : coarse;
    }

    IObject* detailed = nullptr;
    IObject* coarse = nullptr;
    std::vector<bool> askedForced;
};

// The portals of a structure as its cover plug-in gives them, in object space.
struct PortalData {
    std::vector<std::vector<Vec3>> polygons;
    std::vector<Vec3> coverPoints;
    std::vector<Vec3> coverVectors;
};

class CoverTemplate;

class CoverPlugIn final : public kesk::vd::ai::AIObjectPlugIn, public kesk::vd::ai::ICoverPortals {
public:
    CoverPlugIn(kesk::vd::ai::AIObject& object, std::shared_ptr<CoverTemplate> t);
    kesk::vd::ai::AIObjectPlugInType getType() const override { return kesk::vd::ai::AIObjectPlugInType::Cover; }
    const kesk::vd::ai::AITemplatePlugIn& getTemplatePlugIn() const override;
    std::unique_ptr<kesk::vd::ai::InformationPlugIn> createInformationPlugIn(kesk::vd::ai::Information&) override {
        return nullptr;
    }
    uint32_t getPortalCount() const override;
    uint32_t getPortalPointCount(uint32_t portal) const override;
    Vec3 getPortalPoint(uint32_t portal, uint32_t point) const override;
    Vec3 getCoverPoint(uint32_t portal) const override;
    Vec3 getCoverPointVector(uint32_t portal) const override;

private:
    std::shared_ptr<CoverTemplate> m_template;
};

class CoverTemplate final : public kesk::vd::ai::AITemplatePlugIn {
public:
    explicit CoverTemplate(PortalData d) : data(std::move(d)) {}
    std::unique_ptr<kesk::vd::ai::AIObjectPlugIn> createObjectPlugIn(kesk::vd::ai::AIObject& object) override {
        return std::make_unique<CoverPlugIn>(object, std::static_pointer_cast<CoverTemplate>(shared_from_this()));
    }
    kesk::vd::ai::AIObjectPlugInType getType() const override { return kesk::vd::ai::AIObjectPlugInType::Cover; }
    PortalData data;
};

inline CoverPlugIn::CoverPlugIn(kesk::vd::ai::AIObject& object, std::shared_ptr<CoverTemplate> t)
    : AIObjectPlugIn(object), m_template(std::move(t)) {}
inline const kesk::vd::ai::AITemplatePlugIn& CoverPlugIn::getTemplatePlugIn() const { return *m_template; }
inline uint32_t CoverPlugIn::getPortalCount() const { return uint32_t(m_template->data.polygons.size()); }
inline uint32_t CoverPlugIn::getPortalPointCount(uint32_t portal) const {
    return uint32_t(m_template->data.polygons[portal].size());
}
inline Vec3 CoverPlugIn::getPortalPoint(uint32_t portal, uint32_t point) const {
    return m_template->data.polygons[portal][point];
}
inline Vec3 CoverPlugIn::getCoverPoint(uint32_t portal) const { return m_template->data.coverPoints[portal]; }
inline Vec3 CoverPlugIn::getCoverPointVector(uint32_t portal) const { return m_template->data.coverVectors[portal]; }

// Gives the object an AI object of a new AI template of the information types, with a mobile plug-in or a cover
// plug-in of the portals when asked.
inline void giveAIObject(IObject& object, const std::vector<int32_t>& types, bool mobile = false,
                         const PortalData* portals = nullptr) {
    auto t = std::make_shared<kesk::vd::ai::AITemplate>("mapobject");
    for (int32_t type : types) t->m_types |= 1 << type;
    if (mobile) t->addPlugIn(std::make_shared<kesk::vd::ai::AITemplateMobile>());
    if (portals) t->addPlugIn(std::make_shared<CoverTemplate>(*portals));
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
