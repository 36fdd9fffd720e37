#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_INetworkableInfoManager = 0x8E29A2FD;
// Registered by the world's network object-template module, not by the io layer.
constexpr uint32_t CID_NetworkableInfoManager = 0xCCCCE9FB;

// The descriptors of replicated object types. The io module only declares the singleton; the world layer that
// implements it gives the interface its operations.
class INetworkableInfoManager : public IBase {};

// Filled by the class manager from the io module's "NetworkableInfoManager" singleton.
inline INetworkableInfoManager* networkableInfoManager = nullptr;

}  // namespace kesk::orn2::io
