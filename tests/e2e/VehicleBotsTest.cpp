// Bots in the sample mod's own vehicles on the running server's AI sample level: a settings script gives the
// tank, the boat and the aircraft AI templates, places them at rest on the ground (the boat on the dry floor of
// the lake, the level's water lying below it) and adds a bot in each; each stays whole, the aircraft too.
// Bots spawned at points that seat bots take the vehicles standing beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"
#include "support/SampleVehicles.h"

namespace vehiclebotstest {
namespace {

using namespace std::chrono_literals;

// An AI template of a vehicle of the type: physical, mobile on path-finding vehicle 0 (the level's one search map)
// at its top speed, a unit of the equipment type and the control plug-in of its kind with the throttle on the
// throttle input.
std::string vehicleAI(const std::string& name, const std::string& type, const std::string& control, int equipment,
                      float speed) {
    return "AITemplatePlugIn.create Physical " + name + "Physical\n"
           "AITemplatePlugIn.create Mobile " + name + "Mobile\n"
           "AITemplatePlugIn.vehicleNumber 0\n"
           "AITemplatePlugIn.maxSpeed " + std::to_string(speed) + "\n"
           "AITemplatePlugIn.create Unit " + name + "Unit\n"
           "AITemplatePlugIn.equipmentType " + std::to_string(equipment) + "\n"
           "AITemplatePlugIn.create " + control + " " + name + "Control\n"
           "AITemplatePlugIn.driveThrottleControl PIThrottle\n"
           "AITemplate.create " + name + "AI\n"
           "AITemplate.addType " + type + "\n"
           "AITemplate.addPlugIn " + name + "Physical\n"
           "AITemplate.addPlugIn " + name + "Mobile\n"
           "AITemplate.addPlugIn " + name + "Unit\n"
           "AITemplate.addPlugIn " + name + "Control\n"
           "ObjectTemplate.active " + name + "\n"
           "ObjectTemplate.aiTemplate " + name + "AI\n";
}

// The text of the named parameter in one event of the log; empty when it has none.
std::string paramOf(const std::string& event, const std::string& name) {
    const std::string key = "name=\"" + name + "\">";
    const size_t from = event.find(key);
    if (from == std::string::npos) return {};
    const size_t start = from + key.size();
    return event.substr(start, event.find('<', start) - start);
}

// The log's events of that name, in order, each as its player and the vehicle it names.
std::vector<std::pair<std::string, std::string>> loggedEvents(const std::string& log, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string head = "<vd:event name=\"" + name + "\"";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const std::string event = log.substr(at, log.find("</vd:event>", at) - at);
        found.emplace_back(paramOf(event, "player_id"), paramOf(event, "vehicle"));
    }
    return found;
}

// The vehicle names of the log's "destroyVehicle" events, in order.
std::vector<std::string> destroyedIn(const std::string& log) {
    std::vector<std::string> names;
    for (const auto& [player, vehicle] : loggedEvents(log, "destroyVehicle")) names.push_back(vehicle);
    return names;
}

class VehicleBotsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
        addSettings("game.serverGameStartDelay 0\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    }
    // The event log as written so far; empty before the server opens it.
    std::string logged() const {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? std::string() : vdtest::fileBytes(file);
    }
    // A copy of the AI level staged in the install, whose AI script `edit` changes.
    void stageAILevel() {
        std::filesystem::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage",
                              std::filesystem::copy_options::recursive);
    }
    // In the staged AI script, the first `from` becomes `to`.
    void edit(const std::string& from, const std::string& to) {
        ASSERT_TRUE(vdtest::editStaged(install, "objects/ai/ai.con", from, to)) << from;
    }
    // Waits, while the server runs, until the log holds that many events of the name or the time is up.
    void awaitLogged(const std::string& name, size_t count, std::chrono::seconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline && server.running() &&
               loggedEvents(logged(), name).size() < count)
            std::this_thread::sleep_for(100ms);
    }
};

// "AI.addBot" with a vehicle's name seats the bot's player in it: the bot's vehicle is the tank, the boat and the
// aircraft of the sample mod once each names an AI template. Placed at rest, none is destroyed, the aircraft with
// its bot at the controls neither.
TEST_F(VehicleBotsTest, AddingABotWithAVehicleSeatsItInEachShippedVehicle) {
    install.write(c_autoexec,
                  "game.autoSpawnBots 0\n" + vehicleAI("tank", "ITGround", "ControlInfo", 1, 10.0f) +
                      vehicleAI("boat", "ITNaval", "ControlInfo", 3, 8.0f) +
                      vehicleAI("aircraft", "ITAir", "ControlInfo3d", 2, 60.0f) +
                      "Object.create tank\nObject.absolutePosition 185/36/200\nObject.name bottank\n"
                      "Object.create boat\nObject.absolutePosition 265/17.5/500\nObject.name botboat\n"
                      "Object.create aircraft\nObject.absolutePosition 225/38.8/215\nObject.name botaircraft\n"
                      "game.createAIPlayer Driver 1 KTAssault 180/40/200\n"
                      "game.createAIPlayer Skipper 1 KTAssault 260/25/500\n"
                      "game.createAIPlayer Pilot 1 KTAssault 220/40/215\n"
                      "AI.addBot Driver 1 default Basic bottank -> v_driver\n"
                      "AI.addBot Skipper 1 default Basic botboat -> v_skipper\n"
                      "AI.addBot Pilot 1 default Basic botaircraft -> v_pilot\n"
                      "AI.getBotVehicle 0 -> v_tank\n"
                      "AI.getBotVehicle 1 -> v_boat\n"
                      "AI.getBotVehicle 2 -> v_aircraft\n"
                      "echo v_driver , v_skipper , v_pilot , v_tank , v_boat , v_aircraft -> v_all\n"
                      "game.serverName v_all\n"
                      "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    EXPECT_NE(install.read(c_settings).find("game.serverName \"0,1,2,tank,boat,aircraft\"\n"), std::string::npos)
        << install.read(c_settings) << server.out();
    // Long enough for a vehicle that lands hard to be destroyed: a crash takes a quarter of a second.
    std::this_thread::sleep_for(3s);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(install.root()));
    EXPECT_NE(log.find("\"roundInit\""), std::string::npos) << log;
    EXPECT_TRUE(destroyedIn(log).empty()) << log;
}

// A spawn point that seats bots puts each bot spawned there in the shipped vehicle its spawner stands beside, alive
// (the log's entries are a living player's), and there it stays: the tank at team 1's base, the jeep at team 2's,
// the boat off the lakeside point (its lake is dry on this level). The soldier made at the spawn still draws the
// rifle of his kit, and without a kit no spawn completes, so the script's players take the sample kit.
TEST_F(VehicleBotsTest, APointThatSeatsBotsPutsEachSpawnedBotInTheShippedVehicleBesideIt) {
    install.write(c_autoexec,
                  "game.autoSpawnBots 0\n"
                  "game.setKit 1 KTAssault sample_assault\n"
                  "game.setKit 2 KTAssault sample_assault\n"
                  "ObjectTemplate.active spawnpoint_team1\nObjectTemplate.setAIEnterOnSpawn 1\n"
                  "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
                  "ObjectTemplate.active spawnpoint_lakeside\nObjectTemplate.setAIEnterOnSpawn 1\n"
                  "Object.create tank_spawner\nObject.absolutePosition 205/38/192\nObject.rotation 180/0/0\n"
                  "Object.create jeep_spawner\nObject.absolutePosition 815/31/812\n"
                  "Object.create boat_spawner\nObject.absolutePosition 325/22/500\n"
                  "game.createAIPlayer Driver 1 KTAssault 200/40/200\nPlayer.spawnGroup 1\n"
                  "AI.addUnspawnedBot Driver 1 default Basic\n"
                  "game.createAIPlayer Rider 2 KTAssault 800/40/800\nPlayer.spawnGroup 2\n"
                  "AI.addUnspawnedBot Rider 2 default Basic\n"
                  "game.createAIPlayer Skipper 1 KTAssault 330/40/500\nPlayer.spawnGroup 4\n"
                  "AI.addUnspawnedBot Skipper 1 default Basic\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    awaitLogged("enterVehicle", 3, 30s);
    // Then they stay: no exit, no second spawn into a fresh soldier.
    std::this_thread::sleep_for(3s);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string written = logged();

    // The bots' players take the ids from 255 down, in the order the script made them.
    std::map<std::string, std::string> seated;
    for (const auto& [player, vehicle] : loggedEvents(written, "enterVehicle")) seated[player] = vehicle;
    const std::map<std::string, std::string> expected = {{"255", "tank"}, {"254", "jeep"}, {"253", "boat"}};
    EXPECT_EQ(seated, expected) << written;
    EXPECT_EQ(loggedEvents(written, "enterVehicle").size(), 3u) << written;
    EXPECT_EQ(loggedEvents(written, "spawnEvent").size(), 3u) << written;
    EXPECT_TRUE(loggedEvents(written, "exitVehicle").empty()) << written;
    EXPECT_TRUE(destroyedIn(written).empty()) << written;
}

// A bot spawned on foot at a point that seats no bots walks to the free jeep its spawner made 20 m off, by the
// change behaviour the AI level gives its soldiers (its AI script also gives the jeep its unit), presses Use there
// and the jeep takes it in: the log has the bot's "enterVehicle" into the jeep within 30 s of its spawn, and no exit
// after it. The strategic AI stays off, so no order of its side takes the bot elsewhere.
TEST_F(VehicleBotsTest, ABotOnFootGetsIntoAFreeJeepBesideItsSpawnOfItsOwnAccord) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    // The level's base vehicles are off, so the free jeep is the one vehicle near the bot.
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.autoSpawnBots 0\n"
                  "AI.saiEnable 0\n"
                  "game.setKit 1 KTAssault sample_assault\n"
                  "Object.create jeep_spawner\nObject.absolutePosition 230/38/200\n"
                  "game.createAIPlayer Walker 1 KTAssault 200/40/200\nPlayer.spawnGroup 1\n"
                  "AI.addUnspawnedBot Walker 1 default Basic\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    // The spawn comes first; the 30 s run from when the log shows it.
    awaitLogged("spawnEvent", 1, 30s);
    ASSERT_EQ(loggedEvents(logged(), "spawnEvent").size(), 1u) << logged() << server.out();
    awaitLogged("enterVehicle", 1, 30s);
    EXPECT_FALSE(loggedEvents(logged(), "enterVehicle").empty()) << "no entry within 30 s of the spawn";
    // Then it stays in.
    std::this_thread::sleep_for(3s);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string written = logged();

    const std::vector<std::pair<std::string, std::string>> entered = {{"255", "jeep"}};
    EXPECT_EQ(loggedEvents(written, "enterVehicle"), entered) << written;
    const std::vector<std::pair<std::string, std::string>> spawned = loggedEvents(written, "spawnEvent");
    ASSERT_EQ(spawned.size(), 1u) << written;
    EXPECT_EQ(spawned[0].first, "255") << written;
    EXPECT_TRUE(loggedEvents(written, "exitVehicle").empty()) << written;
    EXPECT_TRUE(destroyedIn(written).empty()) << written;
}

// The bail-out behaviour, which a copy of the AI level gives the jeeps and the tank, on bots that the points seating
// bots put in their vehicles. The jeeps are made at 20 of their 100 hit points, below their critical 30, losing 2 a
// second: team 2's bot gets out of its burning jeep (its "exitVehicle" within 15 s and before the jeep's
// "destroyVehicle") and lives on (no death scores). Team 1's bot keeps its whole tank for the 30 s.
TEST_F(VehicleBotsTest, ABotBailsOutOfItsBurningJeepBeforeItBurnsDownWhileOneInAWholeTankStays) {
    stageAILevel();
    // The bail-out plan's serial block and vehicle update run their own steps; its press goes through the trigger.
    std::string bailOut;
    for (const std::string kind : {"Jeep", "Tank"})
        bailOut += "aiSettings.setVehicleBehaviour " + kind + " BailOut BBBailOut BBPBailOut 0 0 One Basic\n"
                   "aiSettings.addInterpreterEntry " + kind + " BAPSTTrigger\n"
                   "aiSettings.activateDefaultInterpreter " + kind + " BAPSTSerial 0\n"
                   "aiSettings.activateDefaultInterpreter " + kind + " BAPSTUpdateVehicle 0\n";
    edit("aiSettings.setNBehaviours 6\n", "aiSettings.setNBehaviours 7\n");
    edit("aiSettings.setBehaviour 5 Scout\n", "aiSettings.setBehaviour 5 Scout\naiSettings.setBehaviour 6 BailOut\n");
    edit("aiSettings.setBehaviourModifier Change 1.5\n",
         "aiSettings.setBehaviourModifier Change 1.5\naiSettings.setBehaviourModifier BailOut 1\n");
    edit("aiSettings.setVehicleDefaultBehaviour Soldier Idle\n",
         "aiSettings.setVehicleDefaultBehaviour Soldier Idle\n" + bailOut);
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_bailout"));
    // The level's base vehicles are off: the seating spawns take the nearest vehicle, and the only jeep to burn is
    // the rider's.
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.autoSpawnBots 0\n"
                  "AI.saiEnable 0\n"
                  "game.setKit 1 KTAssault sample_assault\n"
                  "game.setKit 2 KTAssault sample_assault\n"
                  "ObjectTemplate.active spawnpoint_team1\nObjectTemplate.setAIEnterOnSpawn 1\n"
                  "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
                  "ObjectTemplate.active jeep\nObjectTemplate.hitPoints 20\nObjectTemplate.criticalDamage 30\n"
                  "ObjectTemplate.hpLostWhileCriticalDamage 2\n"
                  "Object.create tank_spawner\nObject.absolutePosition 205/38/192\nObject.rotation 180/0/0\n"
                  "Object.create jeep_spawner\nObject.absolutePosition 815/31/812\n"
                  "game.createAIPlayer Driver 1 KTAssault 200/40/200\nPlayer.spawnGroup 1\n"
                  "AI.addUnspawnedBot Driver 1 default Basic\n"
                  "game.createAIPlayer Rider 2 KTAssault 800/40/800\nPlayer.spawnGroup 2\n"
                  "AI.addUnspawnedBot Rider 2 default Basic\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    // The seating spawns come first; the 15 s and the 30 s run from when the log shows them.
    awaitLogged("enterVehicle", 2, 30s);
    ASSERT_EQ(loggedEvents(logged(), "enterVehicle").size(), 2u) << logged() << server.out();
    const auto seated = std::chrono::steady_clock::now();
    awaitLogged("exitVehicle", 1, 15s);
    EXPECT_FALSE(loggedEvents(logged(), "exitVehicle").empty()) << "no exit within 15 s of the seating";
    std::this_thread::sleep_until(seated + 30s);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string written = logged();

    // The bots' players take the ids from 255 down, in the order the script made them.
    const std::vector<std::pair<std::string, std::string>> exits = {{"254", "jeep"}};
    EXPECT_EQ(loggedEvents(written, "exitVehicle"), exits) << written;
    const size_t exitAt = written.find("<vd:event name=\"exitVehicle\"");
    const size_t destroyAt = written.find("<vd:event name=\"destroyVehicle\"");
    ASSERT_NE(destroyAt, std::string::npos) << "the jeep burns down\n" << written;
    EXPECT_LT(exitAt, destroyAt) << written;
    EXPECT_EQ(destroyedIn(written), std::vector<std::string>{"jeep"}) << written;
    // A death scores: nobody dies here.
    EXPECT_EQ(written.find("<vd:event name=\"scoreEvent\""), std::string::npos) << written;
}

// Two bots of the two teams on foot, 30 apart across open ground at team 1's base, each with the sample assault kit
// and no orders (the strategic AI stays off). They spawn facing the same way, the enemy beside them, out of sight:
// each looks round, the first to sense the other wins the fire behaviour, and one shoots the other dead with the
// rifle within 60 s: the log's "scoreEvent" Kill names a bot as the killer, the other as the victim, after the
// victim's soldier's one "destroyVehicle". A bot that never turns never sees his enemy, and nobody dies.
TEST_F(VehicleBotsTest, TwoBotsOfTheTwoTeamsInReachShootUntilOneKillsTheOther) {
    // Each team's two spawn points at one place, team 2's 30 east of team 1's, so that the two stand side by side
    // wherever their points put them.
    stageAILevel();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"210/38/200", "200/38/200"},
                                   std::pair<std::string, std::string>{"820/31/820", "230/38/200"},
                                   std::pair<std::string, std::string>{"810/31/820", "230/38/200"}})
        ASSERT_TRUE(vdtest::editStaged(install, "staticobjects.con", from, to)) << from;
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_fight"));
    // The bases' jeeps and tanks stand within the bots' reach: a bot seated in one is no bot on foot.
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.autoSpawnBots 0\n"
                  "AI.saiEnable 0\n"
                  "game.setKit 1 KTAssault sample_assault\n"
                  "game.setKit 2 KTAssault sample_assault\n"
                  "game.createAIPlayer Red 1 KTAssault 230/40/230\nPlayer.spawnGroup 1\n"
                  "AI.addUnspawnedBot Red 1 default Basic\n"
                  "game.createAIPlayer Blue 2 KTAssault 270/40/230\nPlayer.spawnGroup 2\n"
                  "AI.addUnspawnedBot Blue 2 default Basic\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    awaitLogged("spawnEvent", 2, 30s);
    ASSERT_EQ(loggedEvents(logged(), "spawnEvent").size(), 2u) << logged() << server.out();
    const std::string kill = "<vd:param type=\"string\" name=\"score_type\">Kill</vd:param>";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && server.running() && logged().find(kill) == std::string::npos)
        std::this_thread::sleep_for(250ms);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string written = logged();
    const std::vector<std::pair<std::string, std::string>> spawned = loggedEvents(written, "spawnEvent");
    std::set<std::string> bots;
    for (const auto& [player, unused] : spawned) bots.insert(player);
    ASSERT_EQ(bots.size(), 2u) << written;
    const size_t at = written.find(kill);
    ASSERT_NE(at, std::string::npos) << "no kill within 60 s" << written;
    const size_t from = written.rfind("<vd:event name=\"scoreEvent\"", at);
    const std::string event = written.substr(from, written.find("</vd:event>", at) - from);
    const std::string killer = paramOf(event, "player_id");
    const std::string victim = paramOf(event, "victim_id");
    EXPECT_EQ(bots.count(killer), 1u) << event;
    EXPECT_EQ(bots.count(victim), 1u) << event;
    EXPECT_NE(killer, victim) << event;
    EXPECT_EQ(paramOf(event, "weapon"), "sample_rifle") << event;
    // Every death on foot destroys its soldier once: the kill's "destroyVehicle" comes before its scores, by the
    // killer, and no death logs its soldier a second time.
    const std::vector<std::pair<std::string, std::string>> destroyed = loggedEvents(written, "destroyVehicle");
    size_t deaths = 0;
    for (const std::string type : {"Death", "DeathNoMsg"})
        for (size_t next = written.find(">" + type + "<"); next != std::string::npos;
             next = written.find(">" + type + "<", next + 1))
            ++deaths;
    EXPECT_EQ(destroyed.size(), deaths) << written;
    const size_t destroyAt = written.find("<vd:event name=\"destroyVehicle\"");
    EXPECT_LT(destroyAt, from) << written;
    ASSERT_FALSE(destroyed.empty()) << written;
    EXPECT_EQ(destroyed.front().first, killer) << written;
}

// A bot at the wheel of a tank fires its cannon at an enemy on foot, as the AI level ships the tank's aim and the
// cannon's weapon template: team 2's bot, seated by its spawn point in the tank its spawner makes on level ground
// facing north, and a joined client of team 1 standing still 120 m ahead of it, within the flat shell's reach. The
// bot turns the turret onto him and fires shell after shell until three of its 35 points have killed him: the
// event log has a "scoreEvent" Kill of the bot's player, from the tank, with the client's player as the victim,
// within 60 s of his spawn.
TEST_F(VehicleBotsTest, ABotInATankFiresItsCannonAtAnEnemySoldierAheadUntilHeDies) {
    namespace world = kesk::orn2::world;
    stageAILevel();
    // The tank stands on the flat top of a low rise (30.65 high at 370/675), the ground ahead falling no more than
    // 0.25 m and rising again to 30.75 at the client's spawn point 120 m north.
    install.write("stage/staticobjects.con", "Object.create terrain_carrier\n"
                                             "Object.create spawnpoint_team1\nObject.absolutePosition 370/33/795\n"
                                             "Object.create spawnpoint_team2\nObject.absolutePosition 375/33/675\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_tankgun"));
    // The client spawns with the first wave, 5 s in.
    addSettings("game.serverSpawnTime 5\n");
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.autoSpawnBots 0\n"
                  // The round under way is the one the bot was seated in: with two humans the game would start
                  // afresh.
                  "game.setMinNrOfPlayers 3\n"
                  "AI.saiEnable 0\n"
                  "game.setKit 1 KTAssault sample_assault\ngame.setKit 2 KTAssault sample_assault\n"
                  "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
                  "Object.create tank_spawner\nObject.absolutePosition 370/32/675\n"
                  "game.createAIPlayer Gunner 2 KTAssault 375/40/675\nPlayer.spawnGroup 2\n"
                  "AI.addUnspawnedBot Gunner 2 default Basic\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    // The soldier's replica reads its animation states by the level's state machine, as a real client's does.
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Target";
    request.team = 1;
    // The templates the server first announces of the objects it made at run time: the tank, then the soldiers.
    request.runTimeClasses = {0, world::VDSoldierNetworkableTraits::c_classId};
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.out();
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.out();
    const auto soldier = [&]() -> const world::VDSoldierRecord* {
        auto* own = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(client.ownSoldierId()));
        return own && own->getRingCount() > 0 ? own->getRingEntry(own->getNewestIndex()) : nullptr;
    };
    ASSERT_TRUE(client.runUntil([&] { return soldier() != nullptr; }, 20s)) << server.out();
    EXPECT_LT(std::hypot(soldier()->position.x - 370.0f, soldier()->position.z - 795.0f), 1.0f);
    EXPECT_EQ(soldier()->hitPoints, 100);
    const std::string kill = "<vd:param type=\"string\" name=\"score_type\">Kill</vd:param>";
    // The hit points the client read of its own soldier, each change once, and the hits it was shown, until the
    // kill and then until it has read the death and been shown every hit.
    std::vector<int32_t> read;
    const auto follow = [&] {
        client.takeEvents(heard);
        if (const world::VDSoldierRecord* own = soldier(); own && (read.empty() || read.back() != own->hitPoints))
            read.push_back(own->hitPoints);
    };
    const auto hitsShown = [&] {
        return size_t(std::count_if(heard.begin(), heard.end(),
                                    [](const auto& e) { return e->getType() == kesk::vd::GEHitFromPos; }));
    };
    client.runUntil(
        [&] {
            follow();
            return logged().find(kill) != std::string::npos || !server.running();
        },
        60s);
    client.runUntil(
        [&] {
            follow();
            return !read.empty() && read.back() <= 0 && hitsShown() + 1 >= read.size();
        },
        5s);
    EXPECT_FALSE(client.readFailed()) << server.out();
    // Hit after hit the soldier's hit points fall on the client until he dies, and each hit is shown to him.
    ASSERT_GE(read.size(), 3u) << ::testing::PrintToString(read);
    EXPECT_EQ(read.front(), 100);
    EXPECT_LE(read.back(), 0) << ::testing::PrintToString(read);
    for (size_t i = 1; i < read.size(); ++i) EXPECT_LT(read[i], read[i - 1]) << ::testing::PrintToString(read);
    EXPECT_GE(hitsShown() + 1, read.size()) << ::testing::PrintToString(read);
    client.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string written = logged();
    const size_t at = written.find(kill);
    ASSERT_NE(at, std::string::npos) << "no kill within 60 s\n" << written << server.out();
    const size_t from = written.rfind("<vd:event name=\"scoreEvent\"", at);
    const std::string event = written.substr(from, written.find("</vd:event>", at) - from);
    EXPECT_EQ(paramOf(event, "player_id"), "255") << event;
    EXPECT_EQ(paramOf(event, "victim_id"), std::to_string(id)) << event;
    // A kill from a vehicle's gun names the vehicle.
    EXPECT_EQ(paramOf(event, "weapon"), "tank") << event;
    // The bot fired from the wheel and stayed there.
    for (const auto& [player, vehicle] : loggedEvents(written, "exitVehicle")) {
        EXPECT_NE(player, "255") << written;
    }
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace vehiclebotstest
