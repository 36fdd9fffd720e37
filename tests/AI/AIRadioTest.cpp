// The AI radio: what the scripts subscribe, how a heard message raises a bot's level and how levels fade with the
// AI's time, which bots hear a message, and the radio's life through the settings, "AI.kill" and "AI.reset"; with
// the "aiCheats" and AI "Object" commands beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/AIModuleConsole.h"
#include "AI/AIObject.h"
#include "AI/AIRadio.h"
#include "AI/BBMoveTo.h"
#include "AI/WaypointList.h"
#include "AI/AISettings.h"
#include "AI/BotFixture.h"
#include "AI/IAISettings.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/GameServer.h"
#include "support/AIWorld.h"
#include "support/BotFakes.h"
#include "support/RestoreGlobal.h"

namespace airadiotest {
namespace {

using namespace kesk;
using namespace kesk::vd::ai;

// ---- the radio alone ----

class AIRadioAloneTest : public ::testing::Test {
protected:
    // Two bot rows; RMRoger fades in 10 s at gain 0.5.
    AIRadioAloneTest() { radio.subscribeToMessage(RMRoger, 10.0f, 0.5f); }
    AIRadio radio{2};
};

TEST_F(AIRadioAloneTest, AHeardMessageRaisesTheLevelByTheGainOfWhatIsLeft) {
    EXPECT_EQ(radio.getMessageLevel(RMRoger, 0), 0.0f) << "not heard yet";
    radio.receive(RMRoger, 0, 1.0f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.5f);
    radio.receive(RMRoger, 0, 1.0f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.75f);
    radio.receive(RMRoger, 0, 0.5f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.75f + 0.25f * 0.5f * 0.5f);
    EXPECT_EQ(radio.getMessageLevel(RMRoger, 1), 0.0f) << "the other bot heard nothing";

    // Nothing is heard of a message nobody subscribed, nor beyond the rows and the table.
    radio.receive(RMNegative, 0, 1.0f);
    radio.receive(RMRoger, 2, 1.0f);
    radio.receive(RMNumberOfRadioMessages, 0, 1.0f);
    EXPECT_EQ(radio.getMessageLevel(RMNegative, 0), 0.0f);
    EXPECT_EQ(radio.getMessageLevel(RMRoger, 2), 0.0f);
    EXPECT_EQ(radio.getMessageLevel(RMNumberOfRadioMessages, 0), 0.0f);
    EXPECT_EQ(radio.getMessageLevel(1000, 0), 0.0f);
}

TEST_F(AIRadioAloneTest, LevelsFadeOnlyOnceHalfASecondHasPassedAndNeverBelowZero) {
    radio.subscribeToMessage(RMLocalGo, 1.0f, 1.0f);
    radio.receive(RMRoger, 0, 1.0f);
    radio.receive(RMLocalGo, 1, 1.0f);
    radio.update(0.49f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.5f) << "too soon";
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMLocalGo, 1), 1.0f);
    radio.update(0.5f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.5f - 0.1f * 0.5f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMLocalGo, 1), 0.5f);
    // The next step counts from the last fading, not from the time the message came.
    radio.update(0.9f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMLocalGo, 1), 0.5f);
    radio.update(1.25f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMLocalGo, 1), 0.0f) << "0.75 s at 1 a second stops at 0";
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.45f - 0.1f * 0.75f);
}

TEST_F(AIRadioAloneTest, ATimeOfZeroEmptiesEveryLevelAtTheNextUpdate) {
    radio.subscribeToMessage(RMRoger, 0.0f, 0.5f);
    EXPECT_TRUE(std::isinf(radio.getDecayRate(RMRoger)));
    radio.receive(RMRoger, 0, 1.0f);
    radio.receive(RMRoger, 1, 1.0f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 1), 0.5f);
    radio.update(0.5f);
    EXPECT_EQ(radio.getMessageLevel(RMRoger, 0), 0.0f);
    EXPECT_EQ(radio.getMessageLevel(RMRoger, 1), 0.0f);
}

TEST_F(AIRadioAloneTest, UnsubscribedLevelsDoNotFadeAndAClearedRadioStartsItsClockAgain) {
    radio.receive(RMRoger, 0, 1.0f);
    radio.update(100.0f);
    radio.clear();
    EXPECT_FALSE(radio.isSubscribed(RMRoger));
    EXPECT_EQ(radio.getMessageLevel(RMRoger, 0), 0.0f);
    // A new AI clock after the clear runs from 0 again: its first half second fades.
    radio.subscribeToMessage(RMRoger, 1.0f, 1.0f);
    radio.receive(RMRoger, 0, 1.0f);
    radio.update(0.5f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.5f);
    // A clock that went back (a new AI main object) restarts the count instead of waiting for the old time.
    radio.update(0.1f);
    radio.update(0.6f);
    EXPECT_FLOAT_EQ(radio.getMessageLevel(RMRoger, 0), 0.0f);
}

TEST(AIRadioNamesTest, ScriptWordsReadAsTheGamesMessageNumbers) {
    struct Case {
        const char* word;
        uint32_t value;
    };
    const Case cases[] = {{"RMRoger", 1},           {"RMUnitSpotted", 17},       {"RMShipSpotted", 17},
                          {"RMControlPoint1", 22},  {"RMControlPoint7", 28},     {"RMLocalHoldPosition", 44},
                          {"RMLocalGo", 49},        {"RMArtillerySupport", 59},  {"RMNumberOfRadioMessages", 60},
                          {"RMNoSuchMessage", 0},   {"44", 0},                   {"rmroger", 0}};
    for (const Case& c : cases) EXPECT_EQ(uint32_t(parseRadioMessage(c.word)), c.value) << c.word;
}

// ---- the commands ----

class AIRadioCommandsTest : public testsupport::AIModuleConsoleTest {
protected:
    // A radio that settings of another test built goes first: this module has had no bot count yet.
    void SetUp() override {
        AIRadio::destroy();
        AIModuleConsoleTest::SetUp();
    }
    static std::string askAsEndUser(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, false);
        return result;
    }
};

TEST_F(AIRadioCommandsTest, SubscriptionsTakeTheDefaultsTheTimeAndTheGainByTheirCount) {
    EXPECT_EQ(aiRadio, nullptr);
    run({{"AIRadio.subscribeToMessage RMRoger", c_unknown}, {"aiSettings.setMaxNBots 4", ""}});
    ASSERT_NE(aiRadio, nullptr);
    EXPECT_EQ(aiRadio->getRowCount(), 4u);
    struct Case {
        const char* line;
        float rate;
        float gain;
    };
    const Case cases[] = {{"AIRadio.subscribeToMessage RMRoger", 0.1f, 0.5f},
                          {"AIRadio.subscribeToMessage RMRoger 4", 0.25f, 0.5f},
                          {"AIRadio.subscribeToMessage RMRoger 4 0.8", 0.25f, 0.8f}};
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.line), "") << c.line;
        EXPECT_TRUE(aiRadio->isSubscribed(RMRoger)) << c.line;
        EXPECT_FLOAT_EQ(aiRadio->getDecayRate(RMRoger), c.rate) << c.line;
        EXPECT_FLOAT_EQ(aiRadio->getGain(RMRoger), c.gain) << c.line;
    }
    // An unknown name subscribes message 0; the count past the table changes nothing; four arguments do nothing.
    ask("AIRadio.subscribeToMessage RMNoSuchMessage 2");
    EXPECT_TRUE(aiRadio->isSubscribed(0));
    EXPECT_FLOAT_EQ(aiRadio->getDecayRate(0), 0.5f);
    ask("AIRadio.subscribeToMessage RMNumberOfRadioMessages 2");
    ask("AIRadio.subscribeToMessage RMNegative 2 0.5 7");
    EXPECT_FALSE(aiRadio->isSubscribed(RMNegative));
    for (uint32_t message = 1; message < AIRadio::c_messageCount; ++message)
        EXPECT_EQ(aiRadio->isSubscribed(message), message == RMRoger) << message;
}

TEST_F(AIRadioCommandsTest, ANewBotCountBuildsANewRadioAndKillAndResetEmptyIt) {
    run({{"aiSettings.setMaxNBots 2", ""}, {"AIRadio.subscribeToMessage RMLocalGo", ""}});
    ASSERT_NE(aiRadio, nullptr);
    ask("aiSettings.setMaxNBots 3");
    ASSERT_NE(aiRadio, nullptr);
    EXPECT_EQ(aiRadio->getRowCount(), 3u);
    EXPECT_FALSE(aiRadio->isSubscribed(RMLocalGo)) << "the new radio starts with nothing subscribed";

    for (const char* end : {"AI.kill", "AI.reset"}) {
        SCOPED_TRACE(end);
        ask("AIRadio.subscribeToMessage RMLocalGo");
        AIRadio* const kept = aiRadio;
        aiRadio->receive(RMLocalGo, 1, 1.0f);
        ASSERT_GT(aiRadio->getMessageLevel(RMLocalGo, 1), 0.0f);
        ask(end);
        EXPECT_EQ(aiRadio, kept) << "the radio stays";
        EXPECT_FALSE(aiRadio->isSubscribed(RMLocalGo));
        EXPECT_EQ(aiRadio->getMessageLevel(RMLocalGo, 1), 0.0f);
        EXPECT_EQ(ask("AIRadio.subscribeToMessage RMLocalGo"), "") << "and is still found";
        ask("AI.reset");
    }
}

// The developer codes are for an AI level outside the cooperative mode, open to end users, and on a dedicated
// server (no local player) only answer.
TEST_F(AIRadioCommandsTest, CheatCodesAreFoundOnlyOnAnAILevelOutsideCooperative) {
    const auto server = orn2::RefPtr<vd::GameServer>::adopt(new vd::GameServer());
    vdtest::RestoreGlobal<orn2::IBase*> keepGame(vd::game, static_cast<vd::IGame*>(server.get()));
    constexpr const char* c_noLocal = "Error, could not find local player.";
    struct Case {
        bool aiLevel;
        vd::GamePlayMode mode;
        const char* answer;
    };
    const Case cases[] = {{false, vd::GPM_CQ, c_unknown},
                          {true, vd::GPM_COOP, c_unknown},
                          {true, vd::GPM_CQ, c_noLocal},
                          {true, vd::GPM_CTF, c_noLocal}};
    for (const Case& c : cases) {
        server->setAiLevel(c.aiLevel);
        server->setGamePlayMode(c.mode);
        EXPECT_EQ(askAsEndUser("aiCheats.code x"), c.answer) << c.aiLevel << " " << c.mode;
        EXPECT_EQ(ask("aiCheats.code x"), c.answer) << c.aiLevel << " " << c.mode;
    }
    EXPECT_EQ(askAsEndUser("AI.init 0"), "Unauthorised method!") << "the other AI commands stay full access";
    EXPECT_EQ(aiConsole->getMain(), nullptr);
    server->setAiLevel(false);
}

TEST_F(AIRadioCommandsTest, TheActiveObjectsAISideIsReadAndSetThroughItsAIComponent) {
    testsupport::AIWorld w;
    w.kind("crate", {AIObjectPlugInType::Physical});
    w.objectTemplate("plain", "");
    orn2::world::IObject* crate = w.place("crate", {1.0f, 0.0f, 2.0f}, 2);
    orn2::world::IObject* plain = w.place("plain", {3.0f, 0.0f, 2.0f});
    ASSERT_NE(testsupport::AIWorld::ai(crate), nullptr);
    ASSERT_EQ(testsupport::AIWorld::ai(plain), nullptr);

    orn2::world::objectManager->setActiveObject(nullptr);
    EXPECT_EQ(ask("Object.aiSide"), c_unknown) << "no active object";
    orn2::world::objectManager->setActiveObject(plain);
    EXPECT_EQ(ask("Object.aiSide"), c_unknown) << "no AI component";
    orn2::world::objectManager->setActiveObject(crate);
    run({{"Object.aiSide", "2"},
         {"Object.aiSide 1", ""},
         {"Object.aiSide", "1"},
         // Sides the object keeps no records for change nothing.
         {"Object.aiSide 32", ""},
         {"Object.aiSide -1", ""},
         {"Object.aiSide", "1"}});
    EXPECT_EQ(testsupport::AIWorld::ai(crate)->getId(), 1);
    orn2::world::objectManager->setActiveObject(nullptr);
}

// ---- who hears ----

class AIRadioHearingTest : public vdtest::BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        m_settings->setMaxNBots(8);
        // The bot manager's bots size their weights by the settings' count.
        m_settings->setNBehaviours(int32_t(c_behaviours));
        ASSERT_NE(aiRadio, nullptr);
        aiRadio->subscribeToMessage(RMLocalHoldPosition, 10.0f, 1.0f);
    }
    void TearDown() override {
        AIRadio::destroy();
        BotFixture::TearDown();
    }

    // A bot of the side in a car at the place, as the bot manager adds one; its row.
    uint32_t botAt(uint32_t side, const orn2::Vec3& at) {
        vd::VDPlayer* player = seatedBot("carAI", at);
        players.push_back(player);
        EXPECT_TRUE(m_main->getBotManager()->addUnspawnedBot(player, side, nullptr, nullptr));
        return m_main->getBotManager()->getBotCount() - 1;
    }

    std::vector<vd::VDPlayer*> players;
};

TEST_F(AIRadioHearingTest, TheSpeakersTeamHearsWithinRangeOrWhereverOnABroadcast) {
    const uint32_t speaker = botAt(1, {0.0f, 0.0f, 0.0f});
    const uint32_t near = botAt(1, {0.0f, 0.0f, 69.9f});
    const uint32_t far = botAt(1, {0.0f, 0.0f, 70.5f});
    const uint32_t enemy = botAt(2, {5.0f, 0.0f, 0.0f});
    m_main->hearRadioMessage(RMLocalHoldPosition, 1, players[speaker]->getId(), {0.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, speaker), 0.0f) << "the speaker";
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, near), 1.0f);
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, far), 0.0f);
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, enemy), 0.0f) << "the other team";

    m_main->hearRadioMessage(RMLocalHoldPosition, 1, players[speaker]->getId(), {0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, far), 1.0f) << "a broadcast reaches any distance";
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, enemy), 0.0f);

    m_main->hearRadioMessage(RMLocalGo, 1, -1, {0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalGo, near), 0.0f) << "not subscribed";

    // The AI frame fades the levels with the AI's clock.
    m_main->advanceTime(0.5f);
    m_main->update();
    EXPECT_FLOAT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, near), 0.95f);
}

// From the game's radio to the bots' bids: a team-1 bot within earshot of a team-1 "hold position" stops bidding
// for its move; a team-2 bot beside it, and a team-1 bot out of earshot, go on.
TEST_F(AIRadioHearingTest, AHeldBotStopsBiddingForItsMove) {
    aiRadio->subscribeToMessage(RMLocalHoldPosition, 10.0f, 1.0f);
    const uint32_t rows[] = {botAt(1, {0.0f, 0.0f, 10.0f}), botAt(2, {0.0f, 0.0f, 12.0f}),
                             botAt(1, {0.0f, 0.0f, 200.0f})};
    auto* builder = new testsupport::FakePlanGenerator;
    BBMoveTo move(2, 0, builder, nullptr, nullptr);
    auto bid = [&](uint32_t row) {
        Bot* bot = m_main->getBotManager()->getBot(row);
        return move.updateUrge(bot, true, 1.0f);
    };
    for (uint32_t row : rows) {
        Bot* bot = m_main->getBotManager()->getBot(row);
        bot->updateVehicle(nullptr);
        bot->setWaypointList(new WPMoveTo(5.0f, 0, {orn2::Vec3(300.0f, 0.0f, 300.0f)}, -1));
        EXPECT_GT(bid(row), 0.0f) << row;
    }
    const int32_t speaker = botAt(1, {0.0f, 0.0f, 0.0f});
    m_main->hearRadioMessage(RMLocalHoldPosition, 1, players[speaker]->getId(), {0.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(aiRadio->getMessageLevel(RMLocalHoldPosition, rows[0]), 1.0f);
    EXPECT_EQ(bid(rows[0]), 0.0f) << "held";
    EXPECT_GT(bid(rows[1]), 0.0f) << "the other team";
    EXPECT_GT(bid(rows[2]), 0.0f) << "out of earshot";
}

}  // namespace
}  // namespace airadiotest
