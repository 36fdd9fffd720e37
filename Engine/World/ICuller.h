/*
 * Abstract interface through which world code files objects by position and radius and finds them
 * again by segment, sphere or view frustum. An insert answers a handle that later move and remove
 * calls take, while queries write into vectors the caller supplies.
 */
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

class IObject;
class ObjectPredicator;

constexpr uint32_t IID_ICuller = 50005;
constexpr uint32_t CID_QuadTreeCuller = 50006;
constexpr uint32_t CID_BinTreeCuller = 50007;

// A spatial index of world objects by bounding sphere. Handles are opaque; 0 means no entry.
class ICuller : public IPersist {
public:
    virtual uintptr_t insert(const Vec3& position, float radius, IObject* object) = 0;
    virtual void init(const Vec3& centre, float halfSize, float minCellSize, float extent) = 0;
    virtual void remove(uintptr_t handle) = 0;
    // Answers a handle as insert does, so the caller keeps the returned value for later calls
    // instead of assuming the old one still holds.
    virtual uintptr_t move(uintptr_t handle, const Vec3& position, float radius) = 0;
    virtual void build() = 0;
    virtual void clear() = 0;
    virtual void collectAll(std::vector<IObject*>& out) = 0;
    virtual void querySegment(const Vec3& start, const Vec3& movement,
                              std::vector<std::pair<float, IObject*>>& out) = 0;
    virtual void querySphere(const Vec3& centre, float radius, std::vector<IObject*>& out,
                             ObjectPredicator* predicator) = 0;
    virtual void queryView(const Frustum& view, std::vector<IObject*>& inside, std::vector<IObject*>& partial,
                           ObjectPredicator* predicator) = 0;
    virtual void newQueryStamp() = 0;
    // Takes no stamp argument, so spheres queried in a row share the one newQueryStamp began.
    virtual void querySphereSameStamp(const Vec3& centre, float radius, std::vector<IObject*>& out,
                                      ObjectPredicator* predicator) = 0;

protected:
    // Protected, so code holding an ICuller pointer cannot delete through it.
    ~ICuller() override = default;
};

}  // namespace kesk::orn2::world
