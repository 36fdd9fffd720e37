// Portals, sectors and areas as the sample mod's AI level and a server autoexec script meet them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace portalse2etest {
namespace {

using namespace std::chrono_literals;

// The AI level's own scripts place a room whose mesh has a doorway (a sector there) and an area of three points;
// the level loads with both and runs its frames until the autoexec, which sets and reads back the portal
// properties and the area's radius, then quits. Its answers go into a setting that the server writes back.
TEST(PortalsTest, TheAILevelLoadsWithItsRoomAndAreaAndTheAutoexecReadsThePortalProperties) {
    vdtest::Installation install;
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "Portal.debugLevel -> v_debugBefore\n"
                  "Portal.showStats -> v_statsBefore\n"
                  "Portal.debugLevel 3\n"
                  "Portal.showStats 1\n"
                  "Portal.debugLevel -> v_debug\n"
                  "Portal.showStats -> v_stats\n"
                  "game.isAiLevel -> v_ai\n"
                  "ObjectTemplate.active room_area\n"
                  "ObjectTemplate.triggerRadius -> v_radius\n"
                  "echo v_debugBefore , v_statsBefore , v_debug , v_stats , v_ai , v_radius -> v_all\n"
                  "game.serverPassword v_all\n"
                  "game.saveServerSettings\n"
                  "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 60s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read("mods/vd2740/settings/serversettings.con");
    EXPECT_NE(saved.find("game.serverPassword \"0,0,3,1,1,5\"\n"), std::string::npos) << saved << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("LeakSanitizer"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace portalse2etest
