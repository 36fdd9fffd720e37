/*
 * The first renderer built while none is published becomes the shared one, withdrawn at its
 * destruction.
 */
#include "AI/AIDebugRenderer.h"

namespace kesk::vd::ai {

AIDebugRenderer::AIDebugRenderer() {
    if (!aiDebugRenderer) aiDebugRenderer = this;
}

AIDebugRenderer::~AIDebugRenderer() {
    if (aiDebugRenderer == this) aiDebugRenderer = nullptr;
}

}  // namespace kesk::vd::ai
