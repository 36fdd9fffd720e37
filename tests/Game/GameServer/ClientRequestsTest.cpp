// What a joined client may ask of the hosted game server, as its events arrive: the requests every client hears
// of keep to their paces, guessing the remote admin password stops at the third wrong one, uploads come only
// from a joined client and within the quota, and a level without the spectator camera refuses players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/Downloads/DownloadManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/JoinHandshake.h"
#include "Game/GameServer/JoinedPlayers.h"
#include "Game/GameServer/ShortNetworkIds.h"
#include "Game/GameServer/SpawnWorld.h"
#include "Game/Players/PlayerFakes.h"
#include "support/RestoreGlobal.h"
#include "support/LogCapture.h"

namespace clientrequeststest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;

class ClientRequestsTest : public vdtest::JoinedPlayersTest {
protected:
    void SetUp() override {
        JoinedPlayersTest::SetUp();
        if (HasFatalFailure()) return;
        // The chat channels hand their lines to the running game.
        m_savedGame = vd::game;
        vd::game = static_cast<vd::IGame*>(m_game);
    }
    void TearDown() override {
        vd::game = m_savedGame;
        JoinedPlayersTest::TearDown();
    }

    // Entries of the event log of that name and player.
    size_t logged(const std::string& name, int32_t playerId) const {
        const std::string prefix = name + " " + std::to_string(playerId);
        return size_t(std::count_if(m_owner.events.begin(), m_owner.events.end(), [&](const std::string& entry) {
            return entry.rfind(prefix, 0) == 0;
        }));
    }
    // Every client talks while the server runs frames at a clock that stands still, until the server has
    // received that many events more of the client.
    bool deliver(GameTestClient& client, int32_t id, uint32_t events) {
        vd::GameEventManager& received = find(id)->getGameEventManager();
        const uint32_t until = received.getEventsReceived() + events;
        client.setPump([this] {
            frame(0, 0.0);
            for (auto& c : m_clients) c->sendPacket(), c->poll();
        });
        const bool done = client.runUntil([&] { return !find(id) || received.getEventsReceived() >= until; },
                                          c_deadline);
        client.setPump([this] { pumpAll(); });
        return done;
    }
    // The reason the server disconnected the client with, 0 when it did not within the deadline.
    uint32_t dropReason(GameTestClient& client) {
        client.runUntil([&] { return client.transport().countOfType(NetTestClient::c_disconnect) > 0; }, c_deadline);
        const auto disconnect = client.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
        return disconnect ? disconnect->u32(8) : 0;
    }

    orn2::IBase* m_savedGame = nullptr;
};

// One client floods renames, team changes, votes, chat lines and radio messages in the same moment: of each only
// a second's worth is acted on (and logged), the refusals are one warning, and a second later the pace is back.
TEST_F(ClientRequestsTest, RequestsEveryClientHearsOfKeepToTheirPaces) {
    const int32_t flooder = join("flooder", 1);
    ASSERT_GE(join("listener", 2), 0);
    ASSERT_GE(flooder, 0);
    GameTestClient& client = this->client(0);
    uint32_t events = 0;
    for (int i = 0; i < 20; ++i) {
        queue(client, vd::SetPlayerNameEvent(0, "name" + std::to_string(i)));
        vd::SetTeamEvent team;
        team.m_team = uint8_t(1 + i % 2);
        queue(client, team);
        vd::RadioMessageEvent radio;
        radio.m_message = uint16_t(i);
        queue(client, radio);
        queue(client, chatLine("line " + std::to_string(i)));
        vd::VoteEvent vote;
        vote.m_kind = 0;
        vote.m_target = 1;
        queue(client, vote);
        events += 5;
    }
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    ASSERT_TRUE(deliver(client, flooder, events));
    EXPECT_EQ(logged("changePlayerName", flooder), 4u);
    EXPECT_EQ(logged("setTeam", flooder), 4u);
    EXPECT_EQ(logged("radioMessage", flooder), 4u);
    EXPECT_EQ(logged("chat", flooder), 10u);
    EXPECT_EQ(m_game->getMapVotes()[1], 1) << "one vote counted";
    EXPECT_EQ(player(flooder)->getName(), "name3");
    EXPECT_EQ(log.count(orn2::c_DTWarning), 1u);
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);

    at(m_clock + 1.0);
    queue(client, vd::SetPlayerNameEvent(0, "later"));
    ASSERT_TRUE(deliver(client, flooder, 1));
    EXPECT_EQ(player(flooder)->getName(), "later");
    EXPECT_NE(find(flooder), nullptr);
}

// Two wrong remote admin passwords are only refused, and a right one then runs its line; from the third wrong
// one on, nothing more of the client is acted on, the rest of its packet included, and it is dropped.
TEST_F(ClientRequestsTest, GuessingTheRemoteAdminPasswordStopsAtTheThird) {
    ASSERT_TRUE(m_game->enableRemoteAdmin("right"));
    const int32_t guesser = join("guesser", 1);
    ASSERT_GE(guesser, 0);
    GameTestClient& client = this->client(0);
    vd::GameEventManager& events = client.connection().getGameEventManager();
    orn2::io::consoleScratchResult = "untouched";
    ASSERT_TRUE(events.sendRemoteCommand("wrong1", "probe.run"));
    ASSERT_TRUE(events.sendRemoteCommand("wrong2", "probe.run"));
    ASSERT_TRUE(events.sendRemoteCommand("right", "probe.run"));
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    ASSERT_TRUE(deliver(client, guesser, 3));
    EXPECT_EQ(orn2::io::consoleScratchResult, "Unknown object or method!") << "the right password runs its line";
    EXPECT_EQ(log.count(orn2::c_DTWarning), 2u);
    EXPECT_TRUE(log.contains("(127.0.0.1:" + std::to_string(client.transport().localPort()) +
                             "): remote command with a wrong password, 2 of 3"));
    EXPECT_FALSE(log.contains("wrong2")) << "what was tried is never written";

    orn2::io::consoleScratchResult = "untouched";
    ASSERT_TRUE(events.sendRemoteCommand("wrong3", "probe.run"));
    ASSERT_TRUE(events.sendRemoteCommand("right", "probe.run"));
    queue(client, vd::SetPlayerNameEvent(0, "renamed"));
    ASSERT_TRUE(deliver(client, guesser, 3));
    EXPECT_EQ(orn2::io::consoleScratchResult, "untouched");
    EXPECT_EQ(logged("changePlayerName", guesser), 0u);
    EXPECT_EQ(dropReason(client), 27u);
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
}

// A peer that has not joined uploads nothing the server keeps; a joined client's uploads are kept within its quota.
TEST_F(ClientRequestsTest, UploadsAreTakenOnlyFromJoinedClientsWithinTheQuota) {
    vd::ClientLimits limits;
    limits.uploadQuota = 150;
    m_owner.clientLimits = limits;
    GameTestClient stranger;
    vd::ClientConnection* unjoined = connect(stranger);
    ASSERT_NE(unjoined, nullptr);
    const std::vector<uint8_t> bytes(100, 0x5A);
    ASSERT_TRUE(stranger.connection().getDownloadManager().queueData(bytes.data(), 100));
    stranger.runUntil([&] { return stranger.connection().getDownloadManager().getPendingCount() == 0; }, c_deadline);
    for (int i = 0; i < 10; ++i) stranger.sendPacket(), stranger.poll(), frame();
    EXPECT_EQ(unjoined->getDownloadManager().getCompletedCount(), 0u);
    EXPECT_FALSE(unjoined->getDownloadManager().isReceiving());
    EXPECT_EQ(m_game->getClientGate().getTotalUploaded(), 0u);
    EXPECT_NE(find(stranger.transport().connectionId()), nullptr) << "its part is left unread, not held against it";

    const int32_t id = join("uploader", 1);
    ASSERT_GE(id, 0);
    vd::DownloadManager& kept = find(id)->getDownloadManager();
    GameTestClient& client = this->client(0);
    ASSERT_TRUE(client.connection().getDownloadManager().queueData(bytes.data(), 100));
    ASSERT_TRUE(client.runUntil([&] { return kept.getCompletedCount() == 1; }, c_deadline));
    EXPECT_EQ(m_game->getClientGate().getUploaded(id), 100u);
    vdtest::LogCapture log({orn2::c_DTWarning});
    ASSERT_TRUE(client.connection().getDownloadManager().queueData(bytes.data(), 100));
    client.runUntil([&] { return client.connection().getDownloadManager().getPendingCount() == 0; }, c_deadline);
    for (int i = 0; i < 10; ++i) pumpAll();
    EXPECT_EQ(kept.getCompletedCount(), 1u) << "beyond the quota";
    EXPECT_TRUE(log.contains("an upload of 100 bytes is beyond the upload quota and is refused"));
    EXPECT_NE(find(id), nullptr);
}

// A level whose scripts made no spectator camera cannot hold players: a client's request for its player is
// refused with a warning and the client dropped, no player is left behind and the server goes on.
TEST_F(ClientRequestsTest, ALevelWithoutTheSpectatorCameraRefusesPlayers) {
    m_world->templates->removeTemplateByName("MultiPlayerFreeCamera");
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    GameTestClient client;
    ASSERT_NE(connect(client), nullptr);
    client.setPump([this, &client] {
        frame();
        client.sendPacket(), client.poll();
    });
    std::vector<std::unique_ptr<vd::GameEvent>> received;
    client.join({}, received, std::chrono::milliseconds(2000));
    EXPECT_EQ(dropReason(client), 13u);
    EXPECT_TRUE(log.contains("MultiPlayerFreeCamera template not found"));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
    EXPECT_TRUE(m_world->players->getPlayers().empty());
    EXPECT_EQ(m_game->getHumanPlayerCount(), 0);
    EXPECT_EQ(m_game->getPlayerCount(), 0);
    frame();
    EXPECT_EQ(m_game->getPacketPump()->getConnectionCount(), 0u);
}

// A suicide is the sender's own: a client without a player kills nobody, a living player that sends one dies.
TEST_F(ClientRequestsTest, ASuicideKillsOnlyTheSendersOwnPlayer) {
    play();
    vdtest::SpawnWorld spawns(*m_world->templates);
    spawns.addPoint(1, orn2::Vec3(10.0f, 0.0f, 10.0f));
    spawns.giveKits(*m_game);
    const int32_t living = join("living", 1);
    ASSERT_GE(living, 0);
    player(living)->setSpawnGroup(1);
    ASSERT_TRUE(m_game->performSpawn(player(living)));

    auto playerless = std::make_unique<GameTestClient>();
    ASSERT_NE(connect(*playerless), nullptr);
    playerless->setPump([this] { pumpAll(); });
    GameTestClient::JoinRequest request;
    request.askForPlayer = false;
    std::vector<std::unique_ptr<vd::GameEvent>> received;
    ASSERT_TRUE(playerless->join(request, received));
    const int32_t nobody = playerless->transport().connectionId();
    ASSERT_TRUE(sendGameEvent(playerless->connection().getGameEventManager(), vd::SuicideEvent()));
    ASSERT_TRUE(deliver(*playerless, nobody, 1));
    EXPECT_TRUE(player(living)->isAlive());

    queue(client(0), vd::SuicideEvent());
    ASSERT_TRUE(deliver(client(0), living, 1));
    EXPECT_FALSE(player(living)->isAlive());
    moveEveryoneToTheirCameras();
    playerless.reset();
}

// A kit change makes a kit and takes network ids: a standing soldier's flood gets two changes a second, one
// warning and nothing at the error level; while the server's network ids run short a change is refused with a
// warning and the soldier keeps its kit.
TEST_F(ClientRequestsTest, KitChangesKeepToTheirPaceAndWaitWhileNetworkIdsRunShort) {
    play();
    vdtest::SpawnWorld spawns(*m_world->templates);
    spawns.addPoint(1, orn2::Vec3(10.0f, 0.0f, 10.0f));
    spawns.giveKits(*m_game);
    const int32_t changer = join("changer", 1);
    ASSERT_GE(changer, 0);
    player(changer)->setSpawnGroup(1);
    ASSERT_TRUE(m_game->performSpawn(player(changer)));
    const int32_t made = spawns.kits->made;
    vd::ChangeKitEvent change;
    change.m_kit = 0;
    for (int i = 0; i < 20; ++i) queue(client(0), change);
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    ASSERT_TRUE(deliver(client(0), changer, 20));
    EXPECT_EQ(spawns.kits->made, made + 2);
    EXPECT_EQ(log.count(orn2::c_DTWarning), 1u);
    EXPECT_TRUE(log.contains("Client " + std::to_string(changer) + ": kit changes beyond 2 a second are refused"));

    {
        vdtest::ShortNetworkIds ids(vd::ClientEventBudget::c_networkIdReserve - 1);
        const vdtest::RestoreGlobal<orn2::io::NetworkManager*> keepNet(orn2::io::networkManager, &ids.manager);
        at(m_clock + 5.0);
        queue(client(0), change);
        ASSERT_TRUE(deliver(client(0), changer, 1));
        EXPECT_EQ(spawns.kits->made, made + 2);
        EXPECT_TRUE(log.contains("kit changes are refused while the server's network ids run short"));
    }
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
    EXPECT_TRUE(player(changer)->isAlive());
    moveEveryoneToTheirCameras();
}

// A client answers its challenge once: answered again after its join, rightly or not, the answer is refused with a
// warning, so nobody is told the game status again and a wrong answer drops nobody.
TEST_F(ClientRequestsTest, AChallengeIsAnsweredOncePerConnection) {
    const int32_t joined = join("joined", 1);
    ASSERT_GE(join("listener", 2), 0);
    ASSERT_GE(joined, 0);
    std::vector<std::unique_ptr<vd::GameEvent>> heard;
    for (int i = 0; i < 10; ++i) pumpAll();
    client(1).takeEvents(heard);
    heard.clear();
    const uint8_t response[73] = {};
    const uint8_t identity[32] = {};
    const uint32_t right = vd::challengeAnswer(find(joined)->getChallenge(), 658555102);
    queue(client(0), vd::ChallengeResponseEvent(response, right, 0, 0, 0, identity));
    queue(client(0), vd::ChallengeResponseEvent(response, right ^ 1, 0, 0, 0, identity));
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    ASSERT_TRUE(deliver(client(0), joined, 2));
    for (int i = 0; i < 10; ++i) pumpAll();
    client(1).takeEvents(heard);
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                            [](const auto& e) { return e->getType() == vd::GEGameStatus; }),
              0);
    EXPECT_NE(find(joined), nullptr);
    EXPECT_EQ(client(0).transport().countOfType(NetTestClient::c_disconnect), 0u);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Client " + std::to_string(joined) +
                                                    ": challenge answers after the first are refused"});
}

// An artillery position, whose view follows what its occupant asks for.
class ArtilleryPosition final : public playertest::LoggedObject, public orn2::world::IPlayerControlObject {
public:
    explicit ArtilleryPosition(orn2::world::IObjectTemplate* objectTemplate)
        : LoggedObject(objectTemplate, "artillery", nullptr) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == orn2::world::IID_IPlayerControlObject) return static_cast<orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    const std::vector<orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    bool isArtPos() override { return true; }

    playertest::FakeCamera camera;

private:
    std::vector<orn2::world::ICameraObject*> m_cameras{&camera};
};

// A scout request moves the sender's own camera, whatever player id it names; one of an unknown network id and
// one from a client without a player move nothing.
TEST_F(ClientRequestsTest, AScoutRequestMovesOnlyTheSendersOwnCamera) {
    play();
    orn2::io::NetworkManager net;
    vdtest::RestoreGlobal<orn2::io::NetworkManager*> keepNet{orn2::io::networkManager};
    orn2::io::networkManager = &net;
    playertest::ClassTemplate positions("artillery", orn2::world::CID_PlayerControlObjectTemplate);
    playertest::LoggedObject target(&positions, "target", nullptr);
    net.getObjects()[77] = &target;
    const int32_t sender = join("spotter", 1);
    const int32_t other = join("gunner", 1);
    ASSERT_GE(sender, 0);
    ASSERT_GE(other, 0);
    ArtilleryPosition senderSeat(&positions), otherSeat(&positions);
    player(sender)->setVehicle(&senderSeat, 0);
    player(other)->setVehicle(&otherSeat, 0);

    vd::ReqScoutCameraEvent unknown;
    unknown.m_request = uint8_t(sender);
    unknown.m_networkId = 78;
    queue(client(0), unknown);
    ASSERT_TRUE(deliver(client(0), sender, 1));
    EXPECT_EQ(senderSeat.camera.viewModeSets, 0);

    vd::ReqScoutCameraEvent scout;
    scout.m_request = uint8_t(other);
    scout.m_networkId = 77;
    queue(client(0), scout);
    ASSERT_TRUE(deliver(client(0), sender, 1));
    EXPECT_EQ(senderSeat.camera.viewMode, 17) << "the sender's own camera";
    EXPECT_EQ(otherSeat.camera.viewModeSets, 0) << "not the one the event names";

    auto playerless = std::make_unique<GameTestClient>();
    ASSERT_NE(connect(*playerless), nullptr);
    playerless->setPump([this] { pumpAll(); });
    GameTestClient::JoinRequest request;
    request.askForPlayer = false;
    std::vector<std::unique_ptr<vd::GameEvent>> received;
    ASSERT_TRUE(playerless->join(request, received));
    ASSERT_TRUE(sendGameEvent(playerless->connection().getGameEventManager(), scout));
    ASSERT_TRUE(deliver(*playerless, playerless->transport().connectionId(), 1));
    EXPECT_EQ(otherSeat.camera.viewModeSets, 0);
    net.getObjects().erase(77);
    moveEveryoneToTheirCameras();
    playerless.reset();
}

}  // namespace
}  // namespace clientrequeststest
