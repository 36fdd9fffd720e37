#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"

// Votes and kicks on the running server on the sample level, as its clients and its administrator see them.
namespace votesandkickstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

class VotesAndKicksTest : public vdtest::HostedServerTest {
protected:
    void start() {
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_EQ(ask("admin.votingTime"), "60") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    }
    // A client that joined under the name; its connection id, -1 when it did not.
    int32_t join(vdtest::GameTestClient& client, const std::string& name) {
        if (!client.open(gamePort) || client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted) return -1;
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        Events received;
        return client.join(request, received) ? client.transport().connectionId() : -1;
    }
    // The reason and the text the client was disconnected with; reason 0 when it was not in time.
    static std::pair<uint32_t, std::string> dropOf(vdtest::GameTestClient& client) {
        client.runUntil([&] { return client.transport().countOfType(vdtest::NetTestClient::c_disconnect) > 0; }, 10s);
        const auto disconnect = client.transport().waitForType(vdtest::NetTestClient::c_disconnect, 1s);
        if (!disconnect || disconnect->bytes.size() < 12) return {0, std::string()};
        const auto* text = reinterpret_cast<const char*>(disconnect->bytes.data() + 12);
        return {disconnect->u32(8), std::string(text, strnlen(text, disconnect->bytes.size() - 12))};
    }
    static std::string joined(const vdtest::rcon::Lines& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "|";
        return text;
    }
    static bool holds(const vdtest::rcon::Lines& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

// One client asks for a kick vote against the other as a real client does; with two players one vote is the
// majority, so the vote passes, the target is announced and dropped as kicked, and its host is refused for the
// rest of the round.
TEST_F(VotesAndKicksTest, AKickVotePassesAndTheTargetIsDropped) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The administrator follows the server's messages.
    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(consolePort, "admin", "s3cret", 30s), vdtest::RemoteConsoleTestClient::Login::Accepted);
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.enableConsoleInfoServer"}, response, 10s));

    vdtest::GameTestClient voter, target;
    const auto both = [&] {
        voter.sendPacket(), voter.poll();
        target.sendPacket(), target.poll();
    };
    voter.setPump(both);
    target.setPump(both);
    const int32_t targetId = join(target, "target");
    ASSERT_GE(targetId, 0) << server.err();
    ASSERT_GE(join(voter, "voter"), 0) << server.err();
    // At once: the test client cannot hold the level's ghosts, and once they arrive it only listens.
    kesk::vd::VoteEvent request;
    request.m_kind = 1;
    request.m_target = static_cast<uint8_t>(targetId);
    ASSERT_TRUE(sendGameEvent(voter.connection().getGameEventManager(), request));
    ASSERT_TRUE(voter.sendPacket());
    std::vector<kesk::vd::VoteEvent> votes;
    voter.runUntil(
        [&] {
            Events events;
            voter.takeEvents(events);
            for (const auto& e : events)
                if (e->getType() == kesk::vd::GEVote) votes.push_back(static_cast<const kesk::vd::VoteEvent&>(*e));
            return votes.size() >= 2;
        },
        10s);
    ASSERT_EQ(votes.size(), 2u) << server.err();
    EXPECT_EQ(votes[0].m_state, 0u) << "started";
    EXPECT_EQ(votes[0].m_target, targetId);
    EXPECT_EQ(votes[0].m_yesCount, 1);
    EXPECT_EQ(votes[0].m_needed, 1);
    EXPECT_FLOAT_EQ(votes[0].m_votingTime, 60.0f);
    EXPECT_EQ(votes[1].m_state, 2u) << "passed";
    EXPECT_EQ(votes[1].m_kind, 1u);

    EXPECT_EQ(dropOf(target), std::make_pair(21u, std::string())) << server.err();
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.votingTime"}, response, 10s));
    EXPECT_TRUE(holds(response, "Msg : Player target was kicked from the server.")) << joined(response);
    EXPECT_NE(ask("admin.listBannedAddresses").find("(host 127.0.0.1) Round"), std::string::npos);

    vdtest::GameTestClient late;
    ASSERT_TRUE(late.open(gamePort));
    EXPECT_EQ(late.connect({}), vdtest::NetTestClient::ConnectOutcome::Refused);
    EXPECT_EQ(late.transport().refusalReason(), 22u);
}

// The administrator kicks a client over the remote console; a map change by index alone is refused by the
// console, whose "admin.changeMap" takes a level, its mode and its mod.
TEST_F(VotesAndKicksTest, TheAdministratorKicksOverTheRemoteConsole) {
    ASSERT_NO_FATAL_FAILURE(start());
    vdtest::GameTestClient client;
    const int32_t id = join(client, "player");
    ASSERT_GE(id, 0) << server.err();
    EXPECT_EQ(ask("admin.changeMap 2"), "Too few arguments, the min no of arguments is 3!");
    ask("admin.kickPlayer " + std::to_string(id));
    EXPECT_EQ(dropOf(client).first, 21u) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The start runs the ban list and, once it has changed the list, saves it in the list's own form: a ban for the
// round holds for this round only and a refused line adds nothing, so neither stays in the file.
TEST_F(VotesAndKicksTest, TheStartRewritesTheBanListItRanInTheListsForm) {
    const std::string banList = "mods/vd2740/settings/banlist.con";
    install.write(banList,
                  "admin.addAddressToBanList 1.2.3.4 round\n"
                  "admin.addAddressToBanList 5.6.7.8\n"
                  "admin.addKeyToBanList ABC -5\n");
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string listed = ask("admin.listBannedAddresses");
    EXPECT_NE(listed.find("1.2.3.4"), std::string::npos) << listed;
    EXPECT_EQ(install.read(banList), "admin.addAddressToBanList 5.6.7.8 Perm\n");
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace votesandkickstest
