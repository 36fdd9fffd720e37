// Each client's connection type and the choke, on a hosting game server with real clients.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/ConnectionBandwidth.h"
#include "Game/GameServer/HostedGameServer.h"

namespace connectionbandwidthtest {
namespace {

using namespace kesk;

class ConnectionBandwidthTest : public vdtest::HostedGameServerTest {
protected:
    vd::ConnectionBandwidth& bandwidth() { return m_game->getConnectionBandwidth(); }
};

// The choke shares its limit out among the connections: first smaller packets, then, below 261 bytes, slower
// updates that the client is told of.
TEST_F(ConnectionBandwidthTest, TheBandwidthChokeSharesItsLimitOut) {
    vdtest::GameTestClient first, second;
    vd::ClientConnection* a = connect(first);
    vd::ClientConnection* b = connect(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    struct Case {
        uint32_t limit;
        int32_t rateBefore, sizeBefore;
        int32_t rateAfter, sizeAfter;
        uint32_t rateEvents;
    };
    const Case cases[] = {
        {0, 20, 1400, 20, 1400, 0},        // no choke
        {56000, 20, 1400, 20, 1400, 0},    // the limit is not below the total
        {30000, 20, 1400, 20, 750, 0},     // share 15,000
        {5000, 20, 1400, 15, 1400, 1},     // share 2,500: 125-byte packets would be too small
        {5000, 10, 1400, 10, 1400, 0},     // already at the slowest rate it lowers to
        {5000, 12, 1400, 10, 1400, 1},
    };
    for (const Case& c : cases) {
        uint32_t queued[2] = {};
        for (vd::ClientConnection* connection : {a, b}) {
            connection->setUpdateRate(c.rateBefore);
            connection->setPacketSizeLimit(c.sizeBefore);
            queued[connection == b] = connection->getGameEventManager().getQueuedCount();
        }
        m_game->setRule<&kesk::vd::GameRules::bandwidthChokeLimit>(c.limit);
        EXPECT_EQ(m_game->getRules().bandwidthChokeLimit, c.limit);
        for (vd::ClientConnection* connection : {a, b}) {
            EXPECT_EQ(connection->getUpdateRate(), c.rateAfter) << c.limit << " from rate " << c.rateBefore;
            EXPECT_EQ(connection->getPacketSizeLimit(), c.sizeAfter) << c.limit << " from rate " << c.rateBefore;
            EXPECT_EQ(connection->getGameEventManager().getQueuedCount() - queued[connection == b], c.rateEvents)
                << c.limit;
        }
    }

    // The client reads each new rate it was given.
    std::vector<int> rates;
    ASSERT_TRUE(first.runUntil(
        [&] {
            while (vd::GameEvent* e = first.connection().getGameEventManager().popReceivedEvent()) {
                if (e->getType() == vd::GEUpdateRate) rates.push_back(static_cast<vd::UpdateRateEvent*>(e)->m_updateRate);
                delete e;
            }
            return rates.size() >= 2;
        },
        c_deadline));
    EXPECT_EQ(rates, (std::vector<int>{15, 10}));
}

// Lowering the allowed type slows every faster client down to it; a client asking for more gets the allowed type.
TEST_F(ConnectionBandwidthTest, TheAllowedConnectionTypeCapsEveryClient) {
    vdtest::GameTestClient lan, modem;
    vd::ClientConnection* fast = connect(lan);
    vd::ClientConnection* slow = connect(modem);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    const int32_t fastId = lan.transport().connectionId();
    const int32_t slowId = modem.transport().connectionId();
    ASSERT_TRUE(bandwidth().setClientConnectionType(fastId, vd::CTLanT1));
    ASSERT_TRUE(bandwidth().setClientConnectionType(slowId, vd::CTModem28Kbps));
    EXPECT_EQ(fast->getUpdateRate(), 20);
    EXPECT_EQ(fast->getPacketSizeLimit(), 640);

    m_game->setRule<&kesk::vd::GameRules::maxAllowedConnectionType>(vd::CTModem56Kbps);
    EXPECT_EQ(fast->getConnectionType(), vd::CTModem56Kbps);
    EXPECT_EQ(fast->getUpdateRate(), 10);
    EXPECT_EQ(fast->getPacketSizeLimit(), 350);
    EXPECT_EQ(slow->getConnectionType(), vd::CTModem28Kbps) << "a slower client stays as it is";
    EXPECT_EQ(slow->getUpdateRate(), 4);

    ASSERT_TRUE(bandwidth().setClientConnectionType(slowId, vd::CTCable256Kbps));
    EXPECT_EQ(slow->getConnectionType(), vd::CTModem56Kbps);
    for (vd::ConnectionType refused : {vd::CTNumTypes, vd::ConnectionType(-1), vd::ConnectionType(40)})
        EXPECT_FALSE(bandwidth().setClientConnectionType(slowId, refused)) << int(refused);
    EXPECT_EQ(slow->getConnectionType(), vd::CTModem56Kbps);
    EXPECT_FALSE(bandwidth().setClientConnectionType(200, vd::CTLanT1)) << "no such connection";
}

}  // namespace
}  // namespace connectionbandwidthtest
