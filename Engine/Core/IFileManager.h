#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/IFileSystem.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IFileManager = 0xCC0146FB;
constexpr uint32_t IID_IArchive = 0x63653AFE;
constexpr uint32_t IID_IArchiveHandler = 0xA483D7FC;

class IArchiveHandler;

// An archive file seen as a file system whose paths are its entry names.
class IArchive : public IFileSystem {
public:
    // The handler that opened the archive, without a reference added.
    virtual IArchiveHandler* getArchiveHandler() = 0;
};

// Opens the archives of one format, chosen by their file extension.
class IArchiveHandler : public IBase {
public:
    // Opens the archive file at `path` through `fileSystem`; a new archive owned by the caller, or null.
    virtual IArchive* openArchive(const std::string& path, IFileSystem* fileSystem, bool writable) = 0;
    // The upper-case extensions served, separated by one blank ("OKR", "ZIP PK3").
    virtual std::string getExtensions() = 0;
    // Kept for the layout of the interface; every handler answers null.
    virtual IBase* reservedQuery() = 0;
};

// The one file system the engine reads by name: archives mounted over folders, above the platform's files.
class IFileManager : public IFileSystem {
public:
    // Holds a reference to the new file system and drops the old one.
    virtual void setFileSystem(IFileSystem* fileSystem) = 0;
    // Without a reference added.
    virtual IFileSystem* getFileSystem() = 0;
    virtual void addArchiveHandler(IArchiveHandler* handler) = 0;
    virtual void removeArchiveHandler(IArchiveHandler* handler) = 0;
    virtual bool addPathOverload(const std::string& from, const std::string& to) = 0;
    virtual bool removePathOverload(const std::string& from, const std::string& to) = 0;
    // Mounts every archive found below folder + subFolder whose name matches the filter (empty: all).
    virtual bool addMergeDirectory(const std::string& folder, const std::string& subFolder,
                                   const std::string& filter) = 0;
    virtual bool removeMergeDirectory(const std::string& folder) = 0;
    // A new archive owned by the caller, from the first handler that serves the path's extension; or null.
    virtual IArchive* openArchive(const std::string& path, bool writable) = 0;
    // Opens folder + file and mounts it under the file's name without extension and numbered-part suffix.
    virtual bool mountArchive(const std::string& folder, const std::string& file) = 0;
    virtual void unmountAllArchives() = 0;
    // While set, reads by name are answered by archives only.
    virtual void setArchivesOnly(bool archivesOnly) = 0;
    virtual void addSearchRoot(const std::string& folder) = 0;
    virtual void setSearchRoots(const std::vector<std::string>& folders) = 0;
};

// The file manager singleton: filled by the class manager when the io layer's singletons are created, read
// directly by every user. It lives here so that every layer above the core reaches it.
inline IFileManager* fileManager = nullptr;

// Set by the file manager's `open`: whether the stream it returned last came from an archive.
inline bool lastOpenFromArchive = false;

}  // namespace kesk::orn2::io
