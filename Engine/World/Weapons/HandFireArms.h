#pragma once
#include <cstdint>

#include "Engine/World/IItemObject.h"
#include "Engine/World/Weapons/FireArms.h"

namespace kesk::orn2::world {

class HandFireArmsTemplate;
class IFiringSoldier;

// A weapon a soldier carries as one of his items. Put away it sleeps (disabled, out of the updates) and ignores
// every message; drawn, it waits for its own ready message 22 a tenth of a second later. A weapon of magazine
// type 1 refills its magazine for the time it was away. Its spread grows with its soldier's moving, turning and
// firing, each scaled by his stance, and sinks again by itself; a weapon lying in the world keeps the fire arms'
// plain spread. An ammunition increase is told to its owner, found by player id.
class HandFireArms final : public FireArms, public IItemObject {
public:
    // Seconds since start; a test sets its own to see the time a weapon was away.
    static double (*s_clock)();

    explicit HandFireArms(HandFireArmsTemplate* objectTemplate);

    uint32_t addRef() override { return FireArms::addRef(); }
    uint32_t release() override { return FireArms::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // The stance factor of the soldier at the root of its tree; 1 elsewhere.
    float getDeviationModifier() override;
    // With a soldier at the root, his input record and stance drive the three accumulators; `fired` is whether he
    // holds the input that fires.
    void updateDeviation(bool fired) override;
    void notifyAmmoChange() override;

    // IItemObject. The container takes it into the slot its template names.
    bool attachTo(IPlayer* player, IObject* carrier) override;
    // A shot under way is finished first: its rounds are taken.
    bool detach(IPlayer* player, IObject* carrier) override;
    void setOwnerId(int32_t playerId) override { m_ownerId = playerId; }
    int32_t getOwnerId() override { return m_ownerId; }
    void setItemType(int32_t type) override { m_itemType = type; }
    int32_t getItemType() override { return m_itemType; }
    // Draws it; false when drawn already, or empty while its template forbids drawing an empty weapon.
    bool enable() override;
    void disable() override;
    int32_t getItemIndex() override;
    // Whether it can fire now (a plain item answers true).
    bool isItem() override { return canFire(); }

    // ISoldierWeapon.
    bool isHandFireArm() override { return true; }
    float getStanceFactor(int32_t stance) override;

    HandFireArmsTemplate* getHandTemplate() const;
    bool isSelected() const { return m_selected; }
    float getTurnDev() const { return m_turnDev; }
    float getSpeedDev() const { return m_speedDev; }
    float getMiscDev() const { return m_miscDev; }
    // The accumulators as a stance change or a saved state leaves them.
    void setAccumulators(float speed, float turn, float misc) {
        m_speedDev = speed;
        m_turnDev = turn;
        m_miscDev = misc;
    }

private:
    ~HandFireArms() override = default;
    // The soldier at the root of its tree, null for none; looked up again only when the root or its template
    // changed, as the spread asks at every input update. The root is the one this weapon's node keeps, as
    // getRootObject answers it, read without the call.
    IFiringSoldier* carrierSoldier() {
        IObject* top = (m_flags & root) ? nullptr : m_cachedRoot;
        if (!top) top = getRootObject(this);
        if (top == m_soldierRoot && (top ? top->m_template : nullptr) == m_soldierRootTemplate) return m_soldier;
        return findCarrierSoldier(top);
    }
    IFiringSoldier* findCarrierSoldier(IObject* top);

    int32_t m_ownerId = -1;
    int32_t m_itemType;
    bool m_selected = false;
    float m_turnDev = 0.0f;
    float m_speedDev = 0.0f;
    float m_miscDev = 0.0f;
    double m_deselectTime;
    IObject* m_soldierRoot = nullptr;
    IObjectTemplate* m_soldierRootTemplate = nullptr;
    IFiringSoldier* m_soldier = nullptr;
};

static_assert(sizeof(HandFireArms) <= c_objectPoolElementSize, "HandFireArms does not fit objectPool");

}  // namespace kesk::orn2::world
