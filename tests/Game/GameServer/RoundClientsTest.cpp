// What the clients of a hosting game server see of a round's end: the round tallies, the notice of the map
// change with its reconnect password, and the drop when the server restarts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/GameServer/RoundOwner.h"
#include "Game/Players/VDPlayer.h"

namespace roundclientstest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

class RoundClientsTest : public vdtest::HostedGameServerTest {
protected:
    void SetUp() override {
        HostedGameServerTest::SetUp();
        m_game->setOwner(&m_rounds);
    }

    vdtest::RoundOwner m_rounds;
};

// The last round's end: every tally in pages of ten by template id, the notice of the restart with the password
// and the next mod, the round-over status; when the countdown has run, the drop with reason 25 and the restart
// with the reconnect options of the one client there was.
TEST_F(RoundClientsTest, TheLastRoundTellsTheClientsThenDropsThem) {
    GameTestClient client;
    ASSERT_NE(connect(client), nullptr);
    Events joined;
    ASSERT_TRUE(client.join({}, joined));
    const int32_t id = client.transport().connectionId();
    vd::VDPlayer* player = vd::toVDPlayer(orn2::world::playerManager->getPlayer(id));
    ASSERT_NE(player, nullptr);
    for (uint32_t t = 25; t >= 1; --t) player->setVehicleDestroyed(t * 3, static_cast<uint16_t>(t));
    for (uint32_t t = 0; t < 10; ++t) player->setBulletsFired(100 + t, 7);

    m_game->setRule<&kesk::vd::GameRules::nrOfRounds>(1);
    m_game->setGameStatus(2);
    m_game->getRoundFlow().update(1.0f / 30.0f);
    Events received;
    auto statuses = [&] {
        std::vector<int32_t> seen;
        for (const auto& e : received)
            if (e->getType() == vd::GEGameStatus) seen.push_back(static_cast<const vd::GameStatusEvent&>(*e).m_status);
        return seen;
    };
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(received);
            return statuses().size() >= 3;
        },
        c_deadline));
    EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 5, 2}));

    std::vector<int32_t> killPages, shotPages;
    std::vector<uint32_t> killKeys;
    std::vector<vd::GameEventType> order;
    for (const auto& e : received) {
        order.push_back(e->getType());
        const auto* page = dynamic_cast<const vd::PlayerStatsEvent*>(e.get());
        if (!page) continue;
        EXPECT_EQ(page->m_playerId, id);
        if (e->getType() == vd::GEStatsKills) {
            killPages.push_back(page->m_lastIndex);
            for (uint32_t i = 0; i <= page->m_lastIndex; ++i) {
                killKeys.push_back(page->m_keys[i]);
                EXPECT_EQ(page->m_counts[i], page->m_keys[i] / 3);
            }
        }
        if (e->getType() == vd::GEStatsShots) shotPages.push_back(page->m_lastIndex);
        EXPECT_NE(e->getType(), vd::GEStatsHits) << "an empty tally sends nothing";
    }
    EXPECT_EQ(killPages, (std::vector<int32_t>{9, 9, 4}));
    EXPECT_EQ(shotPages, std::vector<int32_t>{9});
    ASSERT_EQ(killKeys.size(), 25u);
    for (size_t i = 0; i < killKeys.size(); ++i) EXPECT_EQ(killKeys[i], 3 * (i + 1)) << "by increasing template id";

    const vd::GameStatusEvent* notice = nullptr;
    for (const auto& e : received)
        if (e->getType() == vd::GEGameStatus && static_cast<const vd::GameStatusEvent&>(*e).m_status == 5)
            notice = static_cast<const vd::GameStatusEvent*>(e.get());
    ASSERT_NE(notice, nullptr);
    const std::string password = m_game->getReconnectPassword();
    EXPECT_EQ(password.size(), 4u);
    EXPECT_EQ(notice->getReconnectText(), password);
    EXPECT_EQ(notice->getMapName(), "nextmod");

    for (int32_t tick = 0; tick < 400 && m_rounds.restarts.empty(); ++tick) m_game->getRoundFlow().update(1.0f / 30.0f);
    EXPECT_EQ(m_rounds.restarts, std::vector<std::string>{"+reconnectPassword " + password + " +reconnectSlots 1"});
    EXPECT_TRUE(m_game->getPacketPump()->getConnections().empty());
    client.runUntil(
        [&] {
            client.takeEvents(received);
            return client.transport().countOfType(NetTestClient::c_disconnect) > 0;
        },
        c_deadline);
    EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 5, 2, 5})) << "the restart's own notice comes before the drop";
    const auto disconnect = client.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->u32(8), 25u);
}

}  // namespace
}  // namespace roundclientstest
