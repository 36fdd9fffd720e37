#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IFileSystem.h"
#include "Engine/Io/File/FlatArchive.h"

namespace kesk::orn2::io {

// Lays out a complete flat archive: the header with an accepted check word, the entries' data as the archive's
// own entry-writing side puts it, then the directory and the free records. Until `finish` the header is not
// accepted, so an archive left half-written never mounts.
class FlatArchiveWriter {
public:
    FlatArchiveWriter() = default;
    ~FlatArchiveWriter();
    FlatArchiveWriter(const FlatArchiveWriter&) = delete;
    FlatArchiveWriter& operator=(const FlatArchiveWriter&) = delete;

    // Writes into a seekable, writable stream (holding a reference); `archivePath` is where the archive will be
    // read from, which gives its mount prefix. Starts with the compression given.
    bool create(INonlinearStream* stream, const std::string& archivePath, uint32_t compression);
    // Creates or empties the file through the file system.
    bool create(IFileSystem* fileSystem, const std::string& path, uint32_t compression);

    // The archive being written, for `writeFile`, `deleteFile`, `setFileTime` and `setAlignment`; null before
    // `create` and after `finish`.
    IFlatArchive* archive() { return m_archive; }
    // `writeFile` of the archive.
    bool add(const std::string& name, const void* data, uint32_t length);
    bool add(const std::string& name, const std::string& content);
    // The prefix that every entry name must begin with for the archive to mount.
    std::string mountPrefix() const;

    // Writes the directory after the data and then the header, and lets the stream go. False when a transfer
    // fails or a name is too long for the format.
    bool finish();

private:
    bool start(INonlinearStream* stream, const std::string& archivePath, uint32_t compression);
    void abandon();

    FlatArchive* m_archive = nullptr;
};

}  // namespace kesk::orn2::io
