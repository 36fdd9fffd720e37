#pragma once
// A replicated object's network id, nothing more: what the game server's announcements of an object read.
#include <cstdint>

#include "Engine/World/Networkable/NetworkableBase.h"

namespace vdtest {

class IdNetworkable final : public kesk::orn2::world::NetworkableBase {
public:
    explicit IdNetworkable(uint16_t id) { setNetworkId(id); }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_INetworkable ? this : nullptr;
    }
    bool init(kesk::orn2::world::IObject*) override { return true; }
    bool write(kesk::orn2::io::BitStream&, kesk::orn2::world::StateBuffer*, uint32_t, int32_t, bool) override {
        return true;
    }
    void read(kesk::orn2::io::BitStream&, float, bool, kesk::orn2::world::StateBuffer*, bool) override {}
};

}  // namespace vdtest
