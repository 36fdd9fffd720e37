// A bot at the wheel of the sample mod's jeep takes cover behind a crate on a copy of the hosted AI sample level: the
// copy's team 2 spawn point, which seats the bots it spawns, stands beside the jeep's spawner 20 m east of a crate,
// and team 1's 30 m south of the jeep, where an enemy rifleman stands. The level's fire is silenced, so nobody shoots
// of his own accord; the rifleman's shots past the jeep's east side are told to the AI as a bot's own shots are. The
// jeep's take-cover behaviour, with the cover search radius the level ships, chooses the crate and drives the jeep
// to the spot its plan puts on the crate's far side from the rifleman: the jeep comes within the plan's arrival
// radius (half its top speed of 20) of that spot. The spawner turns the jeep toward the crate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AICollisionHandler.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBTakeCover.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/CoverDestination.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "VDMainNewRend/Setup.h"
#include "support/StagedLevel.h"

namespace jeepcoverleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

#if defined(VD_OKRPACK) && defined(VD_AI_SAMPLE_LEVEL_STAGE)

constexpr float c_gameTick = 1.0f / 30.0f;
// The jeep's vehicle type and the level's take-cover behaviour id.
constexpr int32_t c_jeepType = 1;
constexpr uint8_t c_takeCoverId = 3;
const Vec3 c_crate(480, 34.7f, 500);
const Vec3 c_rifleman(500, 36, 470);
// Where the rifleman's shots go: 4 m east of the jeep, on the ground.
const Vec3 c_aim(504, 34, 502);
// Ten shots a second, for the drive's longest time.
constexpr int c_shotTicks = 3;
constexpr int c_gameTicks = int(40.0f / c_gameTick);
constexpr int c_spawnTicks = int(30.0f / c_gameTick);

bool stageTheCoverScene(const vdtest::Installation& install) {
    std::error_code error;
    std::filesystem::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", std::filesystem::copy_options::recursive,
                          error);
    if (error) return false;
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\n"
                  "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/470\n"
                  "Object.create spawnpoint_team2\nObject.absolutePosition 505/36/500\n"
                  "Object.create crate\nObject.absolutePosition 480/34.7/500\n");
    return vdtest::editStaged(install, "objects/ai/ai.con", "aiSettings.setBehaviourModifier Fire 8\n",
                              "aiSettings.setBehaviourModifier Fire 0\n") &&
           vdtest::hostStagedLevel(install, "ai_jeep_cover");
}

const hostedlevel::Scripts c_coverScripts{
    "game.serverGameStartDelay 0\n",
    std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
        "game.autoSpawnBots 0\n"
        "AI.saiEnable 0\n"
        "game.setKit 1 KTAssault sample_assault\ngame.setKit 2 KTAssault sample_assault\n"
        "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
        "Object.create jeep_spawner\nObject.absolutePosition 500/35/500\nObject.rotation -90/0/0\n"
        "game.createAIPlayer driver 2 KTAssault 505/36/500\nPlayer.spawnGroup 2\n"
        "AI.addUnspawnedBot driver 2 default Basic\n"
        "game.createAIPlayer rifleman 1 KTAssault 500/36/470\nPlayer.spawnGroup 1\n"
        "AI.addUnspawnedBot rifleman 1 default Basic\n"};

Bot* botAt(uint32_t index) {
    BotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr;
    return bots && bots->getBotCount() > index ? bots->getBot(index) : nullptr;
}

// The bot's own body: the jeep once he sits in it.
Information* ownOf(Bot* bot) { return bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr; }

bool inTheJeep(Bot* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    kesk::vd::VDPlayer* player = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
    kesk::orn2::world::IObject* vehicle = player && player->isAlive() ? player->getVehicle() : nullptr;
    const kesk::orn2::world::IObject* root = vehicle ? kesk::orn2::world::getRootObject(vehicle) : nullptr;
    return root && root->m_template && root->m_template->getName() == "jeep";
}

float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool checkTheShotAtJeepDrivesBehindTheCrate(kesk::vd::Setup& setup) {
    kesk::vd::GameServer& game = *setup.getGameServer();
    const auto step = [&game] {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
    };
    Bot* driver = nullptr;
    Bot* rifleman = nullptr;
    int ticks = 0;
    const auto ready = [&] {
        driver = botAt(0);
        rifleman = botAt(1);
        const AIPlayerRef* shooter = rifleman ? rifleman->getPlayerRef() : nullptr;
        return inTheJeep(driver) && ownOf(driver) && shooter && shooter->getVehicleAIObject();
    };
    for (; ticks < c_spawnTicks && !ready(); ++ticks) step();
    if (!ready()) {
        std::cerr << "the driver is not in the jeep, or the rifleman not on his feet, after " << ticks << " ticks\n";
        return false;
    }
    auto* cover = dynamic_cast<BBTakeCover*>(aiSettings ? aiSettings->getVehicleBehaviour(c_jeepType, c_takeCoverId)
                                                        : nullptr);
    auto* plans = cover ? dynamic_cast<BBPTakeCover*>(cover->getPlanGenerator()) : nullptr;
    if (!plans) {
        std::cerr << "the jeep's take-cover behaviour is not the level's with its plan builder\n";
        return false;
    }
    const Vec3 start = ownOf(driver)->getPosition();
    const float radius = coverArrivalRadius(20.0f);
    std::ostringstream failures, trail;
    bool covered = false, reached = false;
    Vec3 spot;
    Vec3 closest = start;
    for (int tick = 0; tick < c_gameTicks && !reached; ++tick) {
        if (tick % c_shotTicks == 0) {
            const AIPlayerRef* shooter = rifleman->getPlayerRef();
            aiCollisionHandler->warnBotsNearShot(shooter->getPlayer(), shooter->getVehicleAIObject(), c_aim,
                                                 shooter->getPlayerId());
        }
        step();
        if (!inTheJeep(driver)) {
            failures << "the driver left the jeep\n";
            break;
        }
        const Vec3 at = ownOf(driver)->getPosition();
        if (tick % 30 == 0) trail << " " << int(at.x) << "/" << int(at.z);
        const BAPStatement* plan = driver->getCurrentPlan();
        BBPTakeCoverRequests::Request request;
        if (!plan || plan->getBehaviourId() != c_takeCoverId || !plans->getRequest(driver, request)) continue;
        Information* chosen = aiHandleTable->resolve(request.coverInformation);
        if (!chosen || groundDistance(chosen->getPosition(), c_crate) > 0.5f) continue;
        covered = true;
        spot = request.coverPosition;
        if (groundDistance(at, spot) < groundDistance(closest, spot)) closest = at;
        reached = groundDistance(at, spot) < radius;
    }
    // The spot lies beyond the crate from the rifleman, within its search reach of three crate radii.
    const float pastTheCrate = groundDistance(spot, c_rifleman) - groundDistance(c_crate, c_rifleman);
    if (!covered) failures << "the driver never ran the take-cover plan with the crate as his cover\n";
    else if (pastTheCrate <= 0.0f || groundDistance(spot, c_crate) > 6.0f)
        failures << "the cover spot " << spot.x << "/" << spot.z << " is not on the crate's far side\n";
    if (!reached)
        failures << "the jeep came no nearer than " << groundDistance(closest, spot) << " to the spot " << spot.x
                 << "/" << spot.z << " (within " << radius << " it arrives), from " << start.x << "/" << start.z
                 << " by way of" << trail.str() << "\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(JeepCoverLevelTest, AShotAtBotAtTheWheelOfTheJeepDrivesItToTheFarSideOfACrate) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    &checkTheShotAtJeepDrivesBehindTheCrate, c_coverScripts, &stageTheCoverScene),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

#endif

}  // namespace
}  // namespace jeepcoverleveltest
