#pragma once
// A kit's rifle as a joined client holds it.
#include <cstdint>
#include <map>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Weapons/FireArms.h"
#include "support/GameTestClient.h"
#include "support/ReplicaFireArms.h"

namespace vdtest {

// A kit's weapon replicates under the id that follows the kit's: the client holds it there as its game makes the
// rifle (magazines of that size and count), showing what it reads. Null when the id is held already.
inline ReplicaFireArms* holdKitsRifle(GameTestClient& client, uint16_t kitNetworkId, int32_t magSize,
                                      int32_t numOfMag) {
    ReplicaFireArms* rifle = nullptr;
    client.holdGhostTree(static_cast<uint16_t>(kitNetworkId + 1), [&]() -> kesk::orn2::world::IObject* {
        rifle = new ReplicaFireArms(magSize, numOfMag);
        GameTestClient::attachReplica(rifle, kesk::orn2::world::CID_FireArmsNetworkable);
        if (kesk::orn2::world::NetworkableBase* held = kesk::orn2::world::networkableOf(rifle))
            held->setApplyLock(false);
        return rifle;
    });
    return rifle;
}

// Has the join hold the soldiers and the kits' rifles (the sample kit's magazines: four of 30), each rifle kept by its
// kit's network id.
inline void askForSoldiersAndKitRifles(GameTestClient& client, GameTestClient::JoinRequest& request,
                                       std::map<uint16_t, ReplicaFireArms*>& rifles) {
    namespace world = kesk::orn2::world;
    // In the order the server first announces an object of each template: the soldiers, the rounds (a kit's reserve,
    // not held) and the kits.
    request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId, 0, world::CID_KitNetworkable};
    request.runTimeTree = [&client, &rifles](uint32_t classId, uint16_t networkId) -> world::IObject* {
        if (classId != world::CID_KitNetworkable) return nullptr;
        if (auto* rifle = holdKitsRifle(client, networkId, 30, 4)) rifles[networkId] = rifle;
        return nullptr;
    };
}

}  // namespace vdtest
