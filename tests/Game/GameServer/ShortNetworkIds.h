#pragma once
// A network manager whose automatic ids are all taken but the given number, each by a descriptor of one networkable
// that answers only its id. The descriptors go with the manager.
#include <cstdint>
#include <iterator>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/GameServer/IdNetworkable.h"

namespace vdtest {

class ShortNetworkIds {
public:
    explicit ShortNetworkIds(uint32_t leftFree) {
        using kesk::orn2::io::NetworkManager;
        const uint32_t last = 65535u - leftFree;
        for (uint32_t id = NetworkManager::c_firstAutomaticId; id <= last; ++id) {
            auto* descriptor = new kesk::orn2::io::NetworkableDescriptor();
            descriptor->slots.push_back({&m_held});
            manager.createDescriptor(descriptor, static_cast<uint16_t>(id));
        }
    }
    // Gives back the highest id taken.
    void freeOne() {
        auto& descriptors = manager.getDescriptors();
        auto highest = std::prev(descriptors.end());
        delete highest->second;
        descriptors.erase(highest);
    }

    kesk::orn2::io::NetworkManager manager;

private:
    IdNetworkable m_held{0};
};

}  // namespace vdtest
