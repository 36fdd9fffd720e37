/*
 * Queues plain records of objects and turns them into heap-allocated creation events one at a
 * time, first noted first out.
 */
#include "Game/GameServer/WorldSnapshotBurst.h"

#include "Game/GameEvents/ObjectEvents.h"

namespace kesk::vd {

void WorldSnapshotBurst::addCreation(uint32_t templateId, uint16_t networkId, const orn2::Vec3& position,
                                     const orn2::Vec3& rotation) {
    m_creations.push_back({templateId, networkId, position, rotation});
}

GameEvent* WorldSnapshotBurst::takeNext() {
    // Taken records stay in the list and only m_next moves on, so size() and empty() tell what was
    // noted, not what is left.
    if (m_next >= m_creations.size()) return nullptr;
    auto* event = new CreateObjectEvent;
    if (!event) return nullptr;
    const Creation& creation = m_creations[m_next++];
    event->m_templateId = creation.m_templateId;
    event->m_networkId = creation.m_networkId;
    event->m_hasTransform = true;
    event->m_position = creation.m_position;
    event->m_rotation = creation.m_rotation;
    return event;
}

}  // namespace kesk::vd
