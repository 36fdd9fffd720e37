/*
 * Checks a stream wrapper that reads ahead in blocks of 65536 bytes and gathers small writes, by
 * recording the calls that arrive at the memory stream beneath it. The wrapper's logical position
 * differs from the source's while bytes are buffered, so much of the checking compares the two.
 * Pending writes have to reach the source before operations that depend on its position or size,
 * while transfers at an explicit offset go past both buffers. A last test opens a real file
 * through the file system and finds the same wrapper around it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileStream.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/BufferedStream.h"
#include "Engine/Io/File/MemStream.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace bufferedstreamtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// A memory stream that records every call the buffered stream makes to it.
class RecordingStream : public MemStream {
public:
    // The length is logged as requested, before the base class runs, so a short read at the end of
    // the data is still listed with its full request.
    uint32_t read(void* buffer, uint32_t length) override {
        reads.push_back(length);
        return MemStream::read(buffer, length);
    }
    uint32_t write(const void* buffer, uint32_t length) override {
        writes.push_back(length);
        return MemStream::write(buffer, length);
    }
    bool seek(uint32_t origin, int32_t offset) override {
        seeks.push_back({origin, offset});
        return MemStream::seek(origin, offset);
    }
    // The three logs are in call order. Calls qualified with MemStream:: skip the overrides and
    // leave no entry, which lets a test prepare or inspect the source unseen.
    std::vector<uint32_t> reads;
    std::vector<uint32_t> writes;
    std::vector<std::pair<uint32_t, int32_t>> seeks;
};

// A source that is a plain stream only: no positioning, no transfers at an offset.
class LinearStream : public IStream {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IStream ? interfaceOf<IStream>(this) : nullptr;
    }
    uint32_t read(void*, uint32_t) override { return 0; }
    uint32_t write(const void*, uint32_t length) override { return length; }
    bool skip(uint32_t) override { return true; }
    // A value that no buffer could produce, so seeing 7 at the wrapper proves that the question
    // was passed on.
    uint32_t bytesLeft() override { return 7; }
    IStream* clone() override { return nullptr; }
    bool canRead() override { return true; }
    bool canWrite() override { return false; }
};

class BufferedStreamTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTWarning};
    void TearDown() override {
        // A test that releases the wrapper itself must set the pointer to null, or it would be
        // released twice here.
        if (m_buffered) m_buffered->release();
        m_source->release();
    }
    // A source of `n` bytes numbered 0, 1, ... (mod 251), wrapped, positioned at 0.
    void wrap(uint32_t n) {
        std::vector<uint8_t> bytes(n);
        for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
        // Both calls are qualified to stay out of the logs. The seek is needed because writing
        // leaves the position at the end.
        m_source->MemStream::write(bytes.data(), n);
        m_source->MemStream::seek(SOBegin, 0);
        m_buffered = new BufferedStream();
        // The cast chooses the base through which the source is handed over; the check of
        // getStream uses the same route.
        m_buffered->setStream(static_cast<IMemStream*>(m_source));
    }
    // `from` is the source position of bytes[0]. Since 65536 mod 251 is 25, data taken one block
    // too early or too late does not match.
    static bool numbered(const std::vector<uint8_t>& bytes, uint32_t from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (bytes[i] != static_cast<uint8_t>((from + i) % 251)) return false;
        return true;
    }

    RecordingStream* m_source = new RecordingStream();
    BufferedStream* m_buffered = nullptr;
};

TEST_F(BufferedStreamTest, ReadsAheadOneBlockAtATime) {
    wrap(100000);
    std::vector<uint8_t> out(70000);
    // Ten bytes are asked for, but the source is read for a whole block.
    EXPECT_EQ(m_buffered->read(out.data(), 10), 10u);
    EXPECT_EQ(m_source->reads, (std::vector<uint32_t>{65536}));
    EXPECT_EQ(m_buffered->tell(), 10u);
    EXPECT_TRUE(numbered(out, 0, 10));

    // The buffer still holds 65526 bytes, so 4474 are wanting. That is less than a block and
    // causes a refill, which gets the 34464 bytes the source has left; 29990 of them remain
    // afterwards.
    EXPECT_EQ(m_buffered->read(out.data(), 70000), 70000u);
    EXPECT_EQ(m_source->reads, (std::vector<uint32_t>{65536, 65536})) << "the rest is below a block: one refill";
    EXPECT_TRUE(numbered(out, 10, 70000));
    EXPECT_EQ(m_buffered->bytesLeft(), 29990u);
    EXPECT_EQ(m_buffered->tell(), 70010u);
    EXPECT_EQ(m_buffered->size(), 100000u);

    // Short at the end, then nothing.
    EXPECT_EQ(m_buffered->read(out.data(), 40000), 29990u);
    EXPECT_EQ(m_buffered->read(out.data(), 1), 0u);
}

TEST_F(BufferedStreamTest, AZeroByteReadWithANullBufferMovesNothing) {
    wrap(1000);
    std::vector<uint8_t> out(8);
    // Before anything is buffered, inside the buffer and after its last byte.
    const uint32_t positions[] = {0, 10, 999};
    for (uint32_t position : positions) {
        ASSERT_TRUE(m_buffered->seek(SOBegin, int32_t(position)));
        // The one-byte read fills the buffer, and for 999 it also uses up the last byte. At 0 it
        // is left out so that the buffer is still empty.
        if (position != 0) {
            ASSERT_EQ(m_buffered->read(out.data(), 1), 1u);
        }
        const uint32_t at = m_buffered->tell();
        const size_t readsBefore = m_source->reads.size();
        EXPECT_EQ(m_buffered->read(nullptr, 0), 0u) << "at " << position;
        EXPECT_EQ(m_source->reads.size(), readsBefore) << "at " << position << ": no refill for nothing";
        EXPECT_EQ(m_buffered->tell(), at) << "at " << position;
    }
    EXPECT_EQ(m_buffered->write(nullptr, 0), 0u);
    EXPECT_TRUE(m_source->writes.empty()) << "nothing pending to hand over";
}

TEST_F(BufferedStreamTest, BlockSizedReadsGoStraightThrough) {
    wrap(300000);
    std::vector<uint8_t> out(140000);
    // A request as large as the buffer does not pass through it, so the four-byte read that
    // follows has to fetch a new block.
    EXPECT_EQ(m_buffered->read(out.data(), 65536), 65536u);
    EXPECT_EQ(m_source->reads, (std::vector<uint32_t>{65536}));
    EXPECT_TRUE(numbered(out, 0, 65536));
    // Buffered bytes first, then the rest straight into the caller's memory.
    EXPECT_EQ(m_buffered->read(out.data(), 4), 4u);
    // The four-byte read left 65532 bytes buffered. They are delivered first, and the remaining
    // 74468 are at least a block, so they are read in one direct call.
    EXPECT_EQ(m_buffered->read(out.data(), 140000), 140000u);
    EXPECT_EQ(m_source->reads, (std::vector<uint32_t>{65536, 65536, 140000 - 65532}));
    EXPECT_TRUE(numbered(out, 65540, 140000));
    EXPECT_EQ(m_buffered->tell(), 65536u + 4u + 140000u);

    m_buffered->setBufferSize(1u << 20);
    EXPECT_EQ(m_buffered->getBufferSize(), 65536u) << "the buffer does not grow";
    m_buffered->setBufferSize(16);
    // From here a request of 20 is above the limit of 16, so the source sees exactly 20 and not a
    // block.
    ASSERT_TRUE(m_buffered->seek(SOBegin, 0));
    EXPECT_EQ(m_buffered->read(out.data(), 20), 20u) << "a smaller read-ahead reads larger requests directly";
    EXPECT_EQ(m_source->reads.back(), 20u);
}

TEST_F(BufferedStreamTest, SkipUsesTheBufferFirst) {
    wrap(100000);
    std::vector<uint8_t> out(16);
    m_buffered->read(out.data(), 10);
    // The target 110 lies within the first 65536 bytes, so the source is not read again.
    EXPECT_TRUE(m_buffered->skip(100));
    EXPECT_EQ(m_buffered->tell(), 110u);
    EXPECT_EQ(m_source->reads.size(), 1u);
    // The buffer still holds 65426 bytes to drop, which leaves 4574 for the source: 65536 + 4574
    // is 70110.
    EXPECT_TRUE(m_buffered->skip(70000)) << "past the buffer: the source skips the rest";
    EXPECT_EQ(m_buffered->tell(), 70110u);
    m_buffered->read(out.data(), 1);
    EXPECT_EQ(out[0], 70110 % 251);
}

TEST_F(BufferedStreamTest, SeeksFromTheLogicalPosition) {
    wrap(1000);
    std::vector<uint8_t> out(200);
    m_buffered->read(out.data(), 100);
    // The source is shorter than a block, so the first read drained it and its own position is
    // 1000 while the logical one is 100.
    ASSERT_EQ(m_source->MemStream::tell(), 1000u);
    ASSERT_TRUE(m_buffered->seek(SOCurrent, -5));
    // The offset counts from the logical position, so the wrapper turns it into the absolute 95.
    // Passed on as it was, it would have led to 995.
    EXPECT_EQ(m_source->seeks.back(), (std::pair<uint32_t, int32_t>{SOBegin, 95}));
    EXPECT_EQ(m_buffered->tell(), 95u);
    m_buffered->read(out.data(), 1);
    EXPECT_EQ(out[0], 95) << "the read buffer was emptied";
    // Emptying the buffer costs a second read of the source.
    EXPECT_EQ(m_source->reads.size(), 2u);

    ASSERT_TRUE(m_buffered->seek(SOEnd, -10));
    // An offset from the end does not depend on what is buffered, so it is passed on unchanged.
    EXPECT_EQ(m_source->seeks.back(), (std::pair<uint32_t, int32_t>{SOEnd, -10}));
    EXPECT_EQ(m_buffered->tell(), 990u);
}

TEST_F(BufferedStreamTest, AFailedSeekKeepsThePosition) {
    wrap(1000);
    std::vector<uint8_t> out(10);
    m_buffered->read(out.data(), 10);
    // The targets are past the end, at -1 (10 - 11), one past the end, and from an origin that
    // does not exist.
    for (auto [origin, offset] : {std::pair<uint32_t, int32_t>{SOBegin, 2000}, {SOCurrent, -11}, {SOEnd, 1}, {9, 0}}) {
        EXPECT_FALSE(m_buffered->seek(origin, offset)) << origin << " " << offset;
        EXPECT_EQ(m_buffered->tell(), 10u) << origin << " " << offset;
    }
    m_buffered->read(out.data(), 1);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(m_source->reads.size(), 1u) << "the buffered bytes are still used";
}

TEST_F(BufferedStreamTest, WritesReachTheSourceWhenFlushed) {
    wrap(0);
    std::vector<uint8_t> block(70000, 'b');
    EXPECT_EQ(m_buffered->write("abc", 3), 3u);
    EXPECT_EQ(m_buffered->write("de", 2), 2u);
    EXPECT_TRUE(m_source->writes.empty());
    // Asking for the position is also what flushes: the two small writes arrive at the source as
    // one of 5 bytes.
    EXPECT_EQ(m_buffered->tell(), 5u);
    EXPECT_EQ(m_source->writes, (std::vector<uint32_t>{5})) << "one write for everything pending";

    m_buffered->write(block.data(), 65000);
    // 65000 + 600 is more than 65536, so the first part is flushed and the 600 bytes stay pending.
    m_buffered->write(block.data(), 600);
    EXPECT_EQ(m_source->writes, (std::vector<uint32_t>{5, 65000})) << "flushed before it would overflow";
    // The pending 600 bytes must go out before the large block, or the source would hold them in
    // the wrong order.
    m_buffered->write(block.data(), 70000);
    EXPECT_EQ(m_source->writes, (std::vector<uint32_t>{5, 65000, 600, 70000})) << "large writes go straight";

    // Each flushing operation hands pending bytes over.
    using Op = void (*)(BufferedStream*);
    // Even a skip of 0, a read of 0 bytes and setting the same stream again count as flushing
    // operations. The lambdas capture nothing, so they convert to plain function pointers.
    const Op flushers[] = {
        [](BufferedStream* b) { b->tell(); },          [](BufferedStream* b) { b->size(); },
        [](BufferedStream* b) { b->bytesLeft(); },     [](BufferedStream* b) { b->seek(SOEnd, 0); },
        [](BufferedStream* b) { b->skip(0); },         [](BufferedStream* b) { b->read(nullptr, 0); },
        [](BufferedStream* b) { b->setStream(b->getStream()); },
    };
    for (Op flush : flushers) {
        const size_t before = m_source->writes.size();
        m_buffered->write("x", 1);
        flush(m_buffered);
        // One more entry means that the single pending byte was handed over exactly once.
        EXPECT_EQ(m_source->writes.size(), before + 1);
    }
    m_buffered->write("tail", 4);
    m_buffered->release();
    m_buffered = nullptr;
    EXPECT_EQ(m_source->writes.back(), 4u) << "destruction flushes";
    // The 7 is one byte for each flushing operation and the 4 is the tail. The sum comes out only
    // if every write was appended, so none of those operations may move the position back.
    EXPECT_EQ(m_source->size(), 5u + 65000 + 600 + 70000 + 7 + 4);
    EXPECT_EQ(m_source->refCount(), 1u) << "the three references are released";
}

TEST_F(BufferedStreamTest, HoldsItsSourceByReference) {
    wrap(10);
    // The fourth reference is the test's own.
    EXPECT_EQ(m_source->refCount(), 4u) << "as a stream, as a nonlinear stream and as an async stream";
    EXPECT_EQ(m_buffered->getStream(), static_cast<IStream*>(static_cast<IMemStream*>(m_source)));
    // Detaching gives back all three references at once. After that seeks fail, reads return 0 and
    // the wrapper no longer reports itself readable.
    m_buffered->setStream(nullptr);
    EXPECT_EQ(m_source->refCount(), 1u);
    EXPECT_EQ(m_buffered->getStream(), nullptr);
    EXPECT_FALSE(m_buffered->seek(SOBegin, 0));
    EXPECT_EQ(m_buffered->read(nullptr, 0), 0u);
    EXPECT_FALSE(m_buffered->canRead());

    LinearStream* linear = new LinearStream();
    m_buffered->setStream(linear);
    EXPECT_EQ(linear->refCount(), 2u) << "a plain stream answers neither of the other views";
    EXPECT_FALSE(m_buffered->seek(SOBegin, 0));
    // Position and size need a source that can be positioned, so both are 0 here, while bytesLeft
    // and the two access questions are answered by the source.
    EXPECT_EQ(m_buffered->tell(), 0u);
    EXPECT_EQ(m_buffered->size(), 0u);
    EXPECT_EQ(m_buffered->bytesLeft(), 7u);
    EXPECT_TRUE(m_buffered->canRead());
    EXPECT_FALSE(m_buffered->canWrite());
    uint8_t out[4];
    // Without an offset-capable source there is no result object to end or release.
    EXPECT_EQ(m_buffered->readAsync(out, 0, 4), nullptr);
    EXPECT_EQ(m_buffered->writeAsync(out, 0, 4), nullptr);
    EXPECT_EQ(m_buffered->endRead(nullptr), 0u);
    m_buffered->release();
    m_buffered = nullptr;
    EXPECT_EQ(linear->refCount(), 1u);
    linear->release();
}

TEST_F(BufferedStreamTest, TransfersAtAnOffsetBypassTheBuffers) {
    wrap(100);
    std::vector<uint8_t> out(4);
    // This read buffers all 100 bytes and the next line leaves two written bytes pending, so both
    // buffers are in use when the transfers start.
    m_buffered->read(out.data(), 1);
    m_buffered->write("ZZ", 2);
    IAsyncResult* r = m_buffered->readAsync(out.data(), 50, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(m_buffered->endRead(r), 4u);
    // Ending a transfer does not free its result; the caller releases it afterwards.
    r->release();
    EXPECT_EQ(out[0], 50);
    EXPECT_TRUE(m_source->writes.empty()) << "no flush";
    IAsyncResult* w = m_buffered->writeAsync("Q", 99, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(m_buffered->endWrite(w), 1u);
    w->release();
    // The byte is in the source at once, while the pending "ZZ" waits until the wrapper is flushed
    // or destroyed.
    EXPECT_EQ(m_source->getData()[99], 'Q');
}

TEST_F(BufferedStreamTest, CloningIsRefusedWithAWarning) {
    wrap(10);
    EXPECT_EQ(m_buffered->clone(), nullptr);
    EXPECT_EQ(m_log.texts(), (std::vector<std::string>{"BufferedStream doesn't support cloning yet"}));
}

TEST_F(BufferedStreamTest, AnswersItsThreeViews) {
    wrap(0);
    // Three of the ids give one and the same pointer. The nonlinear and async views are separate
    // bases with their own addresses, hence the casts in the comparisons.
    IBase* first = m_buffered->queryInterface(IID_IBufferedStream);
    EXPECT_EQ(m_buffered->queryInterface(IID_IBase), first);
    EXPECT_EQ(m_buffered->queryInterface(IID_IStream), first);
    EXPECT_EQ(m_buffered->queryInterface(IID_INonlinearStream),
              static_cast<IBase*>(static_cast<INonlinearStream*>(m_buffered)));
    EXPECT_EQ(m_buffered->queryInterface(IID_IAsyncStream), static_cast<IBase*>(static_cast<IAsyncStream*>(m_buffered)));
    // The wrapper answers for itself alone: the id is refused although the source is a memory
    // stream.
    EXPECT_EQ(m_buffered->queryInterface(IID_IMemStream), nullptr);
}

// The Unix file system wraps plain reads in this class once it is registered with the class manager.
class BufferedFileModule : public IModule {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IClassServer || id == IID_IModule ? interfaceOf<IModule>(this) : nullptr;
    }
    void getClasses(std::vector<ClassInfo>& classes) override {
        // Gives the class manager the id, the name and the function that creates the wrapper.
        classes.push_back({CID_BufferedStream, c_bufferedStreamClassName, createObject<BufferedStream>});
    }
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }
};

TEST(BufferedFileStream, UnixFilesAreReadThroughIt) {
    vdtest::TempDir dir;
    std::string content(100000, 'a');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    dir.write("big.bin", content);
    // The Unix file system lower-cases paths, so it is given one relative to the folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The capitals differ from the name on disk, so the open succeeds through the lower-casing.
    const std::string path = "BIG.bin";

    IClassManager* saved = classManager;
    // The global is replaced for this test, so the class is registered with a manager of its own.
    // Registration has to come before the open, which creates the wrapper through this manager.
    classManager = new ClassManager();
    BufferedFileModule* module = new BufferedFileModule();
    classManager->registerModule(module);
    module->release();

    UnixFileSystem* unixFs = new UnixFileSystem();
    INonlinearStream* s = unixFs->open(path, FDOpenExisting, FARead, 0);
    ASSERT_NE(s, nullptr);
    auto* buffered = dynamic_cast<BufferedStream*>(s);
    ASSERT_NE(buffered, nullptr);
    // Reaching the file under the wrapper lets the test compare the two positions.
    auto* file = dynamic_cast<UnixFileStream*>(buffered->getStream());
    ASSERT_NE(file, nullptr);

    std::string out(70000, '\0');
    EXPECT_EQ(s->read(out.data(), 10), 10u);
    // The file has moved on by a whole block while the reader has consumed 10 bytes.
    EXPECT_EQ(file->tell(), 65536u);
    EXPECT_EQ(s->tell(), 10u);
    EXPECT_EQ(s->read(out.data(), 70000), 70000u);
    EXPECT_EQ(out, content.substr(10, 70000));
    EXPECT_EQ(s->bytesLeft(), 29990u);
    // The logical position is 70010 after both reads, so this goes back to 70005 and the last five
    // bytes are read a second time.
    ASSERT_TRUE(s->seek(SOCurrent, -5));
    EXPECT_EQ(s->read(out.data(), 5), 5u);
    EXPECT_EQ(out.substr(0, 5), content.substr(70005, 5));
    s->release();
    unixFs->release();

    // The test's manager is released through the global before the saved pointer returns; the
    // other way round, the shared manager would lose a reference.
    classManager->release();
    classManager = saved;
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace bufferedstreamtest
