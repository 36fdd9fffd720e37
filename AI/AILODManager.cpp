/*
 * Rates each bot by its squared distance to the nearest human camera. Each update first brings the
 * list of human players up to date, then rebuilds the camera set from it, then sets the bots'
 * levels, so the order of these steps matters. The player list holds plain pointers that are used
 * every enabled frame, and it relies on being told when a player goes.
 */
#include "AI/AILODManager.h"

#include <algorithm>
#include <cstring>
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

// The holder starts empty, is filled by create and emptied by destroy, so a manager can be created
// again afterwards.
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

// The squared distance to the nearest camera, infinite for none. Four cameras side by side in the lanes of one
// register: no test waits on the comparison before it, and the sums are those of the one-by-one loop.
float nearestSquared(const orn2::Vec3& at, const AILODManager::CameraSet& cameras) {
    using Lanes = float __attribute__((vector_size(16)));
    // Starting from infinity lets the first real distance win and leaves infinity as the answer
    // when there are no cameras.
    constexpr float c_far = std::numeric_limits<float>::infinity();
    const size_t count = cameras.size();
    const Lanes x0 = {at.x, at.x, at.x, at.x}, y0 = {at.y, at.y, at.y, at.y}, z0 = {at.z, at.z, at.z, at.z};
    Lanes best = {c_far, c_far, c_far, c_far};
    size_t i = 0;
    // Only whole groups of four are loaded, so no read passes the end of the arrays. With 6
    // cameras, one pass takes the first four and the loop below takes the other two.
    for (; i + 4 <= count; i += 4) {
        Lanes x, y, z;
        std::memcpy(&x, cameras.x.data() + i, sizeof x);
        std::memcpy(&y, cameras.y.data() + i, sizeof y);
        std::memcpy(&z, cameras.z.data() + i, sizeof z);
        const Lanes dx = x - x0, dy = y - y0, dz = z - z0;
        const Lanes squared = dx * dx + dy * dy + dz * dz;
        // The choice is made lane by lane, so each lane keeps its own minimum until the four are
        // merged after the loop.
        best = squared < best ? squared : best;
    }
    float nearest = std::min(std::min(best[0], best[1]), std::min(best[2], best[3]));
    for (; i < count; ++i) {
        const float dx = cameras.x[i] - at.x, dy = cameras.y[i] - at.y, dz = cameras.z[i] - at.z;
        nearest = std::min(nearest, dx * dx + dy * dy + dz * dz);
    }
    return nearest;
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

// Created with 100, a view distance of 60 lowers the basic distance to 60, a later 80 raises it to
// 80, and 150 raises it only to 100.
void AILODManager::fitToViewDistance(float viewDistance) {
    if (m_basicDistance > viewDistance) m_basicDistance = viewDistance;
    else if (viewDistance > m_basicDistance && m_createdBasicDistance > m_basicDistance)
        m_basicDistance = std::min(viewDistance, m_createdBasicDistance);
}

// Both limits are squared to match the argument, which saves a square root. With a basic distance
// of 50 and a factor of 2, up to 2500 is full, up to 10000 medium and anything above light.
BotLodLevel AILODManager::levelAt(float squaredDistance) const {
    if (squaredDistance <= m_basicDistance * m_basicDistance) return BLLFull;
    const float medium = m_basicDistance * m_distanceFactor;
    return squaredDistance <= medium * medium ? BLLMedium : BLLLight;
}

BotLodLevel AILODManager::levelFor(const orn2::Vec3& position, const CameraSet& cameras) const {
    return levelAt(lodmanager::nearestSquared(position, cameras));
}

// Builds a new set on each call, which may allocate; the frame's update uses the other overload
// with its reused set.
BotLodLevel AILODManager::levelFor(const orn2::Vec3& position, const orn2::Vec3* cameras, size_t cameraCount) const {
    CameraSet set;
    for (size_t i = 0; i < cameraCount; ++i) set.add(cameras[i]);
    return levelFor(position, set);
}

void AILODManager::meetPlayers() {
    if (!orn2::world::playerManager) return;
    const std::vector<orn2::world::IPlayer*>& players = orn2::world::playerManager->getPlayers();
    // The game tells of every player it removes: while the list keeps the size it had when last met, and nobody
    // was forgotten since, it holds nobody new, and the frame pays no search per player.
    if (players.size() == m_metListSize) return;
    m_metListSize = players.size();
    for (orn2::world::IPlayer* player : players) {
        if (!player || player->isAi()) continue;
        // The search is needed because a changed size walks the whole list again, including the
        // players met before.
        if (std::find(m_players.begin(), m_players.end(), player) == m_players.end()) m_players.push_back(player);
    }
}

void AILODManager::update(const IBotManager& bots) {
    const uint32_t count = bots.getBotCount();
    // Returning here leaves the player list as it was; newcomers are met in the first update after
    // enabling.
    if (!m_enabled) {
        for (uint32_t i = 0; i < count; ++i) bots.getBot(i)->setLodLevel(BLLFull);
        return;
    }
    meetPlayers();
    m_cameras.clear();
    orn2::Vec3 at;
    for (orn2::world::IPlayer* player : m_players)
        if (lodmanager::cameraOf(*player, at)) m_cameras.add(at);
    for (uint32_t i = 0; i < count; ++i) {
        Bot* bot = bots.getBot(i);
        // The position is overwritten for each bot, which is fine because the cameras were already
        // copied into the set.
        if (bot->isDeactivated() || !lodmanager::positionOf(*bot, at)) continue;
        bot->setLodLevel(levelFor(at, m_cameras));
    }
}

// Must be told before the player is destroyed, or the next update would call through a dangling
// pointer. Resetting the met size matters as well: if one of 8 players leaves and another joins,
// the size is 8 again and the newcomer would be missed.
void AILODManager::forgetPlayer(orn2::world::IPlayer* player) {
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
    m_metListSize = c_unmet;
}

void AILODManager::clear() {
    m_players.clear();
    // Without this, a game list of unchanged size would be skipped and the emptied player list
    // would stay empty.
    m_metListSize = c_unmet;
    m_cameras.clear();
    m_enabled = true;
}

}  // namespace kesk::vd::ai
