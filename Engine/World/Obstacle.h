#pragma once
#include <cstdint>

#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// The template of a level object that hurts the soldiers who run into it and holds nothing back. Its damage is not
// written back with the template: it saves the bundle's lines only.
class ObstacleTemplate final : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_ObstacleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    // What a soldier touching it takes (his own contact handling applies it); stored as given.
    float m_damage = 5.0f;

private:
    ObstacleTemplate() = default;
    ~ObstacleTemplate() override = default;
};

// Everything passes through an obstacle: it lets a soldier's own handling decide (he passes, hurt), and answers any
// other contact with message 0 to its parts and no collision response.
class Obstacle final : public Bundle {
public:
    explicit Obstacle(ObstacleTemplate* objectTemplate) : Bundle(objectTemplate) {}

    using Bundle::handleCollision;
    bool handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                         int32_t material, int32_t otherMaterial) override;

private:
    ~Obstacle() override = default;
};

static_assert(sizeof(Obstacle) <= c_objectPoolElementSize, "Obstacle does not fit objectPool");

}  // namespace kesk::orn2::world
