// A gunner bot on the hosted AI sample level turns its turret onto a point through the mouse aim entry, which an
// administrator gives the tank's vehicle type in place of the key entry the level's AI script ships for it. The turret is a
// kinematic stand-in that turns by the horizontal look input alone, its camera the turret itself, as the shipped
// tank's turret turns on the mouse's horizontal axis; it carries the level's tank AI with look controls and a gun
// of the shipped cannon's exit velocity. The turret ends facing the point, having turned the short way round, and
// lets go of the look input there.
// Then on the running game: a bot of the level's, spawned on foot, sits down as the gunner of a two-seat car placed
// beside its spawn, whose turret turns by the mouse look as the tank's does and carries the tank's cannon; the plan of
// its one behaviour aims the cannon at a point through the level's own mouse aim entry, and a joined client, holding
// the car's gunner position with its turret as a real client makes them, sees the turret come round onto the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/AIHandleTable.h"
#include "AI/BotMain.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Networkable/RotationalBundleNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/RotationalBundle.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/WorldFakes.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/BotFakes.h"
#include "support/GameTestClient.h"
#include "support/KinematicSoldier.h"
#include "support/NeutralWeapon.h"
#include "support/PhysicsNodeFake.h"
#include "support/SampleVehicles.h"
#include "support/StagedCar.h"

namespace turretaimleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 600;
constexpr float c_turnRate = 1.0f;  // radians a second at full input
constexpr float c_cannonVelocity = 200.0f;
constexpr uint32_t c_side = 1;
constexpr float c_pi = 3.1415927f;
// How close the turret must come to the point's bearing, and how still the look input must then be.
constexpr float c_aligned = 0.0175f;
constexpr float c_released = 0.05f;

// The signed bearing of `to` from a turret at `from` facing `heading` (0 along +z), positive to the right.
float bearingError(const Vec3& from, float heading, const Vec3& to) {
    float error = std::atan2(to.x - from.x, to.z - from.z) - heading;
    while (error > c_pi) error -= 2.0f * c_pi;
    while (error < -c_pi) error += 2.0f * c_pi;
    return error;
}

bool checkTheGunnerTurnsItsTurretOntoThePoint(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    std::string answer;
    kesk::orn2::io::mainConsole.executeString(
        "aiSettings.removeInterpreterEntry Tank KeyTurretAimAt 0\naiSettings.addInterpreterEntry Tank MouseTurretAimAt\n",
        answer, false, false, false, true, true);
    AITemplate* tankKind = aiTemplateManager ? aiTemplateManager->findTemplate("TankAI") : nullptr;
    auto* controls =
        tankKind ? dynamic_cast<AITemplateControlInfo*>(tankKind->getPlugIn(AIObjectPlugInType::ControlInfo)) : nullptr;
    if (!controls || !tankKind->getPlugIn(AIObjectPlugInType::Armament)) {
        std::cerr << "the level's tank AI has no controls or arms\n";
        return false;
    }
    // The gunner's look: a turn to the right is a positive horizontal look value.
    controls->m_lookHorizontalControl.id = io::c_PIMouseLookX;
    controls->m_lookVerticalControl.id = io::c_PIMouseLookY;
    controls->m_rollSensitivity = -1.0f;
    controls->m_rollScale = 1.0f;
    controls->m_pitchSensitivity = 1.0f;
    controls->m_pitchScale = 1.0f;

    const Vec3 at(300.0f, 30.0f, 300.0f);
    testsupport::KinematicSoldier turret(at, 0.0f, c_turnRate);
    AIMain::getInstance()->attachAIData(&turret, "TankAI");
    AIObject* object = aiObjectOf(&turret);
    if (!object || !object->getArmament()) {
        std::cerr << "the turret has no AI object with arms\n";
        return false;
    }
    object->setSide(int32_t(c_side));
    testsupport::NeutralWeapon cannon;
    cannon.weaponTemplate.m_exitVelocity = c_cannonVelocity;
    cannon.ready = true;
    const auto followTurret = [&] {
        cannon.muzzle = turret.getTransform();
        const Vec3 forward = turret.getTransform().row(2);
        cannon.muzzle.setRow(3, Vec3(at.x + forward.x, at.y + 1.5f, at.z + forward.z));
    };
    followTurret();
    object->getArmament()->setWeapons({&cannon});
    object->getArmament()->setActiveWeapon(0, object->getId());

    kesk::vd::VDPlayer* player = hostedaisamplelevel::seatedBotPlayer(server, "gunner", int32_t(c_side), turret);
    if (!player) return false;
    std::vector<float> weights(8, 1.0f);
    BotOrder order{weights.data(), 255};
    {
        BotMain bot(new AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord, nullptr,
                    c_side, nullptr, nullptr);
        bot.updateVehicle(nullptr);
        bot.setupBehaviours();
        if (!bot.getInterpreter()) failures << "the bot has no tanks' interpreter\n";
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        for (uint32_t index : {io::c_PIMouseLookX, io::c_PIMouseLookY}) input.setPresent(index, true);
        // Behind and to the right, level with the muzzle: the short way round is a right turn of 2.2 radians.
        const Vec3 point(at.x + 150.0f * std::sin(2.2f), at.y + 1.5f, at.z + 150.0f * std::cos(2.2f));
        BAPVariable<Vec3> target{nullptr};
        target.value = point;
        BAPAAimAtPoint aim(&bot, &target, Vec3(), new BAPConFalse, 0, 0, -1, nullptr, nullptr);
        // The error the last step saw, before the turret turned.
        float lowestHeading = 0.0f, measured = 0.0f;
        int tick = 0, alignedAt = -1;
        for (; tick < c_maxTicks && failures.str().empty() && bot.getInterpreter(); ++tick) {
            bool ok = true, finished = false;
            if (!bot.getInterpreter()->execute(&aim, &bot, &ok, &finished))
                failures << "no entry ran the aim at tick " << tick << "\n";
            if (!ok || finished) failures << "the aim stopped at tick " << tick << ": ok " << ok << "\n";
            measured = bearingError(at, turret.heading(), point);
            turret.step(input, c_tick, io::c_PIMouseLookX);
            followTurret();
            lowestHeading = std::min(lowestHeading, turret.heading());
            const float error = bearingError(at, turret.heading(), point);
            if (alignedAt < 0 && std::fabs(error) < c_aligned) alignedAt = tick;
        }
        const float error = bearingError(at, turret.heading(), point);
        if (std::fabs(error) >= c_aligned)
            failures << "the turret faces " << error << " off the point after " << tick << " ticks\n";
        if (std::fabs(input.m_values[io::c_PIMouseLookX]) > c_released)
            failures << "the look input is still at " << input.m_values[io::c_PIMouseLookX] << " on the point\n";
        if (lowestHeading < -0.01f) failures << "the turret turned left, to " << lowestHeading << "\n";
        // The statement's error is the one the turret shows, with the sign of the law (right is negative).
        if (std::fabs(aim.m_horizontalError + measured) > 0.01f)
            failures << "the statement holds an error of " << aim.m_horizontalError << " for " << measured << "\n";
        // It cannot have come round faster than the turret turns.
        if (alignedAt >= 0 && float(alignedAt + 1) * c_tick * c_turnRate < 2.2f - c_aligned)
            failures << "aligned after only " << alignedAt << " ticks\n";
        std::cerr << "aligned after " << alignedAt << " ticks, " << error << " off at the end\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

// The running game's gunner. The car stands as the driving tests stage it (a hull on a car's engine over four sprung
// wheels, a camera and a door on either side), known to the AI by the level's jeep AI; behind the driver sits a
// gunner's position with a turret that turns by the mouse look at the shipped tank turret's speeds, the gunner's
// camera and the tank's cannon on it. The position and the turret replicate. The position's AI object is a part of
// the car's, which takes the side of whoever sits down and hands it on to its parts; it is a unit of the soldiers'
// vehicle type (whose interpreter the level's AI script gives the mouse aim entry), its look controls the turret's
// input as a soldier's are his view's, with the soldiers' gains, and its arms the cannon.
constexpr float c_gameTick = 1.0f / 30.0f;
// The turret's speed at a full input and its acceleration, the tank turret's: degrees a second, and a second
// squared. The mouse law writes up to 4 times a full input, so the turret turns at most 4 times that speed.
constexpr float c_turretSpeed = 30.0f;
constexpr float c_turretAcceleration = 60.0f;
constexpr float c_fastestTurn = 4.0f * c_turretSpeed;

const std::string c_gunnerCar =
    std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
    "game.autoSpawnBots 0\n"
    "AI.saiEnable 0\n"
    "game.setKit 1 KTAssault sample_assault\n"
    "game.createUnspawnedAIPlayer gunner 1\n"
    "Player.spawnGroup 1\n"
    "Player.kit 1\n"
    "AI.addUnspawnedBot gunner 1 default Basic\n"
    "AITemplatePlugIn.create Unit GunnerUnit\nAITemplatePlugIn.equipmentType 0\n"
    "AITemplatePlugIn.create ControlInfo GunnerControls\n"
    "AITemplatePlugIn.lookHorizontalControl PIMouseLookX\nAITemplatePlugIn.lookVerticalControl PIMouseLookY\n"
    "AITemplatePlugIn.rollSensitivity -1\nAITemplatePlugIn.rollScale 4\n"
    "AITemplatePlugIn.pitchSensitivity -1\nAITemplatePlugIn.pitchScale 4\n"
    "AITemplatePlugIn.create Armament GunnerArmament\n"
    "AITemplate.create GunnerAI\nAITemplate.secondary 1\nAITemplate.addType ITUnit\n"
    "AITemplate.addPlugIn GunnerUnit\nAITemplate.addPlugIn GunnerControls\nAITemplate.addPlugIn GunnerArmament\n" +
    vdtest::c_stagedCarTemplates +
    "ObjectTemplate.create Camera gunner_camera\n"
    "ObjectTemplate.create RotationalBundle car_turret\nObjectTemplate.networkableInfo CarInfo\n"
    "ObjectTemplate.inputToYaw c_PIMouseLookX\n"
    "ObjectTemplate.maxSpeed " + std::to_string(int(c_turretSpeed)) + "/0/0\n"
    "ObjectTemplate.acceleration " + std::to_string(int(c_turretAcceleration)) + "/0/0\n"
    "ObjectTemplate.addTemplate gunner_camera\n"
    "ObjectTemplate.addTemplate tank_cannon\nObjectTemplate.setPosition 0/0.5/1\n"
    "ObjectTemplate.create PlayerControlObject car_gunner\nObjectTemplate.networkableInfo CarInfo\n"
    "ObjectTemplate.aiTemplate GunnerAI\n"
    "ObjectTemplate.addTemplate car_turret\n"
    "ObjectTemplate.setSoldierExitLocation -5/0/0 0/0/0\n"
    "ObjectTemplate.active car\nObjectTemplate.aiTemplate JeepAI\n"
    "ObjectTemplate.addTemplate car_gunner\nObjectTemplate.setPosition 0/1/-1\n";

// How close the turret must come to the point's bearing, as above. The mouse law has no dead zone of its own here, but
// a bot's look input reaches the game packed and one below the packing's least step arrives as none, which at the
// gains of 4 leaves the turret about a third of a degree off (the level's soldier controls say so).
constexpr float c_onThePoint = c_aligned;

BAPVariable<Vec3> g_aimPoint{nullptr};

// The gunner's one behaviour's plan: the cannon chosen, as the vehicles' fire plans choose their gun, and aimed at the
// point for as long as the plan runs. The plan the bot holds is handed back while it holds one.
BAPStatement* aimAtThePoint(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTAimAt) return held;
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (IPIArmament* arms = own ? own->getArmament() : nullptr)
        arms->getSource().setActiveWeapon(0, int32_t(bot->getSide()));
    const auto mask = uint32_t(resourceBit(io::c_PIMouseLookX) | resourceBit(io::c_PIMouseLookY));
    return new BAPAAimAtPoint(bot, &g_aimPoint, Vec3(), new BAPConFalse, mask, 0, -1, nullptr, nullptr);
}

// What a client holds of the car, made as a real client makes it from the car's templates: the hull, a moving body,
// and under the next network id (the gunner's position is a unit of its own) the position with the turret on it, of
// the server's turret's turning settings. Declared before the client, which destroys the objects with itself.
class GunnerCarReplica {
public:
    GunnerCarReplica() {
        namespace world = kesk::orn2::world;
        auto* made = static_cast<world::IObjectTemplate*>(
            world::RotationalBundleTemplate::create(world::IID_IObjectTemplate, 0));
        m_turretTemplate = kesk::orn2::RefPtr<world::IObjectTemplate>::adopt(made);
        if (auto* turret = dynamic_cast<world::RotationalBundleTemplate*>(made)) {
            turret->setInputToYaw(int32_t(io::c_PIMouseLookX));
            turret->m_maxSpeed = Vec3(c_turretSpeed, 0.0f, 0.0f);
            turret->m_acceleration = Vec3(c_turretAcceleration, 0.0f, 0.0f);
        }
    }

    void ask(vdtest::GameTestClient& client, vdtest::GameTestClient::JoinRequest& request) {
        namespace world = kesk::orn2::world;
        request.runTimeClassOf = [](uint32_t templateId) -> uint32_t {
            world::IObjectTemplate* made =
                world::objectTemplateManager ? world::objectTemplateManager->getTemplateById(templateId) : nullptr;
            return made && made->getName() == "car" ? world::SimpleObjectNetworkableTraits::c_classId : 0;
        };
        request.runTimeTree = [this, &client](uint32_t, uint16_t networkId) { return hold(client, networkId); };
    }

    // The turret's newest state; null before one arrived.
    const kesk::orn2::world::RotationalBundleRecord* turret() const {
        if (!m_turning || m_turning->getRingCount() == 0) return nullptr;
        return m_turning->getRingEntry(m_turning->getNewestIndex());
    }

private:
    kesk::orn2::world::IObject* hold(vdtest::GameTestClient& client, uint16_t networkId) {
        namespace world = kesk::orn2::world;
        client.holdGhostTree(static_cast<uint16_t>(networkId + 1), [this]() -> world::IObject* {
            auto* seat = new world::CompositeObject(nullptr);
            seat->m_template = &m_seatTemplate;
            seat->setComponent(world::IID_IPhysicsNode, &m_nodes.emplace_back());
            vdtest::GameTestClient::attachReplica(seat, world::PlayerControlObjectNetworkableTraits::c_classId);
            // The parts keep still here: no bodies of their own.
            const world::PhysicsComponentMakers bodies = std::exchange(world::physicsComponentMakers, {});
            world::IObject* turret = m_turretTemplate ? m_turretTemplate->createObject() : nullptr;
            world::physicsComponentMakers = bodies;
            if (!turret) return seat;
            turret->m_physicsNode = &m_nodes.emplace_back();
            seat->addChild(turret);
            vdtest::GameTestClient::attachReplica(turret, world::RotationalBundleNetworkable::c_classId);
            kesk::orn2::IBase* held =
                turret->m_networkable ? turret->m_networkable->queryInterface(world::IID_INetworkable) : nullptr;
            m_turning = dynamic_cast<world::RotationalBundleNetworkable*>(static_cast<world::INetworkable*>(held));
            return seat;
        });
        auto* hull = new world::CompositeObject(nullptr);
        testsupport::PhysicsNodeFake& node = m_nodes.emplace_back();
        node.mobile = true;
        hull->setComponent(world::IID_IPhysicsNode, &node);
        vdtest::GameTestClient::attachReplica(hull, world::SimpleObjectNetworkableTraits::c_classId);
        return hull;
    }

    kesk::orn2::RefPtr<kesk::orn2::world::IObjectTemplate> m_turretTemplate;
    worldtest::FakeTemplate m_seatTemplate{"car_gunner"};
    std::deque<testsupport::PhysicsNodeFake> m_nodes;
    kesk::orn2::world::RotationalBundleNetworkable* m_turning = nullptr;
};

// The car of the script, set down beside team 1's spawn points; null when the game made none.
kesk::orn2::world::IObject* placeTheCar(kesk::vd::GameServer& game) {
    const float x = 220.0f, z = 215.0f;
    if (!vdEnvironment || !game.spawnObjectAt("car", Vec3(x, vdEnvironment->getHeight(x, z) + 2.0f, z), Vec3()))
        return nullptr;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (!object->m_parent && object->m_template && object->m_template->getName() == "car") return object;
    return nullptr;
}

// How far off the point (radians, across the ground) a turret at those angles on its mount faces, the angles placing
// it as the turret places itself.
float offThePoint(const kesk::orn2::world::RotationalBundleRecord& state, const kesk::orn2::Mat4& mount,
                  const Vec3& pivot) {
    kesk::orn2::Mat4 turn = kesk::orn2::Mat4::identity();
    turn.setYawPitchRoll(state.rotation);
    const Vec3 facing = turn.row(2);
    const Vec3 to = kesk::orn2::sub(g_aimPoint.value, pivot);
    const float x = kesk::orn2::dot(to, mount.row(0)), z = kesk::orn2::dot(to, mount.row(2));
    return std::fabs(std::atan2(facing.x * z - facing.z * x, facing.x * x + facing.z * z));
}

bool checkTheSeatedGunnerTurnsTheCarsTurretOntoThePoint(kesk::vd::GameServer& game) {
    using namespace std::chrono_literals;
    namespace world = kesk::orn2::world;
    std::ostringstream failures;
    IAISettingsModifier* settings = aiSettingsModifier;
    world::IObject* car = placeTheCar(game);
    world::IObject* seat = hostedaisamplelevel::partOf(car, "car_gunner");
    world::IObject* turretPart = hostedaisamplelevel::partOf(seat, "car_turret");
    if (!settings || !turretPart || !aiObjectOf(seat)) {
        std::cerr << "no soldiers' settings, or no car with a gunner's position that the AI knows\n";
        return false;
    }
    // The test's behaviour is the soldiers' only one: the level's look round would bid for the same look inputs, and
    // its change would take the gunner out of his seat.
    auto* behaviour = new testsupport::FakeBehaviour(0, 0);
    behaviour->urgency = 1.0f;
    behaviour->botPlanMaker = &aimAtThePoint;
    settings->setVehicleBehaviour(0, 0, behaviour);
    for (int32_t id = 1; id < 6; ++id) settings->setVehicleBehaviour(0, id, nullptr);

    GunnerCarReplica replica;
    vdtest::GameTestClient client;
    int ticks = 0;
    client.setPump([&] {
        game.update(1, c_gameTick);
        world::objectManager->frameUpdateObjects(c_gameTick);
        ++ticks;
    });
    vdtest::GameTestClient::JoinRequest request;
    request.name = "watcher";
    replica.ask(client, request);
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;
    // The bot spawned on foot, and the car come to rest on its wheels.
    kesk::vd::VDPlayer* player = nullptr;
    const auto onFoot = [&] {
        BotMain* bot = hostedaisamplelevel::firstBot();
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        player = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
        return player && ref->isAlive() && world::gameSoldierOf(player->getVehicle());
    };
    if (!client.runUntil(onFoot, 60s)) {
        std::cerr << "the bot did not spawn in a soldier after " << ticks << " ticks\n";
        return false;
    }
    client.runUntil([] { return false; }, 2s);
    const kesk::orn2::Mat4 mount = seat->getTransform();
    const Vec3 pivot = turretPart->getTransform().row(3);
    // Behind the car and to its right, 150 away, level with the turret: the short way round is 2.2 radians.
    const Vec3 right = kesk::orn2::scale(mount.row(0), 150.0f * std::sin(2.2f));
    const Vec3 ahead = kesk::orn2::scale(mount.row(2), 150.0f * std::cos(2.2f));
    g_aimPoint.value = kesk::orn2::add(pivot, kesk::orn2::add(right, ahead));
    // He sits down as a player does, through the game's seats.
    if (!game.enterVehicle(player, seat, false, false) || player->getVehicle() != seat) {
        std::cerr << "the bot did not sit down in the gunner's position\n";
        return false;
    }
    const int seatedAt = ticks;
    // Each new state the client holds of the turret, against the one before it: the turret came round by turning, no
    // faster between two states than it can. Coming round at the law's full rate it swings past the point, its
    // acceleration slow to stop it, and settles after a few swings.
    float lastStamp = -1.0f, lastYaw = 0.0f, fastest = 0.0f, startedOff = -1.0f;
    int onSince = -1;
    const auto look = [&] {
        const world::RotationalBundleRecord* state = replica.turret();
        if (!state || state->timeStamp <= lastStamp) return;
        if (startedOff < 0.0f) startedOff = offThePoint(*state, mount, pivot);
        if (lastStamp >= 0.0f) {
            const float seconds = (state->timeStamp - lastStamp) / 1000.0f;  // the stamps are milliseconds
            float turned = std::fabs(state->rotation.x - lastYaw);
            if (turned > 180.0f) turned = 360.0f - turned;
            fastest = std::max(fastest, turned / seconds);
            if (turned > c_fastestTurn * seconds + 0.5f)
                failures << "the replica turned " << turned << " degrees in " << seconds << " s\n";
        }
        lastStamp = state->timeStamp;
        lastYaw = state->rotation.x;
        if (offThePoint(*state, mount, pivot) > c_onThePoint) onSince = -1;
        else if (onSince < 0) onSince = ticks;
    };
    const int holdTicks = int(2.0f / c_gameTick);
    client.runUntil([&] {
        look();
        return (onSince >= 0 && ticks - onSince > holdTicks) || float(ticks - seatedAt) * c_gameTick > 30.0f ||
               failures.str().size() > 400;
    }, 120s);
    const world::RotationalBundleRecord* last = replica.turret();
    const float off = last ? offThePoint(*last, mount, pivot) : -1.0f;
    if (!last) failures << "the client holds no state of the turret\n";
    else if (off > c_onThePoint)
        failures << "the replica's turret faces " << off << " off the point, " << float(ticks - seatedAt) * c_gameTick
                 << " s after the gunner sat down\n";
    else if (onSince < 0 || ticks - onSince <= holdTicks) failures << "the turret did not hold on the point\n";
    if (startedOff < 2.0f) failures << "the replica's turret started only " << startedOff << " off the point\n";
    if (client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    std::cerr << "the turret came from " << startedOff << " to " << off << " off the point, at most " << fastest
              << " degrees a second between states\n";
    if (onSince >= 0) std::cerr << "on the point from " << float(onSince - seatedAt) * c_gameTick << " s on\n";
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(TurretAimLevelTest, AGunnerBotTurnsItsTurretOntoAPointThroughTheMouseAimEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheGunnerTurnsItsTurretOntoThePoint, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(TurretAimLevelTest, ABotSeatedAsGunnerOfACarTurnsItsTurretOntoAPointAsAJoinedClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheSeatedGunnerTurnsTheCarsTurretOntoThePoint, c_gunnerCar),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace turretaimleveltest
