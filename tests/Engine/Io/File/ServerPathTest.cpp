/*
 * Checks through a table that resolveServerRelativePath turns backslashes into slashes and refuses
 * rooted paths and paths with a ".." component.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Io/File/ServerPath.h"

namespace serverpathtest {
namespace {

using namespace kesk::orn2::io;

TEST(ServerPath, OnlyPathsInsideTheServerFolderResolve) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"mods/vd2740/settings/maplist.con", true, "mods/vd2740/settings/maplist.con"},
        {"mods\\vd2740\\x.con", true, "mods/vd2740/x.con"},
        {"a/./b", true, "a/./b"},
        {"a..b/..c/d..", true, "a..b/..c/d.."},
        {"...", true, "..."},
        {"", true, ""},
        {"/etc/passwd", false, nullptr},
        {"\\etc\\passwd", false, nullptr},
        {"..", false, nullptr},
        {"../x", false, nullptr},
        {"a/../../x", false, nullptr},
        {"a/..", false, nullptr},
        {"a\\..\\b", false, nullptr},
        {"a//..//b", false, nullptr},
    };
    for (const Case& c : cases) {
        // The sentinel shows that a refused path leaves the output alone, while an accepted one,
        // even an empty one, replaces it. A refused case has a null c.out, which the conditional
        // keeps out of the string comparison.
        std::string resolved = "untouched";
        EXPECT_EQ(resolveServerRelativePath(c.in, resolved), c.ok) << c.in;
        EXPECT_EQ(resolved, c.ok ? c.out : "untouched") << c.in;
    }
}

}  // namespace
}  // namespace serverpathtest
