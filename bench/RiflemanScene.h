/*
 * Builds a complete firing situation in one constructor and leaves it in public members for a
 * benchmark to use directly. The order matters: kinds are declared before objects of them are
 * placed, and the bot is filled in last from the placed objects' handles. The bot keeps the
 * address of the scene's own player, so a copied scene would still point into the first one.
 */
#pragma once
// The fire benchmarks' scene: a soldier of side 1 at the origin holding a rifle of two 30-round magazines, and a crate
// of side 2 30 m ahead, which his bot has seen.
#include <cstdint>
#include <string>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/SoldierControls.h"

namespace benchfire {

struct RiflemanScene {
    // The soldier's kind name, top speed and ability to turn are all that varies between scenes.
    RiflemanScene(const std::string& kindName, float maxSpeed, bool turnable) {
        using namespace kesk::vd::ai;
        using kesk::orn2::Vec3;
        settings.setMaxNBots(1);
        AITemplate& kind = world.kind(kindName, {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                 AIObjectPlugInType::Armament});
        kind.addPlugIn(testsupport::numberedControls());
        // The cast is unchecked and relies on Mobile being in the kind's plug-in list above.
        auto* motion = static_cast<AITemplateMobile*>(kind.getPlugIn(AIObjectPlugInType::Mobile));
        motion->m_maxSpeed = maxSpeed;
        motion->m_isTurnable = turnable;
        world.kind("crate", {AIObjectPlugInType::Physical});
        own = testsupport::AIWorld::ai(world.place(kindName, Vec3(0, 0, 0), 1));
        crate = testsupport::AIWorld::ai(world.place("crate", Vec3(0, 0, 30), 2));
        // The 1 matches the side the soldier is placed on, as in the other handle and information
        // calls.
        target = crate->getInformationHandle(1);

        // The crate's 30 m lies inside this range of 10 to 300.
        rifle.weaponTemplate.m_minRange = 10.0f;
        rifle.weaponTemplate.m_maxRange = 300.0f;
        rifle.weaponTemplate.m_weaponActivate.id = 20;
        rifle.weaponTemplate.m_weaponFire.id = 8;
        rifle.weaponTemplate.setStrength(CSTInfantry, 10);
        // Must stay the sum of the magazines: 30 + 30 = 60.
        rifle.ammo = 60;
        rifle.magazines = {30, 30};
        world.info(own, 1)->getArmament()->getSource().setWeapons({&rifle});

        bot.handle = own->getInformationHandle(1);
        bot.playerRef = &player;
        bot.seenHandle = target;
        bot.seen.handle = target;
        // Repeats the crate's place above; move both together, or the bot remembers it where it is
        // not.
        bot.seen.worldPoint = Vec3(0, 0, 30);
    }

    testsupport::AIWorld world;
    kesk::vd::ai::AISettings settings;
    kesk::vd::ai::AIObject* own = nullptr;
    kesk::vd::ai::AIObject* crate = nullptr;
    uint32_t target = 0;
    testsupport::NeutralWeapon rifle;
    kesk::vd::ai::AIPlayerRef player;
    testsupport::PlanBot bot;
};

}  // namespace benchfire
