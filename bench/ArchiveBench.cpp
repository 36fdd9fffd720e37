// Flat archives against the same work done on bytes already in memory:
// - a 64 MiB LZO entry read in sequential 4 KiB pieces through its entry stream, against one
//   lzo1x_decompress_safe per segment over the archive's bytes in memory;
// - mounting 15 archives of 30,000 entries through the file manager, against parsing the same directory bytes
//   from memory into the same kind of case-insensitive map.
// The fixtures are written by our archive writer into a temporary working folder, once per process.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/StringUtils.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/FlatArchiveStreams.h"
#include "Engine/Io/File/FlatArchiveWriter.h"
#include "support/TempDir.h"

namespace archivebench {
namespace {

namespace fs = std::filesystem;
using namespace kesk::orn2;
using namespace kesk::orn2::io;

// 64 MiB is 67,108,864 bytes, or 16,384 full pieces of 4 KiB.
constexpr uint32_t c_bigEntry = 64u << 20;
constexpr uint32_t c_readPiece = 4096;
constexpr uint32_t c_archives = 15;
constexpr uint32_t c_entriesPerArchive = 30000;

// Names that differ only in case compare as equal, so they share one map entry.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }
};

// The Unix file system lower-cases the relative paths it is given, so the fixtures live below a working folder
// (its own name may have capitals) that each benchmark enters for its run and leaves again.
struct WorkFolder {
    vdtest::TempDir dir;
    UnixFileSystem* unix = new UnixFileSystem();
    FlatArchiveHandler* handler = new FlatArchiveHandler();
};

// Built on the first call and kept for the whole process, so every fixture and benchmark shares
// one directory, file system and handler.
WorkFolder& work() {
    static WorkFolder folder;
    return folder;
}

// Reads through the standard library, which does not lower-case anything, so callers must pass the
// path as it is on disk: "archives/big.okr" for what was created as "Archives/big.okr". A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const std::string& relative) {
    std::ifstream in(work().dir.path() / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Level-like content: runs of a small alphabet with some noise, so LZO has work to do both ways.
std::string levelBytes(size_t length) {
    std::string bytes(length, '\0');
    // The fixed seed makes the content the same on every run; the unsigned multiplication wraps by
    // definition.
    uint32_t x = 12345;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        // The top four bits pick the pattern for 12 values of 16, about three quarters of the
        // bytes, and the noise comes from the eight bits below them. Each of the 15 pattern
        // characters holds for 7 positions, so the pattern repeats every 105 bytes.
        bytes[i] = static_cast<char>((x >> 28) < 12 ? "height map 0123"[(i / 7) % 15] : char(x >> 20));
    }
    return bytes;
}

struct BigEntry {
    FlatArchive* archive = nullptr;
    std::vector<uint8_t> bytes;  // the whole archive file
    std::vector<FlatSegment> segments;
    size_t firstSegmentByte = 0;

    // Uses relative paths, so the working folder must be entered before the first call of
    // bigEntry(). If writing fails, archive stays null, and both LZO benchmarks test for that.
    BigEntry() {
        WorkFolder& w = work();
        FlatArchiveWriter writer;
        const std::string content = levelBytes(c_bigEntry);
        if (!writer.create(w.unix, "Archives/big.okr", FCLzo) || !writer.add("big/entry.raw", content) ||
            !writer.finish())
            return;
        archive = static_cast<FlatArchive*>(w.handler->openArchive("Archives/big.okr", w.unix, false));
        bytes = fileBytes("archives/big.okr");
        // The only entry starts after the header with its segment table.
        const uint32_t count = loadLE32(bytes.data() + c_flatHeaderSize);
        segments.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            segments[i].decode(bytes.data() + c_flatHeaderSize + 4 + size_t(i) * c_flatSegmentRecordSize);
        // The table is a 32-bit count followed by its records, and segment offsets count from the
        // byte after the last record. With 3 segments that is the header size + 4 + 3 records.
        firstSegmentByte = c_flatHeaderSize + 4 + size_t(count) * c_flatSegmentRecordSize;
    }
};

// The fixture is built once, so a failed first attempt is not repeated and later calls see the
// same null archive.
BigEntry& bigEntry() {
    static BigEntry entry;
    return entry;
}

void BM_LzoEntryStreamRead4KiB(benchmark::State& state) {
    const vdtest::ScopedWorkingFolder folder(work().dir.path());
    if (!folder.entered()) {
        state.SkipWithError("the working folder cannot be entered");
        return;
    }
    BigEntry& big = bigEntry();
    if (!big.archive) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    std::vector<uint8_t> piece(c_readPiece);
    uint32_t decompressions = 0;
    for (auto _ : state) {
        // A fresh stream per iteration starts again at the first byte, so each iteration reads the
        // entry once from end to end.
        INonlinearStream* stream = big.archive->open("big/entry.raw", FDOpenExisting, FARead, 0);
        uint64_t total = 0;
        while (uint32_t n = stream->read(piece.data(), c_readPiece)) total += n;
        // The count belongs to the stream and must be taken before the release. The cast relies on
        // the archive having been created with FCLzo.
        decompressions = static_cast<FlatLZOReadStream*>(stream)->decompressions();
        stream->release();
        benchmark::DoNotOptimize(total);
        if (total != c_bigEntry) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c_bigEntry);
    // Taken from the last iteration only. A value of 1 means that reading in small pieces
    // decompressed each segment once; a higher one means repeated work.
    state.counters["decompressions_per_segment"] = double(decompressions) / double(big.segments.size());
}
BENCHMARK(BM_LzoEntryStreamRead4KiB)->Unit(benchmark::kMillisecond);

void BM_LzoSegmentsDecompressedInMemory(benchmark::State& state) {
    const vdtest::ScopedWorkingFolder folder(work().dir.path());
    if (!folder.entered()) {
        state.SkipWithError("the working folder cannot be entered");
        return;
    }
    BigEntry& big = bigEntry();
    if (!big.archive) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    // One buffer serves all segments, each overwriting the one before, so no segment may unpack to
    // more than c_flatSegmentCacheSize.
    std::vector<uint8_t> out(c_flatSegmentCacheSize);
    for (auto _ : state) {
        uint64_t total = 0;
        for (const FlatSegment& s : big.segments) {
            // The call reads this as the room in the buffer and overwrites it with the size
            // produced, so it has to be reset for each segment.
            lzo_uint produced = c_flatSegmentCacheSize;
            lzo1x_decompress_safe(big.bytes.data() + big.firstSegmentByte + s.offset, s.compressedSize, out.data(),
                                  &produced, nullptr);
            total += produced;
        }
        benchmark::DoNotOptimize(out.data());
        if (total != c_bigEntry) state.SkipWithError("short decompression");
    }
    // Counts unpacked bytes, as the stream benchmark does, so the two throughputs compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * c_bigEntry);
}
BENCHMARK(BM_LzoSegmentsDecompressedInMemory)->Unit(benchmark::kMillisecond);

struct MountSet {
    std::vector<std::vector<uint8_t>> directories;  // each archive's bytes from its directory offset on
    bool ready = false;

    // Any failure returns early and leaves ready false, so a partly built set is not measured. The
    // archives are named packa.okr to packo.okr.
    MountSet() {
        WorkFolder& w = work();
        for (uint32_t a = 0; a < c_archives; ++a) {
            const std::string file = "mount/pack" + std::string(1, char('a' + a)) + ".okr";
            FlatArchiveWriter writer;
            if (!writer.create(w.unix, "Archives/" + file, FCStored)) return;
            const std::string prefix = writer.mountPrefix();
            for (uint32_t e = 0; e < c_entriesPerArchive; ++e) {
                // The entry number is part of the name, so names are unique within an archive;
                // entry 100 becomes group3/object100.con.
                const std::string name =
                    prefix + "objects/group" + std::to_string(e % 97) + "/object" + std::to_string(e) + ".con";
                if (!writer.add(name, "run it\n")) return;
            }
            if (!writer.finish()) return;
            std::vector<uint8_t> bytes = fileBytes("archives/" + file);
            // The first four bytes of an archive hold the offset of its directory, so each kept
            // slice begins with the entry count.
            directories.emplace_back(bytes.begin() + loadLE32(bytes.data()), bytes.end());
        }
        ready = true;
    }
};

MountSet& mountSet() {
    static MountSet set;
    return set;
}

void BM_Mount15ArchivesOf30000Entries(benchmark::State& state) {
    const vdtest::ScopedWorkingFolder folder(work().dir.path());
    if (!folder.entered()) {
        state.SkipWithError("the working folder cannot be entered");
        return;
    }
    MountSet& set = mountSet();
    if (!set.ready) {
        state.SkipWithError("the archives could not be written");
        return;
    }
    WorkFolder& w = work();
    for (auto _ : state) {
        // A new manager each time means that every iteration mounts into an empty one.
        FileManager* files = new FileManager();
        files->setFileSystem(w.unix);
        files->addArchiveHandler(w.handler);
        for (uint32_t a = 0; a < c_archives; ++a)
            if (!files->mountArchive("Archives/", "mount/pack" + std::string(1, char('a' + a)) + ".okr"))
                state.SkipWithError("mount failed");
        // The release is inside the timed loop, so teardown is part of the result, just as
        // destroying the map is in the in-memory parse.
        files->release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_archives * c_entriesPerArchive);
}
BENCHMARK(BM_Mount15ArchivesOf30000Entries)->Unit(benchmark::kMillisecond);

void BM_Parse15DirectoriesInMemory(benchmark::State& state) {
    const vdtest::ScopedWorkingFolder folder(work().dir.path());
    if (!folder.entered()) {
        state.SkipWithError("the working folder cannot be entered");
        return;
    }
    MountSet& set = mountSet();
    if (!set.ready) {
        state.SkipWithError("the archives could not be written");
        return;
    }
    for (auto _ : state) {
        for (const std::vector<uint8_t>& directory : set.directories) {
            // Each archive gets its own map, destroyed at the end of its pass.
            std::map<std::string, FlatEntryRecord, NoCaseLess> entries;
            const uint8_t* p = directory.data();
            const uint8_t* end = p + directory.size();
            uint32_t count = loadLE32(p);
            p += 4;
            // The loop goes on only while the four bytes of a name length are left, so a count
            // larger than the data cannot lead it past the end.
            for (uint32_t i = 0; i < count && end - p >= 4; ++i) {
                const uint32_t length = loadLE32(p);
                p += 4;
                // The sum is done in 64 bits, since a length near the 32-bit limit plus the record
                // size would otherwise wrap to a small number and pass the test.
                if (uint64_t(end - p) < uint64_t(length) + c_flatEntryRecordSize) break;
                std::string name(reinterpret_cast<const char*>(p), length);
                p += length;
                // The map takes over the string without copying it, and the record is decoded
                // straight into its place there. A repeated name would overwrite the earlier
                // record.
                entries[std::move(name)].decode(p);
                p += c_flatEntryRecordSize;
            }
            benchmark::DoNotOptimize(entries.size());
        }
    }
    // 15 × 30,000 gives 450,000 entries per iteration, the same count as for mounting.
    state.SetItemsProcessed(int64_t(state.iterations()) * c_archives * c_entriesPerArchive);
}
BENCHMARK(BM_Parse15DirectoriesInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace archivebench
