// A bot's memory of what it saw: one entry per object, re-tested in turn within the pass's budget, lost when out
// of sight and forgotten 60 s later; the enemy and neutral lists; the danger of the fire events it holds.
#include <algorithm>
#include <cmath>

#include "AI/AIDebugRenderer.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotMain.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/Object/IObject.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace botmemory {
namespace {

constexpr float c_memoryForgetTime = 60.0f;
constexpr float c_retestThreshold = 0.75f;
constexpr float c_flaggedWeight = 10.0f;
// Vehicle types summed into the whole danger.
constexpr uint32_t c_dangerTypes = 6;
// Stands in as the time of a shooter with no known fire event.
constexpr float c_noFireTime = -1000.0f;


}  // namespace
}  // namespace botmemory

using namespace botmemory;

// Null when there is no handle table, so callers treat that case like an object that no longer
// resolves.
Information* BotMain::resolveHandle(uint32_t handle) const {
    return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
}

// The entries are owned by the time-ordered map; the handle map only holds iterators into it. The
// pointer survives a change of time but not forgetEntry or clearMemory.
MemoryEntry* BotMain::getMemoryEntry(uint32_t handle) const {
    const auto found = m_memory.find(handle);
    return found != m_memory.end() ? found->second->second.get() : nullptr;
}

// False when the object is not remembered. An entry at 2147483647 given 1 more becomes
// -2147483648.
bool BotMain::addSensedNotification(uint32_t handle, int32_t amount) {
    MemoryEntry* entry = getMemoryEntry(handle);
    if (!entry) return false;
    // Plan values can add up past the word; it wraps, as a 32-bit counter does, rather than overflow.
    entry->notifications = int32_t(uint32_t(entry->notifications) + uint32_t(amount));
    return true;
}

void BotMain::reportSighting(uint32_t handle, const Vec3& localPoint, int32_t boneIndex, Information* info) {
    if (!info) return;
    const float now = senseTime();
    info->markSeen(now);
    AIObject* object = info->getObject();
    if (object) {
        int32_t walk = 0;
        // The object's parts count as seen with it; the walk ends at the first part that has no
        // information for the bot's side.
        for (AIObject* part = object->getFirstPart(walk); part; part = object->getNextPart(walk)) {
            Information* seen = resolveHandle(part->getInformationHandle(static_cast<int32_t>(m_side)));
            if (!seen) break;
            seen->markSeen(now);
        }
    }
    // Without an object there is no transform to apply, so the point is taken as it is.
    const Vec3 worldPoint = object ? orn2::transformPoint(localPoint, object->getTransform()) : localPoint;
    const auto found = m_memory.find(handle);
    if (found == m_memory.end()) {
        std::unique_ptr<MemoryEntry> entry(new MemoryEntry());
        if (!entry) {
            VD_LOG_FATAL << "AI::Allocation failed";
            return;
        }
        entry->handle = handle;
        entry->localPoint = localPoint;
        entry->boneIndex = boneIndex;
        entry->worldPoint = worldPoint;
        // The time map takes the entry first, because the iterator it returns is what the handle
        // map stores.
        m_memory.emplace(handle, m_memoryByTime.emplace(now, std::move(entry)));
        return;
    }
    MemoryEntry& entry = *found->second->second;
    // One still in sight is refreshed by the memory pass.
    if (!entry.lost) return;
    entry.localPoint = localPoint;
    entry.boneIndex = boneIndex;
    entry.worldPoint = worldPoint;
    entry.lost = false;
    // The key is a time, so reviving a lost entry also moves it, and the handle map must take the
    // new iterator.
    found->second = moveEntry(found->second, now);
}

// Re-keys an entry by moving its map node, so the MemoryEntry keeps its address. A cursor on the
// node steps on first; otherwise it would be carried along to the new place. The caller must store
// the returned iterator in the handle map.
BotMain::MemoryByTime::iterator BotMain::moveEntry(MemoryByTime::iterator at, float time) {
    if (m_memoryCursor == at) ++m_memoryCursor;
    auto node = m_memoryByTime.extract(at);
    node.key() = time;
    return m_memoryByTime.insert(std::move(node));
}

// The handle is read out of the entry, so the handle map is cleared before the erase that frees
// it. Pointers in the enemy and neutral lists stay stale until rebuildMemoryLists runs.
void BotMain::forgetEntry(MemoryByTime::iterator at) {
    if (m_memoryCursor == at) ++m_memoryCursor;
    m_memory.erase(at->second->handle);
    m_memoryByTime.erase(at);
}

void BotMain::updateMemory(double* budget) {
    if (!budget) return;
    double noiseBudget = *budget * 0.1;
    updateNoiseMemory(&noiseBudget);
    // The clock starts after the noise update, so the time that took is not counted against the
    // retests.
    const double start = senseWallClock();
    Information* own = resolveOwn();
    AIObject* mine = own ? own->getObject() : nullptr;
    if (!m_memoryByTime.empty() && mine) {
        const Vec3 eye = (m_playerRef ? m_playerRef->getViewMatrix() : orn2::Mat4::identity()).row(3);
        // The cursor is kept between passes, so a pass cut short by its budget is continued by the
        // next one.
        if (m_memoryCursor == m_memoryByTime.end()) m_memoryCursor = m_memoryByTime.begin();
        const MemoryEntry* first = m_memoryCursor->second.get();
        // Each entry at most once a pass, even when the one it started at is forgotten.
        const size_t count = m_memoryByTime.size();
        for (size_t visited = 0; visited < count && !m_memoryByTime.empty(); ++visited) {
            if (m_memoryCursor == m_memoryByTime.end()) m_memoryCursor = m_memoryByTime.begin();
            if (visited > 0 && m_memoryCursor->second.get() == first) break;
            // Stepped on before the test, since retestEntry may move or erase the entry at hand.
            const auto at = m_memoryCursor++;
            retestEntry(at, mine, eye);
            // Checked after the test, so even a zero budget retests one entry.
            if (senseWallClock() - start >= *budget) break;
        }
    }
    // Runs even when nothing was retested, and after the retests, which may have freed entries the
    // old lists point to.
    rebuildMemoryLists();
    updateDanger();
}

// Tests whether the bot still sees the remembered object and updates the entry; false when the
// entry was forgotten. An object that no longer resolves is dropped at once, without the waiting
// time.
bool BotMain::retestEntry(MemoryByTime::iterator at, AIObject* mine, const Vec3& eye) {
    MemoryEntry& entry = *at->second;
    Information* info = resolveHandle(entry.handle);
    AIObject* target = info ? info->getObject() : nullptr;
    if (!target) {
        forgetEntry(at);
        return false;
    }
    const float now = senseTime();
    const orn2::world::IObject* owner = target->getOwner();
    // Not root: it rides in something now.
    const bool root = owner && (owner->m_flags & orn2::world::root);
    const bool soldier = info->hasType(ITSoldier);
    const Bot* targetBot = botManager ? botManager->getBotByAIObject(target) : nullptr;
    // Targets whose bot is below full detail get fewer line tests.
    const bool reduced = targetBot && targetBot->getLodLevel() > BLLFull;
    // A soldier is tested even when it rides in something; other objects only while they are root.
    const bool inView =
        (root || soldier) && orn2::Frustum::intersectsSphere(*m_viewFrustum, target->getPosition(), target->getRadius());
    IAIEnvironment* environment = aiEnvironment;
    bool visible = false;
    bool tested = false;
    Vec3 aim, local = entry.localPoint;
    int32_t bone = entry.boneIndex;
    if (inView && environment) {
        // Both ends of the line are excluded, or the bot or its target would itself block the
        // view.
        m_sightExclusion.assign({mine, target});
        if (AIObject* companion = sightCompanionOf(*info)) m_sightExclusion.push_back(companion);
        // Each try records its point: the debug line shows the last one, and the flag tells the
        // soldier branch whether any bone gave a point.
        const auto clear = [&](const Vec3& point, bool flag) {
            aim = point;
            tested = true;
            return !environment->isLineBlocked(eye, point, m_sightExclusion, flag, c_retestThreshold, c_senseLineMode);
        };
        if (!soldier) {
            // Cheapest first: the centre, then the point last seen, then a newly picked one. A
            // target of reduced detail gets the centre only.
            visible = clear(target->getPosition(), reduced);
            if (visible) {
                local = toLocal(aim, *target);
            } else if (!reduced) {
                visible = clear(orn2::transformPoint(entry.localPoint, target->getTransform()), false);
                if (!visible) {
                    Vec3 picked, pickedLocal;
                    environment->pickTargetPoint(picked, pickedLocal, eye, target);
                    visible = clear(picked, reduced);
                    if (visible) local = pickedLocal;
                }
            }
        } else if (reduced) {
            visible = clear(poseAimPoint(target), true);
        } else {
            Vec3 world, boneLocal;
            // The remembered bone is tried before a new one is picked.
            if (environment->getSoldierBonePoint(world, boneLocal, target, entry.boneIndex)) {
                visible = clear(world, false);
                if (visible) local = boneLocal;
            }
            if (!visible && environment->pickSoldierBonePoint(world, boneLocal, target, bone)) {
                // Kept even if the line proves blocked, so the next retest starts from this bone.
                entry.boneIndex = bone;
                visible = clear(world, reduced);
                if (visible) local = boneLocal;
            }
            // Without bones the soldier is looked at where its pose puts it, as sight does.
            if (!tested) {
                const Vec3 point = soldierSightPoint(target);
                visible = clear(point, false);
                if (visible) local = toLocal(point, *target);
            }
        }
    }
    const bool drawn = tested && botManager && botManager->isShowBotSense() && aiDebugRenderer;
    if (drawn) aiDebugRenderer->drawLine(eye, aim, visible ? c_clearLineColour : c_blockedLineColour, c_senseLineSeconds);
    if (visible) {
        info->markSeen(now);
        entry.lost = false;
        entry.localPoint = local;
        entry.worldPoint = orn2::transformPoint(local, target->getTransform());
        if (Information* own = resolveOwn())
            shareSighting(*own, entry.handle, entry.localPoint, entry.boneIndex, info, true);
    } else if (!entry.lost) {
        // The first failed test only marks the entry lost and starts its clock; forgetting takes a
        // later failure.
        entry.lost = true;
        entry.lostTime = now;
    } else if (now - entry.lostTime > c_memoryForgetTime || !root) {
        // An entry lost at 100 s goes at the first failed test after 160 s; one that is not root
        // goes at the next failed test.
        forgetEntry(at);
        return false;
    }
    // The entry may have moved while the sighting was shared: it is found again by its handle.
    const auto found = m_memory.find(entry.handle);
    // The key becomes the time of this test whether or not it succeeded, which sends the entry to
    // the back of the turn; lostTime separately keeps when sight was lost.
    if (found != m_memory.end()) found->second = moveEntry(found->second, now);
    return true;
}

// Both lists follow the time map, oldest key first. Entries that do not resolve are left out here
// and dropped by their next retest.
void BotMain::rebuildMemoryLists() {
    m_enemyEntries.clear();
    m_neutralEntries.clear();
    for (auto at = m_memoryByTime.begin(); at != m_memoryByTime.end();) {
        // Advanced first, because a friend's entry is erased within the loop.
        const auto here = at++;
        MemoryEntry* entry = here->second.get();
        Information* info = resolveHandle(entry->handle);
        if (!info) continue;
        const int32_t side = info->getSide();
        if (side == static_cast<int32_t>(m_side)) {
            // Friends are not remembered.
            forgetEntry(here);
            m_memoryCursor = at;
        } else if (side == 0) {
            m_neutralEntries.push_back(entry);
        } else {
            m_enemyEntries.push_back(entry);
        }
    }
}

// Takes ownership: the event is deleted when updateDanger drops it or memory is cleared, so the
// same event must not be added twice.
void BotMain::addFireEvent(AIFireEvent* event, uint32_t key) {
    if (event) m_fireEvents.push_back({event, key});
}

void BotMain::destroyFireEvent(AIFireEvent* event) { delete event; }

void BotMain::updateDanger() {
    const float now = senseTime();
    m_danger = 0.0f;
    m_dangerOwnType = 0.0f;
    Information* own = resolveOwn();
    const IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    const int32_t ownType = physical ? physical->getStrengthType() : -1;
    const size_t count = m_fireEvents.size();
    // Events are kept 5 s up to 12 of them, less beyond that: 30 events give 2 s each.
    const float keepTime = count > 0 ? std::min(60.0f / float(count), 5.0f) : 5.0f;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const FireEventRef ref = m_fireEvents[i];
        AIFireEvent& event = *ref.event;
        const float age = now - event.m_time;
        const float weight = event.m_flag ? c_flaggedWeight : 1.0f;
        // Danger fades with age: at 2 s and a decay rate of 0.5 an event counts half, or five
        // times its value when flagged.
        const float attenuation = 1.0f / (age * event.m_decayRate + 1.0f);
        // Summed before the age check, so an event dropped in this pass still counts once more.
        for (uint32_t type = 0; type < c_dangerTypes; ++type) m_danger += weight * attenuation * event.getValue(type);
        if (ownType >= 0) m_dangerOwnType += weight * attenuation * event.getValue(uint32_t(ownType));
        bool keep = age <= keepTime;
        if (keep) {
            // The key map holds the newest event of each key; emplace leaves an existing one
            // alone, hence the comparison of times.
            auto [stored, added] = m_fireEventsByKey.emplace(ref.key, ref.event);
            if (!added && stored->second->m_time < event.m_time) stored->second = ref.event;
        } else {
            const auto stored = m_fireEventsByKey.find(ref.key);
            // An old event stays while the key map points to it; deleting it would leave that
            // pointer dangling.
            keep = stored != m_fireEventsByKey.end() && stored->second == ref.event;
        }
        // Compacts the list in place and keeps its order; kept never runs ahead of i.
        if (keep) m_fireEvents[kept++] = ref;
        else destroyFireEvent(ref.event);
    }
    m_fireEvents.resize(kept);

    m_dangerRecent = 0.0f;
    const size_t keys = m_fireEventsByKey.size();
    // The more keys, the shorter the span: 10 keys give 30 s, 30 or more give 10 s. It is always
    // longer than keepTime, so an event erased here is too old to be entered again.
    const float recentTime = keys > 0 ? std::max(300.0f / float(keys), 10.0f) : 10.0f;
    const uint32_t type = ownType >= 0 ? uint32_t(ownType) : 0;
    for (auto at = m_fireEventsByKey.begin(); at != m_fireEventsByKey.end();) {
        const AIFireEvent& event = *at->second;
        const float age = now - event.m_time;
        if (age >= recentTime) {
            // The event itself leaves the list at a later pass.
            at = m_fireEventsByKey.erase(at);
            continue;
        }
        m_dangerRecent += event.getValue(type) / (age * event.m_decayRate + 1.0f);
        ++at;
    }
}

// Appends one event per key without clearing the output. The pointers are borrowed and hold only
// until the next updateDanger or clearMemory.
void BotMain::getRecentShooters(std::vector<FireEventRef>& out) const {
    for (const auto& [key, event] : m_fireEventsByKey) out.push_back({event, key});
}

// The time may be null when only the answer is wanted; for an unknown key it is set to -1000.
bool BotMain::getLastFireTime(uint32_t key, float* time) {
    const auto found = m_fireEventsByKey.find(key);
    const bool known = found != m_fireEventsByKey.end();
    if (time) *time = known ? found->second->m_time : c_noFireTime;
    return known;
}

void BotMain::clearMemory() {
    m_memory.clear();
    m_memoryByTime.clear();
    // Clearing the map invalidated the cursor; at the end, it makes the next pass start from the
    // beginning.
    m_memoryCursor = m_memoryByTime.end();
    m_enemyEntries.clear();
    m_neutralEntries.clear();
    // Deleted through this list alone, since the key map points to the same events.
    for (const FireEventRef& ref : m_fireEvents) destroyFireEvent(ref.event);
    m_fireEvents.clear();
    m_fireEventsByKey.clear();
    m_danger = 0.0f;
    m_dangerOwnType = 0.0f;
}

}  // namespace kesk::vd::ai

namespace kesk::vd::ai {

// Finds the newest event of the source by scanning them all; without one, the output is -1000 and
// the answer false.
bool Bot::getDangerTime(uint32_t source, float& out) const {
    bool found = false;
    out = -1000.0f;
    for (const FireEventRef& ref : getFireEvents()) {
        if (ref.key != source || !ref.event) continue;
        if (!found || ref.event->m_time > out) out = ref.event->m_time;
        found = true;
    }
    return found;
}

}  // namespace kesk::vd::ai
