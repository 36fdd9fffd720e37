#pragma once
#include <cstdint>

namespace kesk::orn2::world {

class IObject;

// The filter of the object manager's queries.
class ObjectPredicator {
public:
    virtual ~ObjectPredicator() = default;
    virtual bool accept(IObject* object) = 0;
    // The flags an object must carry; a mask with `root` keeps a query away from parts.
    virtual uint32_t getFlags() { return 0; }
    // Whether a query may report the parts below the object.
    virtual bool descendInto(IObject*) { return true; }
};

}  // namespace kesk::orn2::world
