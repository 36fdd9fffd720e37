// What the event log's entries say of players beyond the writer itself: where an entry places its player, and the
// soldiers' medpack and repair entries as they reach the log.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/PlayingRound.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "VDMainNewRend/SoldierEventLog.h"

namespace kesk::vd::testing {
namespace eventlogplayertest {
namespace {

using orn2::world::SoldierLogSubject;

class EventLogPlayerTest : public vdtest::PlayingRound {};

// A player is placed by the object he controls; sitting in his own free camera, before his first spawn or once
// dead, he controls nothing the log can place.
TEST_F(EventLogPlayerTest, PlayersArePlacedOnlyByWhatTheyControl) {
    VDPlayer* waiting = addPlayer(1);
    vdtest::ArmouredSeat* seat = nullptr;
    VDPlayer* driver = seated(2, &seat, false);
    seat->setPosition(orn2::Vec3(1024.5f, 37.25f, -12.0f));
    VDPlayer* fallen = addLivingPlayer(1);
    ASSERT_TRUE(game->killPlayer(fallen->getId()));
    ASSERT_EQ(fallen->getVehicle(), fallen->getFreeCamera());

    const struct {
        const char* what;
        VDPlayer* player;
        std::optional<orn2::Vec3> location;
    } cases[] = {
        {"before the first spawn", waiting, std::nullopt},
        {"in a vehicle", driver, orn2::Vec3(1024.5f, 37.25f, -12.0f)},
        {"dead", fallen, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.player->getVehicle(), nullptr) << "the free camera is an object of its own";
        const EventLogPlayer named = eventLogPlayerOf(*c.player);
        EXPECT_EQ(named.id, c.player->getId());
        ASSERT_EQ(named.location.has_value(), c.location.has_value());
        if (c.location) {
            EXPECT_EQ(named.location->x, c.location->x);
            EXPECT_EQ(named.location->y, c.location->y);
            EXPECT_EQ(named.location->z, c.location->z);
        }
    }
}

// The soldiers' rows of the vocabulary: the medic or engineer named, the hand weapon's rounds first when there are
// any, then what was healed or repaired.
TEST(SoldierEventLogTest, WritesEachPeriodEntryWithItsParametersInOrder) {
    vdtest::FakeGameServerOwner owner;
    SoldierEventLog log(owner);
    const SoldierLogSubject armed{7, 3};
    const SoldierLogSubject unarmed{7, std::nullopt};
    const struct {
        std::function<void()> write;
        const char* entry;
    } cases[] = {
        {[&] { log.beginMedPack(armed, 9); }, "beginMedPack 7 medpack_status=3 healed_player=9"},
        {[&] { log.beginMedPack(unarmed, 7); }, "beginMedPack 7 healed_player=7"},
        {[&] { log.beginMedPack(unarmed, std::nullopt); }, "beginMedPack 7 healed_player=(unknown)"},
        {[&] { log.endMedPack(armed); }, "endMedPack 7 medpack_status=3"},
        {[&] { log.endMedPack(unarmed); }, "endMedPack 7"},
        {[&] { log.beginRepair(armed, "jeep", 4); },
         "beginRepair 7 repair_status=3 vehicle_type=jeep vehicle_player=4"},
        {[&] { log.beginRepair(unarmed, "a <b>", std::nullopt); }, "beginRepair 7 vehicle_type=a <b>"},
        {[&] { log.endRepair(armed); }, "endRepair 7 repair_status=3"},
    };
    for (const auto& c : cases) {
        owner.events.clear();
        c.write();
        EXPECT_EQ(owner.events, std::vector<std::string>{c.entry});
    }

    owner.eventLogOpen = false;
    owner.events.clear();
    log.beginMedPack(armed, 9);
    log.endRepair(armed);
    EXPECT_TRUE(owner.events.empty()) << "nothing while the log is closed";
}

}  // namespace
}  // namespace eventlogplayertest
}  // namespace kesk::vd::testing
