/*
 * Builds a flat archive front to back by driving a writable `FlatArchive`. A `create` call sets up
 * that archive and puts down a header that readers refuse, `add` passes entries to the archive's
 * `writeFile`, and `finish` appends the directory and replaces the header with an accepted one.
 * `m_archive` carries the state between these calls: it is null outside a running build, and `add`
 * and `finish` return false then. Failure in `start` or `finish` drops the archive, so a new
 * attempt begins with `create`.
 */
#include "Engine/Io/File/FlatArchiveWriter.h"

#include <cstring>
#include <vector>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

namespace {

// What our writer puts into the opaque header bytes; the reader only sums them.
constexpr const char c_headerTag[] = "kesk.orn2 flat archive";

FlatArchiveHeader makeHeader(uint32_t directoryOffset, uint32_t compression, bool accepted) {
    FlatArchiveHeader header;
    header.directoryOffset = directoryOffset;
    header.compression = compression;
    std::memcpy(header.opaque, c_headerTag, sizeof(c_headerTag) - 1);
    // Sealing has to follow the tag copy, because the check word is the sum of those bytes. Adding
    // 1 afterwards makes the check difference 1 instead of 0, which is enough for the header to be
    // refused.
    header.seal();
    if (!accepted) header.checkWord += 1;
    return header;
}

// The stream seeks with a signed 32-bit offset, hence the limit. A partial write counts as a
// failure.
bool writeAt(INonlinearStream* stream, uint32_t offset, const void* bytes, uint32_t length) {
    return offset <= INT32_MAX && stream->seek(SOBegin, static_cast<int32_t>(offset)) &&
           stream->write(bytes, length) == length;
}

void append32(std::vector<uint8_t>& out, uint32_t value) {
    const size_t at = out.size();
    out.resize(at + 4);
    storeLE32(out.data() + at, value);
}

void appendRecord(std::vector<uint8_t>& out, const FlatEntryRecord& record) {
    const size_t at = out.size();
    out.resize(at + c_flatEntryRecordSize);
    record.encode(out.data() + at);
}

}  // namespace

// Drops an unfinished archive without completing it, so its header stays refused.
FlatArchiveWriter::~FlatArchiveWriter() { abandon(); }

void FlatArchiveWriter::abandon() {
    if (m_archive) m_archive->release();
    m_archive = nullptr;
}

bool FlatArchiveWriter::start(INonlinearStream* stream, const std::string& archivePath, uint32_t compression) {
    FlatArchiveHandler* handler = new FlatArchiveHandler();
    m_archive = new FlatArchive(handler);
    handler->release();
    m_archive->m_path = withNormalizedSeparators(archivePath, '/');
    m_archive->m_prefix = flatMountPrefix(m_archive->m_path);
    m_archive->m_writable = true;
    // Hands the caller's stream reference to the archive without adding one. That is why the
    // stream overload of `create` calls `addRef` first, while the file system overload passes on
    // the reference it got from `open`.
    m_archive->m_stream = stream;
    m_archive->setCompression(compression);

    uint8_t bytes[c_flatHeaderSize];
    makeHeader(0, compression, false).encode(bytes);
    if (!writeAt(stream, 0, bytes, c_flatHeaderSize)) {
        VD_LOG(c_DTWarning) << "Flat archive " << archivePath << " cannot be written";
        abandon();
        return false;
    }
    return true;
}

bool FlatArchiveWriter::create(INonlinearStream* stream, const std::string& archivePath, uint32_t compression) {
    abandon();
    if (!stream) return false;
    stream->addRef();
    return start(stream, archivePath, compression);
}

bool FlatArchiveWriter::create(IFileSystem* fileSystem, const std::string& path, uint32_t compression) {
    abandon();
    if (!fileSystem) return false;
    INonlinearStream* stream = fileSystem->open(path, FDCreateAlways, FAReadWrite, 2);
    if (!stream) {
        VD_LOG(c_DTWarning) << "Flat archive " << path << " cannot be created";
        return false;
    }
    // After a failed start `m_archive` is null, so the file system may be attached only past this
    // point.
    if (!start(stream, path, compression)) return false;
    m_archive->m_fileSystem = fileSystem;
    fileSystem->addRef();
    return true;
}

bool FlatArchiveWriter::add(const std::string& name, const void* data, uint32_t length) {
    return m_archive && m_archive->writeFile(name, data, length, true);
}

bool FlatArchiveWriter::add(const std::string& name, const std::string& content) {
    // The size is checked before the cast, which would otherwise cut a longer content down
    // silently.
    return content.size() <= UINT32_MAX && add(name, content.data(), static_cast<uint32_t>(content.size()));
}

std::string FlatArchiveWriter::mountPrefix() const { return m_archive ? m_archive->m_prefix : std::string(); }

bool FlatArchiveWriter::finish() {
    if (!m_archive) return false;
    FlatArchive& archive = *m_archive;
    std::vector<uint8_t> directory;
    // The directory is built in memory first: entry count, then a length word, the name and a
    // 24-byte record per entry, then the free records behind their own count. One entry with a
    // 10-byte name and no free records takes 4 + 4 + 10 + 24 + 4 = 46 bytes.
    append32(directory, static_cast<uint32_t>(archive.m_directory.size()));
    for (const auto& [name, record] : archive.m_directory) {
        if (name.size() > c_flatMaxNameLength) {
            VD_LOG(c_DTWarning) << "Flat archive " << archive.m_path << ": an entry name of " << name.size()
                                << " bytes is too long";
            abandon();
            return false;
        }
        append32(directory, static_cast<uint32_t>(name.size()));
        directory.insert(directory.end(), name.begin(), name.end());
        appendRecord(directory, record);
    }
    append32(directory, static_cast<uint32_t>(archive.m_freeRecords.size()));
    for (const FlatEntryRecord& record : archive.m_freeRecords) appendRecord(directory, record);

    const uint32_t directoryOffset = archive.m_dataEnd;
    uint8_t header[c_flatHeaderSize];
    makeHeader(directoryOffset, archive.m_compression, true).encode(header);
    // The order matters: the accepted header goes out last, and only if the directory was written
    // in full. The end is computed in 64 bits so that the limit check cannot be fooled by
    // wrapping.
    const bool written = uint64_t(directoryOffset) + directory.size() <= INT32_MAX &&
                         writeAt(archive.m_stream, directoryOffset, directory.data(),
                                 static_cast<uint32_t>(directory.size())) &&
                         writeAt(archive.m_stream, 0, header, c_flatHeaderSize);
    if (!written) VD_LOG(c_DTWarning) << "Flat archive " << archive.m_path << " cannot be written";
    // `archive` refers to the object released here, so it must not be used below this line.
    abandon();
    return written;
}

}  // namespace kesk::orn2::io
