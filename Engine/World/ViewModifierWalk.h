#pragma once
#include <cstdint>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// Hands the value to the geometries of the object, its later siblings and everything below them. Kit parts keep
// their own view and are passed over with their subtrees; the children of an effect bundle take the value too.
void setViewModifierRecursive(IObject* first, uint32_t value);
// The same for the object and what is below it, not its siblings.
void setViewModifierOfTree(IObject* object, uint32_t value);

}  // namespace kesk::orn2::world
