/*
 * Holds the shared view pointer and builds the projection matrix from the view's settings.
 */
#include "Engine/Rend/RenderView.h"

#include <cmath>

namespace kesk::orn2 {

RenderView* renderView = nullptr;

Mat4 RenderView::getProjectionMatrix() const {
    const float xScale = 1.0f / std::tan(0.5f * m_fov);
    const float depth = m_viewDistance / (m_viewDistance - m_nearPlane);
    Mat4 projection;
    projection.m[0][0] = xScale;
    projection.m[1][1] = xScale / m_aspect;
    projection.m[2][2] = depth;
    projection.m[2][3] = 1.0f;
    // Cancels the depth term at the near distance, giving depth 0 there.
    projection.m[3][2] = -m_nearPlane * depth;
    return projection;
}

}  // namespace kesk::orn2
