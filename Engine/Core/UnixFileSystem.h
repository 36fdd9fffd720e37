#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "Engine/Core/IDirectoryChangeNotifier.h"
#include "Engine/Core/IFileSystem.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_UnixFileSystem = 0xC08658FC;
constexpr const char* c_unixFileSystemClassName = "kesk.orn2.io.FileSystem.Unix";

// The platform's folders and files. Every path is lower-cased with '/' separators before it reaches the disk
// (copyFile excepted), so names on disk are expected in lower case. It keeps no state about files.
class UnixFileSystem : public IFileSystem, public IDirectoryChangeNotifier {
    VD_IMPLEMENT_REFCOUNT
public:
    // The path lower-cased, with every '\\' and '/' as '/'.
    static std::string normalizePath(const std::string& path);

    IBase* queryInterface(uint32_t interfaceId) override;

    // A plain read of an existing file (flags bits 0 and 1 clear) comes wrapped in a buffered stream.
    INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t flags) override;
    bool fileExists(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool moveFile(const std::string& from, const std::string& to) override;
    // The names are used as given. The destination is replaced only by a complete copy.
    bool copyFile(const std::string& from, const std::string& to, bool failIfExists) override;
    bool readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) override;
    // New files get mode 0600. True when at least one byte was written and the file closed cleanly.
    bool writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) override;
    // Entries named as on disk, relative to the folder, ordered without regard to case; of names equal but for
    // case only the first the platform lists is kept. 0 when the folder cannot be listed.
    uint32_t listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) override;
    bool getFileInfo(const std::string& path, FileInfo& info) override;
    bool getName(std::string& name) override;
    void update() override;

    // This platform reports no changes: listeners are accepted and never called.
    bool addDirectoryChangeListener(IDirectoryChangeListener* listener, const std::string& directory, uint32_t flags,
                                    uint32_t filter) override;
    void removeDirectoryChangeListener(IDirectoryChangeListener* listener) override;

private:
    ~UnixFileSystem() override = default;
};

}  // namespace kesk::orn2::io
