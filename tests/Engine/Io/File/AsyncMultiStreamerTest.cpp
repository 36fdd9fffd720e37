/*
 * Checks that a batch of reads and writes on one stream is issued strictly one request after
 * another. Starting the batch issues the first request and goes on for as long as results are
 * already complete; when one is pending, the streamer's update picks the batch up again. A memory
 * stream stands for the immediate case, and a hand-written stream with a switchable completion
 * flag for the pending and refused ones. The tests own the batches they create, and unlink each
 * from the streamer before releasing it.
 */
#include "Engine/Io/File/AsyncMultiStreamer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Engine/Io/File/MemStream.h"

namespace asyncmultistreamertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// A result that stays pending until the test completes it.
class PendingResult : public IAsyncResult {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IAsyncResult ? interfaceOf<IAsyncResult>(this) : nullptr;
    }
    // The flag is read through the pointer at each call, so a result can turn complete after it
    // was handed out. The pointer must be set before this is called.
    bool isComplete() override { return *done; }
    bool hasByteCount() override { return false; }
    // Points at the flag of the stream that made the result, so that stream has to outlive it.
    bool* done = nullptr;
};

// A stream whose transfers complete only when the test says so, and that can refuse to start one.
class SlowStream : public IAsyncStream {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IStream || id == IID_IAsyncStream ? interfaceOf<IAsyncStream>(this)
                                                                              : nullptr;
    }
    uint32_t read(void*, uint32_t) override { return 0; }
    uint32_t write(const void*, uint32_t) override { return 0; }
    bool skip(uint32_t) override { return false; }
    uint32_t bytesLeft() override { return 0; }
    IStream* clone() override { return nullptr; }
    bool canRead() override { return true; }
    bool canWrite() override { return true; }
    IAsyncResult* readAsync(void*, uint32_t offset, uint32_t) override { return start("r", offset); }
    // Reads end with 7 bytes and writes with 3, whatever length was asked for, so a byte count
    // shows which end call it came from.
    uint32_t endRead(IAsyncResult*) override { return 7; }
    IAsyncResult* writeAsync(const void*, uint32_t offset, uint32_t) override { return start("w", offset); }
    uint32_t endWrite(IAsyncResult*) override { return 3; }

    // The request is logged before it can be refused, so a refused one still shows in the log: a
    // read at 10 leaves "r10 " and returns null. All results share the stream's single flag, and
    // setting it completes later requests too.
    IAsyncResult* start(const char* kind, uint32_t offset) {
        issued += kind + std::to_string(offset) + " ";
        if (refuseAt == offset) return nullptr;
        auto* result = new PendingResult();
        result->done = &done;
        return result;
    }

    bool done = false;
    // The default is an offset no test uses, so nothing is refused unless a test asks for it.
    uint32_t refuseAt = 0xFFFFFFFF;
    std::string issued;
};

TEST(AsyncMultiStream, ThreeReadsOfAMemoryStreamRunToTheEndInsideStart) {
    MemStream* memory = new MemStream();
    char data[30];
    // The three ten-byte pieces differ (a to j, k to t, u to d past the wrap), so a read at a
    // wrong offset fails the comparison.
    for (int i = 0; i < 30; ++i) data[i] = static_cast<char>('a' + i % 26);
    memory->write(data, sizeof(data));

    AsyncMultiStreamer* streamer = new AsyncMultiStreamer();
    AsyncMultiStream* batch = streamer->createStream(memory);
    char out[3][10] = {};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(batch->addRead(out[i], i * 10, 10), i);
    EXPECT_FALSE(batch->isComplete());
    EXPECT_FALSE(batch->isRequestComplete(0));  // not issued yet

    // Each memory stream result is complete at once, so the whole batch runs here without any
    // update.
    EXPECT_TRUE(batch->startRequests());
    EXPECT_TRUE(batch->isComplete());
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(batch->isRequestComplete(i));
        EXPECT_EQ(batch->getRequestBytes(i), 10u);
        EXPECT_EQ(std::memcmp(out[i], data + i * 10, 10), 0);
    }
    // A batch that has run takes no further requests. The count stays 3, which makes index 3 out
    // of range: it answers false and 0 bytes.
    EXPECT_EQ(batch->addRead(out[0], 0, 1), c_noStreamRequest);
    EXPECT_EQ(batch->getRequestCount(), 3u);
    EXPECT_FALSE(batch->isRequestComplete(3));
    EXPECT_EQ(batch->getRequestBytes(3), 0u);

    streamer->removeStream(batch);
    batch->release();
    streamer->release();
    memory->release();
}

TEST(AsyncMultiStream, AnEmptyBatchDoesNotStart) {
    MemStream* memory = new MemStream();
    AsyncMultiStreamer* streamer = new AsyncMultiStreamer();
    AsyncMultiStream* batch = streamer->createStream(memory);
    EXPECT_FALSE(batch->startRequests());
    EXPECT_FALSE(batch->isComplete());
    // The failed start left the batch open, so the first request still gets index 0.
    EXPECT_EQ(batch->addWrite("x", 0, 1), 0u);  // still collecting
    streamer->removeStream(batch);
    batch->release();
    streamer->release();
    memory->release();
}

TEST(AsyncMultiStream, PendingRequestsAdvanceOnTheStreamersUpdate) {
    SlowStream* stream = new SlowStream();
    AsyncMultiStreamer* streamer = new AsyncMultiStreamer();
    AsyncMultiStream* batch = streamer->createStream(stream);
    char buffer[4];
    batch->addRead(buffer, 0, 4);
    batch->addWrite(buffer, 8, 4);
    // A successful start says that the batch is under way, not that anything has finished.
    ASSERT_TRUE(batch->startRequests());
    EXPECT_EQ(stream->issued, "r0 ");
    EXPECT_FALSE(batch->isComplete());
    EXPECT_FALSE(batch->isRequestComplete(0));
    EXPECT_FALSE(batch->isRequestComplete(1));  // not issued: no result to ask

    // With the read still pending, an update neither repeats it nor moves on to the write.
    streamer->update();
    EXPECT_EQ(stream->issued, "r0 ");
    stream->done = true;
    // This one update ends the read, issues the write and ends that as well, because the write's
    // result shares the flag that is already set.
    streamer->update();
    EXPECT_EQ(stream->issued, "r0 w8 ");
    EXPECT_TRUE(batch->isComplete());
    EXPECT_EQ(batch->getRequestBytes(0), 7u);
    EXPECT_EQ(batch->getRequestBytes(1), 3u);

    // Starting a finished batch runs every request again from the first.
    ASSERT_TRUE(batch->startRequests());
    // The flag is still set, so both requests ran again inside the start and the log holds the
    // pair twice.
    EXPECT_EQ(stream->issued, "r0 w8 r0 w8 ");

    streamer->removeStream(batch);
    batch->release();
    streamer->release();
    // Only the test's own reference is left once the batch and the streamer are gone.
    EXPECT_EQ(stream->refCount(), 1u);
    stream->release();
}

TEST(AsyncMultiStream, ANullResultEndsTheBatchEarly) {
    SlowStream* stream = new SlowStream();
    stream->done = true;
    stream->refuseAt = 10;
    AsyncMultiStreamer* streamer = new AsyncMultiStreamer();
    AsyncMultiStream* batch = streamer->createStream(stream);
    char buffer[4];
    batch->addRead(buffer, 0, 4);
    batch->addRead(buffer, 10, 4);
    batch->addRead(buffer, 20, 4);
    // The start answers true although the second request is refused. The refusal completes the
    // batch: the third request is never issued, and both it and the refused one report 0 bytes.
    EXPECT_TRUE(batch->startRequests());
    EXPECT_EQ(stream->issued, "r0 r10 ");
    EXPECT_TRUE(batch->isComplete());
    EXPECT_EQ(batch->getRequestBytes(0), 7u);
    EXPECT_EQ(batch->getRequestBytes(1), 0u);
    EXPECT_EQ(batch->getRequestBytes(2), 0u);
    EXPECT_FALSE(batch->isRequestComplete(2));
    streamer->removeStream(batch);
    batch->release();
    streamer->release();
    stream->release();
}

TEST(AsyncMultiStreamer, RemovingUnlinksWithoutReleasing) {
    MemStream* memory = new MemStream();
    AsyncMultiStreamer* streamer = new AsyncMultiStreamer();
    AsyncMultiStream* a = streamer->createStream(memory);
    AsyncMultiStream* b = streamer->createStream(memory);
    EXPECT_EQ(streamer->streamCount(), 2u);
    EXPECT_EQ(streamer->removeStream(a), 0u);
    EXPECT_EQ(streamer->streamCount(), 1u);
    EXPECT_EQ(streamer->removeStream(a), 0u);  // not listed any more: nothing changes
    EXPECT_EQ(streamer->streamCount(), 1u);
    // Removal leaves the caller's reference untouched, so the caller still has to release the
    // batch.
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_EQ(a->queryInterface(IID_IAsyncResult), a->queryInterface(IID_IAsyncMultiStream));
    // One reference is the test's and each of the two batches holds another, including the one
    // already unlinked.
    EXPECT_EQ(memory->refCount(), 3u);
    streamer->removeStream(b);
    a->release();
    b->release();
    EXPECT_EQ(memory->refCount(), 1u);
    streamer->release();
    memory->release();
}

}  // namespace
}  // namespace asyncmultistreamertest
