/*
 * Pins down how a bone name table hands out 16-bit ids: they count up from 0 in order of first
 * registration, and lookups ignore case and register nothing. The first three tests build their
 * own table, so exact ids can be expected; the last uses the process-wide table, which may already
 * hold other names.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Animation/BoneNameTable.h"

namespace bonenametabletest {
namespace {

using kesk::orn2::animationTools::BoneNameTable;

TEST(BoneNameTableTest, IdsFollowFirstRegistrationAndIgnoreCase) {
    BoneNameTable table;
    EXPECT_EQ(table.addBone("spine"), 0);
    EXPECT_EQ(table.addBone("pelvis"), 1);
    EXPECT_EQ(table.addBone("SPINE"), 0);
    EXPECT_EQ(table.findBone("Pelvis"), 1);
    EXPECT_EQ(table.getBoneName(0), "spine") << "the name is kept as first added";
    EXPECT_EQ(table.getNameCount(), 2);
}

TEST(BoneNameTableTest, FindNeverAddsAndOutOfRangeIdsHaveTheFallbackName) {
    BoneNameTable table;
    table.addBone("spine");
    EXPECT_EQ(table.findBone("neck"), -1);
    EXPECT_EQ(table.getNameCount(), 1);
    EXPECT_EQ(table.addBone("neck"), 1) << "the next free id";
    EXPECT_EQ(table.getBoneName(-1), "Invalid bone name index");
    EXPECT_EQ(table.getBoneName(2), "Invalid bone name index");
    EXPECT_EQ(table.getBoneName(-32768), "Invalid bone name index");
}

// A 16-bit id cannot number a 32,769th name: it is refused instead of wrapping onto bone -32768.
TEST(BoneNameTableTest, AFullTableRefusesNewNamesButStillFindsItsOwn) {
    BoneNameTable table;
    for (int i = 0; i < 32768; ++i) ASSERT_EQ(table.addBone("b" + std::to_string(i)), i);
    EXPECT_EQ(table.addBone("one more"), -1);
    EXPECT_EQ(table.getNameCount(), 32768);
    EXPECT_EQ(table.findBone("one more"), -1);
    // Adding a known name must find it before room is checked, so the full table still answers
    // 32767.
    EXPECT_EQ(table.addBone("B32767"), 32767);
    EXPECT_EQ(table.getBoneName(32767), "b32767");
}

TEST(BoneNameTableTest, TheProcessHasOneTable) {
    BoneNameTable* table = BoneNameTable::getInstance();
    ASSERT_NE(table, nullptr);
    // The id is kept, not compared with a number, because earlier users of the shared table shift
    // it.
    const int16_t id = table->addBone("bonenametabletest shared bone");
    EXPECT_EQ(BoneNameTable::getInstance()->findBone("BONENAMETABLETEST SHARED BONE"), id);
}

}  // namespace
}  // namespace bonenametabletest
