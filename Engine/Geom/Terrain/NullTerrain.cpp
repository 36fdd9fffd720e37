/*
 * Keeps the global `terrain` pointer filled and implements the flat ground that stands there when
 * no real terrain is installed. setTerrain() swaps the pointer and uses `ownsTerrain` to decide
 * whether the previous occupant must be released. The pointer is null until the first call.
 */
#include "Engine/Geom/Terrain/NullTerrain.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Geom/TerrainHolder.h"

namespace kesk::orn2::geom {

ITerrain* terrain = nullptr;

namespace {

// Set while `terrain` is a null terrain the holder made.
bool ownsTerrain = false;

}  // namespace

ITerrain* setTerrain(ITerrain* t) {
    if (ITerrain* old = terrain) {
        const bool owned = ownsTerrain;
        // Both globals are cleared before the release, so code run by the destructor cannot reach
        // the dying terrain through `terrain`.
        terrain = nullptr;
        ownsTerrain = false;
        if (owned) old->release();
    }
    if (t) {
        terrain = t;
        return terrain;
    }
    IBase* made = classManager ? classManager->createInstance(CID_NullTerrain, IID_ITerrain, 0) : nullptr;
    // Queries go to the holder unchecked, so a class manager without the class still leaves flat ground.
    terrain = made ? static_cast<ITerrain*>(made) : static_cast<ITerrain*>(new NullTerrain());
    ownsTerrain = true;
    return terrain;
}

IBase* NullTerrain::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_ITerrain) return interfaceOf<ITerrain>(this);
    if (interfaceId == IID_IVectorCollider) return interfaceOf<IVectorCollider>(this);
    return nullptr;
}

bool NullTerrain::collide(bool, const Mat4&, const Vec3& start, const Vec3& movement, Vec3& outNormal,
                          Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth, uint32_t*) {
    // A start at y 9 gives depth -1 and a contact at y 10; a start at y 12 gives depth 2 and
    // returns before normal, contact and approach are written.
    const float depth = start.y - c_groundHeight;
    outDepth = depth;
    outTravelDepth = depth;
    if (depth > 0.0f) return false;
    outNormal = Vec3(0.0f, 1.0f, 0.0f);
    outContact = Vec3(start.x, c_groundHeight, start.z);
    outApproach = movement.y;
    return movement.y < -1e-5f;
}

}  // namespace kesk::orn2::geom
