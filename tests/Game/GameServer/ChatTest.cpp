// Chat, radio and the server's messages on a hosted game server, between test clients that join as real clients
// do; and the operations on single players that answer a client: team-kill verdicts and the small signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIMain.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/GameServer/SpawnWorld.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/Players/PlayerFakes.h"
#include "Game/Players/VDPlayer.h"
#include "support/ChatLines.h"
#include "support/LogCapture.h"

namespace chattest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::HeardLine;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

class ChatTest : public vdtest::HostedGameServerTest {
protected:
    struct Peer {
        std::unique_ptr<GameTestClient> client;
        Events received;
        int32_t id = -1;
        // The server's player of the client; null for a client that asked for none.
        vd::VDPlayer* player = nullptr;
    };

    void SetUp() override {
        HostedGameServerTest::SetUp();
        if (HasFatalFailure()) return;
        // The chat channels hand their lines to the running game.
        m_savedGame = vd::game;
        vd::game = static_cast<vd::IGame*>(m_game);
    }
    void TearDown() override {
        vd::game = m_savedGame;
        m_peers.clear();
        HostedGameServerTest::TearDown();
    }

    // A client with a player of that name and team (none for an empty name), admitted as a real client is, or
    // only as far as its player when `admitted` is false. Every other peer keeps talking meanwhile.
    Peer* addPeer(const std::string& name, uint8_t team, bool admitted = true) {
        auto peer = std::make_unique<Peer>();
        peer->client = std::make_unique<GameTestClient>();
        GameTestClient& client = *peer->client;
        if (!connect(client)) return nullptr;
        client.setPump([this, self = &client] { pumpExcept(self); });
        peer->id = client.transport().connectionId();
        if (admitted) {
            GameTestClient::JoinRequest request;
            request.name = name;
            request.team = team;
            request.askForPlayer = !name.empty();
            if (!client.join(request, peer->received)) return nullptr;
        } else {
            client.connection().getGameEventManager().sendCreatePlayerByName(name, team);
            if (!client.runUntil([&] { return m_world->players->getPlayer(peer->id) != nullptr; }, c_deadline))
                return nullptr;
        }
        peer->player = vd::toVDPlayer(m_world->players->getPlayer(peer->id));
        m_peers.push_back(std::move(peer));
        return m_peers.back().get();
    }

    void pumpExcept(GameTestClient* self) {
        frame();
        for (auto& peer : m_peers)
            if (peer->client.get() != self) {
                peer->client->sendPacket();
                peer->client->poll();
            }
    }
    void takeAll() {
        for (auto& peer : m_peers) peer->client->takeEvents(peer->received);
    }
    // Frames, with every peer talking, until the condition holds; false at the deadline.
    bool settle(const std::function<bool()>& condition) {
        return m_peers.front()->client->runUntil(
            [&] {
                takeAll();
                return condition();
            },
            c_deadline);
    }
    // Two seconds of frames, for what should not arrive to have had its chance.
    void idle() {
        int frames = 0;
        settle([&] { return ++frames >= 40; });
    }

    // A chat line as a client's chat channel sends it.
    static void say(Peer& peer, const std::string& text, bool everyone) {
        peer.client->connection().getChatQueue().add(text, everyone ? 0 : 1, peer.id);
    }
    static size_t heardCount(const Peer& peer, const std::string& text) {
        const std::vector<std::string> texts = vdtest::chatTextsOf(peer.received);
        return size_t(std::count(texts.begin(), texts.end(), text));
    }
    static std::vector<uint16_t> radioHeard(const Peer& peer, int32_t* sender = nullptr) {
        std::vector<uint16_t> messages;
        for (const auto& e : peer.received)
            if (e->getType() == vd::GERadioMessage) {
                const auto& radio = static_cast<const vd::RadioMessageEvent&>(*e);
                messages.push_back(radio.m_message);
                if (sender) *sender = radio.m_playerId;
            }
        return messages;
    }
    static size_t countOfType(const Peer& peer, vd::GameEventType type) {
        return size_t(std::count_if(peer.received.begin(), peer.received.end(),
                                    [type](const auto& e) { return e->getType() == type; }));
    }
    static size_t consoleLinesStartingWith(const std::string& prefix) {
        const auto& lines = orn2::io::mainConsole.getOutputLines();
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    static bool consoleHas(const std::string& line) {
        const auto& lines = orn2::io::mainConsole.getOutputLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool logged(const std::string& entry) const {
        return std::find(m_owner.events.begin(), m_owner.events.end(), entry) != m_owner.events.end();
    }

    std::vector<std::unique_ptr<Peer>> m_peers;
    orn2::IBase* m_savedGame = nullptr;
};

// A player's line goes to everybody else, or to its own team only, never back to its speaker and never to a
// client that has not been admitted; the console prints it once with its scope and the event log records it.
TEST_F(ChatTest, PlayersLinesReachTheirListeners) {
    Peer* able = addPeer("Able", 1);
    Peer* baker = addPeer("Baker", 1);
    Peer* charlie = addPeer("Charlie", 2);
    Peer* easy = addPeer("Easy", 2);
    Peer* dog = addPeer("Dog", 2, false);
    ASSERT_TRUE(able && baker && charlie && easy && dog);
    const std::string longLine = "a line of forty characters, in 3 pieces";
    struct Case {
        Peer* speaker;
        std::string said;
        bool everyone;
        std::string heard;
        std::string printed;
        int32_t loggedTeam;
        std::vector<Peer*> listeners;
    };
    const std::vector<Case> cases = {
        {able, "hello all", true, "hello all", "-- [Global] Able: hello all", 0, {baker, charlie, easy}},
        {able, "axis only", false, "axis only", "-- [Axis] Able: axis only", 1, {baker}},
        {charlie, "allies only", false, "allies only", "-- [Allies] Charlie: allies only", 2, {easy}},
        {easy, "ring\a the\x7F bell\x1B", true, "ring the bell", "-- [Global] Easy: ring the bell", 0,
         {able, baker, charlie}},
        {baker, longLine, true, longLine, "-- [Global] Baker: " + longLine, 0, {able, charlie, easy}},
    };
    const size_t printedBefore = consoleLinesStartingWith("-- [");
    std::map<Peer*, std::vector<std::string>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        say(*c.speaker, c.said, c.everyone);
        EXPECT_TRUE(settle([&] {
            return std::all_of(c.listeners.begin(), c.listeners.end(),
                               [&](Peer* p) { return heardCount(*p, c.heard) == 1; });
        }));
        for (Peer* listener : c.listeners) expected[listener].push_back(c.heard);
        EXPECT_TRUE(consoleHas(c.printed));
        EXPECT_TRUE(logged("chat " + std::to_string(c.speaker->id) + " team=" + std::to_string(c.loggedTeam) +
                           " text=" + c.heard));
    }
    // Nothing is left of a line of control bytes: it goes nowhere and is not printed.
    say(*able, "\a\x1B", true);
    idle();
    for (Peer* peer : {able, baker, charlie, easy, dog}) {
        SCOPED_TRACE(peer->id);
        EXPECT_EQ(vdtest::chatTextsOf(peer->received), expected[peer]);
        for (const HeardLine& line : vdtest::chatLinesOf(peer->received)) {
            EXPECT_FALSE(line.fromServer);
            EXPECT_FALSE(line.notice);
        }
    }
    const std::vector<HeardLine> charlieHeard = vdtest::chatLinesOf(charlie->received);
    ASSERT_FALSE(charlieHeard.empty());
    EXPECT_EQ(charlieHeard.front().sender, able->id) << "the speaker is named";
    EXPECT_TRUE(charlieHeard.front().everyone);
    const std::vector<HeardLine> bakerHeard = vdtest::chatLinesOf(baker->received);
    ASSERT_GE(bakerHeard.size(), 2u);
    EXPECT_FALSE(bakerHeard[1].everyone) << "a team line";
    EXPECT_EQ(consoleLinesStartingWith("-- [") - printedBefore, cases.size()) << "one print per line";
}

// A restart keeps two game servers for a moment; when one of them goes, the clients' lines still reach the running
// game.
TEST_F(ChatTest, LinesReachTheRunningGameWhileAnotherGameServerComesAndGoes) {
    Peer* able = addPeer("Able", 1);
    Peer* baker = addPeer("Baker", 1);
    ASSERT_TRUE(able && baker);
    say(*able, "before", true);
    auto* other = new vd::GameServer();
    say(*baker, "meanwhile", true);
    ASSERT_TRUE(settle([&] { return heardCount(*baker, "before") == 1 && heardCount(*able, "meanwhile") == 1; }));
    other->release();
    say(*able, "after", true);
    EXPECT_TRUE(settle([&] { return heardCount(*baker, "after") == 1; }));
}

// The server's lines reach every admitted client, with a player or without; a private notice reaches one. None is
// printed as a player's line is, and a line in a player's name is the player's line.
TEST_F(ChatTest, ServerLinesReachEveryAdmittedClient) {
    Peer* able = addPeer("Able", 1);
    Peer* baker = addPeer("Baker", 2);
    Peer* watcher = addPeer("", 0);
    Peer* dog = addPeer("Dog", 1, false);
    ASSERT_TRUE(able && baker && watcher && dog);
    ASSERT_EQ(watcher->player, nullptr);
    const std::string seventy(70, 'x');
    const size_t printedBefore = consoleLinesStartingWith("-- [");
    m_owner.heard.clear();

    m_game->getChat().serverMessage("from the admin");
    ASSERT_TRUE(m_game->changePlayerName(uint8_t(able->id), "Alpha"));
    m_game->getChat().sayAll(-1, seventy, false, true);
    m_game->getChat().sayAll(-1, "", false, true);
    m_game->getChat().sendPrivateMessage(baker->id, "only you");
    m_game->getChat().sendPrivateMessage(dog->id, "not yet");
    const std::vector<std::string> toAll = {"from the admin", "Able = Alpha", std::string(63, 'x')};
    ASSERT_TRUE(settle([&] {
        return vdtest::chatTextsOf(able->received).size() == 3 && vdtest::chatTextsOf(baker->received).size() == 4 &&
               vdtest::chatTextsOf(watcher->received).size() == 3;
    }));
    idle();
    EXPECT_EQ(vdtest::chatTextsOf(able->received), toAll);
    EXPECT_EQ(vdtest::chatTextsOf(watcher->received), toAll);
    EXPECT_EQ(vdtest::chatTextsOf(dog->received), std::vector<std::string>{});
    const std::vector<HeardLine> heard = vdtest::chatLinesOf(baker->received);
    ASSERT_EQ(heard.size(), 4u);
    // The rename is the one server line that is no notice.
    const bool notices[] = {true, false, true, true};
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(heard[i].text);
        EXPECT_TRUE(heard[i].fromServer);
        EXPECT_TRUE(heard[i].everyone);
        EXPECT_EQ(heard[i].sender, -1) << "a server line names nobody";
        EXPECT_EQ(heard[i].notice, notices[i]);
    }
    EXPECT_EQ(heard[3].text, "only you");
    EXPECT_EQ(consoleLinesStartingWith("-- ["), printedBefore) << "the server's lines are not printed";
    // The remote consoles hear of every line to all, the empty one too.
    EXPECT_EQ(m_owner.heard, (std::vector<std::string>{"message from the admin", "message Able = Alpha",
                                                       "message " + seventy, "message "}));

    // In a player's name, the line is the player's: the speaker and those without a player do not get it.
    m_owner.heard.clear();
    m_game->getChat().sayAll(able->id, "hi from\n the console", false, false);
    ASSERT_TRUE(settle([&] { return heardCount(*baker, "hi from the console") == 1; }));
    idle();
    EXPECT_EQ(heardCount(*able, "hi from the console"), 0u);
    EXPECT_EQ(heardCount(*watcher, "hi from the console"), 0u);
    EXPECT_TRUE(consoleHas("-- [Global] Alpha: hi from the console"));
    EXPECT_EQ(m_owner.heard, std::vector<std::string>{"message Alpha : hi from the console"});
}

// A radio message reaches whoever is within 70 units of the speaker, of either team, or as a broadcast the
// speaker's team wherever they are. The speaker is the client's own player, whatever id the event names; a dead
// speaker says nothing.
TEST_F(ChatTest, RadioReachesTheTeamOrWhoeverIsInRange) {
    Peer* able = addPeer("Able", 1);
    Peer* baker = addPeer("Baker", 1);
    Peer* charlie = addPeer("Charlie", 2);
    Peer* easy = addPeer("Easy", 2);
    Peer* dog = addPeer("Dog", 1, false);
    ASSERT_TRUE(able && baker && charlie && easy && dog);
    able->player->setAlive(true);
    able->player->getVehicle()->setPosition(orn2::Vec3(0.0f, 0.0f, 0.0f));
    dog->player->getVehicle()->setPosition(orn2::Vec3(1.0f, 0.0f, 0.0f));
    struct Case {
        const char* what;
        uint16_t message;
        bool broadcast;
        float baker, charlie, easy;
        std::vector<Peer*> listeners;
    };
    const Case cases[] = {
        {"69 units hear it, 71 do not", 1, false, 69.0f, 69.0f, 71.0f, {baker, charlie}},
        {"a team-mate out of range does not", 2, false, 71.0f, 10.0f, 500.0f, {charlie}},
        {"a broadcast reaches the team only", 3, true, 1000.0f, 10.0f, 10.0f, {baker}},
    };
    std::map<Peer*, std::vector<uint16_t>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        baker->player->getVehicle()->setPosition(orn2::Vec3(0.0f, 0.0f, c.baker));
        charlie->player->getVehicle()->setPosition(orn2::Vec3(c.charlie, 0.0f, 0.0f));
        easy->player->getVehicle()->setPosition(orn2::Vec3(0.0f, c.easy, 0.0f));
        vd::RadioMessageEvent radio;
        radio.m_message = c.message;
        radio.m_broadcast = c.broadcast;
        radio.m_playerId = uint8_t(charlie->id);
        sendGameEvent(able->client->connection().getGameEventManager(), radio);
        for (Peer* listener : c.listeners) expected[listener].push_back(c.message);
        EXPECT_TRUE(settle([&] {
            return std::all_of(c.listeners.begin(), c.listeners.end(),
                               [&](Peer* p) { return radioHeard(*p) == expected[p]; });
        }));
        // The entry names the sender, never the player the event named.
        EXPECT_TRUE(logged("radioMessage " + std::to_string(able->id) + " message=" + std::to_string(c.message) +
                           " broadcast=" + std::to_string(c.broadcast ? 1 : 0)));
    }
    able->player->setAlive(false);
    vd::RadioMessageEvent dead;
    dead.m_message = 9;
    dead.m_broadcast = true;
    dead.m_playerId = uint8_t(able->id);
    sendGameEvent(able->client->connection().getGameEventManager(), dead);
    ASSERT_TRUE(settle([&] { return logged("radioMessage " + std::to_string(able->id) + " message=9 broadcast=1"); }));
    idle();
    for (Peer* peer : {able, baker, charlie, easy, dog}) EXPECT_EQ(radioHeard(*peer), expected[peer]) << peer->id;
    int32_t sender = -1;
    radioHeard(*charlie, &sender);
    EXPECT_EQ(sender, able->id) << "not the id the event named";
}

// Whether a player's vehicle is within a radius of a point; no vehicle is nowhere.
TEST_F(ChatTest, NearnessIsTheDistanceToThePlayersVehicle) {
    Peer* able = addPeer("Able", 1);
    ASSERT_TRUE(able);
    able->player->getVehicle()->setPosition(orn2::Vec3(3.0f, 4.0f, 0.0f));
    EXPECT_TRUE(vd::Chat::isNearPlayer(*able->player, orn2::Vec3(), 5.0f)) << "the radius itself counts";
    EXPECT_FALSE(vd::Chat::isNearPlayer(*able->player, orn2::Vec3(), 4.99f));
    orn2::world::IObject* camera = able->player->getVehicle();
    able->player->setVehicle(nullptr, -1);
    EXPECT_FALSE(vd::Chat::isNearPlayer(*able->player, orn2::Vec3(3.0f, 4.0f, 0.0f), 100.0f));
    able->player->setVehicle(camera, -1);
}

// A client judges only the team kill against its own player.
TEST_F(ChatTest, AClientJudgesTheKillAgainstItsOwnPlayer) {
    Peer* killer = addPeer("Killer", 1);
    Peer* victim = addPeer("Victim", 1);
    ASSERT_TRUE(killer && victim);
    m_game->setRule<&kesk::vd::GameRules::tkPunishMode>(false);
    victim->player->setTeamKillPunishMarker(killer->id | 0x100);
    killer->player->setTeamKillPunishMarker(victim->id | 0x100);
    killer->player->setTotalTeamKills(1);
    killer->player->setTeamKillsSinceDeath(1);
    sendGameEvent(victim->client->connection().getGameEventManager(), vd::SpecialGameEvent(2));
    ASSERT_TRUE(settle([&] { return victim->player->getTeamKillPunishMarker() == -1; }));
    EXPECT_EQ(killer->player->getTotalTeamKills(), 0);
    EXPECT_EQ(killer->player->getTeamKillsSinceDeath(), 0);
    EXPECT_EQ(killer->player->getTeamKillPunishMarker(), victim->id | 0x100) << "not the sender's to judge";
}

// The signals for one player go to that player's client only, and only once it is admitted; a spawner's trigger
// goes to every admitted client, but not for an index the clients cannot be told.
TEST_F(ChatTest, SignalsGoToTheirClientOnceAdmitted) {
    Peer* able = addPeer("Able", 1);
    Peer* baker = addPeer("Baker", 1);
    Peer* dog = addPeer("Dog", 1, false);
    ASSERT_TRUE(able && baker && dog);
    auto ghostsOf = [this](Peer* peer) { return dynamic_cast<vd::GhostManager*>(&find(peer->id)->getGhostManager()); };
    ASSERT_TRUE(ghostsOf(able) && ghostsOf(baker));

    m_game->sendSpecialGameEvent(1, baker->player);
    EXPECT_TRUE(ghostsOf(baker)->getHitIndication()) << "sent with its next update";
    EXPECT_FALSE(ghostsOf(able)->getHitIndication());
    m_game->sendSpecialGameEvent(0, dog->player);
    m_game->sendSpecialGameEvent(2, able->player);
    m_game->sendSpecialGameEvent(0, able->player);
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    m_game->triggerObjectSpawner(300);
    EXPECT_EQ(log.count(orn2::c_DTWarning), 1u);
    m_game->triggerObjectSpawner(7);
    ASSERT_TRUE(settle([&] {
        return countOfType(*able, vd::GESpecialGame) == 1 && countOfType(*able, vd::GETriggerObjectSpawner) == 1 &&
               countOfType(*baker, vd::GETriggerObjectSpawner) == 1;
    }));
    idle();
    for (const auto& e : able->received) {
        if (e->getType() == vd::GESpecialGame) {
            EXPECT_EQ(static_cast<const vd::SpecialGameEvent&>(*e).m_kind, 0);
        }
        if (e->getType() == vd::GETriggerObjectSpawner) {
            EXPECT_EQ(static_cast<const vd::TriggerObjectSpawnerEvent&>(*e).m_spawnerIndex, 7u);
        }
    }
    EXPECT_EQ(countOfType(*able, vd::GETriggerObjectSpawner), 1u) << "the wide index was not sent";
    EXPECT_EQ(countOfType(*baker, vd::GESpecialGame), 0u);
    EXPECT_EQ(countOfType(*dog, vd::GESpecialGame), 0u);
    EXPECT_EQ(countOfType(*dog, vd::GETriggerObjectSpawner), 0u);
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
}

// A living soldier may change to a kit its team has on this level; the dead, those in a vehicle and requests for
// kits the level lacks change nothing, and a kit whose template is missing is reported without ending anything.
TEST_F(ChatTest, KitChangesNeedALivingSoldierAndAKitOfTheTeam) {
    vd::VDPlayer* player = m_game->createRemotePlayer("soldier", 1, 20, orn2::Vec3(), orn2::Vec3(), false);
    ASSERT_NE(player, nullptr);
    // A template of the kit class whose objects are plain ones stands in for a kit's.
    auto* kitClass = new vdtest::SpawnedSoldierModule();
    orn2::classManager->registerModule(kitClass);
    kitClass->release();
    ASSERT_NE(m_world->templates->createTemplate(orn2::world::CID_KitTemplate, "assaultKit"), nullptr);
    m_game->setKit(1, 2, "assaultKit");
    m_game->setKit(1, 3, "missingKit");
    m_game->setKit(2, 4, "assaultKit");
    playertest::ClassTemplate soldierTemplate{"soldier", orn2::world::CID_VDSoldierTemplate};
    playertest::ClassTemplate jeepTemplate{"jeep", 38017};
    playertest::FakeCamera camera;
    playertest::Seat soldier{&soldierTemplate, "soldier", nullptr};
    playertest::Seat jeep{&jeepTemplate, "jeep", nullptr};
    soldier.cameras = jeep.cameras = {&camera};
    orn2::world::IObject* spectating = player->getVehicle();
    struct Case {
        const char* what;
        bool alive;
        orn2::world::IObject* vehicle;
        uint8_t kit;
        int32_t kitAfter;
        size_t warnings;
    };
    const Case cases[] = {
        {"a living soldier", true, &soldier, 2, 2, 0},
        {"a dead player", false, &soldier, 2, 0, 0},
        {"a player in a vehicle", true, &jeep, 2, 0, 0},
        {"a player in its spectator camera", true, spectating, 2, 0, 0},
        {"a kit the level lacks", true, &soldier, 5, 0, 0},
        {"a kit of the other team", true, &soldier, 4, 0, 0},
        {"a kit without its template", true, &soldier, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->setKit(0);
        player->setAlive(c.alive);
        player->setVehicle(c.vehicle, -1);
        vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
        m_game->changePlayerKit(player, c.kit);
        EXPECT_EQ(player->getKit(), c.kitAfter);
        EXPECT_EQ(log.count(orn2::c_DTWarning), c.warnings);
        EXPECT_EQ(log.count(orn2::c_DTError), 0u);
        if (c.warnings) {
            EXPECT_TRUE(log.contains("Unable to create the requested kit! missingKit"));
        }
    }
    player->setVehicle(spectating, -1);
}

// The console's listing: where each player plays from, the player's key where the server lists keys, and bots
// marked as such.
TEST_F(ChatTest, TheListingTellsWhereEachPlayerPlaysFrom) {
    struct Bots : orn2::world::IAIMain {
        Bots() { orn2::world::aiMain = this; }
        ~Bots() override { orn2::world::aiMain = nullptr; }
        void objectMoved(orn2::IBase*) override {}
    } bots;
    Peer* able = addPeer("Able", 1);
    ASSERT_TRUE(able);
    const int32_t host = m_game->createPlayer("Host", 1, nullptr, orn2::Vec3(), false);
    const int32_t botId = m_game->createUnspawnedAIPlayer("Bot", 2);
    ASSERT_GE(host, 0);
    ASSERT_GE(botId, 0);
    std::string address;
    ASSERT_TRUE(m_game->getNetServer()->getAddressText(able->id, address));
    const std::string remote = "Id:" + std::to_string(able->id) + " - Able is remote ip: " + address;
    const std::string local = "Id:" + std::to_string(host) + " - Host is local.\n";
    const std::string bot = "Id:" + std::to_string(botId) + " - Bot is remote ";
    EXPECT_EQ(m_game->listPlayers(), remote + "\n" + local + bot + " is an AI bot.\n") << "a LAN server shows no keys";
    // A bot has no address, and no key of its own.
    m_owner.playerKeys = true;
    EXPECT_EQ(m_game->listPlayers(),
              remote + " hash:0123456789abcdef0123456789abcdef\n" + local + bot + " hash: is an AI bot.\n");
}

}  // namespace
}  // namespace chattest
