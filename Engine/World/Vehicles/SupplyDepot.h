#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IRoundReset.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// What a depot hands out: ammunition types, health and vehicle repairs, each from a stock (-1: without end) that
// refills by the second, to one team or to all (team 0), to soldiers, vehicles or both, within its reach.
class SupplyDepotTemplate final : public SimpleObjectTemplate {
public:
    struct AmmoEntry {
        int32_t type;
        float initialStock;
        float maxStock;
        // Rounds a second to each weapon; a rate of 0 or below has no period and never yields a round.
        float rate;
        float period;
        float refill;
    };
    struct VehicleEntry {
        std::string templateName;
        float initialStock;
        float maxStock;
        // Hit points a work step, whatever its length.
        float repairAmount;
        float refill;
    };

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_SupplyDepotTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The simple object's lines, then the depot's: what differs from the defaults, every entry, and the health.
    bool saveAsScript(io::IStream* out) override;

    void addAmmoType(int32_t type, int32_t amount, float rate, float refill);
    void addVehicleType(const std::string& templateName, int32_t amount, float repairAmount, float refill);
    void setHealth(int32_t amount, float rate, float refill);
    bool hasAmmoType(int32_t type) const;

    float m_radius = 2.0f;
    int32_t m_team = 0;
    bool m_workOnVehicles = false;
    bool m_workOnSoldiers = true;
    std::vector<AmmoEntry> m_ammo;
    float m_healthRate = 0.5f;
    float m_healthInitialStock = -1.0f;
    // Read only for a limited stock, which setHealth sets together with it.
    float m_healthMaxStock = -1.0f;
    float m_healthRefill = 0.25f;
    std::vector<VehicleEntry> m_vehicles;
    float m_workInterval = 0.5f;

private:
    SupplyDepotTemplate() = default;
    ~SupplyDepotTemplate() override = default;
};

// Works a step every more than half a second of game time (from a random phase, so depots spread over the
// ticks): it refills its stocks and serves the soldiers and vehicles within reach. Ammunition is due by the clock
// of each entry, which carries the fraction of a round over to the next step; health is charged to a limited
// stock only for what a soldier could take; a repair is per step. A depot carried by a destroyed object idles.
class SupplyDepot final : public SimpleObject, public IRoundReset {
public:
    explicit SupplyDepot(SupplyDepotTemplate* objectTemplate);

    // Joins the object manager's supply depots.
    void init() override;
    // Leaves them, its messages cancelled.
    void kill() override;
    void update(float dt, uint32_t updateFlags) override;
    void handleMessage(uint32_t, uint32_t) override {}

    void workStep(float dt);
    // Stocks and clocks as built, and a new phase: the map restarts.
    void reset();
    void resetForRestart() override { reset(); }
    // A depot draws no lines of its own.
    void clearDebugLines() {}

    SupplyDepotTemplate* getDepotTemplate() const { return m_depotTemplate; }
    float getAmmoStock(size_t entry) const { return m_ammoStock[entry]; }
    int32_t getAmmoDue(size_t entry) const { return m_ammoDue[entry]; }
    float getAmmoClock(size_t entry) const { return m_ammoClock[entry]; }
    int32_t getHealthStock() const { return m_healthStock; }
    float getVehicleStock(size_t entry) const { return m_vehicleStock[entry]; }
    int32_t getVehicleTemplateId(size_t entry) const { return m_vehicleTemplateIds[entry]; }
    float getLastWorkTime() const { return m_lastWorkTime; }

protected:
    ~SupplyDepot() override;

private:
    void restock();
    void drawPhase();
    bool isCarrierDestroyed();
    bool serves(int32_t team) const { return m_team == 0 || team == m_team; }
    void serveSoldiers();
    void serveVehicles();
    void giveAmmo(IObject* object);
    void giveHealth(IObject* soldier);
    void repair(IObject* vehicle);

    SupplyDepotTemplate* m_depotTemplate;
    int32_t m_team;
    std::vector<float> m_ammoStock;
    std::vector<int32_t> m_ammoDue;
    std::vector<float> m_ammoClock;
    int32_t m_healthStock = -1;
    std::vector<float> m_vehicleStock;
    std::vector<int32_t> m_vehicleTemplateIds;
    float m_healthDue = 0.0f;
    bool m_hasVehicleEntries = false;
    bool m_ammoDueFlag = false;
    bool m_healthEnabled = false;
    float m_lastWorkTime = 0.0f;
};

static_assert(sizeof(SupplyDepot) <= c_objectPoolElementSize, "SupplyDepot does not fit objectPool");

}  // namespace kesk::orn2::world
