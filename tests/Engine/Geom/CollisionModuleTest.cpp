/*
 * Checks what the collision module registers: three classes, appended in a fixed order, and no
 * singletons. Each factory is then called with a nonzero outer argument, with an interface its
 * class lacks and with one it has, and the object made must report the id it was registered under.
 */
#include "Engine/Geom/CollisionModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGridCollisionMesh.h"
#include "Engine/Geom/IPortalCollider.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/Geom/IStreamPersist.h"
#include "Engine/Geom/IVectorCollider.h"

namespace collisionmoduletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

TEST(CollisionModule, OffersTheThreeMeshClassesInOrderAndNothingElse) {
    CollisionModule* module = new CollisionModule();
    // An entry already in the list must stay in front, which is why the checks below start at
    // index 1.
    std::vector<ClassInfo> classes{{1, "earlier", nullptr}};
    module->getClasses(classes);
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
    EXPECT_TRUE(module->init());
    EXPECT_TRUE(module->shutdown());
    module->release();

    // missingId is an interface the class does not answer. For the grid class that is
    // IID_ICollisionMesh, which the simple class offers.
    const struct {
        uint32_t id;
        const char* name;
        uint32_t interfaceId;
        uint32_t missingId;
    } expected[] = {
        {0xEB97C2FA, "kesk.orn2.geom.CollisionMesh.Simple", IID_ICollisionMesh, IID_IPortalMesh},
        {0x62FCC2FE, "kesk.orn2.geom.CollisionMesh.Grid", IID_IGridCollisionMesh, IID_ICollisionMesh},
        {0x99C3C2FC, "kesk.orn2.geom.PortalMesh.standard", IID_IPortalCollider, IID_IVectorCollider},
    };
    ASSERT_EQ(classes.size(), 1 + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ClassInfo& info = classes[i + 1];
        EXPECT_EQ(info.classId, expected[i].id) << i;
        EXPECT_EQ(info.className, expected[i].name) << i;
        ASSERT_NE(info.factory, nullptr) << i;
        EXPECT_EQ(info.factory(expected[i].interfaceId, 1), nullptr) << "an outer argument " << i;
        // The refused object is released, which the leak check at exit sees.
        EXPECT_EQ(info.factory(expected[i].missingId, 0), nullptr) << i;
        IBase* made = info.factory(expected[i].interfaceId, 0);
        ASSERT_NE(made, nullptr) << i;
        auto* persist = static_cast<IStreamPersist*>(made->queryInterface(IID_IStreamPersist));
        ASSERT_NE(persist, nullptr) << i;
        EXPECT_EQ(persist->getClassId(), expected[i].id) << i;
        // queryInterface added no reference, so this one release brings the count to 0.
        EXPECT_EQ(made->release(), 0u) << i;
    }
}

}  // namespace
}  // namespace collisionmoduletest
