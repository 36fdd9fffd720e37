#pragma once
// A world for the avoid behaviour and its builders: kinds that move on physics nodes and measure 3 about their
// centres (boxes of half extents 2, 1, 2), placed in the information grids, with a look-ahead of 2 s and a top
// speed of 10, and a path map of one search type (0) over the world for the builders' free rectangles.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedMapGeometry.h"

namespace vdtest {

struct AvoidWorld {
    static constexpr int32_t c_side = 1;

    AvoidWorld() {
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
        settings.setMaxNBots(4);
        const std::vector<std::string> moving = {"hasMobilePhysics 1"};
        using kesk::vd::ai::AIObjectPlugInType;
        for (const char* kind : {"jeep", "car", "ghost", "runner", "plane"}) {
            kesk::vd::ai::AITemplate& made =
                w.kind(kind, {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit},
                       moving);
            auto& mobile = static_cast<kesk::vd::ai::AITemplateMobile&>(*made.getPlugIn(AIObjectPlugInType::Mobile));
            mobile.m_avoidCollisionLookAhead = 2.0f;
            mobile.m_maxSpeed = 10.0f;
            mobile.m_vehicleNumber = 0;
            const std::string name = kind;
            if (name == "runner") made.m_types = int32_t(1u << kesk::vd::ai::ITSoldier);
            if (name == "plane") {
                made.m_types = int32_t(1u << kesk::vd::ai::ITAir);
                made.addPlugIn(std::make_shared<kesk::vd::ai::AITemplateControlInfo3d>());
            } else {
                made.addPlugIn(std::make_shared<kesk::vd::ai::AITemplateControlInfo>());
            }
        }
    }

    // An object of the kind at the position, moving at the velocity, of the other side; the kind's mass is that
    // of its first object.
    kesk::vd::ai::AIObject* place(const std::string& kind, const kesk::orn2::Vec3& at,
                                  const kesk::orn2::Vec3& velocity, float mass = 1500.0f) {
        kesk::orn2::world::IObject* object = w.place(kind, at, c_side + 1);
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(
            &shapes.emplace_back(kesk::orn2::Vec3(2, 1, 2)));
        auto* node = kesk::orn2::queryAs<kesk::orn2::world::IPhysicsNode>(object->m_physicsNode,
                                                                          kesk::orn2::world::IID_IPhysicsNode);
        node->setVelocity(velocity);
        node->setMass(mass);
        // Entered in the grids as the world's update enters what it moved.
        w.main.objectMoved(object->m_aiObject);
        return testsupport::AIWorld::ai(object);
    }
    uint32_t handle(kesk::vd::ai::AIObject* object) { return object->getInformationHandle(c_side); }
    // The bot's own object of the kind at (100, 12, 100), moving at the velocity, of the bot's side: its handle.
    uint32_t own(const kesk::orn2::Vec3& velocity, const std::string& kind = "jeep") {
        kesk::vd::ai::AIObject* made = place(kind, kesk::orn2::Vec3(100, 12, 100), velocity);
        made->setSide(c_side);
        w.main.objectMoved(made);
        return handle(made);
    }
    // The one search type's map, all passable.
    void pathMap() {
        kesk::vd::ai::AIPathfinding* paths = w.main.getPathfinding();
        // Set after the AI's start, which takes the world map size of the settings.
        mapGeometry.emplace(8);
        paths->addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
        paths->addSearchType("car", 0, 0);
    }

    RestoreGlobal<kesk::vd::ai::IAISettings*> keepSettings{kesk::vd::ai::aiSettings};
    RestoreGlobal<kesk::vd::ai::IAISettingsModifier*> keepModifier{kesk::vd::ai::aiSettingsModifier};
    kesk::vd::ai::AISettings settings;
    std::deque<testsupport::BoxCollisionMesh> shapes;
    // A 256 world of one-unit cells for the path map.
    std::optional<ScopedMapGeometry> mapGeometry;
    testsupport::AIWorld w;
};

}  // namespace vdtest
