#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_ISoundInstance = 0x50D1A5E1;

// A playing sound of an object (a simple object's optional sound), as the objects that drive it see it. The sound
// itself is the player machine's; the server never makes one, so this server's objects only call it when a sound
// was given to them.
class ISoundInstance : public IBase {
public:
    virtual void start() = 0;
    virtual void stop() = 0;
    // Parameter 0 is the one the objects drive (a sonar's ping pitch).
    virtual void setParameter(int32_t index, float value) = 0;

protected:
    ~ISoundInstance() override = default;
};

// The object's sound as one that can be driven; null for none.
inline ISoundInstance* soundInstanceOf(IBase* sound) {
    return sound ? static_cast<ISoundInstance*>(sound->queryInterface(IID_ISoundInstance)) : nullptr;
}

}  // namespace kesk::orn2::world
