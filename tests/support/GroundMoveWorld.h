#pragma once
// Ground moves in the AI's view of a world: a 256 world whose walker map (land levels 0 to 2, vehicle 0 at level 0)
// is free until the test blocks cells, with its regions built on demand, and bodies that carry AI objects: a
// position, a heading (0 looks along +z), a velocity their physics node reports and a radius their geometry gives.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "Engine/World/IAIObject.h"
#include "support/AIWorld.h"
#include "support/PhysicsNodeFake.h"
#include "support/PhysicsOwnerFake.h"
#include "support/ScopedMapGeometry.h"

namespace testsupport {

class GroundBody final : public AICarryingOwnerFake {
public:
    GroundBody(const Vec3& at, float bodyRadius)
        : m_box(Vec3(-bodyRadius, 0.0f, -bodyRadius), Vec3(bodyRadius, 1.0f, bodyRadius)) {
        m_box.radius = bodyRadius;
        m_node.addRef();
        attach(&m_node);
        setGeometry(&m_box);
        setPosition(at);
        face(0.0f);
    }

    // The rotation rows: side, up, forward.
    void face(float heading) {
        const float s = std::sin(heading), c = std::cos(heading);
        transform.m[0][0] = c, transform.m[0][1] = 0.0f, transform.m[0][2] = -s;
        transform.m[1][0] = 0.0f, transform.m[1][1] = 1.0f, transform.m[1][2] = 0.0f;
        transform.m[2][0] = s, transform.m[2][1] = 0.0f, transform.m[2][2] = c;
    }
    void setVelocity(const Vec3& velocity) { m_node.velocity = velocity; }
    void setAngularVelocity(const Vec3& turning) { m_node.angularVelocity = turning; }
    PhysicsNodeFake& node() { return m_node; }

private:
    PhysicsNodeFake m_node;
    BoxGeometryFake m_box;
};

class GroundMoveWorld {
public:
    using Vec3 = kesk::orn2::Vec3;
    static constexpr int32_t c_walker = 0;
    static constexpr int32_t c_side = 1;

    GroundMoveWorld() {
        service().addSearchMap("land", false, 1.0f, 45.0f, 0.0f, 0.5f, 1.5f, false, 0, 2);
        service().addSearchType("walker", 0, 0);
    }
    ~GroundMoveWorld() {
        bodies.clear();
        service().reset();
    }
    GroundMoveWorld(const GroundMoveWorld&) = delete;
    GroundMoveWorld& operator=(const GroundMoveWorld&) = delete;

    kesk::vd::ai::AIPathfinding& service() { return *w.main.getPathfinding(); }
    // The first-level cell and every coarser one holding it.
    void block(int32_t x, int32_t z) {
        kesk::vd::ai::Vehicle& vehicle = *service().getVehicleTask(c_walker);
        for (uint32_t level = 0; level <= 2; ++level) {
            kesk::vd::ai::CellMap* map = vehicle.getLevelMap(level);
            const kesk::vd::ai::MapPos cell{x & -(1 << level), 0, z & -(1 << level)};
            map->makeTilesPrivate(cell, cell);
            map->setValue(cell, 1);
        }
    }
    void blockRectangle(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x) block(x, z);
    }
    void buildRegions() { service().getSearchType(0)->strategicMap->build(); }

    // An AI template of a physical plug-in and, for a mover, a mobile one on the vehicle with the turn radius.
    kesk::vd::ai::AITemplate& kind(const std::string& name, bool mover, int32_t vehicle = c_walker,
                                   float turnRadius = 0.0f) {
        kesk::vd::ai::AITemplate& made = w.aiTemplate(name, {kesk::vd::ai::AIObjectPlugInType::Physical});
        if (mover) {
            auto mobile = std::make_shared<kesk::vd::ai::AITemplateMobile>();
            mobile->m_vehicleNumber = vehicle;
            mobile->m_turnRadius = turnRadius;
            made.addPlugIn(mobile);
        }
        return made;
    }
    // A body of the AI template (whose radius the first body of the kind gives) of the side.
    GroundBody& body(const std::string& aiTemplate, const Vec3& at, float radius = 0.5f, int32_t side = c_side) {
        bodies.push_back(std::make_unique<GroundBody>(at, radius));
        GroundBody& made = *bodies.back();
        w.main.attachAIData(&made, aiTemplate);
        if (kesk::vd::ai::AIObject* object = kesk::vd::ai::aiObjectOf(&made)) object->setSide(side);
        return made;
    }
    uint32_t handle(GroundBody& of, int32_t side = c_side) {
        kesk::vd::ai::AIObject* object = kesk::vd::ai::aiObjectOf(&of);
        return object ? object->getInformationHandle(side) : kesk::vd::ai::c_noHandle;
    }
    kesk::vd::ai::Information* info(GroundBody& of, int32_t side = c_side) { return w.table.resolve(handle(of, side)); }
    // Where the body last stood on a passable cell, as its mobile plug-in records it.
    static void lastPassable(GroundBody& of, const Vec3& at) {
        kesk::vd::ai::aiObjectOf(&of)->getMobile()->setLastValidPosition(at);
    }

    AIWorld w;
    vdtest::ScopedMapGeometry geometry{8};
    std::vector<std::unique_ptr<GroundBody>> bodies;
};

}  // namespace testsupport
