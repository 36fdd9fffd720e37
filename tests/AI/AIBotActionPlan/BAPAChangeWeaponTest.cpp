// The weapon change over a small AI world: pressing the activation input until the weapon is current, finishing
// once it is ready (reloading an empty one meanwhile), its resource mask, and the indexes and bots it cannot serve.
#include <gtest/gtest.h>

#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"
#include "AI/AIObjectPlugIns.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"

namespace bapachangeweapontest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using testsupport::NeutralWeapon;
using testsupport::PlanBot;
namespace io = kesk::orn2::io;

// The pistol is at index 0 and in hand, the rifle at index 1. Nothing in this world answers a
// pressed input, so the tests switch the active weapon and set its readiness by hand between
// steps.
class BAPAChangeWeaponTest : public testing::Test {
protected:
    BAPAChangeWeaponTest() {
        w.kind("soldier", {AIObjectPlugInType::Armament});
        soldier = AIWorld::ai(w.place("soldier", Vec3(), 1));
        // The rifle of the sample kit, drawn with the third item key, and a pistol.
        rifle.weaponTemplate.m_weaponActivate.id = io::c_PIMenuSelect3;
        pistol.weaponTemplate.m_weaponActivate.id = io::c_PIMenuSelect1;
        soldier->getArmament()->setWeapons({&pistol, &rifle});
        soldier->getArmament()->setActiveWeapon(0, 1);
        bot.handle = soldier->getInformationHandle(1);
        // Fire, alternate fire and reload start held down, so a 0 read later proves that the step
        // released them.
        for (uint32_t input : {io::c_PIFire, io::c_PIAltFire, io::c_PIReload}) bot.input().m_values[input] = 1.0f;
    }

    struct Step {
        bool ran, ok, finished;
    };
    // ok starts true and finished false, so a failing step has to write both.
    Step step(BAPAChangeWeapon& change) {
        Step s{false, true, false};
        s.ran = change.execute(&bot, &s.ok, &s.finished);
        return s;
    }
    // Reload is left out because it is held on purpose while the drawn weapon is empty; the tests
    // check it separately.
    void expectReleased(uint32_t activate) {
        for (uint32_t input : {activate, uint32_t(io::c_PIFire), uint32_t(io::c_PIAltFire)}) EXPECT_EQ(bot.value(input), 0.0f) << input;
    }

    AIWorld w;
    AIObject* soldier = nullptr;
    NeutralWeapon pistol, rifle;
    PlanBot bot;
};

TEST_F(BAPAChangeWeaponTest, TheActivationIsPressedUntilTheWeaponIsCurrentAndTheStepEndsOnceItIsReady) {
    BAPAChangeWeapon change(&bot, 1, 4);
    // The statement claims just the input it presses, as one bit of the 64-bit mask.
    EXPECT_EQ(change.getResourceMask(), uint64_t(1) << io::c_PIMenuSelect3);
    EXPECT_EQ(change.getType(), BAPSTChangeWeapon);
    EXPECT_TRUE(change.executesItself());
    Step s = step(change);
    EXPECT_TRUE(s.ran && s.ok);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(bot.value(io::c_PIMenuSelect3), 1.0f);
    for (uint32_t input : {io::c_PIFire, io::c_PIAltFire, io::c_PIReload}) EXPECT_EQ(bot.value(input), 0.0f) << input;

    // Drawn, but its magazine in use is empty: released, and reloaded until ready.
    soldier->getArmament()->setActiveWeapon(1, 1);
    rifle.magazines = {0, 30};
    s = step(change);
    EXPECT_TRUE(s.ok);
    EXPECT_FALSE(s.finished);
    expectReleased(io::c_PIMenuSelect3);
    EXPECT_EQ(bot.value(io::c_PIReload), 1.0f);

    // The magazine in use still holds 0, so it is readiness alone that ends the step and releases
    // reload.
    rifle.ready = true;
    s = step(change);
    EXPECT_TRUE(s.ok && s.finished);
    expectReleased(io::c_PIMenuSelect3);
    EXPECT_EQ(bot.value(io::c_PIReload), 0.0f);
}

// With nothing to draw or wait for, the first call already finishes, and it still clears the
// inputs the fixture holds down.
TEST_F(BAPAChangeWeaponTest, TheCurrentReadyWeaponFinishesInOneStepWithItsInputsReleased) {
    pistol.ready = true;
    BAPAChangeWeapon change(&bot, 0, 4);
    const Step s = step(change);
    EXPECT_TRUE(s.ran && s.ok && s.finished);
    expectReleased(io::c_PIMenuSelect1);
    EXPECT_EQ(bot.value(io::c_PIReload), 0.0f);
}

TEST_F(BAPAChangeWeaponTest, TheMaskIsTheActivationInputsBitInEitherHalf) {
    struct Case {
        int32_t input;
        uint32_t low, high;
    };
    // Inputs from 32 up fall in the high half: 33 is bit 1 there, 0x2, and 63 is bit 31,
    // 0x80000000. 64 lies past the mask and must give an empty one; shifting a 64-bit value by 64
    // is undefined, so it cannot simply be shifted.
    const Case cases[] = {{33, 0, 0x2}, {io::c_PIMenuSelect3, 1u << io::c_PIMenuSelect3, 0}, {63, 0, 0x80000000u},
                          {64, 0, 0}};
    for (const Case& c : cases) {
        rifle.weaponTemplate.m_weaponActivate.id = c.input;
        BAPAChangeWeapon change(&bot, 1, 4);
        EXPECT_EQ(uint32_t(change.getResourceMask()), c.low) << c.input;
        EXPECT_EQ(uint32_t(change.getResourceMask() >> 32), c.high) << c.input;
    }
}

TEST_F(BAPAChangeWeaponTest, AnIndexTheArmamentDoesNotHoldOrABotWithoutInformationFailsWithAnEmptyMask) {
    PlanBot stranger;
    // The armament holds indexes 0 and 1, so 2 is the first one beyond it.
    BAPAChangeWeapon beyond(&bot, 2, 4);
    BAPAChangeWeapon unknown(&stranger, 0, 4);
    for (BAPAChangeWeapon* change : {&beyond, &unknown}) {
        EXPECT_EQ(change->getResourceMask(), 0u);
        bool ok = true, finished = false;
        // The call returns true even though it fails; the failure is told by ok, and finished
        // keeps the plan from waiting for a weapon that will not come.
        EXPECT_TRUE(change->execute(change == &beyond ? &bot : &stranger, &ok, &finished));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(finished);
    }
    EXPECT_EQ(bot.value(io::c_PIFire), 1.0f) << "nothing released";

    // The weapon it looked up is no longer listed at its index.
    BAPAChangeWeapon change(&bot, 1, 4);
    // The list shrinks after the statement was built, so index 1 was good then and is not now. The
    // step has to check the index again and not rely on its first lookup.
    soldier->getArmament()->setWeapons({&pistol});
    const Step s = step(change);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.finished);
}

}  // namespace
}  // namespace bapachangeweapontest
