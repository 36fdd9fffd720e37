#pragma once
#include <cstdint>

#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::world {

// The selector that picks its level by comparing a value with its thresholds: a vehicle's position sets the value
// to show the inside (1) or the outside (0) of the vehicle it belongs to. Selectors answer the type id
// c_distanceCompareLodSelector only when they are one.
class IDistCompareLodSelector : public ILodSelector {
public:
    virtual void setCompareValue(float value) = 0;

protected:
    ~IDistCompareLodSelector() = default;
};

}  // namespace kesk::orn2::world
