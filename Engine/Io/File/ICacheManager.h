#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/IFileSystem.h"
#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_ICacheManager = 0x485D1EFE;

// Derived data kept on disk under "Cache/<name>.cache". An implementation that touches the disk refuses names
// holding '/', '\\' or "..", so a name can never reach outside the cache folder.
class ICacheManager : public IBase {
public:
    // The cache file created (replacing an old one) for writing; null for an empty name or on failure.
    virtual IStream* openForWrite(const std::string& name) = 0;
    // The cache file opened unbuffered for reading; null when it is missing.
    virtual IAsyncStream* openForRead(const std::string& name) = 0;
    virtual bool exists(const std::string& name) = 0;
    virtual void remove(const std::string& name) = 0;
    // Removes the cache folder.
    virtual void clear() = 0;
    // The file system the cache uses; the file manager when none is set.
    virtual void setFileSystem(IFileSystem* fileSystem) = 0;
};

// Filled by the class manager from the io module's "CacheManager" singleton.
inline ICacheManager* cacheManager = nullptr;

}  // namespace kesk::orn2::io
