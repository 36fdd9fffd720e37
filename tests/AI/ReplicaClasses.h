#pragma once
// What a joined test client holds of the hosted level's run-time objects, by the server's template: the level makes
// its vehicles at run time too, before the soldiers, so a client that took every run-time object for a soldier would
// misread the vehicles' ghosts.
#include <cstdint>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"

namespace replicaclasses {

// The class of the client's replica of a run-time object of the server's template: a soldier's, and a kit's with
// `kits`; 0 for what the client does not hold.
inline uint32_t replicaClassOf(uint32_t templateId, bool kits) {
    namespace world = kesk::orn2::world;
    world::IObjectTemplate* made =
        world::objectTemplateManager ? world::objectTemplateManager->getTemplateById(templateId) : nullptr;
    const uint32_t type = made ? made->getClassId() : 0;
    if (type == world::CID_VDSoldierTemplate) return world::VDSoldierNetworkableTraits::c_classId;
    return kits && type == world::CID_KitTemplate ? world::CID_KitNetworkable : 0;
}

// What a client holding the jeep makes of a run-time object: the jeep's hull a moving body's replica, a soldier a
// soldier's, nothing else.
inline uint32_t jeepOrSoldierClassOf(uint32_t templateId) {
    namespace world = kesk::orn2::world;
    world::IObjectTemplate* made =
        world::objectTemplateManager ? world::objectTemplateManager->getTemplateById(templateId) : nullptr;
    if (made && made->getName() == "jeep") return world::SimpleObjectNetworkableTraits::c_classId;
    return replicaClassOf(templateId, false);
}

// The newest state a client holds of a soldier's replica; null for none, or for a replica not a soldier's.
inline const kesk::orn2::world::VDSoldierRecord* newestOf(kesk::orn2::world::INetworkable* ghost) {
    auto* soldier = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(ghost);
    if (!soldier || soldier->getRingCount() == 0) return nullptr;
    return soldier->getRingEntry(soldier->getNewestIndex());
}

}  // namespace replicaclasses
