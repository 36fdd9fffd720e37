/*
 * Lets a player into the vehicle whose part tree the entry point hangs in. The template makes the
 * entry points and writes its radius out as a script line. An entry point asks for updates when
 * built, uses the first one to look up its vehicle, and from then on answers enter from that
 * vehicle's state.
 */
#include "Engine/World/EntryPoint.h"

#include <sstream>

#include "Engine/Core/IStream.h"
#include "Engine/World/IPlayerControlObject.h"

namespace kesk::orn2::world {

IBase* EntryPointTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new EntryPointTemplate(), interfaceId);
}

IObjectTemplate* EntryPointTemplate::queryClass(uint32_t classId) {
    if (classId == CID_EntryPointTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* EntryPointTemplate::createObject() { return new EntryPoint(this); }

bool EntryPointTemplate::saveAsScript(io::IStream* out) {
    if (!SimpleObjectTemplate::saveAsScript(out)) return false;
    std::ostringstream line;
    line << "ObjectTemplate.setEntryRadius " << m_entryRadius << '\n';
    return writeScript(out, line.str());
}

EntryPoint::EntryPoint(EntryPointTemplate* objectTemplate) : SimpleObject(objectTemplate) { setFlags(hasUpdate, 0); }

IBase* EntryPoint::queryInterface(uint32_t iid) {
    if (iid == IID_IEntryPointObject) return interfaceOf<IEntryPointObject>(this);
    return SimpleObject::queryInterface(iid);
}

void EntryPoint::update(float, uint32_t) {
    if (m_vehicle) return;
    for (IObject* object = this; object && !m_vehicle; object = object->m_parent)
        if (IBase* answer = object->queryInterface(IID_IPlayerControlObject))
            m_vehicle = static_cast<IPlayerControlObject*>(answer);
    // Cleared even when the walk up the parents found nothing, so the entry point must hang in its
    // tree before the first update; without a vehicle, enter accepts everyone.
    setFlags(0, hasUpdate);
}

bool EntryPoint::enter(IPlayer*, int32_t*, int32_t) { return !m_vehicle || !m_vehicle->isOccupied(); }

}  // namespace kesk::orn2::world
