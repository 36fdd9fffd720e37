#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// The first object of template class `wanted` among the object, its later siblings and everything below them,
// depth first; disabled objects are not entered and an object of class `stop` ends the search of its chain.
IObject* findDescendantByClassId(IObject* object, uint32_t wanted, uint32_t stop);

}  // namespace kesk::orn2::world
