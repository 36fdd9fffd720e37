/*
 * Pins down the conversion between PlayerInput, with a float and a present bit per input id, and
 * PackedPlayerInput, with 12-bit axes and button bits. The tests fill one form, convert it and
 * compare fields of the other. Presence matters on the way in, since an absent input packs as
 * neutral, and is set on the way out for the ids the packed form carries.
 */
#include "Game/PlayerActions/PlayerInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Game/GameEvents/EventTestSupport.h"

namespace playerinputtest {
namespace {

using namespace kesk::vd;
using namespace kesk::orn2::io;

// Sets the present bit as well as the value, since a value alone would be ignored by packing.
PlayerInput withValue(uint32_t id, float value) {
    PlayerInput in;
    in.setPresent(id, true);
    in.m_values[id] = value;
    return in;
}

TEST(PlayerInputTest, AxesQuantiseToTwelveBitsAndBack) {
    struct Case {
        float value;
        bool present;
        uint16_t packed;
        float unpacked;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Packing clamps to -16..16, maps that to 0..4095 and drops the fraction: 8 gives 0.75 * 4095
    // = 3071.25, so 3071, and 0 gives 2047.5, so 2047. Unpacking then yields about 7.998 and
    // -0.004, which rounding to hundredths brings back to 8 and 0. An absent axis and a NaN pack
    // like 0.
    for (const Case& c : std::vector<Case>{{0.0f, true, 2047, 0.0f},
                                           {16.0f, true, 4095, 16.0f},
                                           {250.0f, true, 4095, 16.0f},
                                           {-16.0f, true, 0, -16.0f},
                                           {-99.0f, true, 0, -16.0f},
                                           {8.0f, true, 3071, 8.0f},
                                           {-4.0f, true, 1535, -4.0f},
                                           {7.0f, false, 2047, 0.0f},
                                           {nan, true, 2047, 0.0f}}) {
        SCOPED_TRACE(c.value);
        for (uint32_t axis = c_PIYaw; axis <= c_PIMouseLookY; ++axis) {
            PlayerInput in = withValue(axis, c.value);
            if (!c.present) in.setPresent(axis, false);
            PackedPlayerInput packed;
            packPlayerInput(packed, in);
            EXPECT_EQ(packed.m_axes[axis], c.packed);
            PlayerInput out;
            unpackPlayerInput(packed, out);
            EXPECT_TRUE(out.isInputSet(axis));
            EXPECT_FLOAT_EQ(out.m_values[axis], c.unpacked);
        }
    }
}

TEST(PlayerInputTest, UnpackedAxesAreRoundedToHundredths) {
    // Every packed value comes back within one quantisation step and on a whole hundredth.
    for (uint32_t q = 0; q <= 4095; q += 7) {
        PackedPlayerInput packed;
        packed.m_axes[0] = uint16_t(q);
        PlayerInput out;
        unpackPlayerInput(packed, out);
        const float exact = (2.0f * float(q) / 4095.0f - 1.0f) * 16.0f;
        // Rounding to hundredths moves a value by at most 0.005; the rest is float slack. Steps of
        // 7 reach both ends of the range, as 4095 is 585 * 7.
        EXPECT_NEAR(out.m_values[0], exact, 0.005f + 1e-5f);
        EXPECT_NEAR(out.m_values[0] * 100.0f, std::round(out.m_values[0] * 100.0f), 1e-3f);
    }
}

TEST(PlayerInputTest, ButtonsPackAboveOneHalfOnly) {
    struct Case {
        uint32_t id;
        float value;
        uint32_t buttons;
        uint32_t more;
    };
    // A button's bit is its id less c_PIFire. c_PICommunication, at 40, is past the first word and
    // becomes bit 8 of the second. Exactly 0.5 still counts as up, and the last three ids have no
    // place in the packed form.
    for (const Case& c : std::vector<Case>{{c_PIFire, 0.5f, 0, 0},
                                           {c_PIFire, 0.51f, 1u << 0, 0},
                                           {c_PIAltFire, 1.0f, 1u << 15, 0},
                                           {c_PICameraMode4, 1.0f, 1u << 25, 0},
                                           {c_PICommunication, 1.0f, 0, 1u << 8},
                                           {c_PICommunication, 0.5f, 0, 0},
                                           {c_PICameraX, 1.0f, 0, 0},
                                           {c_PIRadio1, 1.0f, 0, 0},
                                           {c_PIVoteNo, 1.0f, 0, 0}}) {
        SCOPED_TRACE(c.id);
        PackedPlayerInput packed;
        packPlayerInput(packed, withValue(c.id, c.value));
        EXPECT_EQ(packed.m_buttons, c.buttons);
        EXPECT_EQ(packed.m_moreButtons, c.more);
    }
    // A button that is not present never counts, whatever its value.
    PlayerInput absent;
    absent.m_values[c_PIFire] = 1.0f;
    PackedPlayerInput packed;
    packPlayerInput(packed, absent);
    EXPECT_EQ(packed.m_buttons, 0u);
}

TEST(PlayerInputTest, CommunicationButtonWarnsAndStillPacks) {
    vdtest::WarningAndErrorCapture log;
    PackedPlayerInput packed;
    packPlayerInput(packed, withValue(c_PICommunication, 1.0f));
    // Bit 40 lies outside the 32 that m_buttons holds, which earns a warning and not an error; the
    // press still survives the round trip.
    ASSERT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
    EXPECT_EQ(log.entries()[0].text,
              "playeraction, input out of range, only supports 32:buttons at the momemnt. bit:40");
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    PlayerInput out;
    unpackPlayerInput(packed, out);
    EXPECT_TRUE(out.isInputSet(c_PICommunication));
    EXPECT_EQ(out.m_values[c_PICommunication], 1.0f);
}

// Unpacking adds to the present mask without removing bits but zeroes old values, so a reused
// record keeps c_PICameraX present with value 0.
TEST(PlayerInputTest, UnpackAddsPresentBitsAndClearsValues) {
    PackedPlayerInput packed;
    packed.m_buttons = 1u << (c_PIReload - c_PIFire);
    PlayerInput out;
    out.setPresent(c_PICameraX, true);
    out.m_values[c_PICameraX] = 3.0f;
    out.m_values[c_PIRadio2] = 5.0f;
    out.m_analogMask = 0x5;
    unpackPlayerInput(packed, out);

    uint64_t expected = (uint64_t(1) << c_PICameraX) | (uint64_t(1) << c_PICommunication);
    for (uint32_t id = 0; id <= 5; ++id) expected |= uint64_t(1) << id;
    for (uint32_t id = c_PIFire; id <= c_PICameraMode4; ++id) expected |= uint64_t(1) << id;
    EXPECT_EQ(out.m_presentMask, expected);
    EXPECT_EQ(out.m_analogMask, 0x5u) << "packing and unpacking leave the analog mask alone";
    EXPECT_EQ(out.m_values[c_PICameraX], 0.0f);
    EXPECT_EQ(out.m_values[c_PIRadio2], 0.0f);
    EXPECT_FALSE(out.isInputSet(c_PIRadio2));
    // Reload was packed as pressed and fire was not, yet both come out present: a carried button
    // that is up is a present 0.
    EXPECT_EQ(out.m_values[c_PIReload], 1.0f);
    EXPECT_EQ(out.m_values[c_PIFire], 0.0f);

    PlayerInput fresh;
    unpackPlayerInput(packed, fresh);
    EXPECT_FALSE(fresh.isInputSet(c_PICameraX)) << "an id that is not carried stays absent";
}

TEST(PlayerInputTest, SetInputNeedsPresenceAndAValidId) {
    vdtest::WarningAndErrorCapture log;
    PlayerInput in;
    in.m_values[c_PIUse] = 0.25f;
    in.setInput(c_PIUse, true);
    EXPECT_EQ(in.m_values[c_PIUse], 0.25f) << "an absent id keeps its value";
    in.setPresent(c_PIUse, true);
    in.setInput(c_PIUse, true);
    EXPECT_EQ(in.m_values[c_PIUse], 1.0f);
    in.setPresent(c_PIUse, false);
    // The answer follows the present bit. Ids at or past the end read as absent and log no error,
    // since the single one counted below comes from setInput.
    EXPECT_FALSE(in.isInputSet(c_PIUse));
    EXPECT_FALSE(in.isInputSet(c_PINumInput));
    EXPECT_FALSE(in.isInputSet(200));

    // c_PINumInput is 55, one past the last valid id, so the limit itself is refused.
    in.setInput(c_PINumInput, true);
    ASSERT_EQ(log.count(kesk::orn2::c_DTError), 1u);
    EXPECT_EQ(log.entries()[0].text, "2 setInput out of range: 55. Max is: 55");
}

}  // namespace
}  // namespace playerinputtest
