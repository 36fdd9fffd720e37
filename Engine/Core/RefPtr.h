#pragma once
#include <cstddef>
#include <utility>

namespace kesk::orn2 {

// Holds one reference to an `IBase` object and releases it on reset and destruction. `adopt` takes over a
// reference the caller already holds (what `createInstance` hands out); `share` adds one of its own.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    ~RefPtr() { reset(); }
    RefPtr(const RefPtr& other) : m_object(other.m_object) {
        if (m_object) m_object->addRef();
    }
    RefPtr(RefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    RefPtr& operator=(const RefPtr& other) {
        if (other.m_object) other.m_object->addRef();
        reset();
        m_object = other.m_object;
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    static RefPtr adopt(T* object) {
        RefPtr holder;
        holder.m_object = object;
        return holder;
    }
    static RefPtr share(T* object) {
        if (object) object->addRef();
        return adopt(object);
    }

    // Clears the holder before the release, so whatever the release runs already sees it empty.
    void reset() {
        if (T* object = std::exchange(m_object, nullptr)) object->release();
    }
    // Hands the reference over to the caller; the holder is empty afterwards.
    T* detach() { return std::exchange(m_object, nullptr); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

}  // namespace kesk::orn2
