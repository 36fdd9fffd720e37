/*
 * Keeps the state of a running game and passes work on items, players, collisions and portals to
 * the engine's global managers, each of which may be null and is tested before use. Names and
 * tickets are stored per team through `teamIndex`, which turns away other teams. The owner, when
 * set, hears of initialisation and remote admin changes and supplies the map list. Spawning looks
 * the player up by id and hands it to the virtual `performSpawn`, so a derived class has to
 * override that for anyone to spawn.
 */
#include "Game/Game.h"

#include <algorithm>
#include <cstdlib>

#include "Engine/Core/CLibraryRandom.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IPortalManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

std::string getVersionText() { return orn2::formatString("v%d.%d", 1, 6); }

std::string getVersionString() { return "VD2740 " + getVersionText(); }

bool Game::init() {
    if (m_owner) m_owner->onGameInitialised();
    return true;
}

bool Game::detachPlayersFromVehicles() {
    if (!orn2::world::playerManager) return true;
    // A copy: a player letting go may change what the manager lists.
    const std::vector<orn2::world::IPlayer*> players = orn2::world::playerManager->getPlayers();
    for (orn2::world::IPlayer* player : players) player->setVehicle(nullptr, -1);
    return true;
}

void Game::updateCollisions(float dt) {
    if (orn2::world::objectManager) orn2::world::objectManager->updateCullers();
    if (orn2::world::IResponsePhysicsManager* responses = orn2::world::responsePhysicsManager) {
        responses->beginFrame();
        responses->update(dt);
    }
}

void Game::updatePortals(float dt) {
    if (orn2::world::aiMain && orn2::world::aiMain->isInitialized() && orn2::world::portalManager)
        orn2::world::portalManager->update(dt);
}

void Game::addPlayerInput(int32_t playerId, const PlayerInput& input) {
    // `find` rather than `[]`, which would open a list for an unknown player and let its input
    // pile up.
    auto entry = m_playerInputs.find(playerId);
    if (entry != m_playerInputs.end()) entry->second.push_back(input);
}

// `emplace` does nothing when the team already has an entry, so the text behind a reference handed
// out by `getTeamSkin` does not change.
void Game::setTeamSkin(int32_t team, const std::string& templateName) { m_teamSkins.emplace(team, templateName); }

const std::string& Game::getTeamSkin(int32_t team) const {
    // Static because a reference is returned; a local string would be gone by the time the caller
    // reads it.
    static const std::string none;
    auto entry = m_teamSkins.find(team);
    return entry == m_teamSkins.end() ? none : entry->second;
}

// Team 2 with kit type 3 gets key 2 * 256 + 3 = 515. Keys stay distinct only for kit types 0 to
// 255: team 1 with kit type 256 would give 512, the key of team 2 with kit type 0.
void Game::setKit(int32_t team, int32_t kitType, const std::string& templateName) {
    // Unsigned, so any team and kit make some key rather than an overflow.
    m_kitTemplates.emplace(static_cast<int32_t>(static_cast<uint32_t>(team) * 256u + static_cast<uint32_t>(kitType)),
                           templateName);
}

void Game::setActiveCombatArea(float minX, float minZ, float maxX, float maxZ) {
    m_combatArea[0] = minX;
    m_combatArea[1] = minZ;
    m_combatArea[2] = maxX;
    m_combatArea[3] = maxZ;
    m_useActiveCombatArea = true;
}

void Game::getActiveCombatArea(float& minX, float& minZ, float& maxX, float& maxZ) const {
    minX = m_combatArea[0];
    minZ = m_combatArea[1];
    maxX = m_combatArea[2];
    maxZ = m_combatArea[3];
}

bool Game::enableRemoteAdmin(const std::string& password) {
    // An empty password would let any client's remote command through.
    if (password.empty() || password.size() > 8) return false;
    // Both members are set before the owner is called, so an owner that asks the game during the
    // call already sees the new state.
    m_remoteAdminPassword = password;
    m_remoteAdminEnabled = true;
    if (m_owner) m_owner->onRemoteAdminChanged(true, password);
    return true;
}

// The password stays stored: the owner receives it along with false, and `getRemoteAdminPassword`
// still returns it afterwards.
void Game::disableRemoteAdmin() {
    m_remoteAdminEnabled = false;
    if (m_owner) m_owner->onRemoteAdminChanged(false, m_remoteAdminPassword);
}

std::string Game::listMaps() const {
    std::string text;
    if (!m_owner) return text;
    size_t index = 0;
    for (const MapListEntry& entry : m_owner->getMapEntries()) {
        // Every entry's mode was parsed from its line, so it always has a name.
        text += orn2::formatString("Map:%d '%s' Mod:%s GPM:%s", static_cast<int>(index), entry.level.c_str(),
                                   entry.mod.c_str(), getGamePlayModeName(entry.gamePlayMode).c_str());
        // Votes are matched by position in the list, so reordering the entries would shift them to
        // other maps. The array has 256 counters; an entry from index 256 on is listed without
        // votes, as is one with a count of 0.
        if (index < m_mapVotes.size() && m_mapVotes[index] != 0)
            text += orn2::formatString(" NumVotes:%d", static_cast<int>(m_mapVotes[index]));
        text += "\n";
        ++index;
    }
    return text;
}

void Game::addFirstNameOnTeam(int32_t team, const std::string& name) {
    const int32_t i = teamIndex(team);
    if (i >= 0) m_firstNames[i].push_back(name);
}

void Game::addSecondNameOnTeam(int32_t team, const std::string& name) {
    const int32_t i = teamIndex(team);
    if (i >= 0) m_secondNames[i].push_back(name);
}

// Tries up to 20 random draws, then in paired mode each pair in turn, then numbers. `isTaken` must
// turn false for some numbered name, or the closing loops never end.
std::string Game::getRandomNameForTeam(int32_t team, const std::function<bool(const std::string&)>& isTaken) const {
    const int32_t t = teamIndex(team);
    // Both lists need an entry, since their sizes, and `paired`, are divisors below.
    if (t >= 0 && !m_firstNames[t].empty() && !m_secondNames[t].empty()) {
        const std::vector<std::string>& first = m_firstNames[t];
        const std::vector<std::string>& second = m_secondNames[t];
        const size_t paired = std::min(first.size(), second.size());
        std::string candidate;
        for (int attempt = 0; attempt < 20; ++attempt) {
            size_t i, j;
            if (m_randomNames) {
                i = static_cast<size_t>(orn2::drawCLibraryRandom()) % first.size();
                j = static_cast<size_t>(orn2::drawCLibraryRandom()) % second.size();
            } else {
                // One index for both lists keeps names together in the order they were added. With
                // 3 first and 5 second names `paired` is 3, so the last two second names are never
                // used here.
                i = j = static_cast<size_t>(orn2::drawCLibraryRandom()) % paired;
            }
            candidate = first[i] + " " + second[j];
            if (!isTaken(candidate)) return candidate;
        }
        // Random draws can repeat and miss a free pair, so this pass checks them all. With
        // independent draws it is skipped and numbering follows directly.
        if (!m_randomNames) {
            for (size_t k = 0; k < paired; ++k) {
                std::string name = first[k] + " " + second[k];
                if (!isTaken(name)) return name;
            }
        }
        // `candidate` still holds the last name drawn, so a taken "Ann Lee" becomes "Ann Lee1",
        // then "Ann Lee2".
        for (int n = 1;; ++n) {
            std::string name = orn2::formatString("%s%d", candidate.c_str(), n);
            if (!isTaken(name)) return name;
        }
    }
    if (!isTaken("Player")) return "Player";
    // Starts at 2 because the plain "Player" counts as the first.
    for (int n = 2;; ++n) {
        std::string name = orn2::formatString("Player%d", n);
        if (!isTaken(name)) return name;
    }
}

// A result of 0 can mean a team without tickets or a team number that is not valid; callers cannot
// tell them apart.
uint32_t Game::getNumberOfTickets(int32_t team) const {
    const int32_t i = teamIndex(team);
    return i >= 0 ? m_numberOfTickets[i] : 0;
}

void Game::setNumberOfTickets(int32_t team, uint32_t count) {
    const int32_t i = teamIndex(team);
    if (i >= 0) m_numberOfTickets[i] = count;
}

namespace {

// The object as an item; null for none.
orn2::world::IItemObject* itemOf(orn2::world::IObject* item) {
    return item ? orn2::queryAs<orn2::world::IItemObject>(item, orn2::world::IID_IItemObject) : nullptr;
}

VDPlayer* playerById(int32_t playerId) {
    return orn2::world::playerManager ? toVDPlayer(orn2::world::playerManager->getPlayer(playerId)) : nullptr;
}

}  // namespace

// The item takes itself into, or out of, the carrier's item container; a carrier without one refuses it.
void Game::handlePickup(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) {
    if (orn2::world::IItemObject* asItem = itemOf(item); asItem && carrier) asItem->attachTo(player, carrier);
}

void Game::handleDrop(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) {
    if (orn2::world::IItemObject* asItem = itemOf(item); asItem && carrier) asItem->detach(player, carrier);
}

void Game::setPlayerSpawnGroup(VDPlayer* player, int32_t group) {
    if (player) player->setSpawnGroup(group);
}

// The result tells only whether the player was found; the template name itself is not checked
// here.
bool Game::spawnTemplateName(int32_t playerId, const std::string& name) {
    VDPlayer* player = playerById(playerId);
    if (player) player->setSoldierTemplateName(name);
    return player != nullptr;
}

// The result of `performSpawn` is dropped, so true does not prove that the player spawned.
bool Game::spawnPlayer(int32_t playerId) {
    VDPlayer* player = playerById(playerId);
    if (player) performSpawn(player);
    return player != nullptr;
}

bool Game::killPlayer(int32_t playerId) { return playerById(playerId) != nullptr; }

// Runs only where no derived class overrides it. A direct caller sees the false, but `spawnPlayer`
// still reports true for a player that exists.
bool Game::performSpawn(VDPlayer*) {
    VD_LOG_FATAL << "spawnPlayer in Game are not in use any more, use client or Server version!";
    return false;
}

}  // namespace kesk::vd
