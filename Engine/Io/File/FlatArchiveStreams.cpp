/*
 * Serves entries of a flat archive as read streams, stored ones straight from the file and
 * compressed ones by way of a decompressed segment. Streams of one archive share its file stream,
 * so each keeps its own position; seek and skip change just that number, and the file is touched
 * when a read needs bytes. The LZO stream loads its segment table in the constructor, after
 * acquiring the file. Its read then finds the segment under the position, has it decompressed into
 * the cache and copies from there.
 */
#include "Engine/Io/File/FlatArchiveStreams.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::io {

namespace {

bool seekWithin(uint32_t origin, int32_t offset, uint32_t size, uint32_t& position) {
    if (computeSeekPosition(origin, offset, size, position)) return true;
    VD_LOG(c_DTWarning) << "Seek failed, origin: " << origin << ", offset: " << offset;
    return false;
}

// The sum is taken in 64 bits so that a huge count cannot wrap to a small position. With size 100
// and position 90, a count of 10 lands on 100 and succeeds, while 11 also stops at 100 but returns
// false.
bool skipWithin(uint32_t count, uint32_t size, uint32_t& position) {
    if (uint64_t(position) + count > size) {
        position = size;
        return false;
    }
    position += count;
    return true;
}

}  // namespace

FlatReadStream::FlatReadStream(FlatArchive* archive, const FlatEntryRecord& record, const std::string& name)
    : m_archive(archive), m_record(record), m_name(name) {
    m_archive->addRef();
    m_archive->acquireFile();
}

FlatReadStream::~FlatReadStream() {
    // The file is given back first, because the archive may be gone once its reference is
    // released.
    m_archive->releaseFile();
    m_archive->release();
}

uint32_t FlatReadStream::read(void* buffer, uint32_t length) {
    if (length == 0) return 0;
    INonlinearStream* file = m_archive->file();
    const uint32_t count = std::min(length, size() - m_position);
    if (!file || count == 0) return 0;
    // The directory reader checked that the entry lies inside the file, so this sum cannot wrap.
    if (!file->seek(SOBegin, static_cast<int32_t>(m_record.offset + m_position))) return 0;
    const uint32_t got = file->read(buffer, count);
    // Advances by what really arrived, so after a short read the position still matches the bytes
    // handed out.
    m_position += got;
    return got;
}

bool FlatReadStream::skip(uint32_t count) { return skipWithin(count, size(), m_position); }

IStream* FlatReadStream::clone() { return new FlatReadStream(m_archive, m_record, m_name); }

bool FlatReadStream::seek(uint32_t origin, int32_t offset) { return seekWithin(origin, offset, size(), m_position); }

FlatLZOReadStream::FlatLZOReadStream(FlatArchive* archive, const FlatEntryRecord& record, const std::string& name)
    : m_archive(archive), m_record(record), m_name(name) {
    m_archive->addRef();
    m_archive->acquireFile();
    m_cache.resize(c_flatSegmentCacheSize);
    // When LZO cannot be used, the table is not read at all and the stream stays invalid.
    m_valid = initLzo() && readSegmentTable();
}

FlatLZOReadStream::~FlatLZOReadStream() {
    m_archive->releaseFile();
    m_archive->release();
}

bool FlatLZOReadStream::readSegmentTable() {
    std::string archiveName;
    m_archive->getName(archiveName);
    INonlinearStream* file = m_archive->file();
    uint32_t count = 0;
    if (!file || !file->seek(SOBegin, static_cast<int32_t>(m_record.offset)) || !readUInt32(file, count)) {
        VD_LOG(c_DTWarning) << "Flat archive " << archiveName << ": the segment table of " << m_name
                            << " cannot be read";
        return false;
    }
    // The count is checked against the entry's own bytes before anything is sized from it.
    if (count > flatMaxSegmentCount(m_record.storedSize)) {
        // For example, 100 stored bytes have room for (100 - 4) / 12 = 8 records, so a count of 9
        // is refused here.
        VD_LOG(c_DTWarning) << "Flat archive " << archiveName << ": entry " << m_name << " claims " << count
                            << " segments in " << m_record.storedSize << " stored bytes";
        return false;
    }
    std::vector<uint8_t> table(size_t(count) * c_flatSegmentRecordSize);
    const uint32_t tableBytes = static_cast<uint32_t>(table.size());
    if (tableBytes != 0 && file->read(table.data(), tableBytes) != tableBytes) {
        VD_LOG(c_DTWarning) << "Flat archive " << archiveName << ": the segment table of " << m_name
                            << " is cut short";
        return false;
    }
    m_segments.resize(count);
    for (uint32_t i = 0; i < count; ++i) m_segments[i].decode(table.data() + size_t(i) * c_flatSegmentRecordSize);
    std::string fault;
    if (!validateFlatSegments(m_record, m_segments, fault)) {
        VD_LOG(c_DTWarning) << "Flat archive " << archiveName << ": entry " << m_name
                            << " has a corrupt segment table: " << fault;
        m_segments.clear();
        return false;
    }
    // Turns the segment sizes into running start positions in the content: sizes 32768, 32768 and
    // 100 give 0, 32768 and 65536. The ascending order is what the binary search in `findSegment`
    // relies on.
    m_segmentStarts.resize(count);
    uint32_t start = 0;
    for (uint32_t i = 0; i < count; ++i) {
        m_segmentStarts[i] = start;
        start += m_segments[i].uncompressedSize;
    }
    return true;
}

// Looks for the first start beyond the position and steps back one. With starts 0, 32768 and
// 65536, position 40000 finds index 2 and so yields segment 1. An empty table, or a position at
// the end of the content, gives -1.
int32_t FlatLZOReadStream::findSegment(uint32_t position) const {
    const auto after = std::upper_bound(m_segmentStarts.begin(), m_segmentStarts.end(), position);
    if (after == m_segmentStarts.begin()) return -1;
    const int32_t index = static_cast<int32_t>(after - m_segmentStarts.begin()) - 1;
    return position - m_segmentStarts[index] < m_segments[index].uncompressedSize ? index : -1;
}

bool FlatLZOReadStream::loadSegment(int32_t index) {
    const FlatSegment& segment = m_segments[index];
    // Grows by half more than needed, so that slightly larger segments later on do not reallocate
    // each time.
    if (m_input.size() < segment.compressedSize) m_input.resize(size_t(segment.compressedSize) * 3 / 2);
    INonlinearStream* file = m_archive->file();
    // Segment offsets count from behind the count word and the table. For an entry at 156 with 3
    // segments, the first compressed byte is at 156 + 4 + 36 = 196.
    const uint64_t at = uint64_t(m_record.offset) + 4 + uint64_t(c_flatSegmentRecordSize) * m_segments.size() +
                        segment.offset;
    bool ok = file && file->seek(SOBegin, static_cast<int32_t>(at)) &&
              file->read(m_input.data(), segment.compressedSize) == segment.compressedSize;
    const LzoMethod* method = lzoMethod(m_archive->methodIndex());
    if (ok && method) {
        lzo_uint produced = c_flatSegmentCacheSize;
        ok = method->decompress(m_input.data(), segment.compressedSize, m_cache.data(), &produced,
                                lzoWorkMemory().data()) == LZO_E_OK &&
             produced == segment.uncompressedSize;
        ++m_decompressions;
    } else {
        ok = false;
    }
    if (!ok) {
        std::string archiveName;
        m_archive->getName(archiveName);
        VD_LOG(c_DTWarning) << "Flat archive " << archiveName << ": segment " << index << " of " << m_name
                            << " cannot be read or decompressed";
        // The cache may have been partly overwritten by now, so the segment it held before must
        // not be reused either.
        m_cachedSegment = -1;
        return false;
    }
    m_cachedSegment = index;
    return true;
}

uint32_t FlatLZOReadStream::read(void* buffer, uint32_t length) {
    if (length == 0 || !m_valid) return 0;
    length = std::min(length, size() - m_position);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < length) {
        // The check for -1 has to come first, since the other two use the value as an index.
        if (m_cachedSegment < 0 || m_position < m_segmentStarts[m_cachedSegment] ||
            m_position - m_segmentStarts[m_cachedSegment] >= m_segments[m_cachedSegment].uncompressedSize) {
            const int32_t index = findSegment(m_position);
            // Bytes copied from earlier segments still count: the read returns them, and the
            // position stays just behind the last one.
            if (index < 0 || !loadSegment(index)) break;
        }
        const uint32_t start = m_segmentStarts[m_cachedSegment];
        const uint32_t end = start + m_segments[m_cachedSegment].uncompressedSize;
        uint32_t n = std::min(length - done, c_flatSegmentSize);
        // Cuts the copy at the segment's end; the next pass loads the following segment. Reading
        // 150 bytes at 32700 with a first segment of 32768 copies 68 bytes, then 82 from the
        // second.
        if (m_position + n >= end) n = end - m_position;
        std::memcpy(out + done, m_cache.data() + (m_position - start), n);
        done += n;
        m_position += n;
    }
    return done;
}

bool FlatLZOReadStream::skip(uint32_t count) { return skipWithin(count, size(), m_position); }

IStream* FlatLZOReadStream::clone() {
    FlatLZOReadStream* copy = new FlatLZOReadStream(m_archive, m_record, m_name);
    if (copy->valid()) return copy;
    // The destructor is private, so a failed copy is given up through its reference count.
    copy->release();
    return nullptr;
}

bool FlatLZOReadStream::seek(uint32_t origin, int32_t offset) {
    return seekWithin(origin, offset, size(), m_position);
}

}  // namespace kesk::orn2::io
