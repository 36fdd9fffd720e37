// The medic's and the engineer's packs as the running server serves them: two joined clients of one team spawn two
// metres apart; the engineer walks a few steps forward out of the combat area, which wounds him, and stops beside a
// damaged jeep; the medic taps fire with his pack and heals him, the engineer taps fire with his and repairs the
// jeep, and the server's XML event log holds one begin and one end record of each use with its parameters.
// On the AI sample level a medic bot heals a client of its team that the combat area wounded to about half his
// health, and leaves one at 96 % alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/MedicBotScripts.h"
#include "support/HostedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"
#include "support/SampleVehicles.h"

namespace medicandrepairpackstest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

constexpr int32_t c_medPackRounds = 20;
constexpr int32_t c_repairPackRounds = 12;

// The packs (hand weapons of item slot 2 that fire nothing, used by their names), a kit of each, a spawn point of
// group 3 that team 1 holds, and a jeep of no team at 40 of its 100 hit points with its spawner.
const char* const c_packs =
    "ObjectTemplate.create HandFireArms MedPack\nObjectTemplate.itemIndex 2\nObjectTemplate.magSize 20\n"
    "ObjectTemplate.numOfMag 1\n"
    "ObjectTemplate.create HandFireArms RepairPack\nObjectTemplate.itemIndex 2\nObjectTemplate.magSize 12\n"
    "ObjectTemplate.numOfMag 1\n"
    "ObjectTemplate.create Kit medic_kit\nObjectTemplate.addTemplate MedPack\n"
    "ObjectTemplate.create Kit engineer_kit\nObjectTemplate.addTemplate RepairPack\n"
    "SpawnPointManager.group 3\nSpawnPointManager.groupTeam 1\n"
    "ObjectTemplate.create SpawnPoint spawnpoint_group3\nObjectTemplate.setGroup 3\n"
    "ObjectTemplate.create PlayerControlObject damaged_jeep\nObjectTemplate.geometry StandardMesh:crate\n"
    "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 100\n"
    "ObjectTemplate.hitPoints 40\n"
    // The round's start clears the level's vehicles; a spawner makes the jeep anew in each round.
    "ObjectTemplate.create ObjectSpawner jeep_spawner\nObjectTemplate.setObjectTemplate 0 damaged_jeep\n";
// The sample soldier heals and repairs 25 a step; its script ends on its template.
const char* const c_soldierSteps = "ObjectTemplate.healFactor 25\nObjectTemplate.repairFactor 25\n";

kesk::vd::PlayerInput press(uint32_t id) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = 1.0f;
    return input;
}

// The records of the events of that name in the log, each its text from the opening tag to the closing one.
std::vector<std::string> eventsNamed(const std::string& log, const std::string& name) {
    std::vector<std::string> events;
    const std::string open = "<vd:event name=\"" + name + "\"";
    for (size_t from = log.find(open); from != std::string::npos; from = log.find(open, from + 1)) {
        const size_t end = log.find("</vd:event>", from);
        events.push_back(log.substr(from, end == std::string::npos ? std::string::npos : end - from));
    }
    return events;
}

std::string param(const char* type, const char* name, const std::string& value) {
    return std::string("<vd:param type=\"") + type + "\" name=\"" + name + "\">" + value + "</vd:param>";
}

// The record's parameters in their order, without the player's place, which moves with the soldier.
std::vector<std::string> paramsOf(const std::string& record) {
    std::vector<std::string> params;
    const std::string open = "<vd:param ";
    for (size_t from = record.find(open); from != std::string::npos; from = record.find(open, from + 1)) {
        const size_t end = record.find("</vd:param>", from);
        if (end == std::string::npos) break;
        const std::string one = record.substr(from, end + 11 - from);
        if (one.find("name=\"player_location\"") == std::string::npos) params.push_back(one);
    }
    return params;
}

class MedicAndRepairPacksTest : public vdtest::HostedServerTest {
protected:
    // The sample level's ground with team 1's spawn point, one of group 3 two metres from it and the jeep beside
    // that one, inside the combat area; team 2's far off, so its tickets do not run out. Its kit table hands team 1
    // the kits of the packs alone in place of the sample level's medic and engineer kits: the level's entries come
    // before the start-up script's and stay.
    void hostPacksLevel() {
        namespace fs = std::filesystem;
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        const std::pair<const char*, const char*> kits[] = {
            {"game.setKit 1 KTMedic sample_medic\n", "game.setKit 1 KTMedic medic_kit\n"},
            {"game.setKit 1 KTEngineer sample_engineer\n", "game.setKit 1 KTEngineer engineer_kit\n"}};
        for (const auto& [from, to] : kits) ASSERT_TRUE(vdtest::editStaged(install, "init.con", from, to)) << from;
        stagePacks(c_packs, "Object.create spawnpoint_team1\nObject.absolutePosition 501/36/500\n"
                            "Object.create spawnpoint_group3\nObject.absolutePosition 503/36/500\n"
                            "Object.create jeep_spawner\nObject.absolutePosition 505/35/500.5\n");
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "packs"));
    }
    // Over the copied stage: the packs' script, the soldier's steps, and the placed objects between the ground's
    // carrier and team 2's spawn point far off, so its tickets do not run out.
    void stagePacks(const char* packs, const std::string& placed) {
        install.write("stage/objects/packs/packs.con", packs);
        const std::string soldiers = "stage/objects/soldiers/soldiers.con";
        install.write(soldiers, install.read(soldiers) + c_soldierSteps);
        install.write("stage/staticobjects.con",
                      "Object.create terrain_carrier\n" + placed +
                          "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n");
    }
    static vdtest::GameTestClient::JoinRequest requestOf(const std::string& name) {
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = 1;
        request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId};
        return request;
    }
    static const world::VDSoldierRecord* newestOf(world::INetworkable* ghost) {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(ghost);
        if (!soldier || soldier->getRingCount() == 0) return nullptr;
        return soldier->getRingEntry(soldier->getNewestIndex());
    }
    // Starts the server and waits until its remote console answers; the process's clients are then ready.
    void startServer() {
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
        io::initSystemTimer();
    }
    std::string eventLog() { return vdtest::fileBytes(vdtest::eventLogOf(install.root())); }
    // Taps fire until the log holds the use's begin record: a tap the server's action buffer dropped under load
    // gives no step, and a tap that gave one is never followed by another.
    bool tapUntilLogged(vdtest::GameTestClient& client, const std::string& begin) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            client.tapInput(press(io::c_PIFire));
            if (client.runUntil([&] { return !eventsNamed(eventLog(), begin).empty(); }, 5s)) return true;
        }
        return false;
    }
};

TEST_F(MedicAndRepairPacksTest, AMedicHealsHisTeamMateAndAnEngineerRepairsAJeepEachLoggedOnce) {
    hostPacksLevel();
    if (HasFatalFailure()) return;
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    // The area ends 1.5 ahead of the spawn points (z 500); its damage is slight.
    install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 30\n"
                              "game.setActiveCombatArea 300 300 400 201.5\ngame.damageForBeingOutSideWorld 1\n");
    ASSERT_NO_FATAL_FAILURE(startServer());
    // The client reads the soldiers' animation states by the level's state table.
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient medic;
    vdtest::GameTestClient engineer;
    Events medicHeard;
    Events engineerHeard;
    const int32_t medicId = join(medic, requestOf("Medic"), medicHeard);
    ASSERT_GE(medicId, 0) << server.err();
    engineer.setPump([&] { medic.sendPacket(), medic.poll(), medic.takeEvents(medicHeard); });
    const int32_t engineerId = join(engineer, requestOf("Engineer"), engineerHeard);
    ASSERT_GE(engineerId, 0) << server.err();
    // Whichever client runs keeps the other talking; a client's held input is sampled while it runs itself.
    medic.setPump([&] { engineer.sendPacket(), engineer.poll(), engineer.takeEvents(engineerHeard); });

    vdtest::askToSpawn(medic, 1, 1, kesk::vd::KTMedic);
    ASSERT_TRUE(vdtest::awaitScores(medic, medicHeard, vdtest::c_scoreSpawned, medicId, 1)) << server.err();
    vdtest::askToSpawn(engineer, 1, 3, kesk::vd::KTEngineer);
    ASSERT_TRUE(vdtest::awaitScores(medic, medicHeard, vdtest::c_scoreSpawned, engineerId, 1)) << server.err();
    ASSERT_TRUE(medic.runUntil([&] { return engineer.ownSoldierId() != 0 && medic.ownSoldierId() != 0; }, 10s));

    // The engineer walks forward (along z, as a fresh soldier faces) until he is past the area's edge.
    const auto engineerSoldier = [&] { return newestOf(engineer.ghostOf(engineer.ownSoldierId())); };
    engineer.holdInput(press(io::c_PIThrottle));
    ASSERT_TRUE(engineer.runUntil(
        [&] {
            const world::VDSoldierRecord* at = engineerSoldier();
            return at && at->position.z > 502.5f;
        },
        20s))
        << server.err();
    engineer.holdInput(kesk::vd::PlayerInput());
    // The area's damage has wounded him, standing still on the ground.
    float lastHeight = 1e9f;
    int32_t stillReads = 0;
    ASSERT_TRUE(medic.runUntil(
        [&] {
            const world::VDSoldierRecord* at = engineerSoldier();
            if (!at) return false;
            stillReads = std::fabs(at->position.y - lastHeight) < 0.01f ? stillReads + 1 : 0;
            lastHeight = at->position.y;
            return stillReads > 20 && at->hitPoints < 100;
        },
        20s))
        << "the engineer wounded: "
        << (engineerSoldier() ? std::to_string(engineerSoldier()->hitPoints) + " hit points" : "no state") << "\n"
        << server.err();
    const int32_t wounded = engineerSoldier()->hitPoints;
    ASSERT_GT(wounded, 0);

    // Each takes his pack in his hands with its item key.
    for (vdtest::GameTestClient* client : {&medic, &engineer}) {
        client->holdInput(press(io::c_PIMenuSelect2));
        client->runUntil([] { return false; }, 500ms);
        client->holdInput(kesk::vd::PlayerInput());
        client->runUntil([] { return false; }, 300ms);
    }

    ASSERT_TRUE(tapUntilLogged(medic, "beginMedPack")) << server.err();
    EXPECT_TRUE(medic.runUntil(
        [&] {
            const world::VDSoldierRecord* at = engineerSoldier();
            return at && at->hitPoints >= std::min(wounded + 25, 100) - 1;
        },
        10s))
        << "healed from " << wounded << " to " << engineerSoldier()->hitPoints;
    ASSERT_TRUE(tapUntilLogged(engineer, "beginRepair")) << server.err();
    // A use ends once a tick passes without a step.
    ASSERT_TRUE(medic.runUntil(
        [&] {
            const std::string log = eventLog();
            return !eventsNamed(log, "endMedPack").empty() && !eventsNamed(log, "endRepair").empty();
        },
        10s))
        << server.err();
    medic.runUntil([] { return false; }, 500ms);

    const std::string log = eventLog();
    const std::string medicParam = param("int", "player_id", std::to_string(medicId));
    const std::string engineerParam = param("int", "player_id", std::to_string(engineerId));
    const std::vector<std::string> beginMedPack = eventsNamed(log, "beginMedPack");
    const std::vector<std::string> endMedPack = eventsNamed(log, "endMedPack");
    const std::vector<std::string> beginRepair = eventsNamed(log, "beginRepair");
    const std::vector<std::string> endRepair = eventsNamed(log, "endRepair");
    ASSERT_EQ(beginMedPack.size(), 1u) << log;
    ASSERT_EQ(endMedPack.size(), 1u) << log;
    ASSERT_EQ(beginRepair.size(), 1u) << log;
    ASSERT_EQ(endRepair.size(), 1u) << log;
    const std::string medPackStatus = param("int", "medpack_status", std::to_string(c_medPackRounds));
    const std::string repairStatus = param("int", "repair_status", std::to_string(c_repairPackRounds));
    EXPECT_EQ(paramsOf(beginMedPack[0]),
              (std::vector<std::string>{medicParam, medPackStatus,
                                        param("int", "healed_player", std::to_string(engineerId))}));
    EXPECT_EQ(paramsOf(endMedPack[0]), (std::vector<std::string>{medicParam, medPackStatus}));
    EXPECT_EQ(paramsOf(beginRepair[0]), (std::vector<std::string>{engineerParam, repairStatus,
                                                                  param("string", "vehicle_type", "damaged_jeep")}));
    EXPECT_EQ(paramsOf(endRepair[0]), (std::vector<std::string>{engineerParam, repairStatus}));
    EXPECT_NE(beginMedPack[0].find("name=\"player_location\""), std::string::npos) << "the medic stands somewhere";
    EXPECT_LT(log.find("beginMedPack"), log.find("endMedPack"));
    EXPECT_LT(log.find("beginRepair"), log.find("endRepair"));
    EXPECT_FALSE(medic.readFailed()) << server.err();
    EXPECT_FALSE(engineer.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// What the medic bot's level adds to the AI sample level: the medic kit of the pack alone, the client's spawn point
// (group 3, team 1's), the pack known to the bots as a healing item that reaches 3 and heals infantry at 5, drawn
// with the second item key, and the medic behaviour for the soldiers beside the level's own.
const char* const c_medicKit =
    "ObjectTemplate.create Kit medic_kit\nObjectTemplate.addTemplate MedPack\n"
    "SpawnPointManager.group 3\nSpawnPointManager.groupTeam 1\n"
    "ObjectTemplate.create SpawnPoint spawnpoint_group3\nObjectTemplate.setGroup 3\n";

struct Patient {
    const char* what;
    // The combat area's damage a second, the hit points (of 100) at which the client steps back in, and those he
    // may have once in.
    int32_t damage;
    int32_t woundedTo;
    int32_t least;
    bool healed;
    std::chrono::seconds wait;
};

class MedicBotTest : public MedicAndRepairPacksTest, public ::testing::WithParamInterface<Patient> {
protected:
    // The bot's spawn point of team 1 at (200, 200) and the client's 20 m along x; the area ends 1 ahead of them (z
    // 201), so only the client, stepping past it, is wounded. The bot sets out at his first hurt: from nearer it
    // reached him while the area still wore him down, kept him above his half, stood outside beside him and died of
    // the area itself, leaving none to heal him once he was back in. From 20 m he is back in when it arrives.
    void hostMedicLevel() {
        namespace fs = std::filesystem;
        fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        const auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
            ASSERT_TRUE(vdtest::editStaged(install, file, from, to)) << file << ": " << from;
        };
        const std::string ai = "objects/ai/ai.con";
        edit(ai, "aiSettings.setNBehaviours 6\n", "aiSettings.setNBehaviours 7\n");
        edit(ai, "aiSettings.setBehaviour 5 Scout\n", "aiSettings.setBehaviour 5 Scout\n"
                                                      "aiSettings.setBehaviour 6 MedicAssist\n");
        edit(ai, "aiSettings.setBehaviourModifier MoveTo 2\n",
             "aiSettings.setBehaviourModifier MoveTo 2\naiSettings.setBehaviourModifier MedicAssist 1\n");
        edit(ai, "aiSettings.setVehicleDefaultBehaviour Soldier Idle\n",
             std::string(vdtest::c_medicBehaviourForSoldiers) + "aiSettings.setVehicleDefaultBehaviour Soldier Idle\n");
        // A friend is worth his temperature to a medic: the level's soldiers have theirs from its AI script.
        edit(ai, "kitTemplate.create sample_assault KTAssault\n",
             std::string("kitTemplate.create sample_assault KTAssault\n") + vdtest::c_medPackForBots +
                 "kitTemplate.create medic_kit KTMedic\n");
        edit("objects/kits/kits.con", "ObjectTemplate.create HandFireArms MedPack\n",
             "ObjectTemplate.create HandFireArms MedPack\nObjectTemplate.aiTemplate MedPack\n");
        if (HasFatalFailure()) return;
        stagePacks(c_medicKit, "Object.create spawnpoint_team1\nObject.absolutePosition 200/38/200\n"
                               "Object.create spawnpoint_group3\nObject.absolutePosition 220/38/200\n");
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_medic"));
    }
    // The id of the named bot's player from the events heard; -1 before.
    static int32_t botPlayer(const Events& heard, const std::string& name) {
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GECreatePlayer) {
                const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
                if (created.m_isAI && created.getName() == name) return created.m_playerId;
            }
        return -1;
    }
};

TEST_P(MedicBotTest, AMedicBotHealsAHalfWoundedTeamMateAndLeavesOneAlmostWhole) {
    const Patient& c = GetParam();
    hostMedicLevel();
    if (HasFatalFailure()) return;
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    // The level's base vehicles are off, or the medic on foot would take the one beside him.
    install.write(c_autoexec, std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                              "game.spawnWaves 0\ngame.spawnDelay 0\ngame.autoSpawnBots 0\nAI.saiEnable 0\n"
                              "game.setActiveCombatArea 100 100 200 101\ngame.damageForBeingOutSideWorld " +
                                  std::to_string(c.damage) +
                                  "\ngame.setKit 1 KTMedic medic_kit\ngame.setKit 1 KTAssault sample_assault\n"
                                  "game.createAIPlayer Medic 1 KTMedic 200/38/200\nPlayer.spawnGroup 1\n"
                                  "AI.addUnspawnedBot Medic 1 default Basic\n");
    ASSERT_NO_FATAL_FAILURE(startServer());
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    // The plain request: the bot's soldier and kit were announced before his, so no list of run-time classes by the
    // order of their templates fits, and under it the client still reads his own soldier.
    const int32_t clientId = join(client, "Patient", 1, heard);
    ASSERT_GE(clientId, 0) << server.err();
    vdtest::askToSpawn(client, 1, 3, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, clientId, 1)) << server.err();
    ASSERT_TRUE(client.runUntil([&] { return client.ownSoldierId() != 0; }, 10s));
    // His newest state, keeping the fewest hit points read.
    int32_t lowest = 100;
    const auto patient = [&] {
        const world::VDSoldierRecord* at = newestOf(client.ghostOf(client.ownSoldierId()));
        if (at) lowest = std::min(lowest, at->hitPoints);
        return at;
    };

    // He walks forward (along z, as a fresh soldier faces) past the area's edge, its damage wears him down past its
    // grace, and he steps back in.
    const auto walk = [&](float throttle, const std::function<bool(const world::VDSoldierRecord&)>& until) {
        kesk::vd::PlayerInput input = press(io::c_PIThrottle);
        input.m_values[io::c_PIThrottle] = throttle;
        client.holdInput(input);
        const bool reached = client.runUntil(
            [&] {
                const world::VDSoldierRecord* at = patient();
                return at && until(*at);
            },
            8s);
        client.holdInput(kesk::vd::PlayerInput());
        return reached;
    };
    ASSERT_TRUE(walk(1.0f, [](const world::VDSoldierRecord& at) { return at.position.z > 201.5f; })) << server.err();
    ASSERT_TRUE(client.runUntil(
        [&] {
            const world::VDSoldierRecord* at = patient();
            return at && at->hitPoints <= c.woundedTo;
        },
        30s))
        << (patient() ? std::to_string(patient()->hitPoints) + " hit points" : "no state") << "\n"
        << server.err();
    ASSERT_TRUE(walk(-1.0f, [](const world::VDSoldierRecord& at) { return at.position.z < 200.7f; }))
        << patient()->position.z << server.err();
    client.runUntil([&] { return patient() == nullptr; }, 300ms);
    ASSERT_GE(lowest, c.least);
    ASSERT_LE(lowest, c.woundedTo);
    client.takeEvents(heard);
    const int32_t medicId = botPlayer(heard, "Medic");
    ASSERT_GE(medicId, 0) << "the bot's player was never announced";

    const std::string medicParam = param("int", "player_id", std::to_string(medicId));
    const std::string healedParam = param("int", "healed_player", std::to_string(clientId));
    // The bot's plan taps its trigger while the patient is below 95 %, and each tap's one step of the pack is a use
    // of its own, ended by the tick after it: a use for each step of 25 from his fewest hit points to 95, and none
    // once he is there. His fewest read may be a point off the hit points the bot found.
    const auto stepsTo95 = [](int32_t from) {
        size_t steps = 0;
        for (int32_t hitPoints = from; hitPoints < 95; hitPoints += 25) ++steps;
        return steps;
    };
    const auto healed = [&] {
        const std::string log = eventLog();
        const size_t begun = eventsNamed(log, "beginMedPack").size();
        const world::VDSoldierRecord* at = patient();
        return begun != 0 && eventsNamed(log, "endMedPack").size() == begun && at && at->hitPoints >= 95;
    };
    const bool used = client.runUntil(
        [&] { return c.healed ? healed() : !eventsNamed(eventLog(), "beginMedPack").empty(); }, c.wait);
    EXPECT_EQ(used, c.healed) << "the fewest hit points " << lowest << "\n" << eventLog() << server.err();
    if (!c.healed) {
        EXPECT_LE(patient()->hitPoints, lowest);
    } else {
        // Whole enough, he is left alone.
        client.runUntil([] { return false; }, 2s);
        const std::string log = eventLog();
        const std::vector<std::string> begins = eventsNamed(log, "beginMedPack");
        const std::vector<std::string> ends = eventsNamed(log, "endMedPack");
        EXPECT_GE(begins.size(), stepsTo95(lowest + 1)) << "the fewest hit points " << lowest << "\n" << log;
        EXPECT_LE(begins.size(), stepsTo95(lowest - 1)) << "the fewest hit points " << lowest << "\n" << log;
        ASSERT_EQ(ends.size(), begins.size()) << log;
        for (size_t i = 0; i < begins.size(); ++i) {
            const std::vector<std::string> params = paramsOf(begins[i]);
            ASSERT_EQ(params.size(), 3u) << begins[i];
            EXPECT_EQ(params[0], medicParam);
            EXPECT_EQ(params[2], healedParam);
            const std::vector<std::string> ended = paramsOf(ends[i]);
            EXPECT_TRUE(!ended.empty() && ended[0] == medicParam) << ends[i];
        }
        // Each use ends before the next begins.
        std::vector<std::pair<size_t, std::string>> uses;
        for (const char* name : {"beginMedPack", "endMedPack"}) {
            const std::string open = std::string("<vd:event name=\"") + name + "\"";
            for (size_t from = log.find(open); from != std::string::npos; from = log.find(open, from + 1))
                uses.emplace_back(from, name);
        }
        std::sort(uses.begin(), uses.end());
        for (size_t i = 0; i < uses.size(); ++i)
            EXPECT_EQ(uses[i].second, i % 2 == 0 ? "beginMedPack" : "endMedPack") << i << "\n" << log;
    }
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

INSTANTIATE_TEST_SUITE_P(Patients, MedicBotTest,
                         ::testing::Values(Patient{"HalfWounded", 30, 60, 30, true, 60s},
                                           Patient{"AlmostWhole", 1, 97, 96, false, 30s}),
                         [](const ::testing::TestParamInfo<Patient>& one) { return std::string(one.param.what); });

#endif

}  // namespace
}  // namespace medicandrepairpackstest
