// Bots far from every player on the AI sample level hosted in this process (HostedAISampleLevel.h), with the
// real bot manager: the administrator's script makes the level-of-detail manager (basic distance 100, factor 2)
// and gives the soldiers' interpreter the reduced-detail moves and the info wrappers' entry.
//
// With nobody joined, 32 bots on a level staged for that many are all at light detail: each glides along the path
// it found on the shipped maps, straight at its path's next point, at no more than its top speed and at its height
// above the ground, its physics at rest.
//
// With a joined client, two bots of the two teams 150 from its soldier are at medium detail and fire at each other
// through an info-wrapped fire plan: their shots are simulated, a hit is booked on the target and the next AI frame
// takes it off the target soldier's hit points, and no round is launched. Set 400 from the client, at light detail,
// one kills the other: the console says the target is dead, the event log has the kill by the shooter's player,
// neither launched a round, and a third bot at light detail walks its found path at its soldier's top speed as the
// client's replica of its soldier shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIHandleTable.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponFireArm.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"
#include "ReplicaClasses.h"
#include "support/BotFakes.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

namespace farbotsleveltest {
namespace {

using namespace std::chrono_literals;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace world = kesk::orn2::world;
namespace io = kesk::orn2::io;

constexpr float c_tick = 1.0f / 30.0f;
// The level's soldiers walk at 5 a second (their AI template's top speed); standing, a light soldier glides at it.
constexpr float c_topSpeed = 5.0f;

// The level-of-detail manager, and the soldiers' reduced-detail moves: the level gives its infantry moves to every
// level, so they are taken from the reduced ones first; each entry serves its level and the less detailed ones
// still free, so the light move goes in before the medium ones. The info wrappers' entry simulates fire there.
const std::string c_reducedDetail =
    "aiSettings.createLODManager 100 2\n"
    "aiSettings.removeInterpreterEntry Soldier InfanteryMoveTo BLLMedium\n"
    "aiSettings.removeInterpreterEntry Soldier InfanteryMoveToObject BLLMedium\n"
    "aiSettings.addInterpreterEntry Soldier MoveToLightSoldier BLLLight\n"
    "aiSettings.addInterpreterEntry Soldier MoveToMediumSoldier BLLMedium\n"
    "aiSettings.addInterpreterEntry Soldier MoveToObjectMediumSoldier BLLMedium\n"
    "aiSettings.addInterpreterEntry Soldier BAPSTInfoWrapper BLLMedium\n";

// No fill and no strategic AI: the bots do what the test's behaviour plans. Spawns a second after they are asked
// for, each with the assault kit.
const std::string c_botsAlone =
    "game.autoSpawnBots 0\nAI.saiEnable 0\ngame.spawnWaves 0\ngame.spawnDelay 1\n"
    "game.setKit 1 KTAssault sample_assault\ngame.setKit 2 KTAssault sample_assault\n";

std::string botLines(const std::string& name, int team) {
    const std::string t = std::to_string(team);
    return "game.createUnspawnedAIPlayer " + name + " " + t + "\nPlayer.spawnGroup " + t + "\nPlayer.kit 1\n" +
           "AI.addUnspawnedBot " + name + " " + t + " default Basic\n";
}

Bot* botNamed(const std::string& name) {
    for (uint32_t i = 0; botManager && i < botManager->getBotCount(); ++i) {
        Bot* bot = botManager->getBot(i);
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        if (ref && ref->getPlayer() && ref->getPlayer()->getName() == name) return bot;
    }
    return nullptr;
}

// The bot's soldier: what its player controls once that is a body with an AI object rather than its camera.
world::IObject* bodyOf(const Bot* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    world::IPlayer* player = ref ? ref->getPlayer() : nullptr;
    world::IObject* vehicle = player ? player->getVehicle() : nullptr;
    return aiObjectOf(vehicle) ? vehicle : nullptr;
}

world::IObject* humanSoldier() {
    for (world::IPlayer* player : world::listPlayers()) {
        world::IObject* vehicle = player && !player->isAi() ? player->getVehicle() : nullptr;
        if (vehicle && vehicle->m_template && vehicle->m_template->getName() == "USSoldier") return vehicle;
    }
    return nullptr;
}

float ground(float x, float z) { return vdEnvironment->getHeight(x, z); }

// Sets the body down upright on the ground at (x, z), at the height above the ground it stands at.
void setDown(world::IObject& body, float x, float z) {
    const Vec3 at = body.getPosition();
    const float above = at.y - ground(at.x, at.z);
    kesk::orn2::Mat4 m = body.getTransform();
    m.setRow(3, Vec3(x, ground(x, z) + above, z));
    body.setTransform(m);
}

float hitPointsOf(world::IObject* soldier) {
    auto* armor = soldier ? static_cast<world::IArmor*>(soldier->getComponent(world::IID_IArmor, world::IID_IArmor))
                          : nullptr;
    return armor ? armor->getHitPoints() : -1.0f;
}

// The rounds in flight that either player launched.
size_t roundsInFlightOf(int32_t a, int32_t b) {
    size_t n = 0;
    for (const auto& [id, object] : world::objectManager->getAllObjects()) {
        const auto* round = dynamic_cast<world::Projectile*>(object);
        n += round && round->isActive() && !round->hasEnded() &&
             (round->getShooterId() == a || round->getShooterId() == b);
    }
    return n;
}

// The game stepped a tick at a time as fast as it goes, the world after it, as the server's frame does.
void step(kesk::vd::GameServer& game) {
    game.update(1, c_tick);
    world::objectManager->frameUpdateObjects(c_tick);
}

// The soldiers' one behaviour is the test's: the level's others are taken away, so nothing outbids its plans.
void planEveryBotBy(BAPStatement* (*maker)(Bot*)) {
    auto* behaviour = new testsupport::FakeBehaviour(0, 0);
    behaviour->urgency = 1.0f;
    behaviour->botPlanMaker = maker;
    aiSettingsModifier->setVehicleBehaviour(0, 0, behaviour);
    for (uint32_t id = 1; id < 6; ++id) aiSettingsModifier->setVehicleBehaviour(0, id, nullptr);
}

// A path-finding walk to the point that only the test's end stops; a bot keeps the one it holds.
BAPStatement* walkTo(Bot* bot, const Vec3& goal) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTMoveTo) return held;
    const uint32_t mask = uint32_t(resourceBit(io::c_PIThrottle) | resourceBit(io::c_PIMouseLookX));
    return new BAPAMoveToFinding(bot, goal, c_topSpeed, c_topSpeed, new BAPConFalse, mask, 0, -1, false, 2.0f);
}

const Vec3 c_middle(600, 0, 600);

// ---- 32 bots at light detail ----
// The level is staged by the build's packer, as the end-to-end tests stage theirs.
#if defined(VD_OKRPACK) && defined(VD_AI_SAMPLE_LEVEL_STAGE)

constexpr int c_gliders = 32;

BAPStatement* glideToTheMiddle(Bot* bot) { return walkTo(bot, c_middle); }

std::string gliderName(int i) { return "glider" + std::to_string(i); }

// The level as it ships, but for room for the 32 bots in its AI script: the AI sizes its tables per bot by it.
bool stageFor32Bots(const vdtest::Installation& install) {
    std::error_code error;
    std::filesystem::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", std::filesystem::copy_options::recursive,
                          error);
    return !error &&
           vdtest::editStaged(install, "objects/ai/ai.con", "aiSettings.setMaxNBots 8", "aiSettings.setMaxNBots 32") &&
           vdtest::hostStagedLevel(install, "ai_sample");
}

std::string gliderScript() {
    std::string script = c_reducedDetail + c_botsAlone;
    for (int i = 0; i < c_gliders; ++i) script += botLines(gliderName(i), 1 + i % 2);
    return script;
}

// What a glider was last seen at, at the end of an AI frame.
struct Glide {
    Bot* bot = nullptr;
    Vec3 start;
    Vec3 last;
    float lastAbove = 0.0f;
    bool hadPoint = false;
    kesk::orn2::Vec2 point;
    float travelled = 0.0f;
    int steps = 0;

    // The next point of the path the bot holds, which its next light step makes for.
    void readPath() {
        hadPoint = bot->getWaypointCount() > 0;
        if (!hadPoint) return;
        const MapPos next = bot->getWaypoint(bot->getFirstWaypointIndex());
        point = kesk::orn2::Vec2(float(next.x), float(next.z));
    }
};

bool checkThirtyTwoLightBotsGlide(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    planEveryBotBy(&glideToTheMiddle);
    // Every bot steps off its spawn point as it appears, onto a grid beside it, so the next finds the point free.
    std::vector<Glide> gliders(c_gliders);
    int placed = 0;
    for (int t = 0; t < 120 * 30 && placed < c_gliders; ++t) {
        step(game);
        for (int i = 0; i < c_gliders; ++i) {
            Glide& g = gliders[size_t(i)];
            if (g.bot) continue;
            Bot* bot = botNamed(gliderName(i));
            world::IObject* body = bodyOf(bot);
            if (!body) continue;
            const Vec3 at = body->getPosition();
            // Away from the middle: team 1's base lies below it on both axes, team 2's above.
            const float away = at.x < c_middle.x ? -1.0f : 1.0f;
            const int k = i / 2;
            setDown(*body, at.x + away * 4.0f * float(1 + k % 4), at.z + away * 4.0f * float(1 + k / 4));
            g.bot = bot;
            ++placed;
        }
    }
    if (placed < c_gliders || !aiTimer) {
        std::cerr << "only " << placed << " of the " << c_gliders << " bots spawned\n";
        return false;
    }
    // Two AI frames for the searches to start and the first steps to rest the bodies.
    for (int frames = 0; frames < 2;) {
        const float before = aiTimer->getTime();
        step(game);
        frames += aiTimer->getTime() != before;
    }
    for (Glide& g : gliders) g.start = g.last = bodyOf(g.bot)->getPosition();
    for (Glide& g : gliders) {
        g.lastAbove = g.last.y - ground(g.last.x, g.last.z);
        g.readPath();
    }
    // 40 s of game time, each AI frame looked at.
    int faults = 0;
    const auto fail = [&](const Glide& g, const std::string& what) {
        if (++faults <= 40) failures << g.bot->getBotIndex() << " " << what << "\n";
    };
    for (int t = 0; t < 40 * 30; ++t) {
        const float before = aiTimer->getTime();
        step(game);
        if (aiTimer->getTime() == before) continue;
        const float dt = aiTimer->getFrameTime();
        for (Glide& g : gliders) {
            world::IObject* body = bodyOf(g.bot);
            AIObject* own = body ? aiObjectOf(body) : nullptr;
            if (!own || !own->getPhysical()) {
                fail(g, "lost its soldier");
                continue;
            }
            if (g.bot->getLodLevel() != BLLLight) fail(g, "is not at light detail");
            if (own->getPhysical()->isPhysicsEnabled()) fail(g, "has its physics awake");
            const Vec3 at = body->getPosition();
            const float moved = std::hypot(at.x - g.last.x, at.z - g.last.z);
            const float above = at.y - ground(at.x, at.z);
            // Standing, a frame's step is his top speed times the frame time; a frame whose act pass did not reach
            // him leaves him where he was.
            if (moved > 0.01f && std::fabs(moved - c_topSpeed * dt) > 0.001f + 0.001f * c_topSpeed * dt)
                fail(g, "moved " + std::to_string(moved) + " in a frame of " + std::to_string(dt) + " s");
            if (std::fabs(above - g.lastAbove) > 0.01f)
                fail(g, "went from " + std::to_string(g.lastAbove) + " to " + std::to_string(above) +
                            " above the ground");
            // Straight at the point its path led to when the frame began.
            if (moved > 0.01f && g.hadPoint) {
                const float ux = (g.point.x - g.last.x), uz = (g.point.y - g.last.z);
                const float along = ((at.x - g.last.x) * ux + (at.z - g.last.z) * uz) / (moved * std::hypot(ux, uz));
                if (along < 0.999f) fail(g, "stepped " + std::to_string(std::acos(std::min(along, 1.0f))) +
                                                " rad beside its path's next point");
            }
            if (moved > 0.01f && !g.hadPoint) fail(g, "moved without a path");
            g.steps += moved > 0.01f;
            g.travelled += moved;
            g.last = at;
            g.lastAbove = above;
            g.readPath();
        }
    }
    // Each came on at the pace of a walk, and nearer the middle: the paths wind round the hills, so by less than it
    // walked, but a glide that went to and fro about one point would not come nearer at all.
    float least = 1e9f;
    for (const Glide& g : gliders) {
        const float closer = std::hypot(c_middle.x - g.start.x, c_middle.z - g.start.z) -
                             std::hypot(c_middle.x - g.last.x, c_middle.z - g.last.z);
        least = std::min(least, g.travelled);
        if (g.travelled < 0.5f * c_topSpeed * 40.0f || closer < 0.125f * c_topSpeed * 40.0f)
            fail(g, "travelled " + std::to_string(g.travelled) + " in " + std::to_string(g.steps) +
                        " steps and came " + std::to_string(closer) + " closer to the middle");
    }
    std::cerr << c_gliders << " bots glided, the least of them " << least << " in 40 s; " << faults << " faults\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(FarBotsLevelTest, ThirtyTwoBotsAtLightDetailGlideAlongTheirFoundPathsWithTheirPhysicsAtRest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const hostedlevel::Scripts scripts{"game.serverMaxPlayers 64\ngame.serverGameStartDelay 0\n", gliderScript()};
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) { return checkThirtyTwoLightBotsGlide(*setup.getGameServer()); },
                    scripts, &stageFor32Bots),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

#endif

// ---- two bots firing at each other, a third walking, a client watching ----

// The fire plan, once the test has set the duel up: the rifle drawn, then the trigger held and the reload pressed
// whenever the magazine in use is empty, under the fire label aimed at the other duellist. Neither aims: at reduced
// detail the shot is a draw, not a round. Until then, and once the other is gone, the bot lets go of his controls.
bool duelOn = false;
BAPStatement* fireAtTheOther(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTInfoWrapper) return held;
    const AIPlayerRef* ref = bot->getPlayerRef();
    const std::string name = ref && ref->getPlayer() ? ref->getPlayer()->getName() : std::string();
    if (name == "walker") return walkTo(bot, c_middle);
    world::IObject* target = bodyOf(botNamed(name == "red" ? "blue" : "red"));
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    Weapon* rifle = armament ? armament->getWeapon(0) : nullptr;
    if (!duelOn || !target || !aiObjectOf(target) || !rifle) return new BAPAResetControls(true, true, true, 0);
    const uint32_t handle = aiObjectOf(target)->getInformationHandle(int32_t(bot->getSide()));
    auto* weapon = createPlanVariable<Weapon*>(bot->getVariables(), rifle);
    auto* empty = createPlanVariable<int32_t>(bot->getVariables(), 0);
    auto* plan = new BAPCombinerSerial(0);
    plan->addStatement(new BAPAChangeWeapon(bot, 0, 0));
    auto* fire = new BAPCombinerParallel(0, false);
    plan->addStatement(fire);
    fire->addStatement(new BAPATriggerContinously(io::c_PIFire, new BAPConTrue, nullptr, new BAPConFalse,
                                                  uint32_t(resourceBit(io::c_PIFire)), 0, 0));
    fire->addStatement(new BAPATriggerContinously(io::c_PIReload, new BAPConWeaponMagAmmo(weapon, empty, false),
                                                  nullptr, new BAPConFalse, uint32_t(resourceBit(io::c_PIReload)),
                                                  0, 0));
    return new BAPIWFire(handle, false, false, 0, 0, plan, 0);
}

const hostedlevel::Scripts c_duelScripts{
    hostedaisamplelevel::c_eventLogging,
    c_reducedDetail + std::string(vdtest::c_withoutTheAILevelsBaseVehicles) + c_botsAlone + botLines("red", 1) +
        botLines("blue", 2) + botLines("walker", 1)};

// The client joined team 1 and its soldier spawned at its base; the three bots spawned, each stepped off its spawn
// point. False, said on the error stream, otherwise.
struct Scene {
    vdtest::GameTestClient client;
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    world::IObject* soldier = nullptr;
    Bot* red = nullptr;
    Bot* blue = nullptr;
    Bot* walker = nullptr;
    int ticks = 0;
    // The most rounds of the duellists' the server's world held in flight at once, looked at every tick.
    size_t projectiles = 0;

    bool stage(kesk::vd::GameServer& game) {
        client.setPump([this, &game] {
            step(game);
            ++ticks;
            if (red && blue)
                projectiles = std::max(projectiles, roundsInFlightOf(red->getPlayerId(), blue->getPlayerId()));
        });
        vdtest::GameTestClient::JoinRequest request;
        request.name = "Watcher";
        request.team = 1;
        request.runTimeClassOf = [](uint32_t id) { return replicaclasses::replicaClassOf(id, false); };
        if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;
        vdtest::askToSpawn(client, 1, 1);
        const char* const names[] = {"red", "blue", "walker"};
        Bot** bots[] = {&red, &blue, &walker};
        const bool spawned = client.runUntil(
            [&] {
                client.takeEvents(heard);
                for (size_t i = 0; i < 3; ++i) {
                    world::IObject* body = bodyOf(botNamed(names[i]));
                    if (*bots[i] || !body) continue;
                    const Vec3 at = body->getPosition();
                    setDown(*body, at.x - 20.0f * float(i + 1), at.z - 20.0f);
                    *bots[i] = botNamed(names[i]);
                }
                soldier = humanSoldier();
                return soldier && red && blue && walker;
            },
            60s);
        if (!spawned || !aiTimer)
            std::cerr << "not every soldier spawned: the client's " << (soldier ? "did" : "did not") << ", bots "
                      << bool(red) << bool(blue) << bool(walker) << "\n";
        return spawned && aiTimer;
    }

    // Until the AI has run that many frames; false when it ran none for 10 s.
    bool aiFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            const float before = aiTimer->getTime();
            if (!client.runUntil([&] { return aiTimer->getTime() != before; }, 10s)) return false;
        }
        return true;
    }

    // The duellists face to face 30 apart, as far from the client's soldier as `distance` across red's line of
    // sight: each sees the other, which his shots need (a shot is drawn only at what the shooter remembers).
    void placeDuellists(float distance) {
        const Vec3 c = soldier->getPosition();
        world::IObject& redBody = *bodyOf(red);
        Vec3 f = redBody.getTransform().row(2);
        f.y = 0.0f;
        f.normalize();
        setDown(redBody, c.x + f.z * distance, c.z - f.x * distance);
        const kesk::orn2::Mat4 redAt = redBody.getTransform();
        const float above = redAt.row(3).y - ground(redAt.row(3).x, redAt.row(3).z);
        kesk::orn2::Mat4 blueAt = redAt;
        blueAt.rotateAboutOwnY(180.0f);
        const float x = redAt.row(3).x + f.x * 30.0f, z = redAt.row(3).z + f.z * 30.0f;
        blueAt.setRow(3, Vec3(x, ground(x, z) + above, z));
        bodyOf(blue)->setTransform(blueAt);
    }
};

// A hit the shooter's record counted in an AI frame, and what its target's soldier had left then.
struct Duellist {
    Bot* bot = nullptr;
    Bot* target = nullptr;
    int32_t hits = 0;
    int32_t shots = 0;
    float hitPoints = 0.0f;
    bool bookedLastFrame = false;
};

void readRecord(Duellist& d, int32_t& hits, int32_t& shots) {
    world::IObject* target = bodyOf(d.target);
    const MemoryEntry* record =
        target && aiObjectOf(target)
            ? d.bot->getMemoryEntry(aiObjectOf(target)->getInformationHandle(int32_t(d.bot->getSide())))
            : nullptr;
    hits = record ? record->hits : d.hits;
    shots = record ? record->engagement : d.shots;
}

bool checkMediumBotsBookDamageTheNextFrameApplies(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    planEveryBotBy(&fireAtTheOther);
    Scene scene;
    if (!scene.stage(game)) return false;
    scene.placeDuellists(150.0f);
    if (!scene.aiFrames(2)) failures << "the AI ran no frame\n";
    duelOn = true;
    Duellist duel[2] = {{scene.red, scene.blue}, {scene.blue, scene.red}};
    for (Duellist& d : duel) {
        readRecord(d, d.hits, d.shots);
        d.hitPoints = hitPointsOf(bodyOf(d.target));
    }
    // Each AI frame: a target's hit points fall only in the frame after its shooter booked a hit, and a booked hit
    // does not touch them in its own frame.
    int applied = 0;
    int frames = 0;
    for (; frames < 30 * 30 && failures.str().size() < 600 && applied < 3; ++frames) {
        if (!scene.aiFrames(1)) {
            failures << "the AI stopped\n";
            break;
        }
        for (Duellist& d : duel) {
            if (d.bot->getLodLevel() != BLLMedium) failures << d.bot->getBotIndex() << " is not at medium detail\n";
            int32_t hits = 0, shots = 0;
            readRecord(d, hits, shots);
            const float now = hitPointsOf(bodyOf(d.target));
            const bool booked = hits > d.hits;
            if (now < d.hitPoints) {
                if (!d.bookedLastFrame)
                    failures << d.target->getBotIndex() << " lost hit points in a frame after none was booked\n";
                ++applied;
            }
            d.bookedLastFrame = booked;
            d.hits = hits;
            d.shots = shots;
            d.hitPoints = now;
        }
    }
    if (applied == 0)
        failures << "no booked hit was applied in " << frames << " AI frames: shots " << duel[0].shots << " and "
                 << duel[1].shots << ", hits " << duel[0].hits << " and " << duel[1].hits << "\n";
    if (scene.projectiles != 0) failures << "the duellists launched rounds, " << scene.projectiles << " at once\n";
    std::cerr << applied << " hits applied in " << frames << " AI frames; shots " << duel[0].shots << " and "
              << duel[1].shots << ", hits " << duel[0].hits << " and " << duel[1].hits << "\n";
    if (scene.client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    scene.client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(FarBotsLevelTest, TwoMediumBotsFiringAtEachOtherBookHitsThatTheNextAIFrameTakesOffTheTarget) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) {
                        return checkMediumBotsBookDamageTheNextFrameApplies(*setup.getGameServer());
                    },
                    c_duelScripts),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// Where the client's replica of the soldier last put it, and when; false before its first state.
bool replicaState(vdtest::GameTestClient& client, world::IObject* body, Vec3& at, float& stamp) {
    const world::NetworkableBase* networkable = body ? world::networkableOf(body) : nullptr;
    auto* soldier =
        networkable ? dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(networkable->getNetworkId())) : nullptr;
    if (!soldier || soldier->getRingCount() == 0) return false;
    const world::VDSoldierRecord* newest = soldier->getRingEntry(soldier->getNewestIndex());
    if (!newest) return false;
    at = newest->position;
    stamp = newest->timeStamp / 1000.0f;
    return true;
}

// The bot's rifle as the AI knows it; null without one.
WeaponFireArm* rifleOf(Bot* bot) {
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    return armament ? dynamic_cast<WeaponFireArm*>(armament->getWeapon(0)) : nullptr;
}

// The template of the rounds the bot's rifle launches; 0 for none.
uint32_t roundTemplateOf(Bot* bot) {
    WeaponFireArm* rifle = rifleOf(bot);
    world::FireArms* fireArms = rifle ? rifle->getFireArms() : nullptr;
    world::IObjectTemplate* round = fireArms ? fireArms->getProjectileTemplate() : nullptr;
    return round ? round->getId() : 0;
}

std::string ask(const std::string& line) {
    std::string answer;
    io::mainConsole.executeString(line + "\n", answer, false, false, false, true, true);
    return answer;
}

bool checkALightBotKillsAnotherWithSimulatedFire(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    planEveryBotBy(&fireAtTheOther);
    Scene scene;
    if (!scene.stage(game)) return false;
    vdtest::GameTestClient& client = scene.client;
    scene.placeDuellists(400.0f);
    // The walker 300 off along the diagonal, towards the middle.
    const Vec3 from = scene.soldier->getPosition();
    setDown(*bodyOf(scene.walker), from.x + 212.0f, from.z + 212.0f);
    const int32_t redPlayer = scene.red->getPlayerId(), bluePlayer = scene.blue->getPlayerId();
    const uint32_t redIndex = scene.red->getBotIndex(), blueIndex = scene.blue->getBotIndex();
    if (!scene.aiFrames(2)) failures << "the AI ran no frame\n";
    duelOn = true;
    // The rifles' rounds the client was told of so far: those every kit's rifle makes with it.
    client.takeEvents(scene.heard);
    const uint32_t roundKind = roundTemplateOf(scene.red);
    const auto roundsTold = [&] {
        size_t n = 0;
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(scene.heard))
            n += created->m_templateId == roundKind;
        return n;
    };
    const size_t toldBefore = roundsTold();
    for (Bot* bot : {scene.red, scene.blue, scene.walker})
        if (bot->getLodLevel() != BLLLight) failures << bot->getBotIndex() << " is not at light detail\n";

    // The walker's replica, state by state, while the two fire until one of them is dead.
    Vec3 last;
    float firstStamp = -1.0f, lastStamp = -1.0f;
    float fastest = 0.0f, walked = 0.0f;
    world::IObject* walkerBody = bodyOf(scene.walker);
    // Over the first 30 s, well before he reaches the middle.
    const int startTick = scene.ticks;
    const auto watchWalker = [&] {
        if (scene.ticks - startTick > 30 * 30) return;
        Vec3 at;
        float stamp = 0.0f;
        if (!replicaState(client, walkerBody, at, stamp) || stamp <= lastStamp) return;
        if (firstStamp < 0.0f) {
            firstStamp = stamp;
        } else {
            const float step = std::hypot(at.x - last.x, at.z - last.z);
            fastest = std::max(fastest, step / (stamp - lastStamp));
            walked += step;
        }
        last = at;
        lastStamp = stamp;
    };
    Bot* dead = nullptr;
    Duellist duel[2] = {{scene.red, scene.blue}, {scene.blue, scene.red}};
    client.runUntil(
        [&] {
            client.takeEvents(scene.heard);
            watchWalker();
            // Each shooter's record of his target while both live. The kit's four magazines are about what a kill
            // takes at the level's values (a shot books 0.77 of a soldier's 100 hit points on average) and the
            // rifle's model refills none, so the test hands each a magazine whenever he is down to his last.
            for (Duellist& d : duel) {
                if (dead) continue;
                readRecord(d, d.hits, d.shots);
                if (WeaponFireArm* rifle = rifleOf(d.bot); rifle && rifle->getMagazineCount() < 2) rifle->addAmmo(30);
            }
            if (scene.red->isDead()) dead = scene.red;
            if (scene.blue->isDead()) dead = scene.blue;
            return dead != nullptr || scene.ticks > 300 * 30;
        },
        240s);
    if (!dead) {
        failures << "neither duellist died in " << float(scene.ticks) * c_tick << " s\n";
    } else {
        const bool blueDied = dead == scene.blue;
        const uint32_t target = blueDied ? blueIndex : redIndex;
        const int32_t killer = blueDied ? redPlayer : bluePlayer, victim = blueDied ? bluePlayer : redPlayer;
        const std::string vitals = ask("AI.getBotVitals " + std::to_string(target));
        const std::string other = ask("AI.getBotVitals " + std::to_string(blueDied ? redIndex : blueIndex));
        if (vitals != "1" || other != "0")
            failures << "the console answers " << vitals << " for the dead bot and " << other << " for his killer\n";
        size_t kills = 0;
        const std::string log = vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()));
        for (const vdtest::LoggedEvent& event : vdtest::eventsOf(log))
            if (event.name == "scoreEvent" && event.param("score_type") == "Kill") {
                ++kills;
                if (event.param("player_id") != std::to_string(killer) ||
                    event.param("victim_id") != std::to_string(victim))
                    failures << "a kill of " << event.param("victim_id") << " by " << event.param("player_id")
                             << " is logged, not of " << victim << " by " << killer << "\n";
            }
        if (kills != 1) failures << kills << " kills in the log\n";
        std::cerr << (blueDied ? "blue" : "red") << " died after " << float(scene.ticks) * c_tick << " s\n";
    }
    if (duel[0].shots == 0 || duel[1].shots == 0)
        failures << "the duellists fired " << duel[0].shots << " and " << duel[1].shots << " shots\n";
    if (scene.projectiles != 0) failures << "the duellists launched rounds, " << scene.projectiles << " at once\n";
    const size_t rounds = roundsTold() - toldBefore;
    if (roundKind == 0 || rounds != 0)
        failures << "the client was told of " << rounds << " new rounds of the rifle's (template " << roundKind
                 << ")\n";
    // The walker glides standing, at his top speed: along the states the client holds of him, at no more than it
    // between any two and at least 0.9 of it over the whole way.
    const float seconds = lastStamp - firstStamp;
    const float pace = seconds > 0.0f ? walked / seconds : 0.0f;
    if (seconds < 5.0f || pace < 0.9f * c_topSpeed || fastest > 1.05f * c_topSpeed)
        failures << "the client saw the walker go " << pace << " a second over " << seconds << " s, at most "
                 << fastest << " between states\n";
    std::cerr << "shots " << duel[0].shots << " and " << duel[1].shots << ", hits " << duel[0].hits << " and "
              << duel[1].hits << "; the walker's replica " << pace << " a second over " << seconds << " s\n";
    if (client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(FarBotsLevelTest, OfTwoLightBotsFiringAtEachOtherOneKillsTheOtherWithoutARoundWhileAThirdWalksItsPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) {
                        return checkALightBotKillsAnotherWithSimulatedFire(*setup.getGameServer());
                    },
                    c_duelScripts),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace farbotsleveltest
