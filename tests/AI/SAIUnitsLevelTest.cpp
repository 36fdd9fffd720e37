// The strategic AIs' units on the AI sample level hosted in this process (HostedAISampleLevel.h), as it ships but
// for its middle's point, held neutral: the game's bot fill, both sides' strategic AIs and the event log on. A bot of
// the fill shot dead by a bot of the other side (a "scoreEvent" Kill in the log) leaves every present set of its
// side's areas and waits; once the game spawned it again at the group its side chose, it is its side's unit in the
// area of its spawn point, and the side's next cycle gives it an order. The other side never holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/BotManager.h"
#include "AI/SAI.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"
#include "HostedAISampleLevel.h"
#include "support/EventLogFiles.h"

namespace saiunitsleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr float c_tick = 1.0f / 30.0f;

// The frames played since the level was loaded.
int frames = 0;

std::string now() { return std::to_string(int(float(frames) * c_tick)) + " s"; }

void step(kesk::vd::GameServer& game) {
    ++frames;
    game.update(1, c_tick);
    kesk::orn2::world::objectManager->frameUpdateObjects(c_tick);
}

template <class Done>
bool playUntil(kesk::vd::GameServer& game, float seconds, const Done& done) {
    for (int frame = 0; frame < int(seconds / c_tick) && !done(); ++frame) step(game);
    return done();
}

kesk::vd::VDPlayer* playerOf(const Bot& bot) {
    const AIPlayerRef* ref = bot.getPlayerRef();
    return ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
}

// The areas of the side whose present units hold the bot.
std::string presentIn(const SAI& sai, int32_t index) {
    std::string areas;
    for (const AIStrategicObject* object : aiStrategicObjectManager->getObjects())
        if (object && object->getPresentUnits(sai.getSide()).count(uint32_t(index)))
            areas += (areas.empty() ? "" : ", ") + std::to_string(object->getId());
    return areas;
}

// Whether the log holds a "scoreEvent" Kill of the victim by the killer.
bool loggedKill(const std::string& log, int32_t killer, int32_t victim) {
    const std::string head = "<vd:event name=\"scoreEvent\"";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const std::string entry = log.substr(at, log.find("</vd:event>", at) - at);
        if (entry.find("name=\"player_id\">" + std::to_string(killer) + "<") != std::string::npos &&
            entry.find("name=\"score_type\">Kill<") != std::string::npos &&
            entry.find("name=\"victim_id\">" + std::to_string(victim) + "<") != std::string::npos)
            return true;
    }
    return false;
}

// The middle's control point keeps its neutral team, so that each side has an area worth an attack however the
// fight goes: a side that took the middle before its cycle after the respawn would have none left, and its respawned
// attacker would rightly wait without an order. Which side takes it, and when, hangs on the bots' budgets on the wall
// clock.
using hostedaisamplelevel::c_middleHeldNeutral;

bool killedBotLeavesAndRejoinsItsSidesUnits(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
        return holds;
    };
    kesk::vd::GameServer& game = *setup.getGameServer();
    AIMain* main = AIMain::getInstance();
    BotManager* bots = main ? main->getBotManager() : nullptr;
    if (!bots || !main->getSAI(1) || !main->getSAI(2) || !main->isSaiEnabled() || !aiStrategicObjectManager ||
        !setup.isEventLogOpen()) {
        std::cerr << "the level's strategic AIs, its bot manager, its areas or the event log are missing\n";
        return false;
    }
    // The fill's bots spawn and their sides' first cycles place them.
    Bot* victim = nullptr;
    Bot* killer = nullptr;
    const auto placed = [&] {
        victim = killer = nullptr;
        for (uint32_t i = 0; i < bots->getBotCount(); ++i) {
            Bot* bot = bots->getBot(i);
            kesk::vd::VDPlayer* player = bot ? playerOf(*bot) : nullptr;
            if (!player || !player->isAlive()) continue;
            SAI* own = main->getSAI(player->getTeam());
            if (!victim && own && own->getUnitLocation(int32_t(bot->getBotIndex())) >= 0) victim = bot;
        }
        for (uint32_t i = 0; victim && i < bots->getBotCount(); ++i) {
            kesk::vd::VDPlayer* player = bots->getBot(i) ? playerOf(*bots->getBot(i)) : nullptr;
            if (player && player->isAlive() && player->getTeam() != playerOf(*victim)->getTeam())
                killer = bots->getBot(i);
        }
        return victim && killer;
    };
    if (!playUntil(game, 90.0f, placed)) {
        std::cerr << "no bot of the fill was placed in an area of its side with an enemy alive\n";
        return false;
    }
    kesk::vd::VDPlayer& dying = *playerOf(*victim);
    kesk::vd::VDPlayer& shooter = *playerOf(*killer);
    const int32_t index = int32_t(victim->getBotIndex());
    SAI& own = *main->getSAI(dying.getTeam());
    SAI& other = *main->getSAI(dying.getTeam() == 1 ? 2 : 1);
    const std::string before = presentIn(own, index);
    expect(before == std::to_string(own.getUnitLocation(index)), "placed in " + before);

    // The shooter's rifle round takes the soldier's every hit point.
    kesk::orn2::world::IObjectTemplate* rifle = kesk::orn2::world::objectTemplateManager->getTemplate("sample_rifle");
    kesk::orn2::world::IObject* soldier = dying.getVehicle();
    game.getCombat().damageObject(soldier, 1.0e6f, shooter.getId(), shooter.getTeam(),
                                  rifle ? int32_t(rifle->getId()) : -1, soldier->getPosition(), -1, false, false);
    step(game);
    std::cerr << "bot " << index << " of side " << own.getSide() << " shot dead at " << now() << "\n";
    expect(!dying.isAlive(), "the shot bot lives");
    expect(own.getUnit(index) != nullptr, "the dead bot lost its record");
    expect(own.getUnitLocation(index) == -1, "dead, located in " + std::to_string(own.getUnitLocation(index)));
    expect(own.getUnitTarget(index) == -1, "dead, ordered to " + std::to_string(own.getUnitTarget(index)));
    expect(presentIn(own, index).empty(), "dead, present in " + presentIn(own, index));
    bool waiting = false;
    for (const SAI::WaitingUnit& unit : own.getWaitingUnits()) waiting = waiting || unit.first == index;
    expect(waiting, "the dead bot does not wait to spawn");

    // Its side hands it a group at its next cycle and a spawn wave brings it in.
    if (!expect(playUntil(game, 90.0f, [&] { return dying.isAlive(); }), "not spawned again within 90 s")) {
        std::cerr << failures.str();
        return false;
    }
    const Vec3 at = dying.getVehicle()->getPosition();
    std::ostringstream where;
    where << "spawned at " << at.x << "/" << at.z << " at " << now();
    std::cerr << where.str() << "\n";
    // Every spawn point of the level lies within the influence of one of its areas.
    const AIStrategicObject* area = aiStrategicObjectManager->getMostInfluentialObject(at, own.getSide());
    const int32_t areaId = area ? area->getId() : -1;
    expect(areaId >= 0, where.str() + ", in no area");
    expect(own.getUnit(index) != nullptr, where.str() + ": no record");
    expect(own.getUnitLocation(index) == areaId,
           where.str() + ": located in " + std::to_string(own.getUnitLocation(index)));
    expect(presentIn(own, index) == std::to_string(areaId),
           where.str() + ": present in " + presentIn(own, index));
    waiting = false;
    for (const SAI::WaitingUnit& unit : own.getWaitingUnits()) waiting = waiting || unit.first == index;
    expect(!waiting, "respawned, still waiting");

    // The side's next cycle orders it, into an object that holds the order.
    const bool ordered = playUntil(game, 2.0f * AISettings::c_defaultSAIUpdateFrequency, [&] {
        return dying.isAlive() && own.getUnitTarget(index) >= 0;
    });
    if (expect(ordered, "respawned, never ordered")) {
        std::cerr << "ordered to " << own.getUnitTarget(index) << " at " << now() << "\n";
        const AIStrategicObject* target = aiStrategicObjectManager->getObject(own.getUnitTarget(index));
        expect(target && target->getAssignedUnits(own.getSide()).count(uint32_t(index)),
               "ordered to an object without the order");
    }
    expect(other.getUnit(index) == nullptr, "the other side holds the bot");
    expect(presentIn(other, index).empty(), "present in the other side's " + presentIn(other, index));

    setup.closeEventLog();
    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()));
    expect(loggedKill(log, shooter.getId(), dying.getId()), "the log holds no scoreEvent Kill of the bot");
    bots->reset();
    if (!failures.str().empty()) std::cerr << failures.str();
    return failures.str().empty();
}

TEST(SAIUnitsLevelTest, ABotOfTheFillShotDeadLeavesItsSidesUnitsAndIsOrderedAgainOnceRespawned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) { return killedBotLeavesAndRejoinsItsSidesUnits(setup); },
                    {"game.serverEventLogging 1\n", c_middleHeldNeutral}),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace saiunitsleveltest
