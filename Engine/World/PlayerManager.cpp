/*
 * Keeps the players in several views at once: a list, a map by id, a name table that ignores case,
 * a score-sorted list and a map of detached players. createPlayer resolves a class name,
 * createPlayerOfClass settles the id and builds the object, and addPlayer enters it; removePlayer
 * takes it out of all of these. The pointers are not owned, so a player must be removed before it
 * is freed. Counting, team choice, sorting, delivery and saving walk the list, which leaves
 * detached players out.
 */
#include "Engine/World/PlayerManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/NameHashTable.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"

namespace kesk::orn2::world {

IPlayerManager* playerManager = nullptr;

namespace {

// A quotient that is not a number when the divisor is 0, so the comparisons of the team choice fail as they should.
float share(float part, float whole) {
    // Comparisons with a NaN are false, so chooseTeam passes over its first two returns when
    // nobody is in a team yet.
    return whole == 0.0f ? std::numeric_limits<float>::quiet_NaN() : part / whole;
}

// Names come from clients and the saved file is a script run with full access: a control byte or a quote in a
// name would end its argument or its line there.
bool isScriptSafeName(const std::string& name) {
    for (char c : name) {
        // Plain char may be signed: the byte 0xE9 would then read as -23, fall below 0x20 and get
        // a name with an accented letter refused.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"') return false;
    }
    return true;
}

}  // namespace

PlayerManager::PlayerManager() : m_names(std::make_unique<std::array<std::unique_ptr<NameEntry>, c_nameBuckets>>()) {}

// Left to itself, a chain of unique_ptr would be destroyed recursively, one call level per entry;
// moving next into the head frees one entry at a time.
PlayerManager::~PlayerManager() {
    // Chains are taken apart link by link; the players belong to others.
    for (std::unique_ptr<NameEntry>& head : *m_names)
        while (head) head = std::move(head->next);
}

IBase* PlayerManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPlayerManager) return interfaceOf<IPlayerManager>(this);
    return nullptr;
}

// The hash ignores case because findName and removeName compare without case: names that count as
// equal must land in the same bucket.
std::unique_ptr<PlayerManager::NameEntry>& PlayerManager::bucketOf(const std::string& name) {
    return (*m_names)[hashNoCase(name) % c_nameBuckets];
}

PlayerManager::NameEntry* PlayerManager::findName(const std::string& name) {
    for (NameEntry* entry = bucketOf(name).get(); entry; entry = entry->next.get())
        if (compareNoCase(entry->name, name) == 0) return entry;
    return nullptr;
}

// Puts the entry at the front of its chain and does not look for duplicates; the callers ask
// findName first.
void PlayerManager::addName(const std::string& name, IPlayer* player) {
    std::unique_ptr<NameEntry>& head = bucketOf(name);
    auto entry = std::make_unique<NameEntry>();
    entry->name = name;
    entry->player = player;
    entry->next = std::move(head);
    head = std::move(entry);
}

// Walks the links, not the entries, so the first entry of a chain is unhooked in the same way as a
// later one. The player must match as well: if the name is registered for someone else, that entry
// stays and the result is false.
bool PlayerManager::removeName(const std::string& name, IPlayer* player) {
    for (std::unique_ptr<NameEntry>* link = &bucketOf(name); *link; link = &(*link)->next) {
        if (compareNoCase((*link)->name, name) != 0) continue;
        if ((*link)->player != player) return false;
        *link = std::move((*link)->next);
        return true;
    }
    return false;
}

// A player whose id or name is already taken still joins the list, but the earlier holder keeps
// the map entry and the name, so lookups go on returning the first one.
void PlayerManager::addPlayer(IPlayer* player) {
    if (!player) return;
    m_players.push_back(player);
    m_playersById.emplace(player->getId(), player);
    if (!findName(player->getName())) addName(player->getName(), player);
    m_activePlayer = player;
}

void PlayerManager::removePlayer(IPlayer* player) {
    if (!player) return;
    // The entry is found by the player's current name, so the name must not have been changed with
    // setName since it was registered.
    removeName(player->getName(), player);
    std::erase(m_players, player);
    std::erase(m_sortedPlayers, player);
    // A second player of the same id was never entered; its removal must not take the first one's entry.
    auto byId = m_playersById.find(player->getId());
    if (byId != m_playersById.end() && byId->second == player) m_playersById.erase(byId);
    // A detached player that leaves must not come back through reattachPlayer once its owner has freed it.
    std::erase_if(m_detachedPlayers, [player](const auto& record) { return record.second == player; });
    // Cleared whoever leaves, so console commands for the active player need it to be set again
    // after a removal.
    m_activePlayer = nullptr;
    if (m_localPlayer == player || m_players.empty()) m_localPlayer = nullptr;
}

IPlayer* PlayerManager::findPlayerByName(const std::string& name) {
    NameEntry* entry = findName(name);
    return entry ? entry->player : nullptr;
}

IPlayer* PlayerManager::getPlayer(int32_t id) {
    auto it = m_playersById.find(id);
    return it == m_playersById.end() ? nullptr : it->second;
}

// Steps through the id map and wraps from its last entry to its first, so repeated calls go round
// the entered players. A sole player is his own successor, and an id that is not entered gives
// null.
IPlayer* PlayerManager::getNextPlayer(int32_t id) {
    auto it = m_playersById.find(id);
    if (it == m_playersById.end()) return nullptr;
    ++it;
    if (it == m_playersById.end()) it = m_playersById.begin();
    return it->second;
}

// Rebuilt on each call. The reference is to a member that the next call refills and removePlayer
// shortens, so callers should not hold on to it.
const std::vector<IPlayer*>& PlayerManager::getSortedPlayers() {
    // Highest score first, then more kills, fewer deaths, the later connection; full ties keep the list order.
    // Keys that do not beat the start values (score and kills -999999, deaths and time 999999) are left out.
    m_sortKeys.clear();
    for (size_t i = 0; i < m_players.size(); ++i) {
        IPlayer* player = m_players[i];
        // A player without a game state keeps these values. He still appears in the result, since
        // a score of 0 beats -999999, but ranks behind an otherwise equal player whose connection
        // time is 0 or more.
        SortKey key{0, 0, 0, -1.0, static_cast<uint32_t>(i), player};
        if (IPlayerGameState* state = player->getGameState()) {
            const ScoreCounters& stats = state->getRoundStats();
            key.score = stats[SCScore];
            key.kills = stats[SCKills];
            key.deaths = stats[SCDeaths];
            key.connectionTime = state->getConnectionTime();
            // A time that compares with nothing could never be picked over another player.
            if (std::isnan(key.connectionTime)) key.connectionTime = -std::numeric_limits<double>::infinity();
        }
        m_sortKeys.push_back(key);
    }
    auto better = [](const SortKey& a, const SortKey& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.kills != b.kills) return a.kills > b.kills;
        if (a.deaths != b.deaths) return a.deaths < b.deaths;
        return a.connectionTime > b.connectionTime;
    };
    const SortKey start{-999999, -999999, 999999, 999999.0, 0, nullptr};
    std::erase_if(m_sortKeys, [&](const SortKey& key) { return !better(key, start); });
    // std::sort does not preserve the order of equal elements, so the list index decides full ties
    // and makes the result repeatable.
    std::sort(m_sortKeys.begin(), m_sortKeys.end(), [&](const SortKey& a, const SortKey& b) {
        if (better(a, b)) return true;
        if (better(b, a)) return false;
        return a.listIndex < b.listIndex;
    });
    m_sortedPlayers.clear();
    for (const SortKey& key : m_sortKeys) m_sortedPlayers.push_back(key.player);
    return m_sortedPlayers;
}

void PlayerManager::deliverToPlayers(int32_t value, int32_t key, int32_t argument) {
    // Goes by index and reads the size anew each round, because deliver runs player code: a player
    // added meanwhile could invalidate an iterator.
    for (size_t i = 0; i < m_players.size(); ++i)
        if (m_players[i]->getDeliveryKey() == key) m_players[i]->deliver(value, argument);
}

// Registering an id again replaces its name.
void PlayerManager::registerPlayerClass(uint32_t classId, const std::string& name) {
    m_playerClasses[classId] = name;
}

void PlayerManager::getPlayerClasses(std::vector<std::pair<uint32_t, std::string>>& classes) {
    for (const auto& [classId, name] : m_playerClasses) classes.emplace_back(classId, name);
}

std::string PlayerManager::getPlayerClassName(uint32_t classId) {
    auto it = m_playerClasses.find(classId);
    return it == m_playerClasses.end() ? "UnknownPlayerClass" : it->second;
}

// A negative id asks for the lowest free one: with 0, 1 and 3 taken, the new player gets 2. An
// explicit id that is taken fails, and so does a name already in use, compared without case.
IPlayer* PlayerManager::createPlayerOfClass(uint32_t classId, const std::string& name, int32_t id) {
    if (id < 0) {
        id = 0;
        while (getPlayer(id)) {
            // Gives up at the largest value, since one more increment would overflow a signed
            // integer.
            if (id == std::numeric_limits<int32_t>::max()) return nullptr;
            ++id;
        }
    } else if (getPlayer(id)) {
        return nullptr;
    }
    // The name is tested before anything is created, so a duplicate leaves no object to dispose
    // of.
    IBase* created = findName(name) || !classManager ? nullptr : classManager->createInstance(classId, IID_IPlayer, 0);
    if (!created) {
        m_activePlayer = nullptr;
        return nullptr;
    }
    IPlayer* player = static_cast<IPlayer*>(created);
    // Name and id have to be set before addPlayer, which files the player under both.
    player->setName(name);
    player->setId(id);
    addPlayer(player);
    return player;
}

// The comparison ignores case and is limited to the length of className, so the beginning of a
// registered name is enough; the first match in the map decides.
IPlayer* PlayerManager::createPlayer(const std::string& className, const std::string& name, int32_t id) {
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(className.size(), UINT32_MAX));
    for (const auto& [classId, registered] : m_playerClasses)
        if (compareNoCaseN(registered, className, length) == 0) return createPlayerOfClass(classId, name, id);
    return nullptr;
}

// An existing file is replaced. Players that cannot be saved as script or have an unsuitable name
// are skipped without affecting the result, while a failed write ends the run and leaves the lines
// written so far.
bool PlayerManager::saveAll(const std::string& fileName) {
    io::StreamHolder file;
    if (!file.open(fileName, io::FDCreateAlways, io::FAWrite, 0)) return false;
    for (IPlayer* player : m_players) {
        auto* saveable = queryAs<IConsoleSaveable>(player, IID_IConsoleSaveable);
        if (!saveable) continue;
        if (!isScriptSafeName(player->getName())) {
            VD_LOG(c_DTWarning) << "Player.saveAll: player " << player->getId()
                                << " left out, its name holds a quote or a control character";
            continue;
        }
        if (!saveable->saveAsScript(file.get())) return false;
    }
    return true;
}

int32_t PlayerManager::countPlayersOfTeam(int32_t team) {
    int32_t count = 0;
    for (IPlayer* player : m_players)
        if (teamOf(player) == team) ++count;
    return count;
}

int32_t PlayerManager::chooseTeam(float ratio1, float ratio2) {
    int32_t n1 = 0, n2 = 0;
    for (IPlayer* player : m_players) {
        const int32_t team = teamOf(player);
        if (team == 1) ++n1;
        else if (team == 2) ++n2;
    }
    const float count1 = static_cast<float>(n1), count2 = static_cast<float>(n2);
    const float total = count1 + count2;
    const float ratios = ratio1 + ratio2;
    // Each team's share minus the share it should have.
    const float d1 = share(count1, total) - share(ratio1, ratios);
    // A positive difference means the team is larger than its ratio allows. With 3 against 1
    // players and ratios 1 to 1, d1 is 0.75 - 0.5 = 0.25 and d2 is -0.25, so the newcomer goes to
    // team 2.
    const float d2 = share(count2, total) - share(ratio2, ratios);
    if (d1 > d2) return 2;
    if (d2 > d1) return 1;
    // Equal or not comparable: the imbalance the newcomer would leave behind in either team.
    const float after = total + 1.0f;
    // With 2 against 1 players and ratios 2 to 1, both differences are 0. Joining team 1 gives a =
    // |(3/4 - 2/3) - (1/4 - 1/3)|, about 0.17; joining team 2 gives b = |(2/4 - 2/3) - (2/4 -
    // 1/3)|, about 0.33. The smaller imbalance wins, so the result is 1.
    const float a = std::fabs(share(count1 + 1.0f, after) - share(ratio1, ratios) -
                              (share(count2, after) - share(ratio2, ratios)));
    const float b = std::fabs(share(count1, after) - share(ratio1, ratios) -
                              (share(count2 + 1.0f, after) - share(ratio2, ratios)));
    if (a > b) return 2;
    if (b > a) return 1;
    // Reached when the two sides are even, as with no players and equal ratios, where a and b are
    // both 1. The low bit of the random number plus 1 gives team 1 or 2.
    return (std::rand() & 1) + 1;
}

// Takes the player out of the list and the id map but leaves the name table alone, so
// findPlayerByName still finds him and his name stays reserved until he returns.
bool PlayerManager::detachPlayer(int32_t id) {
    IPlayer* player = getPlayer(id);
    if (!player) return false;
    auto inList = std::find(m_players.begin(), m_players.end(), player);
    if (inList == m_players.end()) return false;
    m_players.erase(inList);
    m_playersById.erase(id);
    if (m_localPlayer == player) m_localPlayer = nullptr;
    return m_detachedPlayers.emplace(id, player).second;
}

bool PlayerManager::reattachPlayer(int32_t id) {
    auto it = m_detachedPlayers.find(id);
    if (it == m_detachedPlayers.end()) return false;
    IPlayer* player = it->second;
    m_players.push_back(player);
    m_playersById.emplace(player->getId(), player);
    m_detachedPlayers.erase(it);
    // Undoes the reset in detachPlayer: a player who is neither remote nor a bot becomes the local
    // player again.
    if (!player->isNetwork() && !player->isAi()) m_localPlayer = player;
    return true;
}

// The new name must be free without regard to case, so a change of capitals alone, Joe to JOE,
// finds the player's own entry and is refused.
bool PlayerManager::renamePlayer(IPlayer* player, const std::string& newName) {
    if (!player || findName(newName)) return false;
    // Must come before setName, because the old entry is looked up by the name the player still
    // has. A player whose name is registered for someone else fails here, unchanged.
    if (!removeName(player->getName(), player)) return false;
    player->setName(newName);
    addName(newName, player);
    return true;
}

// A local human counts without a look at his game state; a network player counts once his state
// exists and reports a connection.
bool PlayerManager::isConnectedHuman(IPlayer* player) {
    if (player->isAi()) return false;
    if (!player->isNetwork()) return true;
    IPlayerGameState* state = player->getGameState();
    return state && state->isConnected();
}

// Counts network players whether or not they have finished connecting; countConnectedHumans
// applies the stricter test.
int32_t PlayerManager::countHumanPlayers() {
    return static_cast<int32_t>(std::count_if(m_players.begin(), m_players.end(), [](IPlayer* p) { return !p->isAi(); }));
}

int32_t PlayerManager::countHumanPlayersOfTeam(int32_t team) {
    return static_cast<int32_t>(std::count_if(m_players.begin(), m_players.end(),
                                              [team](IPlayer* p) { return !p->isAi() && teamOf(p) == team; }));
}

int32_t PlayerManager::countConnectedHumans() {
    return static_cast<int32_t>(
        std::count_if(m_players.begin(), m_players.end(), [this](IPlayer* p) { return isConnectedHuman(p); }));
}

int32_t PlayerManager::countConnectedHumansOfTeam(int32_t team) {
    return static_cast<int32_t>(std::count_if(m_players.begin(), m_players.end(), [this, team](IPlayer* p) {
        return isConnectedHuman(p) && teamOf(p) == team;
    }));
}

}  // namespace kesk::orn2::world
