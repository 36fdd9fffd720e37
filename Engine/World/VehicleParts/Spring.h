#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ISpringReplication.h"

namespace kesk::orn2::world {

class PhysicsSpring;

constexpr uint32_t CID_SpringTemplate = 38017;
constexpr uint32_t CID_SpringNetworkable = 39004;
// Every spring is in this collision group: wheels are never tested against wheels.
constexpr uint32_t c_springCollisionGroup = 8;

// The suspension settings of a wheel.
class SpringTemplate : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_SpringTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;
    // A PhysicsSpring whatever the physics flags say.
    void createPhysicsNode(IObject* object) override;

    void setStrength(float strength) { m_strength = strength; }
    float getStrength() { return m_strength; }
    void setDamping(float damping) { m_damping = damping; }
    float getDamping() { return m_damping; }
    void setPositionalFixation(const Vec3& v) { m_positionalFixation = v; }
    void setAxisFixation(const Vec3& v) { m_axisFixation = v; }

    // Stored and written back; neither the spring nor its node reads them.
    Vec3 m_positionalFixation;
    Vec3 m_axisFixation{0.0f, 1.0f, 0.0f};

protected:
    SpringTemplate();
    ~SpringTemplate() override = default;

private:
    float m_damping = 0.5f;
    float m_strength = 1.0f;
};

// The active template when it is a spring template, else null.
SpringTemplate* getActiveSpringTemplate();

// A wheel on its suspension. It tells its node the rest place at init, remembers whether a player drives the
// vehicle, switches its dust and spray effects by the material it touches and sags when the vehicle is wrecked.
class Spring : public Bundle, public ISpringReplication {
public:
    explicit Spring(SpringTemplate* objectTemplate);

    void init() override;
    void update(float dt, uint32_t updateFlags) override;
    bool handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                         int32_t material, int32_t otherMaterial) override;
    using SimpleObject::handleCollision;
    void handleMessage(uint32_t message, uint32_t argument) override;
    bool createNetworkable() override;

    PhysicsSpring* getSpringNode();
    bool isOccupied() const { return m_occupied; }

    bool hasSpringNode() override { return getSpringNode() != nullptr; }
    // Zero without a node.
    Vec3 getSpringVector() override;
    void setSpringVector(const Vec3& displacement) override;

    bool m_collided = false;
    bool m_occupied = false;
    int32_t m_contactMaterial = -1;
    // The material the wheel's effects run for; -1 none.
    int32_t m_effectMaterial = -1;

protected:
    ~Spring() override = default;

private:
    // Message 0 starts, 1 stops each effect bundle among the direct parts that `send` picks.
    template <typename Pick>
    void tellEffects(Pick send);
};

static_assert(sizeof(Spring) <= c_objectPoolElementSize, "Spring does not fit objectPool");

}  // namespace kesk::orn2::world
