#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IDirectoryChangeListener = 0xB4C1C2FC;
constexpr uint32_t IID_IDirectoryChangeNotifier = 0x472579FE;

// Told when something in a watched folder changed.
class IDirectoryChangeListener : public IBase {
public:
    virtual void onDirectoryChange(const std::string& directoryPath) = 0;
};

// Reports changes in folders; answered by a real file system that can watch them.
class IDirectoryChangeNotifier : public IBase {
public:
    // `flags` and `filter` belong to the notifier (the file-change manager passes 0 and 16).
    virtual bool addDirectoryChangeListener(IDirectoryChangeListener* listener, const std::string& directory,
                                            uint32_t flags, uint32_t filter) = 0;
    virtual void removeDirectoryChangeListener(IDirectoryChangeListener* listener) = 0;
};

}  // namespace kesk::orn2::io
