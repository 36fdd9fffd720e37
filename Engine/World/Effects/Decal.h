#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IDecalManager = 50501;

// A component that keeps the decals laid on its object: small squares at a point of a surface, along its normal.
class IDecalEmitter : public IBase {
public:
    virtual void addDecal(const Vec3& position, const Vec3& normal, uint32_t value) = 0;

protected:
    ~IDecalEmitter() override = default;
};

// Makes the decal emitters of the objects whose template asks for one, and keeps them.
class IDecalManager : public IBase {
public:
    // A new emitter the manager keeps; a caller that keeps it too takes a reference of its own.
    virtual IDecalEmitter* createDecalEmitter() = 0;
    virtual void noOperation() {}

protected:
    ~IDecalManager() override = default;
};

// The one manager while it exists. No start-up step of this server makes it, so objects get no emitter.
inline IDecalManager* decalManager = nullptr;

struct DecalVertex {
    Vec3 position;
    uint32_t colour = 0xFFFFFFFFu;  // opaque white
    float u = 0.0f;
    float v = 0.0f;
};

struct DecalRecord {
    DecalVertex vertices[4];
    uint32_t value = 0;
    // The clock, in seconds, when the decal was laid.
    float time = 0.0f;
};

class DecalManager;

// At most 128 decals: past that every new one overwrites the first record, so the others stay as they are.
class DecalEmitter final : public IDecalEmitter, public IObjectComponent {
public:
    static constexpr size_t c_maxDecals = 128;

    explicit DecalEmitter(DecalManager* manager) : m_manager(manager) {}
    DecalEmitter(const DecalEmitter&) = delete;
    DecalEmitter& operator=(const DecalEmitter&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    // The square's sides are (0, 1, 0) x n and n x that, not normalised: a longer or more level normal lays a
    // larger square, and one along the vertical none at all.
    void addDecal(const Vec3& position, const Vec3& normal, uint32_t value) override;
    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }

    const std::vector<DecalRecord>& getDecals() const { return m_decals; }
    DecalManager* getManager() const { return m_manager; }

private:
    ~DecalEmitter() override = default;

    uint32_t m_refCount = 1;
    IObject* m_owner = nullptr;
    std::vector<DecalRecord> m_decals;
    DecalManager* m_manager;
};

// Holds a reference to every emitter it made, until it goes itself.
class DecalManager final : public IDecalManager {
public:
    // Becomes the one manager.
    DecalManager() { decalManager = this; }
    DecalManager(const DecalManager&) = delete;
    DecalManager& operator=(const DecalManager&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    IDecalEmitter* createDecalEmitter() override;

    size_t getEmitterCount() const { return m_emitters.size(); }

private:
    ~DecalManager() override;

    uint32_t m_refCount = 1;
    std::vector<RefPtr<DecalEmitter>> m_emitters;
};

}  // namespace kesk::orn2::world
