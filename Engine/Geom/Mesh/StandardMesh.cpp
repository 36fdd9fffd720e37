/*
 * Keeps the pool that standard meshes are allocated from and answers interface queries for the
 * mesh and its template. The pool has to be made before the first createMesh, and the meshes
 * should be gone before it is released, because their operator delete hands the memory back
 * through the same global pointer.
 */
#include "Engine/Geom/Mesh/StandardMesh.h"

#include "Engine/Core/PoolAllocation.h"

namespace kesk::orn2::geom {

IMemoryPool* standardMeshPool = nullptr;

namespace {

constexpr uint32_t c_standardMeshElementSize = sizeof(StandardMesh);

}  // namespace

// One block holds 4096 elements, each exactly the size of a StandardMesh.
void createStandardMeshPool() {
    if (!standardMeshPool)
        standardMeshPool = createMemoryPool(c_standardMeshElementSize,
                                            c_standardMeshElementSize * c_standardMeshesPerBlock, 0, 0);
}

void releaseStandardMeshPool() {
    if (standardMeshPool) standardMeshPool->release();
    // Cleared so that createStandardMeshPool can make a new pool afterwards.
    standardMeshPool = nullptr;
}

IBase* StandardMeshTemplate::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        // The base ids share one answer, so a query for IBase gives the same pointer whichever of
        // them led to it.
        case IID_IBase:
        case IID_IPersist:
        case IID_IGeometryTemplate:
        case IID_IStandardMeshTemplate: return interfaceOf<IStandardMeshTemplate>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case IID_IStringInit: return interfaceOf<IStringInit>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

IGeometry* StandardMeshTemplate::createMesh() {
    auto* mesh = new StandardMesh(this);
    // The null test matters because the class's operator new is noexcept: when it returns null,
    // the constructor is skipped and the expression yields null.
    return mesh ? static_cast<IStandardMesh*>(mesh) : nullptr;
}

void* StandardMesh::operator new(size_t size) noexcept {
    return allocateFromPool(standardMeshPool, c_standardMeshElementSize, size);
}

void StandardMesh::operator delete(void* element) { freeToPool(standardMeshPool, element); }

IBase* StandardMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IRenderable:
        case IID_IGeometry:
        case IID_IStandardMesh: return interfaceOf<IStandardMesh>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case IID_IVectorCollider: return interfaceOf<IVectorCollider>(this);
        case IID_ICollisionMesh: return interfaceOf<ICollisionMesh>(this);
        case IID_IPortalMesh: return interfaceOf<IPortalMesh>(this);
        case IID_IPortalCollider: return interfaceOf<IPortalCollider>(this);
        case IID_IViewModifier: return interfaceOf<IViewModifier>(this);
        case IID_ILightSampleable2: return interfaceOf<ILightSampleable2>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

}  // namespace kesk::orn2::geom
