/*
 * Drives the AI through each frame and owns the parts it runs with. The time step is stored first;
 * the update then turns it into time budgets, lets the radio fade, gives one side's strategic AI
 * its turn, advances the shots and finally lets the bots act. The bot manager keeps the bots'
 * records, and the strategic AIs hold the same bots by side, so adding or removing a bot has to be
 * told to both. Other code reaches these objects through global pointers, which are taken only
 * when free and given back only by the object they point to.
 */
#include "AI/AIMain.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AICollisionHandler.h"
#include "AI/AILODManager.h"
#include "AI/AIConsole.h"
#include "AI/AIDebugRenderer.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/SAI.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIRadio.h"
#include "AI/Bot.h"
#include "AI/BotManager.h"
#include "AI/BotPlacements.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "AI/WeaponFireArm.h"
#include "AI/WeaponTemplateManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IAICollisionHandler.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"

namespace kesk::vd::ai {

using orn2::world::IPlayer;

namespace {

// The AI object constructed last and still alive.
AIMain* s_lastMade = nullptr;

// The path maps' grid follows the world map size the settings hold then (none: a map of one cell).
void setMapGeometry() {
    AIMapGeometry::setWorldMapSize(aiSettings ? aiSettings->getWorldMapSizeX() : 0.0f,
                                   aiSettings ? aiSettings->getWorldMapSizeZ() : 0.0f);
}

// Seconds with microsecond steps, taken from the system clock. Only the difference from the
// construction time is handed out.
double wallClockNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return double(now.tv_sec) + double(now.tv_usec) * 1e-6;
}

}  // namespace

AIMain::AIMain() : m_debugRenderer(std::make_unique<AIDebugRenderer>()), m_clockStart(wallClockNow()) {
    s_lastMade = this;
    // Only one AI runs the process's bots.
    if (!orn2::world::aiMain) orn2::world::aiMain = this;
    // As with the main pointer above, a second AI made while the first lives does not take over
    // its clock.
    if (!aiTimer) aiTimer = this;
    // Must come before the path-finding service is made, since its maps lie on this geometry.
    setMapGeometry();
    m_pathfinding = std::make_unique<AIPathfinding>();
}

AIMain::~AIMain() {
    // The bots go while the clock they read still runs, and before the strategic AIs that hold them.
    m_botManager.reset();
    for (auto& sai : m_sais) sai.reset();
    m_pathfinding.reset();
    // The handler is a member and is freed only after this body, so the pointers to it are cleared
    // while it still exists. Another AI's handler stays registered.
    if (aiCollisionHandler == m_collisionHandler.get()) aiCollisionHandler = nullptr;
    if (m_collisionHandler && orn2::world::aiCollisionHandler == m_collisionHandler.get())
        orn2::world::aiCollisionHandler = nullptr;
    if (orn2::world::aiMain == this) orn2::world::aiMain = nullptr;
    if (s_lastMade == this) s_lastMade = nullptr;
    if (aiTimer == this) aiTimer = nullptr;
}

AIMain* AIMain::getInstance() {
    // Behaviours ask on every update; the cast is left for a global that is not the AI made last.
    orn2::world::IAIMain* global = orn2::world::aiMain;
    // With two AIs alive the global holds the first and this pointer the second, so the comparison
    // fails and the cast finds the first. A null global gives null through the cast as well.
    if (s_lastMade && global == static_cast<orn2::world::IAIMain*>(s_lastMade)) return s_lastMade;
    return dynamic_cast<AIMain*>(global);
}

std::unique_ptr<BotManager> AIMain::makeBotManager() {
    // This form of new answers null when there is no memory for the object, so the failure can be
    // logged. The manager may therefore be null even after initialisation, which is why its users
    // test it.
    std::unique_ptr<BotManager> made(new (std::nothrow) BotManager(*this));
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// Each part is made only when it is missing, so a second call keeps the running bots and handlers.
std::string AIMain::init(int32_t) {
    if (!m_environment) m_environment = std::make_unique<VDEnvironment>();
    if (!m_collisionHandler) {
        m_collisionHandler = std::make_unique<AICollisionHandler>();
        if (!aiCollisionHandler) aiCollisionHandler = m_collisionHandler.get();
        // The game's shots reach the bots through it.
        if (!orn2::world::aiCollisionHandler) orn2::world::aiCollisionHandler = m_collisionHandler.get();
    }
    if (!m_botManager) m_botManager = makeBotManager();
    m_initialized = true;
    return "AIMain initiated.";
}

// Ends the bots, the strategic AIs and the path maps only. The environment, the collision handler,
// the player list, the clock and the initialised mark all stay as they are.
void AIMain::shutdown() {
    // The strategic AIs hold the bots that go with the manager.
    for (auto& sai : m_sais) sai.reset();
    setMapGeometry();
    // The old manager clears the pointers as it goes, the new one sets them.
    m_botManager.reset();
    // Freeing the old manager has to be a separate step before this one: an assignment alone would
    // build the new manager first and then end the old one, which would clear the pointers the new
    // one had just set.
    m_botManager = makeBotManager();
    if (m_botManager) m_botManager->reset();
    // The new service's maps lie on the geometry just set.
    m_pathfinding.reset();
    m_pathfinding = std::make_unique<AIPathfinding>();
    // This is the service's own reset, called on the new object; the one above, on the smart
    // pointer, frees the old service.
    m_pathfinding->reset();
}

void AIMain::objectMoved(orn2::IBase* aiObject) {
    // The cast gives null for a null argument or an object of another kind, and the notice is then
    // ignored.
    AIObject* object = dynamic_cast<AIObject*>(aiObject);
    if (m_environment && object) m_environment->objectMoved(*object);
}

// An AI template wins over a weapon template of the same name. Once one is found the weapon
// templates are not tried, even when it makes no object.
void AIMain::attachAIData(orn2::world::IObject* owner, const std::string& aiTemplateName) {
    if (!owner) return;
    if (AITemplate* found = aiTemplateManager ? aiTemplateManager->findTemplate(aiTemplateName) : nullptr) {
        AIObject* made = found->createAIObject(0, owner);
        if (!made) return;
        owner->setComponent(orn2::world::IID_IAIObject, made);
        // Gives up the reference held here, and only after the owner has been handed the object.
        made->release();
        return;
    }
    const WeaponTemplate* weapon = weaponTemplateManager ? weaponTemplateManager->findTemplate(aiTemplateName) : nullptr;
    WeaponFireArm* model = weapon ? WeaponFireArm::create(*weapon, owner) : nullptr;
    if (!model) return;
    owner->setComponent(orn2::world::IID_IAIWeaponModel, model);
    model->release();
}

double AIMain::getWallClock() const { return wallClockNow() - m_clockStart; }

// Has to run before the frame's update, which budgets from the frame time stored here. The total
// is kept as a double so that small steps still count after a long run; it is narrowed to float
// only when read.
void AIMain::advanceTime(float tickTime) {
    m_time += tickTime;
    m_frameTime = tickTime;
}

bool AIMain::update() {
    // With a frame of 0.05 s and the default quotients, the AI gets 0.01 s. The bots get 0.0095 s
    // of it, or 0.0083125 s with the strategic AI on, whose side then gets 0.0011875 s.
    const double aiTime = double(m_frameTime) * m_aiSystemQuotient;
    m_botManagerTime = aiTime * c_componentsShare;
    if (aiRadio) aiRadio->update(getTime());
    if (m_saiEnabled) {
        updateStrategicAI(aiTime);
        // The bots' share is cut whenever the switch is on, also in a frame where no strategic AI
        // had a turn.
        m_botManagerTime *= m_botManagerQuotient;
    }
    // The bots' shots in flight first, so their acts see how far each went.
    if (m_collisionHandler) m_collisionHandler->updateProjectiles();
    if (m_botManager) m_botManager->action(m_botManagerTime);
    // The levels the bots act at next frame.
    if (m_botManager && aiLodManager) aiLodManager->update(*m_botManager);
    // The installed renderer: a test may have put its own in place of the AI's.
    if (aiDebugRenderer) aiDebugRenderer->update();
    return true;
}

// Sides take turns, one a frame. The turn counts from 0 and the sides from 1, so with two sides
// turn 0 runs side 1, turn 1 runs side 2, and then it starts over. The number of sides is held to
// 2, as place 0 of the array stays empty.
void AIMain::updateStrategicAI(double aiTime) {
    const int32_t sides = std::min(aiSettings ? aiSettings->getNSides() : 0, c_saiPlaces - 1);
    if (sides <= 0) return;
    // The number of sides can drop between frames: a turn of 1 left from two sides would otherwise
    // pick side 2 when only side 1 remains.
    if (m_saiTurn >= sides) m_saiTurn = 0;
    SAI* sai = getSAI(m_saiTurn + 1);
    // The turn moves on before the null test, so a side without a strategic AI loses its own frame
    // but does not hold up the other.
    m_saiTurn = (m_saiTurn + 1) % sides;
    if (!sai) return;
    writeBreadcrumb("SAI::updateBegin", 0);
    sai->update(static_cast<float>(aiTime * c_componentsShare * m_saiQuotient));
    writeBreadcrumb("SAI::updateEnd", 0);
}

SAI* AIMain::getSAI(int32_t side) const {
    return side >= 1 && side < c_saiPlaces ? m_sais[side].get() : nullptr;
}

int32_t AIMain::chooseSpawnGroup(int32_t side) {
    SAI* sai = getSAI(side);
    return sai ? sai->chooseSpawnGroup() : 0;
}

void AIMain::createSAI() {
    const int32_t sides = aiSettings ? aiSettings->getNSides() : 0;
    // Place 0 is unused, so three places serve two sides and a third side already brings the
    // warning. Sides 1 and 2 are still made.
    if (sides >= c_saiPlaces)
        VD_LOG(orn2::c_DTWarning) << "AI.createSAI: " << sides << " sides; strategic AIs are made for sides 1 and 2";
    // The strategic maps lie over the world from its corner. Seam: the AI is not told the world's size (the
    // console's "worldsize"), so the maps take its default, over which their update finds each information's cell.
    constexpr float c_worldSize = 4096.0f;
    // The call below needs its namespace: inside the class the bare name means this method, which
    // takes no arguments.
    for (int32_t side = 1; side <= std::min(sides, c_saiPlaces - 1); ++side)
        m_sais[side] =
            ai::createSAI(side, m_saiMapXDimension, m_saiMapYDimension, 0.0f, 0.0f, c_worldSize, c_worldSize);
}

// A null bot is accepted here and in the withdrawal, so callers can pass on the result of a lookup
// untested.
void AIMain::announceBot(Bot* bot) {
    if (SAI* sai = bot ? getSAI(static_cast<int32_t>(bot->getSide())) : nullptr) sai->addBot(bot);
}

void AIMain::withdrawBot(Bot* bot) {
    if (SAI* sai = bot ? getSAI(static_cast<int32_t>(bot->getSide())) : nullptr) sai->removeBot(bot);
}

void AIMain::setSaiMapXDimension(int32_t size) {
    m_saiMapXDimension = size;
    for (auto& sai : m_sais)
        if (sai) sai->setMapXDimension(size);
}

void AIMain::setSaiMapYDimension(int32_t size) {
    m_saiMapYDimension = size;
    for (auto& sai : m_sais)
        if (sai) sai->setMapYDimension(size);
}

void AIMain::showAll(bool on) {
    m_showBotUrgencies = m_showStrategies = m_showSAIStats = m_showBotStats = m_showStrategicAreas = on;
}

void AIMain::showStrategic(bool on) { m_showStrategies = m_showSAIStats = m_showStrategicAreas = on; }

void AIMain::showBot(bool on) { m_showBotUrgencies = m_showBotStats = on; }

void AIMain::setAttachCamera(bool on) {
    if (!on) {
        m_cameraAttached = false;
        return;
    }
    if (m_cameraAttached) return;
    const uint32_t bots = m_botManager ? m_botManager->getBotCount() : 0;
    if (bots == 0) return;
    if (m_cameraBotIndex >= bots) m_cameraBotIndex = 0;
    m_cameraAttached = true;
}

void AIMain::attachCameraCycle() {
    if (!m_cameraAttached) return;
    const uint32_t bots = m_botManager ? m_botManager->getBotCount() : 0;
    // Wraps past the last bot, so with 3 bots index 2 goes to 0. It also brings back an index left
    // too high after bots have gone, and gives 0 when there are none.
    if (++m_cameraBotIndex >= bots) m_cameraBotIndex = 0;
}

void AIMain::addPlayer(IPlayer* player) {
    // Each player is listed once, so adding one again changes nothing. The list does not own the
    // players.
    if (player && std::find(m_players.begin(), m_players.end(), player) == m_players.end())
        m_players.push_back(player);
}

void AIMain::removePlayer(IPlayer* player) {
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
    if (!m_botManager || !player) return;
    // The bot keeps its record without a player; its unit goes.
    withdrawBot(m_botManager->getBotByPlayerId(player->getId()));
    // Comes last because the lookup above finds the bot by its player's id, and here the bot lets
    // that player go.
    m_botManager->forgetPlayer(player);
}

int32_t AIMain::getBotCount() { return m_botManager ? static_cast<int32_t>(m_botManager->getBotCount()) : 0; }

bool AIMain::addBot(IPlayer* player, int32_t team, PersonalityTableSet* moralTable, const float* baseWeights,
                    orn2::world::IObject* vehicle) {
    if (!m_botManager || !m_botManager->addBot(player, uint32_t(team), moralTable, baseWeights, vehicle)) return false;
    fitSearchResources();
    // The bot is fetched as the last one added, so no other add may come between.
    announceBot(m_botManager->getLastAddedBot());
    return true;
}

void AIMain::fitSearchResources() {
    if (!m_pathfinding || !m_botManager) return;
    const uint32_t bots = m_botManager->getBotCount();
    // 7 bots get 7 resources, 8 get 4 and 20 get 10, within the path finding's maximum.
    m_pathfinding->setNumAStarResources(std::min(bots > 7 ? bots / 2 : bots, AIPathfinding::c_maxAStarResources));
}

bool AIMain::addUnspawnedBot(IPlayer* player, int32_t team, PersonalityTableSet* moralTable,
                             const float* baseWeights) {
    // Compared as signed 64-bit numbers because the limit is -1 while no settings exist: 0 >= -1
    // then refuses the bot. As unsigned 32-bit numbers, -1 would be the largest limit of all.
    if (!m_botManager || int64_t(m_botManager->getBotCount()) >= int64_t(getMaxNBots())) return false;
    if (!m_botManager->addUnspawnedBot(player, uint32_t(team), moralTable, baseWeights)) return false;
    announceBot(m_botManager->getLastAddedBot());
    return true;
}

void AIMain::addBotForPlayer(IPlayer* player, int32_t team, const std::string& name) {
    if (!m_botManager || !player) return;
    // Reuse is tried first because it is not held to the limit on bots; only the new record made
    // below is.
    if (m_botManager->reuseDeactivatedBot(player, uint32_t(team), name)) {
        announceBot(m_botManager->getBotByPlayerId(player->getId()));
        return;
    }
    addUnspawnedBot(player, team, aiConsole ? aiConsole->getStandardMoralAdmin(team) : nullptr,
                    aiConsole ? aiConsole->getStandardPersonality(team) : nullptr);
}

bool AIMain::spawnBot(int32_t team) { return botPlacements.spawnBot(team); }

bool AIMain::deactivateBotOfPlayer(int32_t playerId) {
    // Fetched before the deactivation, so the withdrawal does not depend on the player's id still
    // leading to the bot afterwards.
    Bot* bot = m_botManager ? m_botManager->getBotByPlayerId(playerId) : nullptr;
    if (!m_botManager || m_botManager->deactivateBot(playerId) < 0) return false;
    withdrawBot(bot);
    return true;
}

int32_t AIMain::releaseDeadBotOfSide(int32_t side) {
    const int32_t index = m_botManager ? m_botManager->releaseDeadBotOfSide(uint32_t(side)) : -1;
    // An index of 0 or more can only have come from the manager, so the pointer needs no second
    // test here.
    if (index >= 0) withdrawBot(m_botManager->getBotChecked(uint32_t(index)));
    return index;
}

float AIMain::getViewDistance() {
    return aiSettings ? aiSettings->getViewDistance() : AISettings::c_defaultViewDistance;
}

int32_t AIMain::getMaxNBots() { return aiSettings ? aiSettings->getMaxNBots() : -1; }

// The strategic AIs stay in place and only reset their own state, unlike in the shutdown, which
// frees them.
void AIMain::onRestartMap() {
    if (aiStrategicObjectManager) aiStrategicObjectManager->restart();
    for (auto& sai : m_sais)
        if (sai) sai->reset();
}

void AIMain::onBotDied(int32_t playerId) {
    if (m_botManager) m_botManager->onPlayerDied(playerId);
}

void AIMain::onBotSpawned(int32_t playerId) {
    if (m_botManager) m_botManager->onPlayerRespawned(playerId);
}

void AIMain::onBotVehicleChanged(int32_t playerId) {
    if (!m_botManager) return;
    Bot* bot = m_botManager->getBotByPlayerId(playerId);
    const AIPlayerRef* player = bot ? bot->getPlayerRef() : nullptr;
    // The notice is passed on even when the player has no bot, then with a null object.
    m_botManager->onVehicleChanged(playerId, player ? player->getVehicleAIObject() : nullptr);
}

orn2::world::IObject* AIMain::getChosenVehicle(IPlayer* player) {
    return m_botManager ? m_botManager->getChangeTargetObject(player) : nullptr;
}

void AIMain::requestPositionForPlayer(IPlayer* human, IPlayer* bot) {
    if (m_botManager) m_botManager->onAddressedByPlayer(human, bot);
}

void AIMain::setAISystemComponentsQuotient(uint32_t botManagerWeight, uint32_t saiWeight) {
    // The sum is unsigned and wraps, so weights of 4294967295 and 1 also count as 0 and change
    // nothing; the test keeps the divisions below from dividing by zero. Weights of 7 and 1 give
    // 0.875 and 0.125, the default shares.
    const uint32_t sum = botManagerWeight + saiWeight;
    if (sum == 0) return;
    m_botManagerQuotient = double(botManagerWeight) / double(sum);
    m_saiQuotient = double(saiWeight) / double(sum);
}

void AIMain::setBotStatisticUpdateSpeed(double speed) { m_botStatisticUpdateSpeed = std::fabs(speed); }

void AIMain::hearRadioMessage(uint16_t message, int32_t team, int32_t senderId, const orn2::Vec3& at,
                              bool broadcast) {
    if (!aiRadio || !m_botManager || !aiRadio->isSubscribed(message)) return;
    for (uint32_t index = 0; index < m_botManager->getBotCount(); ++index) {
        Bot* bot = m_botManager->getBot(index);
        IPlayer* player = bot && bot->getPlayerRef() ? bot->getPlayerRef()->getPlayer() : nullptr;
        // A record without a player cannot hear, and the sender is left out by player id, since it
        // may itself be a bot of the team.
        if (!player || bot->isDeactivated() || int64_t(bot->getSide()) != team || player->getId() == senderId)
            continue;
        if (!broadcast) {
            orn2::world::IObject* vehicle = player->getVehicle();
            // The distance is taken from the vehicle the player is in, and a bot at exactly the
            // range still hears.
            if (!vehicle || orn2::distance(vehicle->getPosition(), at) > c_radioRange) continue;
        }
        // The receiver is named by its bot index, not its player id, and the strength is the same
        // at any distance.
        aiRadio->receive(message, bot->getBotIndex(), 1.0f);
    }
}

}  // namespace kesk::vd::ai
