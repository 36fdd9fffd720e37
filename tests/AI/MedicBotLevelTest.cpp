// A medic bot on the hosted AI sample level: the level's medic kit, whose pack the AI knows as a healing item
// (healing 1, strength 5 against infantry, maxRange 3), and the medic behaviour beside the level's own for its
// soldiers. A team-mate bot at half his hit points is set 6 m beside him and held there: the medic walks up to him,
// within the pack's reach, and presses the pack's trigger there, and the team-mate's hit points rise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IArmor.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/MedicBotScripts.h"

namespace medicbotleveltest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

constexpr float c_tick = 1.0f / 30.0f;
// The pack's maxRange as the AI knows it, of which the medic's plan closes to 0.9 beside the patient's radius.
constexpr float c_packReach = 3.0f;

IObject* soldierOf(Bot* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    kesk::vd::VDPlayer* player = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
    return player && player->isAlive() && player->getVehicle()
               ? kesk::orn2::world::getRootObject(player->getVehicle())
               : nullptr;
}

kesk::orn2::world::IArmor* armorOf(IObject* object) {
    return object ? static_cast<kesk::orn2::world::IArmor*>(
                        object->getComponent(kesk::orn2::world::IID_IArmor, kesk::orn2::world::IID_IArmor))
                  : nullptr;
}

float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

void step(kesk::vd::GameServer& game) {
    game.update(1, c_tick);
    kesk::orn2::world::objectManager->frameUpdateObjects(c_tick);
}

bool walksUpToHisHalfWoundedTeamMateAndHealsHim(kesk::vd::GameServer& game) {
    BotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr;
    const auto bothLive = [&] {
        return bots && bots->getBotCount() > 1 && soldierOf(bots->getBot(0)) && soldierOf(bots->getBot(1));
    };
    for (int t = 0; t < 1800 && !bothLive(); ++t) step(game);
    if (!bothLive()) {
        std::cerr << "the two bots did not spawn\n";
        return false;
    }
    Bot* medic = bots->getBot(0);
    IObject* medicSoldier = soldierOf(medic);
    IObject* patient = soldierOf(bots->getBot(1));
    kesk::orn2::world::IArmor* patientArmor = armorOf(patient);
    if (!patientArmor || !medic->getPlayerRef()) {
        std::cerr << "the team-mate has no hit points\n";
        return false;
    }
    // 6 m along the medic's right hand, on the ground.
    const Vec3 from = kesk::orn2::world::worldPositionOf(medicSoldier);
    Vec3 right = medicSoldier->getTransform().row(0);
    right.y = 0.0f;
    right.normalize();
    const float x = from.x + 6.0f * right.x;
    const float z = from.z + 6.0f * right.z;
    patient->setPosition(Vec3(x, vdEnvironment->getHeight(x, z) + 0.5f, z));
    const float half = 0.5f * patientArmor->getMaxHitPoints();
    patientArmor->setHitPoints(half);
    // The team-mate is held on his spot, free to settle onto the ground: left to his own behaviours he walks off,
    // to the base's tank as often as not, and the medic's walk would be measured against a moving mark.
    const auto stepHoldingThePatient = [&] {
        step(game);
        const Vec3 at = patient->getPosition();
        patient->setPosition(Vec3(x, at.y, z));
    };

    for (int s = 0; s < 600; ++s) {
        stepHoldingThePatient();
        if (soldierOf(medic) != medicSoldier || soldierOf(bots->getBot(1)) != patient) {
            std::cerr << "a bot died after " << s * c_tick << " s\n";
            return false;
        }
        if (medic->getPlayerInput()->m_values[kesk::orn2::io::c_PIFire] == 0.0f) continue;
        const Vec3 at = kesk::orn2::world::worldPositionOf(medicSoldier);
        const float apart = flatDistance(at, kesk::orn2::world::worldPositionOf(patient));
        const float walked = flatDistance(at, from);
        // A tick's walk past the plan's reach is the most he may be off it.
        const float reach = 0.9f * c_packReach + patient->getRadius() + 0.3f;
        std::cerr << "the medic pressed after " << s * c_tick << " s, " << walked << " m from where he stood and "
                  << apart << " m from his team-mate\n";
        if (apart > reach || walked < 6.0f - reach) {
            std::cerr << "he pressed beyond his pack's reach of " << reach << "\n";
            return false;
        }
        for (int t = 0; t < 30 && patientArmor->getHitPoints() <= half; ++t) stepHoldingThePatient();
        if (patientArmor->getHitPoints() > half) return true;
        std::cerr << "his team-mate stayed at " << patientArmor->getHitPoints() << " hit points\n";
        return false;
    }
    std::cerr << "the medic never pressed his trigger within 20 s; his team-mate "
              << flatDistance(kesk::orn2::world::worldPositionOf(medicSoldier),
                              kesk::orn2::world::worldPositionOf(patient))
              << " m away\n";
    return false;
}

// The level's medic kit for the first bot, the assault kit for the second, both of side 1 with no strategic AI;
// the pack made a healing item for the bots, and the medic behaviour added to the level's six.
std::string medicScript() {
    return std::string("game.autoSpawnBots 0\nAI.saiEnable 0\n"
                       "game.setKit 1 KTMedic sample_medic\ngame.setKit 1 KTAssault sample_assault\n") +
           vdtest::c_medPackForBots +
           "kitTemplate.create sample_medic KTMedic\n"
           "ObjectTemplate.active MedPack\nObjectTemplate.aiTemplate MedPack\n"
           "aiSettings.setNBehaviours 7\naiSettings.setBehaviour 6 MedicAssist\n"
           "aiSettings.setBehaviourModifier MedicAssist 1\n" +
           vdtest::c_medicBehaviourForSoldiers +
           "game.createUnspawnedAIPlayer medic 1\nPlayer.spawnGroup 1\nPlayer.kit 3\n"
           "AI.addUnspawnedBot medic 1 default Basic\n"
           "game.createUnspawnedAIPlayer patient 1\nPlayer.spawnGroup 1\nPlayer.kit 1\n"
           "AI.addUnspawnedBot patient 1 default Basic\n";
}

TEST(MedicBotLevelTest, AMedicBotWalksUpToAHalfWoundedTeamMateAndFiresHisPackAtHim) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&walksUpToHisHalfWoundedTeamMateAndHealsHim, medicScript()),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace medicbotleveltest
