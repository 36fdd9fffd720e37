#pragma once
#include <cstdint>

#include "Engine/World/IEntryPointObject.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

class IPlayerControlObject;

// The template of the place on a vehicle where a player gets in.
class EntryPointTemplate : public SimpleObjectTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_EntryPointTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    void setEntryRadius(float radius) { m_entryRadius = radius; }

    // How near a player must be to use the entry point; the vehicle finders read it directly.
    float m_entryRadius = 3.0f;

protected:
    EntryPointTemplate() = default;
    ~EntryPointTemplate() override = default;
};

// An entry point on a vehicle's part tree. Its input id, handed down by the bundle, names the vehicle position it
// leads to; the occupant is the vehicle's to record, so the entry point only refuses while the vehicle is taken.
class EntryPoint : public SimpleObject, public IEntryPointObject {
public:
    explicit EntryPoint(EntryPointTemplate* objectTemplate);

    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    IBase* queryInterface(uint32_t iid) override;
    // Finds the vehicle once, in the first update, and is not updated again.
    void update(float dt, uint32_t updateFlags) override;

    bool enter(IPlayer* player, int32_t* inputId, int32_t extra) override;
    bool exit(IPlayer*) override { return true; }
    IPlayer* getPlayer() override { return nullptr; }
    // Null until the first update found one, and for good when none was found.
    IPlayerControlObject* getVehicle() const { return m_vehicle; }

protected:
    ~EntryPoint() override = default;

private:
    IPlayerControlObject* m_vehicle = nullptr;
};

static_assert(sizeof(EntryPoint) <= c_objectPoolElementSize, "EntryPoint does not fit objectPool");

}  // namespace kesk::orn2::world
