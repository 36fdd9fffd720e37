#pragma once
#include <cstdint>

namespace kesk::orn2 {

constexpr uint32_t IID_IBase = 1;

// Root of every interface. Objects start with one reference; `release` deletes at zero. `queryInterface` answers
// the object seen as the requested interface, converted back to `IBase*` from that interface's own base, so a
// caller turns it into the interface with a static_cast; it adds no reference.
class IBase {
public:
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
    virtual IBase* queryInterface(uint32_t interfaceId) = 0;

protected:
    virtual ~IBase() = default;
};

// Answers `queryInterface` for interface `I` of `self`.
template <typename I, typename T>
inline IBase* interfaceOf(T* self) {
    return static_cast<IBase*>(static_cast<I*>(self));
}

// Asks an object for an interface and casts the answer; null when the object does not implement it.
template <typename I>
inline I* queryAs(IBase* object, uint32_t interfaceId) {
    return object ? static_cast<I*>(object->queryInterface(interfaceId)) : nullptr;
}

}  // namespace kesk::orn2

// The plain, non-atomic reference count every implementation keeps (objects change hands on one thread only).
#define VD_IMPLEMENT_REFCOUNT                                   \
private:                                                        \
    uint32_t m_refCount = 1;                                    \
                                                                \
public:                                                         \
    uint32_t addRef() override { return ++m_refCount; }         \
    uint32_t release() override {                               \
        const uint32_t left = --m_refCount;                     \
        if (left == 0) delete this;                             \
        return left;                                            \
    }                                                           \
    uint32_t refCount() const { return m_refCount; }
