/*
 * Converts the flat archive's header, entry and segment records between little-endian bytes and
 * structs, derives the mount prefix from an archive's path, and compresses and checks segmented
 * entry content. The record functions check no lengths, so callers must supply whole records.
 * Compression cuts content into chunks that are packed independently, and validateFlatSegments
 * tests such a segment table against its entry's record.
 */
#include "Engine/Io/File/FlatArchiveFormat.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::io {

void FlatArchiveHeader::decode(const uint8_t* bytes) {
    directoryOffset = loadLE32(bytes + c_flatHeaderDirectoryOffset);
    compression = loadLE32(bytes + c_flatHeaderCompression);
    std::memcpy(opaque, bytes + c_flatHeaderSumFirst, sizeof(opaque));
    checkWord = loadLE32(bytes + c_flatHeaderCheckWord);
}

void FlatArchiveHeader::encode(uint8_t* bytes) const {
    storeLE32(bytes + c_flatHeaderDirectoryOffset, directoryOffset);
    storeLE32(bytes + c_flatHeaderCompression, compression);
    std::memcpy(bytes + c_flatHeaderSumFirst, opaque, sizeof(opaque));
    storeLE32(bytes + c_flatHeaderCheckWord, checkWord);
}

// Unsigned arithmetic wraps on purpose, so a sum larger than the check word still gives a definite
// difference.
uint32_t FlatArchiveHeader::checkDifference() const {
    uint32_t sum = 0;
    for (uint32_t i = c_flatHeaderSumFirst; i < c_flatHeaderSumEnd; ++i) sum += opaque[i - c_flatHeaderSumFirst];
    return checkWord - sum;
}

// With the word at 0, the difference is minus the byte sum, so subtracting it adds the sum to the
// accepted value. For a sum of 300 the word becomes accepted + 300, and checkDifference then gives
// the accepted value. Call it after the last change to the summed bytes.
void FlatArchiveHeader::seal() {
    checkWord = 0;
    checkWord = c_flatAcceptedCheckDifference - checkDifference();
}

void FlatEntryRecord::decode(const uint8_t* bytes) {
    storedSize = loadLE32(bytes);
    uncompressedSize = loadLE32(bytes + 4);
    offset = loadLE32(bytes + 8);
    timeLow = loadLE32(bytes + 12);
    timeHigh = loadLE32(bytes + 16);
    reserved = loadLE32(bytes + 20);
}

void FlatEntryRecord::encode(uint8_t* bytes) const {
    storeLE32(bytes, storedSize);
    storeLE32(bytes + 4, uncompressedSize);
    storeLE32(bytes + 8, offset);
    storeLE32(bytes + 12, timeLow);
    storeLE32(bytes + 16, timeHigh);
    // Written as 0 whatever decode found, so a reserved word does not survive rewriting.
    storeLE32(bytes + 20, 0);
}

void FlatSegment::decode(const uint8_t* bytes) {
    compressedSize = loadLE32(bytes);
    uncompressedSize = loadLE32(bytes + 4);
    // Counted from the first byte after the segment table, not from the start of the entry.
    offset = loadLE32(bytes + 8);
}

void FlatSegment::encode(uint8_t* bytes) const {
    storeLE32(bytes, compressedSize);
    storeLE32(bytes + 4, uncompressedSize);
    storeLE32(bytes + 8, offset);
}

// "Game/Archives/Textures/Rocks_2.okr" is cut to "Textures/Rocks_2", then to "Textures/Rocks", and
// gives "Textures/Rocks/". Numbered parts thus share one prefix, while "Rocks_Big" keeps its
// ending because no digit follows the underscore.
std::string flatMountPrefix(const std::string& archivePath) {
    const std::string path = withNormalizedSeparators(archivePath, '/');
    std::string prefix = getDirectory(path, '/') + getFileBaseName(path);
    const size_t archives = prefix.find("Archives/");
    if (archives != std::string::npos) prefix.erase(0, archives + 9);
    const size_t part = prefix.rfind('_');
    if (part != std::string::npos && part + 1 < prefix.size() &&
        std::isdigit(static_cast<unsigned char>(prefix[part + 1])))
        prefix.erase(part);
    prefix += '/';
    return prefix;
}

namespace {

// The numbering of the methods is the engine's own; flat archives use slot 32, LZO1X-999 with the bounded
// LZO1X decompressor.
const LzoMethod c_lzo1x999 = {lzo1x_999_compress, lzo1x_decompress_safe, LZO1X_999_MEM_COMPRESS};

}  // namespace

const LzoMethod* lzoMethod(uint32_t index) { return index == c_flatLzoMethod ? &c_lzo1x999 : nullptr; }

bool initLzo() {
    // Runs once; a failure is remembered and not tried again. LZO requires this call before its
    // other functions.
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// One buffer shared by all callers, so two compressions must not run at the same time.
std::vector<uint8_t>& lzoWorkMemory() {
    static std::vector<uint8_t> memory;
    return memory;
}

// Both outputs are emptied first and again when a chunk fails, so false never leaves partial
// results. Zero length succeeds with no segments.
bool compressFlatSegments(uint32_t methodIndex, const uint8_t* data, uint32_t length,
                          std::vector<FlatSegment>& segments, std::vector<uint8_t>& compressed) {
    segments.clear();
    compressed.clear();
    const LzoMethod* method = lzoMethod(methodIndex);
    if (!method || !initLzo()) return false;
    std::vector<uint8_t>& work = lzoWorkMemory();
    if (work.size() < method->workMemorySize) work.resize(method->workMemorySize + 3);

    // Room for the worst case of every chunk: LZO1X-999 does not check the room it is given.
    size_t room = 0;
    for (uint32_t done = 0; done < length; done += c_flatSegmentSize)
        room += lzoWorstCase(std::min(c_flatSegmentSize, length - done));
    compressed.resize(room);

    size_t used = 0;
    for (uint32_t done = 0; done < length; done += c_flatSegmentSize) {
        const uint32_t chunk = std::min(c_flatSegmentSize, length - done);
        lzo_uint produced = lzoWorstCase(chunk);
        // Segment offsets are 32-bit words.
        if (used > UINT32_MAX ||
            method->compress(data + done, chunk, compressed.data() + used, &produced, work.data()) != LZO_E_OK) {
            segments.clear();
            compressed.clear();
            return false;
        }
        // Offsets are running totals: chunks packed to 700 and 500 bytes get offsets 0 and 700.
        segments.push_back({static_cast<uint32_t>(produced), chunk, static_cast<uint32_t>(used)});
        used += produced;
    }
    compressed.resize(used);
    return true;
}

bool validateFlatSegments(const FlatEntryRecord& record, const std::vector<FlatSegment>& segments,
                          std::string& fault) {
    const uint64_t table = 4 + uint64_t(c_flatSegmentRecordSize) * segments.size();
    // Must come before the subtraction below, which would wrap for a table larger than the entry.
    if (table > record.storedSize) {
        fault = formatString("%zu segments do not fit into %u stored bytes", segments.size(), record.storedSize);
        return false;
    }
    const uint64_t data = record.storedSize - table;
    uint64_t content = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const FlatSegment& s = segments[i];
        // Checked before the worst-case size is computed from this value, so that bound rests on a
        // sensible chunk size.
        if (s.uncompressedSize == 0 || s.uncompressedSize > c_flatSegmentSize) {
            fault = formatString("segment %zu holds %u bytes", i, s.uncompressedSize);
            return false;
        }
        // With 72 data bytes, a segment of 32 at offset 40 just fits and one of 33 does not.
        if (s.compressedSize == 0 || s.compressedSize > lzoWorstCase(s.uncompressedSize) ||
            uint64_t(s.offset) + s.compressedSize > data) {
            fault = formatString("segment %zu (%u bytes at %u) lies outside the entry", i, s.compressedSize,
                                 s.offset);
            return false;
        }
        content += s.uncompressedSize;
    }
    // An entry without segments passes only if its uncompressed size is 0.
    if (content != record.uncompressedSize) {
        fault = formatString("segments hold %llu bytes, the entry %u", static_cast<unsigned long long>(content),
                             record.uncompressedSize);
        return false;
    }
    return true;
}

}  // namespace kesk::orn2::io
