/*
 * Defines the shared values and lookups that world objects use, and answers interface queries for
 * the plain Object.
 */
#include "Engine/World/Object.h"

#include <ostream>

namespace kesk::orn2::world {

IObjectTemplateFactory* objectTemplateFactory = nullptr;

// The answer is kept with the manager it was asked of, so the query is repeated only when
// objectManager points elsewhere. Before a manager is set, both pointers are null and the result
// is null.
IObjectManagerForImpl* objectManagerForImpl() {
    static IObjectManager* askedOf = nullptr;
    static IObjectManagerForImpl* answer = nullptr;
    if (objectManager != askedOf) {
        askedOf = objectManager;
        answer = queryAs<IObjectManagerForImpl>(objectManager, IID_IObjectManagerForImpl);
    }
    return answer;
}

const Mat4& sharedIdentity() {
    static const Mat4 identity = Mat4::identity();
    return identity;
}

const Vec3& sharedZeroVector() {
    static const Vec3 zero;
    return zero;
}

void writeVec3(std::ostream& out, const Vec3& v) { out << v.x << '/' << v.y << '/' << v.z; }

IBase* Object::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(this);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(this);
        default: return nullptr;
    }
}

}  // namespace kesk::orn2::world
