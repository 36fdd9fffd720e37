#pragma once
#include <cstdint>

#include "Engine/World/IObject.h"

namespace kesk::orn2::world {

// The filter of the object manager's queries.
class ObjectPredicator {
public:
    virtual ~ObjectPredicator() = default;
    virtual bool accept(IObject* object) = 0;
    // The flags the predicator requires; with `root` among them a query never looks at parts.
    virtual uint32_t getFlags() = 0;
    virtual bool descendInto(IObject*) { return true; }
};

// Accepts the objects that carry every bit of its mask.
class ObjectFlagPredicator : public ObjectPredicator {
public:
    explicit ObjectFlagPredicator(uint32_t mask) : m_mask(mask) {}
    bool accept(IObject* object) override { return object && (object->m_flags & m_mask) == m_mask; }
    uint32_t getFlags() override { return m_mask; }

    uint32_t m_mask;
};

}  // namespace kesk::orn2::world
