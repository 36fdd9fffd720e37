#pragma once
#include <cstdint>

#include "Engine/World/IItemTemplate.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"

namespace kesk::orn2::world {

// The template of a weapon a soldier carries as one of his items: a fire-arms template (every fire-arms command
// serves it too) with the item's slot and type, the select rule for an empty weapon, and the spread its carrier's
// moving, turning and firing add, each scaled by his stance. Its weapons are made outside the spatial grid and
// take half a second before a drawn one may be used.
class HandFireArmsTemplate final : public FireArmsTemplate, public IItemTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return FireArmsTemplate::addRef(); }
    uint32_t release() override { return FireArmsTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_HandFireArmsTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    void setItemIndex(int32_t index) override { m_itemIndex = index; }
    int32_t getItemIndex() override { return m_itemIndex; }
    void setItemType(int32_t type) override { m_itemType = type; }
    int32_t getItemType() override { return m_itemType; }

    // The maximum comes first, as the scripts give it.
    void setTurnDev(float max, float lookY, float lookX, float decrease) {
        m_turnDevMax = max;
        m_turnDevLookY = lookY;
        m_turnDevLookX = lookX;
        m_turnDevDecrease = decrease;
    }
    void setSpeedDev(float max, float throttle, float yaw, float decrease) {
        m_speedDevMax = max;
        m_speedDevThrottle = throttle;
        m_speedDevYaw = yaw;
        m_speedDevDecrease = decrease;
    }
    void setMiscDev(float max, float add, float decrease) {
        m_miscDevMax = max;
        m_miscDevAdd = add;
        m_miscDevDecrease = decrease;
    }
    void setDevMod(float stand, float crouch, float lie) {
        m_devModStand = stand;
        m_devModCrouch = crouch;
        m_devModLie = lie;
    }
    // The factor of a stance: 0 standing, 1 crouching, anything else lying.
    float devModOf(int32_t stance) const {
        return stance == 0 ? m_devModStand : stance == 1 ? m_devModCrouch : m_devModLie;
    }

    // -1: the weapon names no slot of its own.
    int32_t m_itemIndex = -1;
    int32_t m_itemType = -1;
    // Never written back: a template read again has it off.
    bool m_cantSelectWhenNoAmmo = false;
    float m_turnDevLookY = 0.0f;
    float m_turnDevLookX = 0.0f;
    float m_turnDevDecrease = 0.0f;
    float m_turnDevMax = 0.0f;
    float m_speedDevThrottle = 0.0f;
    float m_speedDevYaw = 0.0f;
    float m_speedDevDecrease = 0.0f;
    float m_speedDevMax = 0.0f;
    float m_miscDevAdd = 0.0f;
    float m_miscDevDecrease = 0.0f;
    float m_miscDevMax = 0.0f;
    float m_devModStand = 1.0f;
    float m_devModCrouch = 1.0f;
    float m_devModLie = 1.0f;

private:
    HandFireArmsTemplate();
    ~HandFireArmsTemplate() override = default;
};

}  // namespace kesk::orn2::world
