// The AI console's bot commands: adding bots for existing players, killing their players, orders and waypoint
// lists for single bots.
#include <algorithm>
#include <list>

#include "AI/AIConsole.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotManager.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/WaypointList.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/IAIGame.h"

namespace kesk::vd::ai {

namespace aiconsolebots {
namespace {

// Null when there is no AI main object, and otherwise whatever that object holds, so callers need
// a single null test for both cases.
BotManager* manager() {
    AIMain* main = AIMain::getInstance();
    return main ? main->getBotManager() : nullptr;
}

// A count of -1 means unset, and missing settings are treated the same way. Commands that look up
// a behaviour or a modifier set test this before anything else.
bool behaviourCountSet() { return aiSettings && aiSettings->getNBehaviours() != -1; }

// Resolved from the bot's AI handle on each call, so the answer is the state at that moment. A
// missing handle table or a handle that resolves to nothing counts as not flying: botMoveTo then
// gives a ground move and botFlyTo does nothing.
bool flies(const Bot& bot) {
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot.getAIHandle()) : nullptr;
    return own && own->hasType(ITAir);
}

// The list's own size decides when to stop: with a count of 2, sizes 0 and 1 let a point in and
// size 2 does not. A count above three yields all three points, and zero or less yields an empty
// list; the signed cast is what keeps a negative count from comparing as a huge one.
std::list<orn2::Vec3> firstPoints(int32_t count, const orn2::Vec3& first, const orn2::Vec3& second,
                                  const orn2::Vec3& third) {
    std::list<orn2::Vec3> points;
    for (const orn2::Vec3* point : {&first, &second, &third})
        if (int32_t(points.size()) < count) points.push_back(*point);
    return points;
}

// The kill and its report, for a bot found by index or by name.
std::string kill(Bot& bot, const std::string& name, uint32_t index) {
    // killBotName can arrive here with a bot that has no player, so the reference and the player
    // behind it are both tested; either one missing ends in the failure text.
    orn2::world::IPlayer* player = bot.getPlayerRef() ? bot.getPlayerRef()->getPlayer() : nullptr;
    IAIGame* server = aiGame();
    const std::string who = name + " id: " + std::to_string(index);
    // The success text depends on the game server answering true, not just on the call being made.
    if (player && server && server->killPlayer(player->getId())) return "Bot " + who + " has been killed.";
    return "Failed to kill bot " + who + ".";
}

}  // namespace
}  // namespace aiconsolebots

using namespace aiconsolebots;

// The cast lets one upper bound cover negative indices: -1 becomes 4294967295, which is not below
// any bot count.
Bot* AIConsole::getBot(int32_t index) const {
    BotManager* bots = manager();
    return bots ? bots->getBotChecked(uint32_t(index)) : nullptr;
}

// Lookups that change nothing come first. getPersonalityTableSet can create the "default" set, so
// it runs only after the player and any named object have been found, and a call that fails on
// those leaves no new set behind.
int32_t AIConsole::addBot(const std::string& player, int32_t team, const std::string& tableSet,
                          const std::string& modifierSet, const std::string& vehicle) {
    AIMain* main = AIMain::getInstance();
    // The unsigned comparison rejects negative teams together with those above 2.
    if (!main || uint32_t(team) > 2 || !behaviourCountSet() || !orn2::world::playerManager) return -1;
    orn2::world::IPlayer* found = orn2::world::playerManager->findPlayerByName(player);
    if (!found) return -1;
    orn2::world::IObject* object = nullptr;
    if (vehicle != "NoEquipment") {
        // A named object that can't be found refuses the whole add; only "NoEquipment" reaches the
        // AI main object with a null object.
        object = orn2::world::objectManager ? orn2::world::objectManager->getObjectByName(vehicle) : nullptr;
        if (!object) return -1;
    }
    PersonalityTableSet* table = getPersonalityTableSet(tableSet);
    const float* weights = findBehaviourModifiers(modifierSet);
    // The add stands last in the chain, so it runs only with both a table set and weights in hand.
    if (!table || !weights || !main->addBot(found, team, table, weights, object)) return -1;
    // The new bot is taken to be the last one: a count of 4 after the add gives index 3.
    return static_cast<int32_t>(main->getBotManager()->getBotCount()) - 1;
}

// Unlike addBot there is no object to name. Each lookup runs only if the one before it succeeded,
// so null weights stand for a missing player, table set or modifier set alike.
int32_t AIConsole::addUnspawnedBot(const std::string& player, int32_t team, const std::string& tableSet,
                                   const std::string& modifierSet) {
    AIMain* main = AIMain::getInstance();
    if (!main || uint32_t(team) > 2 || !behaviourCountSet() || !orn2::world::playerManager) return -1;
    orn2::world::IPlayer* found = orn2::world::playerManager->findPlayerByName(player);
    PersonalityTableSet* table = found ? getPersonalityTableSet(tableSet) : nullptr;
    const float* weights = table ? findBehaviourModifiers(modifierSet) : nullptr;
    if (!weights || !main->addUnspawnedBot(found, team, table, weights)) return -1;
    return static_cast<int32_t>(main->getBotManager()->getBotCount()) - 1;
}

void AIConsole::updateBot(int32_t index) {
    Bot* bot = AIMain::getInstance() ? getBot(index) : nullptr;
    if (bot) bot->updateVehicle(nullptr);
}

// A bot without a player is reported as not found here, whereas killBotName finds the same bot and
// reports a failed kill.
std::string AIConsole::killBotId(int32_t index) {
    if (!manager()) return "No active BotManager found.";
    Bot* bot = getBot(index);
    // A deactivated bot has no player to kill.
    if (!bot || !bot->getPlayerRef() || !bot->getPlayerRef()->getPlayer())
        return "Failed to find bot with id: " + std::to_string(index) + ".";
    return kill(*bot, bot->getName(), uint32_t(index));
}

std::string AIConsole::killBotName(const std::string& name) {
    BotManager* bots = manager();
    if (!bots) return "No active BotManager found.";
    Bot* bot = bots->getBotByName(name);
    if (!bot) return "Failed to find bot with name: " + name + ". Check caps.";
    // The report repeats the name as the caller typed it and takes the index from the bot.
    return kill(*bot, name, bot->getBotIndex());
}

void AIConsole::killAllBots() {
    BotManager* bots = manager();
    IAIGame* server = aiGame();
    if (!bots || !server) return;
    // Walking by index works because a killed bot keeps its place in the manager. The kill results
    // are ignored, so one refusal doesn't stop the rest.
    for (uint32_t i = 0; i < bots->getBotCount(); ++i) {
        const AIPlayerRef* ref = bots->getBot(i)->getPlayerRef();
        if (ref && ref->getPlayer()) server->killPlayer(ref->getPlayer()->getId());
    }
}

void AIConsole::botGiveOrder(int32_t index, const std::string& behaviour, const std::string& modifierSet) {
    if (!behaviourCountSet()) return;
    Bot* bot = getBot(index);
    // No bot, no behaviour manager and an unknown name all end in a negative id, which leaves the
    // weights null, so the last test covers every failure.
    const int id = bot && botBehaviourManager ? botBehaviourManager->getBehaviourId(behaviour) : -1;
    const float* weights = id >= 0 ? findBehaviourModifiers(modifierSet) : nullptr;
    // The bot decides whether it takes the order.
    if (weights) bot->setOrder(BotOrder{weights, static_cast<uint8_t>(id)});
}

void AIConsole::botSetWaypoints_Patrol(int32_t index, float radius, int32_t count, const orn2::Vec3& first,
                                       const orn2::Vec3& second, const orn2::Vec3& third) {
    Bot* bot = behaviourCountSet() ? getBot(index) : nullptr;
    // With a count of 2 the patrol gets the first two points and the number 3. No pointer to the
    // new list is kept here, and nothing here deletes it.
    if (bot) bot->setWaypointList(new WPPatrol(radius, count + 1, firstPoints(count, first, second, third)));
}

void AIConsole::botSetWaypoints_Patrol3d(int32_t index, float radius, int32_t count, const orn2::Vec3& first,
                                         const orn2::Vec3& second, const orn2::Vec3& third) {
    Bot* bot = behaviourCountSet() ? getBot(index) : nullptr;
    if (bot)
        bot->setWaypointList(new WPAltitudePatrol(radius, 10.0f, float(count + 1), 100,
                                                  firstPoints(count, first, second, third)));
}

void AIConsole::botMoveTo(float radius, const orn2::Vec3& goal, int32_t index) {
    Bot* bot = behaviourCountSet() ? getBot(index) : nullptr;
    if (!bot) return;
    // The kind of move is picked from what the bot is in when the command arrives.
    if (flies(*bot)) bot->setWaypointList(new WPAltitudeMoveTo(radius, radius, radius, 1, {goal}));
    else bot->setWaypointList(new WPMoveTo(radius, 1, std::list<orn2::Vec3>{goal}, -1));
}

void AIConsole::botFlyTo(int32_t index, float horizontal, float vertical, float extra, const orn2::Vec3& goal) {
    Bot* bot = behaviourCountSet() ? getBot(index) : nullptr;
    // For a bot that does not fly the command is dropped and no list is built.
    if (bot && flies(*bot)) bot->setWaypointList(new WPAltitudeMoveTo(horizontal, vertical, extra, 1, {goal}));
}

}  // namespace kesk::vd::ai
