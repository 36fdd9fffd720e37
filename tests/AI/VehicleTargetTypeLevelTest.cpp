// On the hosted AI sample level each vehicle is the kind of target its body's AI template says, not a soldier: the
// jeep light armour, the tank heavy, the boat naval and the aircraft air. Every strength table a bot reads is looked
// up by that kind, so the rifle and the tank's cannon are worth what the level's weapon templates give against it:
// a rifleman weighs a jeep a little and a tank not at all, which he cannot hurt to the AI's reckoning.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/WeaponTemplate.h"
#include "AI/WeaponTemplateManager.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"

namespace vehicletargettypeleveltest {
namespace {

using namespace kesk::vd::ai;

constexpr float c_gameTick = 0.1f;
constexpr int32_t c_side = 1;

struct Case {
    const char* vehicle;
    // Where the administrator sets one down, for the kinds the level's spawners do not make; the base spawners'
    // jeep and tank are taken as the level makes them.
    bool placed;
    float x, z;
    int32_t type;
    int32_t rifle;
    int32_t cannon;
};

const Case c_cases[] = {
    {"jeep", false, 0, 0, CSTLightArmour, 1, 20},
    {"tank", false, 0, 0, CSTHeavyArmour, 0, 30},
    {"boat", true, 265, 500, CSTNavalArmour, 0, 0},
    {"aircraft", true, 600, 300, CSTAir, 0, 0},
};

bool checkEachVehicleIsItsOwnKindOfTarget(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    // The spawners make their vehicles in the first updates.
    for (int tick = 0; tick < 20; ++tick) {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
    }
    const WeaponTemplate* rifle = weaponTemplateManager ? weaponTemplateManager->findTemplate("sample_rifle") : nullptr;
    const WeaponTemplate* cannon = weaponTemplateManager ? weaponTemplateManager->findTemplate("tank_cannon") : nullptr;
    if (!rifle || !cannon) {
        std::cerr << "the level's AI script made no rifle or cannon template\n";
        return false;
    }
    for (const Case& c : c_cases) {
        AIObject* object = nullptr;
        if (c.placed) {
            object = hostedaisamplelevel::placeFor(game, c.vehicle, c.x, c.z, c_side);
        } else if (kesk::orn2::world::IObject* made = hostedaisamplelevel::placedWithAI(c.vehicle)) {
            object = aiObjectOf(made);
        }
        const Information* information =
            object && aiHandleTable ? aiHandleTable->resolve(object->getInformationHandle(c_side)) : nullptr;
        const IPIPhysical* physical = information ? information->getPhysical() : nullptr;
        if (!physical) {
            failures << c.vehicle << ": no AI information with a body\n";
            continue;
        }
        const int32_t type = physical->getStrengthType();
        if (type != c.type) failures << c.vehicle << ": a target of kind " << type << ", not " << c.type << "\n";
        const int32_t byRifle = rifle->getStrength(CombatStrengthType(type));
        const int32_t byCannon = cannon->getStrength(CombatStrengthType(type));
        if (byRifle != c.rifle || byCannon != c.cannon)
            failures << c.vehicle << ": the rifle is worth " << byRifle << " and the cannon " << byCannon
                     << " against it, not " << c.rifle << " and " << c.cannon << "\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(VehicleTargetTypeLevelTest, EachVehicleIsTheKindOfTargetItsBodySaysAndTheWeaponsAreWorthTheirTablesAgainstIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkEachVehicleIsItsOwnKindOfTarget),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace vehicletargettypeleveltest
