// A bot shoots a joined client's soldier on the hosted AI sample level: the bot with the sample assault kit runs a
// plan that draws its rifle and then aims at the client's soldier 40 away beside a trigger pressed as a soldier's
// fire plan presses it; the test's aim entry turns and pitches it by the solution from its rifle's model and the
// trigger entry fires. The client, watching the fight at the wall clock's pace, sees its soldier as a hit left him
// and then killed, hears the kill with the bot as the killer, and the event log holds it: a soldier standing, and
// one walking to and fro across the bot's line of fire at the sample soldier's walk (the aim's lead: its rounds fly
// 0.4 s, which a walk of 2 a second takes the soldier 0.8 aside).
// Not a row: the soldier crossing at his forward pace of 6 a second. The bot leads him right, but the hit test
// judges a bot's round, as a remote client's, against where the soldier stood the lag allowance
// ("Admin.collisionLatency", 0.1 s) before, 0.6 behind, and most rounds pass in front of him: killed after some
// 40 s, where with no allowance he falls in 2 or 3.
// A bot whose trigger waits for a line of fire and stops on an empty magazine holds its fire while the client's
// soldier stands behind a crate, and fires its magazine empty, and no more, once the soldier steps out: the client
// sees its soldier hit and the replica of the bot's rifle empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/BBPFireInfantery.h"
#include "AI/IAISettings.h"
#include "AI/VDEnvironment.h"
#include "AI/WeaponFireArm.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"
#include "ReplicaClasses.h"
#include "support/AimEntry.h"
#include "support/BotFakes.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/KitRifle.h"
#include "support/ReplicaFireArms.h"
#include "support/SpawnRequests.h"

namespace botaimleveltest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

constexpr float c_tick = 1.0f / 30.0f;
constexpr float c_range = 40.0f;

// The player whose soldier the plan aims at, once the test has placed it: his soldier goes when he dies, the player
// stays.
world::IPlayer* targetPlayer = nullptr;

// The precision a soldier's fire plan gives its trigger against the target: the radius over the target's box.
float firePrecision(uint32_t handle) {
    Information* target = resolveInformation(handle);
    const auto* physical =
        target ? static_cast<const IPIPhysical*>(target->getPlugIn(InformationPlugInType::Physical)) : nullptr;
    return physical ? BBPFireInfantery::precisionRadius(physical->getBoundingBox(), target->hasType(ITAir)) : 0.0f;
}

int plansMade = 0, idlePlans = 0;
BAPStatement* aimAndFire(Bot* bot) {
    ++plansMade;
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTSerial) return held;
    IObject* target = targetPlayer ? targetPlayer->getVehicle() : nullptr;
    if (!target || !aiObjectOf(target)) return ++idlePlans, new BAPAResetControls(true, true, true, 0);
    const uint32_t handle = aiObjectOf(target)->getInformationHandle(int32_t(bot->getSide()));
    // The rifle drawn first, then aimed and fired.
    auto* plan = new BAPCombinerSerial(0);
    plan->addStatement(new BAPAChangeWeapon(bot, 0, 0));
    auto* fight = new BAPCombinerParallel(0, false);
    plan->addStatement(fight);
    auto* aim = new BAPAAimAtObject(bot, handle, Vec3(), new BAPConFalse,
                                    uint32_t(resourceBit(io::c_PIMouseLookX) | resourceBit(io::c_PIMouseLookY)), 0,
                                    0, true, nullptr, nullptr);
    fight->addStatement(aim);
    // The trigger a soldier's fire plan builds for a rifle without burst: a press at each closest approach of the
    // muzzle's shot to the aim point that comes within the radius of the target's box. A trigger held from the start
    // fires before the bot has turned, and the shot it follows teaches its aimer that miss as a correction, which
    // swings the later rounds past the soldier.
    fight->addStatement(new BAPATrigger(io::c_PIFire,
                                        new BAPCConPrecision(handle, aim, firePrecision(handle), true),
                                        new BAPConFalse, uint32_t(resourceBit(io::c_PIFire)), 0, 0));
    return plan;
}

// The bot whose plan fires only while it sees its target in the open, and stops once its rifle's magazine is
// empty: the rifle drawn, then an aim beside a held trigger, the two ending with the trigger. Made once; the bot
// stands idle after it.
Bot* guardedShooter = nullptr;
int guardedPlans = 0;
BAPStatement* aimAndFireInTheOpen(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTSerial) return held;
    IObject* target = targetPlayer ? targetPlayer->getVehicle() : nullptr;
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    Weapon* rifle = armament ? armament->getWeapon(0) : nullptr;
    if (guardedPlans > 0 || !target || !aiObjectOf(target) || !rifle) return new BAPAResetControls(true, true, true, 0);
    ++guardedPlans;
    guardedShooter = bot;
    const uint32_t handle = aiObjectOf(target)->getInformationHandle(int32_t(bot->getSide()));
    auto* weapon = createPlanVariable<Weapon*>(bot->getVariables(), rifle);
    auto* empty = createPlanVariable<int32_t>(bot->getVariables(), 0);
    auto* plan = new BAPCombinerSerial(0);
    plan->addStatement(new BAPAChangeWeapon(bot, 0, 0));
    auto* fight = new BAPCombinerParallel(0, false);
    plan->addStatement(fight);
    fight->addStatement(new BAPAAimAtObject(bot, handle, Vec3(), new BAPConFalse,
                                           uint32_t(resourceBit(io::c_PIMouseLookX) | resourceBit(io::c_PIMouseLookY)),
                                           0, 0, true, nullptr, nullptr));
    fight->addStatement(new BAPATriggerContinously(
        io::c_PIFire,
        new BAPConAnd({new BAPConObjectVisible(handle), new BAPConObjectInFront(handle, 0),
                       new BAPConObjectLineOfFire(handle, true)}),
        nullptr, new BAPConWeaponMagAmmo(weapon, empty, false), uint32_t(resourceBit(io::c_PIFire)), 0, 0));
    return plan;
}

const world::VDSoldierRecord* newestOf(world::INetworkable* ghost) {
    auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(ghost);
    if (!soldier || soldier->getRingCount() == 0) return nullptr;
    return soldier->getRingEntry(soldier->getNewestIndex());
}

using vdtest::killsOf;

// A score event of the event log that gives `killer` the kill of `victim`.
bool loggedKill(const std::string& log, int32_t killer, int32_t victim) {
    const auto param = [](const char* type, const char* name, const std::string& value) {
        return std::string("<vd:param type=\"") + type + "\" name=\"" + name + "\">" + value + "</vd:param>";
    };
    for (size_t at = log.find("<vd:event name=\"scoreEvent\""); at != std::string::npos;
         at = log.find("<vd:event name=\"scoreEvent\"", at + 1)) {
        const std::string event = log.substr(at, log.find("</vd:event>", at) - at);
        if (event.find(param("int", "player_id", std::to_string(killer))) != std::string::npos &&
            event.find(param("string", "score_type", "Kill")) != std::string::npos &&
            event.find(param("int", "victim_id", std::to_string(victim))) != std::string::npos)
            return true;
    }
    return false;
}

// A point `c_range` from `from` whose ground lies within 0.2 of its own, so a level shot meets a standing body.
bool levelPointAround(const Vec3& from, Vec3& out) {
    const float ground = vdEnvironment->getHeight(from.x, from.z);
    for (int step = 0; step < 72; ++step) {
        const float angle = float(step) * 0.0872665f;
        const float x = from.x + c_range * std::cos(angle), z = from.z + c_range * std::sin(angle);
        const float h = vdEnvironment->getHeight(x, z);
        if (std::fabs(h - ground) < 0.2f) {
            out = Vec3(x, h + (from.y - ground), z);
            return true;
        }
    }
    return false;
}

using replicaclasses::replicaClassOf;

// What the client's soldier does while the bot shoots at it: stands, or walks to and fro across the bot's line of
// fire with the forward input held, with or without the walk input (the sample soldier's pace, 2 or 6 a second).
struct TargetMotion {
    const char* name;
    bool crossing;
    bool walkInput;
    float pace;
};

// A walk across the bot's line of fire: a stretch of ground `2 c_halfCrossing` long at right angles to the line
// from the bot, its middle `c_range` away. The ground round the bot's spawn rises on every side, so the flattest
// such stretch, none of it more than 1.5 above or below the bot's ground: the shots follow it up and down.
constexpr float c_halfCrossing = 10.0f;
struct Crossing {
    Vec3 middle;
    Vec3 along;
};
bool flattestCrossingAround(const Vec3& from, Crossing& out) {
    const float ground = vdEnvironment->getHeight(from.x, from.z);
    float flattest = 1.5f;
    for (int step = 0; step < 72; ++step) {
        const float angle = float(step) * 0.0872665f;
        const Vec3 toward(std::cos(angle), 0.0f, std::sin(angle));
        const Vec3 along(-toward.z, 0.0f, toward.x);
        const Vec3 middle = kesk::orn2::add(from, kesk::orn2::scale(toward, c_range));
        float worst = 0.0f;
        for (float at = -c_halfCrossing - 2.0f; at <= c_halfCrossing + 2.0f; at += 1.0f) {
            const Vec3 p = kesk::orn2::add(middle, kesk::orn2::scale(along, at));
            worst = std::max(worst, std::fabs(vdEnvironment->getHeight(p.x, p.z) - ground));
        }
        if (worst < flattest) {
            flattest = worst;
            out = {Vec3(middle.x, vdEnvironment->getHeight(middle.x, middle.z) + (from.y - ground), middle.z), along};
        }
    }
    return flattest < 1.5f;
}

// The soldier's own axes turned about the vertical so that it faces `forward` (level), where it stands.
void face(IObject& soldier, const Vec3& forward) {
    kesk::orn2::Mat4 turned = soldier.getTransform();
    turned.setRow(0, Vec3(forward.z, 0.0f, -forward.x));
    turned.setRow(1, Vec3(0.0f, 1.0f, 0.0f));
    turned.setRow(2, forward);
    soldier.setTransform(turned);
}

// The bot and a joined client's soldier, both spawned with the sample assault kit and settled on the ground, the
// client's soldier then standing on level ground 40 from the bot's; the aim entry stands in for the soldiers' aiming
// entries and `maker` makes the bot's plans. False, with the reason on stderr, when any of it failed.
struct Staged {
    testsupport::AimEntry entry;
    vdtest::GameTestClient client;
    Events heard;
    world::IPlayer* shooter = nullptr;
    world::IPlayer* victim = nullptr;
    int ticks = 0;
    IAISettingsModifier* settings = nullptr;
    // Once set, a frame runs at most every 1/30 s of the wall clock, as a running server's do. The client sends,
    // pings and reads on the wall clock, so at the pump's full speed (ten frames or more to one of the wall clock)
    // several frames, and the hits they land, pass between two of the server's packets that it reads.
    bool realTime = false;
    std::chrono::steady_clock::time_point nextFrame;
    // Called after each frame.
    std::function<void()> afterFrame;
    // When set, adds to the client's join request what else the client is to hold.
    std::function<void(vdtest::GameTestClient::JoinRequest&)> shapeRequest;

    bool stage(kesk::vd::GameServer& game, BAPStatement* (*maker)(Bot*)) {
        settings = aiSettingsModifier;
        // The stand-in takes the aim cell of the level's own entry, and the level's fight behaviours stand aside,
        // so the test's plan is the only one the bot runs.
        if (aiConsole) aiConsole->removeInterpreterEntry("Soldier", "MouseTurretAimAt", BLLFull);
        if (settings)
            for (int32_t id = 2; id <= 4; ++id) settings->setVehicleBehaviour(0, id, nullptr);
        if (!settings || !settings->addInterpreterEntry(0, 0, &entry)) {
            std::cerr << "no soldiers' interpreter for the aim entry\n";
            settings = nullptr;
            return false;
        }
        auto* behaviour = new testsupport::FakeBehaviour(0, 0);
        behaviour->urgency = 1.0f;
        behaviour->botPlanMaker = maker;
        settings->setVehicleBehaviour(0, 0, behaviour);
        client.setPump([&game, this] {
            if (realTime) {
                const auto now = std::chrono::steady_clock::now();
                if (now < nextFrame) return;
                nextFrame = now + std::chrono::microseconds(int64_t(c_tick * 1e6f));
            }
            game.update(1, c_tick);
            world::objectManager->frameUpdateObjects(c_tick);
            ++ticks;
            if (afterFrame) afterFrame();
        });
        vdtest::GameTestClient::JoinRequest request;
        request.name = "target";
        request.team = 2;
        // The client holds the soldiers alone: the level makes its vehicles at run time too, before the soldiers.
        request.runTimeClassOf = [](uint32_t templateId) { return replicaClassOf(templateId, false); };
        if (shapeRequest) shapeRequest(request);
        if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;
        vdtest::askToSpawn(client, 2, 2, kesk::vd::KTAssault);
        shooter = world::playerManager->findPlayerByName("shooter");
        victim = world::playerManager->findPlayerByName("target");
        const auto bothSpawned = [&] {
            client.takeEvents(heard);
            return shooter && victim && shooter->getVehicle() && victim->getVehicle() && client.ownSoldierId() != 0 &&
                   newestOf(client.ghostOf(client.ownSoldierId()));
        };
        if (!client.runUntil(bothSpawned, std::chrono::seconds(60))) {
            std::cerr << "the bot and the client were not both spawned after " << ticks << " ticks: shooter "
                      << (shooter && shooter->getVehicle()) << ", target " << (victim && victim->getVehicle())
                      << ", own soldier " << client.ownSoldierId() << "\n";
            return false;
        }
        // Settled on the ground first, then the client's soldier stands 40 away from the bot's.
        client.runUntil([] { return false; }, std::chrono::milliseconds(1500));
        Vec3 place;
        if (!levelPointAround(shooter->getVehicle()->getPosition(), place)) {
            std::cerr << "no level ground 40 around\n";
            return false;
        }
        victim->getVehicle()->setPosition(place);
        return true;
    }
    ~Staged() {
        targetPlayer = nullptr;
        if (settings) settings->removeInterpreterEntry(0, 0, &entry);
        client.transport().sendDisconnect(0);
    }
};

// The hit points of the server's soldier; -1 once he is gone.
float hitPointsOf(IObject* soldier) {
    auto* armor = soldier ? static_cast<world::IArmor*>(soldier->getComponent(world::IID_IArmor, world::IID_IArmor))
                          : nullptr;
    return armor ? armor->getHitPoints() : -1.0f;
}

bool checkTheBotShootsTheClient(kesk::vd::GameServer& game, TargetMotion motion) {
    std::ostringstream failures;
    Staged staged;
    if (!staged.stage(game, &aimAndFire)) return false;
    testsupport::AimEntry& entry = staged.entry;
    vdtest::GameTestClient& client = staged.client;
    Events& heard = staged.heard;
    world::IPlayer* const shooter = staged.shooter;
    world::IPlayer* const victim = staged.victim;
    const int& ticks = staged.ticks;
    IObject* const soldier = victim->getVehicle();

    // The crossing soldier walks from the middle of its stretch, side-on to the bot, as the client holds the forward
    // walk; past either end it turns about and walks back.
    Crossing crossing;
    if (motion.crossing) {
        if (!flattestCrossingAround(shooter->getVehicle()->getPosition(), crossing))
            return std::cerr << "no level stretch to cross 40 around\n", false;
        soldier->setPosition(crossing.middle);
        face(*soldier, crossing.along);
        kesk::vd::PlayerInput walk;
        walk.setPresent(io::c_PIThrottle, true);
        walk.m_values[io::c_PIThrottle] = 1.0f;
        walk.setPresent(io::c_PIWalk, true);
        walk.m_values[io::c_PIWalk] = motion.walkInput ? 1.0f : 0.0f;
        client.holdInput(walk);
    }
    const auto turnAtTheEnds = [&] {
        const Vec3 forward = soldier->getTransform().row(2);
        const float offset = kesk::orn2::dot(kesk::orn2::sub(soldier->getPosition(), crossing.middle), crossing.along);
        const float heading = kesk::orn2::dot(forward, crossing.along);
        if (offset > c_halfCrossing && heading > 0.0f) face(*soldier, kesk::orn2::scale(crossing.along, -1.0f));
        if (offset < -c_halfCrossing && heading < 0.0f) face(*soldier, crossing.along);
    };

    // The client watches the fight at the wall clock's pace. What the server's soldier falls to at each hit: a
    // drop of more than 10 in a frame (a round of the rifle takes 35, the landing from the spawn a point or so),
    // and how fast it was walking across the bot's line in the frame before.
    staged.realTime = true;
    struct Hit {
        float hitPoints;
        float across;
    };
    std::vector<Hit> hits;
    float serverHitPoints = hitPointsOf(soldier);
    Vec3 lastPosition = soldier->getPosition();
    float across = 0.0f, fastestAcross = 0.0f;
    staged.afterFrame = [&] {
        const float now = hitPointsOf(victim->getVehicle());
        if (now < 0.0f) return;
        if (now < serverHitPoints - 10.0f) hits.push_back({now, across});
        serverHitPoints = now;
        const Vec3 position = soldier->getPosition();
        across = std::fabs(kesk::orn2::dot(kesk::orn2::sub(position, lastPosition), crossing.along)) / c_tick;
        fastestAcross = std::max(fastestAcross, across);
        lastPosition = position;
        if (motion.crossing) turnAtTheEnds();
    };
    targetPlayer = victim;

    // The hit points the client sees of its soldier, each change of them.
    std::vector<float> seen;
    const auto killed = [&] {
        client.takeEvents(heard);
        if (const world::VDSoldierRecord* own = newestOf(client.ghostOf(client.ownSoldierId())))
            if (seen.empty() || seen.back() != float(own->hitPoints)) seen.push_back(float(own->hitPoints));
        return killsOf(heard, shooter->getId(), victim->getId()) == 1;
    };
    if (failures.str().empty() && !client.runUntil(killed, std::chrono::seconds(90)))
        failures << "no kill after " << ticks << " ticks: " << entry.steps << " aim steps, " << entry.unarmed
                 << " unarmed, " << entry.solved << " solved, " << plansMade << " plans asked, " << idlePlans
                 << " idle, yaw left " << entry.lastYaw << ", pitch left " << entry.lastPitch << ", "
                 << hits.size() << " hits\n";
    // Hurt is what a hit that left the soldier alive left him with, in the client's whole points rounded up: the
    // landing's point or so is no hit.
    const bool hurt = std::any_of(seen.begin(), seen.end(), [&](float value) {
        return value > 0.0f && std::any_of(hits.begin(), hits.end(), [value](const Hit& hit) {
                   return hit.hitPoints > 0.0f && value >= hit.hitPoints - 0.01f && value <= hit.hitPoints + 1.0f;
               });
    });
    // The log is written as the server goes: it may hold the kill some frames after the client heard it.
    std::string log;
    const auto logged = [&] {
        log = vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()));
        return loggedKill(log, shooter->getId(), victim->getId());
    };
    if (!client.runUntil(logged, std::chrono::seconds(10)))
        failures << "the event log holds no kill by the bot:\n" << log << "\n";
    if (!hurt) {
        failures << "the client never saw its soldier as a hit left him before his death: the server's soldier fell to";
        for (const Hit& hit : hits) failures << " " << hit.hitPoints;
        failures << ", the client saw";
        for (float value : seen) failures << " " << value;
        failures << "\n";
    }
    // The walker is hit on the move, at his pace across the line (the ramp to it takes a few ticks), not as he
    // turns at an end; the standing soldier never moves.
    if (motion.crossing) {
        for (const Hit& hit : hits)
            if (hit.across < 0.9f * motion.pace)
                failures << "a hit as the soldier walked across at " << hit.across << " a second\n";
        if (fastestAcross > 1.05f * motion.pace)
            failures << "the soldier walked across at " << fastestAcross << " a second\n";
    } else if (fastestAcross > 0.5f) {
        failures << "the standing soldier moved across at " << fastestAcross << " a second\n";
    }
    if (entry.solved == 0) failures << "the aim statement never solved\n";
    // A client that fails a read sends no more: its soldier would stand, whatever input it holds.
    if (client.readFailed()) failures << "the client failed to read a packet of the server's\n";
    staged.afterFrame = nullptr;
    std::cerr << failures.str();
    return failures.str().empty();
}

// The bot's rifle, read on the server: its magazine in use.
world::FireArms* fireArmsOf(Bot* bot) {
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    auto* rifle = armament ? dynamic_cast<WeaponFireArm*>(armament->getWeapon(0)) : nullptr;
    return rifle ? rifle->getFireArms() : nullptr;
}

// The client's replicas of the kits' rifles, by network id, each made as the client's game makes a sample rifle (four
// magazines of thirty, which bound what its ghost reads): a kit's rifle replicates under the id after the kit's.
struct RifleReplicas {
    std::map<uint16_t, vdtest::ReplicaFireArms*> byId;

    void shape(vdtest::GameTestClient& client, vdtest::GameTestClient::JoinRequest& request) {
        request.runTimeClassOf = [](uint32_t templateId) { return replicaClassOf(templateId, true); };
        request.runTimeTree = [this, &client](uint32_t classId, uint16_t networkId) -> IObject* {
            if (classId != world::CID_KitNetworkable) return nullptr;
            if (auto* rifle = vdtest::holdKitsRifle(client, networkId, 30, 4))
                byId[static_cast<uint16_t>(networkId + 1)] = rifle;
            return nullptr;
        };
    }
    // The replica of the server's rifle; null when the client holds none under its id.
    vdtest::ReplicaFireArms* of(world::FireArms* serverRifle) const {
        const world::NetworkableBase* networkable = serverRifle ? world::networkableOf(serverRifle) : nullptr;
        const auto held = networkable ? byId.find(networkable->getNetworkId()) : byId.end();
        return held != byId.end() ? held->second : nullptr;
    }
};

// The client's soldier stands behind a crate set down between it and the bot, 1.5 in front of it, while the bot
// aims at it for three seconds: the bot sees no line of fire, its rifle keeps its rounds and the client sees its
// soldier unhurt. The soldier then walks aside into the open: the bot fires the last two rounds its rifle holds (two
// hits would leave a soldier of the sample kit alive), the client sees its soldier hit, and the bot, its plan
// ended by the empty magazine, releases the trigger and fires no more: the client's replica of the rifle shows the
// magazine empty and unreloaded.
bool checkTheBotFiresOnlyInTheOpenUntilItsMagazineIsEmpty(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    Staged staged;
    RifleReplicas rifles;
    staged.shapeRequest = [&](vdtest::GameTestClient::JoinRequest& request) { rifles.shape(staged.client, request); };
    if (!staged.stage(game, &aimAndFireInTheOpen)) return false;
    vdtest::GameTestClient& client = staged.client;
    IObject* soldier = staged.victim->getVehicle();
    IObject* bot = staged.shooter->getVehicle();

    // The crate rests on the ground 1.5 in front of the client's soldier, toward the bot; its side is 2.
    const Vec3 place = soldier->getPosition();
    Vec3 toBot = kesk::orn2::sub(bot->getPosition(), place);
    toBot.y = 0.0f;
    toBot = kesk::orn2::scale(toBot, 1.0f / kesk::orn2::length(toBot));
    const Vec3 cratePoint = kesk::orn2::add(place, kesk::orn2::scale(toBot, 1.5f));
    const float crateGround = vdEnvironment->getHeight(cratePoint.x, cratePoint.z);
    if (!game.spawnObjectAt("crate", Vec3(cratePoint.x, crateGround + 1.02f, cratePoint.z), Vec3()))
        failures << "the crate was not made\n";
    world::objectManager->updateCullers();
    targetPlayer = staged.victim;
    world::FireArms* serverRifle = nullptr;
    const auto armed = [&] {
        serverRifle = fireArmsOf(guardedShooter);
        return serverRifle != nullptr;
    };
    if (failures.str().empty() && !client.runUntil(armed, std::chrono::seconds(10)))
        failures << "the bot made no plan with its rifle: " << guardedPlans << " plans\n";
    if (!failures.str().empty()) return std::cerr << failures.str(), false;
    // The rifle holds its last two rounds.
    serverRifle->getCurrentMagazine() = 2;

    // What the client sees of its own soldier: its hit points, which a round of the rifle takes 35 of.
    const auto hitPointsSeen = [&] {
        const world::VDSoldierRecord* own = newestOf(client.ghostOf(client.ownSoldierId()));
        return own ? float(own->hitPoints) : -1.0f;
    };
    const auto roundsLeft = [&] { return serverRifle->getCurrentMagazine(); };
    const size_t magazines = serverRifle->getMagazines().size();
    // What the client sees of the bot's rifle: the rounds of its magazine in use, -1 without one.
    const vdtest::ReplicaFireArms* replica = rifles.of(serverRifle);
    const auto roundsSeen = [&] { return replica && !replica->magazines.empty() ? replica->magazines.front() : -1; };
    const auto magazinesSeen = [&] { return replica ? replica->magazines.size() : 0; };
    if (!replica) {
        failures << "the client holds no replica of the bot's rifle; it holds rifles under";
        for (const auto& [id, held] : rifles.byId) failures << " " << id;
        failures << "\n";
        return std::cerr << failures.str(), false;
    }
    if (!client.runUntil([&] { return roundsSeen() == 2 && magazinesSeen() == magazines; }, std::chrono::seconds(5)))
        failures << "the client's replica of the bot's rifle shows " << roundsSeen() << " rounds in " << magazinesSeen()
                 << " magazines, not 2 in " << magazines << "\n";
    const int stepsBefore = staged.entry.steps;
    // Set down where he stands, the soldier may have lost a point or so; a hit takes far more.
    const float standing = hitPointsSeen();
    const auto hit = [&] { return hitPointsSeen() < standing - 10.0f; };
    BAPConObjectLineOfFire lineOfFire(aiObjectOf(soldier)->getInformationHandle(int32_t(guardedShooter->getSide())),
                                      true);
    int openLines = 0, behindTicks = 0;
    const auto behind = [&] {
        ++behindTicks;
        openLines += lineOfFire.evaluate(guardedShooter);
        return roundsLeft() != 2 || hit();
    };
    if (client.runUntil(behind, std::chrono::seconds(3)))
        failures << "the bot fired while the client's soldier stood behind the crate: " << roundsLeft()
                 << " rounds left, " << hitPointsSeen() << " hit points seen\n";
    if (openLines != 0) failures << "a line of fire through the crate in " << openLines << " of " << behindTicks
                                 << " ticks\n";
    if (staged.entry.steps == stepsBefore) failures << "the bot did not aim while its target stood behind the crate\n";

    // Out into the open, 5 beside the crate, at a walk of 1 a second along the ground, his body moving as he goes. The
    // bot fires the moment its line of fire opens, at the crate's edge: its aim leads him by the rounds' 0.4 s of
    // flight, so they pass clear of the crate and meet him; an aim that led no one would put them into the crate's
    // edge about one run in two.
    const Vec3 aside(-toBot.z, 0.0f, toBot.x);
    const float standHeight = place.y - vdEnvironment->getHeight(place.x, place.z);
    float walked = 0.0f;
    staged.afterFrame = [&] {
        if (walked >= 5.0f) return;
        walked = std::min(5.0f, walked + 1.0f * c_tick);
        Vec3 at = kesk::orn2::add(place, kesk::orn2::scale(aside, walked));
        at.y = vdEnvironment->getHeight(at.x, at.z) + standHeight;
        soldier->setPosition(at);
        if (auto* node = soldier->m_physicsNode
                             ? kesk::orn2::queryAs<world::IPhysicsNode>(soldier->m_physicsNode, world::IID_IPhysicsNode)
                             : nullptr)
            node->setVelocity(walked < 5.0f ? aside : Vec3());
    };
    const auto emptied = [&] { return roundsLeft() == 0 && roundsSeen() == 0; };
    if (failures.str().empty() && !client.runUntil(emptied, std::chrono::seconds(15)))
        failures << "in the open: " << roundsLeft() << " rounds left, the client's replica shows " << roundsSeen()
                 << ", " << staged.entry.solved << " solves\n";
    // A round of the bot's reached the soldier in the open: the client sees its soldier with what the server's kept,
    // in whole points rounded up.
    const auto hitSeen = [&] {
        const float server = hitPointsOf(soldier);
        return hit() && hitPointsSeen() >= server - 0.01f && hitPointsSeen() <= server + 1.0f;
    };
    if (failures.str().empty() && !client.runUntil(hitSeen, std::chrono::seconds(3)))
        failures << "the client saw its soldier at " << hitPointsSeen() << " hit points after the shots in the open, "
                 << standing << " before; the server's soldier has " << hitPointsOf(soldier) << "\n";
    // Two hits leave the soldier standing: no further shot would be for want of a target.
    if (hitPointsSeen() <= 0.0f) failures << "the client's soldier died of two rounds\n";
    const auto refilled = [&] {
        return roundsSeen() != 0 || magazinesSeen() != magazines || roundsLeft() != 0 ||
               serverRifle->getMagazines().size() != magazines ||
               guardedShooter->getPlayerInput()->m_values[io::c_PIFire] != 0.0f;
    };
    if (failures.str().empty() && client.runUntil(refilled, std::chrono::seconds(2)))
        failures << "after the empty magazine: the client's replica shows " << roundsSeen() << " rounds in "
                 << magazinesSeen() << " magazines, the server's rifle " << roundsLeft() << " in "
                 << serverRifle->getMagazines().size() << ", fire input "
                 << guardedShooter->getPlayerInput()->m_values[io::c_PIFire] << "\n";
    if (guardedPlans != 1) failures << guardedPlans << " plans fired\n";
    staged.afterFrame = nullptr;
    guardedShooter = nullptr;
    std::cerr << failures.str();
    return failures.str().empty();
}

// The bot of side 1 in the sample assault kit, and the soldiers' interpreter for the plans' statements.
hostedlevel::Scripts botScripts() {
    // The round starts at once: before it a client's input moves nothing. The sides' strategic AIs are off: an
    // order of theirs would walk the bot away from where the test stands him.
    return {hostedaisamplelevel::c_eventLogging,
            "game.autoSpawnBots 0\n"
            "AI.saiEnable 0\n"
            "game.setKit 1 KTAssault sample_assault\n"
            "game.setKit 2 KTAssault sample_assault\n"
            "game.createUnspawnedAIPlayer shooter 1\n"
            "Player.spawnGroup 1\n"
            "Player.kit 1\n"
            "AI.addUnspawnedBot shooter 1 default Basic\n"
            "aiSettings.activateDefaultInterpreter Soldier BAPSTParallel 0\n"
            "aiSettings.activateDefaultInterpreter Soldier BAPSTSerial 0\n"
            "aiSettings.activateDefaultInterpreter Soldier BAPSTChangeWeapon 0\n"
            "aiSettings.addInterpreterEntry Soldier BAPSTTrigger\n"};
}

class BotAimTargetTest : public ::testing::TestWithParam<TargetMotion> {};

TEST_P(BotAimTargetTest, ABotAimsItsRifleAtAJoinedClientsSoldierAndKillsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TargetMotion motion = GetParam();
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [motion](kesk::vd::Setup& setup) {
                        return checkTheBotShootsTheClient(*setup.getGameServer(), motion);
                    },
                    botScripts()),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

INSTANTIATE_TEST_SUITE_P(Targets, BotAimTargetTest,
                         ::testing::Values(TargetMotion{"Standing", false, false, 0.0f},
                                           TargetMotion{"Walking", true, true, 2.0f}),
                         [](const ::testing::TestParamInfo<TargetMotion>& motion) { return motion.param.name; });

TEST(BotAimLevelTest, ABotFiresOnlyOnceItsTargetLeavesACratesShadowAndStopsWithAnEmptyMagazine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) {
                        return checkTheBotFiresOnlyInTheOpenUntilItsMagazineIsEmpty(*setup.getGameServer());
                    },
                    botScripts()),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace botaimleveltest

