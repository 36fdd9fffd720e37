/*
 * Builds small zip files in memory, field by field, and checks how the zip handler and its
 * archives read them. buildZip turns a list of items into the bytes of a whole archive, and
 * openZip stores those bytes as pak.zip and has the handler open it, so a test decides every size,
 * method and name the reader meets. The cases cover lookup, listing, reading, damaged entries and
 * the search for the end record, and the last test reaches an entry through a FileManager. An
 * archive that opens belongs to the test, which releases it before TearDown releases the handler.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <list>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/ZipArchive.h"

namespace ziparchivetest {
namespace {

using namespace archivetest;

// One file of a zip the tests lay out themselves. Sizes can be falsified in the central directory.
struct ZipItem {
    std::string name;
    std::string content;
    // 8 is deflate and 0 is stored. With any other number buildZip still records that method but
    // writes the content unpacked.
    uint16_t method = 8;
    int64_t compressedSize = -1;    // as recorded; -1: the real one
    int64_t uncompressedSize = -1;  // as recorded; -1: the real one
    std::string extra;
    std::string comment;
};

// The recorded sizes come before the extra field and the comment, so an item that wants either of
// those has to pass -1, -1 first to keep its real sizes.
ZipItem zi(std::string name, std::string content, uint16_t method = 8, int64_t compressedSize = -1,
           int64_t uncompressedSize = -1, std::string extra = {}, std::string comment = {}) {
    return {std::move(name), std::move(content), method, compressedSize, uncompressedSize, std::move(extra),
            std::move(comment)};
}

using kesk::orn2::appendLE16;
using kesk::orn2::appendLE32;

// Gives the bare deflate data that a zip entry holds. The negative window bits make zlib leave out
// its own header and trailer, which a zip reader does not expect.
std::string rawDeflate(const std::string& content) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. With this
    // much room a single deflate call with Z_FINISH can write everything.
    std::string out(deflateBound(&z, content.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each item adds a local header and its data to one string and a directory record to another; the
// directory follows the last item, then comes the end record. Recorded sizes go into both headers,
// but the real data is always written in full, so a falsified item does not shift the ones behind
// it.
std::string buildZip(const std::vector<ZipItem>& items, const std::string& comment = "") {
    std::string file, central;
    for (const ZipItem& item : items) {
        const std::string data = item.method == 8 ? rawDeflate(item.content) : item.content;
        // The checksum covers the unpacked content, whatever the method and the recorded sizes
        // are.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(item.content.data()), static_cast<uInt>(item.content.size())));
        const uint32_t csize = item.compressedSize < 0 ? uint32_t(data.size()) : uint32_t(item.compressedSize);
        const uint32_t usize =
            item.uncompressedSize < 0 ? uint32_t(item.content.size()) : uint32_t(item.uncompressedSize);
        // Taken before the local header is appended, so the directory record points at that
        // header. The first item gets 0.
        const uint32_t offset = static_cast<uint32_t>(file.size());
        file += "PK\x03\x04";
        // Version needed, flags and method come first. The 32 bits of 0 after them are the time
        // and date fields, so the items carry no modification time.
        appendLE16(file, 20);
        appendLE16(file, 0);
        appendLE16(file, item.method);
        appendLE32(file, 0);
        appendLE32(file, crc);
        appendLE32(file, csize);
        appendLE32(file, usize);
        // The name, extra and comment lengths are 16-bit fields, so none of these strings may be
        // longer than 65,535 bytes.
        appendLE16(file, static_cast<uint32_t>(item.name.size()));
        appendLE16(file, static_cast<uint32_t>(item.extra.size()));
        file += item.name + item.extra + data;

        central += "PK\x01\x02";
        appendLE16(central, 20);
        appendLE16(central, 20);
        appendLE16(central, 0);
        appendLE16(central, item.method);
        appendLE32(central, 0);
        appendLE32(central, crc);
        appendLE32(central, csize);
        appendLE32(central, usize);
        appendLE16(central, static_cast<uint32_t>(item.name.size()));
        appendLE16(central, static_cast<uint32_t>(item.extra.size()));
        appendLE16(central, static_cast<uint32_t>(item.comment.size()));
        // First disk, internal and external attributes stay 0. The offset of the local header is
        // the last fixed field before the name.
        appendLE16(central, 0);
        appendLE16(central, 0);
        appendLE32(central, 0);
        appendLE32(central, offset);
        central += item.name + item.extra + item.comment;
    }
    // Must be read before the directory is appended: it is the offset at which the directory
    // starts.
    const uint32_t directory = static_cast<uint32_t>(file.size());
    file += central;
    file += "PK\x05\x06";
    appendLE16(file, 0);
    appendLE16(file, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // zip of one part.
    appendLE16(file, static_cast<uint32_t>(items.size()));
    appendLE16(file, static_cast<uint32_t>(items.size()));
    appendLE32(file, static_cast<uint32_t>(central.size()));
    appendLE32(file, directory);
    // With an empty comment these two bytes end the file and the directory offset takes the four
    // before them. The damaged offset case further down relies on that.
    appendLE16(file, static_cast<uint32_t>(comment.size()));
    return file + comment;
}

class ZipArchiveTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        m_handler = new ZipArchiveHandler();
    }
    void TearDown() override {
        m_handler->release();
        ArchiveTest::TearDown();
    }
    // Returns null when the handler refuses the bytes. Otherwise the caller has to release the
    // archive before it opens the next one into the same variable.
    ZipArchive* openZip(const std::string& bytes) {
        setFileBytes("pak.zip", bytes);
        return static_cast<ZipArchive*>(m_handler->openArchive("pak.zip", m_unix, false));
    }
    std::vector<std::string> listed(ZipArchive* zip, const std::string& folder, bool recursive) {
        // The list starts with a stale item, so the comparisons hold only if listDirectory clears
        // what it is given.
        std::list<FileInfo> items = {FileInfo{}};
        const uint32_t count = zip->listDirectory(folder, recursive, items);
        EXPECT_EQ(count, items.size());
        std::vector<std::string> texts;
        for (const FileInfo& i : items) texts.push_back(i.path + ":" + std::to_string(i.size));
        return texts;
    }

    ZipArchiveHandler* m_handler = nullptr;
};

TEST_F(ZipArchiveTest, NamesIgnoreCaseAndListingsFollowTheFolders) {
    ZipArchive* zip = openZip(buildZip({zi("Menu/Init.con", "init", 0),
                                        zi("textures/", "", 0),
                                        zi("menu\\data\\a.txt", "aaaa"),
                                        zi("top.txt", "t")}));
    ASSERT_NE(zip, nullptr);
    // Four items went in; the name ending in a slash is a folder and does not become an entry.
    EXPECT_EQ(zip->entries().size(), 3u);
    EXPECT_TRUE(zip->fileExists("menu\\init.con"));
    EXPECT_TRUE(zip->fileExists("MENU/DATA/A.TXT"));
    EXPECT_FALSE(zip->fileExists("textures/"));
    // A lookup needs the whole path; the file name alone does not find an entry in a folder.
    EXPECT_FALSE(zip->fileExists("Init.con"));
    FileInfo info;
    // A stale value, so the 0 expected below shows that getFileInfo writes the field.
    info.modificationTime = 77;
    ASSERT_TRUE(zip->getFileInfo("menu/init.con", info));
    EXPECT_EQ(info.path, "Menu/Init.con");
    EXPECT_EQ(info.size, 4u);
    EXPECT_EQ(info.modificationTime, 0);

    EXPECT_EQ(listed(zip, "menu", false), (std::vector<std::string>{"Init.con:4"}));
    // Listed paths are relative to the folder, keep the stored case and use forward slashes even
    // where the zip has backslashes. A slash at the end of the folder makes no difference.
    EXPECT_EQ(listed(zip, "MENU/", true), (std::vector<std::string>{"Init.con:4", "data/a.txt:4"}));
    EXPECT_EQ(listed(zip, "", false), (std::vector<std::string>{"top.txt:1"}));
    EXPECT_EQ(listed(zip, "", true).size(), 3u);
    EXPECT_EQ(listed(zip, "textures", false), std::vector<std::string>{});
    EXPECT_EQ(zip->getArchiveHandler(), m_handler);
    std::string name;
    EXPECT_FALSE(zip->getName(name));
    // The archive is read-only: deleting and writing both report failure, even for an entry that
    // exists.
    EXPECT_FALSE(zip->deleteFile("top.txt"));
    EXPECT_FALSE(zip->writeFile("top.txt", "x", 1, true));
    zip->release();
}

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesOpenAsMemoryStreams) {
    // The extra fields lie between a name and its data, so a reader that did not skip them would
    // start at the wrong byte. The 300-byte one also needs both bytes of its length field.
    const std::vector<ZipItem> items = {
        zi("stored.bin", sampleBytes(5000, 1), 0, -1, -1, "EXTRA", "a comment"),
        zi("deflated.bin", sampleBytes(200000, 2), 8, -1, -1, std::string(300, 'e')),
        zi("zero.txt", "", 8),
        zi("zero.bin", "", 0),
    };
    ZipArchive* zip = openZip(buildZip(items));
    ASSERT_NE(zip, nullptr);
    for (const ZipItem& item : items) {
        SCOPED_TRACE(item.name);
        INonlinearStream* s = zip->open(item.name, FDOpenExisting, FARead, 0);
        if (item.method == 0 && item.content.empty()) {
            // A stored entry of no bytes reads nothing and so does not open.
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_NE(queryAs<IMemStream>(s, IID_IMemStream), nullptr);
        EXPECT_EQ(s->tell(), 0u);
        EXPECT_EQ(s->size(), item.content.size());
        EXPECT_EQ(readAll(s), item.content);
        s->release();

        std::string buffer(item.content.size(), '\0');
        uint32_t got = 1;
        // An empty deflated entry still has a stream to unpack and reads successfully as 0 bytes,
        // while an empty stored entry fails.
        EXPECT_EQ(zip->readFile(item.name, buffer.data(), static_cast<uint32_t>(buffer.size()), got),
                  !item.content.empty() || item.method == 8);
        EXPECT_EQ(buffer.substr(0, got), item.content);
        if (!item.content.empty()) {
            got = 1;
            // A buffer one byte too small is refused outright, and the count is set back to 0
            // instead of reporting a partial read.
            EXPECT_FALSE(zip->readFile(item.name, buffer.data(), static_cast<uint32_t>(buffer.size() - 1), got));
            EXPECT_EQ(got, 0u);
        }
    }
    // An entry opens only for reading and only with a disposition that accepts an existing file.
    const struct {
        uint32_t disposition;
        uint32_t access;
        bool opens;
    } modes[] = {{FDCreateAlways, FARead, false}, {FDCreateNew, FARead, false}, {FDOpenExisting, FAWrite, false},
                 {FDOpenExisting, FAReadWrite, false}, {FDOpenAlways, FARead, true}};
    for (const auto& m : modes) {
        INonlinearStream* s = zip->open("stored.bin", m.disposition, m.access, 0);
        EXPECT_EQ(s != nullptr, m.opens) << m.disposition << " " << m.access;
        if (s) s->release();
    }
    EXPECT_EQ(zip->open("missing.bin", FDOpenExisting, FARead, 0), nullptr);
    zip->release();
}

TEST_F(ZipArchiveTest, DamagedOrUnreadableEntriesFail) {
    const std::string content = sampleBytes(30000, 3);
    const std::string deflated = rawDeflate(content);
    // The first entry records half of its packed size, so its stream breaks off before the end.
    // The second names a method that the reader does not unpack. The third shows that its
    // neighbours' damage does not touch it.
    ZipArchive* zip = openZip(buildZip({
        zi("cut.bin", content, 8, int64_t(deflated.size() / 2)),
        zi("method.bin", content, 12),
        zi("ok.bin", "fine", 8),
    }));
    ASSERT_NE(zip, nullptr);
    std::string buffer(content.size(), '\0');
    for (const char* name : {"cut.bin", "method.bin"}) {
        uint32_t got = 1;
        EXPECT_FALSE(zip->readFile(name, buffer.data(), static_cast<uint32_t>(buffer.size()), got)) << name;
        EXPECT_EQ(zip->open(name, FDOpenExisting, FARead, 0), nullptr) << name;
    }
    INonlinearStream* s = zip->open("ok.bin", FDOpenExisting, FARead, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readAll(s), "fine");
    s->release();
    zip->release();
}

TEST_F(ZipArchiveTest, EntriesWithDisagreeingOrOversizedSizesAreRefused) {
    // A stored entry must have equal sizes: the first records 10 packed and 4 unpacked bytes, the
    // second 10 and 4 although only 4 are there. The third claims one byte more than
    // c_zipMaxEntrySize. Only these entries are dropped, each with a warning; the archive still
    // opens.
    ZipArchive* zip = openZip(buildZip({
        zi("grows.bin", "0123456789", 0, -1, 4),
        zi("shrinks.bin", "0123", 0, 10, -1),
        zi("huge.bin", "x", 8, -1, int64_t(c_zipMaxEntrySize) + 1),
        zi("cap.bin", "y", 8, -1, -1),
    }));
    ASSERT_NE(zip, nullptr);
    EXPECT_FALSE(zip->fileExists("grows.bin"));
    EXPECT_FALSE(zip->fileExists("shrinks.bin"));
    EXPECT_FALSE(zip->fileExists("huge.bin"));
    EXPECT_TRUE(zip->fileExists("cap.bin"));
    EXPECT_TRUE(warned({"pak.zip", "grows.bin", "disagree"}));
    EXPECT_TRUE(warned({"pak.zip", "shrinks.bin", "disagree"}));
    EXPECT_TRUE(warned({"pak.zip", "huge.bin", std::to_string(c_zipMaxEntrySize)}));
    zip->release();
}

// An end record is 22 bytes and its comment at most 65,535, which together make 65,557.
TEST_F(ZipArchiveTest, TheEndRecordIsSearchedInTheLast65557Bytes) {
    const std::vector<ZipItem> one = {zi("a.txt", "a")};
    ZipArchive* zip = openZip(buildZip(one, std::string(30000, 'c')));
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(zip->fileExists("a.txt"));
    zip->release();

    // With the longest possible comment the end record starts exactly 65,557 bytes before the end,
    // the farthest place that is still searched.
    zip = openZip(buildZip(one, std::string(65535, 'c')));
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(zip->fileExists("a.txt"));
    zip->release();

    // An end record well before the last 65,557 bytes is not looked for.
    zip = openZip(buildZip(one) + std::string(70000, 'c'));
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(zip->entries().empty());
    zip->release();

    // Bytes without an end record open as an empty archive, but a directory that yields no file
    // does not open, and 1,024 characters is the longest name taken. The last case overwrites the
    // directory offset, six bytes before the end, with 0x0FFFFFF0 in little-endian order.
    const struct {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"zeros", std::string(70000, '\0'), true},
        {"tiny", "PK", true},
        {"folders only", buildZip({zi("dir/", "", 0)}), false},
        {"long name", buildZip({zi(std::string(1025, 'n'), "x")}), false},
        {"longest name", buildZip({zi(std::string(1024, 'n'), "x")}), true},
        {"directory offset past the end", buildZip(one).replace(buildZip(one).size() - 6, 4, "\xF0\xFF\xFF\x0F"),
         false},
    };
    for (const auto& c : cases) {
        zip = openZip(c.bytes);
        EXPECT_EQ(zip != nullptr, c.opens) << c.what;
        if (zip) zip->release();
    }
    EXPECT_EQ(m_handler->openArchive("none.zip", m_unix, false), nullptr);
}

TEST_F(ZipArchiveTest, TheFileManagerServesZipEntriesByTheirFullNames) {
    // The entry's own name already begins with pak/, and it is found under exactly that name,
    // ignoring case. Neither the folder nor the archive's file name is put in front of it.
    setFileBytes("paks/pak.zip", buildZip({zi("pak/x.con", "from the zip")}));
    EXPECT_EQ(m_handler->getExtensions(), "ZIP PK3");
    FileManager* files = new FileManager();
    files->setFileSystem(m_unix);
    files->addArchiveHandler(m_handler);
    ASSERT_TRUE(files->mountArchive("paks", "pak.zip"));
    INonlinearStream* s = files->open("pak/X.con", FDOpenExisting, FARead, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readAll(s), "from the zip");
    s->release();
    files->release();
}

}  // namespace
}  // namespace ziparchivetest
