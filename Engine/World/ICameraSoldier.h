#pragma once
#include <cstdint>

#include "Engine/Core/Mat4.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

// What a view camera asks of the soldier whose eye it shows. The soldier class derives from it; until soldiers
// exist no object does, so a camera skips these steps (its inside view is then the camera's own transform).
class ICameraSoldier {
public:
    // First person while the camera is inside, third person otherwise.
    virtual void setFirstPerson(bool on) = 0;
    // The pose channel in the template's state of that pose; -1 clears the channel.
    virtual void setPoseAnimationState(int32_t pose) = 0;
    // The pose channel in that animation state; false when it had the state already.
    virtual bool setPoseChannelState(int32_t animationState) = 0;
    // Recomputes the eye transform, relative to the soldier, from the animation channels.
    virtual void updateCameraTransform(float dt) = 0;
    virtual const Mat4& getCameraMatrix() = 0;

protected:
    ~ICameraSoldier() = default;
};

// The object as a soldier, null when it is none: its template is a soldier template and it answers the camera.
inline ICameraSoldier* cameraSoldierOf(IObject* object) {
    if (!object || !object->m_template || object->m_template->getClassId() != CID_VDSoldierTemplate) return nullptr;
    return dynamic_cast<ICameraSoldier*>(object);
}

}  // namespace kesk::orn2::world
