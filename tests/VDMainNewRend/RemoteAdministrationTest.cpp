/*
 * Checks how RemoteAdministration accepts a login, runs the remote console server and writes its
 * switches as script lines. Each test builds its own object, so no state passes between cases.
 * Logins go through both storeLogin, which only records them, and start, which brings up a server
 * on loopback. The settings tests set the switches first, then read them back as text through
 * appendSettingsLines.
 */
#include <gtest/gtest.h>

#include <string>

#include "VDMainNewRend/RemoteAdministration.h"
#include "VDMainNewRend/RemoteConsoleServer.h"

namespace kesk::vd::testing {
namespace remoteadministrationtest {
namespace {

struct LoginCase {
    const char* name;
    std::string user;
    std::string password;
    // The expected result of storeLogin and of start alike, since both must apply the same limits.
    bool stored;
};

class RemoteLoginTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(RemoteLoginTest, StoresOnlyACompleteLogin) {
    RemoteAdministration admin;
    // A valid login has to be in place first, so that a refused one can be seen to leave it
    // untouched.
    ASSERT_TRUE(admin.storeLogin("first", "pw", 4711));
    EXPECT_EQ(admin.storeLogin(GetParam().user, GetParam().password, 4712), GetParam().stored);
    EXPECT_TRUE(admin.isConsoleSwitchedOn());
    // With a 33-byte password the user stays "first" and the port 4711; with 32 bytes they become
    // "bob" and 4712.
    EXPECT_EQ(admin.getUser(), GetParam().stored ? GetParam().user : "first");
    EXPECT_EQ(admin.getPort(), GetParam().stored ? 4712 : 4711);
    // Refused the same way when started directly: nothing runs.
    EXPECT_EQ(admin.start("127.0.0.1", GetParam().user, GetParam().password, 0), GetParam().stored);
    EXPECT_EQ(admin.isConsoleRunning(), GetParam().stored);
    EXPECT_EQ(admin.getServer() != nullptr, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Logins, RemoteLoginTest,
                         ::testing::Values(LoginCase{"Complete", "bob", "secret", true},
                                           LoginCase{"NoUser", "", "secret", false},
                                           LoginCase{"NoPassword", "bob", "", false},
                                           // The login reads 32 bytes of each field: a longer one never matches.
                                           LoginCase{"LongestPassword", "bob", std::string(32, 'p'), true},
                                           LoginCase{"PasswordTooLong", "bob", std::string(33, 'p'), false},
                                           LoginCase{"UserTooLong", std::string(33, 'u'), "secret", false}),
                         [](const auto& item) { return std::string(item.param.name); });

TEST(RemoteAdministrationTest, RunningServerOffersTheFourServicesAndStops) {
    RemoteAdministration admin;
    // Port 0 lets the system choose a free port, so the test cannot collide with one in use.
    ASSERT_TRUE(admin.start("127.0.0.1", "bob", "secret", 0));
    ASSERT_NE(admin.getServer(), nullptr);
    EXPECT_TRUE(admin.getServer()->isListening());
    for (const char* service : {"ConsoleRun", "ConsoleMessage", "ConsoleInfo"})
        EXPECT_NE(admin.getServer()->findService(service), nullptr) << service;
    // The loop looks up three services by name; the count accounts for the fourth.
    EXPECT_EQ(admin.getServer()->getServices().size(), 4u);
    EXPECT_TRUE(admin.stop());
    EXPECT_FALSE(admin.isConsoleRunning());
    EXPECT_EQ(admin.getServer(), nullptr);
    admin.update();  // nothing left to serve
}

struct LinesCase {
    const char* name;
    bool admin;
    std::string adminPassword;
    bool console;
    std::string expected;
    // False when a value cannot be written as a script line; the text is then not compared, so
    // `expected` is unused.
    bool carried;
};

class RemoteSettingsLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(RemoteSettingsLinesTest, WritesTheSwitchesThatAreOn) {
    RemoteAdministration admin;
    admin.setRemoteAdmin(GetParam().admin, GetParam().adminPassword);
    if (GetParam().console) {
        ASSERT_TRUE(admin.storeLogin("bob", "my secret", 4711));
    }
    std::string text;
    EXPECT_EQ(admin.appendSettingsLines(text), GetParam().carried);
    if (GetParam().carried) {
        EXPECT_EQ(text, GetParam().expected);
    }

    // After clearing, even the case with the quote succeeds with empty text, because a switch that
    // is off writes no line.
    admin.clearSwitches();
    std::string cleared;
    EXPECT_TRUE(admin.appendSettingsLines(cleared));
    EXPECT_EQ(cleared, "");
}

// Values containing a space are wrapped in quotes, so "p w" stays one argument, while a quote
// inside the password makes the whole call report false. "None" sets a password with the switch
// off and expects no line.
INSTANTIATE_TEST_SUITE_P(
    Switches, RemoteSettingsLinesTest,
    ::testing::Values(LinesCase{"None", false, "pw", false, "", true},
                      LinesCase{"AdminOnly", true, "pw", false, "admin.enableRemoteAdmin pw\n", true},
                      LinesCase{"ConsoleOnly", false, "", true, "admin.enableRemoteConsole bob \"my secret\" 4711\n",
                                true},
                      LinesCase{"Both", true, "p w", true,
                                "admin.enableRemoteAdmin \"p w\"\nadmin.enableRemoteConsole bob \"my secret\" 4711\n",
                                true},
                      LinesCase{"QuoteInAdminPassword", true, "p\"w", true, "", false}),
    [](const auto& item) { return std::string(item.param.name); });

}  // namespace
}  // namespace remoteadministrationtest
}  // namespace kesk::vd::testing
