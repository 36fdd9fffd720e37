#pragma once
// A kit's rifle as a joined client holds it.
#include <cstdint>

#include "Engine/World/Networkable/NetworkableBase.h"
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

}  // namespace vdtest
