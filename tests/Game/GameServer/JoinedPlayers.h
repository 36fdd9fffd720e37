#pragma once
// Clients that join the hosted game server as real ones do, all of them talking while the server runs its frames,
// and a clock the test sets to any moment.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Net/INetServer.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/Players/VDPlayer.h"

namespace vdtest {

class JoinedPlayersTest : public HostedGameServerTest {
protected:
    void SetUp() override {
        HostedGameServerTest::SetUp();
        if (HasFatalFailure()) return;
        // Tests move the clock by minutes; the clients stay connected through that.
        m_game->getNetServer()->setTimeout(1000000000u);
        m_owner.maps = {{"sample", kesk::vd::GPM_CQ, "vd2740"}, {"other", kesk::vd::GPM_CTF, "extra"}};
        m_game->setMaxNrOfPlayers(16);
    }
    void TearDown() override {
        m_clients.clear();
        HostedGameServerTest::TearDown();
    }

    void pumpAll() {
        frame();
        for (auto& c : m_clients) c->sendPacket(), c->poll();
    }
    // The id of a client that joined and is the server's joined player; -1 when it did not get there.
    int32_t join(const std::string& name, uint8_t team, const std::string& identity = "0123456789abcdef") {
        auto client = std::make_unique<GameTestClient>();
        GameTestClient& joining = *client;
        if (!connect(joining)) return -1;
        m_clients.push_back(std::move(client));
        joining.setPump([this] { pumpAll(); });
        GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        request.identity = identity;
        std::vector<std::unique_ptr<kesk::vd::GameEvent>> received;
        if (!joining.join(request, received)) return -1;
        const int32_t id = joining.transport().connectionId();
        joining.runUntil([&] { return player(id) && player(id)->isJoined(); }, c_deadline);
        return player(id) && player(id)->isJoined() ? id : -1;
    }
    GameTestClient& client(size_t i) { return *m_clients.at(i); }
    static void queue(GameTestClient& client, const kesk::vd::GameEvent& event) {
        ASSERT_TRUE(sendGameEvent(client.connection().getGameEventManager(), event));
    }
    // A whole line in one fragment, to everyone or to the speaker's team.
    static kesk::vd::ChatFragmentEvent chatLine(const std::string& text, bool everyone = true) {
        kesk::vd::ChatFragmentEvent line;
        line.m_firstFragment = true;
        line.m_everyone = everyone;
        line.m_count = uint8_t(text.size());
        line.m_totalLength = uint8_t(text.size());
        std::memcpy(line.m_characters, text.data(), text.size());
        return line;
    }
    kesk::vd::VDPlayer* player(int32_t id) { return kesk::vd::toVDPlayer(m_world->players->getPlayer(id)); }
    // The round in play, with players enough and no spawn waves.
    void play() {
        m_game->setEnoughPlayers(true);
        m_game->setRule<&kesk::vd::GameRules::spawnWaves>(false);
        m_game->setGameStatus(kesk::vd::GameServer::c_statusPlaying);
    }
    // Every player back in its camera as its own object, as the game's last kills leave them: before a test's own
    // seats go.
    void moveEveryoneToTheirCameras() {
        for (kesk::orn2::world::IPlayer* listed : m_world->players->getPlayers())
            if (kesk::vd::VDPlayer* seated = kesk::vd::toVDPlayer(listed); seated && seated->getFreeCamera()) {
                seated->setVehicle(seated->getFreeCamera(), -1);
                seated->setDefaultVehicle(seated->getFreeCamera());
            }
    }
    void at(double seconds) {
        m_clock = seconds;
        fakeclock::set(m_clock);
    }

    std::vector<std::unique_ptr<GameTestClient>> m_clients;
};

}  // namespace vdtest
