/*
 * Handles the renderer's lifetime, interface lookup, mesh removal and light-map reload. A reload
 * works through a flag: a request sets it, and the next update reloads the listed meshes in order
 * and clears it.
 */
#include "Engine/Geom/StandardMeshRenderer.h"

#include <algorithm>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IStandardMesh.h"

namespace kesk::orn2::geom {

IStandardMeshRenderer* standardMeshRenderer = nullptr;

uint32_t StandardMeshRenderer::release() {
    // The count is kept in a local because the object may be gone by the return.
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* StandardMeshRenderer::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IStandardMeshRenderer: return interfaceOf<IStandardMeshRenderer>(this);
        case io::IID_IFileChangeListener: return interfaceOf<io::IFileChangeListener>(this);
        default: return nullptr;
    }
}

void StandardMeshRenderer::removeMesh(IStandardMesh* mesh) {
    const auto found = std::find(m_meshes.begin(), m_meshes.end(), mesh);
    if (found == m_meshes.end()) {
        VD_LOG_FATAL << "Couldn't find StandardMesh in list";
        return;
    }
    m_meshes.erase(found);
}

// A request still pending is carried out first; the new one then waits for the next
// updateLightmapReload.
void StandardMeshRenderer::reloadLightmaps() {
    updateLightmapReload();
    requestLightmapReload();
}

void StandardMeshRenderer::updateLightmapReload() {
    if (!m_lightmapReloadPending) return;
    for (IStandardMesh* mesh : m_meshes) mesh->reloadLightmap();
    m_lightmapReloadPending = false;
}

}  // namespace kesk::orn2::geom
