#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace quittest {
namespace {

// "quit" and "exit" in a script the start-up runs end the frame loop at its first check; the shutdown follows and
// the process ends with the normal status 1.
TEST(QuitTest, AQuitLineInTheServerSettingsEndsTheServer) {
    for (const char* word : {"quit", "exit"}) {
        SCOPED_TRACE(word);
        vdtest::Installation install;
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        install.write(settings, install.read(settings) + word + "\n");
        const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(30));
        ASSERT_TRUE(r.finished) << "the server did not end: " << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err.find("couldn't"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace quittest
