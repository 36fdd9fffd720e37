#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Geom/CollisionModule.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Geom/StandardMeshRenderer.h"
#include "support/MeshFileBytes.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace meshtest {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using collisionstreamfixture::Bytes;
namespace sm = vdtest::sm;
using vdtest::boxCollisionStream;

// A class manager with the geometry and collision classes and the mesh pools, files under a temporary working
// folder, and a template manager and the mesh renderer in their holders; all put back at the end.
class MeshFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedManager = geometryTemplateManager;
        m_manager = static_cast<GeometryTemplateManager*>(static_cast<IGeometryTemplateManager*>(
            classManager->createInstance(CID_GeometryTemplateManager, IID_IGeometryTemplateManager, 0)));
        geometryTemplateManager = m_manager;
        m_savedRenderer = standardMeshRenderer;
        m_renderer = static_cast<StandardMeshRenderer*>(static_cast<IStandardMeshRenderer*>(
            classManager->createInstance(CID_StandardMeshRenderer, IID_IStandardMeshRenderer, 0)));
        standardMeshRenderer = m_renderer;
    }
    void TearDown() override {
        EXPECT_TRUE(m_renderer->getMeshes().empty()) << "a mesh outlived its test";
        standardMeshRenderer = m_savedRenderer;
        static_cast<IStandardMeshRenderer*>(m_renderer)->release();
        geometryTemplateManager = m_savedManager;
        static_cast<IGeometryTemplateManager*>(m_manager)->release();
    }

    // Where the file manager finds "StandardMesh/<file>.sm": it takes paths in lower case.
    void writeFile(const std::string& file, const Bytes& bytes) {
        dir.write("standardmesh/" + file + ".sm", std::string(bytes.data().begin(), bytes.data().end()));
    }
    RefPtr<StandardMeshTemplate> makeTemplate(const std::string& name, const std::string& file) {
        auto t = RefPtr<StandardMeshTemplate>::adopt(static_cast<StandardMeshTemplate*>(
            static_cast<IStandardMeshTemplate*>(createObject<StandardMeshTemplate>(IID_IStandardMeshTemplate, 0))));
        t->setName(name);
        t->setFile(file);
        return t;
    }
    // The mesh's one reference; null when the template did not load.
    RefPtr<StandardMesh> makeMesh(StandardMeshTemplate& t) {
        IGeometry* g = t.createGeometry();
        return RefPtr<StandardMesh>::adopt(g ? static_cast<StandardMesh*>(static_cast<IStandardMesh*>(g)) : nullptr);
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    // The base module's init makes the mesh pools.
    vdtest::ScopedModules modules{{new BaseModule(), new CollisionModule()}};
    GeometryTemplateManager* m_manager = nullptr;
    IGeometryTemplateManager* m_savedManager = nullptr;
    StandardMeshRenderer* m_renderer = nullptr;
    IStandardMeshRenderer* m_savedRenderer = nullptr;
};

}  // namespace meshtest
