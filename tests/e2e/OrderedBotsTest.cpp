// The fill's bots on the running server's AI sample level, under their sides' strategic AIs as the level ships them:
// no line of the start-up orders a bot anywhere. A bot is spawned with no waypoints; the orders its side gives at
// its next strategic step become its waypoint list, which the soldiers' move behaviour walks through their waypoint
// plan. A staged copy of the level differs from it in its scripts' lines alone: the AI script subscribes the radio's
// "hold position" with a fade long enough for the level's weights, and the bases' vehicles are switched off (with a
// round that needs no players to start, so that no restart switches them on again), since a bot beside one takes it
// before its first order and its soldier then rides. Joined test clients watch the bots' soldiers, one of team 1 and
// one of team 2: team-mates are always in a client's scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIRadio.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

namespace orderedbotstest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace world = kesk::orn2::world;
using kesk::orn2::Vec3;

// Team 1's lakeside spawn point (its global group 4; its base's is group 1) and the middle control point.
constexpr float c_lakesideX = 335.0f;
constexpr float c_lakesideZ = 500.0f;
constexpr uint8_t c_lakesideGroup = 4;
constexpr uint8_t c_baseGroup = 1;
constexpr float c_middleX = 500.0f;
constexpr float c_middleZ = 500.0f;
// The soldier's own top speed (the AI's template counts on 5).
constexpr float c_soldierTopSpeed = 8.0f;

float flatDistance(const Vec3& a, float x, float z) { return std::hypot(a.x - x, a.z - z); }
float flatDistance(const Vec3& a, const Vec3& b) { return flatDistance(a, b.x, b.z); }

// Where the client's replica of a soldier stood, by the server's game time of the state.
struct Sample {
    float time = 0.0f;
    Vec3 at;
};

// A bot's soldier as one client sees it: the states of its replica, one a server tick, while the bot is on foot.
struct Track {
    int32_t team = 0;
    uint16_t soldier = 0;
    bool onFoot = true;
    std::vector<Sample> samples;

    // The farthest the soldier was from where it stood at `from`, over the states up to `to`.
    float driftBetween(float from, float to) const {
        const Sample* start = at(from);
        float most = 0.0f;
        for (const Sample& s : samples)
            if (start && s.time >= start->time && s.time <= to) most = std::max(most, flatDistance(s.at, start->at));
        return most;
    }
    // The first state at or after the time; null for none.
    const Sample* at(float time) const {
        for (const Sample& s : samples)
            if (s.time >= time) return &s;
        return nullptr;
    }
    // The fastest it went over a second or more: a state carries the time of the packet it came in, which may be
    // a tick off the soldier's own, so the pace between neighbouring states jitters.
    float fastest() const {
        float most = 0.0f;
        size_t from = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            while (from + 1 < i && samples[i].time - samples[from + 1].time >= 1.0f) ++from;
            const float dt = samples[i].time - samples[from].time;
            if (dt >= 1.0f) most = std::max(most, flatDistance(samples[i].at, samples[from].at) / dt);
        }
        return most;
    }
};

// Follows every bot the client was told of: holds a replica of each soldier a bot is given, as a client makes one
// (the client holds those given after its join itself), and records its states.
class BotWatch {
public:
    void follow(vdtest::GameTestClient& client, std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard) {
        client.takeEvents(heard);
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GECreatePlayer) {
                const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
                if (created.m_isAI) m_tracks[created.getName()].team = created.m_team;
            }
        for (auto& [name, track] : m_tracks) {
            const vdtest::BotBody body = vdtest::bodyOfBot(heard, name);
            track.onFoot = body.vehicle == 0;
            if (body.soldier != track.soldier) {
                track.soldier = body.soldier;
                track.samples.clear();
            }
            if (!track.soldier || !track.onFoot) continue;
            // Once: a soldier that went was let go with its object, and its id may name another object since.
            if (m_held.insert(track.soldier).second && !client.ghostOf(track.soldier))
                client.holdGhostOfClass(track.soldier, world::VDSoldierNetworkableTraits::c_classId, true);
            auto* replica = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(track.soldier));
            if (!replica || replica->getRingCount() == 0) continue;
            const world::VDSoldierRecord* newest = replica->getRingEntry(replica->getNewestIndex());
            // A state at the world's origin is one from before the soldier was put at his spawn point (seen under
            // load); no spawn point or walk of the level lies there.
            if (!newest || (newest->position.x == 0.0f && newest->position.z == 0.0f)) continue;
            const float time = newest->timeStamp / 1000.0f;
            if (track.samples.empty() || time > track.samples.back().time)
                track.samples.push_back({time, newest->position});
        }
    }
    const std::map<std::string, Track>& tracks() const { return m_tracks; }
    // The newest game time of any state seen; 0 before the first.
    float now() const {
        float newest = 0.0f;
        for (const auto& [name, track] : m_tracks)
            if (!track.samples.empty()) newest = std::max(newest, track.samples.back().time);
        return newest;
    }
    std::string describe() const {
        std::ostringstream text;
        for (const auto& [name, track] : m_tracks) {
            text << name << " of team " << track.team << (track.onFoot ? "" : " (in a vehicle)");
            if (!track.samples.empty())
                text << ": " << track.samples.front().at.x << "/" << track.samples.front().at.z << " at "
                     << track.samples.front().time << " s, " << track.samples.back().at.x << "/"
                     << track.samples.back().at.z << " at " << track.samples.back().time << " s";
            text << "\n";
        }
        return text.str();
    }

private:
    std::map<std::string, Track> m_tracks;
    std::set<uint16_t> m_held;
};

// The team's bots on foot, seen since their soldier spawned.
std::vector<std::string> botsOnFoot(const BotWatch& watch, int32_t team) {
    std::vector<std::string> names;
    for (const auto& [name, track] : watch.tracks())
        if (track.team == team && track.onFoot && !track.samples.empty()) names.push_back(name);
    return names;
}

class OrderedBotsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        namespace fs = std::filesystem;
        fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        // After the level's last "aiSettings.setMaxNBots", which builds the radio anew. The level's weights let a
        // bot walk again once the hold's level is 0.000625 below full: a fade over ten hours keeps him 22 s.
        ASSERT_TRUE(vdtest::editStaged(install, "objects/ai/ai.con", "AI.saiEnable 1\n",
                                       "AI.saiEnable 1\nAIRadio.subscribeToMessage RMLocalHoldPosition 36000 1\n"));
        // The round under way when the second client joins would start afresh, its spawners on again: the round
        // starts as the server does, needing no players.
        ASSERT_TRUE(vdtest::editStaged(install, "objects/vehicles/vehicles_spawners.con", "Object.name base2_tank\n",
                                       std::string("Object.name base2_tank\n") +
                                           vdtest::c_withoutTheAILevelsBaseVehicles + "game.setMinNrOfPlayers 0\n"));
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_radio"));
        addSettings("game.serverGameStartDelay 0\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
        install.write(c_autoexec, "");
        ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
        ASSERT_NO_FATAL_FAILURE(awaitListing());
        joinAs(caller, "Caller", 1, heard);
        if (HasFatalFailure()) return;
        callerId = caller.transport().connectionId();
        // Team 2's watcher only looks on: it never spawns.
        joinAs(watcher, "Watcher", 2, watched);
    }
    void TearDown() override {
        if (server.running()) {
            caller.transport().sendDisconnect(0);
            watcher.transport().sendDisconnect(0);
            server.writeStdin("quit\r");
            EXPECT_TRUE(server.waitExit(60s)) << server.out();
            EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
        }
        EXPECT_FALSE(caller.readFailed()) << caller.readFailure();
        EXPECT_FALSE(watcher.readFailed()) << watcher.readFailure();
        ListedServerTest::TearDown();
    }
    void joinAs(vdtest::GameTestClient& client, const std::string& name, uint8_t team, Events& events) {
        ASSERT_GE(join(client, name, team, events), 0) << server.out();
    }
    // Both clients talk to the server, following the bots, until the condition holds or the wall-clock time passes.
    bool runUntil(const std::function<bool()>& condition, std::chrono::seconds timeout) {
        return caller.runUntil(
            [&] {
                watcher.runUntil([] { return true; }, 0ms);
                teamOne.follow(caller, heard);
                teamTwo.follow(watcher, watched);
                return condition() || !server.running();
            },
            timeout) &&
               server.running();
    }
    // Where the caller's own soldier stands; false before it does.
    bool callerAt(Vec3& at) {
        auto* replica = dynamic_cast<world::VDSoldierNetworkable*>(caller.ghostOf(caller.ownSoldierId()));
        if (!replica || replica->getRingCount() == 0) return false;
        at = replica->getRingEntry(replica->getNewestIndex())->position;
        return true;
    }

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient caller;
    vdtest::GameTestClient watcher;
    Events heard;
    Events watched;
    int32_t callerId = -1;
    BotWatch teamOne;
    BotWatch teamTwo;
};

// A bot of team 1 walks 60 m closer to the middle control point than where it spawned, at a soldier's pace, as team
// 1's client sees it. Nothing but the move behaviour takes a soldier bot that far (idle lets go of its controls, the
// look around turns it where it stands, fire stands, cover runs at most 30 m, and no vehicle stands on the staged
// level), and it bids only with a waypoint list, which here only its side's order gives: the middle is where both
// sides' strategies send their attacks at even tickets, and 60 m towards it leads out of team 1's base area (170 to
// 240 by 170 to 230) from either of its spawn points. Farther on team 2's bots, who walk from their forward point to
// the middle too, come within a rifle's reach and fight.
constexpr float c_closing = 60.0f;

TEST_F(OrderedBotsTest, AFillBotOfTeamOneWalksFromItsSpawnTowardTheMiddleItsSideSendsItTo) {
    if (HasFatalFailure()) return;
    std::string closer;
    const auto closedIn = [&] {
        for (const std::string& name : botsOnFoot(teamOne, 1)) {
            const Track& track = teamOne.tracks().at(name);
            if (flatDistance(track.samples.back().at, c_middleX, c_middleZ) <=
                flatDistance(track.samples.front().at, c_middleX, c_middleZ) - c_closing)
                closer = name;
        }
        return !closer.empty();
    };
    // Its side's first orders after the spawn come at its next strategic step, 35 s on; then a walk of some 13 s.
    runUntil(closedIn, 200s);
    ASSERT_FALSE(closer.empty()) << "no bot of team 1 came closer to the middle:\n" << teamOne.describe();
    for (const auto& [name, track] : teamOne.tracks()) EXPECT_TRUE(track.onFoot) << name << " found a vehicle";
    const Track& walker = teamOne.tracks().at(closer);
    const Sample* setOff = nullptr;
    for (const Sample& s : walker.samples)
        if (!setOff && flatDistance(s.at, walker.samples.front().at) > 3.0f) setOff = &s;
    ASSERT_NE(setOff, nullptr);
    EXPECT_LE(walker.fastest(), c_soldierTopSpeed) << teamOne.describe();
    std::cerr << closer << " set off from " << walker.samples.front().at.x << "/" << walker.samples.front().at.z
              << " at " << setOff->time << " s of game time and was at " << walker.samples.back().at.x << "/"
              << walker.samples.back().at.z << " after " << walker.samples.back().time - setOff->time
              << " s, at most " << walker.fastest() << " a second\n";
}

// The caller spawns where team 1's bots did (the lakeside when some did, else the base), and within the radio's 70 m
// of one of them walking off calls "hold position" as a real client calls it. The event log has the call; the bot's soldier stays within 1 m of where it stopped for 5 s of the
// server's game time, while a bot of team 2 walks on, as team 2's watcher sees it.
TEST_F(OrderedBotsTest, ATeamMatesHoldCallStopsAWalkingBotWhileTheOtherTeamsWalksOn) {
    if (HasFatalFailure()) return;
    constexpr uint16_t c_hold = kesk::vd::ai::RMLocalHoldPosition;
    // Their spawns are the strategic AI's first choices, which come within the first seconds.
    ASSERT_TRUE(runUntil([&] { return teamOne.now() >= 5.0f && !botsOnFoot(teamOne, 1).empty(); }, 60s))
        << teamOne.describe();
    uint8_t group = c_baseGroup;
    for (const std::string& name : botsOnFoot(teamOne, 1))
        if (flatDistance(teamOne.tracks().at(name).samples.front().at, c_lakesideX, c_lakesideZ) < 3.0f)
            group = c_lakesideGroup;
    ASSERT_NO_FATAL_FAILURE(vdtest::askToSpawn(caller, 1, group, kesk::vd::KTAssault));
    std::string holder;
    Vec3 own;
    const auto underWay = [&] {
        if (!callerAt(own)) return false;
        for (const std::string& name : botsOnFoot(teamOne, 1)) {
            const Track& track = teamOne.tracks().at(name);
            const Sample& last = track.samples.back();
            const Sample* second = track.at(last.time - 1.0f);
            // 8 m from where it stood, still walking, and well within the radio's reach of the caller.
            if (flatDistance(last.at, track.samples.front().at) >= 8.0f && second &&
                flatDistance(last.at, second->at) >= 2.0f && flatDistance(last.at, own) <= 50.0f)
                holder = name;
        }
        return !holder.empty();
    };
    runUntil(underWay, 150s);
    ASSERT_FALSE(holder.empty()) << "no bot of team 1 set off beside the caller, at group " << int(group) << ":\n"
                                 << teamOne.describe();
    const float calledAt = teamOne.tracks().at(holder).samples.back().time;
    const uint16_t holderSoldier = teamOne.tracks().at(holder).soldier;

    kesk::vd::RadioMessageEvent call;
    call.m_message = c_hold;
    call.m_broadcast = false;
    call.m_playerId = uint8_t(callerId);
    ASSERT_NO_FATAL_FAILURE(vdtest::sendNow(caller, call));
    // The call in the log, once, by the caller.
    std::vector<vdtest::LoggedEvent> calls;
    const auto logged = [&] {
        calls.clear();
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        for (const vdtest::LoggedEvent& event : vdtest::eventsOf(file.empty() ? "" : vdtest::fileBytes(file)))
            if (event.name == "radioMessage") calls.push_back(event);
        return !calls.empty();
    };
    ASSERT_TRUE(runUntil(logged, 60s)) << server.out();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().param("player_id"), std::to_string(callerId));
    EXPECT_EQ(calls.front().param("message"), std::to_string(c_hold));
    EXPECT_EQ(calls.front().param("broadcast"), "0");

    // A decision or two for the call to stop him and his soldier to come to rest, then 5 s held.
    const float stoppedAt = calledAt + 1.5f;
    const float heldTo = stoppedAt + 5.0f;
    const auto held = [&] {
        return teamOne.tracks().at(holder).samples.back().time >= heldTo && teamTwo.now() >= heldTo;
    };
    ASSERT_TRUE(runUntil(held, 120s)) << teamOne.describe() << teamTwo.describe();
    const Track& holderTrack = teamOne.tracks().at(holder);
    ASSERT_EQ(holderTrack.soldier, holderSoldier) << holder << " was given another soldier";
    const float drift = holderTrack.driftBetween(stoppedAt, heldTo);
    EXPECT_LT(drift, 1.0f) << holder << " walked on after the call:\n" << teamOne.describe();
    // A bot of team 2 walks on meanwhile, 10 m at the least: a soldier walks some 25 in that time.
    std::string walkerOn;
    float farthest = 0.0f;
    for (const auto& [name, track] : teamTwo.tracks()) {
        const Sample* from = track.at(stoppedAt);
        const Sample* to = from ? track.at(heldTo) : nullptr;
        if (to && flatDistance(to->at, from->at) > farthest) {
            farthest = flatDistance(to->at, from->at);
            walkerOn = name;
        }
    }
    EXPECT_GE(farthest, 10.0f) << "no bot of team 2 walked on:\n" << teamTwo.describe();
    std::cerr << holder << " was called to hold at " << calledAt << " s of game time and drifted " << drift
              << " m from " << stoppedAt << " s to " << heldTo << " s, while " << walkerOn << " of team 2 walked "
              << farthest << " m\n";
}

#endif

}  // namespace
}  // namespace orderedbotstest
