// Bots in the sample mod's own vehicles on the running server's AI sample level: a settings script gives the
// tank, the boat and the aircraft AI templates, places them at rest on the ground (the boat on the dry floor of
// the lake, the level's water lying below it) and adds a bot in each. The aircraft is not held to its landing:
// placed at rest it is destroyed within a second of the round's start, which the vehicle parts have yet to mend.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLogFiles.h"
#include "support/ListedServerTest.h"

namespace vehiclebotstest {
namespace {

using namespace std::chrono_literals;

// An AI template of a vehicle of the type: physical, mobile on path-finding vehicle 0 (the level's one search map)
// at its top speed, a unit of the equipment type and the control plug-in of its kind with the throttle on the
// throttle input.
std::string vehicleAI(const std::string& name, const std::string& type, const std::string& control, int equipment,
                      float speed) {
    return "AITemplatePlugIn.create Physical " + name + "Physical\n"
           "AITemplatePlugIn.create Mobile " + name + "Mobile\n"
           "AITemplatePlugIn.vehicleNumber 0\n"
           "AITemplatePlugIn.maxSpeed " + std::to_string(speed) + "\n"
           "AITemplatePlugIn.create Unit " + name + "Unit\n"
           "AITemplatePlugIn.equipmentType " + std::to_string(equipment) + "\n"
           "AITemplatePlugIn.create " + control + " " + name + "Control\n"
           "AITemplatePlugIn.driveThrottleControl PIThrottle\n"
           "AITemplate.create " + name + "AI\n"
           "AITemplate.addType " + type + "\n"
           "AITemplate.addPlugIn " + name + "Physical\n"
           "AITemplate.addPlugIn " + name + "Mobile\n"
           "AITemplate.addPlugIn " + name + "Unit\n"
           "AITemplate.addPlugIn " + name + "Control\n"
           "ObjectTemplate.active " + name + "\n"
           "ObjectTemplate.aiTemplate " + name + "AI\n";
}

// The vehicle names of the log's "destroyVehicle" events, in order.
std::vector<std::string> destroyedIn(const std::string& log) {
    std::vector<std::string> names;
    const std::string head = "<vd:event name=\"destroyVehicle\"";
    const std::string name = "name=\"vehicle\">";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const size_t from = log.find(name, at);
        if (from == std::string::npos) break;
        const size_t start = from + name.size();
        names.push_back(log.substr(start, log.find('<', start) - start));
    }
    return names;
}

class VehicleBotsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
        addSettings("game.serverGameStartDelay 0\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    }
};

// "AI.addBot" with a vehicle's name seats the bot's player in it: the bot's vehicle is the tank, the boat and the
// aircraft of the sample mod once each names an AI template.
TEST_F(VehicleBotsTest, AddingABotWithAVehicleSeatsItInEachShippedVehicle) {
    install.write(c_autoexec,
                  "game.autoSpawnBots 0\n" + vehicleAI("tank", "ITGround", "ControlInfo", 1, 10.0f) +
                      vehicleAI("boat", "ITNaval", "ControlInfo", 3, 8.0f) +
                      vehicleAI("aircraft", "ITAir", "ControlInfo3d", 2, 60.0f) +
                      "Object.create tank\nObject.absolutePosition 185/36/200\nObject.name bottank\n"
                      "Object.create boat\nObject.absolutePosition 265/17.5/500\nObject.name botboat\n"
                      "Object.create aircraft\nObject.absolutePosition 225/38.8/215\nObject.name botaircraft\n"
                      "game.createAIPlayer Driver 1 KTAssault 180/40/200\n"
                      "game.createAIPlayer Skipper 1 KTAssault 260/25/500\n"
                      "game.createAIPlayer Pilot 1 KTAssault 220/40/215\n"
                      "AI.addBot Driver 1 default Basic bottank -> v_driver\n"
                      "AI.addBot Skipper 1 default Basic botboat -> v_skipper\n"
                      "AI.addBot Pilot 1 default Basic botaircraft -> v_pilot\n"
                      "AI.getBotVehicle 0 -> v_tank\n"
                      "AI.getBotVehicle 1 -> v_boat\n"
                      "AI.getBotVehicle 2 -> v_aircraft\n"
                      "echo v_driver , v_skipper , v_pilot , v_tank , v_boat , v_aircraft -> v_all\n"
                      "game.serverName v_all\n"
                      "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    EXPECT_NE(install.read(c_settings).find("game.serverName \"0,1,2,tank,boat,aircraft\"\n"), std::string::npos)
        << install.read(c_settings) << server.out();
    // Long enough for a vehicle that lands hard to be destroyed: the aircraft goes within a quarter of a second.
    std::this_thread::sleep_for(3s);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(install.root()));
    for (const std::string& destroyed : destroyedIn(log))
        EXPECT_EQ(destroyed, "aircraft") << log;
}

}  // namespace
}  // namespace vehiclebotstest
