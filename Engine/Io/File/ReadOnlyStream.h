#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

// What every read-only stream answers alike: it reads, refuses every write, and is a plain or nonlinear stream.
class ReadOnlyStream : public INonlinearStream {
public:
    IBase* queryInterface(uint32_t interfaceId) override {
        if (interfaceId == IID_IBase || interfaceId == IID_IStream || interfaceId == IID_INonlinearStream)
            return static_cast<IBase*>(this);
        return nullptr;
    }
    uint32_t write(const void*, uint32_t) final { return 0; }
    bool canRead() override { return true; }
    bool canWrite() final { return false; }

protected:
    ~ReadOnlyStream() override = default;
};

}  // namespace kesk::orn2::io
