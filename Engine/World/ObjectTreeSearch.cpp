/*
 * Searches a tree of objects recursively for a template class, taking each object, then its later
 * siblings, then its children.
 */
#include "Engine/World/ObjectTreeSearch.h"

#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

// Later siblings, with everything below them, come before the object's own children.
IObject* findDescendantByClassId(IObject* object, uint32_t wanted, uint32_t stop) {
    if (!object) return nullptr;
    const bool enabled = !(object->m_flags & disabled);
    if (enabled) {
        const uint32_t classId = object->m_template ? object->m_template->getClassId() : 0;
        // Tested before `wanted`, so if both are the same class the answer is null. An object
        // without a template counts as class 0.
        if (classId == stop) return nullptr;
        if (classId == wanted) return object;
    }
    if (IObject* found = findDescendantByClassId(object->m_nextSibling, wanted, stop)) return found;
    if (!enabled) return nullptr;
    return findDescendantByClassId(object->getFirstChild(), wanted, stop);
}

}  // namespace kesk::orn2::world
