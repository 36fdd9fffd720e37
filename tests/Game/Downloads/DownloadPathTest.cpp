/*
 * Pins down which names sent by a peer may become a path below the download folder. A name is
 * accepted or refused as a whole and is not repaired, apart from backslashes, which count as
 * separators and come out as slashes.
 */
#include "Game/Downloads/DownloadPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace downloadpathtest {
namespace {

using kesk::vd::resolveDownloadPath;

// Refused are empty names and empty segments, "." and ".." as segments, a leading or trailing
// separator, and characters such as space, colon, tilde, zero and non-ASCII bytes. "..." passes,
// as it is an ordinary name.
TEST(DownloadPathTest, OnlyPlainNamesBelowTheFolderAreAccepted) {
    struct Case {
        // A std::string and not a char pointer, because one name has a zero in its middle; a
        // pointer would cut it to the harmless "a".
        std::string name;
        const char* resolved;  // null: refused
    };
    for (const Case& c : std::vector<Case>{
             {"logo.tga", "Downloads/logo.tga"},
             {"maps/My_Map-2.dat", "Downloads/maps/My_Map-2.dat"},
             {"maps\\sub\\a.bin", "Downloads/maps/sub/a.bin"},
             {"serversettings.con", "Downloads/serversettings.con"},
             {"mods/vd2740/init.con", "Downloads/mods/vd2740/init.con"},
             {"...", "Downloads/..."},
             {"", nullptr},
             {"../vd2740_lnxded", nullptr},
             {"a/../../settings/serversettings.con", nullptr},
             {"a\\..\\..\\b", nullptr},
             {"..", nullptr},
             {"/etc/passwd", nullptr},
             {"\\etc\\passwd", nullptr},
             {"a//b", nullptr},
             {"a/", nullptr},
             {"./a", nullptr},
             {"a/./b", nullptr},
             {".", nullptr},
             {"a b", nullptr},
             {"a:b", nullptr},
             {"~/x", nullptr},
             {std::string("a\0b", 3), nullptr},
             {"caf\xc3\xa9", nullptr},
         }) {
        SCOPED_TRACE(c.name);
        // A refusal must leave the output as it was, and this marker would show a partly built
        // path.
        std::string resolved = "untouched";
        EXPECT_EQ(resolveDownloadPath(c.name, "Downloads", resolved), c.resolved != nullptr);
        EXPECT_EQ(resolved, c.resolved ? c.resolved : "untouched");
    }
}

TEST(DownloadPathTest, FolderIsJoinedWithOneSeparator) {
    std::string resolved;
    ASSERT_TRUE(resolveDownloadPath("x.bin", "var/dl/", resolved));
    EXPECT_EQ(resolved, "var/dl/x.bin");
}

}  // namespace
}  // namespace downloadpathtest
