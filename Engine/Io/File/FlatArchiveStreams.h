#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IStream.h"
#include "Engine/Io/File/FlatArchiveFormat.h"
#include "Engine/Io/File/ReadOnlyStream.h"

namespace kesk::orn2::io {

class FlatArchive;

// An entry of an uncompressed flat archive, read out of the archive's one file stream: every read seeks that
// stream first, so any number of entries can be open at once. Holds the archive and counts itself on it.
class FlatReadStream : public ReadOnlyStream {
    VD_IMPLEMENT_REFCOUNT
public:
    FlatReadStream(FlatArchive* archive, const FlatEntryRecord& record, const std::string& name);
    FlatReadStream(const FlatReadStream&) = delete;
    FlatReadStream& operator=(const FlatReadStream&) = delete;

    uint32_t read(void* buffer, uint32_t length) override;
    // False, at the end, when the count passes it.
    bool skip(uint32_t count) override;
    uint32_t bytesLeft() override { return size() - m_position; }
    // A new stream on the same entry at position 0.
    IStream* clone() override;

    bool seek(uint32_t origin, int32_t offset) override;
    uint32_t tell() override { return m_position; }
    uint32_t size() override { return m_record.storedSize; }

    const std::string& name() const { return m_name; }

private:
    ~FlatReadStream() override;

    FlatArchive* m_archive;
    FlatEntryRecord m_record;
    std::string m_name;
    uint32_t m_position = 0;
};

// An entry of an LZO-compressed flat archive. Keeps one decompressed segment and reuses it while reads stay
// inside it, so a sequential read decompresses every segment once. A segment that cannot be read or does not
// decompress to exactly its size ends the read short.
class FlatLZOReadStream : public ReadOnlyStream {
    VD_IMPLEMENT_REFCOUNT
public:
    // Reads and checks the entry's segment table; see `valid`.
    FlatLZOReadStream(FlatArchive* archive, const FlatEntryRecord& record, const std::string& name);
    FlatLZOReadStream(const FlatLZOReadStream&) = delete;
    FlatLZOReadStream& operator=(const FlatLZOReadStream&) = delete;

    // False when the segment table could not be read or does not describe the entry (a warning says why); such
    // a stream reads nothing.
    bool valid() const { return m_valid; }

    uint32_t read(void* buffer, uint32_t length) override;
    bool skip(uint32_t count) override;
    uint32_t bytesLeft() override { return size() - m_position; }
    // A new stream on the same entry at position 0; null when its segment table fails.
    IStream* clone() override;

    bool seek(uint32_t origin, int32_t offset) override;
    uint32_t tell() override { return m_position; }
    uint32_t size() override { return m_record.uncompressedSize; }

    const std::string& name() const { return m_name; }
    // How many segments were decompressed so far.
    uint32_t decompressions() const { return m_decompressions; }

private:
    ~FlatLZOReadStream() override;

    bool readSegmentTable();
    int32_t findSegment(uint32_t position) const;
    bool loadSegment(int32_t index);

    std::vector<FlatSegment> m_segments;
    std::vector<uint32_t> m_segmentStarts;
    int32_t m_cachedSegment = -1;
    std::vector<uint8_t> m_cache;
    std::vector<uint8_t> m_input;
    FlatArchive* m_archive;
    FlatEntryRecord m_record;
    std::string m_name;
    uint32_t m_position = 0;
    uint32_t m_decompressions = 0;
    bool m_valid = false;
};

}  // namespace kesk::orn2::io
