#pragma once
#include <cstdint>

#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::world {

constexpr uint32_t c_distCompareLodSelector2 = 38066;

// The selector that can switch its object to a destroyed look; selectors answer this type id only when they are
// one.
class IDistCompareLodSelector2 : public ILodSelector {
public:
    virtual void setDestroyed(bool destroyed) = 0;

protected:
    ~IDistCompareLodSelector2() = default;
};

// Raised while a fading wreck looks its mesh up, so these selectors answer their destroyed level.
inline bool distCompareSelector2Enabled = false;

}  // namespace kesk::orn2::world
