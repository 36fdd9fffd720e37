#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Networkable/NetworkManager.h"

namespace kesk::vd {

// The prioritised descriptors a client's scope weighs, each with where its object's tree stands: taken from the
// descriptors each ghost refresh looks at, which are the ones that may have changed. A scope pass then reads one
// compact table, and an object that stands still costs it a distance test.
class ScopeCandidates {
public:
    // The descriptor as it stands: a candidate whose root stands at `position`, or none. A part's root may move
    // without marking the part, so a part is weighed wherever it was last seen. True when it was no candidate
    // before.
    bool update(orn2::io::NetworkableDescriptor* descriptor, bool candidate, const orn2::Vec3& position,
                bool part);
    void remove(const orn2::io::NetworkableDescriptor* descriptor);
    void clear();

    // The candidates whose position lies within the range of `eye`, and every part, in ascending network id; only
    // those still the prioritised descriptor of their id in `net` (a level's load forgets them all at once).
    template <typename Visit>
    void forEachWithin(const orn2::Vec3& eye, float rangeSquared, orn2::io::NetworkManager& net, Visit visit) {
        const auto& prioritised = net.getPrioritisedDescriptors();
        for (const Entry& entry : m_entries) {
            const orn2::Vec3 offset(entry.m_position.x - eye.x, entry.m_position.y - eye.y,
                                    entry.m_position.z - eye.z);
            if (!entry.m_part && orn2::dot(offset, offset) > rangeSquared) continue;
            const auto found = prioritised.find(entry.m_networkId);
            if (found == prioritised.end() || found->second != entry.m_descriptor) continue;
            visit(entry.m_descriptor);
        }
    }

    // Every candidate, in ascending network id.
    const std::vector<orn2::io::NetworkableDescriptor*>& list();
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        uint16_t m_networkId;
        orn2::Vec3 m_position;
        orn2::io::NetworkableDescriptor* m_descriptor;
        bool m_part;
    };
    std::vector<Entry>::iterator find(uint16_t networkId);

    std::vector<Entry> m_entries;
    std::vector<orn2::io::NetworkableDescriptor*> m_list;
    bool m_listStale = false;
};

}  // namespace kesk::vd
