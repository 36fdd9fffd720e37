/*
 * Pins down the wire formats of the gameplay events: flags, pickups, game status, scores,
 * statistics pages and hits. A table pairs each event with its bit count and expected fields, and
 * the shared helper writes it, reads it back and writes it again. Two further tests cover the
 * limits, one for values that the sender must refuse and one for hand-built input that the
 * receiver must reject. The limits agree on both sides: score kinds up to 10, last index up to 9
 * and map names up to 31 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameEvents/GamePlayEvents.h"

namespace gameplayeventstest {
namespace {

using namespace kesk::vd;
using namespace vdtest;

class GamePlayEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGameEventSystem(); }
};

// Fills the fields whatever the kind, so the table can show which ones a kind really sends: kind 7
// sends the player alone and its weapon reads back as 0, while kinds 3 and 6 send 48 bits more.
ScoreMsgEvent score(uint32_t kind) {
    ScoreMsgEvent e;
    e.m_kind = kind;
    e.m_playerId = 9;
    e.m_victimId = 10;
    e.m_weaponTemplateId = 0xABCDEF01;
    e.m_extra = 2;
    return e;
}

// A page of three filled entries.
template <class T>
EventPtr statsPage() {
    return with<T>([](T& e) {
        // The index of the last entry, not a count: 2 stands for entries 0 to 2.
        e.m_lastIndex = 2;
        e.m_playerId = 4;
        for (uint32_t i = 0; i < 3; ++i) {
            e.m_keys[i] = 0x10000 + i;
            e.m_counts[i] = uint16_t(1000 * (i + 1));
        }
    });
}

// A page has a fixed length. Ten entries of 32 + 16 bits are sent even when three are filled, with
// zeros for the rest, which gives 480 bits after the two leading bytes.
void statsWire(Wire& w) {
    w.bits(2, 8).bits(4, 8);
    for (uint32_t i = 0; i < 10; ++i) w.bits(i < 3 ? 0x10000 + i : 0, 32).bits(i < 3 ? 1000 * (i + 1) : 0, 16);
}

TEST_F(GamePlayEventsTest, EveryFormatHasItsExactBitsAndReadsBack) {
    // Each length is written as a sum that begins with the 7-bit id. Status 5 adds 40 bits of
    // password text, four characters and a zero, then a length byte and that many map characters:
    // 10 characters make 7 + 8 + 40 + 8 + 80 = 143 bits.
    const WireCase cases[] = {
        {"flag holder",
         [] {
             return with<FlagHolderEvent>([](auto& e) {
                 e.m_pickedUp = true;
                 e.m_playerId = 5;
             });
         },
         7 + 1 + 8, [](Wire& w) { w.bits(1, 1).bits(5, 8); }},
        {"handle pickup",
         [] {
             return with<HandlePickupEvent>([](auto& e) {
                 e.m_playerId = 5;
                 e.m_itemNetworkId = 2000;
             });
         },
         7 + 8 + 16, [](Wire& w) { w.bits(5, 8).bits(2000, 16); }},
        {"status 2 is the status alone",
         [] { return EventPtr(std::make_unique<GameStatusEvent>(uint8_t(2), "pw", "map")); }, 7 + 8,
         [](Wire& w) { w.bits(2, 8); },
         [](const StreamableEvent& e) {
             // The event was built with a map name, but status 2 sends no texts, so the receiver
             // must end up with an empty name and length 0.
             EXPECT_EQ(as<GameStatusEvent>(e).m_mapNameLength, 0);
             EXPECT_EQ(as<GameStatusEvent>(e).getMapName(), "");
         }},
        {"status 5 with a 10-character map and a 2-character password",
         [] { return EventPtr(std::make_unique<GameStatusEvent>(uint8_t(5), "ab", "tiny_map10")); },
         7 + 8 + 40 + 8 + 80, [](Wire& w) { w.bits(5, 8).bits('a', 8).bits('b', 8).bits(0, 24).bits(10, 8).text("tiny_map10", 10); },
         [](const StreamableEvent& e) {
             EXPECT_EQ(as<GameStatusEvent>(e).getReconnectText(), "ab");
             EXPECT_EQ(as<GameStatusEvent>(e).getMapName(), "tiny_map10");
         }},
        {"status 5 keeps four characters of the password",
         [] { return EventPtr(std::make_unique<GameStatusEvent>(uint8_t(5), "secretpw", "m")); }, 7 + 8 + 40 + 8 + 8,
         [](Wire& w) { w.bits(5, 8).text("secr", 5).bits(1, 8).text("m", 1); }},
        {"control point captured",
         [] {
             return with<ControlPointCapturedEvent>([](auto& e) {
                 e.m_firstValue = 1;
                 e.m_secondValue = 255;
             });
         },
         7 + 16, [](Wire& w) { w.bits(1, 8).bits(255, 8); }},
        {"special game", [] { return EventPtr(std::make_unique<SpecialGameEvent>(uint8_t(3))); }, 7 + 2,
         [](Wire& w) { w.bits(3, 2); }},
        {"score spawned carries kind and player only", [] { return EventPtr(std::make_unique<ScoreMsgEvent>(score(7))); },
         7 + 4 + 8, [](Wire& w) { w.bits(7, 4).bits(9, 8); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<ScoreMsgEvent>(e).m_weaponTemplateId, 0u); }},
        {"score kill carries victim, weapon and extra", [] { return EventPtr(std::make_unique<ScoreMsgEvent>(score(3))); },
         7 + 4 + 8 + 48, [](Wire& w) { w.bits(3, 4).bits(9, 8).bits(10, 8).bits(0xABCDEF01, 32).bits(2, 8); }},
        {"score team kill", [] { return EventPtr(std::make_unique<ScoreMsgEvent>(score(6))); }, 7 + 4 + 8 + 48,
         [](Wire& w) { w.bits(6, 4).bits(9, 8).bits(10, 8).bits(0xABCDEF01, 32).bits(2, 8); }},
        {"score kind 10 ends the range", [] { return EventPtr(std::make_unique<ScoreMsgEvent>(score(10))); }, 7 + 4 + 8,
         [](Wire& w) { w.bits(10, 4).bits(9, 8); }},
        {"kills page of three entries", [] { return statsPage<StatsKillsEvent>(); }, 7 + 16 + 480, statsWire},
        {"shots page", [] { return statsPage<StatsShotsEvent>(); }, 7 + 16 + 480, statsWire},
        {"hits page", [] { return statsPage<StatsHitsEvent>(); }, 7 + 16 + 480, statsWire},
        {"suicide is the id alone", [] { return with<SuicideEvent>([](auto&) {}); }, 7, [](Wire&) {}},
        {"trigger object spawner", [] { return with<TriggerObjectSpawnerEvent>([](auto& e) { e.m_spawnerIndex = 200; }); },
         7 + 8, [](Wire& w) { w.bits(200, 8); }},
        {"hit from position", [] { return EventPtr(std::make_unique<HitFromPosEvent>(uint8_t(6), uint8_t(200))); },
         7 + 3 + 8, [](Wire& w) { w.bits(6, 3).bits(200, 8); }},
    };
    for (const WireCase& c : cases) expectWireCase(c);
}

TEST_F(GamePlayEventsTest, UnwritableValuesAreRefused) {
    // Kind 11 would fit into its 4 bits, so the refusal comes from a range check and not from the
    // field width.
    ScoreMsgEvent kind11 = score(11);
    EXPECT_FALSE(writes(kind11));
    StatsHitsEvent page;
    page.m_lastIndex = 10;
    EXPECT_FALSE(writes(page));
    GameStatusEvent restart(5, "pw", "map");
    // Set by hand after construction, because the length has to pass the limit while the stored
    // name stays short.
    restart.m_mapNameLength = 32;
    EXPECT_FALSE(writes(restart));
}

TEST_F(GamePlayEventsTest, MalformedReceivedEventsFailTheRead) {
    struct Case {
        const char* name;
        GameEventType type;
        std::function<void(Wire&)> fields;
        bool ok;
    };
    // Builds a page with its full body of ten zero entries, so that the last index alone decides
    // whether the read succeeds.
    auto page = [](uint32_t lastIndex) {
        return [lastIndex](Wire& w) {
            w.bits(lastIndex, 8).bits(0, 8);
            for (int i = 0; i < 10; ++i) w.bits(0, 32).bits(0, 16);
        };
    };
    // Each limit is tried on both sides, such as map lengths 31 and 32 with the characters present
    // in full. The cut cases allow for rounding up to whole bytes: the short status has 39 bits
    // and arrives as 40, leaving 25 for a password that needs 40.
    const Case cases[] = {
        {"score kind 10", GEScoreMsg, [](Wire& w) { w.bits(10, 4).bits(1, 8); }, true},
        {"score kind 11", GEScoreMsg, [](Wire& w) { w.bits(11, 4).bits(1, 8); }, false},
        {"score kind 15", GEScoreMsg, [](Wire& w) { w.bits(15, 4).bits(1, 8).bits(0, 32).bits(0, 16); }, false},
        {"stats last index 9", GEStatsKills, page(9), true},
        {"stats last index 10", GEStatsShots, page(10), false},
        {"stats last index 255", GEStatsHits, page(255), false},
        {"status 5 map name 31", GEGameStatus, [](Wire& w) { w.bits(5, 8).text("pw", 5).bits(31, 8).text("", 31); }, true},
        {"status 5 map name 32", GEGameStatus, [](Wire& w) { w.bits(5, 8).text("pw", 5).bits(32, 8).text("", 32); }, false},
        {"status 5 cut short", GEGameStatus, [](Wire& w) { w.bits(5, 8).text("pw", 3); }, false},
        {"kill cut short", GEScoreMsg, [](Wire& w) { w.bits(3, 4).bits(1, 8).bits(2, 8); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper also expects the stream's error state to be cleared, for failed reads as well
        // as good ones.
        EXPECT_EQ(readsBack(c.type, c.fields), c.ok);
    }
}

}  // namespace
}  // namespace gameplayeventstest
