#pragma once
// The bench of the take-cover tests: the AI's view of a world (support/AIWorld.h) shaped as the sample AI level
// (four bot rows, two sides over 1,024 × 1,024) with one land path map whose cells the test blocks, objects whose
// shapes are boxes (or boxes with portals) of the test's size, and a plan bot that runs what a builder answers.
#include <cstdint>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AISettings.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/MapBuildFakes.h"
#include "AI/PathFinding/Vehicle.h"
#include "AI/PlanGenerator.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/PlanBot.h"
#include "support/SmallAISettings.h"
#include "support/RestoreGlobal.h"

namespace vdtest {

class CoverWorld : public ::testing::Test {
protected:
    using Vec3 = kesk::orn2::Vec3;
    using IObject = kesk::orn2::world::IObject;

    CoverWorld() {
        paths().addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
        paths().addSearchType("land", 0, 0);
    }

    kesk::vd::ai::AIPathfinding& paths() { return *w.main.getPathfinding(); }
    // An object of the world template whose shape is a box of the half extents (its radius their length).
    IObject* boxed(const std::string& kind, const Vec3& at, const Vec3& half, int32_t side) {
        IObject* object = w.place(kind, at, side);
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }
    // The same with a portal (an entrance) for each polygon.
    IObject* portalled(const std::string& kind, const Vec3& at, const Vec3& half, int32_t side,
                       std::vector<std::vector<Vec3>> portals) {
        IObject* object = w.place(kind, at, side);
        object->m_geometry =
            kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&portalShapes.emplace_back(half, std::move(portals)));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }
    // The last box its faces, so its surface points lie on its sides.
    void giveFaces() { shapes.back().faceLevels = {testsupport::BoxCollisionMesh::faces()}; }
    void block(int32_t x, int32_t z, bool blocked = true) {
        kesk::vd::ai::CellMap* map = paths().getVehicleTask(0)->getLevelMap(0);
        map->makeTilesPrivate(kesk::vd::ai::MapPos{x, 0, z}, kesk::vd::ai::MapPos{x, 0, z});
        map->setValue(kesk::vd::ai::MapPos{x, 0, z}, blocked ? 1 : 0);
    }

    // The bot runs what the builder answered, as the bot's decision step installs it.
    kesk::vd::ai::BAPStatement* run(kesk::vd::ai::PlanGenerator& builder) { return bot.install(builder); }

    testsupport::SmallAISettings smallSettings;
    kesk::vd::ai::AISettings& settings = smallSettings.settings;
    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    std::deque<mapbuildfakes::PortalBox> portalShapes;
    testsupport::AIWorld w;
    testsupport::PlanBot bot;
};

}  // namespace vdtest
