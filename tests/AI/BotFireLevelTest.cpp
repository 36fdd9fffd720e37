// Two bots of the two teams with the sample assault kit on the hosted AI sample level, one standing 40 ahead of the
// other, 2 up: the fire plan of the one who sees the other raises his view to his enemy's elevation, or above it
// for the round's drop, and presses the trigger there within 3 s. A soldier's view rises on a positive mouse-look Y;
// were the mouse law's vertical sign the other way, his view would fall while the plan asks it to rise, and his
// shot would go low. Set 70 ahead and just beside his view, beyond his fire plan's precision, he turns onto him and
// presses within 5 s: the last degree of the turn reaches his soldier through the packed input.
//
// Set 40 apart where neither sees the other (side by side, or back to back), the two look round, for nothing else
// bids: within 20 s one of them has the other in sight. A bot left to idle never turns, and never sees him.
//
// Set 30 apart face to face, each in the other's sight, both bots' active behaviour is the fire behaviour within
// 10 s, as the console's "AI.getActiveBehaviour" answers a full-access script. Left to fight on there for up to
// 120 s of game time, with a client joined to watch, one kills the other with his rifle: the event log gives the
// killer's player the kill of the other's and, after it, the dead one's player his death by a kill; the watcher
// hears the kill; nothing is reported at the error level. The bases' jeeps and tanks are off for it: left the ten
// seconds the watcher takes to join, the two ran for their bases' tanks and fought no more on foot. Both held
// whole there, the first fires runs of the rounds each of his fire modes draws, 2 to 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/BBPFireInfantery.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotBehaviour.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IArmor.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/LogCapture.h"
#include "support/SpawnRequests.h"

namespace botfireleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr float c_tick = 1.0f / 30.0f;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using vdtest::killsOf;

kesk::vd::VDPlayer* playerOf(Bot* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    return ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
}

kesk::orn2::world::IObject* soldierOf(Bot* bot) {
    kesk::vd::VDPlayer* player = playerOf(bot);
    return player && player->getVehicle() ? kesk::orn2::world::getRootObject(player->getVehicle()) : nullptr;
}

bool aliveBot(BotManager& bots, uint32_t i) {
    kesk::vd::VDPlayer* player = bots.getBotCount() > i ? playerOf(bots.getBot(i)) : nullptr;
    return player && player->isAlive();
}

void step(kesk::vd::GameServer& game) {
    game.update(1, c_tick);
    kesk::orn2::world::objectManager->frameUpdateObjects(c_tick);
}

// Runs the game until the level's first two bots live; their bot manager, null when they never did.
BotManager* untilBothLive(kesk::vd::GameServer& game) {
    BotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr;
    if (!bots) return nullptr;
    for (int t = 0; t < 1800 && !(aliveBot(*bots, 0) && aliveBot(*bots, 1)); ++t) step(game);
    return aliveBot(*bots, 0) && aliveBot(*bots, 1) ? bots : nullptr;
}

// The level's first two bots once both live: the first the shooter, the second his enemy.
struct Duel {
    BotManager* bots = nullptr;
    Bot* shooter = nullptr;
    kesk::orn2::world::IObject* soldier = nullptr;
    kesk::orn2::world::IObject* enemy = nullptr;
};

bool bothSpawned(kesk::vd::GameServer& game, Duel& duel) {
    duel.bots = untilBothLive(game);
    duel.shooter = duel.bots ? duel.bots->getBot(0) : nullptr;
    duel.soldier = soldierOf(duel.shooter);
    duel.enemy = duel.bots ? soldierOf(duel.bots->getBot(1)) : nullptr;
    if (duel.soldier && duel.enemy && duel.shooter->getPlayerRef()) return true;
    std::cerr << "the two bots did not spawn\n";
    return false;
}

bool raisesHisViewAndFires(kesk::vd::GameServer& game) {
    Duel duel;
    if (!bothSpawned(game, duel)) return false;
    auto [bots, shooter, a, b] = duel;
    const Vec3 at = kesk::orn2::world::worldPositionOf(a);
    b->setPosition(Vec3(at.x, at.y + 2.0f, at.z + 40.0f));
    int firedAt = -1;
    // How far the shooter's view is below his enemy's elevation when he presses, as a difference of their sines.
    float gapAtPress = 0.0f;
    for (int s = 0; s < 90 && firedAt < 0 && aliveBot(*bots, 1); ++s) {
        step(game);
        const Vec3 p = kesk::orn2::world::worldPositionOf(a);
        const Vec3 q = kesk::orn2::world::worldPositionOf(b);
        Vec3 toEnemy(q.x - p.x, q.y - p.y, q.z - p.z);
        toEnemy.normalize();
        const Vec3 forward = shooter->getPlayerRef()->getViewMatrix().row(2);
        if (shooter->getPlayerInput()->m_values[kesk::orn2::io::c_PIFire] != 0.0f) {
            firedAt = s;
            gapAtPress = toEnemy.y - forward.y;
        }
    }
    bool held = true;
    // Only a view below him is wrong: his rounds drop, so his view rightly rises above the straight line to him.
    if (firedAt >= 0 && gapAtPress > 0.015f) {
        std::cerr << "the shooter pressed with his view " << gapAtPress << " below his enemy's elevation\n";
        held = false;
    }
    if (firedAt < 0) {
        std::cerr << "the shooter never pressed his trigger\n";
        held = false;
    }
    return held;
}

constexpr const char* c_script =
    "game.autoSpawnBots 0\nAI.saiEnable 0\n"
    "game.setKit 1 KTAssault sample_assault\ngame.setKit 2 KTAssault sample_assault\n"
    "game.createUnspawnedAIPlayer red 1\nPlayer.spawnGroup 1\nPlayer.kit 1\nAI.addUnspawnedBot red 1 default Basic\n"
    "game.createUnspawnedAIPlayer blue 2\nPlayer.spawnGroup 2\nPlayer.kit 1\nAI.addUnspawnedBot blue 2 default Basic\n";

TEST(BotFireLevelTest, ABotRaisesHisViewToAnEnemyAheadAndPressesHisTrigger) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&raisesHisViewAndFires, c_script), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

// Blue is set 70 ahead of red but 1.1 degrees to the right of red's view, about 1.3 off his line of fire, beyond the
// precision a soldier's fire plan asks of a shot at a soldier. The mouse law's small turn for the last degree must
// survive the packed input, whose smallest rightward step is 0.0117 (leftward 0.0039): were the view's gains so low
// that the law's value for such an error lies below it, his view would stand still beside his enemy and he would
// never press.
bool turnsOntoAnEnemyJustBesideHisViewAndFires(kesk::vd::GameServer& game) {
    Duel duel;
    if (!bothSpawned(game, duel)) return false;
    auto [bots, shooter, a, b] = duel;
    const kesk::orn2::Mat4& view = shooter->getPlayerRef()->getViewMatrix();
    Vec3 ahead = view.row(2);
    ahead.y = 0.0f;
    ahead.normalize();
    Vec3 right = view.row(0);
    right.y = 0.0f;
    right.normalize();
    const float off = 1.1f / 57.29578f;
    const Vec3 at = kesk::orn2::world::worldPositionOf(a);
    const Vec3 along = kesk::orn2::add(kesk::orn2::scale(ahead, std::cos(off)), kesk::orn2::scale(right, std::sin(off)));
    const Vec3 there = kesk::orn2::add(at, kesk::orn2::scale(along, 70.0f));
    b->setPosition(Vec3(there.x, there.y + 2.0f, there.z));
    for (int s = 0; s < 150 && aliveBot(*bots, 1); ++s) {
        step(game);
        if (shooter->getPlayerInput()->m_values[kesk::orn2::io::c_PIFire] == 0.0f) continue;
        const Vec3 p = kesk::orn2::world::worldPositionOf(a);
        const Vec3 q = kesk::orn2::world::worldPositionOf(b);
        Vec3 toEnemy(q.x - p.x, 0.0f, q.z - p.z);
        toEnemy.normalize();
        Vec3 forward = shooter->getPlayerRef()->getViewMatrix().row(2);
        forward.y = 0.0f;
        forward.normalize();
        const float degrees = std::acos(std::clamp(kesk::orn2::dot(toEnemy, forward), -1.0f, 1.0f)) * 57.29578f;
        std::cerr << "the shooter pressed after " << s * c_tick << " s, his view " << degrees
                  << " degrees beside his enemy\n";
        // Closer than he stood at the start (1.1): he turned onto him. How far within his plan's precision he is when
        // he presses depends on which steps his plan's statements were made in, which the AI's wall-clock budget sets.
        return degrees < 1.0f;
    }
    std::cerr << "the shooter never pressed his trigger within 5 s\n";
    return false;
}

TEST(BotFireLevelTest, ABotTurnsHisViewOntoAnEnemyJustBesideItAndPressesHisTrigger) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&turnsOntoAnEnemyJustBesideHisViewAndFires, c_script),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// Whether the bot has the other bot's soldier in sight now.
bool sees(Bot& bot, kesk::orn2::world::IObject& other) {
    AIObject* object = aiObjectOf(&other);
    const MemoryEntry* entry = object ? bot.getMemoryEntry(object->getInformationHandle(bot.getSide())) : nullptr;
    return entry && !entry->lost;
}

// Blue is set 40 from red, along red's right hand or behind him; behind, he turns his back on red too.
template <bool behind>
bool oneLooksRoundAndSeesTheOther(kesk::vd::GameServer& game) {
    BotManager* bots = untilBothLive(game);
    kesk::orn2::world::IObject* red = bots ? soldierOf(bots->getBot(0)) : nullptr;
    kesk::orn2::world::IObject* blue = bots ? soldierOf(bots->getBot(1)) : nullptr;
    if (!red || !blue) {
        std::cerr << "the two bots did not spawn\n";
        return false;
    }
    const kesk::orn2::Mat4 redAt = red->getTransform();
    kesk::orn2::Mat4 blueAt = redAt;
    if (behind) blueAt.rotateAboutOwnY(180.0f);
    const Vec3 offset = kesk::orn2::scale(behind ? redAt.row(2) : redAt.row(0), behind ? -40.0f : 40.0f);
    blueAt.setRow(3, kesk::orn2::add(kesk::orn2::add(redAt.row(3), offset), Vec3(0.0f, 2.0f, 0.0f)));
    blue->setTransform(blueAt);
    Bot& r = *bots->getBot(0);
    Bot& b = *bots->getBot(1);
    // Each one's view as he stands there, and how far it has come round since, as its cosine.
    const Vec3 redLooked = r.getPlayerRef()->getViewMatrix().row(2);
    const Vec3 blueLooked = b.getPlayerRef()->getViewMatrix().row(2);
    const auto turned = [](Bot& bot, const Vec3& looked) {
        return kesk::orn2::dot(bot.getPlayerRef()->getViewMatrix().row(2), looked);
    };
    for (int s = 0; s < 600; ++s) {
        step(game);
        const bool redSees = sees(r, *blue);
        if (!redSees && !sees(b, *red)) continue;
        const float cosine = redSees ? turned(r, redLooked) : turned(b, blueLooked);
        std::cerr << (redSees ? "red" : "blue") << " saw the other after " << s * c_tick << " s, his view "
                  << std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.29578f << " degrees round\n";
        // Where he stood looking he could not have seen him.
        return cosine < 0.866f;
    }
    std::cerr << "neither looked round and saw the other within 20 s\n";
    return false;
}

TEST(BotFireLevelTest, OfTwoBotsThatCannotSeeEachOtherOneLooksRoundAndSeesTheOther) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&oneLooksRoundAndSeesTheOther<false>, c_script),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered)
        << "side by side";
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&oneLooksRoundAndSeesTheOther<true>, c_script),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered)
        << "back to back";
}

std::string ask(const std::string& line) {
    std::string result;
    kesk::orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
    return result;
}

// Blue turned about to face red and set 30 ahead of him, 1 higher above the ground there than red stands above his:
// he drops onto it. Set 2 above red's height, he could fall 6 where the ground falls away, and the fall may kill him.
void setFaceToFace30Apart(kesk::orn2::world::IObject& red, kesk::orn2::world::IObject& blue) {
    const kesk::orn2::Mat4 redAt = red.getTransform();
    kesk::orn2::Mat4 blueAt = redAt;
    blueAt.rotateAboutOwnY(180.0f);
    const Vec3 at = redAt.row(3);
    Vec3 there = kesk::orn2::add(at, kesk::orn2::scale(redAt.row(2), 30.0f));
    there.y = vdEnvironment->getHeight(there.x, there.z) + (at.y - vdEnvironment->getHeight(at.x, at.z)) + 1.0f;
    blueAt.setRow(3, there);
    blue.setTransform(blueAt);
}

bool bothTakeUpTheFireFaceToFace(kesk::vd::GameServer& game) {
    Duel duel;
    if (!bothSpawned(game, duel)) return false;
    auto [bots, shooter, a, b] = duel;
    const int32_t fire = botBehaviourManager ? botBehaviourManager->getBehaviourId("Fire") : -1;
    if (fire < 0) {
        std::cerr << "the level has no fire behaviour\n";
        return false;
    }
    setFaceToFace30Apart(*a, *b);
    const std::string answer = std::to_string(fire);
    bool fought[2] = {false, false};
    for (int s = 0; s < 300 && !(fought[0] && fought[1]); ++s) {
        step(game);
        for (int i = 0; i < 2; ++i)
            if (!fought[i] && ask("AI.getActiveBehaviour " + std::to_string(i)) == answer) {
                fought[i] = true;
                std::cerr << (i == 0 ? "red" : "blue") << " took up the fire after " << s * c_tick << " s\n";
            }
    }
    if (!fought[0] || !fought[1]) std::cerr << "not both took up the fire within 10 s\n";
    return fought[0] && fought[1];
}

TEST(BotFireLevelTest, TwoBotsFaceToFace30ApartBothTakeUpTheFireWithin10s) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&bothTakeUpTheFireFaceToFace, c_script),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// The place in the log of its first score event from `from` on of the kind for the player; -1 for none.
int loggedScoreAt(const std::vector<vdtest::LoggedEvent>& events, const char* kind, const std::string& player,
                  size_t from) {
    for (size_t i = from; i < events.size(); ++i)
        if (events[i].name == "scoreEvent" && events[i].param("score_type") == kind &&
            events[i].param("player_id") == player)
            return int(i);
    return -1;
}

// How long the two are left to fight, in ticks of game time: 120 s.
constexpr int c_fightTicks = 120 * 30;

bool oneKillsTheOtherFaceToFace(kesk::vd::GameServer& game) {
    Duel duel;
    if (!bothSpawned(game, duel)) return false;
    vdtest::LogCapture errors({kesk::orn2::c_DTError});
    vdtest::GameTestClient client;
    int ticks = 0;
    Events heard;
    if (!hostedaisamplelevel::joinWatcher(
            game, client, c_tick, ticks, [](vdtest::GameTestClient::JoinRequest&) {}, heard))
        return false;
    // Their soldiers once more, as they may have spawned again meanwhile.
    if (!bothSpawned(game, duel)) return false;
    BotManager& bots = *duel.bots;
    setFaceToFace30Apart(*duel.soldier, *duel.enemy);
    const int start = ticks;
    client.runUntil(
        [&] {
            client.takeEvents(heard);
            return !aliveBot(bots, 0) || !aliveBot(bots, 1) || ticks - start > c_fightTicks;
        },
        std::chrono::minutes(4));
    const float fought = float(ticks - start) * c_tick;
    std::ostringstream failures;
    const std::string players[2] = {std::to_string(bots.getBot(0)->getPlayerId()),
                                    std::to_string(bots.getBot(1)->getPlayerId())};
    if (aliveBot(bots, 0) && aliveBot(bots, 1)) {
        failures << "neither bot died in " << fought << " s of game time\n";
    } else {
        std::cerr << (aliveBot(bots, 0) ? "blue" : aliveBot(bots, 1) ? "red" : "each") << " died after " << fought
                  << " s of game time\n";
        const std::vector<vdtest::LoggedEvent> events =
            vdtest::eventsOf(vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path())));
        // The first kill is the one that ended the fight. The dead one's last round may still be in flight and kill
        // the other after him: that kill is his.
        std::string killer, victim;
        for (size_t i = 0; i < events.size(); ++i) {
            const vdtest::LoggedEvent& event = events[i];
            if (event.name != "scoreEvent" || event.param("score_type") != "Kill") continue;
            const std::string by = event.param("player_id"), of = event.param("victim_id");
            const bool between = (by == players[0] && of == players[1]) || (by == players[1] && of == players[0]);
            if (!between || event.param("weapon") != "sample_rifle")
                failures << "the event log has a kill of " << of << " by " << by << " with the weapon \""
                         << event.param("weapon") << "\"\n";
            if (killer.empty() && between) killer = by, victim = of;
            if (loggedScoreAt(events, "DeathNoMsg", of, i + 1) < 0)
                failures << "the event log has no death of " << of << " by a kill after his kill by " << by << "\n";
        }
        // The player of the bot that died, when only one did.
        const std::string fallen = aliveBot(bots, 0) ? players[1] : aliveBot(bots, 1) ? players[0] : std::string();
        if (killer.empty() || (!fallen.empty() && victim != fallen)) {
            failures << "the event log has no kill of " << (fallen.empty() ? "either bot" : fallen)
                     << " by the other\n";
        } else {
            // The watcher hears of the kill a packet or so later.
            const int32_t by = std::stoi(killer), of = std::stoi(victim);
            if (!client.runUntil([&] { return client.takeEvents(heard), killsOf(heard, by, of) == 1; },
                                 std::chrono::seconds(10)))
                failures << "the watcher heard " << killsOf(heard, by, of) << " kills of " << victim << " by "
                         << killer << "\n";
        }
    }
    for (const std::string& text : errors.texts()) failures << "reported at the error level: " << text << "\n";
    if (client.readFailed()) failures << "the watcher could not read a packet the server sent it\n";
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(BotFireLevelTest, TwoBotsFaceToFace30ApartFightUntilOneKillsTheOtherWithin120s) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) { return oneKillsTheOtherFaceToFace(*setup.getGameServer()); },
                    {hostedaisamplelevel::c_eventLogging,
                     std::string(vdtest::c_withoutTheAILevelsBaseVehicles) + c_script}),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// Set 30 apart face to face and both held whole (a round takes 35 of a soldier's 100 hit points, so the third hit
// would end the fight), the first bot fires in runs: each of his fire modes draws its rounds, 2, 3 or 4 for his
// single-shot rifle, and his rifle's counter shows that many rounds gone when the next mode draws anew.
bool firesEachRunsDrawnRounds(kesk::vd::GameServer& game) {
    Duel duel;
    if (!bothSpawned(game, duel)) return false;
    auto [bots, shooter, a, b] = duel;
    const int32_t fire = botBehaviourManager ? botBehaviourManager->getBehaviourId("Fire") : -1;
    auto* main = dynamic_cast<BotMain*>(shooter);
    BotBehaviour* behaviour = fire >= 0 && main ? main->getBehaviour(uint32_t(fire)) : nullptr;
    auto* builder = behaviour ? dynamic_cast<BBPFireInfantery*>(behaviour->getPlanGenerator()) : nullptr;
    if (!builder || !builder->getModeState(shooter)) {
        std::cerr << "the shooter's fire behaviour has no soldier's fire plan\n";
        return false;
    }
    setFaceToFace30Apart(*a, *b);
    kesk::orn2::world::IArmor* armours[] = {kesk::orn2::world::nearestArmor(a), kesk::orn2::world::nearestArmor(b)};
    // Each run as it began: its drawn rounds and the rifle's counter then; each one over: drawn and fired.
    struct Run {
        int32_t drawn;
        int32_t from;
    };
    std::vector<Run> begun;
    std::vector<std::pair<int32_t, int32_t>> over;
    for (int s = 0; s < 750 && over.size() < 8; ++s) {
        step(game);
        for (kesk::orn2::world::IArmor* armour : armours)
            if (armour) armour->setHitPoints(armour->getMaxHitPoints());
        const FireModeState& state = *builder->getModeState(shooter);
        if (state.mode != FMFire || (!begun.empty() && state.roundsAtStart == begun.back().from)) continue;
        // The counter is 16 bits wide.
        if (!begun.empty()) over.push_back({begun.back().drawn, (state.roundsAtStart - begun.back().from) & 0xFFFF});
        begun.push_back({builder->getChoice(shooter)->fireCount, state.roundsAtStart});
    }
    bool held = over.size() >= 6;
    if (!held) std::cerr << "only " << over.size() << " runs ended within 25 s\n";
    for (const auto& [drawn, fired] : over) {
        std::cerr << "drawn " << drawn << ", fired " << fired << "\n";
        if (drawn < 2 || drawn > 4 || fired != drawn) held = false;
    }
    return held;
}

TEST(BotFireLevelTest, AStandingBotFiresRunsOfTheTwoToFourRoundsEachDraws) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&firesEachRunsDrawnRounds, c_script), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace botfireleveltest
