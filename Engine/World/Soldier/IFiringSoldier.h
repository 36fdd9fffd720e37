#pragma once
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

// What a weapon asks of the soldier that carries it at a shot, a charge's release, a zoom and an empty weapon.
//
// The soldier gives its recoil (`startRecoil`), upper-body fire animation (`playFireAnimation`) and the change to a
// weapon that still has rounds (`selectWeaponWithAmmo`); a hand weapon's spread reads his stance and input record.
class IFiringSoldier {
public:
    virtual void startRecoil() {}
    virtual void playFireAnimation() {}
    virtual void selectWeaponWithAmmo() {}
    // 0 standing, 1 crouching, 2 lying.
    virtual int32_t getWeaponStance() { return 0; }
    // The input of his current update; null for none.
    virtual const vd::PlayerInput* getWeaponInput() { return nullptr; }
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
