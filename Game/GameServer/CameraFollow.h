#pragma once
#include <cstdint>

#include "Engine/Core/Mat4.h"

namespace kesk::orn2 {
class RenderView;
}
namespace kesk::orn2::world {
class ICameraObject;
}

namespace kesk::vd {

// A player's camera that follows an object (a shell in flight, a scout's view): what the camera showed before, so
// that it can go back to it, and the object followed. One follow at a time for the whole game.
class CameraFollow {
public:
    // The external view the follow shows.
    static constexpr int32_t c_followViewMode = 17;
    static constexpr int32_t c_nothingFollowed = -1;

    // The camera takes the transform to follow. Unless it already shows a follow, its view mode and the view's
    // field of view are kept first; true when they were kept now.
    bool follow(orn2::world::ICameraObject& camera, const orn2::Mat4& transform, const orn2::RenderView* view);
    // The kept field of view and view mode come back, the camera follows nothing and the follow ends.
    void restore(orn2::world::ICameraObject& camera, orn2::RenderView* view);

    void setFollowedId(int32_t objectId) { m_followedId = objectId; }
    int32_t getFollowedId() const { return m_followedId; }
    int32_t getSavedViewMode() const { return m_savedViewMode; }
    float getSavedFov() const { return m_savedFov; }

private:
    float m_savedFov = 0.0f;
    int32_t m_followedId = c_nothingFollowed;
    int32_t m_savedViewMode = 0;
};

}  // namespace kesk::vd
