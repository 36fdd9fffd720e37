/*
 * Presents a zip file as a read-only file system. `openArchive` creates an archive whose
 * `openFile` keeps the stream and has `readDirectory` find the end record and load the central
 * directory into `m_entries`. Lookups and listings work from that list alone, while `open` and
 * `readFile` go back to the stream for an entry's local header and content, inflating it where
 * needed. Reads share the one stream and move its position, so two of them must not run at the
 * same time, and `openFile` has to succeed before the first.
 */
#include "Engine/Io/File/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/File/MemStream.h"

namespace kesk::orn2::io {

namespace {

constexpr uint32_t c_endRecordSize = 22;
// The largest comment plus the end record.
constexpr uint32_t c_endSearchRange = 65535 + c_endRecordSize;
constexpr uint32_t c_searchWindow = 1024;
// 1002 bytes: neighbouring windows share 22, so an end record lying across a window's edge is
// whole in one of them.
constexpr uint32_t c_searchStep = c_searchWindow - c_endRecordSize;
constexpr uint32_t c_inflateChunk = 4192;
// Counted after the four signature bytes, which are read separately.
constexpr uint32_t c_localHeaderSize = 26;

constexpr uint8_t c_endSignature[4] = {'P', 'K', 5, 6};
constexpr uint8_t c_centralSignature[4] = {'P', 'K', 1, 2};

// Stored names were given '/' when the directory was read, so a looked-up path needs the same form
// before the two are compared.
std::string zipKey(const std::string& path) { return withNormalizedSeparators(path, '/'); }

// Falls back to a plain `MemStream` when there is no class manager or it cannot create the
// registered class, so the result is never null.
IMemStream* makeMemStream() {
    IMemStream* stream =
        classManager
            ? static_cast<IMemStream*>(classManager->createInstanceByName(c_memStreamClassName, IID_IMemStream, 0))
            : nullptr;
    return stream ? stream : new MemStream();
}

}  // namespace

// The record starts after the four signature bytes, so these offsets are four less than those of
// the zip format's own tables: the method, at 10 there, is at 6 here.
uint16_t ZipEntry::method() const { return loadLE16(record + 6); }
uint32_t ZipEntry::compressedSize() const { return loadLE32(record + 16); }
uint32_t ZipEntry::uncompressedSize() const { return loadLE32(record + 20); }
uint16_t ZipEntry::nameLength() const { return loadLE16(record + 24); }
uint16_t ZipEntry::extraLength() const { return loadLE16(record + 26); }
uint16_t ZipEntry::commentLength() const { return loadLE16(record + 28); }
uint32_t ZipEntry::localHeaderOffset() const { return loadLE32(record + 38); }

ZipArchive::ZipArchive(IArchiveHandler* handler) : m_handler(handler) {
    if (m_handler) m_handler->addRef();
}

// The stream goes before the file system that opened it. The members are null after a failed
// `openFile`, hence the tests.
ZipArchive::~ZipArchive() {
    if (m_stream) m_stream->release();
    if (m_fileSystem) m_fileSystem->release();
    if (m_handler) m_handler->release();
}

IBase* ZipArchive::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IFileSystem || interfaceId == IID_IArchive)
        return interfaceOf<IArchive>(this);
    return nullptr;
}

bool ZipArchive::openFile(const std::string& path, IFileSystem* fileSystem) {
    m_path = path;
    // The new file system is referenced before the old one is released; were both the same object,
    // the other order could destroy it in between.
    if (fileSystem) fileSystem->addRef();
    if (m_fileSystem) m_fileSystem->release();
    m_fileSystem = fileSystem;
    if (!m_fileSystem) return false;
    m_stream = m_fileSystem->open(path, FDOpenExisting, FARead, 0);
    return m_stream && readDirectory();
}

// Searches backwards for the end record, then reads the directory it points to. No end record
// gives true with no entries; a failed seek, a cut-off record, an overlong name or a directory
// without a usable entry gives false.
bool ZipArchive::readDirectory() {
    if (!m_stream->seek(SOEnd, 0)) return false;
    const uint32_t size = m_stream->tell();
    const uint32_t lowest = size > c_endSearchRange ? size - c_endSearchRange : 0;

    uint8_t window[c_searchWindow];
    uint32_t start = size;
    uint32_t directoryOffset = 0;
    bool found = false;
    while (!found) {
        // With 5000 bytes the windows start at 3998, 2996 and so on. The first tests offsets 4978
        // down to 3999; the second reaches 3998 as its index 1002, so no offset is skipped between
        // them.
        start = start > c_searchStep ? start - c_searchStep : 0;
        if (!m_stream->seek(SOBegin, static_cast<int32_t>(start))) return false;
        const uint32_t got = m_stream->read(window, c_searchWindow);
        // The window's first byte is left to the next window, which overlaps this one by a record's length.
        for (uint32_t at = got >= c_endRecordSize ? got - c_endRecordSize : 0; at >= 1 && !found; --at) {
            if (std::memcmp(window + at, c_endSignature, 4) == 0) {
                directoryOffset = loadLE32(window + at + 16);
                found = true;
            }
        }
        // Tested after the window was searched, so the one that reaches `lowest` still counts. It
        // also ends the loop for short files, where `start` stays at 0.
        if (!found && start <= lowest) return true;
    }

    if (!m_stream->seek(SOBegin, static_cast<int32_t>(directoryOffset))) return false;
    for (;;) {
        uint8_t signature[4];
        // The first signature of another kind, normally that of the end record, ends the list
        // without an error, as does the end of the file.
        if (m_stream->read(signature, 4) != 4 || std::memcmp(signature, c_centralSignature, 4) != 0) break;
        ZipEntry entry;
        if (m_stream->read(entry.record, sizeof(entry.record)) != sizeof(entry.record)) return false;
        const uint32_t nameLength = entry.nameLength();
        // Checked before the resize, since the length comes from the file.
        if (nameLength > c_zipMaxNameLength) return false;
        entry.name.resize(nameLength);
        if (nameLength && m_stream->read(entry.name.data(), nameLength) != nameLength) return false;
        // Skipped before any `continue` below, so that a folder or a refused entry still leaves
        // the stream at the next record's signature.
        if (!m_stream->seek(SOCurrent, int32_t(entry.extraLength()) + int32_t(entry.commentLength()))) return false;
        if (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\')) continue;
        normalizeSeparators(entry.name, '/');
        // Content is made whole in memory when opened, so its size is checked before anything is allocated.
        if (entry.method() == 0 && entry.compressedSize() != entry.uncompressedSize()) {
            VD_LOG(c_DTWarning) << "Zip archive " << m_path << ": entry " << entry.name << " is refused, its "
                                << entry.compressedSize() << " stored bytes disagree with its size "
                                << entry.uncompressedSize();
            continue;
        }
        if (entry.uncompressedSize() > c_zipMaxEntrySize) {
            VD_LOG(c_DTWarning) << "Zip archive " << m_path << ": entry " << entry.name << " is refused, its size "
                                << entry.uncompressedSize() << " is above " << c_zipMaxEntrySize << " bytes";
            continue;
        }
        m_entries.push_back(std::move(entry));
    }
    // A directory holding only folders or refused entries counts as a failure.
    return !m_entries.empty();
}

// Linear search: of names equal but for case, the first in directory order wins. The pointer is
// into `m_entries` and stays good as long as the vector is unchanged.
const ZipEntry* ZipArchive::findEntry(const std::string& path) const {
    const std::string key = zipKey(path);
    for (const ZipEntry& entry : m_entries)
        if (equalsNoCase(entry.name, key)) return &entry;
    return nullptr;
}

// Sizes a memory stream to the whole content and lets `readFile` fill its buffer directly. The
// caller owns the returned stream.
INonlinearStream* ZipArchive::open(const std::string& path, uint32_t disposition, uint32_t access, uint32_t) {
    if (disposition < FDOpenExisting || access == FAReadWrite || access == FAWrite) return nullptr;
    const ZipEntry* entry = findEntry(path);
    if (!entry) return nullptr;
    IMemStream* stream = makeMemStream();
    stream->setSize(entry->uncompressedSize());
    uint32_t bytesRead = 0;
    // A `setSize` that fell short shows in `size()` and must be caught before the buffer is
    // written. The byte count is compared too, because a stored entry cut short still makes
    // `readFile` answer true, with a smaller count.
    if (stream->size() != entry->uncompressedSize() ||
        !readFile(path, stream->getData(), entry->uncompressedSize(), bytesRead) ||
        bytesRead != entry->uncompressedSize()) {
        stream->release();
        return nullptr;
    }
    return stream;
}

bool ZipArchive::fileExists(const std::string& path) { return findEntry(path) != nullptr; }

bool ZipArchive::readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) {
    bytesRead = 0;
    const ZipEntry* entry = findEntry(path);
    if (!entry || entry->uncompressedSize() > maxLength) return false;
    uint8_t local[c_localHeaderSize];
    uint8_t signature[4];
    // The name and extra lengths are taken from the local header, as its extra field may differ in
    // length from the directory's. After the last seek the stream is at the entry's first content
    // byte, where both cases below start reading.
    if (!m_stream->seek(SOBegin, static_cast<int32_t>(entry->localHeaderOffset())) ||
        m_stream->read(signature, 4) != 4 || m_stream->read(local, c_localHeaderSize) != c_localHeaderSize ||
        !m_stream->seek(SOCurrent, int32_t(loadLE16(local + 22)) + int32_t(loadLE16(local + 24))))
        return false;
    switch (entry->method()) {
        case 0:
            // Stored sizes were checked to agree when the directory was read.
            bytesRead = entry->uncompressedSize() ? m_stream->read(buffer, entry->uncompressedSize()) : 0;
            return bytesRead != 0;
        case 8:
            if (!inflateEntry(*entry, static_cast<uint8_t*>(buffer))) return false;
            bytesRead = entry->uncompressedSize();
            return true;
        default:
            return false;
    }
}

// Expects the stream at the entry's content and room in `buffer` for the whole uncompressed size.
// 10,000 compressed bytes go through as pieces of 4192, 4192 and 1616, with `next_out` moving on
// by itself between them.
bool ZipArchive::inflateEntry(const ZipEntry& entry, uint8_t* buffer) {
    z_stream z{};
    // Negative window bits select raw deflate data, as zip entries carry no zlib header or
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    // zlib wants somewhere to write even when there is no room.
    uint8_t none = 0;
    z.next_out = buffer ? buffer : &none;
    z.avail_out = buffer ? entry.uncompressedSize() : 0;
    uint8_t chunk[c_inflateChunk];
    uint32_t left = entry.compressedSize();
    // Stands when the compressed size is 0 and the loop never runs: even empty content needs a few
    // bytes of deflate data.
    int result = Z_DATA_ERROR;
    while (left > 0) {
        const uint32_t piece = std::min(left, c_inflateChunk);
        if (m_stream->read(chunk, piece) != piece) {
            result = Z_DATA_ERROR;
            break;
        }
        left -= piece;
        z.next_in = chunk;
        z.avail_in = piece;
        // Only the last piece is passed with Z_FINISH, which tells zlib that no more input
        // follows.
        result = inflate(&z, left == 0 ? Z_FINISH : Z_PARTIAL_FLUSH);
    }
    inflateEnd(&z);
    // A full buffer is accepted even if the stream's end mark was not reached.
    return result == Z_STREAM_END || (result == Z_BUF_ERROR && z.avail_out == 0);
}

// For folder "a", the entry "a/b/c.txt" is listed as "b/c.txt" when recursive and left out
// otherwise, its directory being "a/b/"; "a/x.txt" gives "x.txt" both ways.
uint32_t ZipArchive::listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) {
    out.clear();
    const std::string folder = withTrailingSeparator(path, '/');
    for (const ZipEntry& entry : m_entries) {
        FileInfo item;
        if (recursive) {
            if (entry.name.size() < folder.size() ||
                !equalsNoCaseN(entry.name, folder, static_cast<uint32_t>(folder.size())))
                continue;
            item.path = entry.name.substr(folder.size());
        } else {
            const size_t slash = entry.name.rfind('/');
            const std::string directory = slash == std::string::npos ? std::string() : entry.name.substr(0, slash + 1);
            if (!equalsNoCase(directory, folder)) continue;
            item.path = entry.name.substr(directory.size());
        }
        item.size = entry.uncompressedSize();
        out.push_back(std::move(item));
    }
    return static_cast<uint32_t>(out.size());
}

// The path given back is the name as stored in the archive, which may differ in case from the one
// asked for. Times are not taken from the record and read 0.
bool ZipArchive::getFileInfo(const std::string& path, FileInfo& info) {
    const ZipEntry* entry = findEntry(path);
    if (!entry) return false;
    info.path = entry->name;
    info.isDirectory = false;
    info.size = entry->uncompressedSize();
    info.creationTime = info.accessTime = info.modificationTime = 0;
    return true;
}

IBase* ZipArchiveHandler::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IArchiveHandler) return interfaceOf<IArchiveHandler>(this);
    return nullptr;
}

IArchive* ZipArchiveHandler::openArchive(const std::string& path, IFileSystem* fileSystem, bool) {
    ZipArchive* archive = new ZipArchive(this);
    // On failure `release` runs the private destructor, which lets go of whatever `openFile` had
    // already taken.
    if (!archive->openFile(path, fileSystem)) {
        archive->release();
        return nullptr;
    }
    return archive;
}

}  // namespace kesk::orn2::io
