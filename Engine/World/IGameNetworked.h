#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {
struct NetworkableDescriptor;
}

namespace kesk::vd {

constexpr uint32_t IID_IGameNetworked = 120001;

// A game that talks to others over the network. The network manager sits below the game and tells it through
// this view which descriptors the joined clients should hold ghosts of.
class IGameNetworked : public orn2::IBase {
public:
    // Every joined client gets a permanent ghost of the descriptor.
    virtual void addGhostForAllClients(orn2::io::NetworkableDescriptor* descriptor) = 0;
    // Every joined client whose view gives the descriptor a priority above 0 gets a ghost of it.
    virtual void addGhostForAllClientsByPriority(orn2::io::NetworkableDescriptor* descriptor) = 0;
    // Called before the descriptor is freed: no client may keep a ghost of it.
    virtual void removeGhostForAllClients(orn2::io::NetworkableDescriptor* descriptor) = 0;

protected:
    ~IGameNetworked() override = default;
};

}  // namespace kesk::vd
