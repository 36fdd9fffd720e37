// A client's join as the game server runs it: the greeting, the challenge, the admission burst and the drops of
// peers that fail the checks, against the test client joining as a real client does.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/HostedGameServer.h"
#include "support/LogCapture.h"

namespace gameserverjointest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

// The drop reasons a client is told, as clients know them.
constexpr uint32_t c_refusedEvent = 13;
constexpr uint32_t c_keyBanned = 22;
constexpr uint32_t c_failedCheck = 27;

std::vector<vd::GameEventType> typesOf(const Events& events) {
    std::vector<vd::GameEventType> types;
    for (const auto& e : events) types.push_back(e->getType());
    return types;
}

class GameServerJoinTest : public vdtest::HostedGameServerTest {
protected:
    // The reason the server disconnected the client with, 0 when it did not within the deadline.
    uint32_t dropReason(GameTestClient& client) {
        // The client keeps sending what it has queued meanwhile.
        client.runUntil([&] { return client.transport().countOfType(NetTestClient::c_disconnect) > 0; }, c_deadline);
        const auto disconnect = client.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
        return disconnect ? disconnect->u32(8) : 0;
    }
};

// A correct join: the greeting, then the admission burst in its order, then the client is joined.
TEST_F(GameServerJoinTest, ACorrectAnswerGetsTheWholeWorldInOrder) {
    m_owner.maps = {{"sample", vd::GPM_CQ, "vd2740"}, {"other", vd::GPM_CTF, "extra"}};
    m_owner.welcomeLines = {"Welcome", "Play fair"};
    m_game->setGameLevelPath("mods/vd2740/levels/sample/");
    m_game->setGameModeScript("conquest.con");
    m_game->setGamePlayMode(vd::GPM_CQ);
    m_game->setRule<&kesk::vd::GameRules::ticketRatio>(1.5f);
    m_game->getJoinCheck().setSessionIdPrefix("host");
    GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->getUpdateRate(), 4) << "a connecting client";

    Events received;
    ASSERT_TRUE(client.join({}, received));
    const std::vector<vd::GameEventType> expected = {
        vd::GEServerInfoEvent, vd::GEServerInfoEvent2, vd::GEChallenge, vd::GESetLevel, vd::GESessionId,
        vd::GEMap,             vd::GEMap,              vd::GECreatePlayer,     vd::GEDatabaseComplete,
        vd::GEGameStatus,      vd::GEWelcomeMsg,       vd::GEWelcomeMsg,       vd::GEGameRules};
    const std::vector<vd::GameEventType> types = typesOf(received);
    ASSERT_GE(types.size(), expected.size());
    EXPECT_EQ(std::vector<vd::GameEventType>(types.begin(), types.begin() + long(expected.size())), expected);

    const auto& info = static_cast<const vd::ServerInfoEvent&>(*received[0]);
    EXPECT_EQ(info.getModId(), "vd2740");
    EXPECT_EQ(info.getMapId(), "sample1");
    EXPECT_EQ(static_cast<const vd::ServerInfoEvent2&>(*received[1]).getServerName(), "test server");
    const auto& level = static_cast<const vd::SetLevelEvent&>(*received[3]);
    EXPECT_EQ(level.getLevelName(), "mods/vd2740/levels/sample/");
    EXPECT_EQ(level.getSecondName(), "conquest.con");
    EXPECT_EQ(level.m_gameMode, uint32_t(vd::GPM_CQ));
    EXPECT_EQ(level.m_nameTagDistance1, 50);
    EXPECT_EQ(level.m_nameTagDistance2, 300);
    EXPECT_EQ(static_cast<const vd::SessionIdEvent&>(*received[4]).getSessionId(),
              "host_ClientID_" + std::to_string(client.transport().connectionId()));
    EXPECT_EQ(static_cast<const vd::MapEvent&>(*received[6]).getLevelName(), "other");
    EXPECT_TRUE(static_cast<const vd::MapEvent&>(*received[5]).m_flag);
    EXPECT_TRUE(static_cast<const vd::MapEvent&>(*received[6]).m_flag);
    // The client's own player, under its connection's id.
    const auto& own = static_cast<const vd::CreatePlayerEvent&>(*received[7]);
    EXPECT_FALSE(own.m_remote);
    EXPECT_EQ(own.m_playerId, client.transport().connectionId());
    EXPECT_EQ(own.getName(), "tester");
    EXPECT_EQ(static_cast<const vd::GameStatusEvent&>(*received[9]).m_status, 3);
    EXPECT_EQ(static_cast<const vd::WelcomeMsgEvent&>(*received[11]).getText(), "Play fair");
    const auto& rules = static_cast<const vd::GameRulesEvent&>(*received[12]);
    EXPECT_FLOAT_EQ(rules.m_ticketRatio, 1.5f) << "conquest sends the ticket ratio";

    EXPECT_TRUE(client.waitUntil([&] { return remote->getGameServerFlag(1); }, c_deadline)) << "joined";
    EXPECT_EQ(remote->getConnectionType(), vd::CTLanT1);
    EXPECT_EQ(remote->getIdentity(), "0123456789abcdef0123456789abcdef");
    // The server answers the finished load with the running simulation.
    ASSERT_TRUE(client.waitUntil(
        [&] {
            client.takeEvents(received);
            return typesOf(received).back() == vd::GESimulation;
        },
        c_deadline));
    EXPECT_TRUE(static_cast<const vd::SimulationEvent&>(*received.back()).m_flag);
}

// The rules' mode value in the modes that count a score.
TEST_F(GameServerJoinTest, ScoreModesSendTheScoreLimitAsTheModeValue) {
    m_game->setGamePlayMode(vd::GPM_CTF);
    m_game->setRule<&kesk::vd::GameRules::scoreLimit>(20);
    GameTestClient client;
    ASSERT_NE(connect(client), nullptr);
    Events received;
    ASSERT_TRUE(client.join({}, received));
    size_t rules = 0;
    for (const auto& e : received) {
        if (e->getType() != vd::GEGameRules) continue;
        ++rules;
        EXPECT_FLOAT_EQ(static_cast<const vd::GameRulesEvent&>(*e).m_ticketRatio, 20.0f);
    }
    EXPECT_EQ(rules, 1u);
}

// Answers the server cannot accept drop the client with the reason it is told.
TEST_F(GameServerJoinTest, FailedChecksDropTheClientWithTheirReason) {
    struct Case {
        const char* name;
        GameTestClient::JoinRequest request;
        int32_t contentCheck;
        uint32_t reason;
    };
    GameTestClient::JoinRequest wrongConstant;
    wrongConstant.handshakeConstant ^= 1;
    GameTestClient::JoinRequest blankIdentity;
    blankIdentity.identity = "two words";
    GameTestClient::JoinRequest bannedKey;
    bannedKey.identity = "bannedkey";
    const Case cases[] = {
        {"wrong handshake constant", wrongConstant, 0, c_failedCheck},
        {"identity with a blank", blankIdentity, 0, c_failedCheck},
        {"banned identity", bannedKey, 0, c_keyBanned},
        // Dedicated, with no checksum listed for the level: no content passes, and the verdict comes with the
        // acknowledgement of the world.
        {"content not listed", GameTestClient::JoinRequest{}, 2, c_failedCheck},
    };
    m_game->getBans().addKeyToBanList("bannedkey", "");
    for (const Case& c : cases) {
        m_owner.contentCheck = c.contentCheck;
        GameTestClient client;
        ASSERT_NE(connect(client), nullptr) << c.name;
        const int32_t id = client.transport().connectionId();
        Events received;
        client.join(c.request, received);
        EXPECT_EQ(dropReason(client), c.reason) << c.name;
        frame();
        EXPECT_EQ(find(id), nullptr) << c.name;
    }
}

// The content answer against the level's listed checksums, by the server's check level; the verdict is
// enforced when the client has loaded its world.
TEST_F(GameServerJoinTest, TheContentCheckFollowsItsLevel) {
    struct Case {
        int32_t level;
        bool dedicated;
        std::list<unsigned> listed;
        uint32_t word;
        bool passes;
    };
    const Case cases[] = {
        {0, true, {}, 5, true},
        {1, true, {5}, 5, true},
        {1, true, {7, 5}, 5, false},  // only the first listed one counts
        {2, true, {7, 5}, 5, true},
        {2, true, {}, 5, false},
        // A listen server compares with its own word, mixed; it has read no archive, so that word is 0.
        {2, false, {}, 0x5D2740A1, true},
        {1, false, {5}, 5, false},
    };
    for (const Case& c : cases) {
        m_owner.contentCheck = c.level;
        m_owner.dedicated = c.dedicated;
        m_owner.levelCrcs = c.listed;
        GameTestClient client;
        ASSERT_NE(connect(client), nullptr);
        GameTestClient::JoinRequest request;
        request.contentWord = c.word;
        Events received;
        const bool joined = client.join(request, received);
        const std::string name = "level " + std::to_string(c.level) + (c.dedicated ? " dedicated" : " listen") +
                                 " word " + std::to_string(c.word);
        if (c.passes) {
            EXPECT_TRUE(joined) << name;
            for (int i = 0; i < 5; ++i) frame();
            EXPECT_NE(find(client.transport().connectionId()), nullptr) << name;
        } else {
            EXPECT_EQ(dropReason(client), c_failedCheck) << name;
        }
    }
}

// Until it has answered the challenge a peer is only heard on the join; an acknowledgement of a world it was
// never sent, or a chat fragment out of place, drops it.
TEST_F(GameServerJoinTest, EventsOutOfTheirPlaceInTheJoinDropTheClient) {
    GameTestClient early;
    ASSERT_NE(connect(early), nullptr);
    sendGameEvent(early.connection().getGameEventManager(), vd::DatabaseCompleteAckEvent());
    EXPECT_EQ(dropReason(early), c_failedCheck);

    GameTestClient chatter;
    ASSERT_NE(connect(chatter), nullptr);
    Events received;
    ASSERT_TRUE(chatter.join({}, received));
    // A middle fragment with no line begun.
    vd::ChatFragmentEvent fragment;
    fragment.m_firstFragment = false;
    fragment.m_count = 3;
    sendGameEvent(chatter.connection().getGameEventManager(), fragment);
    EXPECT_EQ(dropReason(chatter), c_refusedEvent);
}

// A client's debug numbers that jump are worth one line in the log, however often they jump.
TEST_F(GameServerJoinTest, AJumpingDebugNumberIsLoggedOnce) {
    GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    for (int32_t number : {0, 1, 3, 9, 10, 20}) {
        vd::DebugEvent debug;
        debug.m_number = number;
        sendGameEvent(client.connection().getGameEventManager(), debug);
    }
    ASSERT_TRUE(client.runUntil([&] { return remote->getLastDebugNumber() == 20; }, c_deadline));
    EXPECT_EQ(log.count(orn2::c_DTWarning), 1u);
    EXPECT_TRUE(log.contains("Debug Number for client " + std::to_string(client.transport().connectionId()) +
                             " out of range!!!!!"));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
}

// Peers that connect and then fall silent are timed out and removed, so they never fill the server for good.
TEST_F(GameServerJoinTest, SilentPeersAreTimedOutAndTheirPlacesFreed) {
    m_game->setMaxNrOfPlayers(2);
    m_game->getNetServer()->setTimeout(200);
    GameTestClient first, second, third;
    ASSERT_NE(connect(first), nullptr);
    ASSERT_NE(connect(second), nullptr);
    first.transport().setAutoReplyPings(false);
    second.transport().setAutoReplyPings(false);
    third.setPump([this] { frame(); });
    ASSERT_TRUE(third.open(m_port));
    EXPECT_EQ(third.connect({}), NetTestClient::ConnectOutcome::Refused) << "full";
    const int32_t firstId = first.transport().connectionId();
    // The transport's clock is the fake one: a second of frames is far past the time-out.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_TRUE(third.waitUntil([&] { return find(firstId) == nullptr; }, c_deadline));
    EXPECT_EQ(third.connect({}), NetTestClient::ConnectOutcome::Accepted);
}

// A client's player lives as long as its connection: a drop, or the end of hosting, takes it away with its place.
TEST_F(GameServerJoinTest, AClientsPlayerGoesWithItsConnection) {
    GameTestClient client;
    ASSERT_NE(connect(client), nullptr);
    Events received;
    ASSERT_TRUE(client.join({}, received));
    const int32_t id = client.transport().connectionId();
    ASSERT_NE(m_world->players->getPlayer(id), nullptr);
    EXPECT_EQ(m_game->getHumanPlayerCount(), 1);
    m_game->disconnect();
    EXPECT_EQ(m_world->players->getPlayer(id), nullptr);
    EXPECT_EQ(m_game->getHumanPlayerCount(), 0);
    EXPECT_EQ(m_game->getPlayerCount(), 0);
}

}  // namespace
}  // namespace gameserverjointest
