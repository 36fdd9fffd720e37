/*
 * Checks how bans are parsed, stored, listed, matched and run out. A duration text becomes a kind
 * and a value, and the list keeps such entries under their text in sorted order. Matching by text
 * or address word judges time at the moment of the call, while expiry removes run-out entries in
 * small batches from a remembered position. The tests therefore treat "still listed" and "still
 * bans" as separate questions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Net/BanList.h"

namespace banlisttest {
namespace {

using namespace kesk::orn2::io;

// A fixed time handed to the calls in place of a real clock, so expected expiry values are exact
// sums.
constexpr int64_t c_now = 1700000000;

TEST(BanListTest, DurationTexts) {
    struct Case {
        const char* text;
        bool accepted;
        uint32_t kind;
        int64_t value;
    };
    // A plain number counts seconds from now, while a leading colon gives an absolute time. Digits
    // are read up to the first other character, so "12abc" means 12 and "abc" means 0, which ends
    // at c_now itself. A number too large for 64 bits stops at INT64_MAX instead of wrapping.
    const Case cases[] = {
        {"", true, BanPermanent, 0},
        {"perm", true, BanPermanent, 0},
        {"PeRm", true, BanPermanent, 0},
        {"round", true, BanRound, 0},
        {"ROUND", true, BanRound, 0},
        {"3600", true, BanTimed, c_now + 3600},
        {"abc", true, BanTimed, c_now},
        {"12abc", true, BanTimed, c_now + 12},
        {":1800000000", true, BanTimed, 1800000000},
        // Past 2038 and past 32 bits: expiry times are 64-bit.
        {":5000000000", true, BanTimed, 5000000000LL},
        {"99999999999999999999999", true, BanTimed, INT64_MAX},
        {"-5", false, 0, 0},
        {"5-", false, 0, 0},
        {":-5", false, 0, 0},
    };
    for (const Case& k : cases) {
        BanEntry e;
        ASSERT_EQ(parseBanDuration(k.text, c_now, e), k.accepted) << k.text;
        // After a refusal the entry's contents are not part of the contract.
        if (!k.accepted) continue;
        EXPECT_EQ(e.kind, k.kind) << k.text;
        EXPECT_EQ(e.value, k.value) << k.text;
    }
}

TEST(BanListTest, TextsMustStayOnePlainWord) {
    for (const char* good : {"7.2.0.192:14567", "host.example", "key123"})
        EXPECT_TRUE(isAcceptableBanText(good)) << good;
    // The string with the zero byte is built with its length, since a plain literal would end at
    // "a" and be accepted.
    for (const std::string& bad : {std::string(), std::string("a b"), std::string("a\tb"), std::string("a\"b"),
                                  std::string("a'b"), std::string("a\nadmin.kickPlayer 1"), std::string("a\x7f"),
                                  std::string("a\0b", 3), std::string("K\xC3\xA9y")})
        EXPECT_FALSE(isAcceptableBanText(bad)) << bad;
}

TEST(BanListTest, LinesInTextOrderInBothForms) {
    BanList list;
    list.set("b", {c_now + 3600, BanTimed, 0});
    list.set("a", {0, BanPermanent, 0});
    list.set("c", {0, BanRound, 0});
    list.set("d", {5000000000LL, BanTimed, 0});
    std::vector<std::string> human;
    // For people, timed bans show the seconds left and round bans are included.
    list.appendLines(human, true, "IP: ", "", c_now);
    EXPECT_EQ(human, (std::vector<std::string>{"IP: a Perm", "IP: b Time Left: 3600", "IP: c Round",
                                               "IP: d Time Left: " + std::to_string(5000000000LL - c_now)}));
    std::vector<std::string> saved;
    // The saved form writes absolute times with a colon, which parseBanDuration reads back
    // unchanged whenever it is loaded. Round bans are left out, so "c" is missing.
    list.appendLines(saved, false, "Key: ", "key:", c_now);
    EXPECT_EQ(saved, (std::vector<std::string>{"key:a Perm", "key:b :" + std::to_string(c_now + 3600),
                                               "key:d :5000000000"}));

    // Replacing keeps one entry per text.
    list.set("a", {0, BanRound, 0});
    EXPECT_EQ(list.size(), 4u);
    // Texts are matched with case, so "A" does not find "a".
    EXPECT_FALSE(list.remove("A"));
    EXPECT_TRUE(list.remove("a"));
}

TEST(BanListTest, ExpiryExaminesTenAtATimeAndGoesOnWhereItStopped) {
    BanList list;
    // 25 entries in text order t00..t24; the odd ones have run out.
    for (int i = 0; i < 25; ++i) {
        char text[16];
        std::snprintf(text, sizeof(text), "t%02d", i);
        list.set(text, {i % 2 ? c_now - 1 : c_now + 100, BanTimed, 0});
    }
    list.set("zero", {0, BanTimed, 0});  // a timed ban of value 0 never runs out
    list.expire(c_now, 10);               // t00..t09: 5 removed
    EXPECT_EQ(list.size(), 21u);
    EXPECT_TRUE(list.contains("t10") && list.contains("t11"));
    list.expire(c_now, 10);  // t10..t19
    EXPECT_FALSE(list.contains("t11") || list.contains("t19"));
    EXPECT_TRUE(list.contains("t21"));
    list.expire(c_now, 10);  // t20..t24, zero, then wraps to t00..t06
    // Of 26 entries, the 12 odd ones are gone: 13 even ones and "zero" remain.
    EXPECT_EQ(list.size(), 14u);
    EXPECT_TRUE(list.contains("zero"));
}

TEST(BanListTest, ExpiryPositionSurvivesRemovalAndClear) {
    BanList list;
    for (const char* t : {"a", "b", "c", "d", "e"}) list.set(t, {c_now - 1, BanTimed, 0});
    list.set("a", {c_now + 100, BanTimed, 0});
    list.set("b", {c_now + 100, BanTimed, 0});
    // Both "a" and "b" are still running, so the two examinations remove nothing and only move the
    // position on.
    list.expire(c_now, 2);  // stops before "c"
    EXPECT_TRUE(list.remove("c"));
    list.expire(c_now, 1);  // goes on at "d"
    EXPECT_FALSE(list.contains("d"));
    EXPECT_TRUE(list.contains("e"));
    list.clear();
    // Expiring an empty list must leave a position from which a later entry is still found.
    list.expire(c_now, 10);
    list.set("x", {c_now - 1, BanTimed, 0});
    list.expire(c_now, 10);
    EXPECT_EQ(list.size(), 0u);
}

TEST(BanListTest, AddressMatchesByResolvedWord) {
    BanList list;
    // The last field is the address word; the lookup compares that number and not the text.
    list.set("7.2.0.192:0", {0, BanPermanent, 0x0700A8C0u});
    EXPECT_TRUE(list.bansAddress(0x0700A8C0u, c_now));
    EXPECT_FALSE(list.bansAddress(0x0800A8C0u, c_now));
}

// A ban whose time has come refuses nobody from that moment, while the expiry has yet to reach it.
TEST(BanListTest, ARunOutBanNoLongerBansBeforeItIsRemoved) {
    BanList list;
    struct Case {
        const char* text;
        BanEntry entry;
        bool bans;
    };
    // The end time itself already counts as run out: c_now + 1 bans, c_now does not. A timed value
    // of 0 has no end.
    const Case cases[] = {
        {"later", {c_now + 1, BanTimed, 0x01010101u}, true},
        {"now", {c_now, BanTimed, 0x02020202u}, false},
        {"past", {c_now - 100, BanTimed, 0x03030303u}, false},
        {"zero", {0, BanTimed, 0x04040404u}, true},
        {"perm", {0, BanPermanent, 0x05050505u}, true},
        {"round", {0, BanRound, 0x06060606u}, true},
    };
    for (const Case& c : cases) list.set(c.text, c.entry);
    for (const Case& c : cases) {
        EXPECT_EQ(list.bans(c.text, c_now), c.bans) << c.text;
        EXPECT_EQ(list.bansAddress(c.entry.addressWord, c_now), c.bans) << c.text;
        EXPECT_TRUE(list.contains(c.text)) << c.text << " is still listed";
    }
    EXPECT_FALSE(list.bans("absent", c_now));
    // An address banned twice, once for good, stays banned when the timed entry runs out.
    list.set("again", {c_now - 1, BanTimed, 0x05050505u});
    // "again" sorts before "perm" and has the same address word, so the search must go on past a
    // run-out match.
    EXPECT_TRUE(list.bansAddress(0x05050505u, c_now));
}

}  // namespace
}  // namespace banlisttest
