/*
 * Keeps the candidates in one vector sorted by network id, so an entry is found by binary search
 * and walks go in ascending id. Changes to the set of descriptors mark the plain pointer list as
 * stale, and list() rebuilds it only when next asked.
 */
#include "Game/GameServer/ScopeCandidates.h"

#include <algorithm>

namespace kesk::vd {

using orn2::io::NetworkableDescriptor;

// Gives the first entry whose id is not lower: the id's own entry or the place to insert it, so
// callers must compare the id themselves.
std::vector<ScopeCandidates::Entry>::iterator ScopeCandidates::find(uint16_t networkId) {
    return std::lower_bound(m_entries.begin(), m_entries.end(), networkId,
                            [](const Entry& entry, uint16_t id) { return entry.m_networkId < id; });
}

bool ScopeCandidates::update(NetworkableDescriptor* descriptor, bool candidate, const orn2::Vec3& position,
                             bool part) {
    if (!descriptor) return false;
    const auto at = find(descriptor->networkId);
    const bool held = at != m_entries.end() && at->m_networkId == descriptor->networkId;
    if (!candidate) {
        if (held) {
            m_entries.erase(at);
            m_listStale = true;
        }
        return false;
    }
    if (held) {
        // The same id with another descriptor counts as a new candidate. A mere move leaves the
        // list valid, as it holds no positions.
        const bool replaced = at->m_descriptor != descriptor;
        m_listStale = m_listStale || replaced;
        at->m_position = position;
        at->m_descriptor = descriptor;
        at->m_part = part;
        return replaced;
    }
    // Inserting at the place find() gave keeps the order that its binary search needs.
    m_entries.insert(at, {descriptor->networkId, position, descriptor, part});
    m_listStale = true;
    return true;
}

void ScopeCandidates::remove(const NetworkableDescriptor* descriptor) {
    if (!descriptor) return;
    const auto at = find(descriptor->networkId);
    // The id may have passed to another descriptor, whose entry must stay.
    if (at == m_entries.end() || at->m_descriptor != descriptor) return;
    m_entries.erase(at);
    m_listStale = true;
}

void ScopeCandidates::clear() {
    m_entries.clear();
    m_list.clear();
    m_listStale = false;
}

// The reference is to the member itself, so its contents change with a later rebuild or clear().
const std::vector<NetworkableDescriptor*>& ScopeCandidates::list() {
    if (!m_listStale) return m_list;
    m_list.clear();
    for (const Entry& entry : m_entries) m_list.push_back(entry.m_descriptor);
    m_listStale = false;
    return m_list;
}

}  // namespace kesk::vd
