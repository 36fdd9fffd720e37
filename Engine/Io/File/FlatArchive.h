#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/File/FlatArchiveFormat.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IFlatArchive = 0xD0B8F8FB;
constexpr uint32_t IID_IFlatArchiveHandler = 0x990BEDFC;
constexpr uint32_t CID_FlatArchiveHandler = 0x4FFFCDFE;
constexpr const char* c_flatArchiveHandlerClassName = "kesk.orn2.io.ArchiveHandler.Flat";

// A flat archive with its entry-writing side.
class IFlatArchive : public IArchive {
public:
    // Sets the entry's time words; false when there is no such entry.
    virtual bool setFileTime(const std::string& path, uint32_t low, uint32_t high) = 0;
    // 0 for none; otherwise the power of two with as many significant bits as `alignment`.
    virtual void setAlignment(uint32_t alignment) = 0;
    virtual void setCompression(uint32_t compression) = 0;
    // The stored size of an entry of a compressed archive; 0 otherwise.
    virtual uint32_t getCompressedSize(const std::string& path) = 0;
    // Closes the archive file now, or when the last entry stream goes; answers the entry streams still open.
    virtual uint32_t close() = 0;
};

class IFlatArchiveHandler : public IArchiveHandler {};

class FlatArchiveHandler;

// One ".okr" file served as a read-only file system of its entries. Entry names ignore ASCII case and must all
// lie below the mount prefix that the archive's own path gives. Main thread only.
class FlatArchive : public IFlatArchive {
    VD_IMPLEMENT_REFCOUNT
public:
    // Holds a reference to the handler.
    explicit FlatArchive(IArchiveHandler* handler);
    FlatArchive(const FlatArchive&) = delete;
    FlatArchive& operator=(const FlatArchive&) = delete;

    // Opens the archive file through `fileSystem` and reads its directory. Archives are opened for reading
    // only: `writable` fails.
    bool openFile(const std::string& path, IFileSystem* fileSystem, bool writable);

    IBase* queryInterface(uint32_t interfaceId) override;

    // Reading only (disposition 2): stored entries come buffered, compressed ones as they are.
    INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t flags) override;
    bool fileExists(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool moveFile(const std::string& from, const std::string& to) override;
    bool copyFile(const std::string& from, const std::string& to, bool failIfExists) override;
    // False when nothing was read (an empty entry too).
    bool readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) override;
    // Adds or replaces an entry at the end of the data area; `truncate` is not used.
    bool writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) override;
    // Clears `out` first. `path` is taken as given, a folder ending in '/'.
    uint32_t listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) override;
    bool getFileInfo(const std::string& path, FileInfo& info) override;
    bool getName(std::string& name) override;
    void update() override {}

    IArchiveHandler* getArchiveHandler() override { return m_handler; }

    bool setFileTime(const std::string& path, uint32_t low, uint32_t high) override;
    void setAlignment(uint32_t alignment) override;
    void setCompression(uint32_t compression) override;
    uint32_t getCompressedSize(const std::string& path) override;
    uint32_t close() override;

    // The entry streams' hold on the archive file: reopened when it was closed, and closed with the last
    // stream when a close waits.
    bool acquireFile();
    void releaseFile();
    // The archive file's stream; null while closed.
    INonlinearStream* file() const { return m_stream; }
    uint32_t methodIndex() const { return m_methodIndex; }
    uint32_t compression() const { return m_compression; }
    uint32_t alignment() const { return m_alignment; }
    const std::string& mountPrefix() const { return m_prefix; }
    uint32_t openStreamCount() const { return m_openStreams; }
    bool modified() const { return m_modified; }

    // Separators made '/', then the file manager's normalisation.
    static std::string makeKey(const std::string& path);

private:
    friend class FlatArchiveWriter;
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }
    };

    ~FlatArchive() override;

    bool openArchiveStream();
    bool readDirectory();
    uint32_t listedSize(const FlatEntryRecord& record) const;

    IArchiveHandler* m_handler;
    IFileSystem* m_fileSystem = nullptr;
    INonlinearStream* m_stream = nullptr;
    std::string m_path;
    std::string m_prefix;
    std::map<std::string, FlatEntryRecord, NoCaseLess> m_directory;
    std::vector<FlatEntryRecord> m_freeRecords;
    // The end of the data area (kept, not searched for on every added entry).
    uint32_t m_dataEnd = c_flatHeaderSize;
    uint32_t m_alignment = 0;
    bool m_modified = false;
    bool m_writable = false;
    uint32_t m_compression = FCStored;
    uint32_t m_openStreams = 0;
    bool m_closePending = false;
    uint32_t m_methodIndex = c_flatLzoMethod;
};

// Opens ".okr" files as flat archives; the one handler start-up gives the file manager.
class FlatArchiveHandler : public IFlatArchiveHandler {
    VD_IMPLEMENT_REFCOUNT
public:
    FlatArchiveHandler() = default;
    IBase* queryInterface(uint32_t interfaceId) override;
    IArchive* openArchive(const std::string& path, IFileSystem* fileSystem, bool writable) override;
    std::string getExtensions() override { return "OKR"; }
    IBase* reservedQuery() override { return nullptr; }

private:
    ~FlatArchiveHandler() override = default;
};

}  // namespace kesk::orn2::io
