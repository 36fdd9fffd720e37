#pragma once
#include "Engine/Core/IBase.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IAIWeaponModel = 9990004;

// The AI's model of a weapon (component IID_IAIWeaponModel of a fire arm on an AI level), as the world meets it:
// the object holds it, tells it of its init and tells it when the object leaves the AI's world, after which the
// model answers as an empty weapon to whoever still lists it.
class IAIWeaponModel : public IBase {
public:
    virtual void onOwnerInit() = 0;
    virtual void onOwnerGone() = 0;

protected:
    ~IAIWeaponModel() override = default;
};

// The model a world object carries; null for none, and for a component of another kind stored under the id.
inline IAIWeaponModel* aiWeaponModelOf(IObject* object) {
    return object ? dynamic_cast<IAIWeaponModel*>(
                        static_cast<IBase*>(object->getComponent(IID_IAIWeaponModel, IID_IAIWeaponModel)))
                  : nullptr;
}

}  // namespace kesk::orn2::world
