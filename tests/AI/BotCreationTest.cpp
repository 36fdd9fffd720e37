// Bots made of the game's players in a playing round of a real game server, through the AI as its scripts start
// it: the bot manager's pool and add operations, deactivation and reuse, the game's bot fill, the "AI" bot
// commands and queries, and the placements with their spawn script.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/BotPlacements.h"
#include "AI/IAISettings.h"
#include "AI/ManagedBot.h"
#include "AI/Module.h"
#include "AI/PersonalityTableSet.h"
#include "AI/WaypointList.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/Players/VDPlayer.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Player.h"
#include "support/RestoreGlobal.h"

namespace botcreationtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::vd::VDPlayer;

// A vehicle a player gets into as into a real seat: the soldier it leaves waits inside, disabled, and the
// vehicle is what the player controls; leaving hands the player back to that soldier. Named, so the console
// finds it.
class Jeep final : public playertest::LoggedObject, public kesk::orn2::world::IPlayerControlObject {
public:
    Jeep(kesk::orn2::world::IObjectTemplate* objectTemplate, const std::string& name)
        : LoggedObject(objectTemplate, name, nullptr) {
        m_cameras = {&m_camera};
        setName(name);
    }
    ~Jeep() override { setName(""); }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    kesk::orn2::world::IPlayer* getPlayer() override { return occupant; }
    kesk::orn2::world::IObject* getPlayerObject() override { return body; }
    bool isOccupied() override { return occupant != nullptr; }
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    bool enter(kesk::orn2::world::IPlayer* player, bool force) override {
        if (!player || (occupant && !force)) return false;
        occupant = player;
        body = player->getVehicle();
        if (body) body->setFlags(kesk::orn2::world::disabled, 0);
        player->setVehicle(this, 0);
        return true;
    }
    bool exit(bool keepPlayer) override {
        if (occupant && body) {
            body->setFlags(0, kesk::orn2::world::disabled);
            occupant->setVehicle(body, 0);
        }
        if (!keepPlayer) occupant = nullptr;
        body = nullptr;
        return true;
    }

    kesk::orn2::world::IPlayer* occupant = nullptr;
    kesk::orn2::world::IObject* body = nullptr;

private:
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras;
};

class BotCreationTest : public vdtest::PlayingRound {
protected:
    void SetUp() override {
        PlayingRound::SetUp();
        m_keepGame = std::make_unique<vdtest::RestoreGlobal<kesk::orn2::IBase*>>(
            kesk::vd::game, static_cast<kesk::orn2::IBase*>(static_cast<kesk::vd::IGame*>(game.get())));
        game->setMaxNrOfPlayers(32);
        m_module = new Module();
        ASSERT_TRUE(m_module->init());
        start("aiSettings.setMaxNBots 3\n");
    }
    void TearDown() override {
        // The bots and their players go first, then the seats with their AI objects while the AI exists.
        if (manager()) manager()->reset();
        jeeps.clear();
        PlayingRound::TearDown();
        m_module->shutdown();
        m_module->release();
        m_keepGame.reset();
    }

    // The AI as a level script starts it: the given settings, two named behaviours, the modifier set "Agg" and
    // an AI template for the seats.
    void start(const std::string& settings) {
        ask("AI.reset");
        runLines(settings + "aiSettings.setNBehaviours 2\naiSettings.setBehaviour 0 Idle\n"
                            "aiSettings.setBehaviour 1 Attack\naiSettings.createBehaviourModifiers Agg\nAI.init 0\n");
        aiTemplateManager->create("seatAI");
        aiTemplateManager->findTemplate("seatAI")->addPlugIn(std::make_shared<AITemplatePhysical>());
    }
    static std::string ask(const std::string& line) {
        std::string result;
        kesk::orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }
    static void runLines(const std::string& lines) {
        std::string result;
        kesk::orn2::io::mainConsole.executeString(lines, result, false, false, false, true, true);
    }
    static BotManager* manager() {
        AIMain* main = AIMain::getInstance();
        return main ? main->getBotManager() : nullptr;
    }

    // An AI player of the team, unspawned.
    VDPlayer* aiPlayer(const std::string& name, int32_t team = 1) {
        const int32_t id = game->createUnspawnedAIPlayer(name, team);
        return id < 0 ? nullptr : kesk::vd::toVDPlayer(kesk::orn2::world::playerManager->getPlayer(id));
    }
    // An AI player alive in a seat that is its own object; with `aiData` the seat carries an AI object.
    VDPlayer* seatedPlayer(const std::string& name, int32_t team = 1, bool aiData = true) {
        VDPlayer* player = aiPlayer(name, team);
        if (!player) return nullptr;
        vdtest::ArmouredSeat& seat = addSeat("vehicle");
        player->setVehicle(&seat, 0);
        player->setDefaultVehicle(&seat);
        player->setAlive(true);
        seat.occupant = player;
        if (aiData) AIMain::getInstance()->attachAIData(&seat, "seatAI");
        return player;
    }

    // An AI player alive on foot in its own soldier, which carries no AI object.
    VDPlayer* walkingPlayer(const std::string& name, int32_t team = 1) {
        VDPlayer* player = aiPlayer(name, team);
        if (!player) return nullptr;
        vdtest::ArmouredSeat& soldier = addSeat("soldier", 100.0f, true);
        player->setVehicle(&soldier, 0);
        player->setDefaultVehicle(&soldier);
        player->setAlive(true);
        return player;
    }
    // A vehicle of the template "jeep" under the name; with `aiData` it carries an AI object.
    Jeep& addJeep(const std::string& name, bool aiData = true) {
        jeeps.push_back(std::make_unique<Jeep>(&m_jeepTemplate, name));
        if (aiData) AIMain::getInstance()->attachAIData(jeeps.back().get(), "seatAI");
        return *jeeps.back();
    }

    std::unique_ptr<vdtest::RestoreGlobal<kesk::orn2::IBase*>> m_keepGame;
    Module* m_module = nullptr;
    playertest::ClassTemplate m_jeepTemplate{"jeep", kesk::orn2::world::CID_PlayerControlObjectTemplate};
    std::vector<std::unique_ptr<Jeep>> jeeps;
};

// ---- the pool and the add operations ----

// The manager builds the most bots in advance; each add takes the front one, at the record index it takes, and
// gives it the player, the side, an empty waypoint list at its object and a place in the player-id table.
TEST_F(BotCreationTest, AddsTakeThePooledBotsInOrderAtTheRecordIndex) {
    BotManager& bots = *manager();
    ASSERT_EQ(bots.getPool().size(), 3u);
    std::vector<const ManagedBot*> pooled;
    for (const auto& bot : bots.getPool()) pooled.push_back(bot.get());
    for (uint32_t i = 0; i < 3; ++i) {
        VDPlayer* player = seatedPlayer("p" + std::to_string(i), 2);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(bots.addBot(player, 2, nullptr, nullptr, nullptr));
        Bot* added = bots.getLastAddedBot();
        EXPECT_EQ(added, pooled[i]) << "pool order";
        EXPECT_EQ(added->getBotIndex(), i);
        EXPECT_EQ(bots.getBotByPlayerId(player->getId()), added);
        EXPECT_EQ(added->getSide(), 2u);
        ASSERT_NE(added->getWaypointList(), nullptr);
        EXPECT_EQ(added->getWaypointList()->getType(), WaypointList::c_empty);
    }
    EXPECT_TRUE(bots.getPool().empty());
    EXPECT_EQ(bots.getActiveBots(), (std::list<uint32_t>{0, 1, 2}));
}

// A bot added for a player that has not spawned yet (a start-up script's "AI.addBot" before the round's first
// spawn), which has no object of its own, waits for that spawn on the dead list: the group chosen for the player
// survives the action pass, and the spawn notice takes up the soldier, as it does for the fill's bots. One added
// for a living player acts at once.
TEST_F(BotCreationTest, ABotAddedForAPlayerNotYetSpawnedWaitsForItsSpawn) {
    BotManager& bots = *manager();
    VDPlayer* waiting = aiPlayer("waiting");
    ASSERT_NE(waiting, nullptr);
    ASSERT_FALSE(waiting->isAlive());
    waiting->setSpawnGroup(2);
    ASSERT_TRUE(bots.addBot(waiting, 1, nullptr, nullptr, nullptr));
    Bot* bot = bots.getLastAddedBot();
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->hasDied());
    EXPECT_EQ(bots.getDeadBots(), (std::list<uint32_t>{0}));
    EXPECT_TRUE(bots.getActiveBots().empty());
    bots.action(0.0);
    EXPECT_EQ(waiting->getSpawnGroup(), 2) << "the group it waits for";
    waiting->setAlive(true);
    kesk::orn2::world::aiMain->onBotSpawned(waiting->getId());
    EXPECT_FALSE(bot->hasDied());

    VDPlayer* living = seatedPlayer("living");
    ASSERT_TRUE(bots.addBot(living, 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(bots.getLastAddedBot()->hasDied());
    EXPECT_EQ(bots.getActiveBots().back(), 1u);
}

// A refused add changes nothing and leaves no last-added bot; the unspawned add is not bounded by the count.
TEST_F(BotCreationTest, RefusedAddsLeaveNoLastAddedBot) {
    BotManager& bots = *manager();
    VDPlayer* first = seatedPlayer("first");
    ASSERT_TRUE(bots.addBot(first, 1, nullptr, nullptr, nullptr));
    VDPlayer* bare = seatedPlayer("bare", 1, false);
    VDPlayer* fourth = seatedPlayer("fourth");
    const struct {
        const char* what;
        VDPlayer* player;
        bool fill;
    } cases[] = {
        {"a player that already has a bot", first, false},
        {"a player whose object has no AI object", bare, false},
        {"records full", fourth, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fill) {
            while (bots.getBotCount() < 3) ASSERT_TRUE(bots.addUnspawnedBot(aiPlayer("filler"), 1, nullptr, nullptr));
        }
        const uint32_t count = bots.getBotCount();
        EXPECT_FALSE(bots.addBot(c.player, 1, nullptr, nullptr, nullptr));
        EXPECT_EQ(bots.getLastAddedBot(), nullptr);
        EXPECT_EQ(bots.getBotCount(), count);
    }
    EXPECT_TRUE(bots.addUnspawnedBot(fourth, 1, nullptr, nullptr)) << "its callers check the count";
    EXPECT_EQ(bots.getBotCount(), 4u);
    EXPECT_EQ(bots.getDeadBots().back(), 3u) << "an unspawned bot waits for its player to live";
}

// Mixed adds: a pooled bot built as bot 0 that is taken after an unspawned bot is bot 1, so no two bots share an
// index and every index names its own record.
TEST_F(BotCreationTest, APooledBotTakenAfterAnUnspawnedOneTakesTheNextIndex) {
    BotManager& bots = *manager();
    ASSERT_TRUE(bots.addUnspawnedBot(aiPlayer("early"), 1, nullptr, nullptr));
    ASSERT_TRUE(bots.addBot(seatedPlayer("late"), 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(bots.getLastAddedBot()->getBotIndex(), 1u);
    for (uint32_t i = 0; i < bots.getBotCount(); ++i) EXPECT_EQ(bots.getBot(i)->getBotIndex(), i);
}

// A behaviour count set after the pool was built: the pooled bots' tables are too small for it, so an add
// builds a bot of the right size instead (the sanitizer sees any read past a table).
TEST_F(BotCreationTest, PooledBotsSizedForAnotherBehaviourCountAreNotTaken) {
    if (manager()) manager()->reset();
    ask("AI.reset");
    runLines("aiSettings.setMaxNBots 2\nAI.init 0\naiSettings.setNBehaviours 3\n");
    aiTemplateManager->create("seatAI");
    aiTemplateManager->findTemplate("seatAI")->addPlugIn(std::make_shared<AITemplatePhysical>());
    BotManager& bots = *manager();
    ASSERT_EQ(bots.getPool().size(), 2u);
    EXPECT_FALSE(bots.getPool().front()->fitsBehaviourCount());
    ASSERT_TRUE(bots.addBot(seatedPlayer("late"), 1, nullptr, nullptr, nullptr));
    // Not an address compare: the dropped pool's memory may hold the new bot.
    const auto* added = dynamic_cast<const ManagedBot*>(bots.getLastAddedBot());
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->fitsBehaviourCount());
    EXPECT_EQ(bots.getLastAddedBot()->getBotIndex(), 0u);
    EXPECT_TRUE(bots.getPool().empty()) << "the unfit bots are dropped";
    bots.getLastAddedBot()->addMoral(0.1f);
}

// While the most bots is unset nothing is built and every add refuses, the game's fill included.
TEST_F(BotCreationTest, WithoutAMostBotsNothingIsBuiltAndNothingAdded) {
    if (manager()) manager()->reset();
    start("");
    BotManager& bots = *manager();
    EXPECT_TRUE(bots.getPool().empty());
    EXPECT_FALSE(bots.addBot(seatedPlayer("p"), 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(AIMain::getInstance()->addUnspawnedBot(aiPlayer("q"), 1, nullptr, nullptr));
    game->setAiLevel(true);
    game->setRule<&kesk::vd::GameRules::autoSpawnBots>(true);
    game->updatePlayerUpkeep(c_tick);
    EXPECT_EQ(bots.getBotCount(), 0u);
    EXPECT_EQ(ask("AI.addUnspawnedBot q 1 default Agg"), "-1");
}

// Player ids past the table's 256 grow it; negative ids are not entered.
TEST_F(BotCreationTest, APlayerIdOf300GrowsThePlayerIdTable) {
    BotManager& bots = *manager();
    // The game's own players stop at 255; the table takes any player's id.
    const auto far = kesk::orn2::RefPtr<kesk::orn2::world::Player>::adopt(new kesk::orn2::world::Player());
    far->setId(300);
    ASSERT_TRUE(bots.addUnspawnedBot(far.get(), 1, nullptr, nullptr));
    EXPECT_EQ(bots.getPlayerIdTableSize(), 301u);
    EXPECT_EQ(bots.getBotByPlayerId(300), bots.getLastAddedBot());
    EXPECT_EQ(bots.getBotByPlayerId(299), nullptr);
    EXPECT_EQ(bots.getBotByPlayerId(256), nullptr);
    ASSERT_TRUE(bots.addUnspawnedBot(nullptr, 1, nullptr, nullptr));
    EXPECT_EQ(bots.getPlayerIdTableSize(), 301u);
    // The bot goes before the plain player does.
    bots.reset();
}

// ---- deactivation, release and reuse ----

TEST_F(BotCreationTest, OnlyDeadBotsAreDeactivatedAndTheyAreReusedInThatOrder) {
    BotManager& bots = *manager();
    VDPlayer* living = seatedPlayer("living");
    VDPlayer* dying = seatedPlayer("dying");
    VDPlayer* waiting = aiPlayer("waiting");
    ASSERT_TRUE(bots.addBot(living, 1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(bots.addBot(dying, 1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(bots.addUnspawnedBot(waiting, 1, nullptr, nullptr));

    EXPECT_EQ(bots.deactivateBot(living->getId()), -1) << "a living bot stays";
    EXPECT_EQ(bots.getNumberOfActiveBots(), 3u);
    EXPECT_EQ(bots.deactivateBot(waiting->getId()), 2) << "from the dead list";
    // Died after the last action pass: still on the active list.
    dying->setAlive(false);
    EXPECT_EQ(bots.deactivateBot(dying->getId()), 1);
    EXPECT_EQ(bots.deactivateBot(dying->getId()), -1) << "its id no longer names it";
    EXPECT_EQ(bots.getDeactivatedBots(), (std::list<uint32_t>{2, 1}));
    EXPECT_EQ(bots.getNumberOfActiveBots(), 1u);
    EXPECT_EQ(bots.getBotCount(), 3u);
    EXPECT_EQ(bots.getBot(1)->getPlayerRef()->getPlayer(), nullptr);
    EXPECT_TRUE(bots.getBot(1)->isDeactivated());

    VDPlayer* next = aiPlayer("next", 2);
    ASSERT_TRUE(bots.reuseDeactivatedBot(next, 2, "Renamed"));
    EXPECT_EQ(bots.getBotByPlayerId(next->getId()), bots.getBot(2)) << "deactivated first, reused first";
    EXPECT_EQ(next->getName(), "Renamed");
    EXPECT_EQ(bots.getBot(2)->getSide(), 2u);
    EXPECT_FALSE(bots.getBot(2)->isDeactivated());
    EXPECT_EQ(bots.getDeadBots().back(), 2u);
    EXPECT_TRUE(bots.reuseDeactivatedBot(aiPlayer("after"), 1, "After"));
    EXPECT_FALSE(bots.reuseDeactivatedBot(aiPlayer("none"), 1, "None")) << "none waits";
    EXPECT_EQ(bots.getBotCount(), 3u);
}

TEST_F(BotCreationTest, ReleasingTakesTheFirstDeadBotOfTheSide) {
    BotManager& bots = *manager();
    VDPlayer* blue = aiPlayer("blue", 1);
    VDPlayer* red = aiPlayer("red", 2);
    ASSERT_TRUE(bots.addUnspawnedBot(blue, 1, nullptr, nullptr));
    ASSERT_TRUE(bots.addUnspawnedBot(red, 2, nullptr, nullptr));
    EXPECT_EQ(bots.releaseDeadBotOfSide(2), 1);
    EXPECT_EQ(bots.getBotByPlayerId(red->getId()), nullptr);
    EXPECT_EQ(bots.getDeadBots(), (std::list<uint32_t>{0}));
    EXPECT_EQ(bots.releaseDeadBotOfSide(2), -1);
    EXPECT_EQ(bots.releaseDeadBotOfSide(1), 0);
}

// A reset ends the bots (and drops their players from the game) but keeps the pool.
TEST_F(BotCreationTest, AResetEndsTheBotsAndKeepsThePool) {
    BotManager& bots = *manager();
    ASSERT_TRUE(bots.addBot(seatedPlayer("kept"), 1, nullptr, nullptr, nullptr));
    VDPlayer* gone = aiPlayer("gone");
    const int32_t goneId = gone->getId();
    ASSERT_TRUE(bots.addUnspawnedBot(gone, 1, nullptr, nullptr));
    bots.deactivateBot(goneId);
    bots.reset();
    EXPECT_EQ(bots.getBotCount(), 0u);
    EXPECT_TRUE(bots.getDeactivatedBots().empty());
    EXPECT_EQ(bots.getBotByPlayerId(goneId), nullptr);
    EXPECT_EQ(bots.getPool().size(), 2u);
    EXPECT_EQ(kesk::orn2::world::playerManager->findPlayerByName("kept"), nullptr) << "its bot took it along";
}

// The game's player goes while its bot holds it: the bot lets go rather than keep a dangling player.
TEST_F(BotCreationTest, ABotLetsGoOfAPlayerTheGameDestroys) {
    BotManager& bots = *manager();
    VDPlayer* player = aiPlayer("leaving");
    const int32_t id = player->getId();
    ASSERT_TRUE(bots.addUnspawnedBot(player, 1, nullptr, nullptr));
    ASSERT_TRUE(game->destroyPlayer(player));
    EXPECT_EQ(bots.getBot(0)->getPlayerRef()->getPlayer(), nullptr);
    EXPECT_EQ(bots.getBotByPlayerId(id), nullptr);
    EXPECT_EQ(ask("AI.getAllBots"), "0 \n");
}

// ---- the game's bot fill ----

// The fill makes bot players until the records reach the most bots: every bot player is a recorded bot, with its
// side's standard personality, that sees as far as the settings say; a deactivated bot is given to the next player
// the fill makes.
TEST_F(BotCreationTest, TheGamesFillRecordsItsBotPlayersAsBots) {
    runLines("aiSettings.setStandardPersonality Agg 1\naiSettings.setStandardPersonality Agg 2\n");
    game->setAiLevel(true);
    game->setRule<&kesk::vd::GameRules::autoSpawnBots>(true);
    game->updatePlayerUpkeep(c_tick);
    BotManager& bots = *manager();
    ASSERT_EQ(bots.getBotCount(), 3u);
    ASSERT_NE(aiSettings, nullptr);
    ASSERT_GT(aiSettings->getViewDistance(), 0.0f);
    int32_t aiPlayers = 0;
    for (auto* listed : kesk::orn2::world::playerManager->getPlayers()) {
        VDPlayer* player = kesk::vd::toVDPlayer(listed);
        if (!player || !player->isAi()) continue;
        ++aiPlayers;
        Bot* bot = bots.getBotByPlayerId(player->getId());
        EXPECT_NE(bot, nullptr) << player->getName();
        if (bot) {
            EXPECT_EQ(bot->getPlayerRef()->getViewDistance(), aiSettings->getViewDistance()) << player->getName();
        }
    }
    EXPECT_EQ(aiPlayers, 3);
    EXPECT_EQ(ask("AI.getBotCount"), "3");
    game->updatePlayerUpkeep(c_tick);
    EXPECT_EQ(bots.getBotCount(), 3u) << "full";

    const int32_t id = bots.getBot(0)->getPlayerId();
    EXPECT_EQ(ask("AI.deactivateBot " + std::to_string(id)), "1");
    ASSERT_TRUE(game->destroyPlayer(kesk::orn2::world::playerManager->getPlayer(id)));
    VDPlayer* next = aiPlayer("next", 2);
    AIMain::getInstance()->addBotForPlayer(next, 2, "Next");
    EXPECT_EQ(bots.getBotCount(), 3u) << "reused, not added";
    EXPECT_EQ(bots.getBotByPlayerId(next->getId()), bots.getBot(0));
}

// The bots the game adds for its players start from their side's standard personality (their base weights) and
// standard moral admin; a side that has none gives its bots neither.
TEST_F(BotCreationTest, TheGamesBotsStartFromTheirSidesStandardSets) {
    runLines("aiSettings.setBehaviourModifier Idle 1.5\naiSettings.setBehaviourModifier Attack 2\n"
             "aiSettings.createBehaviourModifiers Calm\naiSettings.setBehaviourModifier Idle 0.5\n"
             "aiSettings.setBehaviourModifier Attack 0.25\n"
             "aiSettings.setStandardPersonality Agg 1\naiSettings.setStandardPersonality Calm 2\n"
             "aiSettings.setStandardMoralAdmin default 1\n");
    game->setAiLevel(true);
    game->setRule<&kesk::vd::GameRules::autoSpawnBots>(true);
    game->updatePlayerUpkeep(c_tick);
    BotManager& bots = *manager();
    ASSERT_EQ(bots.getBotCount(), 3u);
    const struct {
        uint32_t side;
        float idle;
        float attack;
        PersonalityTableSet* moralAdmin;
    } sides[] = {
        {1, 1.5f, 2.0f, aiConsole->getPersonalityTableSet("default")},
        {2, 0.5f, 0.25f, nullptr},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.side);
        int32_t seen = 0;
        for (uint32_t i = 0; i < bots.getBotCount(); ++i) {
            auto* bot = dynamic_cast<BotMain*>(bots.getBot(i));
            ASSERT_NE(bot, nullptr);
            if (bot->getSide() != side.side) continue;
            ++seen;
            EXPECT_EQ(bot->getBehaviourWeights()[0], side.idle);
            EXPECT_EQ(bot->getBehaviourWeights()[1], side.attack);
            EXPECT_EQ(bot->getMoralTable(), side.moralAdmin);
        }
        EXPECT_GT(seen, 0) << "the fill gives both sides bots";
    }
}

// A bot of the bigger team that dies while the server holds more players than its most is taken out of play by the
// game's death rules, through the AI, and its player goes; the next bot player the fill makes takes it over.
TEST_F(BotCreationTest, ABotTheTeamBalanceTakesOutIsGivenToTheFillsNextPlayer) {
    start("aiSettings.setMaxNBots 4\n");
    game->setAiLevel(true);
    game->setRule<&kesk::vd::GameRules::autoSpawnBots>(true);
    game->setMaxNrOfPlayers(3);
    game->updatePlayerUpkeep(c_tick);
    BotManager& bots = *manager();
    ASSERT_EQ(bots.getBotCount(), 3u);
    auto* players = kesk::orn2::world::playerManager;
    const int32_t bigger = players->countPlayersOfTeam(1) > players->countPlayersOfTeam(2) ? 1 : 2;
    ASSERT_NE(players->countPlayersOfTeam(1), players->countPlayersOfTeam(2));
    VDPlayer* dying = nullptr;
    for (uint32_t i = 0; i < bots.getBotCount() && !dying; ++i)
        if (bots.getBot(i)->getSide() == uint32_t(bigger))
            dying = kesk::vd::toVDPlayer(bots.getBot(i)->getPlayerRef()->getPlayer());
    ASSERT_NE(dying, nullptr);
    const int32_t id = dying->getId();
    const uint32_t index = bots.getBotByPlayerId(id)->getBotIndex();
    vdtest::ArmouredSeat& soldier = addSeat("soldier", 100.0f, true);
    dying->setVehicle(&soldier, 0);
    dying->setDefaultVehicle(&soldier);
    dying->setAlive(true);

    game->setMaxNrOfPlayers(2);
    ASSERT_TRUE(game->killPlayer(id));
    EXPECT_EQ(bots.getDeactivatedBots(), std::list<uint32_t>{index});
    EXPECT_EQ(bots.getBotByPlayerId(id), nullptr);
    game->update(0, 1.0f / 30.0f);
    EXPECT_EQ(players->getPlayer(id), nullptr) << "its player went at the end of the frame";

    game->setMaxNrOfPlayers(3);
    game->updatePlayerUpkeep(c_tick);
    EXPECT_EQ(bots.getBotCount(), 3u) << "taken over, not added";
    EXPECT_TRUE(bots.getDeactivatedBots().empty());
    Bot& reused = *bots.getBot(index);
    ASSERT_NE(reused.getPlayerRef()->getPlayer(), nullptr);
    EXPECT_EQ(bots.getBotByPlayerId(reused.getPlayerId()), &reused);
    EXPECT_FALSE(reused.isDeactivated());
}

// ---- the "AI" bot commands ----

TEST_F(BotCreationTest, AddingCommandsAnswerTheIndexOrMinusOne) {
    ASSERT_NE(aiPlayer("bob"), nullptr);
    ASSERT_NE(seatedPlayer("ann"), nullptr);
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.addUnspawnedBot bob 3 default Agg", "-1"},
        {"AI.addUnspawnedBot bob -1 default Agg", "-1"},
        {"AI.addUnspawnedBot nobody 1 default Agg", "-1"},
        {"AI.addUnspawnedBot bob 1 aggressive Agg", "-1"},
        {"AI.addUnspawnedBot bob 1 default Calm", "-1"},
        {"AI.addBot ann 1 default Agg noSuchObject", "-1"},
        {"AI.addUnspawnedBot bob 1 default Agg", "0"},
        {"AI.addBot ann 2 default Agg NoEquipment", "1"},
        {"AI.addBot ann 2 default Agg NoEquipment", "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
    EXPECT_EQ(ask("AI.getBotCount"), "2");
    EXPECT_EQ(ask("AI.getAllBots"), "0 bob\n1 ann\n");
    // The "default" set was made on the first use and found by the second.
    EXPECT_NE(aiConsole->getPersonalityTableSet("default"), nullptr);
    EXPECT_EQ(manager()->getBot(1)->getSide(), 2u);
}

// "AI.addBot" with a vehicle puts the player into it through the game, taking it out of another first; the bot
// then drives the vehicle. The vehicle must be an object a player can control and the player one of the game's;
// an object without an AI object is refused after the player got in, and he stays there.
TEST_F(BotCreationTest, AddingABotWithAVehiclePutsItsPlayerIn) {
    Jeep& jeep = addJeep("jeep");
    jeep.setPosition(Vec3(7.0f, 0.0f, 9.0f));
    VDPlayer* walker = walkingPlayer("walker");
    kesk::orn2::world::IObject* soldier = walker->getVehicle();
    ASSERT_EQ(ask("AI.addBot walker 1 default Agg jeep"), "0");
    EXPECT_EQ(walker->getVehicle(), static_cast<kesk::orn2::world::IObject*>(&jeep));
    EXPECT_EQ(jeep.occupant, walker);
    EXPECT_TRUE(soldier->m_flags & kesk::orn2::world::disabled) << "its soldier waits inside";
    EXPECT_EQ(ask("AI.getBotVehicle 0"), "jeep");
    EXPECT_EQ(ask("AI.getBotPosition 0"), "7/0/9") << "the bot's own object is the vehicle";
    EXPECT_EQ(ask("AI.getBotGoalPosition 0"), "7/0/9") << "its empty list stands where it sits";

    // Driving another vehicle: out of it first, then in.
    Jeep& car = addJeep("car");
    Jeep& second = addJeep("second");
    VDPlayer* driver = walkingPlayer("driver");
    ASSERT_TRUE(car.enter(driver, false));
    ASSERT_EQ(ask("AI.addBot driver 1 default Agg second"), "1");
    EXPECT_EQ(car.occupant, nullptr);
    EXPECT_EQ(driver->getVehicle(), static_cast<kesk::orn2::world::IObject*>(&second));
    EXPECT_EQ(second.body, driver->getDefaultVehicle()) << "it left the car for its soldier first";

    // A crate is no vehicle: nothing a player controls.
    playertest::LoggedObject crate(&m_jeepTemplate, "crate", nullptr);
    crate.setName("crate");
    Jeep& bare = addJeep("bare", false);
    VDPlayer* onFoot = walkingPlayer("onFoot");
    VDPlayer* stranded = walkingPlayer("stranded");
    const struct {
        const char* line;
        VDPlayer* player;
        kesk::orn2::world::IObject* controls;
    } refused[] = {
        {"AI.addBot onFoot 1 default Agg crate", onFoot, onFoot->getVehicle()},
        {"AI.addBot stranded 1 default Agg bare", stranded, &bare},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(ask(c.line), "-1") << c.line;
        EXPECT_EQ(c.player->getVehicle(), c.controls) << c.line;
    }
    crate.setName("");
    // A player not of the game's own kind is put into no vehicle.
    const auto plain = kesk::orn2::RefPtr<kesk::orn2::world::Player>::adopt(new kesk::orn2::world::Player());
    EXPECT_FALSE(manager()->addBot(plain.get(), 1, nullptr, nullptr, &addJeep("spare")));
    EXPECT_EQ(manager()->getBotCount(), 2u);
    EXPECT_EQ(manager()->getLastAddedBot(), nullptr);
}

TEST_F(BotCreationTest, KillCommandsReportTheirBot) {
    EXPECT_EQ(ask("AI.getAllBots"), "");
    ASSERT_NE(seatedPlayer("bob"), nullptr);
    ASSERT_EQ(ask("AI.addBot bob 1 default Agg NoEquipment"), "0");
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.killBotId 1", "Failed to find bot with id: 1."},
        {"AI.killBotId -1", "Failed to find bot with id: -1."},
        {"AI.killBotName Bob", "Failed to find bot with name: Bob. Check caps."},
        {"AI.killBotName bob", "Bot bob id: 0 has been killed."},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
    EXPECT_EQ(ask("AI.getBotCount"), "1") << "the bot stays";
    EXPECT_EQ(ask("AI.getBotVitals 0"), "1");
    EXPECT_EQ(ask("AI.deactivateBot " + std::to_string(manager()->getBot(0)->getPlayerId())), "1");
    EXPECT_EQ(ask("AI.killBotId 0"), "Failed to find bot with id: 0.") << "deactivated: no player";
    EXPECT_EQ(ask("AI.getNumberOfActiveBots"), "0");
    EXPECT_EQ(ask("AI.getNumberOfDeactivedBots"), "1");
    ask("AI.kill");
    EXPECT_EQ(ask("AI.reset"), "AI reseted.");
    EXPECT_EQ(ask("AI.killBotId 0"), "No active BotManager found.");
    EXPECT_EQ(ask("AI.getBotCount"), "Unknown object or method!");
}

TEST_F(BotCreationTest, DeactivatingTwiceAnswersTrueThenFalse) {
    VDPlayer* player = aiPlayer("bob");
    ASSERT_EQ(ask("AI.addUnspawnedBot bob 1 default Agg"), "0");
    const std::string line = "AI.deactivateBot " + std::to_string(player->getId());
    EXPECT_EQ(ask(line), "1");
    EXPECT_EQ(ask(line), "0");
    EXPECT_EQ(ask("AI.deactivateBot 999"), "0");
    EXPECT_EQ(ask("AI.getBotCount"), "1");
    EXPECT_EQ(ask("AI.getNumberOfDeactivedBots"), "1");
}

// The waypoint commands hand bot 0 its lists; patrols take the first `count` points, a ground patrol's and
// move's radius is at least 5.0, and the flying move is only for aircraft.
TEST_F(BotCreationTest, WaypointCommandsGiveTheBotItsLists) {
    ASSERT_NE(seatedPlayer("bob"), nullptr);
    ASSERT_EQ(ask("AI.addBot bob 1 default Agg NoEquipment"), "0");
    Bot& bot = *manager()->getBot(0);
    const struct {
        const char* line;
        int32_t type;
        float radius;
        std::vector<Vec3> points;
    } cases[] = {
        {"AI.botSetWaypoints_Patrol 0 2 2 1/0/1 5/0/5 9/0/9", WaypointList::c_patrol, 5.0f,
         {Vec3(1, 0, 1), Vec3(5, 0, 5)}},
        {"AI.botSetWaypoints_Patrol 0 8 3 1/0/1 5/0/5", WaypointList::c_patrol, 8.0f,
         {Vec3(1, 0, 1), Vec3(5, 0, 5), Vec3()}},
        {"AI.botSetWaypoints_Patrol 0 8 0 1/0/1 5/0/5", WaypointList::c_patrol, 8.0f, {}},
        {"AI.botSetWaypoints_Patrol3d 0 2 1 1/2/3 5/0/5", WaypointList::c_altitudePatrol, 2.0f, {Vec3(1, 2, 3)}},
        {"AI.botMoveTo 2 10/0/10 0", WaypointList::c_moveTo, 5.0f, {Vec3(10, 0, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ask(c.line), "");
        WaypointList* list = bot.getWaypointList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getType(), c.type);
        EXPECT_EQ(list->getMinDist(), c.radius);
        std::list<Vec3> held;
        if (auto* patrol = dynamic_cast<WPPatrol*>(list)) held = patrol->getPoints();
        if (auto* flying = dynamic_cast<WPAltitudePatrol*>(list)) held = flying->getPoints();
        if (auto* move = dynamic_cast<WPMoveTo*>(list))
            for (const auto& point : move->getPoints()) held.push_back(point.position);
        EXPECT_EQ(std::vector<Vec3>(held.begin(), held.end()), c.points);
        Vec3 goal;
        EXPECT_EQ(list->getCurrentWaypoint(goal), !c.points.empty()) << "no points, no goal";
    }
    EXPECT_EQ(ask("AI.getBotGoalPosition 0"), "10/0/10");
    WaypointList* before = bot.getWaypointList();
    EXPECT_EQ(ask("AI.botFlyTo 0 1 2 3 4/5/6"), "");
    EXPECT_EQ(bot.getWaypointList(), before) << "a ground bot flies nowhere";
    EXPECT_EQ(ask("AI.botMoveTo 2 10/0/10 1"), "") << "no bot 1";
    EXPECT_EQ(bot.getWaypointList(), before);
}

TEST_F(BotCreationTest, QueriesAnswerForTheBotOrAsForNone) {
    ASSERT_NE(seatedPlayer("bob", 2), nullptr);
    ask("aiSettings.setBehaviourModifier Attack 0.5");
    ASSERT_EQ(ask("AI.addBot bob 2 default Agg NoEquipment"), "0");
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.getBotSide 0", "2"},
        {"AI.getBotSide 1", "0"},
        {"AI.getBotVitals 0", "0"},
        {"AI.getBotVitals 1", "0"},
        {"AI.getBotVehicle 0", "NoVehicle"},
        {"AI.getBotVehicle 1", "NoBot"},
        {"AI.getBotKit 1", "KTScout"},
        {"AI.getBotPosition 1", "0/0/0"},
        {"AI.getBotGoalPosition 1", "0/0/0"},
        {"AI.getBotBehaviourList 0", "0 Idle\n1 Attack\n"},
        {"AI.getBotBehaviourList -1", "NoBot"},
        // Behaviour 1 of bot 0, which has no behaviour there; bot 1 does not exist.
        {"AI.getBehaviourInfo 1 0", "0 0.5\n"},
        {"AI.getBehaviourInfo 2 0", "0 0\n"},
        {"AI.getBehaviourInfo 0 1", "NoBot"},
        {"AI.getActiveBehaviour 0", "0"},
        {"AI.getStrategyHeat 0 1", "0/0"},
        {"AI.listSAIStrategies 1", "0"},
        {"AI.getActiveStrategy 1", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
}

// ---- placements ----

class BotPlacementsTest : public BotCreationTest {
protected:
    // The placements live for the whole run: each case starts and ends with none.
    void SetUp() override {
        BotCreationTest::SetUp();
        useUp();
    }
    void TearDown() override {
        useUp();
        BotCreationTest::TearDown();
    }
    static void useUp() {
        for (int32_t side : {1, 2})
            while (!botPlacements.getPlacements(side)->empty()) botPlacements.spawnBot(side);
    }
    static std::vector<std::string> names(int32_t side) {
        std::vector<std::string> out;
        for (const BotPlacement& placement : *botPlacements.getPlacements(side)) out.push_back(placement.name);
        return out;
    }
};

// Placements are used first in, first out, one a spawn whatever the script does; a spawn whose script adds
// nobody (here: there is no script) answers false and renames nobody; sides other than 1 and 2 have none. (The
// script's arguments are checked against the real server, whose mod holds the script.)
TEST_F(BotPlacementsTest, EachSpawnUsesUpTheSidesOldestPlacement) {
    ASSERT_NE(aiPlayer("bob"), nullptr);
    ASSERT_EQ(ask("AI.addUnspawnedBot bob 1 default Agg"), "0");
    for (const char* name : {"first", "second"})
        EXPECT_EQ(ask(std::string("AI.addPlacement ") + name + " 1/2/3 0/0/0 a 1 b"), "1");
    EXPECT_EQ(ask("AI.addPlacement other 1/2/3 0/0/0 a 3 b"), "0");
    EXPECT_EQ(ask("AI.addPlacement P1 10.5/0/-3 0/90/0 A4 2 A7"), "1");
    EXPECT_EQ(names(2), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(ask("AI.spawnBot 2"), "0");
    EXPECT_EQ(ask("AI.spawnBot 3"), "0");
    EXPECT_EQ(names(1), (std::vector<std::string>{"first", "second"})) << "side 2 takes nothing of side 1";
    EXPECT_EQ(ask("AI.spawnBot 1"), "0");
    EXPECT_EQ(names(1), (std::vector<std::string>{"second"}));
    EXPECT_EQ(manager()->getBot(0)->getName(), "bob") << "the bot added before is not renamed";
    EXPECT_EQ(ask("AI.spawnBot 1"), "0");
    EXPECT_TRUE(names(1).empty());
    // Placements outlive the AI.
    EXPECT_EQ(ask("AI.addPlacement kept 1/2/3 0/0/0 a 2 b"), "1");
    ask("AI.kill");
    ask("AI.reset");
    EXPECT_EQ(names(2), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(ask("AI.spawnBot 2"), "0") << "without a bot manager nobody is added";
    EXPECT_TRUE(names(2).empty());
}

// Each added bot gives the path finding one more search resource, up to seven bots; from eight on, one for two.
TEST_F(BotCreationTest, AddedBotsSetTheSearchResourcesToTheirCount) {
    start("aiSettings.setMaxNBots 10\n");
    const struct {
        int bots;
        const char* resources;
    } steps[] = {{1, "1"}, {7, "7"}, {8, "4"}, {9, "4"}, {10, "5"}};
    int added = 0;
    for (const auto& step : steps) {
        for (; added < step.bots; ++added) {
            const std::string name = "bot" + std::to_string(added);
            ASSERT_NE(seatedPlayer(name), nullptr);
            ASSERT_EQ(ask("AI.addBot " + name + " 1 default Agg NoEquipment"), std::to_string(added));
        }
        EXPECT_EQ(ask("AI.numAStarResources"), step.resources) << step.bots << " bots";
    }
    ASSERT_NE(aiPlayer("late"), nullptr);
    EXPECT_EQ(ask("AI.addBot late 1 default Agg NoEquipment"), "-1");
    EXPECT_EQ(ask("AI.numAStarResources"), "5") << "a refused add changes nothing";
}


}  // namespace
}  // namespace botcreationtest
