#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/PathFinding/MapBuildFakes.h"

namespace aiobjectcovertest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

AIObjectCover* coverOf(kesk::orn2::world::IObject& object) {
    AIObject* ai = aiObjectOf(&object);
    return ai ? dynamic_cast<AIObjectCover*>(ai->getPlugIn(AIObjectPlugInType::Cover)) : nullptr;
}

// A shelter's portals are those of its owner's portal mesh, read as the mesh stands; its entrances are its
// template's, one per portal, and what either lacks reads as none.
TEST(AIObjectCoverTest, AShelterAnswersItsOwnersPortalsAndItsTemplatesEntrances) {
    mapbuildfakes::PortalBox mesh(Vec3(2, 2, 2), {{Vec3(2, 0, -1), Vec3(2, 1, -1), Vec3(2, 1, 1)},
                                                  {Vec3(-2, 0, 0), Vec3(-2, 1, 0)}});
    mapbuildfakes::MapObject house(Vec3(10, 0, 10));
    house.setGeometry(&mesh);
    const mapbuildfakes::Entrances entrances{{Vec3(2, 0, 0)}, {Vec3(1, 0, 0)}};
    mapbuildfakes::giveAIObject(house, {ITStructure}, false, &entrances);
    AIObjectCover* cover = coverOf(house);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getTemplate().m_coverValue, 1.0f);
    EXPECT_EQ(cover->getPortalCount(), 2u);
    EXPECT_EQ(cover->getPortalPointCount(0), 3u);
    EXPECT_EQ(cover->getPortalPointCount(1), 2u);
    EXPECT_EQ(cover->getPortalPoint(0, 2), Vec3(2, 1, 1));
    EXPECT_EQ(cover->getPortalPoint(1, 0), Vec3(-2, 0, 0));
    EXPECT_EQ(cover->getCoverPoint(0), Vec3(2, 0, 0));
    EXPECT_EQ(cover->getCoverPointVector(0), Vec3(1, 0, 0));
    // Beyond what the mesh and the template hold.
    EXPECT_EQ(cover->getPortalPointCount(2), 0u);
    EXPECT_EQ(cover->getPortalPoint(0, 3), Vec3());
    EXPECT_EQ(cover->getPortalPoint(5, 0), Vec3());
    EXPECT_EQ(cover->getCoverPoint(1), Vec3());
    EXPECT_EQ(cover->getCoverPointVector(1), Vec3());

    // The mesh changes: the shelter reads it anew.
    mesh.polygons.pop_back();
    EXPECT_EQ(cover->getPortalCount(), 1u);

    mapbuildfakes::MapObject shed(Vec3(20, 0, 20));
    testsupport::BoxCollisionMesh plain(Vec3(1, 1, 1));
    shed.setGeometry(&plain);
    mapbuildfakes::giveAIObject(shed, {}, false, &entrances);
    ASSERT_NE(coverOf(shed), nullptr);
    EXPECT_EQ(coverOf(shed)->getPortalCount(), 0u);
    EXPECT_EQ(coverOf(shed)->getPortalPointCount(0), 0u);
}

}  // namespace
}  // namespace aiobjectcovertest
