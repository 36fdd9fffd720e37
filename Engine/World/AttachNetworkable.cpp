/*
 * Builds a replication component for an object: the class manager creates it, the info manager's
 * binder fills it by the template's info name, and only a bound component is stored.
 */
#include "Engine/World/AttachNetworkable.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/INetworkableInfoManager.h"
#include "Engine/World/IObjectTemplate.h"
#include "Engine/World/NetworkableBase.h"

namespace kesk::orn2::world {

bool attachNetworkable(IObject* object, uint32_t networkableClassId) {
    if (!object || !object->m_template) return true;
    const std::string& infoName = object->m_template->getNetworkableInfo();
    if (infoName.empty()) return true;
    // Checked after the name, so objects without info succeed even when no manager exists.
    if (!io::networkableInfoManager) return false;
    auto* networkable = queryAs<INetworkable>(
        classManager ? classManager->createInstance(networkableClassId, IID_INetworkable, 0) : nullptr,
        IID_INetworkable);
    if (!networkable) return false;
    networkable->init(object);
    auto* binder = queryAs<INetworkableInfoBinder>(io::networkableInfoManager, IID_INetworkableInfoBinder);
    const bool bound = binder && binder->bindNetworkableInfo(networkable, infoName);
    if (bound) object->setComponent(IID_INetworkable, networkable);
    // Runs on both paths, so a component that failed to bind is let go.
    networkable->release();
    return bound;
}

}  // namespace kesk::orn2::world
