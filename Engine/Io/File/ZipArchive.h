#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_ZipArchiveHandler = 0xFFB1A6FA;
constexpr const char* c_zipArchiveHandlerClassName = "kesk.orn2.io.ArchiveHandler.ZIP";

// Entries are decompressed whole into memory; an entry claiming more content than this is refused.
constexpr uint32_t c_zipMaxEntrySize = 256u << 20;
// The longest file name a central directory record may carry.
constexpr uint32_t c_zipMaxNameLength = 1024;

// One file of the central directory: its name with '/' separators (case kept) and the record's 42 bytes after
// the signature.
struct ZipEntry {
    std::string name;
    uint8_t record[42] = {};

    uint16_t method() const;
    uint32_t compressedSize() const;
    uint32_t uncompressedSize() const;
    uint16_t nameLength() const;
    uint16_t extraLength() const;
    uint16_t commentLength() const;
    uint32_t localHeaderOffset() const;
};

// A zip file as a read-only file system: the central directory is read once at opening and kept; an entry is
// inflated whole when it is opened. Names are relative to the zip's root and ignore case.
class ZipArchive : public IArchive {
    VD_IMPLEMENT_REFCOUNT
public:
    // Holds a reference to the handler.
    explicit ZipArchive(IArchiveHandler* handler);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the file through `fileSystem` and reads the central directory. A file without an end record in its
    // last 65,557 bytes opens empty; a directory without a single file entry fails.
    bool openFile(const std::string& path, IFileSystem* fileSystem);

    IBase* queryInterface(uint32_t interfaceId) override;

    // Reading an existing entry only; a memory stream holding the whole content, or null.
    INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t flags) override;
    bool fileExists(const std::string& path) override;
    bool deleteFile(const std::string&) override { return false; }
    bool moveFile(const std::string&, const std::string&) override { return false; }
    bool copyFile(const std::string&, const std::string&, bool) override { return false; }
    // The whole content, or false: an entry larger than `maxLength` is not read at all. The CRC is not checked.
    bool readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) override;
    bool writeFile(const std::string&, const void*, uint32_t, bool) override { return false; }
    // Clears `out` first. An empty folder is the root; folders are never items of their own.
    uint32_t listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) override;
    bool getFileInfo(const std::string& path, FileInfo& info) override;
    bool getName(std::string&) override { return false; }
    void update() override {}

    IArchiveHandler* getArchiveHandler() override { return m_handler; }

    const std::vector<ZipEntry>& entries() const { return m_entries; }

private:
    ~ZipArchive() override;

    bool readDirectory();
    const ZipEntry* findEntry(const std::string& path) const;
    bool inflateEntry(const ZipEntry& entry, uint8_t* buffer);

    IArchiveHandler* m_handler;
    IFileSystem* m_fileSystem = nullptr;
    INonlinearStream* m_stream = nullptr;
    std::string m_path;
    std::vector<ZipEntry> m_entries;
};

class ZipArchiveHandler : public IArchiveHandler {
    VD_IMPLEMENT_REFCOUNT
public:
    ZipArchiveHandler() = default;
    IBase* queryInterface(uint32_t interfaceId) override;
    // Zip archives are read-only: `writable` is not looked at.
    IArchive* openArchive(const std::string& path, IFileSystem* fileSystem, bool writable) override;
    std::string getExtensions() override { return "ZIP PK3"; }
    IBase* reservedQuery() override { return nullptr; }

private:
    ~ZipArchiveHandler() override = default;
};

}  // namespace kesk::orn2::io
