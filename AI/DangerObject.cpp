/*
 * Looks a danger's source up at the moment of asking and compares two dangers by that source.
 */
#include "AI/DangerObject.h"

#include "AI/AIFireEvent.h"
#include "AI/Information.h"

namespace kesk::vd::ai {

bool DangerObject::isSameDanger(const DangerObject& other) const {
    if (isInfoDanger() != other.isInfoDanger() || isFireDanger() != other.isFireDanger()) return false;
    const void* source = getSource();
    // Two dangers whose sources are both gone are not the same, as null matches nothing.
    return source && source == other.getSource();
}

bool FireDanger::getPosition(orn2::Vec3& out) const {
    if (!m_event) return false;
    out = m_event->m_start;
    return true;
}

Information* InfoDanger::getInformation() const {
    return m_handle != c_noHandle && aiHandleTable ? aiHandleTable->resolve(m_handle) : nullptr;
}

bool InfoDanger::getPosition(orn2::Vec3& out) const {
    Information* information = getInformation();
    // On failure `out` keeps what it held, so callers must test the result.
    if (!information) return false;
    out = information->getPosition();
    return true;
}

}  // namespace kesk::vd::ai
