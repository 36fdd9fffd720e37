#include "Matchmaking/SourceLimiter.h"

#include <gtest/gtest.h>

namespace sourcelimitertest {
namespace {

using kesk::matchmaking::SourceLimiter;

TEST(SourceLimiterTest, EachSenderHasItsOwnAllowanceThatDecays) {
    SourceLimiter limiter({10, 150, 100});
    const uint32_t busy = 0x0100007F;
    const uint32_t quiet = 0x0200007F;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(limiter.admit(busy, 1000)) << i;
    EXPECT_FALSE(limiter.admit(busy, 1000));
    EXPECT_EQ(limiter.weight(busy, 1000), 100u);
    EXPECT_TRUE(limiter.admit(quiet, 1000));
    // 150 a second: 100 ms takes 15 off, room for two more answers (85, then 95).
    EXPECT_TRUE(limiter.admit(busy, 1100));
    EXPECT_TRUE(limiter.admit(busy, 1100));
    EXPECT_FALSE(limiter.admit(busy, 1100));
    // From 105, 5 must go: 33.3 ms, whether the queries come a millisecond apart or not at all.
    for (uint32_t t = 1101; t <= 1133; ++t) EXPECT_FALSE(limiter.admit(busy, t)) << t;
    EXPECT_TRUE(limiter.admit(busy, 1134));
    limiter.clear();
    EXPECT_EQ(limiter.weight(busy, 1134), 0u);
}

TEST(SourceLimiterTest, LongIdleTimesAndAWrappingClockDecayFully) {
    EXPECT_EQ(SourceLimiter::decayed(2510, 28633116u, 150), 0u);
    EXPECT_EQ(SourceLimiter::decayed(2510, 0xFFFFFFFFu, 150), 0u);
    EXPECT_EQ(SourceLimiter::decayed(2510, 1000, 150), 2360u);
    // The decay is rounded to the nearest whole: 0.45 goes to 0, 0.6 to 1.
    EXPECT_EQ(SourceLimiter::decayed(2510, 3, 150), 2510u);
    EXPECT_EQ(SourceLimiter::decayed(2510, 4, 150), 2509u);
    SourceLimiter limiter({10, 150, 20});
    EXPECT_TRUE(limiter.admit(7, 0xFFFFFF00u));
    EXPECT_TRUE(limiter.admit(7, 0xFFFFFF00u));
    EXPECT_FALSE(limiter.admit(7, 0xFFFFFF00u));
    // The clock wraps: 356 ms later is a small number again.
    EXPECT_TRUE(limiter.admit(7, 100u));
}

// Spoofed one-off senders take each other's slots; a sender that keeps flooding stays tracked and refused.
TEST(SourceLimiterTest, ManyOneOffSendersDoNotFreeABusyOne) {
    SourceLimiter limiter({10, 150, 100});
    const uint32_t busy = 1;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(limiter.admit(busy, 5000));
    for (uint32_t spoofed = 100; spoofed < 100 + 10 * SourceLimiter::c_slots; ++spoofed)
        EXPECT_TRUE(limiter.admit(spoofed, 5000)) << spoofed;
    EXPECT_FALSE(limiter.admit(busy, 5000));
}

}  // namespace
}  // namespace sourcelimitertest
