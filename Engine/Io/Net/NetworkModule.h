#pragma once
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::io {

// The pool for network message objects, created by the network module's init. Nothing in the transport draws
// from it.
extern IMemoryPool* networkMessagePool;

// The module of the network messages: its init creates their pool.
class NetworkModule : public ::kesk::orn2::ModuleBase {
public:
    static constexpr uint32_t c_messageSize = 52;
    static constexpr uint32_t c_messageBlockBytes = 53248;

    bool init() override;

protected:
    ~NetworkModule() override = default;
};

}  // namespace kesk::orn2::io
