#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/IModule.h"

namespace kesk::orn2 {

constexpr uint32_t IID_IMemoryPool = 40005;

constexpr uint32_t CID_MemoryPoolIndexable = 40050;
constexpr uint32_t CID_MemoryPool = 40051;
constexpr uint32_t CID_MemoryPoolNull = 40052;

// Thin wrappers of the C heap; a pool hands memory it does not own to memFree.
void* memAlloc(uint32_t bytes);
void memFree(void* pointer);

class IAllocator : public IBase {
public:
    // One record of `size` bytes; pooling allocators ignore the size (it must not exceed their element size).
    virtual void* allocate(uint32_t size) = 0;
    virtual void free(void* pointer) = 0;
};

class IMemoryPool : public IAllocator {
public:
    virtual void* allocateElement(uint32_t size) = 0;
    virtual void freeElement(void* pointer) = 0;
    // Called once after creation. The second argument is the block bytes of a `MemoryPool` and the element count
    // of a `MemoryPoolIndexable`. Answers 0 when the geometry is refused (a size of 0, or no room for one element);
    // otherwise the bytes one block holds, or the element size for the heap pool, which holds nothing.
    virtual uint32_t init(uint32_t elementSize, uint32_t count, uint8_t flag) = 0;
};

// Fixed-size elements carved from one block, allocated on first use. Free elements form a list threaded through
// their own first bytes, so elements are at least a pointer wide and pointer-aligned. A full pool chains a further
// pool of the same geometry, which it owns. Its users allocate and free through the chain's first pool, which keeps
// where the search for room starts.
class MemoryPool : public IMemoryPool {
    VD_IMPLEMENT_REFCOUNT

public:
    MemoryPool() = default;
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    void* allocate(uint32_t size) override;
    void free(void* pointer) override;
    void* allocateElement(uint32_t size) override { return allocate(size); }
    void freeElement(void* pointer) override { free(pointer); }
    uint32_t init(uint32_t elementSize, uint32_t blockBytes, uint8_t flag) override;

    // Gives the element back to the pool of the chain whose block holds it; false when none does.
    bool releaseIfOwned(void* pointer);

    uint32_t elementSize() const { return m_elementSize; }
    uint32_t blockBytes() const { return m_blockBytes; }
    uint8_t flag() const { return m_flag; }
    int32_t capacity() const { return m_capacity; }
    int32_t usedCount() const { return m_used; }
    const uint8_t* block() const { return m_block; }
    MemoryPool* chainedPool() const { return m_chainedPool; }
    MemoryPool* ownerPool() const { return m_ownerPool; }

protected:
    ~MemoryPool() override;

private:
    bool owns(const void* pointer) const;
    void* takeElement();

    uint32_t m_elementSize = 0;
    uint32_t m_blockBytes = 0;
    uint8_t m_flag = 0;
    MemoryPool* m_chainedPool = nullptr;
    MemoryPool* m_ownerPool = nullptr;
    uint8_t* m_block = nullptr;
    void* m_freeHead = nullptr;
    int32_t m_used = 0;
    int32_t m_capacity = 0;
    // Where this pool stands in its chain (0 for the first).
    uint32_t m_chainIndex = 0;
    // The pool of the chain an allocation through this pool starts its search at: every pool before it is full.
    // Null: this pool.
    MemoryPool* m_roomFrom = nullptr;
    // The pool of the chain that last took back an element through this pool: elements tend to go back in the
    // order they came, so it is asked first.
    MemoryPool* m_lastTaker = nullptr;
};

// Elements addressed by index (block start + index × element size), with one bit per element marking it handed
// out. Always hands out the free element with the lowest index of the first pool in the chain that has one.
class MemoryPoolIndexable : public IMemoryPool {
    VD_IMPLEMENT_REFCOUNT

public:
    MemoryPoolIndexable() = default;
    MemoryPoolIndexable(const MemoryPoolIndexable&) = delete;
    MemoryPoolIndexable& operator=(const MemoryPoolIndexable&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    void* allocate(uint32_t size) override;
    void free(void* pointer) override;
    void* allocateElement(uint32_t size) override { return allocate(size); }
    void freeElement(void* pointer) override { free(pointer); }
    uint32_t init(uint32_t elementSize, uint32_t elementCount, uint8_t flag) override;

    uint32_t elementSize() const { return m_elementSize; }
    int32_t elementCount() const { return m_elementCount; }
    uint8_t flag() const { return m_flag; }
    int32_t lowestFreeIndex() const { return m_lowestFree; }
    const uint8_t* block() const { return m_block; }
    MemoryPoolIndexable* nextPool() const { return m_nextPool; }
    MemoryPoolIndexable* previousPool() const { return m_previousPool; }

protected:
    ~MemoryPoolIndexable() override;

private:
    bool owns(const void* pointer) const;
    void* takeLowestFree();

    MemoryPoolIndexable* m_nextPool = nullptr;
    MemoryPoolIndexable* m_previousPool = nullptr;
    int32_t m_lowestFree = 0;
    uint32_t m_elementSize = 0;
    int32_t m_elementCount = 0;
    uint8_t* m_block = nullptr;
    uint32_t* m_bitmap = nullptr;
    uint8_t m_flag = 0;
};

// Pools nothing: every allocation is fresh heap memory of the size asked.
class MemoryPoolNull : public IMemoryPool {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override;
    void* allocate(uint32_t size) override;
    void free(void* pointer) override;
    void* allocateElement(uint32_t size) override { return allocate(size); }
    void freeElement(void* pointer) override { free(pointer); }
    uint32_t init(uint32_t elementSize, uint32_t count, uint8_t flag) override;
};

// Creates a pool through the class manager (the default class of the pool interface for class id 0) and
// initialises it. Null when the class manager creates nothing or the pool refuses the geometry.
IMemoryPool* createMemoryPool(uint32_t elementSize, uint32_t blockBytes, uint8_t flag, uint32_t classId);

// Appends the class records of the three pool classes, in the order the base module reports them.
void getMemoryPoolClasses(std::vector<ClassInfo>& classes);

}  // namespace kesk::orn2
