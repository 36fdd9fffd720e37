#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "Engine/Core/IFileSystem.h"
#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

// Every descriptor a `UnixFileStream` holds open, so that a restart can close them all before it re-executes
// the process.
std::set<int32_t>& openFileDescriptors();

// Creates, mode 0700, each folder named by the text before a '/' of the folder part of a normalised path.
// Existing folders and failures are passed over: the open that follows fails instead.
void createMissingFolders(const std::string& normalizedPath);

// The result of a file transfer at an offset: the transfer is over when the object exists.
class UnixFileAsyncResult : public IAsyncResult {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t interfaceId) override;
    bool isComplete() override { return true; }
    bool hasByteCount() override { return false; }

private:
    ~UnixFileAsyncResult() override = default;
};

// One file descriptor as a stream. The path reaches the disk lower-cased with '/' separators.
class UnixFileStream : public INonlinearStream, public IAsyncStream {
    VD_IMPLEMENT_REFCOUNT
public:
    // Holds a reference to `owner` for the stream's lifetime.
    explicit UnixFileStream(IFileSystem* owner);

    // Closes what the stream holds, then opens the path; `disposition` is a `FileDisposition`, `access` a
    // `FileAccess`.
    bool open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t flags);
    void close();

    int32_t descriptor() const { return m_descriptor; }
    const std::string& path() const { return m_path; }

    IBase* queryInterface(uint32_t interfaceId) override;

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t write(const void* buffer, uint32_t length) override;
    bool skip(uint32_t count) override;
    uint32_t bytesLeft() override;
    // Opened anew on the same path at position 0; handed out even when that open failed (it then reads nothing).
    IStream* clone() override;
    bool canRead() override;
    bool canWrite() override;

    // Positions beyond the end are accepted.
    bool seek(uint32_t origin, int32_t offset) override;
    uint32_t tell() override;
    uint32_t size() override;

    IAsyncResult* readAsync(void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t endRead(IAsyncResult* result) override;
    IAsyncResult* writeAsync(const void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t endWrite(IAsyncResult* result) override;

private:
    ~UnixFileStream() override;

    IFileSystem* m_owner;
    int32_t m_descriptor = -1;
    std::string m_path;
    uint32_t m_flags = 0;
    uint32_t m_access = FAReadWrite;
};

}  // namespace kesk::orn2::io
