/*
 * Drives the player commands through the main console and checks that they act on the active
 * player, provided it is a VDPlayer. The fixture puts its own player manager into the global one's
 * place, and a test decides who can answer by adding players to it.
 */
#include "Game/Players/VDPlayerCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Player.h"
#include "Engine/World/PlayerManager.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {
namespace vdplayercommandstest {
namespace {

namespace world = orn2::world;

class VDPlayerCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The console outlives a single test, so the static has the first test register the
        // commands and later ones reuse them.
        static const bool registered = registerVDPlayerCommands();
        (void)registered;
        m_saved = world::playerManager;
        world::playerManager = m_manager;
    }
    void TearDown() override {
        for (world::IPlayer* p : {static_cast<world::IPlayer*>(m_player.get()),
                                  static_cast<world::IPlayer*>(m_engine.get())})
            m_manager->removePlayer(p);
        // The global is put back before the fixture's manager is released, so it is not left
        // pointing at a freed one.
        world::playerManager = m_saved;
        m_manager->release();
    }
    std::string line(const std::string& text) {
        std::string result;
        orn2::io::mainConsole.interpretLine(text, result, orn2::c_fullAccess);
        return result;
    }

    world::PlayerManager* m_manager = new world::PlayerManager();
    world::IPlayerManager* m_saved = nullptr;
    orn2::RefPtr<VDPlayer> m_player = orn2::RefPtr<VDPlayer>::adopt(new VDPlayer());
    orn2::RefPtr<world::Player> m_engine = orn2::RefPtr<world::Player>::adopt(new world::Player());
};

TEST_F(VDPlayerCommandsTest, OnlyTheActiveGamePlayerAnswers) {
    EXPECT_EQ(line("player.team"), "Unknown object or method!") << "no active player";
    m_engine->setId(1);
    m_manager->addPlayer(m_engine.get());
    EXPECT_EQ(line("player.team"), "Unknown object or method!") << "the engine's player has no team";
    m_player->setId(2);
    m_manager->addPlayer(m_player.get());
    // The object name is matched without regard to case, and -1 is the team before one is set.
    EXPECT_EQ(line("Player.team"), "-1");
}

TEST_F(VDPlayerCommandsTest, CommandsReadAndWriteTheActivePlayer) {
    m_player->setId(2);
    m_manager->addPlayer(m_player.get());
    // The steps share one player, so their order counts: spawn group 3 survives setting team 1
    // again but falls to 0 on the change to team 2.
    const struct {
        const char* line;
        const char* answer;  // null: a setter, whose answer is not looked at
    } steps[] = {
        {"player.team 1", nullptr},      {"player.spawnGroup 3", nullptr}, {"player.team 1", nullptr},
        {"player.spawnGroup", "3"},      {"player.team 2", nullptr},      {"player.team", "2"},
        {"player.spawnGroup", "0"},      {"player.isAlive", "0"},         {"player.isAlive 1", nullptr},
        {"player.isAlive", "1"},         {"player.kit 4", nullptr},       {"player.kit", "4"},
        {"player.vehicleHp", "-1"},      {"player.vehicleHp 20", nullptr}, {"player.debugStats", ""},
    };
    for (const auto& step : steps) {
        const std::string answer = line(step.line);
        if (step.answer) {
            EXPECT_EQ(answer, step.answer) << step.line;
        }
    }
    // Asks the player directly, which shows that the setters reached it and not just some state of
    // the console.
    EXPECT_EQ(m_player->getTeam(), 2);
    EXPECT_TRUE(m_player->isAlive());
    EXPECT_EQ(m_player->getKit(), 4);
}

}  // namespace
}  // namespace vdplayercommandstest
}  // namespace kesk::vd
