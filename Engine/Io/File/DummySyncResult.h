#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

// The result of a transfer that finished before the result was handed out; it carries the byte count.
class DummySyncResult : public IAsyncResult {
    VD_IMPLEMENT_REFCOUNT
public:
    explicit DummySyncResult(uint32_t value) : m_value(value) {}

    IBase* queryInterface(uint32_t interfaceId) override {
        return interfaceId == IID_IBase || interfaceId == IID_IAsyncResult ? interfaceOf<IAsyncResult>(this)
                                                                           : nullptr;
    }
    bool isComplete() override { return true; }
    bool hasByteCount() override { return true; }
    uint32_t value() const { return m_value; }

private:
    ~DummySyncResult() override = default;

    uint32_t m_value;
};

}  // namespace kesk::orn2::io
