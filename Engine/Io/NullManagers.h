#pragma once
#include <cstdint>
#include <string>

#include "Engine/Io/File/ICacheManager.h"
#include "Engine/Io/File/IResourceManager.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_NullResourceManager = 0x67E0CEFE;
constexpr uint32_t CID_NullCacheManager = 0x4A07C0FE;
constexpr const char* c_nullResourceManagerClassName = "kesk.orn2.io.ResourceManager.Null";
constexpr const char* c_nullCacheManagerClassName = "kesk.orn2.io.CacheManager.Null";
constexpr uint32_t c_defaultResourceMemoryLimit = 50000;

// The server keeps no resources within a budget: every operation does nothing, and only the memory limit is
// remembered so that scripts read back what they set.
class NullResourceManager : public IResourceManager {
    VD_IMPLEMENT_REFCOUNT

public:
    NullResourceManager() = default;
    IBase* queryInterface(uint32_t interfaceId) override;

    void requestResource(IBase*, float) override {}
    void update(float) override {}
    void addResource(IBase*, uint32_t) override {}
    void removeResource(IBase*) override {}
    void unloadAll() override {}
    void setMemoryLimit(uint32_t kib) override { m_memoryLimit = kib; }
    uint32_t getMemoryLimit() override { return m_memoryLimit; }
    void printPriorityList() override {}
    void setAutoUpdate(bool) override {}
    bool getAutoUpdate() override { return false; }

private:
    ~NullResourceManager() override = default;

    uint32_t m_memoryLimit = c_defaultResourceMemoryLimit;
};

// The server stores no cache files: nothing opens, nothing exists.
class NullCacheManager : public ICacheManager {
    VD_IMPLEMENT_REFCOUNT

public:
    NullCacheManager() = default;
    IBase* queryInterface(uint32_t interfaceId) override;

    IStream* openForWrite(const std::string&) override { return nullptr; }
    IAsyncStream* openForRead(const std::string&) override { return nullptr; }
    bool exists(const std::string&) override { return false; }
    void remove(const std::string&) override {}
    void clear() override {}
    void setFileSystem(IFileSystem*) override {}

private:
    ~NullCacheManager() override = default;
};

}  // namespace kesk::orn2::io
