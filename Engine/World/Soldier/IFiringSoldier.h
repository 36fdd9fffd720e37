#pragma once
#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IObject.h"
#include "Engine/World/IObjectTemplate.h"

namespace kesk::orn2::world {

// What a weapon asks of the soldier that carries it at a shot, a charge's release, a zoom and an empty weapon.
//
// The soldier gives its recoil (`startRecoil`) and upper-body fire animation (`playFireAnimation`). Seam: the change
// to a weapon that still has rounds (`selectWeaponWithAmmo`) is the hand weapons' work; it keeps the neutral answer
// here until then.
class IFiringSoldier {
public:
    virtual void startRecoil() {}
    virtual void playFireAnimation() {}
    virtual void selectWeaponWithAmmo() {}
    // Whether a weapon may zoom its view now.
    virtual bool isZoomAllowed() { return true; }
    // The view's zoom (1.0 unzoomed) and the camera's offset a zoomed weapon sets.
    virtual void setZoomFov(float /*fov*/) {}
    virtual void setZoomCameraOffset(const Vec3& /*offset*/) {}

protected:
    ~IFiringSoldier() = default;
};

// The object as such a soldier: its template is a soldier template; null otherwise.
inline IFiringSoldier* firingSoldierOf(IObject* object) {
    if (!object || !object->m_template || object->m_template->getClassId() != CID_VDSoldierTemplate) return nullptr;
    return dynamic_cast<IFiringSoldier*>(object);
}

}  // namespace kesk::orn2::world
