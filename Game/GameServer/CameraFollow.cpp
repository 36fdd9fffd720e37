/*
 * Puts a camera on a followed transform and later brings it back. follow leaves the switch to
 * c_followViewMode to its caller, and that mode is how the next call knows that the old view is
 * already kept.
 */
#include "Game/GameServer/CameraFollow.h"

#include "Engine/Rend/RenderView.h"
#include "Engine/World/ICameraObject.h"

namespace kesk::vd {

bool CameraFollow::follow(orn2::world::ICameraObject& camera, const orn2::Mat4& transform,
                          const orn2::RenderView* view) {
    camera.setCameraMatrix(transform);
    // A camera already following keeps what it showed before the first follow.
    if (camera.getViewMode() == c_followViewMode) return false;
    m_savedViewMode = camera.getViewMode();
    if (view) m_savedFov = view->getFov();
    return true;
}

void CameraFollow::restore(orn2::world::ICameraObject& camera, orn2::RenderView* view) {
    // Needs an earlier follow: until then the kept values are still 0.
    if (view) view->setFov(m_savedFov);
    camera.setViewMode(m_savedViewMode, 0, false);
    camera.setCameraMatrix(orn2::Mat4::identity());
    m_followedId = c_nothingFollowed;
}

}  // namespace kesk::vd
