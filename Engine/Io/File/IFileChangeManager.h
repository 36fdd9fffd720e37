#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IFileChangeManager = 0xB1EEC3FC;
constexpr uint32_t IID_IFileChangeListener = 0x3C7B54FF;

// Told that a file it registered for changed on disk; `userValue` is the one given at registration.
class IFileChangeListener : public IBase {
public:
    virtual void onFileChanged(const std::string& path, uint32_t userValue) = 0;
};

// Tells registered listeners when their files change, after the folder has been quiet for the settling delay.
class IFileChangeManager : public IBase {
public:
    // False while disabled or when the folder cannot be watched.
    virtual bool addFileChangeListener(IFileChangeListener* listener, const std::string& path,
                                       uint32_t userValue) = 0;
    // True when at least one record was removed; an empty path removes the listener's records of the folder-less key.
    virtual bool removeFileChangeListener(IFileChangeListener* listener, const std::string& path) = 0;
    virtual bool removeListener(IFileChangeListener* listener) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
    virtual void setDelayTime(float seconds) = 0;
    virtual float getDelayTime() = 0;
    // Called by the frame loop once per frame; dispatches at most one settled folder.
    virtual void update() = 0;
};

// Filled by the class manager from the io module's "FileChangeManager" singleton.
inline IFileChangeManager* fileChangeManager = nullptr;

}  // namespace kesk::orn2::io
