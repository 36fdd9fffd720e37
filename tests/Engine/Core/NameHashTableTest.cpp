#include "Engine/Core/NameHashTable.h"

#include <gtest/gtest.h>

namespace kesk::orn2 {
namespace namehashtabletest {
namespace {

TEST(HashNoCaseTest, KnownValuesIgnoreCaseAndKeepBytesAboveAscii) {
    struct Case {
        std::string text;
        uint32_t hash;
    };
    const Case cases[] = {{"", 0}, {"a", 260}, {"A", 260}, {"abc", 5188}, {"ABC", 5188}};
    for (const Case& c : cases) EXPECT_EQ(hashNoCase(c.text), c.hash) << '"' << c.text << '"';
    EXPECT_EQ(hashNoCase("ObjectManagerCamera"), hashNoCase("OBJECTMANAGERCAMERA"));
    EXPECT_NE(hashNoCase("abc"), hashNoCase("abd"));
    // Bytes above 127 count as negative and are not folded.
    EXPECT_NE(hashNoCase("\xe4"), hashNoCase("\xc4"));
}

}  // namespace
}  // namespace namehashtabletest
}  // namespace kesk::orn2
