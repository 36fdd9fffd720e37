/*
 * Passes a bot's questions and orders on to the game player it refers to. What the engine's player
 * interface offers is called straight through the held pointer; team, spawn group and kit belong
 * to the game's own player class and need a cast first, while input is packed and queued through a
 * further interface. A missing player, or one of the wrong class, gives a fallback value or drops
 * the order without a word.
 */
#include "AI/AIPlayerRef.h"

#include "AI/AIObject.h"
#include "AI/Weapon.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/IAIGame.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd::ai {

namespace {

// A null pointer casts to null, so callers test the result alone: it covers an empty reference and
// a player of another class.
VDPlayer* gamePlayer(orn2::world::IPlayer* player) { return dynamic_cast<VDPlayer*>(player); }

}  // namespace

std::string AIPlayerRef::getName() const { return m_player ? m_player->getName() : std::string(); }

void AIPlayerRef::setName(const std::string& name) {
    if (m_player) m_player->setName(name);
}

int32_t AIPlayerRef::getPlayerId() const { return m_player ? m_player->getId() : -1; }

int32_t AIPlayerRef::getVehicleInputId() const { return m_player ? m_player->getVehicleInputId() : -1; }

AIObject* AIPlayerRef::getVehicleAIObject() const { return m_player ? aiObjectOf(m_player->getVehicle()) : nullptr; }

bool AIPlayerRef::isAlive() const {
    orn2::world::IPlayerGameState* state = m_player ? m_player->getGameState() : nullptr;
    return state && state->isAlive();
}

void AIPlayerRef::setTeam(uint32_t team) {
    if (VDPlayer* player = gamePlayer(m_player)) player->setTeam(static_cast<int32_t>(team));
}

int32_t AIPlayerRef::getSpawnGroup() const {
    const VDPlayer* player = gamePlayer(m_player);
    return player ? player->getSpawnGroup() : 0;
}

void AIPlayerRef::setSpawnGroup(int32_t group) {
    if (VDPlayer* player = gamePlayer(m_player)) player->setSpawnGroup(group);
}

int32_t AIPlayerRef::getKit() const {
    const VDPlayer* player = gamePlayer(m_player);
    return player ? player->getKit() : -1;
}

void AIPlayerRef::setKit(int32_t kit) {
    if (VDPlayer* player = gamePlayer(m_player)) player->setKit(kit);
}

const orn2::Mat4& AIPlayerRef::getViewMatrix() const {
    // The method returns a reference, so the fallback has to outlive the call; a plain local would
    // leave the caller with a dead matrix.
    static const orn2::Mat4 identity = orn2::Mat4::identity();
    orn2::world::ICameraObject* camera = m_player ? m_player->getCamera() : nullptr;
    auto* view = orn2::queryAs<orn2::world::IObject>(camera, orn2::world::IID_IObject);
    return view ? view->getTransform() : identity;
}

uint16_t AIPlayerRef::getFireCounter(const Weapon* weapon) const {
    return m_player && weapon ? weapon->getShotCounter() : 0;
}

void AIPlayerRef::submitInput(const PlayerInput& input) {
    auto* actions = dynamic_cast<::kesk::vd::IPlayer*>(m_player);
    if (!actions) return;
    PackedPlayerInput packed;
    packPlayerInput(packed, input);
    actions->getActionBuffer().pushInput(packed);
}

IAIGame* aiGame() { return orn2::queryAs<IAIGame>(game, IID_IAIGame); }

void AIPlayerRef::removeFromGame() {
    orn2::world::IPlayer* player = m_player;
    // Emptied before the game is told, so whatever asks this reference during the destruction
    // finds no player. That happens even when no game answers, and the player is then left as it
    // is.
    m_player = nullptr;
    if (IAIGame* server = player ? aiGame() : nullptr) server->destroyPlayer(player);
}

}  // namespace kesk::vd::ai
