#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/ChatLines.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// Players leaving the running server on the sample level, as the others and the event log see it: a client that
// disconnects and one the administrator kicks each leave what they control before they go, and a kick vote
// against a player who leaves ends with it.
namespace leavingtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

class LeavingTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        addSettings("game.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    }
    void start() {
        // On a terminal, whose "quit" ends it.
        ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
        awaitListing();
    }
    // The client's connection id once it joined under the name; -1 when it did not.
    int32_t join(vdtest::GameTestClient& client, const std::string& name, Events& received) {
        return ListedServerTest::join(client, name, 1, received);
    }
    // What a client heard of players leaving, in order: exits, removed objects, removed players and the lines to
    // all, as "exit <flag> <player>", "destroy object", "destroy <player>" and "say <text>".
    static std::vector<std::string> leaving(const Events& received) {
        std::vector<std::string> heard;
        for (const auto& event : received) {
            if (event->getType() == kesk::vd::GEExitVehicle) {
                const auto& exit = static_cast<const kesk::vd::ExitVehicleEvent&>(*event);
                heard.push_back("exit " + std::to_string(int(exit.m_flag)) + " " + std::to_string(exit.m_playerId));
            } else if (event->getType() == kesk::vd::GEDestroyObject) {
                heard.push_back("destroy object");
            } else if (event->getType() == kesk::vd::GEDestroyPlayer) {
                const auto& gone = static_cast<const kesk::vd::DestroyPlayerEvent&>(*event);
                heard.push_back("destroy " + std::to_string(gone.m_playerId));
            }
        }
        for (const vdtest::HeardLine& line : vdtest::chatLinesOf(received)) heard.push_back("say " + line.text);
        return heard;
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& each : lines)
            if (each == line) return true;
        return false;
    }
};

// A client that disconnects is taken out of its spectator camera before the camera and the player go, and so is
// one the administrator kicks; the kick vote running against the first ends as it leaves, without the notice of a
// target not found. The event log has each leave between the disconnect and the removal.
TEST_F(LeavingTest, PlayersWhoLeaveLeaveTheirCameraFirstAndTheVoteAgainstThemEnds) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Two players of two: the vote needs both, so one vote keeps it running.
    ask("admin.voteKickPlayerMajority 1");

    vdtest::GameTestClient leaver, stayer;
    Events leaverHeard, stayerHeard;
    const int32_t leaverId = join(leaver, "Leaver", leaverHeard);
    ASSERT_GE(leaverId, 0) << server.out();
    stayer.setPump([&] { leaver.sendPacket(), leaver.poll(), leaver.takeEvents(leaverHeard); });
    ASSERT_GE(join(stayer, "Stayer", stayerHeard), 0) << server.out();
    // At once: the test client reads no ghosts, and once they arrive it only listens.
    kesk::vd::VoteEvent request;
    request.m_kind = 1;
    request.m_target = static_cast<uint8_t>(leaverId);
    ASSERT_TRUE(sendGameEvent(stayer.connection().getGameEventManager(), request));
    ASSERT_TRUE(stayer.sendPacket());
    std::vector<kesk::vd::VoteEvent> votes;
    ASSERT_TRUE(stayer.runUntil(
        [&] {
            stayer.takeEvents(stayerHeard);
            votes.clear();
            for (const auto& e : stayerHeard)
                if (e->getType() == kesk::vd::GEVote) votes.push_back(static_cast<const kesk::vd::VoteEvent&>(*e));
            return !votes.empty();
        },
        10s))
        << server.out();
    EXPECT_EQ(votes.front().m_state, 0u) << "started";
    EXPECT_EQ(votes.front().m_needed, 2);
    stayer.setPump({});

    stayerHeard.clear();
    leaver.transport().sendDisconnect(0);
    const std::string gone = "destroy " + std::to_string(leaverId);
    ASSERT_TRUE(stayer.runUntil(
        [&] {
            stayer.takeEvents(stayerHeard);
            return contains(leaving(stayerHeard), gone);
        },
        15s))
        << server.out();
    // A notice to all after the leave: any notice of the vote's end would have come before it.
    ask("admin.serverMessage \"after the leave\"");
    ASSERT_TRUE(stayer.runUntil(
        [&] {
            stayer.takeEvents(stayerHeard);
            return contains(leaving(stayerHeard), "say after the leave");
        },
        15s))
        << server.out();
    EXPECT_EQ(leaving(stayerHeard), (std::vector<std::string>{"exit 0 " + std::to_string(leaverId), "destroy object",
                                                              gone, "say after the leave"}));
    for (const auto& e : stayerHeard)
        EXPECT_NE(e->getType(), kesk::vd::GEVote) << "the vote ended silently";

    vdtest::GameTestClient kicked;
    Events kickedHeard;
    stayer.setPump([&] { kicked.sendPacket(), kicked.poll(), kicked.takeEvents(kickedHeard); });
    kicked.setPump([&] { stayer.sendPacket(), stayer.poll(), stayer.takeEvents(stayerHeard); });
    const int32_t kickedId = join(kicked, "Kicked", kickedHeard);
    ASSERT_GE(kickedId, 0) << server.out();
    stayerHeard.clear();
    ask("admin.kickPlayer " + std::to_string(kickedId));
    const std::string kickedGone = "destroy " + std::to_string(kickedId);
    const std::string kickNotice = "say Player Kicked was kicked from the server.\n";
    ASSERT_TRUE(kicked.runUntil(
        [&] {
            const std::vector<std::string> heard = leaving(stayerHeard);
            return contains(heard, kickedGone) && contains(heard, kickNotice);
        },
        15s))
        << server.out();
    EXPECT_EQ(leaving(stayerHeard),
              (std::vector<std::string>{"exit 0 " + std::to_string(kickedId), "destroy object", kickedGone,
                                        kickNotice}));

    stayer.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(30s)) << server.out();

    const fs::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    const std::string text = vdtest::fileBytes(log);
    const auto player = [](int32_t id) {
        return "<vd:param type=\"int\" name=\"player_id\">" + std::to_string(id) + "</vd:param>";
    };
    const std::string camera = "<vd:param type=\"string\" name=\"vehicle\">MultiPlayerFreeCamera</vd:param>";
    const std::string real = "<vd:param type=\"int\" name=\"is_fake\">0</vd:param>";
    const std::vector<std::string> inOrder = {
        "<vd:event name=\"disconnectPlayer\"", player(leaverId),
        "<vd:event name=\"exitVehicle\"", player(leaverId), camera, real,
        "<vd:event name=\"destroyPlayer\"", player(leaverId),
        "<vd:event name=\"exitVehicle\"", player(kickedId), camera, real,
        "<vd:event name=\"destroyPlayer\"", player(kickedId),
    };
    size_t at = 0;
    for (const std::string& piece : inOrder) {
        const size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << text;
        at = found + piece.size();
    }
}

}  // namespace
}  // namespace leavingtest
