#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lzo/lzoconf.h>

#include "Engine/Core/IStream.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::io {

// Layout of a flat archive (".okr"): a 156-byte header, the entries' data, then the directory. Every number is
// an unsigned 32-bit little-endian word; offsets count from the start of the file.
constexpr uint32_t c_flatHeaderSize = 156;
constexpr uint32_t c_flatHeaderDirectoryOffset = 0;
constexpr uint32_t c_flatHeaderCompression = 4;
constexpr uint32_t c_flatHeaderSumFirst = 8;  // the summed opaque bytes run from here...
constexpr uint32_t c_flatHeaderSumEnd = 151;  // ...up to, not including, this byte
constexpr uint32_t c_flatHeaderCheckWord = 152;

// The one accepted value of (check word - sum of header bytes 8 to 150) mod 2^32: our archives store the plain
// byte sum as their check word.
constexpr uint32_t c_flatAcceptedCheckDifference = 0;

constexpr uint32_t c_flatEntryRecordSize = 24;
constexpr uint32_t c_flatSegmentRecordSize = 12;
// Content bytes of one compressed segment (all but the last hold exactly this many).
constexpr uint32_t c_flatSegmentSize = 32768;
// The decompression target of one segment: the content plus the slack the format has always declared.
constexpr uint32_t c_flatSegmentCacheSize = 32772;
// The directory reads its names with readLengthString, so its bound is theirs.
constexpr uint32_t c_flatMaxNameLength = c_maxLengthStringSize;
// Fill of the gap before an aligned entry.
constexpr uint8_t c_flatAlignmentFill = 0xDE;

enum FlatCompression : uint32_t {
    FCStored = 0,
    FCLzo = 1,
};

struct FlatArchiveHeader {
    uint32_t directoryOffset = 0;
    uint32_t compression = FCStored;
    uint8_t opaque[144] = {};  // file bytes 8 to 151
    uint32_t checkWord = 0;

    void decode(const uint8_t* bytes);
    void encode(uint8_t* bytes) const;
    // (check word - the unsigned sum of file bytes 8 to 150) mod 2^32.
    uint32_t checkDifference() const;
    bool accepted() const { return checkDifference() == c_flatAcceptedCheckDifference; }
    // Sets the check word so that the header is accepted.
    void seal();
};

struct FlatEntryRecord {
    uint32_t storedSize = 0;        // bytes the entry occupies at its offset
    uint32_t uncompressedSize = 0;  // bytes of content
    uint32_t offset = 0;
    uint32_t timeLow = 0;
    uint32_t timeHigh = 0;
    uint32_t reserved = 0;

    int64_t time() const { return static_cast<int64_t>((uint64_t(timeHigh) << 32) | timeLow); }
    void decode(const uint8_t* bytes);
    void encode(uint8_t* bytes) const;
};

// One independent LZO1X stream of a compressed entry; the offset counts from the first byte after the segment
// table.
struct FlatSegment {
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t offset = 0;

    void decode(const uint8_t* bytes);
    void encode(uint8_t* bytes) const;
};

// The folder an archive's entries must lie in, derived from the archive's own path: its folder and base name
// below the first "Archives/", a numbered-part suffix "_<digit>..." cut, and a '/' appended.
std::string flatMountPrefix(const std::string& archivePath);

// The compression methods, by index. Flat archives only ever use `c_flatLzoMethod`.
struct LzoMethod {
    lzo_compress_t compress = nullptr;
    lzo_decompress_t decompress = nullptr;
    uint32_t workMemorySize = 0;
};
constexpr uint32_t c_lzoMethodCount = 37;
constexpr uint32_t c_flatLzoMethod = 32;
// Only the slot flat archives use is filled; null for an index without a method.
const LzoMethod* lzoMethod(uint32_t index);
// The library's own start-up check; true when it can be used.
bool initLzo();
// One work buffer for every compression of the process, grown on demand.
std::vector<uint8_t>& lzoWorkMemory();

// The most bytes LZO1X can make of `length` input bytes (incompressible data grows).
constexpr uint32_t lzoWorstCase(uint32_t length) { return length + length / 16 + 64 + 3; }

// Compresses `length` bytes as independent segments of `c_flatSegmentSize` content bytes with the method at
// `methodIndex`. Fills the segment table (offsets from the first compressed byte) and the compressed bytes.
bool compressFlatSegments(uint32_t methodIndex, const uint8_t* data, uint32_t length,
                          std::vector<FlatSegment>& segments, std::vector<uint8_t>& compressed);

// Checks a segment table read from the file against its entry before anything is sized from it: every segment
// holds 1 to `c_flatSegmentSize` content bytes that add up to the entry's size, and its compressed bytes, no
// more than LZO can make of them, lie inside the entry's stored bytes. False names the fault in `fault`.
bool validateFlatSegments(const FlatEntryRecord& record, const std::vector<FlatSegment>& segments,
                          std::string& fault);

// The largest segment count whose table fits into an entry's stored bytes.
constexpr uint32_t flatMaxSegmentCount(uint32_t storedSize) {
    return storedSize < 4 ? 0 : (storedSize - 4) / c_flatSegmentRecordSize;
}

}  // namespace kesk::orn2::io
