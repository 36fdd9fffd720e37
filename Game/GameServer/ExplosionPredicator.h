#pragma once
#include <cstdint>

#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ObjectPredicator.h"

namespace kesk::vd {

// What shields a soldier from a blast: anything that collides, except the soldier's own tree and other soldiers.
class ExplosionPredicator final : public orn2::world::ObjectPredicator {
public:
    explicit ExplosionPredicator(orn2::world::IObject* ignoredRoot) : m_ignoredRoot(ignoredRoot) {}

    bool accept(orn2::world::IObject* object) override {
        if (!object || orn2::world::getRootObject(object) == m_ignoredRoot) return false;
        if (object->m_template && object->m_template->getClassId() == orn2::world::CID_VDSoldierTemplate)
            return false;
        return (object->m_flags & orn2::world::hasCollision) != 0;
    }
    uint32_t getFlags() override { return orn2::world::hasCollision; }
    bool descendInto(orn2::world::IObject*) override { return true; }

private:
    orn2::world::IObject* m_ignoredRoot;
};

}  // namespace kesk::vd
