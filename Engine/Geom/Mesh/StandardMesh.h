#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/Mesh/BStandardMesh.h"
#include "Engine/Geom/Mesh/BStandardMeshTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_StandardMeshTemplate = 0x838F54FD;
inline constexpr const char* c_standardMeshTemplateClassName = "kesk.orn2.geom.GeometryTemplate.StandardMesh";
constexpr uint32_t c_standardMeshesPerBlock = 4096;

// The standard meshes live here; the geometry base module makes the pool at its init and releases it at its
// shutdown.
extern IMemoryPool* standardMeshPool;
// Makes the pool when it is missing; one that exists may hold live meshes and is kept.
void createStandardMeshPool();
void releaseStandardMeshPool();

using StandardMeshBlock = MeshBlock;
class StandardMesh;

// "GeometryTemplate.create StandardMesh <name>", or a "StandardMesh:<file>" name where a template is wanted.
class StandardMeshTemplate : public BStandardMeshTemplate<IStandardMeshTemplate, StandardMesh, StandardMeshBlock> {
    VD_IMPLEMENT_REFCOUNT

public:
    StandardMeshTemplate() = default;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_StandardMeshTemplate; }
    // A mesh from the pool with one reference for the caller; null, with "mem err", without the pool.
    IGeometry* createMesh() override;

protected:
    ~StandardMeshTemplate() override = default;
    size_t objectSize() const override { return sizeof(StandardMeshTemplate); }
};

// The geometry of a rigid object made from a mesh template.
class StandardMesh final : public BStandardMesh<IStandardMesh, StandardMeshTemplate> {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit StandardMesh(StandardMeshTemplate* t) : BStandardMesh(t) {}

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    IBase* queryInterface(uint32_t interfaceId) override;

private:
    ~StandardMesh() override = default;
};

}  // namespace kesk::orn2::geom
