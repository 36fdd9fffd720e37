/*
 * Packs small archives with FlatArchiveWriter, opens them through a FlatArchiveHandler and
 * compares what comes back with what went in. Three plain tests cover the mount prefix, the header
 * check and the directory's string reader on their own. The fixture tests go through pack() and
 * open(), and several rewrite the packed bytes in between to see which damage refuses the archive
 * and which only shortens its directory. Byte offsets used for patching are computed from the file
 * layout, so a change to the header, the directory records or the segment table must be followed
 * here. Streams and archives are reference counted and have to be released by the test that opened
 * them.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/FlatArchiveStreams.h"
#include "Engine/Io/File/FlatArchiveWriter.h"

namespace flatarchivetest {
namespace {

using namespace archivetest;

struct Entry {
    std::string name;
    std::string content;
};

// Fixture that owns one archive handler per test. Archives obtained from open() belong to the
// test, which releases them before TearDown gives up the handler.
class FlatArchiveTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        m_handler = new FlatArchiveHandler();
    }
    void TearDown() override {
        // Undoes SetUp in reverse, so the handler goes while the base fixture is still set up.
        m_handler->release();
        ArchiveTest::TearDown();
    }

    // Writes the entries in the given order and stops at the first failure. On an early return
    // finish() has not run, so tests wrap the call in ASSERT_TRUE and do not go on to open a
    // half-written file.
    bool pack(const std::string& path, uint32_t compression, const std::vector<Entry>& entries) {
        FlatArchiveWriter writer;
        if (!writer.create(m_unix, path, compression)) return false;
        for (const Entry& e : entries)
            if (!writer.add(e.name, e.content)) return false;
        return writer.finish();
    }
    // A refused archive comes back as null, and the cast keeps it null, so callers check the
    // result before using it.
    FlatArchive* open(const std::string& path) {
        return static_cast<FlatArchive*>(m_handler->openArchive(path, m_unix, false));
    }

    FlatArchiveHandler* m_handler = nullptr;
};

// The prefix is the path below "Archives" without its extension, with backslashes turned into
// slashes. A trailing underscore plus digits is dropped, so texture_001.okr and texture.okr share
// "texture/", while "a_b" and "foo_" keep theirs because no digits follow. The folder name is
// matched with its case: "x/archives/lower.okr" has no such folder and keeps its whole path.
TEST(FlatArchiveFormat, MountPrefixComesFromThePathBelowArchives) {
    const struct {
        const char* path;
        const char* prefix;
    } cases[] = {
        {"mods/vd2740/Archives/vd2740/levels/berlin.okr", "vd2740/levels/berlin/"},
        {"mods/vd2740/Archives/texture_001.okr", "texture/"},
        {"mods/vd2740/Archives/texture.okr", "texture/"},
        {"x/Archives/maps/Level_2.okr", "maps/Level/"},
        {"x\\Archives\\maps\\a_b.okr", "maps/a_b/"},
        {"x/Archives/foo_.okr", "foo_/"},
        {"x/archives/lower.okr", "x/archives/lower/"},
        {"data/pack.okr", "data/pack/"},
    };
    for (const auto& c : cases) EXPECT_EQ(flatMountPrefix(c.path), c.prefix) << c.path;
}

// The 144 opaque bytes sit at file offsets 8 to 151, and the check word holds the sum of the first
// 143 plus a fixed difference. seal() recomputes that word, which is why the header is accepted
// again after byte 150 has changed.
TEST(FlatArchiveFormat, HeaderCheckAcceptsThePlainByteSum) {
    FlatArchiveHeader header;
    for (uint32_t i = 0; i < sizeof(header.opaque); ++i) header.opaque[i] = static_cast<uint8_t>(i * 7 + 200);
    uint32_t sum = 0;
    // Stops at 143, one short of the array, to match the range that accepted() sums.
    for (uint32_t i = 0; i < 143; ++i) sum += header.opaque[i];
    header.checkWord = sum + c_flatAcceptedCheckDifference;
    EXPECT_TRUE(header.accepted());
    header.opaque[143] ^= 0xFF;  // byte 151 takes no part
    EXPECT_TRUE(header.accepted());
    header.opaque[142] += 1;  // byte 150 does
    EXPECT_FALSE(header.accepted());
    header.seal();
    EXPECT_TRUE(header.accepted());
}

// A stored string is a 32-bit length followed by that many bytes. Lengths up to 999,999 are read;
// 1,000,000 is refused even though the bytes are there, so a damaged length cannot demand a huge
// string. A length of 5 with 4 bytes left fails as well.
TEST(FlatArchiveFormat, DirectoryReadersBoundTheNameLength) {
    const struct {
        uint32_t length;
        uint32_t bytesPresent;
        bool ok;
    } cases[] = {
        {0, 0, true},
        {5, 5, true},
        {5, 4, false},
        {999999, 999999, true},
        {1000000, 1000000, false},
    };
    for (const auto& c : cases) {
        MemStream* stream = new MemStream();
        std::string bytes(4, '\0');
        setWord(bytes, 0, c.length);
        bytes.append(c.bytesPresent, 'n');
        stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing left the position at the end, so the stream has to be rewound before the reader
        // finds the length word.
        stream->seek(SOBegin, 0);
        std::string text = "old";
        EXPECT_EQ(readLengthString(static_cast<IMemStream*>(stream), text), c.ok) << c.length;
        if (c.ok) {
            EXPECT_EQ(text, std::string(c.length, 'n'));
        }
        stream->release();
    }
    // Three bytes are one short of a 32-bit word, so the integer reader must report failure
    // instead of building a value from part of one.
    MemStream* three = new MemStream();
    three->write("abc", 3);
    three->seek(SOBegin, 0);
    uint32_t value = 7;
    EXPECT_FALSE(readUInt32(static_cast<IMemStream*>(three), value));
    three->release();
}

// Runs its tests once per compression value, so stored and LZO archives must meet the same
// expectations.
class FlatArchiveRoundTrip : public FlatArchiveTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FlatArchiveRoundTrip, WrittenEntriesReadBackWhole) {
    const uint32_t compression = GetParam();
    // The sizes probe the 32 KiB segment borders: 70,000 bytes is two full segments and a rest of
    // 4,464, the exact one ends on a border, and the empty one has no data. The last entry is
    // filled by noiseBytes() instead of sampleBytes().
    const std::vector<Entry> entries = {
        {"vd2740/levels/berlin/init.con", "run terrain.con\n"},
        {"vd2740/levels/berlin/big.raw", sampleBytes(70000, 1)},
        {"vd2740/levels/berlin/exact.raw", sampleBytes(2 * 32768, 2)},
        {"vd2740/levels/berlin/empty.txt", ""},
        {"vd2740/levels/berlin/noise.raw", noiseBytes(100000, 3)},
    };
    ASSERT_TRUE(pack("Archives/vd2740/levels/berlin.okr", compression, entries));
    FlatArchive* archive = open("Archives/vd2740/levels/berlin.okr");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->compression(), compression);
    EXPECT_EQ(archive->mountPrefix(), "vd2740/levels/berlin/");
    EXPECT_EQ(archive->getArchiveHandler(), m_handler);

    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(archive->fileExists(e.name));
        FileInfo info;
        ASSERT_TRUE(archive->getFileInfo(e.name, info));
        EXPECT_EQ(info.size, e.content.size());
        EXPECT_FALSE(info.isDirectory);

        INonlinearStream* stream = archive->open(e.name, FDOpenExisting, FARead, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->size(), e.content.size());
        EXPECT_EQ(readAll(stream), e.content);
        stream->release();

        // The buffer is ten bytes too large on purpose: the call has to report the entry's real
        // size, not the room it was offered.
        std::string whole(e.content.size() + 10, '\0');
        // Starts at a wrong value so that the empty entry shows whether the count is written. If
        // it stayed at 99, the substring below would be ten zero bytes and not an empty string.
        uint32_t got = 99;
        // Reading an empty entry this way returns false with a count of 0, although opening it as
        // a stream works.
        EXPECT_EQ(archive->readFile(e.name, whole.data(), static_cast<uint32_t>(whole.size()), got),
                  !e.content.empty());
        EXPECT_EQ(whole.substr(0, got), e.content);
        // Stored entries report a compressed size of 0. Under LZO even the empty entry reports
        // more than 0.
        EXPECT_EQ(archive->getCompressedSize(e.name) > 0, compression == FCLzo);
    }
    uint32_t got = 0;
    char part[10];
    // A buffer smaller than the entry is not an error: the call succeeds and delivers the first 3
    // bytes.
    EXPECT_TRUE(archive->readFile("vd2740/levels/berlin/init.con", part, 3, got));
    EXPECT_EQ(std::string(part, got), "run");
    EXPECT_FALSE(archive->fileExists("vd2740/levels/berlin/missing.con"));
    EXPECT_EQ(archive->open("vd2740/levels/berlin/missing.con", FDOpenExisting, FARead, 0), nullptr);
    // Every stream opened above has been released, and the failed open must not have left the
    // count raised.
    EXPECT_EQ(archive->openStreamCount(), 0u);
    archive->release();
}

INSTANTIATE_TEST_SUITE_P(Compressions, FlatArchiveRoundTrip, ::testing::Values(FCStored, FCLzo));

// A compressed entry starts with a segment count, then 12 bytes per segment: compressed size,
// plain size, and the offset of its data counted from the first segment's data. The header takes
// 156 bytes, so the count is at 156 and the table at 160.
TEST_F(FlatArchiveTest, CompressedEntriesAreSplitInto32KiBSegments) {
    ASSERT_TRUE(pack("Archives/a.okr", FCLzo, {{"a/big.raw", sampleBytes(70000, 3)}}));
    const std::string file = fileBytes("archives/a.okr");
    // The only entry starts right after the header with its segment table.
    ASSERT_EQ(word(file, 156), 3u);
    // 70,000 bytes split as 32,768 + 32,768 + 4,464; the last segment holds the rest and is not
    // padded.
    const uint32_t sizes[] = {32768, 32768, 4464};
    uint32_t compressed = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(word(file, 160 + 12 * i + 4), sizes[i]);
        // Segments lie back to back, so an offset equals the sum of the compressed sizes before
        // it, beginning with 0.
        EXPECT_EQ(word(file, 160 + 12 * i + 8), compressed);
        compressed += word(file, 160 + 12 * i);
    }
    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    // The reported size covers the count word and the table as well: 4 + 36 bytes on top of the
    // compressed data.
    EXPECT_EQ(archive->getCompressedSize("a/big.raw"), 4 + 3 * 12 + compressed);
    archive->release();
}

// Bytes 8 to 150 are summed and the word at 152 holds the result, so a change to either breaks the
// match. Byte 151 lies between them and is ignored.
TEST_F(FlatArchiveTest, HeaderBytesDecideWhetherTheArchiveOpens) {
    ASSERT_TRUE(pack("Archives/a.okr", FCStored, {{"a/x.con", "x"}}));
    const std::string good = fileBytes("archives/a.okr");
    const struct {
        size_t at;
        bool opens;
    } cases[] = {{8, false}, {100, false}, {150, false}, {151, true}, {152, false}};
    for (const auto& c : cases) {
        // Begins from the intact file in each round, so that one changed byte is tested at a time.
        std::string bytes = good;
        bytes[c.at] = static_cast<char>(bytes[c.at] + 1);
        setFileBytes("archives/a.okr", bytes);
        IArchive* archive = open("Archives/a.okr");
        EXPECT_EQ(archive != nullptr, c.opens) << "byte " << c.at;
        if (archive) archive->release();
    }
    // The check refuses silently; only a file too short for a header is reported.
    EXPECT_TRUE(warnings().empty());
    // 155 bytes is one less than a whole header.
    setFileBytes("archives/a.okr", good.substr(0, 155));
    EXPECT_EQ(open("Archives/a.okr"), nullptr);
    EXPECT_TRUE(warned({"Archives/a.okr", "shorter"}));
    EXPECT_EQ(open("Archives/none.okr"), nullptr);
    EXPECT_EQ(m_handler->openArchive("Archives/a.okr", m_unix, true), nullptr);
}

TEST_F(FlatArchiveTest, AnEntryOutsideTheMountPrefixRefusesTheArchiveWithAWarning) {
    ASSERT_TRUE(pack("Archives/texture_001.okr", FCStored, {{"texture/a.tga", "tga"}}));
    IArchive* archive = open("Archives/texture_001.okr");
    ASSERT_NE(archive, nullptr);
    archive->release();

    // Packs over the same path. One foreign entry is enough to refuse the whole archive, including
    // the entry that does belong, and the warning names the archive, the entry and the expected
    // prefix.
    ASSERT_TRUE(pack("Archives/texture_001.okr", FCStored, {{"texture/a.tga", "tga"}, {"other/a.tga", "tga"}}));
    EXPECT_EQ(open("Archives/texture_001.okr"), nullptr);
    EXPECT_TRUE(warned({"Archives/texture_001.okr", "other/a.tga", "texture/"}));

    // The prefix compares ignoring case, over the entry's folder only.
    ASSERT_TRUE(pack("Archives/maps/Level_2.okr", FCStored, {{"MAPS/level/x.con", "x"}}));
    archive = open("Archives/maps/Level_2.okr");
    ASSERT_NE(archive, nullptr);
    archive->release();
    // This name equals the prefix apart from case and the final slash, but its folder is just
    // "maps/", which does not match "maps/Level/".
    ASSERT_TRUE(pack("Archives/maps/Level_2.okr", FCStored, {{"maps/level", "x"}}));
    EXPECT_EQ(open("Archives/maps/Level_2.okr"), nullptr);
}

// The writer is given two distinct names and the clash is patched in afterwards. Lookup ignores
// case, so both directory records land on one entry, and the second record's data, "later",
// replaces "first".
TEST_F(FlatArchiveTest, NamesDifferingOnlyInCaseShareOneEntryAndTheLaterRecordWins) {
    ASSERT_TRUE(pack("Archives/a.okr", FCStored, {{"a/X.con", "first"}, {"a/y.con", "later"}}));
    std::string bytes = fileBytes("archives/a.okr");
    // Rename the directory's second name so that it differs from the first only in case.
    const size_t at = bytes.rfind("a/y.con");
    ASSERT_NE(at, std::string::npos);
    // Turns "a/y.con" into "a/x.con" at the same length, so no offset moves. The check word covers
    // header bytes alone, so the header needs no new seal.
    bytes[at + 2] = 'x';
    setFileBytes("archives/a.okr", bytes);

    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    std::list<FileInfo> items;
    EXPECT_EQ(archive->listDirectory("a/", true, items), 1u);
    // Lookups also unify slashes, drop leading and doubled ones and resolve "..", so these five
    // spellings reach the same entry.
    for (const char* name : {"a/x.con", "A/X.CON", "a\\X.con", "/a//x.con", "a/b/../x.con"}) {
        INonlinearStream* stream = archive->open(name, FDOpenExisting, FARead, 0);
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_EQ(readAll(stream), "later");
        stream->release();
    }
    archive->release();
}

// Damage to the directory is treated more mildly than damage to the header or to an entry's range:
// the archive still opens with the records that could be read whole.
TEST_F(FlatArchiveTest, ACutDirectoryKeepsTheEntriesReadBeforeTheCut) {
    ASSERT_TRUE(pack("Archives/a.okr", FCStored, {{"a/1.con", "one"}, {"a/2.con", "two"}, {"a/3.con", "three"}}));
    std::string bytes = fileBytes("archives/a.okr");
    // The header's first word is the directory's offset. The directory begins with its entry
    // count, followed by the records.
    const uint32_t directory = word(bytes, 0);

    std::string claimsMore = bytes;
    setWord(claimsMore, directory, 1000000);
    setFileBytes("archives/a.okr", claimsMore);
    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    std::list<FileInfo> items;
    EXPECT_EQ(archive->listDirectory("a/", false, items), 3u);
    EXPECT_TRUE(warned({"Archives/a.okr", "3 of 1000000"}));
    archive->release();

    // Cut inside the second entry's name: only the first is left.
    setFileBytes("archives/a.okr", bytes.substr(0, directory + 4 + 4 + 7 + 24 + 4 + 3));
    archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->fileExists("a/1.con"));
    EXPECT_FALSE(archive->fileExists("a/2.con"));
    archive->release();

    // A name length beyond the limit ends the directory there.
    std::string longName = bytes;
    setWord(longName, directory + 4, 1000000);
    setFileBytes("archives/a.okr", longName);
    archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->listDirectory("", true, items), 0u);
    archive->release();
}

// Unlike a cut directory, an entry whose data would not fit in the file refuses the archive.
// Adding anything above zero to 0xFFFFFFFF wraps around in 32 bits, so a range check built on a
// plain 32-bit sum would let that value through.
TEST_F(FlatArchiveTest, AnEntryReachingPastTheEndOfTheFileRefusesTheArchive) {
    ASSERT_TRUE(pack("Archives/a.okr", FCStored, {{"a/1.con", "one"}}));
    std::string bytes = fileBytes("archives/a.okr");
    // Skips the entry count, the name length and the 7 characters of "a/1.con" to reach the 24
    // bytes of fields behind the name.
    const uint32_t record = word(bytes, 0) + 4 + 4 + 7;
    const struct {
        uint32_t field;
        uint32_t value;
    } cases[] = {{0, 0xFFFFFFF0u}, {8, 0xFFFFFFFFu}, {8, static_cast<uint32_t>(bytes.size())}};
    for (const auto& c : cases) {
        std::string patched = bytes;
        setWord(patched, record + c.field, c.value);
        setFileBytes("archives/a.okr", patched);
        // Earlier rounds produce the same warning, so without this a silent refusal would go
        // unnoticed.
        warnings().clear();
        EXPECT_EQ(open("Archives/a.okr"), nullptr) << c.field << " " << c.value;
        EXPECT_TRUE(warned({"Archives/a.okr", "a/1.con", "beyond the end"}));
    }
}

// A non-recursive listing cuts names at the next slash and reports the folder once; a recursive
// one gives paths relative to the folder asked for. Results come sorted by name, whatever order
// the entries were packed in.
TEST_F(FlatArchiveTest, ListingsCutFoldersWhenNotRecursive) {
    ASSERT_TRUE(pack("Archives/a.okr", FCStored,
                     {{"a/x", "12345"}, {"a/b/c", "1"}, {"a/b/d", "22"}, {"a/bz", "333"}}));
    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->setFileTime("a/x", 5, 1));

    auto listed = [&](const std::string& folder, bool recursive) {
        // Starts with one stale item, which must be gone afterwards: the listing replaces the
        // list's content instead of appending to it.
        std::list<FileInfo> items = {FileInfo{}};
        const uint32_t count = archive->listDirectory(folder, recursive, items);
        EXPECT_EQ(count, items.size());
        std::vector<std::string> texts;
        for (const FileInfo& i : items)
            texts.push_back(i.path + (i.isDirectory ? "/" : "") + ":" + std::to_string(i.size));
        return texts;
    };
    // The folder "b" carries the size of the first file below it, 1 for "a/b/c", not the total of
    // 3.
    EXPECT_EQ(listed("a/", false), (std::vector<std::string>{"b/:1", "bz:3", "x:5"}));
    EXPECT_EQ(listed("A/", true), (std::vector<std::string>{"b/c:1", "b/d:2", "bz:3", "x:5"}));
    EXPECT_EQ(listed("a/b/", false), (std::vector<std::string>{"c:1", "d:2"}));
    // A folder is matched from the archive's root, so the "c" inside "a/b/" is not found here.
    EXPECT_EQ(listed("c/", false), std::vector<std::string>{});

    std::list<FileInfo> items;
    archive->listDirectory("a/", false, items);
    const FileInfo& x = items.back();
    // setFileTime() took the low word 5 and the high word 1, giving 4,294,967,301. The one stored
    // time serves as all three file times.
    EXPECT_EQ(x.modificationTime, (int64_t(1) << 32) + 5);
    EXPECT_EQ(x.creationTime, x.modificationTime);
    EXPECT_EQ(x.accessTime, x.modificationTime);
    archive->release();
}

// The alignment becomes the next power of two above the value asked for, so 32 gives 64 and not
// 32. Zero turns it off, and 0x80000000 stays as it is because doubling it would not fit in 32
// bits.
TEST_F(FlatArchiveTest, AlignmentPadsWithFillBytes) {
    const struct {
        uint32_t asked;
        uint32_t alignment;
    } cases[] = {{0, 0}, {1, 2}, {2, 4}, {32, 64}, {33, 64}, {64, 128}, {0x80000000u, 0x80000000u}};
    FlatArchive* probe = new FlatArchive(m_handler);
    for (const auto& c : cases) {
        probe->setAlignment(c.asked);
        EXPECT_EQ(probe->alignment(), c.alignment) << c.asked;
    }
    probe->release();

    FlatArchiveWriter writer;
    ASSERT_TRUE(writer.create(m_unix, "Archives/a.okr", FCStored));
    ASSERT_TRUE(writer.add("a/first", std::string(844, 'f')));  // the data area now ends at 1,000
    // Asking for 32 aligns to 64. The data ends at 156 + 844 = 1,000, and the next multiple of 64
    // is 1,024, which leaves 24 fill bytes.
    writer.archive()->setAlignment(32);
    ASSERT_TRUE(writer.add("a/second", "second"));
    // With alignment off, the third entry follows directly: 1,024 + 6 = 1,030.
    writer.archive()->setAlignment(0);
    ASSERT_TRUE(writer.add("a/third", "third"));
    ASSERT_TRUE(writer.finish());

    const std::string bytes = fileBytes("archives/a.okr");
    EXPECT_EQ(bytes.substr(1000, 24), std::string(24, '\xDE'));
    EXPECT_EQ(bytes.substr(1024, 6), "second");
    EXPECT_EQ(bytes.substr(1030, 5), "third");
    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    INonlinearStream* stream = archive->open("a/second", FDOpenExisting, FARead, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "second");
    stream->release();
    archive->release();
}

// Deletes an entry while the archive is still being written. The neighbours must stay readable,
// and the directory must list the remaining gap as a free record behind the entries.
TEST_F(FlatArchiveTest, DeletedEntriesBecomeFreeRecordsAndTheirRoomIsReused) {
    FlatArchiveWriter writer;
    ASSERT_TRUE(writer.create(m_unix, "Archives/a.okr", FCLzo));
    ASSERT_TRUE(writer.add("a/keep", "keep me"));
    ASSERT_TRUE(writer.add("a/drop", sampleBytes(5000, 4)));
    ASSERT_TRUE(writer.archive()->deleteFile("A/DROP"));
    // The first call already removed the entry, under a differently cased name, so a second delete
    // finds nothing.
    EXPECT_FALSE(writer.archive()->deleteFile("a/drop"));
    ASSERT_TRUE(writer.add("a/replaced", "new"));
    ASSERT_TRUE(writer.finish());

    const std::string bytes = fileBytes("archives/a.okr");
    const uint32_t directory = word(bytes, 0);
    // Entries "a/keep" and "a/replaced", then the one free record.
    const uint32_t freeTable = directory + 4 + 2 * (4 + 24) + 6 + 10;
    EXPECT_EQ(word(bytes, freeTable), 1u);

    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->fileExists("a/drop"));
    for (const Entry& e : std::vector<Entry>{{"a/keep", "keep me"}, {"a/replaced", "new"}}) {
        INonlinearStream* stream = archive->open(e.name, FDOpenExisting, FARead, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(readAll(stream), e.content);
        stream->release();
    }
    archive->release();
}

// Entries of an existing archive can be opened but not created. Read and write together work on a
// stored entry and are refused on an LZO one, while write access alone opens both. The missing
// "z/none" gives no warning with the access that "z/x" warns about, so the name is looked up
// before the access is judged.
TEST_F(FlatArchiveTest, OpensThatCannotServeAnEntryAreRefused) {
    ASSERT_TRUE(pack("Archives/s.okr", FCStored, {{"s/x", "x"}}));
    ASSERT_TRUE(pack("Archives/z.okr", FCLzo, {{"z/x", "x"}}));
    FlatArchive* stored = open("Archives/s.okr");
    FlatArchive* lzo = open("Archives/z.okr");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(lzo, nullptr);
    const struct {
        FlatArchive* archive;
        const char* name;
        uint32_t disposition;
        uint32_t access;
        bool opens;
        const char* warning;
    } cases[] = {
        {stored, "s/x", FDCreateAlways, FAWrite, false, "cannot be created"},
        {stored, "s/x", FDCreateNew, FAWrite, false, nullptr},
        {stored, "s/x", FDOpenAlways, FARead, false, nullptr},
        {stored, "s/x", FDOpenExisting, FAReadWrite, true, nullptr},
        {lzo, "z/x", FDCreateAlways, FARead, false, "cannot be created"},
        {lzo, "z/x", FDOpenExisting, FAReadWrite, false, "Not supported"},
        {lzo, "z/x", FDOpenExisting, FAWrite, true, nullptr},
        {lzo, "z/none", FDOpenExisting, FAReadWrite, false, nullptr},
    };
    for (const auto& c : cases) {
        warnings().clear();
        INonlinearStream* stream = c.archive->open(c.name, c.disposition, c.access, 0);
        EXPECT_EQ(stream != nullptr, c.opens) << c.name << " " << c.disposition << " " << c.access;
        if (stream) {
            // Archives are read-only: nothing written through an entry reaches the file.
            stream->write("y", 1);
            EXPECT_EQ(readAll(stream), "x");
            stream->release();
        }
        // A case without a warning text demands silence, so a stray warning fails the test too.
        EXPECT_EQ(c.warning ? warned({c.warning}) : warnings().empty(), true) << c.name << " " << c.access;
    }
    EXPECT_FALSE(stored->moveFile("s/x", "s/y"));
    EXPECT_FALSE(stored->copyFile("s/x", "s/y", false));
    std::string name;
    EXPECT_TRUE(stored->getName(name));
    EXPECT_EQ(name, "Archives/s.okr");
    stored->release();
    lzo->release();
}

// close() returns the number of entry streams still open and leaves the file to them; releasing
// the last one drops it. The archive object and its directory outlive the file, so a later open()
// fetches the file again.
TEST_F(FlatArchiveTest, CloseWaitsForTheLastEntryStreamAndStreamsReopen) {
    ASSERT_TRUE(pack("Archives/a.okr", FCLzo, {{"a/x", "xxx"}, {"a/y", "yyy"}}));
    FlatArchive* archive = open("Archives/a.okr");
    ASSERT_NE(archive, nullptr);
    INonlinearStream* x = archive->open("a/x", FDOpenExisting, FARead, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(archive->close(), 1u);
    EXPECT_NE(archive->file(), nullptr);
    EXPECT_EQ(readAll(x), "xxx");
    x->release();
    EXPECT_EQ(archive->file(), nullptr);
    EXPECT_EQ(archive->close(), 0u);

    INonlinearStream* y = archive->open("a/y", FDOpenExisting, FARead, 0);
    ASSERT_NE(y, nullptr);
    EXPECT_NE(archive->file(), nullptr);
    EXPECT_EQ(readAll(y), "yyy");
    y->release();
    archive->release();
}

// The path handed to create() names no file here; it serves to derive the mount prefix. Copying
// the memory into a file before and after finish() shows that finish() is what makes the archive
// openable.
TEST_F(FlatArchiveTest, AnArchiveWrittenIntoMemoryMountsFromItsFile) {
    MemStream* memory = new MemStream();
    FlatArchiveWriter writer;
    ASSERT_TRUE(writer.create(static_cast<IMemStream*>(memory), "Archives/vd2740/levels/tiny.okr", FCLzo));
    EXPECT_EQ(writer.mountPrefix(), "vd2740/levels/tiny/");
    ASSERT_TRUE(writer.add("vd2740/levels/tiny/init.con", "init"));
    // Until it is finished the header is not accepted.
    setFileBytes("archives/vd2740/levels/tiny.okr",
                 std::string(reinterpret_cast<const char*>(memory->getData()), memory->size()));
    EXPECT_EQ(open("Archives/vd2740/levels/tiny.okr"), nullptr);
    ASSERT_TRUE(writer.finish());
    // finish() lets go of the archive, so settings made through archive() have to come before it.
    EXPECT_EQ(writer.archive(), nullptr);
    setFileBytes("archives/vd2740/levels/tiny.okr",
                 std::string(reinterpret_cast<const char*>(memory->getData()), memory->size()));
    memory->release();

    FlatArchive* archive = open("Archives/vd2740/levels/tiny.okr");
    ASSERT_NE(archive, nullptr);
    uint32_t got = 0;
    char text[8];
    EXPECT_TRUE(archive->readFile("vd2740/levels/tiny/init.con", text, sizeof(text), got));
    EXPECT_EQ(std::string(text, got), "init");
    archive->release();
}

// The road a level script takes: the file manager mounts the archive and opens its entries by name.
TEST_F(FlatArchiveTest, TheFileManagerMountsAndOpensWriterMadeArchives) {
    const std::string level = "mods/vd2740/Archives/";
    ASSERT_TRUE(pack(level + "vd2740/levels/berlin.okr", FCLzo,
                     {{"vd2740/levels/berlin/init.con", "from the base"}, {"vd2740/levels/berlin/ai/a.ai", "ai"}}));
    ASSERT_TRUE(pack(level + "vd2740/levels/berlin_001.okr", FCStored,
                     {{"vd2740/levels/berlin/init.con", "from the part"}}));
    // berlin_001.okr loses its number and mounts under the same prefix as berlin.okr, so both
    // offer init.con.
    FileManager* files = new FileManager();
    files->setFileSystem(m_unix);
    files->addArchiveHandler(m_handler);
    // The order matters: the archive mounted first wins for a name found in both, so mounting the
    // base first would hide the part's init.con.
    ASSERT_TRUE(files->mountArchive(level, "vd2740/levels/berlin_001.okr"));
    ASSERT_TRUE(files->mountArchive(level, "vd2740/levels/berlin.okr"));

    INonlinearStream* stream = files->open("Vd2740/Levels/Berlin/Init.con", FDOpenExisting, FARead, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(lastOpenFromArchive);
    EXPECT_EQ(readAll(stream), "from the part");
    stream->release();
    stream = files->open("vd2740/levels/berlin/ai/a.ai", FDOpenExisting, FARead, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "ai");
    stream->release();
    EXPECT_TRUE(files->fileExists("vd2740/levels/berlin/ai/a.ai"));
    std::list<FileInfo> items;
    // The listings of both archives are merged: init.con counts once although both hold it, and
    // the folder "ai" is the second item.
    EXPECT_EQ(files->listDirectory("vd2740/levels/berlin/", false, items), 2u);
    files->release();
}

}  // namespace
}  // namespace flatarchivetest
