/*
 * Runs a sending and a receiving download manager against each other and against hand-built
 * packets. Queued files and memory blocks are cut into chunk lists, each list travels under a
 * sequence number, and packetNotify tells the sender whether a list arrived or must go again. The
 * receiver puts lists back in order, assembles one item at a time, writes files below the download
 * folder and hands finished items out through popCompleted. Besides this normal path the tests
 * cover loss, the limit on outstanding lists, refused names, malformed data, the upload quota and
 * the limit on finished items.
 */
#include "Game/Downloads/DownloadManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Downloads/DownloadFixture.h"
#include "Game/Connection/ChannelTestSupport.h"

namespace downloadmanagertest {
namespace {

using namespace kesk::vd;

using kesk::orn2::c_DTWarning;
using vdtest::Wire;
using Completed = std::unique_ptr<DownloadManagerEvent>;

// Two separate managers stand for the two ends of a connection. They share the fixture's file
// system, so a sent file and its received copy lie in the same temporary folder, the copy under
// downloads/.
class DownloadManagerTest : public vdtest::DownloadFixture {
protected:
    DownloadManager sender;
    DownloadManager receiver;

    // popCompleted gives up ownership of the event, so each pointer goes straight into a
    // unique_ptr. The call empties the receiver: a second call returns only what finished since.
    std::vector<Completed> completed() {
        std::vector<Completed> all;
        while (DownloadManagerEvent* e = receiver.popCompleted()) all.emplace_back(e);
        return all;
    }
    // Every packet of the sender delivered at once, until it has nothing more.
    void deliverAll() {
        // The bound turns a sender that keeps producing packets into a failure instead of a hang.
        for (int i = 0; i < 1000; ++i) {
            const vdtest::WrittenPart part = vdtest::writePart(sender, 0);
            // A result of 0 counts as done. An item that is dropped must therefore not cost an
            // empty packet of its own, or the items behind it would stay unsent.
            if (part.result == 0) return;
            // A failed ASSERT here leaves deliverAll only; the calling test goes on with its next
            // line.
            ASSERT_TRUE(vdtest::readPart(receiver, part.bytes));
            sender.packetNotify(part.record, true);
        }
        FAIL() << "the sender never ran dry";
    }
};

TEST_F(DownloadManagerTest, FileGoesOutAsNameChunkThenDataChunks) {
    const std::string content = pattern(300, 1);
    m_dir.write("a.bin", content);
    ASSERT_TRUE(sender.queueFile(0, "a.bin"));
    const vdtest::WrittenPart part = vdtest::writePart(sender, 0);

    Wire expected;
    // 300 bytes make one name chunk and data chunks of 128, 128 and 44 bytes, so the header counts
    // 4.
    downloadHeader(expected, 4, 0);
    firstChunk(expected, 0, 300, "a.bin");
    nextChunk(expected, content.substr(0, 128));
    nextChunk(expected, content.substr(128, 128));
    nextChunk(expected, content.substr(256, 44));
    EXPECT_EQ(part.bytes, expected.bytes());
    EXPECT_EQ(part.result, int32_t(expected.bytes().size()));
    EXPECT_EQ(part.record.m_header.m_chunkCount, 4);
    EXPECT_EQ(part.record.m_header.m_chunkSequence, 0);
    // Pending counts items not yet fully written. It is 0 here although no notification has come,
    // so it does not show that the data has arrived.
    EXPECT_EQ(sender.getPendingCount(), 0u);

    ASSERT_TRUE(vdtest::readPart(receiver, part.bytes));
    const std::vector<Completed> done = completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->m_kind, 0u);
    EXPECT_STREQ(done[0]->m_name, "downloads/a.bin");
    // A file's bytes went to disk, so the event carries the path and no data; a memory block does
    // the reverse.
    EXPECT_EQ(done[0]->m_data, nullptr);
    EXPECT_EQ(m_dir.read("downloads/a.bin"), content);
}

TEST_F(DownloadManagerTest, MemoryBlockTravelsWithoutAName) {
    const std::string block = "0123456789";
    ASSERT_TRUE(sender.queueData(block.data(), 10));
    const vdtest::WrittenPart part = vdtest::writePart(sender, 0);
    Wire expected;
    downloadHeader(expected, 2, 0);
    // Kind 3 marks a memory block. Its name has length 0, and the size is announced just as for a
    // file.
    firstChunk(expected, 3, 10, "");
    nextChunk(expected, block);
    EXPECT_EQ(part.bytes, expected.bytes());

    ASSERT_TRUE(vdtest::readPart(receiver, part.bytes));
    const std::vector<Completed> done = completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->m_kind, 3u);
    ASSERT_EQ(done[0]->m_size, 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(done[0]->m_data), 10), block);
    // A memory block must not touch the disk, not even by creating the download folder.
    EXPECT_FALSE(exists("downloads"));
}

TEST_F(DownloadManagerTest, QueueingRefusesWhatCannotTravel) {
    // 127 characters are the longest name, as the receiving array of 128 also needs room for the
    // closing zero.
    EXPECT_FALSE(sender.queueFile(0, std::string(128, 'a')));
    // No such file exists, and queueing still succeeds: the file is not looked for until it is its
    // turn to be sent.
    EXPECT_TRUE(sender.queueFile(0, std::string(127, 'a')));
    EXPECT_FALSE(sender.queueFile(5, "a.bin"));
    EXPECT_FALSE(sender.queueData(nullptr, 4));
    EXPECT_FALSE(sender.queueData("x", 0));
    // The one accepted name is all that is queued; the four refusals left nothing behind.
    EXPECT_EQ(sender.getPendingCount(), 1u);
}

// The missing file is noticed while a packet is being written. That same writePacket has to go on
// to b.bin, since deliverAll stops at the first empty packet.
TEST_F(DownloadManagerTest, UnreadableFileIsDroppedAndTheNextItemGoes) {
    vdtest::WarningAndErrorCapture log;
    m_dir.write("b.bin", "bee");
    ASSERT_TRUE(sender.queueFile(1, "missing.bin"));
    ASSERT_TRUE(sender.queueFile(1, "b.bin"));
    deliverAll();
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    const std::vector<Completed> done = completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_STREQ(done[0]->m_name, "downloads/b.bin");
    EXPECT_EQ(m_dir.read("downloads/b.bin"), "bee");
}

// A size of 0 means that no data chunk will follow, so the first chunk has to finish the item. If
// it stayed open, the first chunk of after.txt would be refused as a second item.
TEST_F(DownloadManagerTest, EmptyItemCompletesWithItsFirstChunk) {
    m_dir.write("empty.txt", "");
    m_dir.write("after.txt", "after");
    ASSERT_TRUE(sender.queueFile(2, "empty.txt"));
    ASSERT_TRUE(sender.queueFile(2, "after.txt"));
    deliverAll();
    const std::vector<Completed> done = completed();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_STREQ(done[0]->m_name, "downloads/empty.txt");
    EXPECT_STREQ(done[1]->m_name, "downloads/after.txt");
    EXPECT_EQ(m_dir.read("downloads/empty.txt"), "");
    EXPECT_EQ(m_dir.read("downloads/after.txt"), "after");
}

TEST_F(DownloadManagerTest, LostListGoesAgainUnderItsSequenceAheadOfNewOnes) {
    ASSERT_TRUE(sender.queueData("first", 5));
    const vdtest::WrittenPart lost = vdtest::writePart(sender, 0);
    ASSERT_GT(lost.result, 0);
    ASSERT_TRUE(sender.queueData("second", 6));
    // The loss is reported after "second" was queued, so the next packet has both a list to resend
    // and new data to choose from.
    sender.packetNotify(lost.record, false);
    EXPECT_EQ(sender.getListsToResend(), 1u);

    // The resent list keeps sequence 0, because the receiver waits for exactly that number before
    // it can use any later list.
    const vdtest::WrittenPart again = vdtest::writePart(sender, 0);
    EXPECT_EQ(again.bytes, lost.bytes) << "same chunks, same sequence";
    const vdtest::WrittenPart next = vdtest::writePart(sender, 0);
    EXPECT_EQ(next.record.m_header.m_chunkSequence, 1);

    // The receiver sees 1 before 0 and still assembles in order.
    ASSERT_TRUE(vdtest::readPart(receiver, next.bytes));
    // List 1 was accepted but has to wait: the gap at 0 holds it back.
    EXPECT_TRUE(completed().empty());
    ASSERT_TRUE(vdtest::readPart(receiver, again.bytes));
    const std::vector<Completed> done = completed();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(done[0]->m_data), done[0]->m_size), "first");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(done[1]->m_data), done[1]->m_size), "second");

    // A re-sent list that no longer fits abandons the packet.
    ASSERT_TRUE(sender.queueData(pattern(200, 3).data(), 200));
    const vdtest::WrittenPart big = vdtest::writePart(sender, 0);
    // The resent list is acknowledged through the record of its second packet, as the first record
    // was already used to report the loss. Then only the big list is left to resend.
    sender.packetNotify(again.record, true);
    sender.packetNotify(next.record, true);
    sender.packetNotify(big.record, false);
    // The list holds 200 data bytes and goes again whole under its sequence, so it cannot be cut
    // down to a packet of 100 bytes. The sender reports error state 1 in place of a shortened
    // list.
    EXPECT_EQ(vdtest::writePart(sender, 0, 100).result, 0);
    EXPECT_EQ(sender.getErrorState(), 1);
}

TEST_F(DownloadManagerTest, AtMostFourteenListsAreOutstanding) {
    // 2560 bytes are more than fourteen packets of 140 bytes can carry (1960), so the stop at
    // fourteen comes from the limit and not from a lack of data.
    const std::string block = pattern(20 * 128, 4);
    ASSERT_TRUE(sender.queueData(block.data(), uint32_t(block.size())));
    std::vector<vdtest::WrittenPart> parts;
    // Small packets, so that the block needs more than fourteen.
    for (int i = 0; i < 20; ++i) {
        vdtest::WrittenPart p = vdtest::writePart(sender, 0, 140);
        // An empty packet with data still queued is how the sender shows that its window is full.
        if (p.result == 0) break;
        parts.push_back(std::move(p));
    }
    EXPECT_EQ(parts.size(), 14u);
    EXPECT_EQ(sender.getListsInFlight(), 14u);
    // The oldest list is the one that moves the window on.
    sender.packetNotify(parts[0].record, true);
    EXPECT_GT(vdtest::writePart(sender, 0, 140).result, 0) << "the oldest completed, so one more may start";
}

TEST_F(DownloadManagerTest, ReceivedFilesStayBelowTheDownloadFolderAndReplaceNothing) {
    vdtest::WarningAndErrorCapture log;
    // These two files stand where a bad name could do harm: one already in the download folder,
    // one outside it that "../" would reach.
    m_dir.write("downloads/keep.txt", "original");
    m_dir.write("settings/serversettings.con", "game.serverName \"real\"\n");
    struct Case {
        std::string name;
        const char* landsAt;  // null: dropped, nothing written
    };
    for (const Case& c : std::vector<Case>{{"../settings/serversettings.con", nullptr},
                                           {"keep.txt", nullptr},
                                           {"/tmp/evil", nullptr},
                                           {"..\\vd2740_lnxded", nullptr},
                                           {"sub/./x", nullptr},
                                           {"settings/serversettings.con", "downloads/settings/serversettings.con"}}) {
        SCOPED_TRACE(c.name);
        // A fresh manager for each name, so that sequence 0 is valid again and no item is carried
        // over.
        DownloadManager r;
        Wire w;
        downloadHeader(w, 2, 0);
        firstChunk(w, 0, 4, c.name);
        nextChunk(w, "evil");
        // A peer's bad name costs the transfer but not the connection. The data chunk behind it is
        // read and let go, so the rest of the packet stays readable.
        ASSERT_TRUE(vdtest::readPart(r, w.bytes())) << "a refused name is no receive error";
        EXPECT_EQ(r.getErrorState(), 0);
        EXPECT_FALSE(r.isReceiving());
        Completed done(r.popCompleted());
        EXPECT_EQ(done != nullptr, c.landsAt != nullptr);
        if (c.landsAt) {
            EXPECT_EQ(m_dir.read(c.landsAt), "evil");
        }
    }
    EXPECT_EQ(m_dir.read("downloads/keep.txt"), "original");
    EXPECT_EQ(m_dir.read("settings/serversettings.con"), "game.serverName \"real\"\n");
    EXPECT_FALSE(exists("vd2740_lnxded"));
    // This looks at the real /tmp, since the path is absolute. The size of 4, the length of
    // "evil", keeps an unrelated file of that name from failing the test as long as its size
    // differs.
    EXPECT_FALSE(exists("/tmp/evil") && std::filesystem::file_size("/tmp/evil") == 4);
}

TEST_F(DownloadManagerTest, AssemblyEdgeCases) {
    vdtest::WarningAndErrorCapture log;
    // A continuation without an item is discarded; a second first chunk during an item is refused with a warning.
    Wire w;
    downloadHeader(w, 5, 0);
    // Dropped without a warning of its own, as the count of exactly one below shows.
    nextChunk(w, "stray");
    firstChunk(w, 3, 6, "");
    nextChunk(w, "abc");
    // Announces 2 bytes while the 6-byte item has 3. The refusal must leave the open item as it
    // is, so that "def" still completes it to "abcdef".
    firstChunk(w, 3, 2, "");
    nextChunk(w, "def");
    ASSERT_TRUE(vdtest::readPart(receiver, w.bytes()));
    EXPECT_EQ(receiver.getErrorState(), 0);
    ASSERT_EQ(log.count(c_DTWarning), 1u);
    EXPECT_EQ(log.entries()[0].text, "currentdownload item already active");
    std::vector<Completed> done = completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(done[0]->m_data), done[0]->m_size), "abcdef");
}

TEST_F(DownloadManagerTest, MalformedPartsFailBeforeAnythingIsKept) {
    struct Case {
        const char* name;
        std::function<void(Wire&)> build;
        bool ok;
    };
    // 128 bytes fill a data chunk exactly, while 128 characters are one too many for a name, which
    // needs its zero. The chunk of 129 bytes comes with an announced size of 200, so that the
    // array's length and not the item's size is what refuses it.
    const std::string full(128, 'x');
    for (const Case& c : std::vector<Case>{
             {"announced size at the cap", [](Wire& w) { firstChunk(downloadHeader(w, 1, 0), 3, DownloadManager::c_maxTransferSize, ""); }, true},
             {"announced size above the cap", [](Wire& w) { firstChunk(downloadHeader(w, 1, 0), 3, DownloadManager::c_maxTransferSize + 1, ""); }, false},
             {"announced 4 GiB", [](Wire& w) { firstChunk(downloadHeader(w, 1, 0), 0, 0xFFFFFFFFu, "a.bin"); }, false},
             {"bytes beyond the size", [](Wire& w) { nextChunk(firstChunk(downloadHeader(w, 2, 0), 3, 4, ""), "12345"); }, false},
             {"full data chunk", [&](Wire& w) { nextChunk(firstChunk(downloadHeader(w, 2, 0), 3, 128, ""), full); }, true},
             {"chunk longer than its array", [&](Wire& w) { nextChunk(firstChunk(downloadHeader(w, 2, 0), 3, 200, ""), full + "y"); }, false},
             {"name without room for its zero", [&](Wire& w) { firstChunk(downloadHeader(w, 1, 0), 0, 1, full); }, false},
             {"kind beyond 4", [](Wire& w) { firstChunk(downloadHeader(w, 1, 0), 6, 1, "a"); }, false},
             {"fewer chunks than counted", [](Wire& w) { nextChunk(firstChunk(downloadHeader(w, 3, 0), 3, 8, ""), "1234"); }, false},
             {"header cut short", [](Wire& w) { w.bits(1, 8); }, false},
         }) {
        SCOPED_TRACE(c.name);
        vdtest::WarningAndErrorCapture log;
        // The manager is new for each case, because the error state of a malformed part would
        // otherwise carry into the next.
        DownloadManager r;
        Wire w;
        c.build(w);
        EXPECT_EQ(vdtest::readPart(r, w.bytes()), c.ok);
        // State 2 stands for a malformed received part, in contrast to state 1 for a resent list
        // that does not fit.
        EXPECT_EQ(r.getErrorState(), c.ok ? 0 : 2);
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u) << "a peer's data never logs at the error level";
    }
}

// A quota that takes transfers up to a number of bytes in all, and keeps what it was asked.
struct CountingQuota final : IUploadQuota {
    bool reserveUpload(int32_t connectionId, uint32_t bytes) override {
        // Noted before the decision, so that refused requests show up in the list as well.
        asked.push_back({connectionId, bytes});
        // A refused request uses up nothing. With a limit of 1000, the first 600 bytes are taken;
        // the second request would make 1200, so it returns false and used stays at 600.
        if (used + bytes > limit) return false;
        used += bytes;
        return true;
    }
    uint32_t limit = 0;
    uint32_t used = 0;
    std::vector<std::pair<int32_t, uint32_t>> asked;
};

// Each received transfer is weighed once, by the size it announces, before a byte of it is kept; one the quota
// refuses keeps nothing and writes nothing, and its bytes are let go as they come. An announced size is not held
// before its bytes arrive.
TEST_F(DownloadManagerTest, TheQuotaWeighsEachTransferBeforeAnythingIsKept) {
    CountingQuota quota;
    quota.limit = 1000;
    // The quota is asked under this id, which comes back in the list of requests below.
    receiver.setConnectionId(5);
    receiver.setUploadQuota(&quota);
    const std::string bytes = pattern(600, 1);
    ASSERT_TRUE(sender.queueData(bytes.data(), 600));
    deliverAll();
    ASSERT_EQ(receiver.getCompletedCount(), 1u);
    m_dir.write("big.bin", pattern(600, 2));
    ASSERT_TRUE(sender.queueFile(0, "big.bin"));
    deliverAll();
    EXPECT_FALSE(exists("downloads/big.bin")) << "600 bytes more are beyond 1,000";
    EXPECT_FALSE(receiver.isReceiving());
    // Still the one memory block from before; the refused file adds no finished event.
    EXPECT_EQ(receiver.getCompletedCount(), 1u);
    // Two requests for two transfers, although 600 bytes travel as five data chunks: the quota is
    // asked at the first chunk and not again for the data.
    EXPECT_EQ(quota.asked, (std::vector<std::pair<int32_t, uint32_t>>{{5, 600}, {5, 600}}));

    // A megabyte announced, three chunks of it sent: only what came is held.
    DownloadManager slow;
    slow.setUploadQuota(&quota);
    // 600 bytes are used already, so a further c_maxTransferSize stays 1400 below the new limit
    // and the request is granted.
    quota.limit = DownloadManager::c_maxTransferSize + 2000;
    Wire w;
    // To be read from the inside out: the innermost call writes the header, and the outermost
    // writes the last chunk.
    nextChunk(nextChunk(nextChunk(firstChunk(downloadHeader(w, 4, 0), 3, DownloadManager::c_maxTransferSize, ""),
                                  pattern(128, 3)),
                        pattern(128, 4)),
              pattern(128, 5));
    ASSERT_TRUE(vdtest::readPart(slow, w.bytes()));
    EXPECT_TRUE(slow.isReceiving());
    // 384 is three chunks of 128 bytes. The upper bound leaves room for a buffer that grows in
    // steps, but not for one sized by the announcement.
    EXPECT_GE(slow.getReceiveHeldBytes(), 384u);
    EXPECT_LE(slow.getReceiveHeldBytes(), 1024u);
}

TEST_F(DownloadManagerTest, CompletedTransfersThatNobodyTakesDoNotPileUp) {
    // The loop queues c_maxCompleted + 5 blocks, and nobody pops while they arrive.
    for (uint32_t i = 0; i < DownloadManager::c_maxCompleted + 5; ++i) {
        const std::string block = "block" + std::to_string(i);
        ASSERT_TRUE(sender.queueData(block.data(), uint32_t(block.size())));
    }
    vdtest::WarningAndErrorCapture log;
    deliverAll();
    EXPECT_EQ(receiver.getCompletedCount(), DownloadManager::c_maxCompleted);
    const std::vector<Completed> done = completed();
    // The literals rest on a limit of 16: blocks 0 to 20 are sent, the five oldest are dropped,
    // and 5 to 20 remain. If c_maxCompleted changes, "block20" has to change with it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(done.back()->m_data), done.back()->m_size), "block20");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(done.front()->m_data), done.front()->m_size), "block5");
}

TEST_F(DownloadManagerTest, EverythingArrivesInOrderOverALossyLink) {
    std::vector<std::string> files;
    for (uint32_t i = 0; i < 4; ++i) {
        const std::string name = "maps/level" + std::to_string(i) + ".dat";
        // Sizes of 700, 1611, 2522 and 3433 bytes, so items end at different points within a chunk
        // and a packet.
        m_dir.write(name, pattern(700 + 911 * i, i));
        files.push_back(name);
        ASSERT_TRUE(sender.queueFile(0, name));
        const std::string block = pattern(50 + i, 100 + i);
        ASSERT_TRUE(sender.queueData(block.data(), uint32_t(block.size())));
    }
    vdtest::LossyLink link(sender, receiver, 7, 0.3, 3);
    int now = 0;
    // No single condition is enough. Pending drops to 0 once the last chunk is written, while
    // lists may still be under way, waiting to be resent or not yet acknowledged.
    auto finished = [&] {
        return link.idle() && sender.getPendingCount() == 0 && sender.getListsToResend() == 0 &&
               sender.getListsInFlight() == 0;
    };
    // At least one tick is made, and at most 5000, so a stalled transfer ends in a failed check
    // and not in a hang.
    for (; now < 5000 && !(now > 0 && finished()); ++now) link.tick(now, [] {});
    EXPECT_TRUE(finished());
    // Without a lost packet the test would pass without having tried the resending.
    EXPECT_GT(link.lost(), 0u);
    EXPECT_EQ(sender.getErrorState(), 0);
    EXPECT_EQ(receiver.getErrorState(), 0);
    const std::vector<Completed> done = completed();
    // Four files and four blocks, queued in turn, so event 2 * i is a file and 2 * i + 1 the block
    // queued after it.
    ASSERT_EQ(done.size(), 8u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(done[2 * i]->m_name, ("downloads/" + files[i]).c_str());
        EXPECT_EQ(m_dir.read("downloads/" + files[i]), pattern(700 + 911 * i, i));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(done[2 * i + 1]->m_data), done[2 * i + 1]->m_size),
                  pattern(50 + i, 100 + i));
    }
}

}  // namespace
}  // namespace downloadmanagertest
