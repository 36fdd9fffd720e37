/*
 * Checks the script that saveStats writes for a player: its text, its place under the mod's save
 * folder and the cases where it refuses. The content depends on the global game, a GameServer
 * adding a header about the round and a LocalGame going without. The fixture swaps the globals for
 * files, templates and game and works in a temporary directory; each test sets game itself before
 * saving.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Game/Game.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/PlayerFakes.h"
#include "Game/Players/VDPlayer.h"
#include "support/TempDir.h"

namespace kesk::vd {
namespace vdplayerstatstest {
namespace {

namespace fs = std::filesystem;
namespace world = orn2::world;

// A running game that is not networked.
class LocalGame final : public Game {
    VD_IMPLEMENT_REFCOUNT

public:
    orn2::IBase* queryInterface(uint32_t id) override {
        // Answers only as IBase and IGame, so saveStats finds nothing here to take a round header
        // from.
        return id == orn2::IID_IBase || id == IID_IGame ? static_cast<IGame*>(this) : nullptr;
    }
    void update(int32_t, float) override {}
    const std::string& getGameLevelPath() const override { return m_path; }

private:
    std::string m_path;
};

struct ModOwner : vdtest::FakeGameServerOwner {
    // A relative path, so it resolves against the current directory, which SetUp moves into m_dir.
    std::string getModPath() const override { return "mods/m"; }
    std::string getCurrentLevelName() const override { return "sample"; }
};

// Names only the templates the test lists by id.
class Templates final : public world::ObjectTemplateManager {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    world::IObjectTemplate* getTemplateById(uint32_t id) override {
        auto it = byId.find(id);
        // An unlisted id gives null, which is how a test plays a template that no longer exists.
        return it == byId.end() ? nullptr : it->second;
    }

    std::map<uint32_t, world::IObjectTemplate*> byId;
};

class PlayerStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        m_files = new orn2::io::FileManager();
        auto* unixFs = new orn2::io::UnixFileSystem();
        m_files->setFileSystem(unixFs);
        // The fixture gives up its own reference once the file manager has the file system.
        unixFs->release();
        m_savedFiles = orn2::io::fileManager;
        orn2::io::fileManager = m_files;
        m_savedTemplates = world::objectTemplateManager;
        world::objectTemplateManager = &m_templates;
        m_savedGame = game;
        m_templates.byId = {{4, &m_jeep}, {9, &m_rifle}};
        m_server->setOwner(&m_owner);
        // These two rules come back in the round header as campaign scores 12 and mission 3.
        m_server->setRule<&GameRules::campaignScore>(12);
        m_server->setRule<&GameRules::missionNumber>(3);
        m_local->setOwner(&m_owner);
    }
    void TearDown() override {
        // The globals go back before the file manager is released, and the current directory
        // before m_dir is destroyed, as the members outlive TearDown.
        game = m_savedGame;
        world::objectTemplateManager = m_savedTemplates;
        orn2::io::fileManager = m_savedFiles;
        m_files->release();
        fs::current_path(m_previous);
    }

    vdtest::TempDir m_dir;
    fs::path m_previous;
    orn2::io::FileManager* m_files = nullptr;
    orn2::io::IFileManager* m_savedFiles = nullptr;
    world::IObjectTemplateManager* m_savedTemplates = nullptr;
    orn2::IBase* m_savedGame = nullptr;
    Templates m_templates;
    playertest::ClassTemplate m_jeep{"jeep", 38017};
    playertest::ClassTemplate m_rifle{"rifle", 38020};
    ModOwner m_owner;
    orn2::RefPtr<GameServer> m_server = orn2::RefPtr<GameServer>::adopt(new GameServer());
    orn2::RefPtr<LocalGame> m_local = orn2::RefPtr<LocalGame>::adopt(new LocalGame());
    orn2::RefPtr<VDPlayer> m_player = orn2::RefPtr<VDPlayer>::adopt(new VDPlayer());
};

// Counters left at 0 are written too, so these nine lines appear in full whichever kind of game is
// running.
const char* const c_counterLines =
    "playerStats.setDeaths 2\n"
    "playerStats.setKills 5\n"
    "playerStats.setCaptures 0\n"
    "playerStats.setDefences 0\n"
    "playerStats.setObjectives 0\n"
    "playerStats.setObjectiveTKs 0\n"
    "playerStats.setAttacks 0\n"
    "playerStats.setTKs 0\n"
    "playerStats.setScore -3\n";

TEST_F(PlayerStatsTest, ANetworkedGameWritesTheRoundHeaderFirst) {
    game = static_cast<IGame*>(m_server.get());
    m_player->getRoundStats()[world::SCDeaths] = 2;
    m_player->getRoundStats()[world::SCKills] = 5;
    m_player->getRoundStats()[world::SCScore] = -3;
    // The name, the number and the file name become p1/3/stats.con below the mod's save folder.
    ASSERT_TRUE(m_player->saveStats("p1", 3, "stats"));
    EXPECT_EQ(m_dir.read("mods/m/save/p1/3/stats.con"),
              std::string("playerStats.setCurrentLevel sample\n"
                          "playerStats.setCampaignScores 12\n"
                          "playerStats.setMissionNr 3\n"
                          "playerStats.setVictoryType 0\n"
                          "playerStats.setWinner 0\n") +
                  c_counterLines);
}

TEST_F(PlayerStatsTest, ALocalGameWritesTheCountersAndTheTalliesOfLivingTemplates) {
    game = static_cast<IGame*>(m_local.get());
    m_player->getRoundStats()[world::SCDeaths] = 2;
    m_player->getRoundStats()[world::SCKills] = 5;
    m_player->getRoundStats()[world::SCScore] = -3;
    // Tallies are counted by template id but written by template name, so id 7 gets no line. Fired
    // bullets list jeep before rifle although 9 was counted first, and the two shots of 9 merge
    // into one line with 2.
    m_player->countVehicleDestroyed(4);
    m_player->countVehicleDestroyed(7);  // its template is gone
    m_player->countBulletFired(9);
    m_player->countBulletFired(9);
    m_player->countBulletFired(4);
    m_player->countBulletGivingDamage(9);
    ASSERT_TRUE(m_player->saveStats("p1", 3, "stats"));
    EXPECT_EQ(m_dir.read("mods/m/save/p1/3/stats.con"), std::string(c_counterLines) +
                                                             "playerStats.setVehicleDestroyed jeep 1\n"
                                                             "playerStats.setBulletsFired jeep 1\n"
                                                             "playerStats.setBulletsFired rifle 2\n"
                                                             "playerStats.setBulletsGivingDamage rifle 1\n");
}

TEST_F(PlayerStatsTest, NothingIsWrittenWithoutAGameOrOutsideTheSaveFolder) {
    game = nullptr;
    EXPECT_FALSE(m_player->saveStats("p1", 3, "stats"));
    game = static_cast<IGame*>(m_local.get());
    // A name of ".." would turn mods/m/save/../3 into mods/m/3, which is beside the save folder
    // and not in it.
    EXPECT_FALSE(m_player->saveStats("..", 3, "stats"));
    EXPECT_FALSE(m_player->saveStats("p1", 3, "../../../escape"));
    // Refusing comes before creating, so not even the save folder appears. This has to be looked
    // at before the write below, which puts something into that folder.
    EXPECT_FALSE(fs::exists(m_dir.path() / "mods/m/save"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "mods/escape.con"));
    m_dir.write("mods/m/save/p1", "a file where the folder should be");
    // With a plain file named p1 in the way, the folder p1/3 cannot be made, and the failure comes
    // back as false.
    EXPECT_FALSE(m_player->saveStats("p1", 3, "stats"));
}

}  // namespace
}  // namespace vdplayerstatstest
}  // namespace kesk::vd
