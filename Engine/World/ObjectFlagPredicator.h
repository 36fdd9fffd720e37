#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"
#include "Engine/World/ObjectPredicator.h"

namespace kesk::orn2::world {

// Accepts the objects that carry every bit of its mask.
class ObjectFlagPredicator : public ObjectPredicator {
public:
    explicit ObjectFlagPredicator(uint32_t mask) : m_mask(mask) {}

    bool accept(IObject* object) override { return object && (object->m_flags & m_mask) == m_mask; }
    uint32_t getFlags() override { return m_mask; }

    uint32_t m_mask;
};

}  // namespace kesk::orn2::world
