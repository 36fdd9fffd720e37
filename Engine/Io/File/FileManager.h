#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_FileManager = 0x9F94B3FC;
constexpr const char* c_fileManagerClassName = "kesk.orn2.io.FileManager.Standard";

// Lays archives over the folders of the real file system. Reads of existing files by name ask the archives
// mounted on the deepest mounted folder of the path first, in mount order, then the loose file; everything
// else (writes, deletes, moves, copies, whole-file reads) goes to the real file system unchanged. Main thread
// only.
class FileManager : public IFileManager {
    VD_IMPLEMENT_REFCOUNT
public:
    FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // Tries the path, then each search root + "/" + path. Only reads of existing files consult archives.
    INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t flags) override;
    // Where an archive covers the candidate's folder, only the archives answer.
    bool fileExists(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool moveFile(const std::string& from, const std::string& to) override;
    bool copyFile(const std::string& from, const std::string& to, bool failIfExists) override;
    bool readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) override;
    bool writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) override;
    // The archives of every mount on or below the path; the real folder only when no mount touches it.
    uint32_t listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) override;
    // Archive entries only: loose files have no information here.
    bool getFileInfo(const std::string& path, FileInfo& info) override;
    bool getName(std::string& name) override;
    void update() override;

    void setFileSystem(IFileSystem* fileSystem) override;
    IFileSystem* getFileSystem() override;
    void addArchiveHandler(IArchiveHandler* handler) override;
    void removeArchiveHandler(IArchiveHandler* handler) override;
    // Overloads are recorded and removed; no look-up consults them.
    bool addPathOverload(const std::string& from, const std::string& to) override;
    bool removePathOverload(const std::string& from, const std::string& to) override;
    bool addMergeDirectory(const std::string& folder, const std::string& subFolder,
                           const std::string& filter) override;
    // Merged folders are not recorded, so there is never one to remove: false.
    bool removeMergeDirectory(const std::string& folder) override;
    IArchive* openArchive(const std::string& path, bool writable) override;
    bool mountArchive(const std::string& folder, const std::string& file) override;
    void unmountAllArchives() override;
    void setArchivesOnly(bool archivesOnly) override;
    void addSearchRoot(const std::string& folder) override;
    void setSearchRoots(const std::vector<std::string>& folders) override;

    // Collapses "//", drops one leading '/' and resolves "x/../" pairs.
    static std::string normalizePath(const std::string& path);
    // The archives mounted on the deepest mounted folder that holds `folder`; null when none does.
    const std::vector<IArchive*>* findArchive(const std::string& folder) const;
    // The old look-up of merged folders: a warning, and the (always empty) merge list is searched.
    const std::vector<IArchive*>* findMergeDir(const std::string& folder) const;

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }
    };
    struct MergeDirectory {
        std::string folder;
        std::vector<IArchive*> archives;
    };

    ~FileManager() override;

    // The path itself (index 0), then each search root + "/" + path; built in `scratch` when needed.
    const std::string& candidate(const std::string& path, size_t index, std::string& scratch) const;
    std::vector<const std::vector<IArchive*>*> collectMounts(const std::string& path) const;
    void rebuildExtensionList();

    std::map<std::string, std::vector<IArchive*>, NoCaseLess> m_mounts;
    IFileSystem* m_fileSystem = nullptr;
    std::vector<IArchiveHandler*> m_archiveHandlers;
    std::vector<MergeDirectory> m_mergeDirectories;
    std::multimap<std::string, std::string, NoCaseLess> m_pathOverloads;
    std::string m_handlerExtensions;
    std::vector<std::string> m_searchRoots;
    bool m_archivesOnly = false;
};

}  // namespace kesk::orn2::io
