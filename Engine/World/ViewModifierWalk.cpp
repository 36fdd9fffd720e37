/*
 * Passes one view modifier value down an object tree by looping over siblings and recursing into
 * children, giving it to the geometries that answer to the view modifier interface.
 */
#include "Engine/World/ViewModifierWalk.h"

#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/Geom/IViewModifier.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

namespace {

uint32_t templateClass(IObject* object) { return object->m_template ? object->m_template->getClassId() : 0; }

// A null target or one without the interface is passed over, so callers need not test an object's
// geometry first.
void setOn(IBase* target, uint32_t value) {
    if (auto* modifier = target ? queryAs<geom::IViewModifier>(target, geom::IID_IViewModifier) : nullptr)
        modifier->setViewModifier(value);
}

}  // namespace

void setViewModifierRecursive(IObject* first, uint32_t value) {
    for (IObject* object = first; object; object = object->m_nextSibling) {
        const uint32_t kind = templateClass(object);
        if (kind == CID_KitPartTemplate || kind == CID_ActiveKitPartTemplate) continue;
        // Effect objects keep the value themselves.
        if (kind == fx::CID_EffectBundleTemplate)
            for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) setOn(child, value);
        setOn(object->m_geometry, value);
        setViewModifierRecursive(object->getFirstChild(), value);
    }
}

void setViewModifierOfTree(IObject* object, uint32_t value) {
    if (!object) return;
    IObject* next = object->m_nextSibling;
    // The walk takes siblings along; this one object alone goes through it.
    object->m_nextSibling = nullptr;
    setViewModifierRecursive(object, value);
    // Without this the object's later siblings would drop out of the parent's child list. Nothing
    // between the two assignments may return early.
    object->m_nextSibling = next;
}

}  // namespace kesk::orn2::world
