/*
 * Ties a world object to what the AI knows about it. The first request for a side's handle builds
 * an Information and registers it in aiHandleTable, through which others reach it. A change of
 * side or a refresh of the plug-ins builds the Informations again behind their handles, so a
 * holder should keep the handle and resolve it anew, not keep the pointer. The primary object and
 * its parts are found by walking the owner's world tree, and position, pose and transform are read
 * from the owner at the time of the call.
 */
#include "AI/AIObject.h"

#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerControlObject.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec3;
using orn2::world::IObject;

namespace {

// Never destroyed: objects of a level may still go after the statics of the process.
std::vector<AIObject*>& livingObjects() {
    static auto* living = new std::vector<AIObject*>();
    return *living;
}

}  // namespace

AIObject* aiObjectOf(IObject* object) {
    if (!object || !object->m_aiObject) return nullptr;
    // The downcast from IBase holds because queryInterface answers this id with the AIObject's own
    // base pointer.
    return static_cast<AIObject*>(object->m_aiObject->queryInterface(AIObject::c_selfInterfaceId));
}

AIObject::AIObject(std::shared_ptr<const AITemplate> objectTemplate, IObject* owner)
    : m_owner(owner), m_template(std::move(objectTemplate)) {
    std::vector<AIObject*>& living = livingObjects();
    // Taken before the push, so it equals the position the object gets and the destructor can
    // leave the list without a search.
    m_livingIndex = living.size();
    living.push_back(this);
}

AIObject::~AIObject() {
    for (SideRecord& record : m_records) {
        // Growing m_records for a high side leaves empty records below it, so a null here is
        // normal.
        if (!record.information) continue;
        // A handle of a table made since, or given back, names something else now.
        if (aiHandleTable && aiHandleTable->resolve(record.handle) == record.information) {
            // The environment hears of it first, while the handle still resolves to the
            // information.
            if (vdEnvironment) vdEnvironment->handleReleased(record.handle);
            aiHandleTable->release(record.handle);
        }
        delete record.information;
    }
    std::vector<AIObject*>& living = livingObjects();
    // Removal by moving the last entry into the gap: with five entries and index 1, entry 4 moves
    // to 1, takes 1 as its index, and the tail is dropped. If this object is itself the last, it
    // is assigned to itself and popped.
    AIObject* last = living.back();
    living[m_livingIndex] = last;
    last->m_livingIndex = m_livingIndex;
    living.pop_back();
}

const std::vector<AIObject*>& AIObject::getLiving() { return livingObjects(); }

orn2::IBase* AIObject::queryInterface(uint32_t interfaceId) {
    if (interfaceId == orn2::IID_IBase || interfaceId == orn2::world::IID_IAIObject)
        return orn2::interfaceOf<orn2::world::IAIObject>(this);
    if (interfaceId == c_selfInterfaceId) return static_cast<orn2::IBase*>(this);
    return nullptr;
}

void AIObject::onOwnerInit() {
    for (auto& plugIn : m_plugIns)
        if (plugIn) plugIn->onOwnerInit();
}

uint32_t AIObject::getTemplateFlags() const { return m_template->getPlugInMask(); }

bool AIObject::hasInfoType(uint32_t type) const {
    // The bound comes first because shifting a 32-bit value by 32 or more is undefined. With types
    // 0b101, type 2 answers true and type 1 false.
    return type < 32 && (static_cast<uint32_t>(m_template->m_types) >> type) & 1u;
}

AIObjectPhysical* AIObject::getPhysical() const {
    return static_cast<AIObjectPhysical*>(getPlugIn(AIObjectPlugInType::Physical));
}
AIObjectMobile* AIObject::getMobile() const {
    return static_cast<AIObjectMobile*>(getPlugIn(AIObjectPlugInType::Mobile));
}
AIObjectUnit* AIObject::getUnit() const { return static_cast<AIObjectUnit*>(getPlugIn(AIObjectPlugInType::Unit)); }
AIObjectArmament* AIObject::getArmament() const {
    return static_cast<AIObjectArmament*>(getPlugIn(AIObjectPlugInType::Armament));
}

bool AIObject::addPlugIn(std::unique_ptr<AIObjectPlugIn> plugIn) {
    if (!plugIn) return false;
    const uint32_t slot = indexOf(plugIn->getType());
    if (slot >= c_plugInTypeCount) return false;
    // A plug-in already in the slot is destroyed here, so pointers from getPlugIn to it end with
    // this call.
    m_plugIns[slot] = std::move(plugIn);
    return true;
}

AIObject::SideRecord* AIObject::recordFor(int32_t side) {
    if (side < 0 || side >= c_sideCount) return nullptr;
    // Side 5 of a real object uses slot 5 and grows the list to six records; for a shared object
    // it uses slot 0. The pointer returned holds only until the list grows again.
    const size_t slot = isShared() ? 0 : static_cast<size_t>(side);
    if (m_records.size() <= slot) m_records.resize(slot + 1);
    return &m_records[slot];
}

Information* AIObject::makeInformation() {
    auto* made = new Information(*this);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

uint32_t AIObject::getInformationHandle(int32_t side) {
    SideRecord* record = recordFor(side);
    if (!record || !aiHandleTable) return c_noHandle;
    if (record->information && aiHandleTable->resolve(record->handle) == record->information) return record->handle;
    // The stored handle names nothing of ours any more (a new table, or a handle given back): a new record.
    Information* fresh = makeInformation();
    if (!fresh) return c_noHandle;
    // The old information is deleted only after the new one has its handle, so a full table leaves
    // the record as it was.
    const uint32_t handle = aiHandleTable->allocate(fresh);
    if (handle == 0) {
        delete fresh;
        return c_noHandle;
    }
    delete record->information;
    record->information = fresh;
    record->handle = handle;
    return handle;
}

void AIObject::rebuildInformation() {
    for (SideRecord& record : m_records) {
        Information* old = record.information;
        if (!old) continue;
        Information* fresh = makeInformation();
        if (!fresh) return;
        // The new information takes over from the old while both exist; the old one is deleted
        // only once the table no longer points to it.
        fresh->takeOver(*old);
        if (aiHandleTable && aiHandleTable->resolve(record.handle) == old)
            aiHandleTable->replace(record.handle, fresh);
        else
            record.handle = c_noHandle;
        record.information = fresh;
        delete old;
    }
}

void AIObject::setSide(int32_t side) {
    if (side == m_side) return;
    // Stored before the rebuild, since the new Informations are constructed from this object.
    m_side = side;
    rebuildInformation();
    if (!isPrimary()) return;
    int32_t walk = 0;
    for (AIObject* part = getFirstPart(walk); part; part = getNextPart(walk)) part->setSide(side);
}

void AIObject::refreshPlugIns() {
    // Plug-ins go first, so that the Informations are rebuilt from an object whose plug-ins are up
    // to date.
    for (auto& plugIn : m_plugIns)
        if (plugIn) plugIn->refresh();
    rebuildInformation();
}

AIObject* AIObject::getPrimary() {
    if (isPrimary()) return this;
    for (IObject* above = m_owner ? m_owner->m_parent : nullptr; above; above = above->m_parent) {
        AIObject* candidate = aiObjectOf(above);
        if (candidate && candidate->isPrimary()) return candidate;
    }
    return nullptr;
}

namespace {

// The parts below `object` up to the next primary objects down, which keep their own.
void collectParts(IObject* object, std::vector<AIObject*>& out) {
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        AIObject* found = aiObjectOf(child);
        // Skips the whole subtree of a nested primary object. A child without an AI object is
        // still descended into, as parts may hang below it.
        if (found && found->isPrimary()) continue;
        if (found) out.push_back(found);
        collectParts(child, out);
    }
}

}  // namespace

AIObject* AIObject::getFirstPart(int32_t& walk) {
    // The list belongs to the object, not to the walk: a second getFirstPart on the same object
    // rebuilds it under a walk still running.
    m_parts.clear();
    if (isPrimary() && m_owner) collectParts(m_owner, m_parts);
    walk = m_parts.empty() ? -1 : 0;
    return getNextPart(walk);
}

AIObject* AIObject::getNextPart(int32_t& walk) {
    if (walk < 0 || static_cast<size_t>(walk) >= m_parts.size()) {
        walk = -1;
        return nullptr;
    }
    return m_parts[static_cast<size_t>(walk++)];
}

AIObject* AIObject::getVehicleObject() const {
    if (!m_owner || !orn2::world::objectManager) return nullptr;
    for (const auto& [id, object] : orn2::world::objectManager->getPlayerControlObjects()) {
        if (object == m_owner) continue;
        auto* control = orn2::queryAs<orn2::world::IPlayerControlObject>(object, orn2::world::IID_IPlayerControlObject);
        // The owner must be the player object of the control object; the first match decides, even
        // if nothing from there upwards has an AI object.
        if (!control || control->getPlayerObject() != m_owner) continue;
        for (IObject* at = object; at; at = at->m_parent)
            if (AIObject* vehicle = aiObjectOf(at)) return vehicle;
        return nullptr;
    }
    return nullptr;
}

int32_t AIObject::getPose() const {
    // The soldier's stance counts from 0 standing.
    orn2::world::IGameSoldier* soldier = orn2::world::gameSoldierOf(m_owner);
    return soldier ? soldier->getStance() + 1 : 0;
}

Vec3 AIObject::getPoseOffset(int32_t pose) const {
    if (pose < 1 || pose > 3) {
        VD_LOG(orn2::c_DTWarning) << "Unknown pose used";
        pose = 1;
    }
    // Only soldiers have pose points, their eyes in that stance; every other object looks from its origin.
    const orn2::world::IGameSoldier* soldier = orn2::world::gameSoldierOf(m_owner);
    // Poses count from 1 and stances from 0, so crouching, pose 2, asks for stance 1.
    return soldier ? soldier->getPoseCameraPos(pose - 1) : Vec3();
}

Vec3 AIObject::getPosition() const { return m_owner ? orn2::world::worldPositionOf(m_owner) : Vec3(); }

float AIObject::getRadius() const { return m_owner ? m_owner->getRadius() : 0.0f; }

const Mat4& AIObject::getTransform() const {
    // Static because the method returns a reference, which must outlive the call when there is no
    // owner.
    static const Mat4 identity = Mat4::identity();
    return m_owner ? m_owner->getTransform() : identity;
}

bool AIObject::setTransform(const Mat4& transform, int32_t key) {
    if (key != m_side || !m_owner) return false;
    m_owner->setTransform(transform);
    return true;
}

}  // namespace kesk::vd::ai
