/*
 * Runs the real server process and checks its XML event log from both ends: written through a
 * round played by two scripted clients, and closed when a fatal error stops the server. In the
 * round test the clients' chat, radio and team events go out over their connections, and the same
 * facts are then looked for on the terminal, in the LAN info answers and in the log. The clients
 * share one thread, so whichever of them is waiting must serve the other through its pump. Each
 * step waits until the other client has heard it, which fixes the order the log is later searched
 * in.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/ChatLines.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"
#include "support/UdpPeer.h"
#include "support/ZlibText.h"

// A short round on the sample level with the compressed event log on and two clients that join, talk, change team
// and leave, watched on the status screen and through the LAN listing.
namespace eventlogtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

using vdtest::fileBytes;

// The size test comes first because the subtraction is unsigned and would wrap round for a text
// shorter than the ending.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The value of a key in a "\key\value" answer; empty when it is missing.
std::string infoValue(const std::string& answer, const std::string& key) {
    // Backslashes on both sides make the whole key match, so "tickets1" is not found inside a
    // longer key.
    const std::string marker = "\\" + key + "\\";
    const size_t at = answer.find(marker);
    if (at == std::string::npos) return std::string();
    const size_t from = at + marker.size();
    // For the last value no backslash follows: find gives npos, the count becomes huge, and substr
    // cuts it to the rest of the answer.
    return answer.substr(from, answer.find('\\', from) - from);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class EventLogTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        // The test's numbers rest on these: a game time of 10 minutes gives the 600 seconds
        // checked as the upper bound, and two rounds let the server outlive the first one's end.
        addSettings("game.serverEventLogging 1\ngame.serverEventLogCompression 1\ngame.serverGameTime 10\n"
                    "game.serverNumReservedSlots 0\ngame.serverGameStartDelay 0\ngame.serverNumberOfRounds 2\n");
    }
    // Turns the base join's player id, negative on failure, into a yes or no. The identity given
    // here is what the log later shows as the player's keyhash.
    bool join(vdtest::GameTestClient& client, const std::string& name, uint8_t team, const std::string& identity,
              Events& received) {
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        request.identity = identity;
        return ListedServerTest::join(client, request, received) >= 0;
    }
    // Searches everything heard so far, so a line waited for must have a text not used earlier in
    // the test.
    static bool heardLine(const Events& received, const std::string& text) {
        for (const vdtest::HeardLine& line : vdtest::chatLinesOf(received))
            if (line.text == text) return true;
        return false;
    }
    static bool movedToTeam(const Events& received, int32_t playerId, uint8_t team) {
        for (const auto& e : received) {
            // The type is checked before the cast, as the list mixes events of all kinds and
            // static_cast checks nothing.
            if (e->getType() != kesk::vd::GESetTeam) continue;
            const auto& set = static_cast<const kesk::vd::SetTeamEvent&>(*e);
            if (set.m_playerId == playerId && set.m_team == team) return true;
        }
        return false;
    }
};

TEST_F(EventLogTest, ARoundOfTwoClientsIsLoggedWholeAndShownOnTheScreenAndTheListing) {
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    // Waits until the server answers on its LAN port, so the clients do not try to join while it
    // is still starting.
    ASSERT_FALSE(vdtest::askUdp(lanPort, "\\basic\\", 30s).empty()) << server.out();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();

    vdtest::GameTestClient able, baker;
    Events ableHeard, bakerHeard;
    ASSERT_TRUE(join(able, "Able", 1, "able0123456789abcdef", ableHeard)) << server.out();
    // Baker's join drives only Baker; without this pump Able would neither send nor read in the
    // meantime. What Able hears goes to its own list, apart from what Baker's join reads.
    baker.setPump([&] { able.sendPacket(), able.poll(), able.takeEvents(ableHeard); });
    ASSERT_TRUE(join(baker, "Baker", 2, "baker0123456789abcdef", bakerHeard)) << server.out();
    // Set only once Baker has joined. From here on, a wait on either client keeps both connections
    // served.
    able.setPump([&] { baker.sendPacket(), baker.poll(), baker.takeEvents(bakerHeard); });
    baker.setPump([&] { able.sendPacket(), able.poll(), able.takeEvents(ableHeard); });
    const int32_t ableId = able.transport().connectionId();
    const int32_t bakerId = baker.transport().connectionId();

    // A line to everyone, a team change, a radio call and a line to the team, each heard before the next.
    ASSERT_TRUE(able.connection().getChatQueue().add("hello <all> & you", 0, ableId));
    ASSERT_TRUE(able.runUntil([&] { return heardLine(bakerHeard, "hello <all> & you"); }, 15s)) << server.out();
    // Nobody has spawned, so the call reaches no ear; the team change that follows it is heard by all.
    kesk::vd::RadioMessageEvent radio;
    radio.m_message = 5;
    radio.m_broadcast = true;
    radio.m_playerId = uint8_t(ableId);
    ASSERT_TRUE(sendGameEvent(able.connection().getGameEventManager(), radio));
    // The request carries no player id of its own choosing; the wait below looks for the server's
    // event naming Able.
    kesk::vd::SetTeamEvent team;
    team.m_team = 2;
    ASSERT_TRUE(sendGameEvent(able.connection().getGameEventManager(), team));
    ASSERT_TRUE(able.runUntil([&] { return movedToTeam(bakerHeard, ableId, 2); }, 15s)) << server.out();
    // Able hears this team line because it moved to team 2, Baker's team, just before; the log
    // check expects it with team 2, while the line to everyone has team 0.
    ASSERT_TRUE(baker.connection().getChatQueue().add("team only", 1, bakerId));
    ASSERT_TRUE(baker.runUntil([&] { return heardLine(ableHeard, "team only"); }, 15s)) << server.out();

    // A resized terminal is drawn again whole, so the block's texts show as they stand now.
    ASSERT_TRUE(server.resizeTerminal(100, 31));
    // A zero timeout only looks at the output already there, so the waiting is done by runUntil,
    // which goes on serving both clients.
    EXPECT_TRUE(able.runUntil([&] { return server.waitForOutput("Players: 2/16(0)", 0ms); }, 15s)) << server.out();
    EXPECT_TRUE(able.runUntil([&] { return server.waitForOutput("Tickets: Axis 100, Allies 100", 0ms); }, 15s))
        << server.out();

    const std::string firstInfo = vdtest::askUdp(lanPort, "\\info\\", 10s);
    EXPECT_EQ(infoValue(firstInfo, "tickets1"), "100") << firstInfo;
    EXPECT_EQ(infoValue(firstInfo, "tickets2"), "100") << firstInfo;
    // A missing key gives an empty string, which atoi reads as 0, so the lower bound fails as well
    // when there was no usable answer.
    const int first = std::atoi(infoValue(firstInfo, "roundTimeRemain").c_str());
    EXPECT_GT(first, 500) << firstInfo;
    EXPECT_LE(first, 600) << firstInfo;
    int later = first;
    // Asks again until the clock has dropped by at least a second. An unanswered query reads as 0
    // and ends the wait too, but fails the second bound: with a first value of 590, only 576 to
    // 589 pass.
    able.runUntil([&] {
        later = std::atoi(infoValue(vdtest::askUdp(lanPort, "\\info\\", 10s), "roundTimeRemain").c_str());
        return later < first;
    }, 15s);
    EXPECT_LT(later, first);
    EXPECT_GT(later, first - 15);

    // While the server runs, the stream written so far is sound; once a round has closed it holds that round.
    const fs::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(endsWith(log.string(), ".zxml")) << log;
    EXPECT_TRUE(vdtest::inflateZlib(fileBytes(log)).sound);
    // A time limit already passed ends the round at once; the level has a round left, so the process goes on.
    EXPECT_NE(ask("admin.timeLimit 1"), "no login");
    std::string soFar;
    // The file is read and inflated afresh on each try, as the server is still appending to it;
    // the last text is kept outside for the failure message.
    EXPECT_TRUE(able.runUntil([&] {
        const vdtest::Inflated inflated = vdtest::inflateZlib(fileBytes(log));
        soFar = inflated.text;
        // The round the clients played in, closed with its statistics; an earlier one closed when they came.
        return inflated.sound && endsWith(soFar, "</vd:roundstats>\n</vd:round>\n") &&
               soFar.find("hello &lt;all&gt; &amp; you") != std::string::npos;
    }, 20s)) << soFar;
    EXPECT_TRUE(server.running());

    // Both clients leave after the round has closed and before the quit, which is why the
    // disconnect events are expected behind the round's closing tag.
    able.transport().sendDisconnect(0);
    baker.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(30s)) << server.out();

    const vdtest::Inflated whole = vdtest::inflateZlib(fileBytes(log));
    // With the server gone the stream must be complete, where during the run it only had to be
    // sound.
    ASSERT_TRUE(whole.whole);
    const std::string& text = whole.text;
    ASSERT_TRUE(endsWith(text, "</vd:log>\n")) << text;
    const fs::path plain = install.root() / "inflated.xml";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // xmllint opens the file.
    std::ofstream(plain, std::ios::binary) << text;
    const std::string lint = "xmllint --noout '" + plain.string() + "' 2>&1";
    const int status = std::system(lint.c_str());
    // system returns a wait status, so the exit code counts only after a normal exit. If the shell
    // cannot find xmllint it exits with a nonzero code, and the check fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

    const std::string able_ = "<vd:param type=\"int\" name=\"player_id\">" + std::to_string(ableId) + "</vd:param>";
    // Other text may stand between the pieces; only their order counts. The player id after the
    // first chat and after the radio call ties those entries to Able.
    const std::vector<std::string> inOrder = {
        "<vd:event name=\"createPlayer\"",
        "<vd:event name=\"playerKeyHash\"",
        "<vd:event name=\"chat\"",
        able_,
        "<vd:param type=\"int\" name=\"team\">0</vd:param>",
        "<vd:param type=\"string\" name=\"text\">hello &lt;all&gt; &amp; you</vd:param>",
        "<vd:event name=\"radioMessage\"",
        able_,
        "<vd:param type=\"int\" name=\"message\">5</vd:param>",
        "<vd:event name=\"setTeam\"",
        "<vd:event name=\"chat\"",
        "<vd:param type=\"int\" name=\"team\">2</vd:param>",
        "<vd:param type=\"string\" name=\"text\">team only</vd:param>",
        "<vd:roundstats timestamp=",
        "</vd:round>",
        "<vd:event name=\"disconnectPlayer\"",
        "<vd:event name=\"exitVehicle\"",
        "<vd:event name=\"destroyPlayer\"",
        "</vd:log>",
    };
    size_t at = 0;
    for (const std::string& piece : inOrder) {
        const size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << text;
        // Moving past each hit makes a repeated piece match a later place: the second chat entry
        // cannot be satisfied by the first one.
        at = found + piece.size();
    }
    EXPECT_EQ(countOf(text, "<vd:event name=\"playerKeyHash\""), 2u) << text;
    EXPECT_EQ(countOf(text, "<vd:param type=\"string\" name=\"keyhash\">able0123456789abcdef</vd:param>"), 1u);
    EXPECT_EQ(countOf(text, "<vd:param type=\"string\" name=\"keyhash\">baker0123456789abcdef</vd:param>"), 1u);
}

#ifdef VD_OKRPACK
// An error-level report ends the server, here the broken kit a level precaches while it loads; the event log is
// closed first, so its file is a whole XML document.
TEST(EventLogEndTest, AFatalErrorClosesTheEventLogFirst) {
    vdtest::Installation install;
    vdtest::hostOnLoopback(install);
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    // Appended to what the file already holds, so the earlier settings stay. Without compression
    // the log can be read and linted as it is.
    install.write(settings,
                  install.read(settings) + "game.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    install.write("stage/init.con", "rem A kit without parts.\nObjectTemplate.create Kit K0\n"
                                    "ObjectTemplate.preCacheObject 1\n");
    install.write("stage/staticobjects.con", "rem Nothing is placed.\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "emptykit"));
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The exit code alone does not tell this end from another, as a script's quit also ends the
    // server with 1; the message shows that the empty kit was the cause.
    EXPECT_NE((r.out + r.err).find("No objects in Kit!"), std::string::npos) << r.out << r.err;
    const fs::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    const std::string text = fileBytes(log);
    EXPECT_TRUE(endsWith(text, "</vd:log>\n")) << text;
    const int status = std::system(("xmllint --noout '" + log.string() + "' 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
}
#endif

}  // namespace
}  // namespace eventlogtest
