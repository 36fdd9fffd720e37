// A bot walks across the AI sample level on the path maps the level's script loaded from its archive, through a
// path-finding move of its plan: the bot's interpreter runs the move with a ground entry of the tests' that steers
// it with the shared ground steering. First in a kinematic soldier (it turns by the bot's yaw input and moves along
// its heading by the bot's throttle), the test running the bot's path pass each tick as the bot manager does; then
// on the hosted game, where the script's bot is spawned in its soldier by the round's spawn pass, the bot manager
// runs it and a joined client watches its soldier walk, once with a plan of the test's and once with the move
// behaviour's waypoint plan to the point an "AI.botMoveTo" gives it. Both walks are made again through the soldiers'
// own infantry entries. Last, a bot that "AI.addBot" makes on foot under its side's strategic AI as the level ships
// it: the goal its side's order gives it lies in the area it was ordered to, and the client sees its soldier close on
// it. And an ordered bot stops when the client, his team-mate, calls "hold position" over the radio beside him.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIRadio.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviour.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/BotManager.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/Information.h"
#include "AI/PlanGenerator.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/SAI.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/IAISettings.h"
#include "AI/IBotManager.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "ReplicaClasses.h"
#include "PlanGoal.h"
#include "support/BotFakes.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/GroundMoveEntry.h"
#include "support/KinematicSoldier.h"
#include "support/SoldierControls.h"
#include "support/SpawnRequests.h"

namespace botpathleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 3000;
constexpr float c_topSpeed = 5.0f;
constexpr float c_turnRate = 6.0f;
constexpr uint32_t c_side = 1;

// Within a unit of the goal, at the end of the path: the plan builders' kind of end condition.
using plangoal::Goal;
using plangoal::reached;

// From one team's spawn area to the other's: the move asks for the path once, with a radius of 0 so that it ends
// on the goal itself, and is stepped until it reports finished.
bool checkABotWalksBetweenTheSpawnAreas(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    aiTemplateManager->create("walkerAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("walkerAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_vehicleNumber = 0;
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    kind.m_types = int32_t(1u << ITSoldier);

    const Vec3 start(200, 0, 200);
    const Goal goal{Vec3(820, 0, 820), 1.0f};
    testsupport::KinematicSoldier soldier(start, c_topSpeed, c_turnRate);
    AIMain::getInstance()->attachAIData(&soldier, "walkerAI");
    aiObjectOf(&soldier)->setSide(int32_t(c_side));
    kesk::vd::VDPlayer* player = hostedaisamplelevel::seatedBotPlayer(server, "walker", int32_t(c_side), soldier);
    if (!player) return false;
    std::vector<float> weights(8, 1.0f);
    BotOrder order{weights.data(), 255};
    // The kinematic soldier turns its yaw input times its turn rate in a tick: a whole heading error in one tick.
    testsupport::GroundMoveEntry entry(1.0f / (c_turnRate * c_tick));
    BAPInterpreter interpreter;
    interpreter.addEntry(&entry);
    {
        BotMain bot(new AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                    nullptr, c_side, nullptr, nullptr);
        bot.updateVehicle(nullptr);
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        input.setPresent(kesk::orn2::io::c_PIYaw, true);
        input.setPresent(kesk::orn2::io::c_PIThrottle, true);
        std::unique_ptr<BAPAMoveToFinding> move(new BAPAMoveToFinding(
            &bot, goal.point, c_topSpeed, c_topSpeed,
            new BAPConGeneric1arg(reinterpret_cast<uintptr_t>(&goal), &reached), 0, 0, -1, false, 0.0f));
        bool valid = false;
        move->getWaypoint(&valid);
        if (!valid) failures << "the move has no path (handle " << bot.getAIHandle() << ")\n";
        int tick = 0;
        bool finished = false;
        size_t searches = 0;
        for (; tick < c_maxTicks && failures.str().empty() && !finished; ++tick) {
            // The path pass's share of a tick, then the plan's step.
            double budget = 0.002;
            bool started = false, retry = false;
            if (!bot.updatePathfinding(&budget, &started, &retry)) failures << "the path search failed\n";
            searches += started;
            bool ok = true;
            interpreter.execute(move.get(), &bot, &ok, &finished);
            if (!ok) failures << "the move failed at tick " << tick << "\n";
            if (finished) break;
            // A second look in the same step, the bot not moved, answers the same waypoint.
            bool firstValid = false, secondValid = false;
            const kesk::orn2::Vec2 first = *move->getWaypoint(&firstValid);
            move->updatePath(&bot);
            const kesk::orn2::Vec2 second = *move->getWaypoint(&secondValid);
            if (!(first == second) || firstValid != secondValid)
                failures << "two looks in one step disagree at tick " << tick << ": " << first << " then " << second
                         << "\n";
            soldier.step(input, c_tick);
        }
        const Vec3& end = soldier.getPosition();
        const float left = std::hypot(goal.point.x - end.x, goal.point.z - end.z);
        // No faster than the straight line at top speed: it walked there.
        const float straight = std::hypot(goal.point.x - start.x, goal.point.z - start.z) - goal.within;
        if (finished && float(tick) * c_tick * c_topSpeed < straight) failures << "arrived too soon\n";
        if (!finished || left > goal.within)
            failures << "not arrived after " << tick << " ticks: at " << end.x << "," << end.z << ", path state "
                     << bot.getCurrentPath().m_state << "\n";
        std::cerr << "arrived after " << tick << " ticks (" << tick * c_tick << " s), " << searches
                  << " slices that left a search running, " << entry.pathUpdates << " path steps\n";
    }
    // The bot's end took its player out of the game.
    std::cerr << failures.str();
    return failures.str().empty();
}

// A soldier's AI template as the level's, with the controls a soldier turns and walks by.
void makeInfantryKind() {
    aiTemplateManager->create("infantryAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("infantryAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_vehicleNumber = 0;
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    auto unit = std::make_shared<AITemplateUnit>();
    unit->m_equipmentType = 0;  // the soldiers' vehicle type
    kind.addPlugIn(unit);
    kind.addPlugIn(testsupport::mouseLookControls(c_topSpeed));
    kind.m_types = int32_t(1u << ITSoldier);
}

// The same walk through the soldiers' own move entry, given to their interpreter by the AI script's command: the
// entry turns the bot's view by the mouse law and walks it by the throttle, and the kinematic soldier turns by the
// horizontal look input (its view its own body). From team 1's spawn area to the middle of the level.
constexpr float c_lookTurnRate = 3.0f;

bool checkASoldierWalksItsPathThroughItsEntry(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    std::string answer;
    kesk::orn2::io::mainConsole.executeString("aiSettings.addInterpreterEntry Soldier InfanteryMoveTo\n", answer,
                                              false, false, false, true, true);
    makeInfantryKind();
    const Vec3 start(200, 0, 200);
    const Goal goal{Vec3(600, 0, 600), 1.0f};
    testsupport::KinematicSoldier soldier(start, c_topSpeed, c_lookTurnRate);
    AIMain::getInstance()->attachAIData(&soldier, "infantryAI");
    aiObjectOf(&soldier)->setSide(int32_t(c_side));
    kesk::vd::VDPlayer* player = hostedaisamplelevel::seatedBotPlayer(server, "walker", int32_t(c_side), soldier);
    if (!player) return false;
    std::vector<float> weights(8, 1.0f);
    BotOrder order{weights.data(), 255};
    {
        BotMain bot(new AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                    nullptr, c_side, nullptr, nullptr);
        bot.updateVehicle(nullptr);
        bot.setupBehaviours();
        if (!bot.getInterpreter()) failures << "the bot has no soldiers' interpreter\n";
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        for (uint32_t index : {kesk::orn2::io::c_PIThrottle, kesk::orn2::io::c_PIMouseLookX, kesk::orn2::io::c_PIMouseLookY}) input.setPresent(index, true);
        std::unique_ptr<BAPAMoveToFinding> move(new BAPAMoveToFinding(
            &bot, goal.point, c_topSpeed, c_topSpeed,
            new BAPConGeneric1arg(reinterpret_cast<uintptr_t>(&goal), &reached), 0, 0, -1, false, 0.0f));
        bool valid = false;
        move->getWaypoint(&valid);
        if (!valid) failures << "the move has no path\n";
        int tick = 0, walking = 0;
        bool finished = false;
        for (; tick < c_maxTicks && failures.str().empty() && !finished && bot.getInterpreter(); ++tick) {
            double budget = 0.002;
            bool started = false, retry = false;
            if (!bot.updatePathfinding(&budget, &started, &retry)) failures << "the path search failed\n";
            bool ok = true;
            if (!bot.getInterpreter()->execute(move.get(), &bot, &ok, &finished))
                failures << "no entry ran the move at tick " << tick << "\n";
            if (!ok) failures << "the move failed at tick " << tick << "\n";
            if (finished) break;
            walking += input.m_values[kesk::orn2::io::c_PIThrottle] > 0.0f;
            soldier.step(input, c_tick, kesk::orn2::io::c_PIMouseLookX);
        }
        const Vec3& end = soldier.getPosition();
        const float left = std::hypot(goal.point.x - end.x, goal.point.z - end.z);
        const float straight = std::hypot(goal.point.x - start.x, goal.point.z - start.z) - goal.within;
        // No faster than the straight line at top speed: it walked there, and the throttle did it.
        if (finished && float(walking) * c_tick * c_topSpeed < straight)
            failures << "arrived after walking only " << walking << " ticks\n";
        if (!finished || left > goal.within)
            failures << "not arrived after " << tick << " ticks: at " << end.x << "," << end.z << ", path state "
                     << bot.getCurrentPath().m_state << "\n";
        std::cerr << "arrived after " << tick << " ticks (" << tick * c_tick << " s), walking in " << walking
                  << "\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

// The hosted game's bot walks from its team's spawn area to the middle of the level: its one behaviour's plan is a
// path-finding move there, which ends within two of the goal.
const Goal c_middle{Vec3(600, 0, 600), 2.0f};
constexpr float c_gameTick = 1.0f / 30.0f;
constexpr float c_soldierSpeed = 5.0f;
// The longest walk in game time (the kinematic walk above takes 214 s), and in the test's own time.
constexpr int c_gameTicks = int(300.0f / c_gameTick);
constexpr std::chrono::seconds c_wallTime(240);

// A behaviour hands over the plan the bot still holds, as the plan builders do; a fresh one once it is gone.
BAPStatement* walkToTheMiddle(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTMoveTo) return held;
    const uint32_t mask = uint32_t(resourceBit(kesk::orn2::io::c_PIThrottle) | resourceBit(kesk::orn2::io::c_PIMouseLookX));
    return new BAPAMoveToFinding(bot, c_middle.point, c_soldierSpeed, c_soldierSpeed,
                                 new BAPConGeneric1arg(reinterpret_cast<uintptr_t>(&c_middle), &reached), mask, 0,
                                 -1, false, c_middle.within);
}

// Where the client's replica of a soldier last put it; false before its first state.
bool replicaPosition(vdtest::GameTestClient& client, uint16_t id, Vec3& at) {
    auto* soldier = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(id));
    if (!soldier || soldier->getRingCount() == 0) return false;
    const kesk::orn2::world::VDSoldierRecord* newest = soldier->getRingEntry(soldier->getNewestIndex());
    if (!newest) return false;
    at = newest->position;
    return true;
}

// A client joined to the hosted game, which steps the game as fast as it can, a tick at a time, while the client
// waits; and the bot's soldier as the client is told of it: the one soldier made at run time.
struct Watcher {
    explicit Watcher(kesk::vd::GameServer& game) {
        client.setPump([this, &game] {
            game.update(1, c_gameTick);
            kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
            ++ticks;
        });
    }
    // False, said on the error stream, when the client could not join.
    bool join() {
        vdtest::GameTestClient::JoinRequest request;
        request.name = "watcher";
        if (byTemplate)
            request.runTimeClassOf = [](uint32_t id) { return replicaclasses::replicaClassOf(id, false); };
        else
            request.runTimeClasses = {kesk::orn2::world::VDSoldierNetworkableTraits::c_classId};
        return hostedaisamplelevel::joinGame(client, request, heard);
    }
    bool soldierKnown() {
        client.takeEvents(heard);
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(heard))
            if (created->m_networkId >= kesk::orn2::io::NetworkManager::c_firstAutomaticId &&
                dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(created->m_networkId)))
                soldierId = created->m_networkId;
        return soldierId != 0;
    }
    // Within a minute: the soldier known and where its replica stands.
    bool awaitSoldier(Vec3& at) {
        return client.runUntil([&] { return soldierKnown() && replicaPosition(client, soldierId, at); },
                               std::chrono::seconds(60));
    }

    // The soldier's replica awaited and the hosted game's first bot, each missing one told in the failures.
    Bot* awaitBot(Vec3& at, std::ostringstream& failures) {
        if (!awaitSoldier(at)) failures << "the client saw no soldier of the bot after " << ticks << " ticks\n";
        IBotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr;
        Bot* bot = bots && bots->getBotCount() > 0 ? bots->getBot(0) : nullptr;
        if (!bot) failures << "no bot\n";
        return bot;
    }

    // A packet of the server's that the client could not read, told in the failures: a real client reads them all.
    void checkEveryPacketRead(std::ostringstream& failures) const {
        if (client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    }

    vdtest::GameTestClient client;
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    uint16_t soldierId = 0;
    int ticks = 0;
    // Whether the client tells the run-time objects apart by the server's template: needed where the level makes its
    // vehicles at run time, before the soldiers. The client joins team 1, the join request's own.
    bool byTemplate = false;
};

// Takes the level's own soldier entries of these names out of the soldiers' interpreter, so that the test's entries
// run their kinds in their place (the hosted level lives in a process of its own, so nothing is put back).
void setAsideTheLevelsSoldierEntries(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (BAPEntry* shipped = aiConsole ? aiConsole->findEntry(name) : nullptr; shipped && aiSettingsModifier)
            aiSettingsModifier->removeInterpreterEntry(0, 0, shipped);
}

bool checkTheHostedBotWalksToTheMiddle(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    // The soldiers' one behaviour (also their fallback) gives the move, and the test's ground entry runs it at
    // every level of detail: the soldier turns by its look and walks by its throttle.
    IAISettingsModifier* settings = aiSettingsModifier;
    testsupport::GroundMoveEntry entry(1.0f, BAPSTMoveTo, kesk::orn2::io::c_PIMouseLookX);
    setAsideTheLevelsSoldierEntries({"InfanteryMoveTo"});
    if (!settings || !settings->addInterpreterEntry(0, 0, &entry)) {
        std::cerr << "no soldiers' interpreter for the ground entry\n";
        return false;
    }
    auto* behaviour = new testsupport::FakeBehaviour(0, 0);
    behaviour->urgency = 1.0f;
    behaviour->botPlanMaker = &walkToTheMiddle;
    settings->setVehicleBehaviour(0, 0, behaviour);

    Watcher watcher(game);
    if (!watcher.join()) {
        settings->removeInterpreterEntry(0, 0, &entry);
        return false;
    }
    vdtest::GameTestClient& client = watcher.client;
    const uint16_t& soldierId = watcher.soldierId;
    const int& ticks = watcher.ticks;
    Vec3 at;
    if (!watcher.awaitSoldier(at)) failures << "the client saw no soldier of the bot after " << ticks << " ticks\n";
    const Vec3 spawnedAt = at;
    const int spawnTick = ticks;
    const auto nearTheGoal = [&] {
        return replicaPosition(client, soldierId, at) &&
               std::hypot(c_middle.point.x - at.x, c_middle.point.z - at.z) <= c_middle.within;
    };
    if (failures.str().empty()) {
        client.runUntil([&] { return (entry.arrivals > 0 && nearTheGoal()) || ticks - spawnTick > c_gameTicks; },
                        c_wallTime);
        const float walked = float(ticks - spawnTick) * c_gameTick;
        if (entry.arrivals == 0) failures << "the move did not report finished\n";
        if (!nearTheGoal())
            failures << "the replica is at " << at.x << "/" << at.y << "/" << at.z << " after " << walked
                     << " s of game time, from " << spawnedAt.x << "/" << spawnedAt.z << "\n";
        // No faster than the straight line at the soldier's speed: it walked there.
        const float straight = std::hypot(c_middle.point.x - spawnedAt.x, c_middle.point.z - spawnedAt.z);
        if (walked * 8.0f < straight) failures << "arrived too soon, after " << walked << " s\n";
        std::cerr << "walked from " << spawnedAt.x << "/" << spawnedAt.z << " in " << walked << " s of game time, "
                  << entry.pathUpdates << " steps of the move\n";
    }
    settings->removeInterpreterEntry(0, 0, &entry);
    watcher.checkEveryPacketRead(failures);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// The hosted game's bot given "AI.botMoveTo" once it is spawned: its move behaviour, with the soldier's waypoint
// builder, plans the pose and the path move to the goal, the client sees its soldier come within 5 of it, and the
// move stops bidding there and withdraws its plan request. (The move is the soldiers' one behaviour here, so no
// other plan takes the place of its last one.) The wrapper and the serial block run themselves.
const Vec3 c_ordered(600, 0, 600);

// Bot 0 is sent there, as a level script's line sends it.
void orderTheMove() {
    std::string answer;
    kesk::orn2::io::mainConsole.executeString("AI.botMoveTo 5 600/0/600 0\n", answer, false, false, false, true, true);
}

bool checkTheOrderedBotWalksToItsWaypoint(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    IAISettingsModifier* settings = aiSettingsModifier;
    testsupport::GroundMoveEntry entry(1.0f, BAPSTMoveTo, kesk::orn2::io::c_PIMouseLookX);
    BAPEntry* pose = aiConsole ? aiConsole->findEntry("BAPSTSoldierPose") : nullptr;
    AITemplate* soldierKind = aiTemplateManager ? aiTemplateManager->findTemplate("USSoldier") : nullptr;
    // The level's own move (behaviour 1) would bid for the same waypoints: this test's move is the soldiers' one. It
    // takes idle's place, which the level weighs below its look round (behaviour 5), so the look round goes too.
    setAsideTheLevelsSoldierEntries({"InfanteryMoveTo", "BAPSTSoldierPose"});
    if (settings) {
        settings->setVehicleBehaviour(0, 1, nullptr);
        settings->setVehicleBehaviour(0, 5, nullptr);
    }
    if (!settings || !pose || !soldierKind || !settings->addInterpreterEntry(0, 0, &entry) ||
        !settings->addInterpreterEntry(0, 0, pose) || !settings->activateDefaultInterpreter(0, BAPSTInfoWrapper, 0) ||
        !settings->activateDefaultInterpreter(0, BAPSTSerial, 0)) {
        std::cerr << "no soldiers' interpreter, pose entry or soldier template\n";
        return false;
    }
    // The soldiers' controls, which the waypoint builder reads its drive mask from.
    auto control = std::make_shared<AITemplateControlInfo>();
    control->m_driveThrottleControl.id = int32_t(kesk::orn2::io::c_PIThrottle);
    control->m_driveTurnControl.id = int32_t(kesk::orn2::io::c_PIMouseLookX);
    soldierKind->addPlugIn(control);
    PlanGenerator* builder = BBPGotoWaypoint::build("BBPGotoWaypointSoldier", 0);
    auto* move = new BBMoveTo(0, 0, builder, nullptr, nullptr);
    settings->setVehicleBehaviour(0, 0, move);

    const auto cleanUp = [&] {
        settings->removeInterpreterEntry(0, 0, &entry);
        settings->removeInterpreterEntry(0, 0, pose);
    };
    Watcher watcher(game);
    if (!watcher.join()) {
        cleanUp();
        return false;
    }
    vdtest::GameTestClient& client = watcher.client;
    const uint16_t& soldierId = watcher.soldierId;
    const int& ticks = watcher.ticks;
    Vec3 at;
    Bot* bot = watcher.awaitBot(at, failures);
    const Vec3 spawnedAt = at;
    const int spawnTick = ticks;
    if (failures.str().empty()) {
        orderTheMove();
        const auto nearTheGoal = [&] {
            return replicaPosition(client, soldierId, at) && std::hypot(c_ordered.x - at.x, c_ordered.z - at.z) <= 5.0f;
        };
        bool planned = false;
        client.runUntil([&] {
            planned = planned || bot->getCurrentPlan() != nullptr;
            return (planned && nearTheGoal() && !builder->isPlanRequested(bot)) || ticks - spawnTick > c_gameTicks;
        }, c_wallTime);
        const float walked = float(ticks - spawnTick) * c_gameTick;
        if (!planned) failures << "the bot never had a waypoint plan\n";
        if (!nearTheGoal())
            failures << "the replica is at " << at.x << "/" << at.y << "/" << at.z << " after " << walked
                     << " s of game time, from " << spawnedAt.x << "/" << spawnedAt.z << "\n";
        if (move->getUrgency(bot) != 0.0f || builder->isPlanRequested(bot))
            failures << "the move still bids at the goal\n";
        const float straight = std::hypot(c_ordered.x - spawnedAt.x, c_ordered.z - spawnedAt.z) - 5.0f;
        if (walked * 8.0f < straight) failures << "arrived too soon, after " << walked << " s\n";
        std::cerr << "walked from " << spawnedAt.x << "/" << spawnedAt.z << " in " << walked << " s of game time, "
                  << entry.pathUpdates << " steps of the move\n";
    }
    cleanUp();
    watcher.checkEveryPacketRead(failures);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// The hosted game's bot walks to the middle through the soldiers' own entries, which the level's AI script is given
// as an administrator would give them: the move's entry turns its view by the mouse law and walks it by the
// throttle. Its soldier's controls name the mouse-look axes, and its top speed is the soldier's own. The client's
// replica never steps further between two states than the soldier walks in their time.
constexpr float c_soldierTopSpeed = 8.0f;

// Each new state the client holds of the soldier, against the one before it: a step longer than the soldier walks
// in their time is a failure.
struct StepWatch {
    Vec3 last;
    float lastStamp = -1.0f;
    float fastest = 0.0f;

    void look(vdtest::GameTestClient& client, uint16_t soldierId, int ticks, std::ostringstream& failures) {
        auto* soldier = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(soldierId));
        const kesk::orn2::world::VDSoldierRecord* newest =
            soldier && soldier->getRingCount() > 0 ? soldier->getRingEntry(soldier->getNewestIndex()) : nullptr;
        if (!newest || newest->timeStamp <= lastStamp) return;
        const float step = std::hypot(newest->position.x - last.x, newest->position.z - last.z);
        if (lastStamp >= 0.0f) {
            const float seconds = (newest->timeStamp - lastStamp) / 1000.0f;  // the states' stamps are milliseconds
            fastest = std::max(fastest, step / seconds);
            if (step > c_soldierTopSpeed * seconds + 0.1f)
                failures << "the replica stepped " << step << " in " << seconds << " s at tick " << ticks << "\n";
        }
        lastStamp = newest->timeStamp;
        last = newest->position;
    }
};

bool checkTheHostedBotWalksThroughTheInfantryEntries(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    IAISettingsModifier* settings = aiSettingsModifier;
    AITemplate* soldierKind = aiTemplateManager ? aiTemplateManager->findTemplate("USSoldier") : nullptr;
    auto* mobile = soldierKind ? dynamic_cast<AITemplateMobile*>(soldierKind->getPlugIn(AIObjectPlugInType::Mobile))
                               : nullptr;
    if (!settings || !mobile) {
        std::cerr << "no soldiers' settings or mobile template\n";
        return false;
    }
    for (const char* line : {"aiSettings.addInterpreterEntry Soldier InfanteryMoveTo\n",
                             "aiSettings.addInterpreterEntry Soldier InfanteryResetControls\n",
                             "aiSettings.addInterpreterEntry Soldier MouseTurretAimAt\n"}) {
        std::string answer;
        kesk::orn2::io::mainConsole.executeString(line, answer, false, false, false, true, true);
    }
    mobile->m_maxSpeed = c_soldierSpeed;
    soldierKind->addPlugIn(testsupport::mouseLookControls(c_soldierSpeed));
    auto* behaviour = new testsupport::FakeBehaviour(0, 0);
    behaviour->urgency = 1.0f;
    behaviour->botPlanMaker = &walkToTheMiddle;
    settings->setVehicleBehaviour(0, 0, behaviour);

    Watcher watcher(game);
    if (!watcher.join()) return false;
    vdtest::GameTestClient& client = watcher.client;
    const uint16_t& soldierId = watcher.soldierId;
    const int& ticks = watcher.ticks;
    Vec3 at;
    if (!watcher.awaitSoldier(at)) failures << "the client saw no soldier of the bot after " << ticks << " ticks\n";
    const Vec3 spawnedAt = at;
    const int spawnTick = ticks;
    StepWatch steps{at};
    const auto watch = [&] { steps.look(client, soldierId, ticks, failures); };
    const auto nearTheGoal = [&] {
        return replicaPosition(client, soldierId, at) &&
               std::hypot(c_middle.point.x - at.x, c_middle.point.z - at.z) <= c_middle.within + 1.0f;
    };
    if (failures.str().empty()) {
        client.runUntil([&] {
            watch();
            return nearTheGoal() || ticks - spawnTick > c_gameTicks || failures.str().size() > 400;
        }, c_wallTime);
        const float walked = float(ticks - spawnTick) * c_gameTick;
        if (!nearTheGoal())
            failures << "the replica is at " << at.x << "/" << at.y << "/" << at.z << " after " << walked
                     << " s of game time, from " << spawnedAt.x << "/" << spawnedAt.z << "\n";
        std::cerr << "walked from " << spawnedAt.x << "/" << spawnedAt.z << " in " << walked
                  << " s of game time, at most " << steps.fastest << " a second between states\n";
    }
    watcher.checkEveryPacketRead(failures);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// The level's own settings alone: a bot given "AI.botMoveTo" as a level script gives it, once spawned, walks there
// by the soldiers' move behaviour, its waypoint plan and the infantry entries through its soldier's own input
// handling. The client sees its soldier come within 5 of the point with no step faster than the soldier walks;
// there the move stops bidding and withdraws its request, and idle keeps the soldier where it stopped.
bool checkAnOrderedBotWalksByTheLevelsOwnSettings(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    const int32_t moveId = botBehaviourManager ? botBehaviourManager->getBehaviourId("MoveTo") : -1;
    BotBehaviour* move = aiSettings && moveId >= 0 ? aiSettings->getVehicleBehaviour(0, uint32_t(moveId)) : nullptr;
    PlanGenerator* builder = move ? move->getPlanGenerator() : nullptr;
    if (!builder) {
        std::cerr << "the level gives its soldiers no move with a plan builder\n";
        return false;
    }
    Watcher watcher(game);
    if (!watcher.join()) return false;
    vdtest::GameTestClient& client = watcher.client;
    const uint16_t& soldierId = watcher.soldierId;
    const int& ticks = watcher.ticks;
    Vec3 at;
    Bot* bot = watcher.awaitBot(at, failures);
    if (!failures.str().empty()) {
        std::cerr << failures.str();
        return false;
    }
    // Let the soldier land where it spawned before the order.
    client.runUntil([] { return false; }, std::chrono::seconds(2));
    replicaPosition(client, soldierId, at);
    const Vec3 spawnedAt = at;
    const int spawnTick = ticks;
    StepWatch steps{at};
    orderTheMove();
    // The move lets go once the bot's own soldier stands within 5 of the goal; the client's last state of him may be
    // the one sent a step before he stopped.
    const auto nearTheGoal = [&] {
        return replicaPosition(client, soldierId, at) && std::hypot(c_ordered.x - at.x, c_ordered.z - at.z) <= 5.5f;
    };
    bool planned = false;
    client.runUntil([&] {
        steps.look(client, soldierId, ticks, failures);
        planned = planned || bot->getCurrentPlan() != nullptr;
        return (nearTheGoal() && !builder->isPlanRequested(bot)) || ticks - spawnTick > c_gameTicks ||
               failures.str().size() > 400;
    }, c_wallTime);
    const float walked = float(ticks - spawnTick) * c_gameTick;
    if (!planned) failures << "the bot never had a plan\n";
    if (!nearTheGoal())
        failures << "the replica is at " << at.x << "/" << at.y << "/" << at.z << " after " << walked
                 << " s of game time, from " << spawnedAt.x << "/" << spawnedAt.z << "\n";
    if (move->getUrgency(bot) != 0.0f || builder->isPlanRequested(bot)) failures << "the move still bids at the goal\n";
    const float straight = std::hypot(c_ordered.x - spawnedAt.x, c_ordered.z - spawnedAt.z) - 5.0f;
    if (walked * c_soldierTopSpeed < straight) failures << "arrived too soon, after " << walked << " s\n";
    // Idle after the goal: the soldier comes to rest there and stays. On a loaded machine the AI's frame, held to its
    // wall-clock budget, may build the idle plan that lets go of his inputs a few steps after the move let go, so he
    // is given two seconds to stop, still by the goal.
    client.runUntil([] { return false; }, std::chrono::seconds(2));
    replicaPosition(client, soldierId, at);
    const Vec3 stopped = at;
    if (std::hypot(c_ordered.x - stopped.x, c_ordered.z - stopped.z) > 5.5f)
        failures << "the soldier came to rest away from the goal, at " << stopped.x << "/" << stopped.z << "\n";
    client.runUntil([&] { return false; }, std::chrono::seconds(3));
    if (replicaPosition(client, soldierId, at) && std::hypot(stopped.x - at.x, stopped.z - at.z) > 1.0f)
        failures << "the soldier walked on past the goal, to " << at.x << "/" << at.z << "\n";
    std::cerr << "walked from " << spawnedAt.x << "/" << spawnedAt.z << " in " << walked << " s of game time, at most "
              << steps.fastest << " a second between states\n";
    watcher.checkEveryPacketRead(failures);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// The bot of side 1 that "AI.addBot" makes on foot, under its side's strategic AI as the level ships it (its three
// areas and two strategies, switched on), with attacking forced so that its orders lead out of its base: once its
// side orders it into an area, the goal the console's "AI.getBotGoalPosition 0" answers lies inside that area's
// rectangle, and a joined client of its team sees its soldier close on the goal.
constexpr float c_closing = 20.0f;
constexpr float c_closingTime = 15.0f;

bool checkTheOrderedBotWalksIntoItsArea(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    Watcher watcher(game);
    watcher.byTemplate = true;
    if (!watcher.join()) return false;
    vdtest::GameTestClient& client = watcher.client;
    const uint16_t& soldierId = watcher.soldierId;
    const int& ticks = watcher.ticks;
    Vec3 at;
    Bot* bot = watcher.awaitBot(at, failures);
    SAI* sai = AIMain::getInstance() ? AIMain::getInstance()->getSAI(int32_t(c_side)) : nullptr;
    if (!sai || !aiStrategicObjectManager) failures << "no strategic AI of side 1 or no areas\n";
    if (!failures.str().empty()) {
        std::cerr << failures.str();
        return false;
    }
    // The side's order: the area its unit is sent to, and the bot's goal there.
    AIStrategicArea* area = nullptr;
    const auto ordered = [&] {
        area = aiStrategicObjectManager->getArea(sai->getUnitTarget(int32_t(bot->getBotIndex())));
        return area && bot->getWaypointList();
    };
    if (!client.runUntil(ordered, std::chrono::seconds(30))) {
        std::cerr << "the side ordered its bot into no area after " << float(ticks) * c_gameTick << " s\n";
        return false;
    }
    std::string answer;
    kesk::orn2::io::mainConsole.executeString("AI.getBotGoalPosition 0\n", answer, false, false, false, true, true);
    Vec3 goal;
    if (std::sscanf(answer.c_str(), "%f/%f/%f", &goal.x, &goal.y, &goal.z) != 3)
        failures << "the goal answered \"" << answer << "\"\n";
    // The area's rectangle: from its corner to the corner's mirror through its position.
    const kesk::orn2::Vec2 corner = area->getTopLeftCorner();
    const kesk::orn2::Vec2 centre = area->getPosition(int32_t(c_side));
    const kesk::orn2::Vec2 mirror(2.0f * centre.x - corner.x, 2.0f * centre.y - corner.y);
    const bool inside = goal.x >= std::min(corner.x, mirror.x) && goal.x <= std::max(corner.x, mirror.x) &&
                        goal.z >= std::min(corner.y, mirror.y) && goal.z <= std::max(corner.y, mirror.y);
    if (!inside)
        failures << "the goal " << answer << " lies outside " << area->getName() << ", " << corner.x << "/"
                 << corner.y << " to " << mirror.x << "/" << mirror.y << "\n";
    // Within 15 s of game time his soldier, at 5 a second, comes 20 closer to the goal as the client sees him.
    replicaPosition(client, soldierId, at);
    const float from = std::hypot(goal.x - at.x, goal.z - at.z);
    const int orderTick = ticks;
    float closest = from;
    const auto closed = [&] {
        if (replicaPosition(client, soldierId, at))
            closest = std::min(closest, std::hypot(goal.x - at.x, goal.z - at.z));
        return closest <= from - c_closing || float(ticks - orderTick) * c_gameTick > c_closingTime;
    };
    if (failures.str().empty()) {
        client.runUntil(closed, std::chrono::seconds(60));
        if (closest > from - c_closing)
            failures << "the client saw the bot's soldier come from " << from << " to " << closest << " of the goal in "
                     << float(ticks - orderTick) * c_gameTick << " s\n";
        std::cerr << "ordered into " << area->getName() << ", goal " << answer << ", from " << from << " to "
                  << closest << " in " << float(ticks - orderTick) * c_gameTick << " s\n";
    }
    watcher.checkEveryPacketRead(failures);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// A team-mate's call to hold: two bots walk where "AI.botMoveTo" sends them, the holder of team 1 from his base,
// where the client's soldier stands beside him, and team 2's from its own base, some 870 m off. The client
// calls "hold position" over the radio as a real client calls it; the server logs the call, the holder's level of
// the message is all but full and the walker's nothing, and the client's replica of the holder stays within 1 m of
// where he stopped for 5 s of game time while team 2's soldier walks on. The level's AI script subscribes to no
// message, so the start-up script does, after the level's last "aiSettings.setMaxNBots", as a level would.
constexpr uint16_t c_holdCall = RMLocalHoldPosition;

bool checkAHoldCallStopsTheTeamMatesWalk(kesk::vd::GameServer& game) {
    namespace world = kesk::orn2::world;
    std::ostringstream failures;
    Watcher watcher(game);
    if (!watcher.join()) return false;
    vdtest::GameTestClient& client = watcher.client;
    const int& ticks = watcher.ticks;
    const int32_t id = client.transport().connectionId();
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    uint16_t holder = 0;
    world::IPlayer* walker = world::playerManager->findPlayerByName("Walker");
    Vec3 holderAt, own;
    const auto spawned = [&] {
        client.takeEvents(watcher.heard);
        holder = vdtest::soldierOfBot(watcher.heard, "Holder");
        return holder && walker && walker->getVehicle() && replicaPosition(client, holder, holderAt) &&
               client.ownSoldierId() && replicaPosition(client, client.ownSoldierId(), own);
    };
    if (!client.runUntil(spawned, std::chrono::seconds(60))) {
        std::cerr << "the bots and the client were not all spawned after " << ticks << " ticks: holder " << holder
                  << ", walker " << (walker && walker->getVehicle()) << ", own soldier " << client.ownSoldierId()
                  << "\n";
        return false;
    }
    // Down on the ground, then sent off.
    client.runUntil([] { return false; }, std::chrono::seconds(2));
    replicaPosition(client, holder, holderAt);
    const Vec3 start = holderAt;
    for (const char* line : {"AI.botMoveTo 5 300/0/300 0\n", "AI.botMoveTo 5 700/0/700 1\n"}) {
        std::string answer;
        kesk::orn2::io::mainConsole.executeString(line, answer, false, false, false, true, true);
    }
    const int orderTick = ticks;
    // Under way, 8 m from where he stood and well within the radio's 70 of the caller.
    client.runUntil([&] {
        replicaPosition(client, holder, holderAt);
        return std::hypot(holderAt.x - start.x, holderAt.z - start.z) >= 8.0f || ticks - orderTick > 900;
    }, c_wallTime);
    replicaPosition(client, client.ownSoldierId(), own);
    if (std::hypot(holderAt.x - start.x, holderAt.z - start.z) < 8.0f)
        failures << "the holder did not set off from " << start.x << "/" << start.z << "\n";
    if (std::hypot(holderAt.x - own.x, holderAt.z - own.z) > 40.0f)
        failures << "the holder is " << std::hypot(holderAt.x - own.x, holderAt.z - own.z) << " from the caller\n";
    if (!failures.str().empty()) {
        std::cerr << failures.str();
        return false;
    }

    kesk::vd::RadioMessageEvent call;
    call.m_message = c_holdCall;
    call.m_broadcast = false;
    call.m_playerId = uint8_t(id);
    if (!sendGameEvent(client.connection().getGameEventManager(), call)) failures << "the call was not sent\n";
    // A decision or two for the call to stop him, and his soldier comes to rest.
    const int callTick = ticks;
    client.runUntil([&] { return ticks - callTick >= 45; }, c_wallTime);
    Bot* holderBot = nullptr;
    Bot* walkerBot = nullptr;
    if (IBotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr) {
        holderBot = bots->getBotByName("Holder");
        walkerBot = bots->getBotByName("Walker");
    }
    if (!aiRadio || !holderBot || !walkerBot) {
        failures << "no radio or no bots\n";
    } else {
        // Heard at full strength, and faded by 1.5 s of its ten hours since.
        if (aiRadio->getMessageLevel(c_holdCall, holderBot->getBotIndex()) < 0.999f)
            failures << "the holder's level of the call is "
                     << aiRadio->getMessageLevel(c_holdCall, holderBot->getBotIndex()) << "\n";
        if (aiRadio->getMessageLevel(c_holdCall, walkerBot->getBotIndex()) != 0.0f)
            failures << "team 2's bot heard team 1's call\n";
    }
    // A soldier at rest is sent seldom, so the replica may still show him where he was a second or two before he
    // stopped: where he stopped is where the replica catches up with his soldier in the game.
    world::IPlayer* holderPlayer = world::playerManager->findPlayerByName("Holder");
    const int restTick = ticks;
    const auto caughtUp = [&] {
        const bool seen = replicaPosition(client, holder, holderAt);
        if (!holderPlayer || !holderPlayer->getVehicle()) return true;
        const Vec3 there = holderPlayer->getVehicle()->getPosition();
        return (seen && std::hypot(holderAt.x - there.x, holderAt.z - there.z) < 0.25f) || ticks - restTick > 300;
    };
    client.runUntil(caughtUp, c_wallTime);
    if (ticks - restTick > 300) failures << "the client's replica of the holder never caught up with him\n";
    const Vec3 stopped = holderAt;
    const Vec3 walkerFrom = walker->getVehicle()->getPosition();
    float drift = 0.0f;
    const int holdTick = ticks;
    client.runUntil([&] {
        if (replicaPosition(client, holder, holderAt))
            drift = std::max(drift, std::hypot(holderAt.x - stopped.x, holderAt.z - stopped.z));
        return ticks - holdTick >= 150;
    }, c_wallTime);
    if (drift >= 1.0f)
        failures << "the holder walked on from " << stopped.x << "/" << stopped.z << ", " << drift << " at most\n";
    const Vec3 walkerTo = walker->getVehicle()->getPosition();
    if (std::hypot(walkerTo.x - walkerFrom.x, walkerTo.z - walkerFrom.z) < 10.0f)
        failures << "team 2's soldier went from " << walkerFrom.x << "/" << walkerFrom.z << " only to " << walkerTo.x
                 << "/" << walkerTo.z << "\n";

    // The call in the log, once, by the caller.
    size_t calls = 0;
    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()));
    for (const vdtest::LoggedEvent& event : vdtest::eventsOf(log))
        if (event.name == "radioMessage") {
            ++calls;
            if (event.param("player_id") != std::to_string(id) ||
                event.param("message") != std::to_string(c_holdCall) || event.param("broadcast") != "0")
                failures << "the call was logged as player " << event.param("player_id") << ", message "
                         << event.param("message") << ", broadcast " << event.param("broadcast") << "\n";
        }
    if (calls != 1) failures << calls << " calls in the log\n";
    std::cerr << "stopped at " << stopped.x << "/" << stopped.z << " after walking from " << start.x << "/"
              << start.z << ", drifting " << drift << "\n";
    watcher.checkEveryPacketRead(failures);
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// The administrator's bot, with the kit table's assault kit, spawned at its team's group by the spawn pass; no fill
// bots beside it.
// The walker follows the test's orders alone: its side's strategic AI, which would send it to the areas, is off, and
// so are the level's base vehicles, which would draw it from its walk into one of them.
const std::string c_walkerScript = std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
    "game.autoSpawnBots 0\n"
    "AI.saiEnable 0\n"
    "game.setKit 1 KTAssault sample_assault\n"
    "game.createUnspawnedAIPlayer walker 1\n"
    "Player.spawnGroup 1\n"
    "Player.kit 1\n"
    "AI.addUnspawnedBot walker 1 default Basic\n";

TEST(BotPathLevelTest, ABotWalksBetweenTheSpawnAreasOnTheShippedMaps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkABotWalksBetweenTheSpawnAreas), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

TEST(BotPathLevelTest, ASoldierBotWalksItsFoundPathOnTheShippedMapsThroughTheInfantryMoveEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkASoldierWalksItsPathThroughItsEntry, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(BotPathLevelTest, TheHostedGamesBotWalksItsPlansMoveAndTheClientSeesItArrive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheHostedBotWalksToTheMiddle, c_walkerScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(BotPathLevelTest, AnOrderedBotWalksItsWaypointPlanToTheGoalWhereItsMoveStopsBidding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheOrderedBotWalksToItsWaypoint, c_walkerScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(BotPathLevelTest, TheHostedBotWalksToTheMiddleThroughTheInfantryEntriesAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheHostedBotWalksThroughTheInfantryEntries, c_walkerScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(BotPathLevelTest, AnOrderedBotWalksToItsGoalByTheLevelsOwnSoldierSettings) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkAnOrderedBotWalksByTheLevelsOwnSettings, c_walkerScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// A bot of each team, each at his team's group, and no fill; the round starts at once.
const hostedlevel::Scripts c_holdScripts{
    hostedaisamplelevel::c_eventLogging,
    std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
        "game.autoSpawnBots 0\n"
        "AI.saiEnable 0\n"
        // One call holds fully. Under the level's weights idle bids 0.0025 (its weight 0.05 times its modifier) and
        // the walk 4 times what the hold leaves of it, so he walks again once the level falls 0.000625 below 1: a
        // hold that fades over ten hours keeps him for 22 s, one that fades over ten minutes for half a second.
        "AIRadio.subscribeToMessage RMLocalHoldPosition 36000 1\n"
        "game.setKit 1 KTAssault sample_assault\n"
        "game.setKit 2 KTAssault sample_assault\n"
        "game.createUnspawnedAIPlayer Holder 1\nPlayer.spawnGroup 1\nPlayer.kit 1\n"
        "AI.addUnspawnedBot Holder 1 default Basic\n"
        "game.createUnspawnedAIPlayer Walker 2\nPlayer.spawnGroup 2\nPlayer.kit 1\n"
        "AI.addUnspawnedBot Walker 2 default Basic\n"};

TEST(BotPathLevelTest, ATeamMatesHoldCallStopsAWalkingBotWhileTheOtherTeamsWalksOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) { return checkAHoldCallStopsTheTeamMatesWalk(*setup.getGameServer()); },
                    c_holdScripts),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// The level as it ships, its base vehicles and strategic AIs with it; no fill beside the administrator's bot.
const std::string c_orderedScript =
    "game.autoSpawnBots 0\n"
    "aiSettings.setSAIUpdateFrequency 1\n"
    "aiStrategy.forceStrategy Attack 1\n"
    "game.createAIPlayer Able 1 KTAssault\n"
    "AI.addBot Able 1 default Basic NoEquipment\n";

TEST(BotPathLevelTest, ABotItsSideOrdersIntoAnAreaHasItsGoalThereAndTheClientSeesItCloseOnIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheOrderedBotWalksIntoItsArea, c_orderedScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace botpathleveltest
