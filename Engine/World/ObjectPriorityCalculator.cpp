/*
 * Finds the objects around the current render view and gives each geometry that supports it a
 * priority from its distance to the eye. The values are computed afresh on every calculate call
 * and none are kept here; without a view or an object manager the call does nothing.
 */
#include "Engine/World/ObjectPriorityCalculator.h"

#include "Engine/Core/IModule.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/Object/IObjectManager.h"

namespace kesk::orn2::world {

IBase* ObjectPriorityCalculator::create(uint32_t interfaceId, uint32_t outer) {
    return createObject<ObjectPriorityCalculator>(interfaceId, outer);
}

uint32_t ObjectPriorityCalculator::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* ObjectPriorityCalculator::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IObjectPriorityCalculator)
        return interfaceOf<IObjectPriorityCalculator>(this);
    return nullptr;
}

void ObjectPriorityCalculator::calculate() {
    const RenderView* view = renderView;
    IObjectManager* objects = objectManager;
    if (!view || !objects) return;
    // With a view distance of 500 the reach is 1000: an object 250 away gets priority 4, one 500
    // away gets 2, and one at 1000 or beyond keeps the priority it had.
    const float reach = 2.0f * view->getViewDistance();
    const Vec3 eye = view->getTransform().row(3);
    ObjectVector found;
    objects->getObjectsInRadius(eye, reach, found, nullptr);
    for (IObject* object : found) {
        if (!object) continue;
        auto* priority = static_cast<IGeometryPriority*>(
            static_cast<IBase*>(object->getComponent(geom::IID_IGeometry, IID_IGeometryPriority)));
        if (!priority) continue;
        // Only objects strictly inside the reach, so the value is always above 1; one at the eye itself has no
        // finite value and gets none.
        const float d = distance(eye, object->getPosition());
        if (d < reach && d > 0.0f) priority->setPriority(reach / d);
    }
}

}  // namespace kesk::orn2::world
