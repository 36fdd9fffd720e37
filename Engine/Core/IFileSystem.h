#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IFileSystem = 0x501611FE;

// How `IFileSystem::open` treats an existing or missing file.
enum FileDisposition : uint32_t {
    FDCreateAlways = 0,  // create, or empty an existing file; missing folders are created
    FDCreateNew = 1,     // create; fail when the file exists; missing folders are created
    FDOpenExisting = 2,  // fail when the file does not exist
    FDOpenAlways = 3,    // create the file when it does not exist
};

enum FileAccess : uint32_t {
    FARead = 0,
    FAReadWrite = 1,
    FAWrite = 2,
};

// One entry of a folder listing or a file query. Times are seconds since 1970.
struct FileInfo {
    std::string path;  // '/' separators
    bool isDirectory = false;
    uint32_t size = 0;
    int64_t creationTime = 0;  // the platform's status-change time
    int64_t accessTime = 0;
    int64_t modificationTime = 0;
};

// Files by name: the platform's folders, an archive, or the file manager that lays archives over folders.
class IFileSystem : public IBase {
public:
    // `flags` bits 0 and 1 ask for a stream without a read buffer. The caller owns one reference of the stream;
    // null when nothing could be opened.
    virtual INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access,
                                   uint32_t flags) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    virtual bool deleteFile(const std::string& path) = 0;
    virtual bool moveFile(const std::string& from, const std::string& to) = 0;
    virtual bool copyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
    // Reads at most `maxLength` bytes of the file into `buffer`; `bytesRead` tells how many came.
    virtual bool readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) = 0;
    // Replaces the file's contents when `truncate` is set, else appends.
    virtual bool writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) = 0;
    // Appends the folder's entries to `out` and answers how many records `out` then holds.
    virtual uint32_t listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) = 0;
    virtual bool getFileInfo(const std::string& path, FileInfo& info) = 0;
    virtual bool getName(std::string& name) = 0;
    // Called once per frame.
    virtual void update() = 0;
};

}  // namespace kesk::orn2::io
