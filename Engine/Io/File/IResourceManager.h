#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IResourceManager = 0x90C80FFD;
constexpr uint32_t IID_IResourceStats = 0x8B578BFD;

// Keeps loaded resources within a memory budget, loading the wanted ones by priority.
class IResourceManager : public IBase {
public:
    // Marks a registered resource as wanted for the next update, raising its priority to `priority` when higher.
    virtual void requestResource(IBase* resource, float priority) = 0;
    // One pass of loading and unloading, for at most `timeBudget` seconds.
    virtual void update(float timeBudget) = 0;
    // `resourceClass` (0 or 1) is the resource's second ordering key.
    virtual void addResource(IBase* resource, uint32_t resourceClass) = 0;
    virtual void removeResource(IBase* resource) = 0;
    virtual void unloadAll() = 0;
    // In KiB.
    virtual void setMemoryLimit(uint32_t kib) = 0;
    virtual uint32_t getMemoryLimit() = 0;
    virtual void printPriorityList() = 0;
    // Whether registering a resource runs an update at once.
    virtual void setAutoUpdate(bool autoUpdate) = 0;
    virtual bool getAutoUpdate() = 0;
};

class IResourceStats : public IBase {
public:
    virtual uint32_t getResourceCount() = 0;
    virtual uint32_t getTotalBytes() = 0;
    virtual uint32_t getLoadedCount() = 0;
    virtual uint32_t getLoadedBytes() = 0;
};

// Filled by the class manager from the io module's "ResourceManager" singleton.
inline IResourceManager* resourceManager = nullptr;

}  // namespace kesk::orn2::io
