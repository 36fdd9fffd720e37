#pragma once
#include <cstdint>

#include "Engine/Core/IModule.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Networkable/NetworkableBase.h"

namespace kesk::orn2::world {

class RotationalBundle;
class RotationalBundleTemplate;

// One snapshot of a turning part: the sender's time of the update, then the values in the order of their bits.
struct RotationalBundleRecord {
    float timeStamp = 0.0f;
    Vec3 speed;
    Vec3 rotation;
    // The yaw axis's remembered input: the one axis whose remembered input goes on the wire.
    float excessInput = 0.0f;
};

// The replication of a part that players turn (a rotational bundle and the parts derived from it): its angles and
// speeds, and its remembered input for the controlling client. Only the fields its template can drive are
// written. The receiving side moves the part between received angles, across the 180-degree seam.
class RotationalBundleNetworkable final : public NetworkableBase, public NetworkableObjectBase {
public:
    static constexpr uint32_t c_classId = 39001;
    static constexpr const char* c_className = "kesk.orn2.world.Networkable.RotationalBundle";
    static constexpr uint32_t c_maskBits = 7;
    static constexpr uint32_t c_angleBits = 0x07;
    static constexpr uint32_t c_speedBits = 0x38;
    static constexpr uint32_t c_excessInputBit = 0x40;
    // Words a baseline record reserves; the six values it keeps take the first twelve.
    static constexpr uint16_t c_savedWords = 24;
    static constexpr uint32_t c_valueBits = 16;
    static constexpr float c_angleRange = 180.0f;
    // Times the template's maximum speed of the axis.
    static constexpr float c_speedRangeScale = 16.0f;
    static constexpr float c_excessInputRange = 41.0f;
    // Received values nearer 0 than this are taken as 0.
    static constexpr float c_zeroBelow = 0.001f;

    static IBase* create(uint32_t interfaceId, uint32_t outer);
    static ClassInfo classInfo() { return {c_classId, c_className, &create}; }
    // The bits a template can drive: an axis with an input has its angle, and its speed in speed mode when the
    // axis can turn at all; the remembered input when the template keeps it.
    static uint32_t enabledFieldsOf(const RotationalBundleTemplate* t);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    // Refuses an object that is not a rotational bundle; its fields stay unbound then.
    bool init(IObject* object) override;
    uint32_t fullUpdateMask() override { return c_angleBits | c_speedBits; }
    uint32_t minimumBits() override { return c_maskBits; }
    void snapshot(uint32_t& mask) override;
    bool write(io::BitStream& stream, StateBuffer* baseline, uint32_t mask, int32_t kind, bool fullPrecision) override;
    void read(io::BitStream& stream, float timeStamp, bool reset, StateBuffer* baseline, bool fullPrecision) override;
    bool saveState(StateBuffer& buffer) override;
    void predict(float now) override;

    uint32_t getEnabledFields() const { return m_enabledFields; }
    // The ring's entry, null before init.
    const RotationalBundleRecord* getRingEntry(uint32_t index) const {
        return m_ring ? &m_ring[index % c_ringSize] : nullptr;
    }

private:
    RotationalBundleNetworkable() = default;
    ~RotationalBundleNetworkable() override;

    RotationalBundle* bundle() const;
    // The wire range of each of the seven values, from this side's template.
    void ranges(float (&range)[7]) const;
    // The bundle takes the record's angles and speeds and is placed from them.
    void show(const RotationalBundleRecord& r, int32_t outcome);
    void predictLinear(float t);

    int32_t m_refCount = 1;
    uint32_t m_enabledFields = 0;
    RotationalBundleRecord* m_ring = nullptr;
};

}  // namespace kesk::orn2::world
