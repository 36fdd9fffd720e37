#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Game/Connection/GameEventManager.h"

namespace kesk::vd {

// The run-time objects of the world as a joining client is told of them: noted as they stand when the client is
// admitted, and made into creation events only as the client's packets take them. A join so holds a few bytes per
// object instead of an event, whatever the size of the world.
class WorldSnapshotBurst final : public IHeldEvents {
public:
    void addCreation(uint32_t templateId, uint16_t networkId, const orn2::Vec3& position,
                     const orn2::Vec3& rotation);
    size_t size() const { return m_creations.size(); }
    bool empty() const { return m_creations.empty(); }

    // A CreateObjectEvent with the transform, in the order the objects were noted.
    GameEvent* takeNext() override;

private:
    struct Creation {
        uint32_t m_templateId;
        uint16_t m_networkId;
        orn2::Vec3 m_position;
        orn2::Vec3 m_rotation;
    };
    std::vector<Creation> m_creations;
    size_t m_next = 0;
};

}  // namespace kesk::vd
