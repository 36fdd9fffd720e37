#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IDirectoryChangeNotifier.h"
#include "Engine/Io/File/IFileChangeManager.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_FileChangeManager = 0x336976FF;
constexpr const char* c_fileChangeManagerClassName = "kesk.orn2.io.FileChangeManager.Standard";
// Reports beyond this many pending folders are dropped.
constexpr size_t c_maxPendingChanges = 11;

// Watches the folders of registered files through the real file system's notifier. A reported folder waits until
// it has been quiet for the settling delay; then the files registered in it whose modification time moved are
// announced to their listeners. Starts disabled.
class FileChangeManager : public IFileChangeManager, private IDirectoryChangeListener {
public:
    using Clock = double (*)();

    FileChangeManager();
    FileChangeManager(const FileChangeManager&) = delete;
    FileChangeManager& operator=(const FileChangeManager&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    bool addFileChangeListener(IFileChangeListener* listener, const std::string& path, uint32_t userValue) override;
    bool removeFileChangeListener(IFileChangeListener* listener, const std::string& path) override;
    bool removeListener(IFileChangeListener* listener) override;
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isEnabled() override { return m_enabled; }
    void setDelayTime(float seconds) override { m_delayTime = seconds; }
    float getDelayTime() override { return m_delayTime; }
    void update() override;

    void onDirectoryChange(const std::string& directoryPath) override;

    // The seconds clock; the system timer unless a test gives another.
    void setClock(Clock clock);
    size_t pendingCount() const { return m_pending.size(); }

    // The folder part of a path with '/' separators and no trailing '/'; empty without a folder.
    static std::string directoryKey(const std::string& path);

private:
    struct ListenerRecord {
        IFileChangeListener* listener;
        std::string fileName;
        uint32_t userValue;
        uint64_t modificationTime;
    };
    struct PendingChange {
        std::string directory;
        float time;
    };
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    ~FileChangeManager();

    bool watchDirectory(const std::string& key);
    void dispatch(const std::string& directory);
    static uint64_t modificationTime(const std::string& path);

    uint32_t m_refCount = 1;
    bool m_initialised = false;
    std::map<std::string, std::vector<ListenerRecord>, NoCaseLess> m_files;
    std::vector<std::string> m_watchedDirectories;
    bool m_listenersChanged = false;
    std::vector<PendingChange> m_pending;
    float m_delayTime = 0.1f;
    bool m_enabled = false;
    Clock m_clock;
};

}  // namespace kesk::orn2::io
