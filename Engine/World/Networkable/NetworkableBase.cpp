/*
 * Keeps one process-wide list of networkables whose state changed, and supplies the helpers that
 * networkables share: reading and placing transforms, rounding hit points, reading prediction
 * settings, and finding or attaching an object's networkable. An object's setters report through
 * noteReplicatedChange, which ends in markChanged; takeMarkedNetworkables later empties the list
 * into the caller's. The settings come from io::networkManager and fall back to fixed values while
 * it is null. The lookups accept null and answer null or 0.
 */
#include "Engine/World/Networkable/NetworkableBase.h"

#include <unordered_set>

#include <cmath>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Networkable/NetworkableKind.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

IMemoryPool* networkablePool = nullptr;
IMemoryPool* snapshotRingPool = nullptr;

namespace {
std::vector<NetworkableBase*>& markedNetworkables() {
    static std::vector<NetworkableBase*> marked;
    return marked;
}
}  // namespace

NetworkableBase::~NetworkableBase() {
    // The flag is true exactly while the list holds this pointer, so an unmarked networkable skips
    // the linear search. Pointers already taken by takeMarkedNetworkables are not removed here;
    // whoever took them must drop them before the networkable dies.
    if (m_changeMarked) std::erase(markedNetworkables(), this);
}

void NetworkableBase::markChanged() {
    // Keeps the list free of duplicates: ten changes between two takes leave one entry.
    if (m_changeMarked) return;
    m_changeMarked = true;
    markedNetworkables().push_back(this);
}

void NetworkableBase::takeMarkedNetworkables(std::vector<NetworkableBase*>& into) {
    std::vector<NetworkableBase*>& marked = markedNetworkables();
    // Without this reset, later changes would return early in markChanged and never be listed
    // again.
    for (NetworkableBase* networkable : marked) networkable->m_changeMarked = false;
    // Appends, so whatever the caller's vector already held stays in front.
    into.insert(into.end(), marked.begin(), marked.end());
    marked.clear();
}

void noteReplicatedChange(IObject* object) {
    IBase* held = object ? object->m_networkable : nullptr;
    IBase* found = held ? held->queryInterface(IID_INetworkable) : nullptr;
    // Checked: the setters of every object call this, whatever stands in their networkable's place.
    if (auto* networkable = dynamic_cast<NetworkableBase*>(found)) networkable->markChanged();
}

void captureTransform(IObject* object, Quat& rotation, Vec3& position) {
    const Mat4& m = placementOf(object);
    matrixToQuaternion(rotation, m);
    position = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void applyTransform(IObject* object, const Quat& rotation, const Vec3& position) {
    Mat4 m;
    quaternionToMatrix(rotation, m);
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    // With a parent, the rotation and position are taken as relative to it; without one, as the
    // object's own transform.
    if (object->m_parent) object->setRelativeTransform(m);
    else object->setTransform(m);
}

void placeAt(IObject* object, const Vec3& position) {
    // Starting from the current matrix keeps rotation and scale; only the translation row is
    // replaced.
    Mat4 m = placementOf(object);
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    setObjectTransform(object, m);
}

IPhysicsNode* objectPhysicsNode(IObject* object) {
    IBase* held = object ? object->m_physicsNode : nullptr;
    return held ? static_cast<IPhysicsNode*>(held->queryInterface(IID_IPhysicsNode)) : nullptr;
}

IArmor* objectArmor(IObject* object) {
    return object ? static_cast<IArmor*>(static_cast<IBase*>(object->getComponent(IID_IArmor, IID_IArmor))) : nullptr;
}

int32_t wholeHitPoints(float value, bool roundUp) {
    // The negated test also catches NaN, which fails every comparison and gives 0. Values of
    // 1000000 or more give 1000000, and those at or below -1000000 give 0, so the cast below
    // cannot overflow. Within the range, 0.3 becomes 1 rounded up and 0 rounded down.
    if (!(value > -1.0e6f && value < 1.0e6f)) return value >= 1.0e6f ? 1000000 : 0;
    return static_cast<int32_t>(roundUp ? std::ceil(value) : std::floor(value));
}

// The fallbacks 100 and 1200, and PMLinear below, equal the manager's own initial settings.
uint32_t interpolationTime() { return io::networkManager ? io::networkManager->getInterpolationTime() : 100; }
uint32_t extrapolationTime() { return io::networkManager ? io::networkManager->getExtrapolationTime() : 1200; }
PredictionMode globalPredictionMode() {
    return io::networkManager ? io::networkManager->getGlobalPredictionMode() : io::PMLinear;
}
bool dumpNetworkDebugStats() { return io::networkManager && io::networkManager->getDumpNetworkDebugStats(); }
double localClockSeconds() { return io::getSystemTime(); }

void reportClampedWrite(const IObject* object, uint32_t classId) {
    static std::unordered_set<const void*> reported;
    // One warning per template, whatever the class id; all objects without a template share the
    // null key and so a single warning.
    const void* key = object && object->m_template ? static_cast<const void*>(object->m_template) : nullptr;
    if (!reported.insert(key).second) return;
    VD_LOG(c_DTWarning) << "Networkable " << classId << ": a value out of its range was sent clamped (template "
                        << (object && object->m_template ? object->m_template->getName() : std::string("none"))
                        << ")";
}

// True also when there is nothing to attach: no object, no template or no info name. False means a
// networkable was called for but could not be made.
bool attachNetworkable(IObject* object, uint32_t classId) {
    if (!object || !object->m_template) return true;
    const std::string& infoName = object->m_template->getNetworkableInfo();
    if (infoName.empty()) return true;
    INetworkableInfoManager* manager = getNetworkableInfoManager();
    if (!manager) return false;
    auto* networkable =
        static_cast<INetworkable*>(classManager ? classManager->createInstance(classId, IID_INetworkable, 0) : nullptr);
    if (!networkable) return false;
    networkable->init(object);
    NetworkableInfo* info = manager->getInfo(infoName);
    if (!info) {
        // The object's component has not been set yet, so giving up this reference is the only
        // cleanup.
        networkable->release();
        return false;
    }
    auto* base = static_cast<NetworkableBase*>(networkable);
    base->setInfo(info);
    base->setBasePriority(info->getBasePriority());
    object->setComponent(IID_INetworkable, networkable);
    networkable->release();
    return true;
}

}  // namespace kesk::orn2::world

namespace kesk::orn2::world {

NetworkableBase* networkableOf(IBase* holder) {
    IBase* found = holder ? holder->queryInterface(IID_INetworkable) : nullptr;
    // The cast is unchecked, unlike the one in noteReplicatedChange: whatever answers
    // IID_INetworkable here must derive from NetworkableBase.
    return found ? static_cast<NetworkableBase*>(static_cast<INetworkable*>(found)) : nullptr;
}

NetworkableBase* networkableOf(IObject* object) { return object ? networkableOf(object->m_networkable) : nullptr; }

uint16_t networkIdOf(IBase* holder) {
    NetworkableBase* networkable = networkableOf(holder);
    return networkable ? networkable->getNetworkId() : 0;
}

uint16_t networkIdOf(IObject* object) { return object ? networkIdOf(object->m_networkable) : 0; }

NetworkableObjectBase* networkableObjectPartOf(INetworkable* networkable) {
    IBase* part = networkable ? networkable->queryInterface(IID_INetworkableObject) : nullptr;
    return part ? static_cast<NetworkableObjectBase*>(static_cast<INetworkableObject*>(part)) : nullptr;
}

NetworkableObjectBase* networkableObjectOf(IObject* object) {
    IBase* networkable = object ? object->m_networkable : nullptr;
    IBase* part = networkable ? networkable->queryInterface(IID_INetworkableObject) : nullptr;
    return part ? static_cast<NetworkableObjectBase*>(static_cast<INetworkableObject*>(part)) : nullptr;
}

}  // namespace kesk::orn2::world
