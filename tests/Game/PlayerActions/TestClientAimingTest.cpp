// The test client's aiming against the input record's packing: the look input it holds, packed and unpacked as
// every simulated input is, turns a soldier (three degrees a tick for each unit about his own up axis) onto a
// target on either side or behind him, and stays still once he is on it.
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "support/Aiming.h"

namespace testclientaimingtest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

// The look value the server reads of the held input.
float lookAfterPacking(const kesk::vd::PlayerInput& held) {
    kesk::vd::PackedPlayerInput packed;
    kesk::vd::packPlayerInput(packed, held);
    kesk::vd::PlayerInput read;
    kesk::vd::unpackPlayerInput(packed, read);
    return read.m_values[io::c_PIMouseLookX];
}

TEST(TestClientAimingTest, TheLookInputTurnsASoldierOntoHisTarget) {
    const Vec3 targets[] = {{10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}, {-0.2f, 0.0f, -10.0f}, {3.0f, 5.0f, 8.0f}};
    for (const Vec3& target : targets) {
        Mat4 soldier = Mat4::identity();
        int ticks = 0;
        for (; ticks < 300 && std::fabs(vdtest::yawToward(soldier, target)) > 0.5f; ++ticks)
            soldier.rotateAboutOwnY(vdtest::c_degreesPerLookUnit *
                                    lookAfterPacking(vdtest::lookToward(soldier, target, {})));
        EXPECT_LT(ticks, 300) << target.x << "/" << target.z << ": still "
                              << vdtest::yawToward(soldier, target) << " degrees off";
        const Vec3 forward = soldier.row(2);
        EXPECT_GT(forward.x * target.x + forward.z * target.z, 0.0f) << "facing it, not away";
        EXPECT_EQ(lookAfterPacking(vdtest::lookToward(soldier, target, {})), 0.0f) << "on target it holds still";
    }
}

// Just outside a fine tolerance (0.05 degrees) the smallest turn still gets through the packing, rather than a share
// of the error too small for its 12 bits; the buttons held go with it.
TEST(TestClientAimingTest, ASmallErrorStillTurnsAndTheButtonsStay) {
    kesk::vd::PlayerInput fire;
    fire.setPresent(io::c_PIFire, true);
    fire.m_values[io::c_PIFire] = 1.0f;
    for (const float off : {0.1f, -0.1f}) {
        Mat4 soldier = Mat4::identity();
        soldier.rotateAboutOwnY(off);
        const kesk::vd::PlayerInput held = vdtest::lookToward(soldier, {0.0f, 0.0f, 10.0f}, fire, 0.05f);
        EXPECT_LT(lookAfterPacking(held) * off, 0.0f) << off << " degrees off: turned back";
        EXPECT_TRUE(held.isInputSet(io::c_PIFire));
        EXPECT_EQ(held.m_values[io::c_PIFire], 1.0f);
    }
}

}  // namespace
}  // namespace testclientaimingtest
