/*
 * Runs the bots of the game, sharing each frame's time budget between acting, deciding, path
 * searching, hearing and sensing. A bot lives in a record whose index stays the same until
 * reset(), and three lists of indices (active, dead, deactivated) say which stage it is in. Game
 * hooks mark deaths, respawns and vehicle changes, and action() then moves the records between the
 * active and dead lists and serves them. Its passes depend on their order: the first ones refresh
 * the lists and fill the priority queues that the later ones empty. The console commands at the
 * end tune the shares, thresholds and level weights which those passes read.
 */
#include "AI/BotManager.h"

#include <algorithm>
#include <cmath>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/SAI.h"
#include "AI/IAITimer.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/ManagedBot.h"
#include "AI/VDEnvironment.h"
#include "AI/Module.h"
#include "AI/WaypointList.h"
#include "AI/Weapon.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/IAIGame.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd::ai {

using orn2::world::IObject;
using orn2::world::IPlayer;

// The newest manager takes over the global pointer through which the rest of the program finds it.
IBotManager::IBotManager() { botManager = this; }
IBotManager::~IBotManager() {
    // The pointer is cleared if it still names this object, so a second manager built before this
    // one goes keeps its place.
    if (botManager == this) botManager = nullptr;
}
IBotManagerModifier::IBotManagerModifier() { botManagerModifier = this; }
IBotManagerModifier::~IBotManagerModifier() {
    if (botManagerModifier == this) botManagerModifier = nullptr;
}

namespace botmanager {
namespace {

// The three orders are "less than" on a priority. The standard heap functions put the greatest
// element in front under such an order, so the bot with the highest priority is popped first.
bool byDecisionPriority(const BotRecord* a, const BotRecord* b) { return a->decisionPriority < b->decisionPriority; }
bool bySensingPriority(const BotRecord* a, const BotRecord* b) { return a->sensingPriority < b->sensingPriority; }
bool byPathPriority(const BotRecord* a, const BotRecord* b) { return a->pathPriority < b->pathPriority; }

// Queues are plain vectors kept as heaps. A record's priority must not change while it sits in a
// queue, or the heap order breaks; the passes therefore raise a priority before pushing and reset
// it after popping.
template <typename Less>
void push(std::vector<BotRecord*>& queue, BotRecord* record, Less less) {
    queue.push_back(record);
    std::push_heap(queue.begin(), queue.end(), less);
}

// The queue must not be empty, since back() and pop_back() have no meaning then; callers test for
// that first. pop_heap moves the front element to the back, from where it can be taken off
// cheaply.
template <typename Less>
BotRecord* pop(std::vector<BotRecord*>& queue, Less less) {
    std::pop_heap(queue.begin(), queue.end(), less);
    BotRecord* top = queue.back();
    queue.pop_back();
    return top;
}

// The flags hold one bit per plug-in type, at the position indexOf gives: for a type at index 3
// the flags are shifted right by 3 and the lowest bit is the answer.
bool hasPlugIn(const AIObject& object, AIObjectPlugInType type) {
    return (object.getTemplateFlags() >> indexOf(type)) & 1u;
}

// The settings' most bots; -1 while unset, when nothing is built and every add is refused.
int32_t maxBots() { return aiSettings ? aiSettings->getMaxNBots() : -1; }

// Takes out the first match and tells whether there was one. The lists hold an index once, so one
// erase is enough.
bool removeFrom(std::list<uint32_t>& list, uint32_t index) {
    const auto at = std::find(list.begin(), list.end(), index);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

// Every bot the manager adds senses as far as the settings say, whichever road it came by; a later change of the
// setting reaches the bots in play.
void giveViewDistance(Bot& bot) {
    if (AIPlayerRef* ref = bot.getPlayerRef()) ref->setViewDistance(aiSettings ? aiSettings->getViewDistance() : 0.0f);
}

// The player sits in the vehicle, which it or an object above it makes one a player can control.
bool enterVehicle(IPlayer* player, IObject* vehicle) {
    vd::VDPlayer* gamePlayer = vd::toVDPlayer(player);
    vd::IAIGame* server = aiGame();
    if (!gamePlayer || !server) return false;
    // A player who sits in something other than his default vehicle has to leave it before he can
    // enter another.
    if (player->getVehicle() != player->getDefaultVehicle()) server->exitVehicle(gamePlayer, false);
    if (!orn2::world::findControlObjectAbove(vehicle)) return false;
    if (!orn2::queryAs<IObject>(vehicle, orn2::world::IID_IObject)) return false;
    server->enterVehicle(gamePlayer, vehicle, false, false);
    return true;
}

}  // namespace
}  // namespace botmanager

using namespace botmanager;

// Settings are read here for the number of bots to build ahead. Without them maxBots() gives -1,
// so nothing is reserved and the loop does not run; addBot then refuses as well. The defaults go
// through the same setters the console uses.
BotManager::BotManager(IAITimer& timer) : m_timer(timer) {
    setDefaults();
    if (maxBots() > 0) m_records.reserve(size_t(maxBots()));
    for (int32_t i = 0; i < maxBots(); ++i)
        m_botPool.push_back(std::make_unique<ManagedBot>(nullptr, uint32_t(i), 0, nullptr, nullptr, false));
    // One entry per player id, -1 meaning that the id has no bot. setPlayerEntry grows the table
    // for ids beyond this first size.
    m_botIndexByPlayerId.assign(c_playerIdTableSize, -1);
}

// The pooled bots have no player, so their going drops nobody from the game.
BotManager::~BotManager() {
    // Called here while the manager is still whole, because the bots that go with it can lead to
    // calls back into it.
    reset();
    m_botPool.clear();
}

// Links a player id to a record index, or unlinks it with -1. For a table of 64 entries and id 70
// it grows to 71, the new entries in between being -1; a negative id is ignored.
void BotManager::setPlayerEntry(int32_t playerId, int32_t index) {
    if (playerId < 0) return;
    if (size_t(playerId) >= m_botIndexByPlayerId.size()) m_botIndexByPlayerId.resize(size_t(playerId) + 1, -1);
    m_botIndexByPlayerId[size_t(playerId)] = index;
}

// Adds a bot for a player who may or may not be alive. The checks come first, then a pooled or new
// bot is set up on its vehicle, and enterBot files it as active or dead. On refusal it returns
// false and getting the last added bot yields null.
bool BotManager::addBot(IPlayer* player, uint32_t side, PersonalityTableSet* moralTable, const float* baseWeights,
                        IObject* vehicle) {
    m_lastAddedBot = nullptr;
    // Both sides are compared as signed numbers. With a limit of -1 and no records, 0 >= -1
    // refuses the add; as an unsigned value -1 would be a huge limit and let everything through.
    if (!player || int64_t(m_records.size()) >= int64_t(maxBots())) return false;
    for (const auto& record : m_records)
        if (const AIPlayerRef* ref = record->bot->getPlayerRef(); ref && ref->getPlayer() == player) return false;
    // A player that has not spawned yet (a start-up script's bot, made before the round's first spawn) has no
    // object of its own to check: it is waited for as the fill's bots are, and its spawn takes up the soldier and
    // tells the side's strategic AI of the unit.
    const bool alive = AIPlayerRef(player).isAlive();
    if (vehicle && !enterVehicle(player, vehicle)) return false;
    // A living player needs an AI object in what he controls, as the bot acts through it. The test
    // follows the entering, so it looks at the vehicle he has just been put in.
    if (alive && !aiObjectOf(player->getVehicle())) return false;

    // The index has to equal the one enterBot will file the record under. Both take the current
    // number of records, so no record may be added in between.
    const uint32_t index = static_cast<uint32_t>(m_records.size());
    std::unique_ptr<ManagedBot> bot;
    // A pooled bot sized for another behaviour count would read past its tables.
    while (!m_botPool.empty() && !m_botPool.front()->fitsBehaviourCount()) m_botPool.pop_front();
    // The pool is filled by the constructor alone and reset() does not refill it, so after a round
    // of bots has gone new ones are built here.
    if (m_botPool.empty()) {
        bot = std::make_unique<ManagedBot>(player, index, side, moralTable, baseWeights, true);
    } else {
        bot = std::move(m_botPool.front());
        m_botPool.pop_front();
        bot->takeOver(player, index, side, moralTable, baseWeights);
    }
    giveViewDistance(*bot);
    // The vehicle is taken up before the behaviours are set up. onVehicleChanged and
    // onPlayerRespawned keep the same order.
    bot->updateVehicle(nullptr);
    bot->setupBehaviours();
    // A bot that has not spawned may have no information to resolve yet; it then goes without the
    // weight and the starting waypoint at its own position.
    if (Information* own = resolve(*bot)) {
        own->addBotWeight();
        bot->setWaypointList(new WPEmpty(own->getPosition()));
    }
    // The reference is taken before the pointer is moved away. It stays good because moving a
    // unique_ptr leaves the bot itself where it is.
    ManagedBot& added = *bot;
    enterBot(std::move(bot), alive);
    m_lastAddedBot = &added;
    return true;
}

// Files a bot for a player still to be spawned. It builds a new bot rather than drawing on the
// pool, and leaves vehicle and behaviours alone: enterBot marks it as died, so onPlayerRespawned
// does that set-up at the first spawn.
bool BotManager::addUnspawnedBot(IPlayer* player, uint32_t side, PersonalityTableSet* moralTable,
                                 const float* baseWeights) {
    m_lastAddedBot = nullptr;
    auto bot = std::make_unique<ManagedBot>(player, static_cast<uint32_t>(m_records.size()), side, moralTable,
                                            baseWeights, true);
    giveViewDistance(*bot);
    enterBot(std::move(bot), false);
    return true;
}

// Null when there is no AI main object or the strategic AI is switched off, so callers need one
// test before they report to it.
SAI* BotManager::runningSAIOf(const Bot& bot) {
    AIMain* main = AIMain::getInstance();
    return main && main->isSaiEnabled() ? main->getSAI(int32_t(bot.getSide())) : nullptr;
}

// Gives the bot that has been deactivated longest to another player, keeping its record and index.
// It comes back as a died bot on the dead list, so the player's spawn passes the test in
// onPlayerRespawned and sets it up. Returns false when no bot is free.
bool BotManager::reuseDeactivatedBot(IPlayer* player, uint32_t side, const std::string& name) {
    if (m_deactivatedBots.empty()) return false;
    const uint32_t index = m_deactivatedBots.front();
    Bot& bot = *m_records[index]->bot;
    bot.getPlayerRef()->setPlayer(player);
    bot.setSide(side);
    bot.setName(name);
    bot.setDeactivated(false);
    bot.setDied(true);
    // The id is asked for after the new player has been set, so that the entry is made for him and
    // not for the former one.
    setPlayerEntry(bot.getPlayerId(), static_cast<int32_t>(index));
    m_deadBots.push_back(index);
    m_deactivatedBots.pop_front();
    return true;
}

// Marks the bot and takes its player away. Callers move the index between the lists and clear the
// id entry themselves.
void BotManager::deactivate(Bot& bot) {
    bot.setDeactivated(true);
    if (AIPlayerRef* ref = bot.getPlayerRef()) ref->setPlayer(nullptr);
}

// Frees the first bot of the side on the dead list and returns its index, or -1 if the side has
// none there. Living bots are left alone.
int32_t BotManager::releaseDeadBotOfSide(uint32_t side) {
    for (auto node = m_deadBots.begin(); node != m_deadBots.end(); ++node) {
        Bot& bot = *m_records[*node]->bot;
        if (bot.getSide() != side) continue;
        const uint32_t index = *node;
        // The splice moves the list node itself, without allocating. After it the node belongs to
        // the other list, so the loop must not go on from it; the method returns instead.
        m_deactivatedBots.splice(m_deactivatedBots.end(), m_deadBots, node);
        // The entry is cleared while the bot still has its player, since deactivate takes him away
        // and his id with him.
        setPlayerEntry(bot.getPlayerId(), -1);
        deactivate(bot);
        return static_cast<int32_t>(index);
    }
    return -1;
}

// Accepts a bot that is dead, on whichever list it still stands, and returns its index. A living
// bot, an unknown id and a bot deactivated before, whose entry is already -1, all give -1.
int32_t BotManager::deactivateBot(int32_t playerId) {
    Bot* bot = getBotByPlayerId(playerId);
    if (!bot) return -1;
    const uint32_t index = bot->getBotIndex();
    const bool dead = std::find(m_deadBots.begin(), m_deadBots.end(), index) != m_deadBots.end();
    // A bot that died after the last action pass is still on the active list.
    if (!dead && !(bot->isDead() && std::find(m_activeBots.begin(), m_activeBots.end(), index) != m_activeBots.end()))
        return -1;
    removeFrom(dead ? m_deadBots : m_activeBots, index);
    m_deactivatedBots.push_back(index);
    deactivate(*bot);
    setPlayerEntry(playerId, -1);
    return static_cast<int32_t>(index);
}

// Cuts the link to a player who is leaving, so that no bot goes on pointing to him. The record
// stays in its list under its index, because removing it would shift the indices the other lists
// hold.
void BotManager::forgetPlayer(IPlayer* player) {
    if (!player) return;
    for (const auto& record : m_records) {
        AIPlayerRef* ref = record->bot->getPlayerRef();
        if (!ref || ref->getPlayer() != player) continue;
        setPlayerEntry(player->getId(), -1);
        ref->setPlayer(nullptr);
    }
    // The last added bot is dropped as well once it has no player.
    if (m_lastAddedBot && m_lastAddedBot->getPlayerRef() && !m_lastAddedBot->getPlayerRef()->getPlayer())
        m_lastAddedBot = nullptr;
}

// The starting values, which reset() also restores. The quotients are given as weights: 20, 40, 40
// become 0.2 for decisions and 0.4 for pathfinding, leaving 0.4 for noise and sensing, and 1, 1
// gives sensing and memory half each. Bots without a plan get lower thresholds, so they are
// decided on sooner.
void BotManager::setDefaults() {
    setLodLevelTicks(3, 2, 1);
    setLodLevelPriority(3, 2, 1);
    setPlannedDecisionMakingThreshold(0.5, 1.0, 3.0);
    setUnplannedDecisionMakingThreshold(0.3, 0.8, 2.0);
    setDecisionMakingInterleave(2, 2);
    setSensingQuotient(1, 1);
    setSystemQuotient(20, 40, 40);
}

// Budgets are measured on the wall clock. Waiting times and weapon refill go by the timer's frame
// time, and the age of shots by its game time.
double BotManager::clock() const { return m_timer.getWallClock(); }

// Null when there is no handle table or when the table gives nothing for the bot's handle; the
// passes skip such bots.
Information* BotManager::resolve(const Bot& bot) const {
    return aiHandleTable ? aiHandleTable->resolve(bot.getAIHandle()) : nullptr;
}

// Appends the record and files its index in one list and in the id table, which keeps all three in
// step. Records are not removed one by one, so an index stays valid until reset().
uint32_t BotManager::enterBot(std::unique_ptr<Bot> bot, bool spawned) {
    const uint32_t index = static_cast<uint32_t>(m_records.size());
    // Read before the bot is moved into its record, after which the parameter is null.
    const int32_t playerId = bot->getPlayerId();
    // A bot that waits for its player's spawn takes up its first soldier as it would a new one after a death.
    if (!spawned) bot->setDied(true);
    m_lastAddedBot = bot.get();
    auto record = std::make_unique<BotRecord>();
    record->bot = std::move(bot);
    m_records.push_back(std::move(record));
    (spawned ? m_activeBots : m_deadBots).push_back(index);
    setPlayerEntry(playerId, static_cast<int32_t>(index));
    return index;
}

// Queries

uint32_t BotManager::getNumberOfActiveBots() const {
    // Bots waiting for a respawn count as active here: 10 records with 3 deactivated give 7, even
    // if 2 of those 7 are dead.
    return static_cast<uint32_t>(m_records.size() - m_deactivatedBots.size());
}

Bot* BotManager::getBotChecked(uint32_t index) const {
    return index < m_records.size() ? m_records[index]->bot.get() : nullptr;
}

// Goes from player id to record in two steps, each checked: an id outside the table, an entry of
// -1 and an index beyond the records all give null.
BotRecord* BotManager::recordOfPlayer(int32_t playerId) const {
    if (playerId < 0 || size_t(playerId) >= m_botIndexByPlayerId.size()) return nullptr;
    const int32_t index = m_botIndexByPlayerId[size_t(playerId)];
    return index >= 0 && size_t(index) < m_records.size() ? m_records[size_t(index)].get() : nullptr;
}

Bot* BotManager::getBotByPlayerId(int32_t playerId) const {
    BotRecord* record = recordOfPlayer(playerId);
    return record ? record->bot.get() : nullptr;
}

// Searches the records in order and returns the first match. A bot without a player is passed
// over, as its name comes from the player reference.
Bot* BotManager::getBotByName(const std::string& name) const {
    for (const auto& record : m_records) {
        const AIPlayerRef* ref = record->bot->getPlayerRef();
        if (ref && ref->getPlayer() && ref->getName() == name) return record->bot.get();
    }
    return nullptr;
}

// A binary search in the table that rebuildBotMap sorts, which works because both use the same
// pointer order. The answer reflects the vehicles as they were at the last rebuild, at the start
// of a frame.
Bot* BotManager::getBotByAIObject(AIObject* object) const {
    const auto at = std::lower_bound(m_botByAIObject.begin(), m_botByAIObject.end(), object,
                                     [](const BotOfObject& entry, AIObject* key) {
                                         return std::less<AIObject*>()(entry.object, key);
                                     });
    return at != m_botByAIObject.end() && at->object == object ? m_records[at->index]->bot.get() : nullptr;
}

const BotRecord* BotManager::getRecord(uint32_t index) const {
    return index < m_records.size() ? m_records[index].get() : nullptr;
}

// The game's hooks

void BotManager::onVehicleChanged(int32_t playerId, AIObject* object) {
    BotRecord* record = recordOfPlayer(playerId);
    if (!record) return;
    // Physics is switched on before the bot's own state is looked at, so the object gets it even
    // if the bot is dead.
    if (object && hasPlugIn(*object, AIObjectPlugInType::Physical))
        if (AIObjectPhysical* physical = object->getPhysical()) physical->enablePhysics(object->getId());
    Bot& bot = *record->bot;
    // A dead bot is not set up here; onPlayerRespawned does it for the next life.
    if (bot.hasDied() || bot.isDead()) return;
    bot.updateVehicle(nullptr);
    bot.setupBehaviours();
    // The old plan was made for the former vehicle's behaviours.
    bot.requestNewPlan();
    // The set-up dropped the bot's order, so its side files it anew to be given one.
    if (SAI* sai = runningSAIOf(bot)) sai->onBotVehicleChanged(int32_t(bot.getBotIndex()));
}

// Records the reported death at once but leaves the index on the active list. The next action pass
// finds the bot dead, cleans it up and moves it.
void BotManager::onPlayerDied(int32_t playerId) {
    BotRecord* record = recordOfPlayer(playerId);
    if (!record) return;
    Bot& bot = *record->bot;
    bot.setDied(true);
    // The group goes with the life: cleared before the strategic AI can choose the next one, which then survives
    // the action pass that finds the bot dead.
    if (AIPlayerRef* player = bot.getPlayerRef()) player->setSpawnGroup(0);
    if (SAI* sai = runningSAIOf(bot)) sai->onBotDied(int32_t(bot.getBotIndex()));
}

void BotManager::onPlayerRespawned(int32_t playerId) {
    BotRecord* record = recordOfPlayer(playerId);
    // Without a death on record there is nothing to renew, so a repeated report does no second
    // set-up. The index goes back to the active list in reviveBots, once the bot no longer counts
    // as dead.
    if (!record || !record->bot->hasDied()) return;
    Bot& bot = *record->bot;
    bot.setDied(false);
    bot.updateVehicle(nullptr);
    bot.setupBehaviours();
    if (SAI* sai = runningSAIOf(bot)) sai->onBotRespawned(int32_t(bot.getBotIndex()));
}

// Gathers damage until the next frame, when applyPendingDamage deals it in one blow. The last
// attacker stands for the whole sum: 30 from bot 2 and then 20 from bot 5 become 50 from bot 5.
void BotManager::addDamage(float amount, uint32_t botIndex, uint32_t attackerIndex) {
    if (botIndex >= m_records.size()) return;
    BotRecord& record = *m_records[botIndex];
    record.pendingDamage += amount;
    record.damageAttacker = attackerIndex;
}

// Follows the bot's chosen target from handle to information to AI object to the game object that
// owns it. Each step can fail, and the result is then null.
IObject* BotManager::getChangeTargetObject(IPlayer* player) {
    if (!player || !player->isAi()) return nullptr;
    Bot* bot = getBotByPlayerId(player->getId());
    if (!bot || bot->isDead() || !aiHandleTable) return nullptr;
    Information* target = aiHandleTable->resolve(bot->getChangeTarget());
    AIObject* object = target ? target->getObject() : nullptr;
    return object ? object->getOwner() : nullptr;
}

void BotManager::onAddressedByPlayer(IPlayer* other, IPlayer* aiPlayer) {
    if (!other || !aiPlayer || !aiPlayer->isAi()) return;
    // A bot listens to its own team and ignores the others.
    if (orn2::world::teamOf(other) != orn2::world::teamOf(aiPlayer)) return;
    Bot* bot = getBotByPlayerId(aiPlayer->getId());
    if (bot && !bot->isDead()) bot->onAddressed(other, this);
}

bool BotManager::reset() {
    // What refers to the records goes with them: the lists by index, the map and the table by index, the
    // running searches by pointer.
    m_plannedDecisionQueue.clear();
    m_unplannedDecisionQueue.clear();
    m_sensingQueue.clear();
    m_pathQueue.clear();
    m_searchingBots.clear();
    m_workList.clear();
    m_listeners.clear();
    m_botByAIObject.clear();
    m_activeBots.clear();
    m_deadBots.clear();
    m_deactivatedBots.clear();
    // The table keeps its size and loses its contents, so ids seen before need no new growth.
    std::fill(m_botIndexByPlayerId.begin(), m_botIndexByPlayerId.end(), -1);
    m_lastAddedBot = nullptr;
    // A bot that goes takes its player out of the game, whose hooks may ask the manager: it already answers
    // without the records.
    std::vector<std::unique_ptr<BotRecord>> ended = std::move(m_records);
    m_records.clear();
    setDefaults();
    m_noiseCursor = 0;
    // The bots are destroyed last, when lists, tables and settings are already those of an empty
    // manager.
    ended.clear();
    return true;
}

// The frame

void BotManager::action(const double& budget) {
    // Revived bots join the active list first, so they are mapped and may act in this same frame.
    reviveBots();
    rebuildBotMap();
    applyPendingDamage();
    updateActions(c_actionShare * budget);
    const double rest = (1.0 - c_actionShare) * budget;
    updateDecisionMaking(rest * m_decisionMakingQuotient);
    updatePathfinding(rest * m_pathfindingQuotient);
    // What decisions and pathfinding leave is split between noise and sensing. With the defaults
    // that is 1 - 0.4 - 0.2 = 0.4 of the time remaining after the action pass.
    const double remainder = 1.0 - m_pathfindingQuotient - m_decisionMakingQuotient;
    updateNoise(c_noiseShare * rest * remainder);
    updateSensing(c_sensingShare * rest * remainder);
}

void BotManager::reviveBots() {
    for (auto node = m_deadBots.begin(); node != m_deadBots.end();) {
        BotRecord& record = *m_records[*node];
        if (record.bot->isDead()) {
            ++node;
            continue;
        }
        // Waiting time and decision priority start afresh, so the new life does not inherit the
        // urgency of the old one.
        record.decisionPriority = 0;
        record.waitTime = 0.0;
        record.state = 0;
        record.pathSearchRunning = false;
        // The next node is fetched before the splice. Afterwards this node is the last of the
        // active list, and stepping on from it would leave the dead list.
        auto next = std::next(node);
        m_activeBots.splice(m_activeBots.end(), m_deadBots, node);
        node = next;
    }
}

// Rebuilds the table from AI object to bot and, in the same walk, the queue of bots that may start
// a path search. Both are made anew each frame because vehicles and lists change between frames.
void BotManager::rebuildBotMap() {
    m_botByAIObject.clear();
    m_pathQueue.clear();
    uint32_t order = 0;
    for (uint32_t index : m_activeBots) {
        BotRecord* record = m_records[index].get();
        const AIPlayerRef* player = record->bot->getPlayerRef();
        AIObject* object = player ? player->getVehicleAIObject() : nullptr;
        // A bot without an AI object gets neither a table entry nor a place in the path queue this
        // frame.
        if (!object) continue;
        m_botByAIObject.push_back(BotOfObject{object, order++, index});
        // Bots whose search is already running are left out, as updatePathfinding serves them from
        // its own list; so are those whose object cannot move.
        if (!record->pathSearchRunning && hasPlugIn(*object, AIObjectPlugInType::Mobile))
            push(m_pathQueue, record, byPathPriority);
    }
    // Of several bots in one vehicle the first on the active list keeps it. Sorted in place by the list's order
    // among equals, which a stable sort would keep at the cost of a buffer each frame.
    std::sort(m_botByAIObject.begin(), m_botByAIObject.end(), [](const BotOfObject& a, const BotOfObject& b) {
        return a.object != b.object ? std::less<AIObject*>()(a.object, b.object) : a.order < b.order;
    });
    // std::unique keeps the first of each run of equals, which after the sort is the one earliest
    // on the active list. With bots 7 and 4, in that order, in one tank, bot 7 stays.
    m_botByAIObject.erase(std::unique(m_botByAIObject.begin(), m_botByAIObject.end(),
                                      [](const BotOfObject& a, const BotOfObject& b) { return a.object == b.object; }),
                          m_botByAIObject.end());
}

void BotManager::applyPendingDamage() {
    for (const auto& record : m_records) {
        // An attacker index outside the records gives no attacker, and the damage is still dealt.
        if (record->pendingDamage > 0.0f && !record->bot->isDead() && vdEnvironment) {
            const Bot* attacker = getBotChecked(record->damageAttacker);
            vdEnvironment->damageObject(resolve(*record->bot), attacker ? attacker->getPlayerRef() : nullptr,
                                        record->pendingDamage);
        }
        // Cleared for every record, whether or not it was dealt, so damage filed against a dead
        // bot does not strike its next life.
        record->pendingDamage = 0.0f;
    }
}

// Lets the active bots act in turn until the time is used up, and does the bookkeeping for all of
// them. It raises priorities and fills the decision and sensing queues, so it must run before
// those passes.
void BotManager::updateActions(double budget) {
    const double end = clock() + budget;
    m_plannedDecisionQueue.clear();
    m_unplannedDecisionQueue.clear();
    m_sensingQueue.clear();
    std::fill(std::begin(m_lodCount), std::end(m_lodCount), 0u);
    const double frameTime = m_timer.getFrameTime();
    // A better bot's weapons refill faster.
    const float refill = ((aiSettings ? aiSettings->getBotSkill() : 0.0f) * 0.1f + 0.1f) * m_timer.getFrameTime();
    // Exactly the bots on the list now: those served go behind them.
    const size_t count = m_activeBots.size();
    // The walk serves the bots fairly over several frames. From A, B, C with time for A alone the
    // list becomes B, C, A, and the next frame starts with B.
    auto node = m_activeBots.begin();
    for (size_t visited = 0; visited < count; ++visited) {
        // The step forward is made before the bot is handled, because its node may be moved to
        // another place or list below.
        const auto current = node++;
        BotRecord* record = m_records[*current].get();
        Bot& bot = *record->bot;
        Information* information = resolve(bot);
        // This is where a death takes effect: the bot is cleaned up, its handle dropped and its
        // index moved to the dead list. It is not queued for anything further.
        if (bot.isDead()) {
            record->state = 2;
            bot.resetAfterDeath();
            bot.setAIHandle(c_noHandle);
            // A reported death cleared the group already; what the player holds now was chosen for the wait.
            if (!bot.hasDied())
                if (AIPlayerRef* player = bot.getPlayerRef()) player->setSpawnGroup(0);
            m_deadBots.splice(m_deadBots.end(), m_activeBots, current);
            continue;
        }
        if (!information) continue;
        // Weapons refill even if the bot gets no turn. With skill 0.5 the factor is 0.5 * 0.1 +
        // 0.1 = 0.15, so a frame time of 0.04 adds 0.006; skill 0 would add 0.004.
        if (IPIArmament* armament = information->getArmament()) armament->addAmmoTime(refill, bot.getSide());
        // Grows each frame until updateDecisionMaking gives the bot a decision and sets it back to
        // 0.
        record->waitTime += frameTime;
        bool served = false;
        const double now = clock();
        // The time is checked before a turn and not during it, so the last bot served may run past
        // the end.
        if (end > now) {
            bot.act();
            ++record->actionSteps;
            record->actionTime += clock() - now;
            served = true;
        }
        const uint32_t level = bot.getLodLevel();
        if (level < c_botLodLevelCount) {
            // Priorities grow with waiting, faster at the fuller levels, so no level is shut out.
            // At 3 and 1 per frame, a light bot that has waited four frames has 4 and goes before
            // a full one that has waited one.
            record->decisionPriority += m_lodPriority[level];
            record->sensingPriority += m_lodPriority[level];
            ++m_lodCount[level];
            // A plan that came from the vehicle's default counts as no plan, so such a bot is held
            // to the shorter threshold: at full level 0.3 instead of 0.5.
            if (bot.hasPlan() && !bot.isPlanFromVehicleDefault()) {
                if (record->waitTime > m_plannedThreshold[level])
                    push(m_plannedDecisionQueue, record, byDecisionPriority);
            } else if (record->waitTime > m_unplannedThreshold[level]) {
                push(m_unplannedDecisionQueue, record, byDecisionPriority);
            }
        }
        push(m_sensingQueue, record, bySensingPriority);
        // Inputs are committed for unserved bots too, and the argument tells the bot that it had
        // no turn to act.
        bot.commitInputs(!served);
        // A bot that had its turn goes to the back; one that missed it keeps its place near the
        // front for the next frame.
        if (served) m_activeBots.splice(m_activeBots.end(), m_activeBots, current);
    }
}

// Picks a few bots from the two queues, the unplanned first, and divides the budget among them by
// their level's ticks. What is left in the queues is discarded at the next action pass, but those
// bots keep their priority and waiting time.
void BotManager::updateDecisionMaking(double budget) {
    const double end = clock() + budget;
    uint32_t counts[c_botLodLevelCount] = {};
    m_workList.clear();
    const auto take = [&](Queue& queue) {
        BotRecord* record = pop(queue, byDecisionPriority);
        const uint32_t level = record->bot->getLodLevel();
        if (level < c_botLodLevelCount) ++counts[level];
        m_workList.push_back(record);
    };
    // Places that planned bots do not need go to unplanned ones. With both interleaves at 2, no
    // planned bot waiting gives a limit of 4, one gives 3, and two or more give 2. The comparison
    // keeps the unsigned subtraction from wrapping below zero.
    const uint64_t plannedWaiting = m_plannedDecisionQueue.size();
    const uint64_t limit =
        (m_plannedInterleave > plannedWaiting ? m_plannedInterleave - plannedWaiting : 0) + m_unplannedInterleave;
    while (!m_unplannedDecisionQueue.empty() && m_workList.size() < limit) take(m_unplannedDecisionQueue);
    for (uint32_t i = 0; i < m_plannedInterleave && !m_plannedDecisionQueue.empty(); ++i) take(m_plannedDecisionQueue);
    if (m_workList.empty()) return;
    double total = 0.0;
    for (uint32_t level = 0; level < c_botLodLevelCount; ++level) total += double(counts[level]) * m_lodTicks[level];
    // With no ticks to share out there would be a division by zero below.
    if (total == 0.0) return;
    // One full bot at 3 ticks and one light bot at 1 make a total of 4, so they get three quarters
    // and one quarter of the budget.
    const double share = budget / total;
    for (BotRecord* record : m_workList) {
        const uint32_t level = record->bot->getLodLevel();
        double slice = level < c_botLodLevelCount ? m_lodTicks[level] * share : 0.0;
        if (slice > 0.0) {
            const double start = clock();
            record->bot->makeDecision(&slice);
            ++record->decisionSteps;
            record->decisionTime += clock() - start;
            record->waitTime = 0.0;
        }
        record->decisionPriority = 0;
        // Bots not reached keep their priority and waiting time, which puts them further ahead
        // next frame.
        if (clock() > end) return;
    }
}

// Works in two phases. First the queued bots are asked, with no time to spend, whether they start
// a search; then the running searches share the budget, including those just begun.
void BotManager::updatePathfinding(double budget) {
    const double end = clock() + budget;
    // Every bot that may start a search is asked, whatever the time.
    while (!m_pathQueue.empty()) {
        BotRecord* record = pop(m_pathQueue, byPathPriority);
        const double start = clock();
        Information* information = resolve(*record->bot);
        // A bot dropped here is not lost: rebuildBotMap queues it again next frame if its object
        // can move.
        if (!information || !information->getMobile()) continue;
        // A budget of zero asks for the start of a search and grants no time for searching.
        double none = 0.0;
        bool started = false, retry = false;
        const bool ok = record->bot->updatePathfinding(&none, &started, &retry);
        if (ok && started) {
            record->pathTime = clock() - start;
            record->pathSearchRunning = true;
            startSearching(record);
            record->pathPriority = 0;
        } else if (ok && retry) {
            // A postponed bot gains priority by its level, so it is asked earlier next time. A
            // start or a plain refusal sets the priority back to 0.
            record->pathSearchPostponed = true;
            const uint32_t level = record->bot->getLodLevel();
            if (level < c_botLodLevelCount) record->pathPriority += m_lodPriority[level];
        } else {
            record->pathPriority = 0;
            record->pathSearchRunning = false;
        }
    }
    if (m_searchingBots.empty()) return;
    double remaining = end - clock();
    // The starts may have used up the time already. The running searches then wait for the next
    // frame.
    if (remaining < 0.0) return;
    // First come, first served; only a search that ends takes its time off what the next ones get.
    for (auto node = m_searchingBots.begin(); node != m_searchingBots.end();) {
        BotRecord* record = *node;
        // A dead bot's search is dropped without a result, so the last recorded success is left as
        // it was.
        if (record->bot->isDead()) {
            record->pathSearchRunning = false;
            record->pathPriority = 0;
            node = endSearching(node);
            continue;
        }
        const double start = clock();
        // Each search is handed a copy, so whatever the call does to its slice leaves the
        // remaining time for the others untouched.
        double slice = remaining;
        bool started = false;
        const bool ok = record->bot->updatePathfinding(&slice, &started, nullptr);
        record->pathTime += clock() - start;
        // Started still being set means the search is not finished, and it keeps its place in the
        // list for the next frame. Otherwise it has ended, and ok says whether it succeeded.
        if (ok && started) {
            ++node;
            continue;
        }
        record->lastPathSearchSucceeded = ok;
        record->pathPriority = 0;
        record->pathSearchRunning = false;
        node = endSearching(node);
        if (clock() > end) return;
        remaining = end - clock();
    }
}

// Goes round the players, finds how far each can be heard, and reports him to the bots within that
// reach. The cursor outlives the frame, so when time runs out the next frame goes on with the
// following player.
void BotManager::updateNoise(double budget) {
    const double end = clock() + budget;
    if (!orn2::world::playerManager) return;
    const std::vector<IPlayer*>& players = orn2::world::playerManager->getPlayers();
    const size_t count = players.size();
    // The number of players may have fallen since the last frame, which would leave the cursor
    // past the end.
    if (m_noiseCursor >= count) m_noiseCursor = 0;
    const float now = m_timer.getTime();
    // Every loud player is heard against the same listeners: each bot's object is resolved once a frame.
    m_listeners.clear();
    for (uint32_t index : m_activeBots) {
        Bot& bot = *m_records[index]->bot;
        Information* own = resolve(bot);
        if (AIObject* listener = own ? own->getObject() : nullptr)
            m_listeners.push_back(Listener{&bot, static_cast<int32_t>(bot.getSide()), listener->getPosition()});
    }
    for (size_t step = 0; step < count; ++step) {
        IPlayer* player = players[m_noiseCursor];
        // Moved on before anything can skip or stop this step, so neither path makes the round
        // stick at one player.
        m_noiseCursor = m_noiseCursor + 1 < count ? m_noiseCursor + 1 : 0;
        IObject* controlled = player ? player->getVehicle() : nullptr;
        AIObject* noisy = controlled ? aiObjectOf(orn2::world::getRootObject(controlled)) : nullptr;
        // Objects with id 0 make no noise for anyone. Further down the id is compared with the
        // listener's side, so it serves as the side here.
        if (!noisy || noisy->getId() == 0) continue;
        const AIObjectArmament* armament = noisy->getArmament();
        const AIObjectMobile* mobile = noisy->getMobile();
        // Something that can neither shoot nor move has no noise to report.
        if (!armament && !mobile) continue;
        float shot = 0.0f;
        if (const Weapon* weapon = armament ? armament->getLastFiredWeapon() : nullptr)
            if (now - weapon->getLastFireTime() < c_shotNoiseTime) shot = weapon->getNoiseRadius();
        // The louder of the two counts; they are not added up. A shot matters for c_shotNoiseTime
        // after it was fired.
        const float radius = std::max(shot, mobile ? mobile->getNoiseRadius() : 0.0f);
        // Compared as squares to spare a root for each listener: a radius of 20 gives 400, and a
        // bot 15 away, at 225, hears it.
        const float reach = radius * radius;
        if (reach == 0.0f) continue;
        const orn2::Vec3 at = noisy->getPosition();
        for (const Listener& listener : m_listeners) {
            // Bots do not get reports about their own side.
            if (listener.side == noisy->getId() || orn2::distanceSquared(listener.at, at) > reach) continue;
            // The handle is fetched for the listener's side, so each side is given its own
            // information on the noisy object.
            listener.bot->reportNoise(noisy->getInformationHandle(listener.side));
        }
        // The clock is read after a loud player has been reported; quiet ones are passed over
        // without asking.
        if (clock() > end) return;
    }
}

// Takes a node from the spare list when there is one, so starting a search need not allocate. The
// pointer a spare node still holds is stale and is overwritten here before it is read.
void BotManager::startSearching(BotRecord* record) {
    if (m_spareSearchNodes.empty()) {
        m_searchingBots.push_back(record);
        return;
    }
    m_searchingBots.splice(m_searchingBots.end(), m_spareSearchNodes, m_spareSearchNodes.begin());
    m_searchingBots.back() = record;
}

// Returns the following node of the running list, fetched before the splice. The caller must go on
// from there, as the old node now belongs to the spare list.
std::list<BotRecord*>::iterator BotManager::endSearching(std::list<BotRecord*>::iterator node) {
    const auto next = std::next(node);
    m_spareSearchNodes.splice(m_spareSearchNodes.end(), m_searchingBots, node);
    return next;
}

// Gives the bots with the highest sensing priority, up to c_sensingPlaces of them, time to sense
// and to update their memory. Those with no place or no time keep their priority, which grows
// again next frame, so their turn comes.
void BotManager::updateSensing(double budget) {
    const double end = clock() + budget;
    m_workList.clear();
    uint32_t counted = 0;
    while (!m_sensingQueue.empty() && m_workList.size() < c_sensingPlaces) {
        BotRecord* record = pop(m_sensingQueue, bySensingPriority);
        // Bots that no longer resolve are skipped without taking up a place.
        if (!resolve(*record->bot)) continue;
        if (record->bot->getLodLevel() < c_botLodLevelCount) ++counted;
        m_workList.push_back(record);
    }
    // The full level's ticks stand for every level: each sensing bot gets an equal part.
    const double total = double(counted) * m_lodTicks[BLLFull];
    if (total == 0.0) return;
    const double share = budget / total;
    for (BotRecord* record : m_workList) {
        const double slice = record->bot->getLodLevel() < c_botLodLevelCount ? m_lodTicks[BLLFull] * share : 0.0;
        if (slice > 0.0) {
            const double start = clock();
            // The slice is divided between sensing and memory by their quotients, and sensing goes
            // first so that the memory update follows what was just seen.
            double sensing = slice * m_sensingQuotient;
            record->bot->sense(&sensing);
            double memory = slice * m_memoryUpdateQuotient;
            record->bot->updateMemory(&memory);
            ++record->sensingSteps;
            record->sensingTime += clock() - start;
            record->sensingPriority = 0;
        }
        if (clock() > end) return;
    }
}

// Settings and statistics

void BotManager::setLodLevelTicks(uint32_t full, uint32_t medium, uint32_t light) {
    m_lodTicks[BLLFull] = full;
    m_lodTicks[BLLMedium] = medium;
    m_lodTicks[BLLLight] = light;
}

// What a bot of each level gains per frame in the decision and sensing queues, and each time its
// path search is postponed.
void BotManager::setLodLevelPriority(uint32_t full, uint32_t medium, uint32_t light) {
    m_lodPriority[BLLFull] = full;
    m_lodPriority[BLLMedium] = medium;
    m_lodPriority[BLLLight] = light;
}

// How long a bot with a plan waits before it may decide again. The sign is dropped, so -0.5 is
// taken as 0.5.
void BotManager::setPlannedDecisionMakingThreshold(const double& full, const double& medium, const double& light) {
    m_plannedThreshold[BLLFull] = std::fabs(full);
    m_plannedThreshold[BLLMedium] = std::fabs(medium);
    m_plannedThreshold[BLLLight] = std::fabs(light);
}

void BotManager::setUnplannedDecisionMakingThreshold(const double& full, const double& medium,
                                                     const double& light) {
    m_unplannedThreshold[BLLFull] = std::fabs(full);
    m_unplannedThreshold[BLLMedium] = std::fabs(medium);
    m_unplannedThreshold[BLLLight] = std::fabs(light);
}

// The number of bots taken from each queue per frame. Places the planned bots leave free are added
// to the unplanned ones, but not the other way round.
void BotManager::setDecisionMakingInterleave(uint32_t planned, uint32_t unplanned) {
    m_plannedInterleave = planned;
    m_unplannedInterleave = unplanned;
}

// The arguments are weights: 3 and 1 give 0.75 and 0.25. If both are 0 the former split stays, as
// there is nothing to divide by.
void BotManager::setSensingQuotient(uint32_t sensing, uint32_t memoryUpdate) {
    const uint32_t sum = sensing + memoryUpdate;
    if (sum == 0) return;
    m_sensingQuotient = double(sensing) / double(sum);
    m_memoryUpdateQuotient = 1.0 - m_sensingQuotient;
}

// Weights again, of which two shares are stored. Sensing's part is whatever remains: 1, 1, 2 gives
// 0.25 and 0.25, and action() works out the other 0.5, which noise shares with sensing.
void BotManager::setSystemQuotient(uint32_t decisionMaking, uint32_t pathfinding, uint32_t sensing) {
    const uint32_t sum = decisionMaking + pathfinding + sensing;
    if (sum == 0) return;
    m_decisionMakingQuotient = double(decisionMaking) / double(sum);
    m_pathfindingQuotient = double(pathfinding) / double(sum);
}

void BotManager::resetAllBotStatistics() {
    for (uint32_t index = 0; index < m_records.size(); ++index) resetBotStatistics(index);
}

// Clears the step counts and times of acting, deciding and sensing. The path search values are
// left, because they also describe a search that may be running.
void BotManager::resetBotStatistics(uint32_t index) {
    if (index >= m_records.size()) return;
    BotRecord& record = *m_records[index];
    record.actionSteps = record.decisionSteps = record.sensingSteps = 0;
    record.actionTime = record.decisionTime = record.sensingTime = 0.0;
}

// Reads one field of a record, chosen by member pointer, and gives 0 or false for an unknown
// index. The getters below therefore need no check of their own.
template <typename T>
T BotManager::statistic(uint32_t index, T BotRecord::*field) const {
    const BotRecord* record = getRecord(index);
    return record ? record->*field : T{};
}

uint32_t BotManager::getBotActionSteps(uint32_t index) const { return statistic(index, &BotRecord::actionSteps); }
uint32_t BotManager::getBotDecisionSteps(uint32_t index) const { return statistic(index, &BotRecord::decisionSteps); }
uint32_t BotManager::getBotSensingSteps(uint32_t index) const { return statistic(index, &BotRecord::sensingSteps); }
double BotManager::getBotActionTime(uint32_t index) const { return statistic(index, &BotRecord::actionTime); }
double BotManager::getBotDecisionTime(uint32_t index) const { return statistic(index, &BotRecord::decisionTime); }
double BotManager::getBotSensingTime(uint32_t index) const { return statistic(index, &BotRecord::sensingTime); }
bool BotManager::isBotPathSearchRunning(uint32_t index) const {
    return statistic(index, &BotRecord::pathSearchRunning);
}
bool BotManager::hasBotPathSearchSucceeded(uint32_t index) const {
    return statistic(index, &BotRecord::lastPathSearchSucceeded);
}
bool BotManager::isBotPathSearchPostponed(uint32_t index) const {
    return statistic(index, &BotRecord::pathSearchPostponed);
}
double BotManager::getBotPathTime(uint32_t index) const { return statistic(index, &BotRecord::pathTime); }

// Reaches the bots on record at the time of the call, deactivated ones included. Bots added later
// are not touched by it.
void BotManager::enableBotScriptDebugger(bool on) {
    for (const auto& record : m_records) record->bot->enableScriptDebugger(on);
}

// The settings as the AI scripts tune them: the "AIBotManager.*" commands, one setter and one getter per setting
// and the switch of every bot's plan debugger. They are found only while a bot manager exists (after "AI.init");
// before that each answers "Unknown object or method!".
namespace botmanagercommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleTypes;
using M = IBotManagerModifier;

// Must stand above the commands: objects in one source file are initialised from top to bottom,
// and each command is given this list when it is built.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGBotManager);

// The commands get this function rather than the pointer itself, because they are built at
// start-up, before a manager exists. Asking at the time of the call finds whichever manager is
// there then.
IBotManagerModifier* modifier() { return botManagerModifier; }

// The unsigned settings as the console spells their type.
constexpr ConsoleTypes c_threeUints{nullptr, {"orn2::uint", "orn2::uint", "orn2::uint"}};
constexpr ConsoleTypes c_twoUints{nullptr, {"orn2::uint", "orn2::uint"}};
constexpr ConsoleTypes c_uintResult{"orn2::uint", {}};

ConsoleCategory s_botManager("AIBotManager", orn2::c_fullAccess);
ConsoleMethod<&M::setLodLevelTicks> s_setLodLevelTicks(list, "setLodLevelTicks", c_threeUints, &modifier);
ConsoleMethod<&M::setLodLevelPriority> s_setLodLevelPriority(list, "setLodLevelPriority", c_threeUints, &modifier);
// The thresholds are floating-point values, so their commands go without the spelled-out types
// that the unsigned ones need.
ConsoleMethod<&M::setPlannedDecisionMakingThreshold> s_setPlannedThreshold(
    list, "setPlannedDecisionMakingThreshold", &modifier);
ConsoleMethod<&M::setUnplannedDecisionMakingThreshold> s_setUnplannedThreshold(
    list, "setUnplannedDecisionMakingThreshold", &modifier);
ConsoleMethod<&M::setDecisionMakingInterleave> s_setInterleave(list, "setDecisionMakingInterleave", c_twoUints,
                                                                &modifier);
ConsoleMethod<&M::setSensingQuotient> s_setSensingQuotient(list, "setSensingQuotient", c_twoUints, &modifier);
ConsoleMethod<&M::setSystemQuotient> s_setSystemQuotient(list, "setSystemQuotient", c_threeUints, &modifier);
// The getters for unsigned values name their result type in the same spelling, with an empty
// argument list.
ConsoleMethod<&M::getLodLevelFullTicks> s_getFullTicks(list, "getLodLevelFullTicks", c_uintResult, &modifier);
ConsoleMethod<&M::getLodLevelMediumTicks> s_getMediumTicks(list, "getLodLevelMediumTicks", c_uintResult,
                                                           &modifier);
ConsoleMethod<&M::getLodLevelLightTicks> s_getLightTicks(list, "getLodLevelLightTicks", c_uintResult, &modifier);
ConsoleMethod<&M::getLodLevelFullPriority> s_getFullPriority(list, "getLodLevelFullPriority", c_uintResult,
                                                             &modifier);
ConsoleMethod<&M::getLodLevelMediumPriority> s_getMediumPriority(list, "getLodLevelMediumPriority", c_uintResult,
                                                                 &modifier);
ConsoleMethod<&M::getLodLevelLightPriority> s_getLightPriority(list, "getLodLevelLightPriority", c_uintResult,
                                                               &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingThresholdFull> s_getPlannedFull(
    list, "getPlannedDecisionMakingThresholdFull", &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingThresholdMedium> s_getPlannedMedium(
    list, "getPlannedDecisionMakingThresholdMedium", &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingThresholdLight> s_getPlannedLight(
    list, "getPlannedDecisionMakingThresholdLight", &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingThresholdFull> s_getUnplannedFull(
    list, "getUnplannedDecisionMakingThresholdFull", &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingThresholdMedium> s_getUnplannedMedium(
    list, "getUnplannedDecisionMakingThresholdMedium", &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingThresholdLight> s_getUnplannedLight(
    list, "getUnplannedDecisionMakingThresholdLight", &modifier);
ConsoleMethod<&M::getPlannedDecisionMakingInterleave> s_getPlannedInterleave(
    list, "getPlannedDecisionMakingInterleave", c_uintResult, &modifier);
ConsoleMethod<&M::getUnplannedDecisionMakingInterleave> s_getUnplannedInterleave(
    list, "getUnplannedDecisionMakingInterleave", c_uintResult, &modifier);
ConsoleMethod<&M::getSensingQuotient> s_getSensingQuotient(list, "getSensingQuotient", &modifier);
ConsoleMethod<&M::getMemoryUpdateQuotient> s_getMemoryUpdateQuotient(list, "getMemoryUpdateQuotient", &modifier);
ConsoleMethod<&M::getSystemDecisionMakingQuotient> s_getSystemDecisionMakingQuotient(
    list, "getSystemDecisionMakingQuotient", &modifier);
ConsoleMethod<&M::getSystemPathfindingQuotient> s_getSystemPathfindingQuotient(list, "getSystemPathfindingQuotient",
                                                                              &modifier);
ConsoleMethod<&M::getSystemSensingQuotient> s_getSystemSensingQuotient(list, "getSystemSensingQuotient",
                                                                      &modifier);
ConsoleMethod<&M::enableBotScriptDebugger> s_enableBotScriptDebugger(list, "enableBotScriptDebugger", &modifier);

}  // namespace
}  // namespace botmanagercommands

}  // namespace kesk::vd::ai
