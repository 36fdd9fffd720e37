#include "AI/AILODManager.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "AI/AIPlayerRef.h"
#include "AI/IBotManager.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"

namespace kesk::vd::ai {

namespace lodmanager {
namespace {

std::unique_ptr<AILODManager>& instance() {
    static std::unique_ptr<AILODManager> made;
    return made;
}

// Where a player looks from, or false.
bool cameraOf(orn2::world::IPlayer& player, orn2::Vec3& at) {
    orn2::world::IObject* object = player.getVehicle();
    if (!object) object = orn2::queryAs<orn2::world::IObject>(player.getCamera(), orn2::world::IID_IObject);
    if (!object) return false;
    at = object->getPosition();
    return true;
}

bool positionOf(const Bot& bot, orn2::Vec3& at) {
    const AIPlayerRef* ref = bot.getPlayerRef();
    orn2::world::IPlayer* player = ref ? ref->getPlayer() : nullptr;
    orn2::world::IObject* object = player ? player->getVehicle() : nullptr;
    if (!object) return false;
    at = object->getPosition();
    return true;
}

}  // namespace
}  // namespace lodmanager

AILODManager::AILODManager(float basicDistance, float distanceFactor)
    : m_basicDistance(basicDistance), m_createdBasicDistance(basicDistance), m_distanceFactor(distanceFactor) {
    aiLodManager = this;
    orn2::world::aiPlayerWatch = this;
}

AILODManager::~AILODManager() {
    if (aiLodManager == this) aiLodManager = nullptr;
    if (orn2::world::aiPlayerWatch == this) orn2::world::aiPlayerWatch = nullptr;
}

std::string AILODManager::create(float basicDistance, float distanceFactor) {
    std::unique_ptr<AILODManager>& made = lodmanager::instance();
    if (made) return "LODManager already created.";
    made = std::make_unique<AILODManager>(basicDistance, distanceFactor);
    return "LODManager created.";
}

void AILODManager::destroy() { lodmanager::instance().reset(); }

void AILODManager::fitToViewDistance(float viewDistance) {
    if (m_basicDistance > viewDistance) m_basicDistance = viewDistance;
    else if (viewDistance > m_basicDistance && m_createdBasicDistance > m_basicDistance)
        m_basicDistance = std::min(viewDistance, m_createdBasicDistance);
}

BotLodLevel AILODManager::levelAt(float squaredDistance) const {
    if (squaredDistance <= m_basicDistance * m_basicDistance) return BLLFull;
    const float medium = m_basicDistance * m_distanceFactor;
    return squaredDistance <= medium * medium ? BLLMedium : BLLLight;
}

BotLodLevel AILODManager::levelFor(const orn2::Vec3& position, const orn2::Vec3* cameras, size_t cameraCount) const {
    float nearest = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < cameraCount; ++i) nearest = std::min(nearest, orn2::lengthSquared(orn2::sub(cameras[i], position)));
    return levelAt(nearest);
}

void AILODManager::meetPlayers() {
    if (!orn2::world::playerManager) return;
    for (orn2::world::IPlayer* player : orn2::world::playerManager->getPlayers()) {
        if (!player || player->isAi()) continue;
        if (std::find(m_players.begin(), m_players.end(), player) == m_players.end()) m_players.push_back(player);
    }
}

void AILODManager::update(const IBotManager& bots) {
    const uint32_t count = bots.getBotCount();
    if (!m_enabled) {
        for (uint32_t i = 0; i < count; ++i) bots.getBot(i)->setLodLevel(BLLFull);
        return;
    }
    meetPlayers();
    m_cameras.clear();
    orn2::Vec3 at;
    for (orn2::world::IPlayer* player : m_players)
        if (lodmanager::cameraOf(*player, at)) m_cameras.push_back(at);
    for (uint32_t i = 0; i < count; ++i) {
        Bot* bot = bots.getBot(i);
        if (bot->isDeactivated() || !lodmanager::positionOf(*bot, at)) continue;
        bot->setLodLevel(levelFor(at, m_cameras.data(), m_cameras.size()));
    }
}

void AILODManager::forgetPlayer(orn2::world::IPlayer* player) {
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

void AILODManager::clear() {
    m_players.clear();
    m_cameras.clear();
    m_enabled = true;
}

}  // namespace kesk::vd::ai
