/*
 * Serves the entries of one archive file as a file system. FlatArchiveHandler creates the archive,
 * whose openFile checks the header and loads the directory into a map that ignores letter case;
 * lookups then use the map and not the file. Entry streams from open and direct copies by readFile
 * share one stream on the archive file. The count kept by acquireFile and releaseFile decides when
 * close can really drop that stream. deleteFile and writeFile update the directory in memory only.
 */
#include "Engine/Io/File/FlatArchive.h"

#include <algorithm>
#include <bit>
#include <set>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/BufferedStream.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchiveStreams.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::io {

namespace {

// Bits 0 and 1: the archive file is read in place, every read seeks first.
constexpr uint32_t c_unbufferedOpen = 2;

// Stored entries get their read-ahead from a buffered stream around them; without the class the entry stream
// serves alone.
INonlinearStream* wrapBuffered(INonlinearStream* entry) {
    IBufferedStream* buffered =
        classManager ? static_cast<IBufferedStream*>(
                           classManager->createInstance(CID_BufferedStream, IID_IBufferedStream, 0))
                     : nullptr;
    if (!buffered) return entry;
    INonlinearStream* view = queryAs<INonlinearStream>(buffered, IID_INonlinearStream);
    if (!view) {
        // The entry was not attached yet, so its single reference is still intact for the caller.
        buffered->release();
        return entry;
    }
    buffered->setStream(entry);
    // The buffered stream holds the entry from here on; giving up the local reference makes the
    // entry go away together with its wrapper.
    entry->release();
    return view;
}

// Whether the entry's folder (its name up to the last separator) begins with the prefix, case ignored.
bool inFolder(const std::string& name, const std::string& prefix) {
    // With the prefix "Models/Cars/" (12 characters), "Models/Cars/a" has a folder of 12, so 11
    // are compared. "Models/CarsOld/a" has a folder of 15, so all 12 are compared and 'O' fails
    // against '/'. A name without a separator has folder length 0 and fails.
    const size_t separator = name.find_last_of("/\\");
    const size_t folderLength = separator == std::string::npos ? 0 : separator + 1;
    if (folderLength < prefix.size()) return false;
    // The folder's own last separator counts as the prefix's closing '/'.
    const size_t compared = folderLength == prefix.size() ? prefix.size() - 1 : prefix.size();
    return equalsNoCaseN(name, prefix, static_cast<uint32_t>(compared));
}

}  // namespace

FlatArchive::FlatArchive(IArchiveHandler* handler) : m_handler(handler) {
    if (m_handler) m_handler->addRef();
}

// The stream goes before the file system that opened it, and the handler last.
FlatArchive::~FlatArchive() {
    if (m_stream) m_stream->release();
    if (m_fileSystem) m_fileSystem->release();
    if (m_handler) m_handler->release();
}

IBase* FlatArchive::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IFileSystem || interfaceId == IID_IArchive ||
        interfaceId == IID_IFlatArchive)
        return interfaceOf<IFlatArchive>(this);
    return nullptr;
}

// Only the lookup side is normalised. readDirectory keeps names as the file spells them, so a
// stored name must already have this form, letter case aside, to be found.
std::string FlatArchive::makeKey(const std::string& path) {
    return FileManager::normalizePath(withNormalizedSeparators(path, '/'));
}

// The path, the mount prefix and the file system are set before the first check, so they are in
// place even when the call fails. The prefix must be known before readDirectory, which tests every
// entry against it.
bool FlatArchive::openFile(const std::string& path, IFileSystem* fileSystem, bool writable) {
    m_path = withNormalizedSeparators(path, '/');
    m_prefix = flatMountPrefix(m_path);
    // The new reference is taken before the old one is dropped; passing the same file system again
    // could otherwise destroy it in between.
    if (fileSystem) fileSystem->addRef();
    if (m_fileSystem) m_fileSystem->release();
    m_fileSystem = fileSystem;
    m_compression = FCStored;
    m_writable = writable;
    if (writable || !m_fileSystem) return false;
    if (!openArchiveStream()) return false;
    return readDirectory();
}

// Does nothing while the stream is open, so callers can use it freely to bring the file back after
// close. It relies on m_path and m_fileSystem from openFile.
bool FlatArchive::openArchiveStream() {
    if (m_stream) return true;
    if (!m_fileSystem) return false;
    m_stream = m_fileSystem->open(m_path, FDOpenExisting, FARead, c_unbufferedOpen);
    return m_stream != nullptr;
}

// Reads the header, then the entry count, the entries and the free records, and only then checks
// the entries. A directory that breaks off is tolerated and keeps what was read; a single entry
// beyond the file or outside the prefix refuses the whole archive.
bool FlatArchive::readDirectory() {
    uint8_t bytes[c_flatHeaderSize];
    if (!m_stream->seek(SOBegin, 0) || m_stream->read(bytes, c_flatHeaderSize) != c_flatHeaderSize) {
        VD_LOG(c_DTWarning) << "Flat archive " << m_path << " is shorter than its " << c_flatHeaderSize
                            << "-byte header";
        return false;
    }
    FlatArchiveHeader header;
    header.decode(bytes);
    if (!header.accepted()) return false;
    const uint32_t fileSize = m_stream->size();

    // The directory is read in many small pieces: read ahead in blocks instead of a system call for each.
    BufferedStream* buffered = new BufferedStream();
    buffered->setStream(m_stream);
    INonlinearStream* in = buffered;
    uint32_t count = 0;
    uint32_t read = 0;
    bool complete = in->seek(SOBegin, static_cast<int32_t>(header.directoryOffset)) && readUInt32(in, count);
    for (; complete && read < count; ++read) {
        std::string name;
        uint8_t record[c_flatEntryRecordSize];
        if (!readLengthString(in, name) || in->read(record, c_flatEntryRecordSize) != c_flatEntryRecordSize) {
            complete = false;
            break;
        }
        // Names that differ only in case share one key: the later record wins, under the spelling
        // that came first.
        m_directory[std::move(name)].decode(record);
    }
    // The free records follow the last entry directly, so they can be located only when every
    // entry was read. A short list of them is accepted silently.
    if (complete) {
        uint32_t freeCount = 0;
        if (readUInt32(in, freeCount)) {
            uint8_t record[c_flatEntryRecordSize];
            // Records are kept as they arrive, so a false count sizes nothing.
            for (uint32_t i = 0; i < freeCount && in->read(record, c_flatEntryRecordSize) == c_flatEntryRecordSize;
                 ++i)
                m_freeRecords.emplace_back().decode(record);
        }
    } else {
        VD_LOG(c_DTWarning) << "Flat archive " << m_path << ": the directory ends after " << read << " of " << count
                            << " entries; the rest are missing";
    }
    // Drops only the read-ahead wrapper; m_stream stays open for the entries.
    buffered->release();

    m_compression = header.compression;
    // Starting at the header's size makes the first entry of an empty archive land right behind
    // the header.
    m_dataEnd = c_flatHeaderSize;
    for (const auto& [name, record] : m_directory) {
        // The sum needs 64 bits: offset 0xFFFFFFF0 with 0x20 stored bytes would wrap to 0x10 in 32
        // bits and pass the test. Once it is no larger than the 32-bit file size, the narrowing
        // below loses nothing.
        const uint64_t end = uint64_t(record.offset) + record.storedSize;
        if (end > fileSize) {
            VD_LOG(c_DTWarning) << "Flat archive " << m_path << " refused: entry " << name
                                << " lies beyond the end of the file";
            return false;
        }
        if (!inFolder(name, m_prefix)) {
            VD_LOG(c_DTWarning) << "Flat archive " << m_path << " refused: entry " << name
                                << " lies outside its mount prefix " << m_prefix;
            return false;
        }
        m_dataEnd = std::max<uint32_t>(m_dataEnd, static_cast<uint32_t>(end));
    }
    return true;
}

// The size a reader will see: in a compressed archive storedSize also counts the segment table, so
// the uncompressed size is reported instead.
uint32_t FlatArchive::listedSize(const FlatEntryRecord& record) const {
    return m_compression == FCLzo ? record.uncompressedSize : record.storedSize;
}

// The returned stream carries a reference that the caller must release. The compression mode
// belongs to the archive and not to the entry, so it picks the stream class for every entry alike.
INonlinearStream* FlatArchive::open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t) {
    const std::string key = makeKey(path);
    m_modified = false;
    if (m_compression != FCStored && m_compression != FCLzo) return nullptr;
    if (disposition == FDCreateAlways) {
        VD_LOG(c_DTWarning) << "Flat archive " << m_path << ": entries cannot be created (" << path << ")";
        return nullptr;
    }
    if (disposition != FDOpenExisting) return nullptr;
    const auto found = m_directory.find(key);
    if (found == m_directory.end()) return nullptr;
    if (m_compression == FCLzo && access == FAReadWrite) {
        VD_LOG(c_DTWarning) << "Not supported";
        return nullptr;
    }
    // Comes after the lookup, so asking for an unknown name does not reopen a closed archive file.
    if (!openArchiveStream()) return nullptr;
    if (m_compression == FCStored) return wrapBuffered(new FlatReadStream(this, found->second, found->first));
    FlatLZOReadStream* stream = new FlatLZOReadStream(this, found->second, found->first);
    // A compressed stream can turn out unusable once constructed; it is released here so that
    // callers get null and never an invalid stream.
    if (stream->valid()) return stream;
    stream->release();
    return nullptr;
}

bool FlatArchive::fileExists(const std::string& path) { return m_directory.count(makeKey(path)) != 0; }

bool FlatArchive::deleteFile(const std::string& path) {
    const auto found = m_directory.find(makeKey(path));
    if (found == m_directory.end()) return false;
    // The record must be copied before the erase, which destroys it.
    m_freeRecords.push_back(found->second);
    m_directory.erase(found);
    m_modified = true;
    // The removed entry may have been the last one, so the end is searched again. With entries
    // ending at 500 and 900, deleting the second brings it back to 500, and the next write starts
    // there.
    m_dataEnd = c_flatHeaderSize;
    for (const auto& entry : m_directory)
        m_dataEnd = std::max(m_dataEnd, entry.second.offset + entry.second.storedSize);
    return true;
}

bool FlatArchive::moveFile(const std::string&, const std::string&) { return false; }

bool FlatArchive::copyFile(const std::string&, const std::string&, bool) { return false; }

// Looks the entry up and reads from its start, at most maxLength bytes. bytesRead is cleared
// first, so it is 0 on every failure.
bool FlatArchive::readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) {
    bytesRead = 0;
    const auto found = m_directory.find(makeKey(path));
    if (found == m_directory.end()) return false;
    const FlatEntryRecord& record = found->second;
    if (m_compression == FCLzo) {
        FlatLZOReadStream* stream = new FlatLZOReadStream(this, record, found->first);
        if (stream->valid()) bytesRead = stream->read(buffer, std::min(maxLength, record.uncompressedSize));
        stream->release();
    } else if (m_compression == FCStored) {
        // acquireFile counts the caller even when opening fails, hence the release on this path
        // too. Without it the count would stay above zero and a later close would wait forever.
        if (!acquireFile()) {
            releaseFile();
            return false;
        }
        // Bounded by the stored size as well, so a read cannot run into the next entry: with room
        // for 4096 bytes and an entry of 100, 100 are read.
        const uint32_t count = std::min({maxLength, record.uncompressedSize, record.storedSize});
        if (count != 0 && m_stream->seek(SOBegin, static_cast<int32_t>(record.offset)))
            bytesRead = m_stream->read(buffer, count);
        releaseFile();
    }
    return bytesRead > 0;
}

// Prepares the stored form in memory, then writes it at the data end, and records the entry last.
// After a failed transfer the directory and m_dataEnd are unchanged, so the next attempt starts at
// the same place. Replacing an entry also appends; its old bytes are not reused here.
bool FlatArchive::writeFile(const std::string& path, const void* buffer, uint32_t length, bool) {
    if (m_compression != FCStored && m_compression != FCLzo) {
        VD_LOG(c_DTWarning) << "Unsupported compression: " << m_compression;
        return false;
    }
    if (!m_stream) return false;
    const uint8_t* content = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> bytes;
    FlatEntryRecord record;
    record.uncompressedSize = length;
    if (m_compression == FCStored) {
        record.storedSize = length;
    } else {
        std::vector<FlatSegment> segments;
        std::vector<uint8_t> compressed;
        if (!compressFlatSegments(m_methodIndex, content, length, segments, compressed)) {
            VD_LOG(c_DTWarning) << "Flat archive " << m_path << ": " << path << " cannot be compressed";
            return false;
        }
        // A compressed entry is laid out as the segment count, the segment table and then the
        // compressed data. Empty content still takes 4 bytes, the count of 0.
        const uint64_t stored = 4 + uint64_t(c_flatSegmentRecordSize) * segments.size() + compressed.size();
        if (stored > UINT32_MAX) return false;
        bytes.resize(static_cast<size_t>(stored));
        storeLE32(bytes.data(), static_cast<uint32_t>(segments.size()));
        for (size_t i = 0; i < segments.size(); ++i) segments[i].encode(bytes.data() + 4 + i * c_flatSegmentRecordSize);
        std::copy(compressed.begin(), compressed.end(), bytes.begin() + 4 + segments.size() * c_flatSegmentRecordSize);
        record.storedSize = static_cast<uint32_t>(stored);
        content = bytes.data();
    }

    uint64_t offset = m_dataEnd;
    // Fills up to the next multiple of the alignment: with the data end at 1000 and an alignment
    // of 512, 1000 % 512 is 488, so the gap is 24 and the entry starts at 1024. Alignment 0 gives
    // no gap.
    const uint32_t gap = m_alignment && m_dataEnd % m_alignment ? m_alignment - m_dataEnd % m_alignment : 0;
    // Seeking takes a signed 32-bit position, so an entry must end within INT32_MAX and not merely
    // within the unsigned range of the record.
    if (offset + gap + record.storedSize > INT32_MAX) {
        VD_LOG(c_DTWarning) << "Flat archive " << m_path << ": " << path << " does not fit into the archive";
        return false;
    }
    // Every transfer is checked: a directory entry over bytes that never reached the file would read garbage.
    if (gap) {
        const std::vector<uint8_t> fill(gap, c_flatAlignmentFill);
        if (!m_stream->seek(SOBegin, static_cast<int32_t>(offset)) || m_stream->write(fill.data(), gap) != gap) {
            VD_LOG(c_DTWarning) << "Flat archive " << m_path << ": cannot write to the archive file";
            return false;
        }
        offset += gap;
    }
    if (!m_stream->seek(SOBegin, static_cast<int32_t>(offset)) ||
        (record.storedSize && m_stream->write(content, record.storedSize) != record.storedSize)) {
        VD_LOG(c_DTWarning) << "Flat archive " << m_path << ": cannot write to the archive file";
        return false;
    }
    record.offset = static_cast<uint32_t>(offset);
    m_directory[makeKey(path)] = record;
    m_dataEnd = std::max(m_dataEnd, static_cast<uint32_t>(offset + record.storedSize));
    m_modified = true;
    return true;
}

// Reported paths are relative to the given folder, and the count returned is that of the items in
// the list. Starting at the first name not below the prefix, the walk can stop at the first name
// that does not share it.
uint32_t FlatArchive::listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) {
    out.clear();
    std::set<std::string> folders;
    const uint32_t length = static_cast<uint32_t>(path.size());
    // Names sharing a prefix, case ignored, are neighbours in the directory's order.
    for (auto it = m_directory.lower_bound(path); it != m_directory.end(); ++it) {
        const std::string& name = it->first;
        if (name.size() < path.size() || !equalsNoCaseN(name, path, length)) break;
        FileInfo item;
        item.path = name.substr(path.size());
        item.creationTime = item.accessTime = item.modificationTime = it->second.time();
        item.size = listedSize(it->second);
        if (!recursive) {
            // Folders have no entries of their own and are derived from names: listing "Data/"
            // turns "Data/a/x" and "Data/a/y" into one folder "a", the second being dropped by the
            // set.
            const size_t slash = item.path.find('/');
            if (slash != std::string::npos) {
                item.path.erase(slash);
                item.isDirectory = true;
                if (!folders.insert(item.path).second) continue;
            }
        }
        out.push_back(std::move(item));
    }
    return static_cast<uint32_t>(out.size());
}

bool FlatArchive::getFileInfo(const std::string& path, FileInfo& info) {
    const auto found = m_directory.find(makeKey(path));
    if (found == m_directory.end()) return false;
    info.path = path;
    info.isDirectory = false;
    info.size = listedSize(found->second);
    info.creationTime = found->second.time();
    info.accessTime = 0;
    info.modificationTime = found->second.time();
    return true;
}

bool FlatArchive::getName(std::string& name) {
    name = m_path;
    return true;
}

bool FlatArchive::setFileTime(const std::string& path, uint32_t low, uint32_t high) {
    const auto found = m_directory.find(withNormalizedSeparators(path, '/'));
    if (found == m_directory.end()) return false;
    found->second.timeLow = low;
    found->second.timeHigh = high;
    return true;
}

void FlatArchive::setAlignment(uint32_t alignment) {
    // 2^32 does not fit the word: the largest alignment is 2^31.
    m_alignment = alignment == 0 ? 0 : uint32_t(1) << std::min(static_cast<int>(std::bit_width(alignment)), 31);
}

void FlatArchive::setCompression(uint32_t compression) {
    m_compression = compression;
    if (compression == FCLzo) initLzo();
}

uint32_t FlatArchive::getCompressedSize(const std::string& path) {
    if (m_compression != FCLzo) return 0;
    const auto found = m_directory.find(makeKey(path));
    return found == m_directory.end() ? 0 : found->second.storedSize;
}

// A nonzero answer means the file is still open and will be closed by the releaseFile call that
// brings the count to zero.
uint32_t FlatArchive::close() {
    if (m_openStreams == 0) {
        if (m_stream) m_stream->release();
        m_stream = nullptr;
    } else {
        m_closePending = true;
    }
    return m_openStreams;
}

// The count goes up whether or not the file opened, so every call needs one releaseFile, also
// after false.
bool FlatArchive::acquireFile() {
    const bool open = openArchiveStream();
    ++m_openStreams;
    return open;
}

// The test for zero keeps an extra call from wrapping the unsigned count.
void FlatArchive::releaseFile() {
    if (m_openStreams) --m_openStreams;
    if (m_closePending && m_openStreams == 0) {
        if (m_stream) m_stream->release();
        m_stream = nullptr;
        m_closePending = false;
    }
}

IBase* FlatArchiveHandler::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IArchiveHandler || interfaceId == IID_IFlatArchiveHandler)
        return interfaceOf<IFlatArchiveHandler>(this);
    return nullptr;
}

// The caller owns the returned reference. On failure the release destroys the archive, which also
// closes a file that was opened before its directory was refused.
IArchive* FlatArchiveHandler::openArchive(const std::string& path, IFileSystem* fileSystem, bool writable) {
    FlatArchive* archive = new FlatArchive(this);
    if (!archive->openFile(path, fileSystem, writable)) {
        archive->release();
        return nullptr;
    }
    return archive;
}

}  // namespace kesk::orn2::io
