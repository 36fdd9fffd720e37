/*
 * Checks the streams that a flat archive hands out for its entries, stored and LZO-compressed,
 * against archives made by the project's own writer. The first fixture runs its tests once per
 * compression kind and covers seeking, skipping, cloning and streams that share one file. The
 * second writes changed words into a finished compressed archive and expects either a refused open
 * or a read that ends early. Compressed entries are split into segments that are decompressed one
 * at a time, so many offsets sit close to multiples of 32768.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/FlatArchiveStreams.h"
#include "Engine/Io/File/FlatArchiveWriter.h"

namespace flatarchivestreamtest {
namespace {

using namespace archivetest;

// Entry streams of both kinds over one archive file; stored entries are looked at below their buffered wrapper.
class FlatStreamTest : public ArchiveTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The two entries differ in seed and length, so bytes from the wrong entry would show in a
    // comparison.
    void SetUp() override {
        ArchiveTest::SetUp();
        m_handler = new FlatArchiveHandler();
        m_first = sampleBytes(100000, 11);
        m_second = sampleBytes(40000, 12);
        FlatArchiveWriter writer;
        ASSERT_TRUE(writer.create(m_unix, "Archives/e.okr", GetParam()));
        ASSERT_TRUE(writer.add("e/first", m_first));
        ASSERT_TRUE(writer.add("e/second", m_second));
        // The archive is opened for reading only after finish() has completed it.
        ASSERT_TRUE(writer.finish());
        m_archive = static_cast<FlatArchive*>(m_handler->openArchive("Archives/e.okr", m_unix, false));
        ASSERT_NE(m_archive, nullptr);
    }
    void TearDown() override {
        // SetUp() may stop at a failed assertion before the archive exists, so the pointer can
        // still be null here.
        if (m_archive) m_archive->release();
        m_handler->release();
        ArchiveTest::TearDown();
    }

    // The entry's own stream, with one reference for the caller.
    INonlinearStream* entry(const std::string& name) {
        INonlinearStream* opened = m_archive->open(name, FDOpenExisting, FARead, 0);
        if (!opened) return nullptr;
        IBufferedStream* buffered = queryAs<IBufferedStream>(opened, IID_IBufferedStream);
        // A compressed entry is not wrapped, so the opened stream is already the one wanted.
        if (!buffered) return opened;
        EXPECT_EQ(GetParam(), FCStored);
        INonlinearStream* inner = queryAs<INonlinearStream>(buffered->getStream(), IID_INonlinearStream);
        // The reference must be taken before the wrapper is released, since that release may drop
        // the wrapper's hold on the inner stream.
        inner->addRef();
        opened->release();
        return inner;
    }

    FlatArchiveHandler* m_handler = nullptr;
    FlatArchive* m_archive = nullptr;
    std::string m_first;
    std::string m_second;
};

TEST_P(FlatStreamTest, StoredEntriesComeBufferedCompressedOnesBare) {
    INonlinearStream* opened = m_archive->open("e/first", FDOpenExisting, FARead, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(queryAs<IBufferedStream>(opened, IID_IBufferedStream) != nullptr, GetParam() == FCStored);
    opened->release();
}

TEST_P(FlatStreamTest, ReadsAcrossSegmentsAndSeeksAnywhere) {
    INonlinearStream* s = entry("e/first");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), m_first.size());
    // The first segment ends at 32768, so 100 bytes from 32700 take 68 from it and 32 from the
    // next. That is why the compressed stream reports two decompressions.
    ASSERT_TRUE(s->seek(SOBegin, 32700));
    std::string bytes(100, '\0');
    EXPECT_EQ(s->read(bytes.data(), 100), 100u);
    EXPECT_EQ(bytes, m_first.substr(32700, 100));
    if (GetParam() == FCLzo) {
        EXPECT_EQ(static_cast<FlatLZOReadStream*>(s)->decompressions(), 2u);
    }

    const struct {
        uint32_t origin;
        int32_t offset;
        bool ok;
        uint32_t position;
    } seeks[] = {
        {SOEnd, -10, true, 99990},   {SOCurrent, -6, true, 99984}, {SOBegin, 100000, true, 100000},
        {SOBegin, 100001, false, 100000}, {SOEnd, 1, false, 100000}, {SOBegin, -1, false, 100000},
        {SOCurrent, -100001, false, 100000}, {3, 0, false, 100000}, {SOCurrent, -65536, true, 34464},
        {SOEnd, -100000, true, 0},
    };
    // The rows depend on each other through the position. A failed seek leaves it alone: after
    // 100000 is reached, five bad seeks keep it there, and -65536 then leads to 34464. The end
    // itself is a valid position, one byte beyond is not, and 3 is not a known origin.
    for (const auto& c : seeks) {
        warnings().clear();
        EXPECT_EQ(s->seek(c.origin, c.offset), c.ok) << c.origin << " " << c.offset;
        EXPECT_EQ(s->tell(), c.position) << c.origin << " " << c.offset;
        EXPECT_EQ(s->bytesLeft(), 100000 - c.position);
        const std::string failure =
            "Seek failed, origin: " + std::to_string(c.origin) + ", offset: " + std::to_string(c.offset);
        // The warning must appear for a failed seek and must not appear for a good one.
        EXPECT_EQ(warned({failure}), !c.ok) << failure;
    }
    // A read back in an earlier segment after a seek, then to the end.
    ASSERT_TRUE(s->seek(SOBegin, 65530));
    EXPECT_EQ(readAll(s), m_first.substr(65530));
    // Seeking to the end is allowed; a read from there returns 0 bytes.
    ASSERT_TRUE(s->seek(SOEnd, 0));
    EXPECT_EQ(s->read(bytes.data(), 100), 0u);
    s->release();
}

// A skip that is too long moves to the end and then reports false; it does not stay where it was
// as a failed seek does.
TEST_P(FlatStreamTest, SkipsStopAtTheEnd) {
    INonlinearStream* s = entry("e/second");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->skip(39990));
    EXPECT_EQ(s->tell(), 39990u);
    // From 39990 only 10 bytes are left, so 11 is one too many.
    EXPECT_FALSE(s->skip(11));
    EXPECT_EQ(s->tell(), 40000u);
    EXPECT_EQ(s->bytesLeft(), 0u);
    ASSERT_TRUE(s->seek(SOBegin, 10));
    // 10 plus this count would wrap to 9 in 32 bits. The stream must end up at 40000 and not move
    // backwards.
    EXPECT_FALSE(s->skip(0xFFFFFFFFu));
    EXPECT_EQ(s->tell(), 40000u);
    EXPECT_TRUE(s->canRead());
    EXPECT_FALSE(s->canWrite());
    EXPECT_EQ(s->write("x", 1), 0u);
    s->release();
}

// Both streams read from the same archive, so each must find its own place again after the other
// has read.
TEST_P(FlatStreamTest, StreamsOfOneArchiveReadTheirOwnBytesAlternately) {
    INonlinearStream* a = entry("e/first");
    INonlinearStream* b = entry("e/second");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m_archive->openStreamCount(), 2u);
    std::string gotA, gotB;
    // 7000 does not divide 32768, so reads fall across segment borders at changing offsets.
    char chunk[7000];
    for (;;) {
        const uint32_t na = a->read(chunk, sizeof(chunk));
        gotA.append(chunk, na);
        const uint32_t nb = b->read(chunk, sizeof(chunk));
        gotB.append(chunk, nb);
        // The shorter entry ends first and keeps returning 0 until the longer one is done as well.
        if (na == 0 && nb == 0) break;
    }
    EXPECT_EQ(gotA, m_first);
    EXPECT_EQ(gotB, m_second);
    a->release();
    b->release();
    // Releasing the streams must bring the archive's count back to zero.
    EXPECT_EQ(m_archive->openStreamCount(), 0u);
}

// The clone is a stream of its own: it counts as open, begins at 0 and leaves the original at
// 30000.
TEST_P(FlatStreamTest, AClonePositionsAtTheStart) {
    INonlinearStream* s = entry("e/second");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->seek(SOBegin, 30000));
    IStream* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m_archive->openStreamCount(), 2u);
    EXPECT_EQ(s->tell(), 30000u);
    EXPECT_EQ(readAll(copy), m_second);
    copy->release();
    s->release();
}

// Each TEST_P above runs twice, and GetParam() gives the compression kind.
INSTANTIATE_TEST_SUITE_P(Compressions, FlatStreamTest, ::testing::Values(FCStored, FCLzo));

// Damage to a compressed entry's segment table or data, written into the file after the writer made it.
class FlatSegmentDamageTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        m_handler = new FlatArchiveHandler();
        // 70000 bytes make three segments of 32768, 32768 and 4464 bytes.
        m_content = sampleBytes(70000, 21);
        FlatArchiveWriter writer;
        ASSERT_TRUE(writer.create(m_unix, "Archives/d.okr", FCLzo));
        ASSERT_TRUE(writer.add("d/x", m_content));
        ASSERT_TRUE(writer.finish());
        // The unchanged bytes are kept so that each case can start from a good archive.
        m_good = fileBytes("archives/d.okr");
    }
    void TearDown() override {
        m_handler->release();
        ArchiveTest::TearDown();
    }
    // Opening the archive succeeds even with a bad segment table, because the table is only
    // checked when the entry is opened. The caller releases the archive.
    FlatArchive* openPatched(const std::string& bytes) {
        setFileBytes("archives/d.okr", bytes);
        return static_cast<FlatArchive*>(m_handler->openArchive("Archives/d.okr", m_unix, false));
    }

    // The entry starts right after the header: its segment count, then three 12-byte records.
    static constexpr size_t c_count = 156;
    // The four-byte count comes first, so the records start at 160. Each holds the compressed size
    // at +0, the decoded size at +4 and the data offset at +8, counted from the end of the table.
    static constexpr size_t c_record = 160;
    FlatArchiveHandler* m_handler = nullptr;
    std::string m_content;
    std::string m_good;
};

TEST_F(FlatSegmentDamageTest, ATableThatDoesNotDescribeTheEntryRefusesTheOpen) {
    // A segment may decode to at most 32768 bytes, so 32769 is refused, and so is an empty one.
    // The decoded sizes must also add up to the entry's 70000 bytes: a count of 2 reaches only
    // 65536.
    const struct {
        size_t at;
        uint32_t value;
        const char* fault;
    } cases[] = {
        {c_count, 0xFFFFFFFFu, "claims 4294967295 segments"},
        {c_count, 2, "segments hold 65536 bytes"},
        {c_count, 0, "segments hold 0 bytes"},
        {c_record + 4, 32769, "segment 0 holds 32769 bytes"},
        {c_record + 12 + 4, 0, "segment 1 holds 0 bytes"},
        {c_record + 24 + 8, 0x7FFFFFFFu, "segment 2"},
        {c_record, 0, "segment 0"},
        {c_record, 40000, "segment 0"},
    };
    // One word changes per case, so the warning can be tied to that word.
    for (const auto& c : cases) {
        std::string bytes = m_good;
        setWord(bytes, c.at, c.value);
        FlatArchive* archive = openPatched(bytes);
        ASSERT_NE(archive, nullptr);
        warnings().clear();
        EXPECT_EQ(archive->open("d/x", FDOpenExisting, FARead, 0), nullptr) << c.fault;
        EXPECT_TRUE(warned({"Archives/d.okr", "d/x", c.fault})) << c.fault;
        char buffer[16];
        // Starts at a value other than 0 to show that the failed read resets it.
        uint32_t got = 5;
        EXPECT_FALSE(archive->readFile("d/x", buffer, sizeof(buffer), got));
        EXPECT_EQ(got, 0u);
        // A refused open must not leave a stream counted as open.
        EXPECT_EQ(archive->openStreamCount(), 0u);
        archive->release();
    }
}

// Here the table passes the check at opening and the fault shows only when segment 1 is
// decompressed.
TEST_F(FlatSegmentDamageTest, ASegmentThatDoesNotDecompressEndsTheReadShort) {
    const uint32_t secondOffset = word(m_good, c_record + 12 + 8);
    const uint32_t secondSize = word(m_good, c_record + 12);
    // Data offsets count from the end of the table, which is three records of 12 bytes behind
    // c_record.
    const size_t secondData = c_record + 3 * 12 + secondOffset;
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        // A smaller compressed size cuts the stream; without its end marker it runs out of input.
        {"cut", c_record + 12, secondSize - 5},
        {"unterminated", secondData + secondSize - 4, 0},
        // A table that adds up but gives the segment one byte less than it decodes to.
        {"longer", c_record + 12 + 4, 32767},
    };
    for (const auto& c : cases) {
        std::string bytes = m_good;
        setWord(bytes, c.at, c.value);
        // The byte taken from segment 1 is given to segment 2: 32768 + 32767 + 4465 is still
        // 70000, so the entry opens and the mismatch is found only while reading.
        if (std::string(c.what) == "longer") setWord(bytes, c_record + 24 + 4, 4465);
        FlatArchive* archive = openPatched(bytes);
        ASSERT_NE(archive, nullptr);
        warnings().clear();
        INonlinearStream* s = archive->open("d/x", FDOpenExisting, FARead, 0);
        ASSERT_NE(s, nullptr) << c.what;
        std::string got(70000, '\0');
        // Segment 0 is intact, so the read returns its 32768 bytes and stops there.
        EXPECT_EQ(s->read(got.data(), 70000), 32768u) << c.what;
        EXPECT_EQ(got.substr(0, 32768), m_content.substr(0, 32768));
        EXPECT_TRUE(warned({"segment 1", "d/x"})) << c.what;
        // The failing segment is not taken for cached: the next read tries it again and fails again.
        EXPECT_EQ(s->read(got.data(), 10), 0u);
        // The position stays at the start of the failing segment.
        EXPECT_EQ(s->tell(), 32768u);
        s->release();
        archive->release();
    }
}

}  // namespace
}  // namespace flatarchivestreamtest
