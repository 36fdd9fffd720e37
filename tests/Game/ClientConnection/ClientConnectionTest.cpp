/*
 * Exercises connections in memory, without a network. A test lets one connection write a packet,
 * loads the bytes of its send stream into another and has that one read them, or settles the
 * packet's fate through processAck. Scripted managers in the two slots after the built-in four
 * show budgets, errors and delivery notices. The tests cover the manager mask, the order and size
 * limits of the parts, the ping estimate and the ghost slot. The last one goes through the game
 * test client and checks which failure it remembers.
 */
#include "Game/ClientConnection/ClientConnection.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "Game/ClientConnection/GhostManagerSlot.h"
#include "Game/ClientConnection/IClientEventHandler.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/Downloads/DownloadManager.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/PlayerActions/PlayerActionManager.h"
#include "support/GameTestClient.h"

namespace clientconnectiontest {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;

// A manager that writes a fixed number of bytes, or fails, and records what it is told.
class ScriptedManager final : public StreamManagerBase {
public:
    // A failWith of 0 means that the manager does not fail; any other value becomes its error
    // state on each write.
    explicit ScriptedManager(uint32_t bytes, int32_t failWith = 0) : m_bytes(bytes), m_failWith(failWith) {}
    bool readPacket(BitStream&) override { return true; }
    void packetNotify(const PacketRecord& record, bool delivered) override {
        m_notified.push_back({record.m_packetNumber, delivered});
    }
    int32_t writePacket(BitStream& stream, PacketRecord&, uint32_t budget) override {
        // Recorded before the failure check, so an empty list proves that the manager was never
        // asked to write. The budget is noted but not obeyed.
        m_budgets.push_back(budget);
        if (m_failWith) {
            // The error state is what signals the failure. A returned 0 alone just means that
            // nothing was written, as with a manager scripted for zero bytes.
            setErrorState(m_failWith);
            return 0;
        }
        const uint32_t before = stream.getSizeInBytes();
        for (uint32_t i = 0; i < m_bytes; ++i) stream.writeBits(0xA5, 8);
        // Measured on the stream instead of returning m_bytes, because the part need not begin on
        // a byte boundary.
        return int32_t(stream.getSizeInBytes() - before);
    }

    struct Notice {
        uint32_t packet;
        bool delivered;
    };
    std::vector<Notice> m_notified;
    std::vector<uint32_t> m_budgets;

private:
    uint32_t m_bytes;
    int32_t m_failWith;
};

class ClientConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { vdtest::ensureGameEventSystem(); }

    // Sends one packet and hands it to `peer` as the game server would.
    static void transfer(ClientConnection& from, ClientConnection& peer) {
        // A fatal failure here leaves only this helper, and the calling test goes on. The send
        // stream keeps the packet afterwards, so callers can still look at its bytes.
        ASSERT_TRUE(from.sendPacket());
        BitStream& s = from.getSendStream();
        ASSERT_TRUE(peer.loadReceivedPayload(s.getBuffer(), s.getSizeInBytes()));
        ASSERT_TRUE(peer.readPacket(nullptr));
    }
};

TEST_F(ClientConnectionTest, RegistersItsFourManagersAndAtMostSix) {
    ClientConnection c;
    ASSERT_EQ(c.getStreamManagerCount(), 4u);
    EXPECT_EQ(c.getStreamManager(0), static_cast<IStreamManager*>(&c.getPlayerActionManager()));
    EXPECT_EQ(c.getStreamManager(1), static_cast<IStreamManager*>(&c.getGameEventManager()));
    EXPECT_EQ(c.getStreamManager(2), static_cast<IStreamManager*>(&c.getGhostManager()));
    EXPECT_EQ(c.getStreamManager(3), static_cast<IStreamManager*>(&c.getDownloadManager()));
    // The index is the slot, and the slot is also the manager's bit in the packet mask: the game
    // event manager in slot 1 shows up as 0x02.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(c.getStreamManager(i)->getIndex(), i);
    EXPECT_EQ(c.getStreamManager(-1), nullptr);
    EXPECT_EQ(c.getStreamManager(4), nullptr);
    EXPECT_EQ(c.getConnectionType(), CTConnecting);
    EXPECT_EQ(c.getUpdateRate(), 20);
    EXPECT_EQ(c.getPacketSizeLimit(), 1400);
    EXPECT_FALSE(c.getGameServerFlag(0));
    EXPECT_TRUE(c.getGameServerFlag(2));

    ScriptedManager extra1(0), extra2(0), extra3(0);
    vdtest::WarningAndErrorCapture log;
    // A null manager is ignored: it takes no slot, since the two extras below bring the count from
    // 4 to exactly 6, and it logs nothing, since the single error counted later is that of the
    // refused seventh.
    c.addStreamManager(nullptr);
    c.addStreamManager(&extra1);
    c.addStreamManager(&extra2);
    EXPECT_EQ(c.getStreamManagerCount(), 6u);
    EXPECT_EQ(extra2.getIndex(), 5);
    c.addStreamManager(&extra3);
    EXPECT_EQ(c.getStreamManagerCount(), 6u);
    // The refused manager keeps the index -1 and was not taken into the list.
    EXPECT_EQ(extra3.getIndex(), -1);
    ASSERT_EQ(log.count(kesk::orn2::c_DTError), 1u);
    EXPECT_EQ(log.entries()[0].text, "Too many streamManagers");

    // Setting the id passes it on to built-in and added managers alike.
    c.setConnectionId(17);
    EXPECT_EQ(c.getPlayerActionManager().getConnectionId(), 17);
    EXPECT_EQ(c.getDownloadManager().getConnectionId(), 17);
    EXPECT_EQ(extra2.getConnectionId(), 17);
}

TEST_F(ClientConnectionTest, ChallengeIsCopiedOrNineLowercaseLetters) {
    ClientConnection c;
    // With null the connection makes its own challenge: nine letters and a closing zero, ten bytes
    // in all.
    const uint8_t* made = c.setChallenge(nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::islower(made[i])) << i;
    EXPECT_EQ(made[9], 0);
    const uint8_t given[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The returned pointer is the stored challenge itself, so it can begin a range that ends at
    // getChallenge() + 10. Ten bytes are copied as they are, and the last one need not be zero.
    EXPECT_EQ(std::vector<uint8_t>(c.setChallenge(given), c.getChallenge() + 10), std::vector<uint8_t>(given, given + 10));
}

TEST_F(ClientConnectionTest, EmptyPacketIsNeitherSentNorCounted) {
    ClientConnection c;
    // Sending succeeds although no manager had anything to write. The caller recognizes this by
    // the empty stream, and no acknowledgement will be due for it.
    ASSERT_TRUE(c.sendPacket());
    EXPECT_EQ(c.getSendStream().getSizeInBytes(), 0u);
    EXPECT_EQ(c.getSentPacketNumber(), 0u);
    EXPECT_EQ(c.getPacketsInFlight(), 0u);
    EXPECT_FALSE(c.processAck(true)) << "nothing in flight";
}

TEST_F(ClientConnectionTest, PacketCarriesTheMaskOfTheManagersThatWrote) {
    ClientConnection server, client;
    ASSERT_TRUE(server.getGameEventManager().sendDestroyObject(77));
    transfer(server, client);
    const BitStream& s = server.getSendStream();
    // The low six bits hold one bit per manager slot, so 0x02 is slot 1. The upper two bits
    // already belong to the first part and are masked away.
    EXPECT_EQ(s.getBuffer()[0] & 0x3F, 0x02) << "only the game event manager wrote";
    EXPECT_EQ(server.getSentPacketNumber(), 1u);
    EXPECT_EQ(server.getPacketsInFlight(), 1u);
    EXPECT_EQ(client.getReceivedPacketCount(), 1u);
    EXPECT_EQ(client.getLastReceivedHeader().m_managerMask, 0x02);
    EXPECT_GT(server.getStatistics(1).m_last, 0);
    // After a single packet the total has to equal the last size; a difference would mean that the
    // part was counted twice or not at all.
    EXPECT_EQ(server.getStatistics(1).m_total, server.getStatistics(1).m_last);
    // Popping hands the event over to the caller, who has to delete it.
    std::unique_ptr<GameEvent> got(client.getGameEventManager().popReceivedEvent());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getType(), GEDestroyObject);

    // Sent blocked: the refused packet stays as it is.
    const std::vector<uint8_t> before(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
    ASSERT_TRUE(server.getGameEventManager().sendDestroyObject(78));
    server.setSendBlocked(true);
    // A blocked send still returns true, but the stream keeps the bytes of the previous packet and
    // the packet number stays at 1. The return value alone does not tell that something went out.
    ASSERT_TRUE(server.sendPacket());
    EXPECT_EQ(std::vector<uint8_t>(s.getBuffer(), s.getBuffer() + s.getSizeInBytes()), before);
    EXPECT_EQ(server.getSentPacketNumber(), 1u);

    // A payload too short for the mask.
    EXPECT_TRUE(client.loadReceivedPayload("", 0));
    EXPECT_FALSE(client.readPacketHeader());
    // The short payload is refused without raising the stream's error flag, and the received count
    // stays at the one packet read before.
    EXPECT_FALSE(client.getReceiveStream().m_errorFlag);
    EXPECT_EQ(client.getReceivedPacketCount(), 1u);
}

TEST_F(ClientConnectionTest, ReadPacketHandsTheNamedPartsToTheirManagers) {
    // Records what it is handed, with the connection each event came from.
    struct Recorder final : IClientEventHandler {
        bool handleClientEvent(int32_t connectionId, GameEvent* event) override {
            seen.push_back({connectionId, event->getType()});
            return true;
        }
        std::vector<std::pair<int32_t, GameEventType>> seen;
    };
    struct Case {
        const char* name;
        uint8_t mask;
        bool ok;
        size_t events;
    };
    // The payload is the game event part of one destroy-object event; the cases change only its mask.
    const Case cases[] = {
        {"the game event part", 0x02, true, 1},
        {"no part at all", 0x00, true, 0},
        // The ghost part after the events fails; the events read before it are still handed on.
        {"a part refused after the events", 0x06, false, 1},
        {"a manager the connection lacks", 0x22, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair for each case, so that counts, queues and headers do not carry over from
        // the one before.
        ClientConnection sender, receiver;
        receiver.setConnectionId(9);
        ASSERT_TRUE(sender.getGameEventManager().sendDestroyObject(5));
        ASSERT_TRUE(sender.sendPacket());
        const BitStream& s = sender.getSendStream();
        std::vector<uint8_t> payload(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
        // Replaces the six mask bits and keeps the upper two, which are the first bits of the
        // event part. Clearing them as well would damage the event. Mask 0x06 adds slot 2, the
        // ghosts; 0x22 adds slot 5, which is empty here.
        payload[0] = uint8_t((payload[0] & ~0x3F) | c.mask);

        vdtest::WarningAndErrorCapture log;
        Recorder recorder;
        ASSERT_TRUE(receiver.loadReceivedPayload(payload.data(), uint32_t(payload.size())));
        EXPECT_EQ(receiver.readPacket(&recorder), c.ok);
        // The header is kept even when the packet is refused, so the mask can be examined after a
        // failure.
        EXPECT_EQ(receiver.getLastReceivedHeader().m_managerMask, c.mask);
        // The two refused cases differ: a missing manager is noticed before any part is read, so
        // no event comes out, while a part that fails midway does not take back the event read
        // before it.
        ASSERT_EQ(recorder.seen.size(), c.events);
        for (const auto& [id, type] : recorder.seen) {
            EXPECT_EQ(id, 9);
            EXPECT_EQ(type, GEDestroyObject);
        }
        // With a handler the event goes there instead of into the queue. When readPacket gets
        // null, as in transfer(), the event waits to be popped.
        EXPECT_EQ(receiver.getGameEventManager().popReceivedEvent(), nullptr) << "handed on, not kept";
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    }
}

// While uploads are not accepted, the download part, the last of a packet, is left unread; the parts before it
// are read as ever.
TEST_F(ClientConnectionTest, ADownloadPartIsLeftUnreadWhileUploadsAreRefused) {
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        ClientConnection sender, receiver;
        receiver.setUploadsAccepted(accepted);
        const char block[] = "uploaded";
        ASSERT_TRUE(sender.getGameEventManager().sendDestroyObject(5));
        // sizeof includes the closing zero, so nine bytes are queued.
        ASSERT_TRUE(sender.getDownloadManager().queueData(block, sizeof block));
        ASSERT_TRUE(sender.sendPacket());
        const BitStream& s = sender.getSendStream();
        // 0x02 for the events in slot 1 plus 0x08 for the downloads in slot 3 gives 0x0A.
        EXPECT_EQ(s.getBuffer()[0] & 0x3F, 0x0A) << "events and a download";
        ASSERT_TRUE(receiver.loadReceivedPayload(s.getBuffer(), s.getSizeInBytes()));
        // Leaving the download unread does not count as a failure: the packet is accepted either
        // way, and just the completed count below differs.
        EXPECT_TRUE(receiver.readPacket(nullptr));
        EXPECT_EQ(receiver.getGameEventManager().getReceivedCount(), 1u);
        EXPECT_EQ(receiver.getDownloadManager().getCompletedCount(), accepted ? 1u : 0u);
    }
}

TEST_F(ClientConnectionTest, ManagersWriteInOrderWithinTheLimits) {
    ClientConnection c;
    vdtest::TestPlayer player;
    c.setPlayer(&player);
    PlayerAction a;
    a.m_tick = 5;
    c.getPlayerActionManager().pushAction(a);
    // Far more events than one packet may hold, so the event part runs into its own limit of 250
    // bytes and not out of events.
    for (uint16_t i = 0; i < 300; ++i) ASSERT_TRUE(c.getGameEventManager().sendDestroyObject(i));
    std::string big(5000, 'z');
    ASSERT_TRUE(c.getDownloadManager().queueData(big.data(), uint32_t(big.size())));
    ScriptedManager extra(0);
    c.addStreamManager(&extra);

    ASSERT_TRUE(c.sendPacket());
    // The packet stays within 1024 bytes although the connection's size limit starts at 1400, so
    // the lower of the two bounds holds.
    EXPECT_LE(c.getSendStream().getSizeInBytes(), 1024u);
    EXPECT_GT(c.getSendStream().getSizeInBytes(), 1000u) << "the downloads take what the others leave";
    // Slots 0, 1 and 3 wrote: 0x01 + 0x02 + 0x08 = 0x0B. The ghost slot and the extra manager had
    // nothing to add, so their bits stay clear.
    EXPECT_EQ(c.getSendStream().getBuffer()[0] & 0x3F, 0x0B);
    EXPECT_LE(c.getStatistics(1).m_last, 250);
    EXPECT_GT(c.getStatistics(0).m_last, 0);
    // The downloads used up the rest, yet the manager behind them is still asked, with a budget of
    // 0. A manager has to cope with that.
    EXPECT_EQ(extra.m_budgets, std::vector<uint32_t>{0});

    // A smaller limit of a connection type holds as well.
    c.setPacketSizeLimit(int32_t(connectionTypeTable[CTModem28Kbps].packetSizeLimit()));
    ASSERT_TRUE(c.sendPacket());
    EXPECT_LE(c.getSendStream().getSizeInBytes(), 260u);
    // Events are still waiting after the first packet. With at most 260 bytes in total and up to
    // 250 of them for events, no room remains for the downloads.
    EXPECT_GT(c.getStatistics(1).m_last, 0);
    EXPECT_EQ(c.getStatistics(3).m_last, 0) << "actions and events come first and leave nothing";
}

TEST_F(ClientConnectionTest, FateReachesOnlyTheManagersThatWroteInSendingOrder) {
    ClientConnection c;
    ScriptedManager writes(3), silent(0);
    c.addStreamManager(&writes);
    c.addStreamManager(&silent);
    // Three packets, numbered from 0, are now in flight and await their fate.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.sendPacket());
    ASSERT_EQ(c.getPacketsInFlight(), 3u);
    // Each call settles the oldest packet still in flight: packet 0 arrived, 1 was lost, 2
    // arrived. The fourth call finds none left and returns false.
    EXPECT_TRUE(c.processAck(true));
    EXPECT_TRUE(c.processAck(false));
    EXPECT_TRUE(c.processAck(true));
    EXPECT_FALSE(c.processAck(true));
    ASSERT_EQ(writes.m_notified.size(), 3u);
    EXPECT_EQ(writes.m_notified[0].packet, 0u);
    EXPECT_FALSE(writes.m_notified[1].delivered);
    EXPECT_EQ(writes.m_notified[2].packet, 2u);
    // The silent manager wrote nothing into these packets, so it hears neither of the deliveries
    // nor of the loss.
    EXPECT_TRUE(silent.m_notified.empty());
    // Three bytes after the six mask bits grow the stream by four.
    EXPECT_EQ(c.getStatistics(4).m_last, 4);
    // Three packets of four bytes each; a lost packet counts too, because the total is about what
    // was sent.
    EXPECT_EQ(c.getStatistics(4).m_total, 12);
    c.clearStatistics();
    EXPECT_EQ(c.getStatistics(4).m_total, 0);
}

TEST_F(ClientConnectionTest, ManagerErrorAbandonsThePacket) {
    ClientConnection c;
    // The failing manager takes slot 4 and the other slot 5, so the error comes up before the
    // second one has its turn.
    ScriptedManager failing(0, c_SMSendError), later(2);
    c.addStreamManager(&failing);
    c.addStreamManager(&later);
    EXPECT_FALSE(c.sendPacket());
    EXPECT_TRUE(later.m_budgets.empty()) << "later managers do not write";
    // The abandoned packet leaves no record behind, so a later acknowledgement cannot be matched
    // to it.
    EXPECT_EQ(c.getPacketsInFlight(), 0u);
}

TEST_F(ClientConnectionTest, PingFollowsTheRoundTripEveryThirtyTwoDeliveries) {
    ClientConnection c;
    vdtest::TestPlayer player;
    // Only a remote player has its ping updated by the connection; the end of the test shows the
    // local case.
    player.setRemote(true);
    c.setPlayer(&player);
    ScriptedManager writes(1);
    c.addStreamManager(&writes);
    // Each round: 32 delivered packets with one round trip, plus lost ones that add no sample.
    auto round = [&](int32_t milliseconds, int lost) {
        c.setTransportRoundTripTime(milliseconds);
        for (int i = 0; i < 32 + lost; ++i) ASSERT_TRUE(c.sendPacket());
        // Fates are settled oldest first, so the lost packets are the first ones sent. In the
        // first round 37 go out, 5 are lost and 31 delivered, which leaves one; that 32nd delivery
        // completes the measurement.
        for (int i = 0; i < lost; ++i) ASSERT_TRUE(c.processAck(false));
        for (int i = 0; i < 31; ++i) ASSERT_TRUE(c.processAck(true));
        EXPECT_EQ(c.getPacketsInFlight(), 1u);
        ASSERT_TRUE(c.processAck(true));
    };
    round(100, 5);
    // Half of 0.1 s, as if averaged with a starting estimate of 0, gives 0.05 s and a ping of 50
    // ms. The expected value is built from 0.1f because the float differs from the double 0.1 by
    // more than this comparison allows.
    EXPECT_DOUBLE_EQ(c.getRoundTripEstimate(), double(0.1f) / 2);
    EXPECT_EQ(player.getPing(), 50);
    round(1500, 0);  // every sample at the ceiling: the estimate stays, the ping is refreshed
    EXPECT_DOUBLE_EQ(c.getRoundTripEstimate(), double(0.1f) / 2);
    // The ping already was 50, so it is set to -1 to show that the round really writes it again.
    player.setPing(-1);
    round(1500, 0);
    EXPECT_EQ(player.getPing(), 50);
    // Averaging the old estimate with 1.4 s twice gives 0.725 and then 1.0625 s. That is above the
    // cap, so the ping stops at 1023 while the estimate itself goes on beyond it.
    round(1400, 0);
    round(1400, 0);
    EXPECT_GT(c.getRoundTripEstimate(), 1.023);
    EXPECT_EQ(player.getPing(), 1023) << "capped";

    // A local player keeps its ping.
    player.setRemote(false);
    player.setPing(7);
    round(20, 0);
    EXPECT_EQ(player.getPing(), 7);
}

TEST_F(ClientConnectionTest, GhostSlotUsesTheInstalledMakerOrRefusesGhostParts) {
    {
        ClientConnection c;
        EXPECT_NE(dynamic_cast<NoGhostManager*>(&c.getGhostManager()), nullptr);
        vdtest::WarningAndErrorCapture log;
        BitStream in(16);
        EXPECT_FALSE(c.getGhostManager().readPacket(in));
        // The refusal is kept as a receive error as well as returned, so it can still be read from
        // the manager afterwards.
        EXPECT_EQ(c.getGhostManager().getErrorState(), c_SMReceiveError);
    }
    // A static local can be used by the lambda without a capture.
    static int made = 0;
    setGhostManagerMaker([]() -> GhostManagerBase* {
        ++made;
        return new NoGhostManager;
    });
    { ClientConnection c; }
    // The maker applies to connections made later anywhere in the process, so it is taken out
    // again before other tests build theirs.
    setGhostManagerMaker(nullptr);
    EXPECT_EQ(made, 1);
}

// A client that stops reading keeps why: the part that failed, where the packet stopped, and what it knows of the id
// its ghost part named; a later failure does not hide the first.
TEST_F(ClientConnectionTest, TheTestClientKeepsTheReasonOfItsFirstFailedRead) {
    // The ghost part's header naming a control object, then its entry for an id the client holds nothing of.
    const auto controlOf = [](uint16_t networkId) {
        BitStream s(64);
        s.writeBits(0x04, ClientConnection::c_maskBits);  // the ghost part alone
        s.writeBits(300, 32);                             // tick
        s.writeBits(0, 8);                                // no entries
        s.writeBool(true);                                // a control object
        s.writeBits(0, GhostManager::c_controlSizeBits);
        s.writeSignedInt(1, 32);
        s.writeBool(false);
        s.writeBits(0, 2);
        s.writeRawVec3({1.0f, 2.0f, 3.0f});
        s.writeBits(networkId, 16);
        // The bytes are copied out because the stream ends with the lambda.
        return std::vector<uint8_t>(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        std::vector<std::string> reason;
        // The error text expected in the log, or null when the case does not check the log.
        const char* logged;
    };
    // The reason gives the mask in decimal: 0x20 is 32 and 0x04 is 4. With 32 no manager has
    // failed, since the mask itself names an empty slot, so no part is listed as being in error.
    const Case cases[] = {
        {"a manager the client lacks", {0x20, 0x00}, {"parts mask 32", "parts in error: none"}, nullptr},
        {"a ghost part cut short", {0x04}, {"parts mask 4", "parts in error: ghosts"}, nullptr},
        {"a control object the client does not hold", controlOf(900),
         {"parts mask 4", "parts in error: ghosts"}, "Control object not found!!! id 900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vdtest::WarningAndErrorCapture log;
        vdtest::GameTestClient client;
        EXPECT_TRUE(client.readFailure().empty());
        // Put straight into the transport's queue of received payloads, so the next poll reads it
        // as if it had arrived.
        client.transport().payloads().push_back(c.payload);
        EXPECT_FALSE(client.poll());
        const std::string first = client.readFailure();
        for (const std::string& piece : c.reason) EXPECT_NE(first.find(piece), std::string::npos) << first;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        // This holds in the control object case too: being named by a failed packet does not count
        // as having been told of the id.
        EXPECT_EQ(client.describeId(900), "id 900 never told, not held");
        // Names all six slots, of which the client lacks some, so this packet fails as well. Its
        // own reason would show the mask 63; the unchanged text proves that the first reason was
        // kept.
        client.transport().payloads().push_back({0x3F});
        EXPECT_FALSE(client.poll());
        EXPECT_EQ(client.readFailure(), first);
    }
}

}  // namespace
}  // namespace clientconnectiontest
