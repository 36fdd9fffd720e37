#pragma once

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::animationTools {
class Skeleton;
}

namespace kesk::orn2::world {

// The skeleton of the soldier who operates a vehicle, on which the vehicle's animated bundles place the targets
// of his hands. The soldier answers it.
class ISoldierSkeleton {
public:
    // Null while the soldier has none.
    virtual animationTools::Skeleton* getSkeleton() = 0;

protected:
    ~ISoldierSkeleton() = default;
};

// The soldier's skeleton, null when the object is no soldier (its template is no soldier template) or has none.
inline animationTools::Skeleton* soldierSkeletonOf(IObject* object) {
    if (!object || !object->m_template || object->m_template->getClassId() != CID_VDSoldierTemplate) return nullptr;
    auto* soldier = dynamic_cast<ISoldierSkeleton*>(object);
    return soldier ? soldier->getSkeleton() : nullptr;
}

}  // namespace kesk::orn2::world
