/*
 * Sorts the game's spawn points into numbered groups, decides which groups are open and replicates
 * that to clients. Points arrive through setCurrentGroup followed by addSpawnPoint, and each is
 * held both in its group and in the manager's flat list. On the server, snapshot condenses the
 * groups into a ring entry and marks what changed, and write sends the marked records. On a
 * client, read puts them into the ring and into the groups, whose canSpawn and getPosition then
 * return the received values. The manager also keeps the object spawners by id and serves the
 * debug views and listings.
 */
#include "Engine/World/VDSpawnPointManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/VDSpawnPoint.h"

namespace kesk::vd {

namespace {

using orn2::world::IObject;

constexpr uint32_t c_debugLineColour = 0xFF0000;
// A group's record takes 4 + 1 + 8 + 8 = 21 bits: team, open flag, x and z. Both write and read
// depend on these widths and this order, and a team must lie within 0 to 15 to survive the trip.
constexpr uint32_t c_teamBits = 4;
constexpr uint32_t c_coordinateBits = 8;

// Whether the running game has its server part: only there do the points' own rules decide.
bool onServer() { return orn2::world::serverGame() != nullptr; }

IObject* objectOf(ISpawnPoint* point) { return orn2::queryAs<IObject>(point, orn2::world::IID_IObject); }

bool isOfTemplateClass(IObject* object, uint32_t classId) {
    return object && object->m_template && object->m_template->getClassId() == classId;
}

// Shifting a 32-bit value by 32 is undefined, hence the separate case; lowBits(3) gives 7.
uint32_t lowBits(uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// Both extents are 0 without a terrain, and received positions then come out as 0.
void worldExtent(float& x, float& z) {
    orn2::geom::ITerrain* ground = orn2::geom::terrain;
    x = ground ? ground->getWorldSizeX() : 0.0f;
    z = ground ? ground->getWorldSizeZ() : 0.0f;
}

// Flag and code are reset together, so that one failed record does not make the stream look broken
// to its next user.
void clearStreamError(orn2::io::BitStream& stream) {
    stream.m_errorFlag = false;
    stream.m_errorCode = orn2::io::BitStream::ErrorNone;
}

}  // namespace

// An inactive group is closed everywhere. Without a server part the active flag, which read sets
// from the received open bit, is the whole answer; on the server one free point is enough to open
// the group.
bool SpawnGroup::canSpawn(bool isAI) {
    if (!active) return false;
    if (!onServer()) return true;
    // A bot is turned away by onlyForHuman and a human by onlyForAI.
    if (isAI ? onlyForHuman : onlyForAI) return false;
    for (ISpawnPoint* point : spawnPoints) {
        VDSpawnPoint* gamePoint = VDSpawnPoint::fromSpawnPointInterface(point);
        if (gamePoint && gamePoint->isFree(isAI, team)) return true;
    }
    return false;
}

// Tests only the points themselves; the active flag and the bot or human limits are left to
// canSpawn. Null when no point is free.
ISpawnPoint* SpawnGroup::pickRandomSpawnPoint(bool isAI) {
    std::vector<ISpawnPoint*> free;
    free.reserve(spawnPoints.size());
    for (ISpawnPoint* point : spawnPoints) {
        VDSpawnPoint* gamePoint = VDSpawnPoint::fromSpawnPointInterface(point);
        if (gamePoint && gamePoint->isFree(isAI, team)) free.push_back(point);
    }
    if (free.empty()) return nullptr;
    return free[static_cast<size_t>(std::rand()) % free.size()];
}

// Returns the cached average of the points' positions, worked out again only on the server and
// only when marked stale. Without a server part it hands back what read stored.
const Vec3& SpawnGroup::getPosition() {
    if (!positionDirty || !onServer()) return position;
    Vec3 sum;
    uint32_t count = 0;
    for (ISpawnPoint* point : spawnPoints) {
        VDSpawnPoint* gamePoint = VDSpawnPoint::fromSpawnPointInterface(point);
        // Points on critically damaged objects do not pull the average towards a place where
        // nobody can spawn.
        if (!gamePoint || gamePoint->isOnCriticallyDamagedObject()) continue;
        sum = orn2::add(sum, gamePoint->getTransform().row(3));
        ++count;
    }
    const float n = static_cast<float>(count);
    // Two points at x 10 and 30 give 40 / 2 = 20. With one point the sum is already the answer,
    // and with none the division by zero is avoided.
    position = count > 1 ? Vec3(sum.x / n, sum.y / n, sum.z / n) : sum;
    positionDirty = false;
    return position;
}

void SpawnGroup::addSpawnPoint(ISpawnPoint* point) {
    spawnPoints.push_back(point);
    positionDirty = true;
}

bool SpawnGroup::removeSpawnPoint(ISpawnPoint* point) {
    const auto found = std::find(spawnPoints.begin(), spawnPoints.end(), point);
    if (found == spawnPoints.end()) return false;
    spawnPoints.erase(found);
    positionDirty = true;
    return true;
}

// Null when no manager is held or when the held one is of another class, such as the engine's
// default, so callers must test the result.
VDSpawnPointManager* VDSpawnPointManager::instance() {
    return dynamic_cast<VDSpawnPointManager*>(orn2::world::spawnPointManager);
}

orn2::IBase* VDSpawnPointManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == orn2::IID_IBase || interfaceId == orn2::world::IID_ISpawnPointManager)
        return orn2::interfaceOf<ISpawnPointManager>(this);
    if (interfaceId == orn2::world::IID_ISpawnGroups) return orn2::interfaceOf<ISpawnGroups>(this);
    if (interfaceId == orn2::world::IID_INetworkable) return orn2::interfaceOf<orn2::world::INetworkable>(this);
    return nullptr;
}

// The point joins whichever group setCurrentGroup chose last. Without such a group it is refused
// before either list changes, so the two lists stay in step.
bool VDSpawnPointManager::addSpawnPoint(ISpawnPoint* point) {
    if (!point || !objectOf(point)) return false;
    SpawnGroup* group = getCurrentGroup();
    if (!group) return false;
    m_spawnPoints.push_back(point);
    group->addSpawnPoint(point);
    return true;
}

ISpawnPoint* VDSpawnPointManager::removeSpawnPoint(ISpawnPoint* point) {
    if (!point) return nullptr;
    VDSpawnPoint* gamePoint = VDSpawnPoint::fromSpawnPointInterface(point);
    // The group named by the template is tried first, as the point is normally there; a point of
    // another class goes straight to the search through all groups.
    SpawnGroup* named = gamePoint ? findGroup(static_cast<uint32_t>(gamePoint->getGroup())) : nullptr;
    if (!named || !named->removeSpawnPoint(point)) {
        // Its template was given another group after the point joined: it is still where it joined, and must not
        // stay there once it is gone.
        for (const auto& [number, group] : m_groups)
            if (group->removeSpawnPoint(point)) break;
    }
    // The result depends on the flat list alone: null means the point was not listed there.
    const auto found = std::find(m_spawnPoints.begin(), m_spawnPoints.end(), point);
    if (found == m_spawnPoints.end()) return nullptr;
    m_spawnPoints.erase(found);
    return point;
}

void VDSpawnPointManager::clear() {
    m_groups.clear();
    // The lines point into objects of the level that ends.
    m_lines.clear();
    // Lets the warning about surplus groups be given once more.
    m_excessGroupsReported = false;
}

bool VDSpawnPointManager::setCurrentGroup(uint32_t number) {
    if (number > c_highestSpawnGroup) {
        VD_LOG_FATAL << "QRN: group nr out of range!";
        return false;
    }
    // Indexing creates an empty slot for a new number, and the next line fills it at once. Loops
    // over m_groups use the pointer untested, so no null may stay in the map.
    std::unique_ptr<SpawnGroup>& group = m_groups[number];
    if (!group) group = std::make_unique<SpawnGroup>();
    m_currentGroup = number;
    return true;
}

SpawnGroup* VDSpawnPointManager::findGroup(uint32_t number) {
    const auto found = m_groups.find(number);
    return found == m_groups.end() ? nullptr : found->second.get();
}

void VDSpawnPointManager::invalidateGroupPosition(uint32_t number) {
    if (SpawnGroup* group = findGroup(number)) group->positionDirty = true;
}

// The map owns its groups, so any pointer obtained from findGroup for this number dangles
// afterwards.
void VDSpawnPointManager::removeGroup(uint32_t number) { m_groups.erase(number); }

// The result is a member that the next call overwrites, so copy it if it has to last. Groups
// without points are left out.
const std::vector<uint32_t>& VDSpawnPointManager::getGroupsOfTeam(int32_t team) {
    m_teamGroups.clear();
    for (const auto& [number, group] : m_groups)
        if (group->team == team && !group->spawnPoints.empty()) m_teamGroups.push_back(number);
    return m_teamGroups;
}

bool VDSpawnPointManager::hasChangeableGroupNotOfTeam(int32_t team) {
    for (const auto& [number, group] : m_groups)
        if (group->team != team && !group->spawnPoints.empty() && group->enableToChangeTeam) return true;
    return false;
}

void VDSpawnPointManager::addObjectSpawner(uint32_t osId, IObjectSpawner* spawner) {
    m_objectSpawners[osId].push_back(spawner);
}

// Null when no spawner was ever added under the id; after removals the list may exist and be
// empty.
const std::list<IObjectSpawner*>* VDSpawnPointManager::getObjectSpawners(uint32_t osId) const {
    const auto found = m_objectSpawners.find(osId);
    return found == m_objectSpawners.end() ? nullptr : &found->second;
}

void VDSpawnPointManager::removeObjectSpawner(IObjectSpawner* spawner) {
    if (!spawner) return;
    const auto list = m_objectSpawners.find(spawner->getOSId());
    if (list == m_objectSpawners.end()) return;
    const orn2::world::ObjectId id = spawner->getSpawnerObjectId();
    // Matched by object id rather than by pointer. Only the first match goes, and the list itself
    // stays in the map even when it becomes empty.
    const auto found = std::find_if(list->second.begin(), list->second.end(),
                                    [id](IObjectSpawner* listed) { return listed->getSpawnerObjectId() == id; });
    if (found != list->second.end()) list->second.erase(found);
}

// Spawners are found among the non-colliding objects by their template class, soldier points in
// the manager's own list. Switching off only hides the objects; the geometry they were given
// stays.
void VDSpawnPointManager::showDummy(bool on) {
    m_showDummy = on;
    const auto show = [on](IObject* object, const std::string& geometry) {
        if (on) {
            orn2::world::setGeometryFromTemplate(object, geometry);
            object->setFlags(orn2::world::visible, 0);
        } else {
            object->setFlags(0, orn2::world::visible);
        }
    };
    if (orn2::world::objectManager)
        for (const auto& [id, object] : orn2::world::objectManager->getNonCollidingObjects())
            if (isOfTemplateClass(object, orn2::world::CID_ObjectSpawnerTemplate)) show(object, m_vehicleSpawnGeometry);
    for (ISpawnPoint* point : m_spawnPoints)
        if (IObject* object = objectOf(point)) show(object, m_soldierSpawnGeometry);
}

// Links each control point to the points of its spawn group. The lines keep the addresses of the
// positions, not copies, so they must be dropped before the objects are deleted.
void VDSpawnPointManager::createLines() {
    if (orn2::world::objectManager) {
        for (IObject* object : orn2::world::objectManager->getControlPoints()) {
            auto* controlPoint = orn2::queryAs<orn2::world::IControlPoint>(object, orn2::world::IID_IControlPoint);
            SpawnGroup* group =
                controlPoint ? findGroup(static_cast<uint32_t>(controlPoint->getSpawnGroupId())) : nullptr;
            if (!group) continue;
            for (ISpawnPoint* point : group->spawnPoints)
                if (IObject* pointObject = objectOf(point))
                    m_lines.push_back({&object->getPosition(), &pointObject->getPosition(), c_debugLineColour});
        }
    }
    m_linesCreated = true;
}

namespace {

// One entry per line, such as id42.
void listLine(std::string& text, orn2::world::ObjectId id) {
    text += "id";
    text += std::to_string(id);
    text += '\n';
}

std::string listOfTemplateClass(orn2::world::ObjectMap& objects, uint32_t classId) {
    std::string text;
    for (const auto& [id, object] : objects)
        if (isOfTemplateClass(object, classId)) listLine(text, object->m_id);
    return text;
}

}  // namespace

std::string VDSpawnPointManager::listSpawnPoints() {
    std::string text;
    for (ISpawnPoint* point : m_spawnPoints)
        if (IObject* object = objectOf(point)) listLine(text, object->m_id);
    return text;
}

std::string VDSpawnPointManager::listControlPoints() {
    if (!orn2::world::objectManager) return std::string();
    return listOfTemplateClass(orn2::world::objectManager->getCollidingObjects(),
                               orn2::world::CID_ControlPointTemplate);
}

std::string VDSpawnPointManager::listObjectSpawners() {
    if (!orn2::world::objectManager) return std::string();
    return listOfTemplateClass(orn2::world::objectManager->getNonCollidingObjects(),
                               orn2::world::CID_ObjectSpawnerTemplate);
}

// Maps 0..extent to a byte and rounds down: 512 of 1024 is 127.5 and becomes 127. NaN is caught
// first because converting it to an integer is undefined. With an extent of 0 nothing is divided:
// a positive value gives 255, any other 0.
uint8_t VDSpawnPointManager::quantise(float value, float extent) {
    if (std::isnan(value)) return 0;
    if (value > extent) return 255;
    if (value < 0.0f || !(extent > 0.0f)) return 0;
    return static_cast<uint8_t>(value / extent * 255.0f);
}

// Both ends derive this from their own groups, and the mask is that many bits long. Server and
// client must therefore hold the same groups, or all that follows in the stream is misread. The
// limit may not exceed 32, as the mask is a 32-bit number.
uint32_t VDSpawnPointManager::replicatedCount() const {
    return static_cast<uint32_t>(std::min<size_t>(m_groups.size(), c_replicatedGroups));
}

// Records are numbered by their place in the walk over m_groups, not by group number, and read
// walks the same way. Entries behind the last group are left as they were, since only
// replicatedCount of them are used.
void VDSpawnPointManager::fillSnapshot(Snapshot& snapshot) {
    if (m_groups.size() > c_replicatedGroups && !m_excessGroupsReported) {
        m_excessGroupsReported = true;
        VD_LOG(orn2::c_DTWarning) << "SpawnPointManager: " << m_groups.size() << " spawn groups, only the first "
                                  << c_replicatedGroups << " reach the clients";
    }
    float extentX = 0.0f, extentZ = 0.0f;
    worldExtent(extentX, extentZ);
    uint32_t i = 0;
    for (const auto& [number, group] : m_groups) {
        if (i == c_replicatedGroups) break;
        const Vec3& at = group->getPosition();
        // The open flag is the answer for a human, not for a bot, and the height is not sent.
        snapshot[i++] = {static_cast<uint32_t>(group->team), static_cast<uint8_t>(group->canSpawn(false) ? 1 : 0),
                         quantise(at.x, extentX), quantise(at.z, extentZ)};
    }
}

bool VDSpawnPointManager::init(IObject*) {
    // A repeated init keeps the ring it has. The allocation does not throw, so failure shows as a
    // null ring, which the replication methods test for.
    if (!m_states) m_states.reset(new (std::nothrow) std::array<Snapshot, c_ringSize>{});
    if (!m_states) return false;
    // Gives the first snapshot a real state to compare with.
    fillSnapshot((*m_states)[getNewestIndex()]);
    return true;
}

void VDSpawnPointManager::snapshot(uint32_t& mask) {
    if (!m_states) return;
    // Copied before the index moves on, because afterwards the newest entry is the one about to be
    // filled.
    const Snapshot previous = (*m_states)[getNewestIndex()];
    Snapshot& entry = (*m_states)[advanceSnapshotIndex()];
    fillSnapshot(entry);
    const uint32_t n = replicatedCount();
    for (uint32_t i = 0; i < n; ++i) {
        const SpawnGroupState& was = previous[i];
        const SpawnGroupState& is = entry[i];
        // Bits are only added, so changes already marked in the caller's mask stay marked.
        // Positions are compared as bytes, so a move too small to change the byte sends nothing.
        if (was.team != is.team || was.open != is.open || was.x != is.x || was.z != is.z) mask |= 1u << i;
    }
}

// Writes one mask bit per replicated group, then a record for each set bit, taken from the newest
// snapshot. With 5 groups of which 2 changed, that is 5 + 2 * 21 = 47 bits.
bool VDSpawnPointManager::write(orn2::io::BitStream& stream, orn2::world::StateBuffer*, uint32_t mask, int32_t,
                                bool) {
    if (!m_states) return false;
    const uint32_t n = replicatedCount();
    // Bits beyond the replicated groups are dropped, since they have no record and the reader
    // expects none.
    mask &= lowBits(n);
    stream.savePosition(m_streamStart);
    // Refuses before anything is written when the records cannot fit. An empty mask skips this
    // test and relies on the error check at the end.
    if (mask != 0 && stream.getBitsLeft() < n + c_groupBits * static_cast<uint32_t>(std::popcount(mask)))
        return false;
    uint8_t maskBytes[4];
    orn2::storeLE32(maskBytes, mask);
    if (n > 0) stream.writeBitsFrom(maskBytes, n);
    const Snapshot& entry = (*m_states)[getNewestIndex()];
    for (uint32_t i = 0; i < n; ++i) {
        if (!(mask & (1u << i))) continue;
        stream.writeBits(entry[i].team, c_teamBits);
        stream.writeBool(entry[i].open != 0);
        stream.writeBits(entry[i].x, c_coordinateBits);
        stream.writeBits(entry[i].z, c_coordinateBits);
    }
    if (stream.m_errorFlag) {
        // No partial record stays behind for the next writer to append to.
        clearStreamError(stream);
        stream.restorePosition(m_streamStart);
        return false;
    }
    return true;
}

void VDSpawnPointManager::read(orn2::io::BitStream& stream, float, bool reset, orn2::world::StateBuffer*, bool) {
    if (!m_states) return;
    uint32_t previous = 0;
    const uint32_t index = advanceReadIndex(reset, previous);
    Snapshot& entry = (*m_states)[index];
    // Only changed groups are sent, so the new entry starts as a copy of the previous one. It also
    // leaves a valid state in the ring when the read fails below.
    if (index != previous) entry = (*m_states)[previous];
    const uint32_t n = replicatedCount();
    uint8_t maskBytes[4] = {};
    if (n > 0) stream.readBitsInto(maskBytes, n);
    const uint32_t mask = orn2::loadLE32(maskBytes) & lowBits(n);
    // Records are collected in a separate copy and reach the ring only once the whole read has
    // succeeded.
    Snapshot received = entry;
    for (uint32_t i = 0; i < n && !stream.m_errorFlag; ++i) {
        if (!(mask & (1u << i))) continue;
        received[i].team = stream.readBits(c_teamBits);
        received[i].open = stream.readBool() ? 1 : 0;
        received[i].x = static_cast<uint8_t>(stream.readBits(c_coordinateBits));
        received[i].z = static_cast<uint8_t>(stream.readBits(c_coordinateBits));
    }
    if (stream.m_errorFlag) {
        // A short ghost is refused whole: neither the ring nor the groups take any of it.
        clearStreamError(stream);
        VD_LOG(orn2::c_DTWarning) << "SpawnPointManager: read error";
        return;
    }
    entry = received;
    float extentX = 0.0f, extentZ = 0.0f;
    worldExtent(extentX, extentZ);
    uint32_t i = 0;
    for (const auto& [number, group] : m_groups) {
        if (i == n) break;
        if (mask & (1u << i)) {
            const SpawnGroupState& record = entry[i];
            // A group with a fixed team keeps its own, whatever the record says.
            if (group->enableToChangeTeam) group->team = static_cast<int32_t>(record.team);
            group->active = record.open != 0;
            // Reverses quantise: a byte of 127 with an extent of 1024 gives about 510 for an
            // original 512. Height is not sent and becomes 0.
            group->position = Vec3(record.x / 255.0f * extentX, 0.0f, record.z / 255.0f * extentZ);
        }
        // Counts the groups without a record too, or the later mask bits would fall on the wrong
        // groups.
        ++i;
    }
}

}  // namespace kesk::vd
