#pragma once
#include <cstdint>
#include <string>

#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/ISeatObject.h"
#include "Engine/World/Soldier/ISeatLookLimits.h"

namespace kesk::orn2::world {

class SeatObjectTemplate;

// A seat of a vehicle position. The soldier of the player it takes becomes its child at its own transform and
// sits in its animations; the seat keeps the soldier it seated last.
class SeatObject : public Bundle, public ISeatObject {
public:
    explicit SeatObject(SeatObjectTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // A player who controls nothing seats nothing.
    void enterSeat(IPlayer* player) override;
    // The occupant leaves the seat's children and is enabled again; nothing before any enterSeat.
    void exitSeat() override;
    int32_t getSeatFlags() override;

    IObject* getOccupant() const { return m_occupant; }
    SeatObjectTemplate* getSeatTemplate() const;

protected:
    ~SeatObject() override = default;

private:
    IObject* m_occupant = nullptr;
};

static_assert(sizeof(SeatObject) <= c_objectPoolElementSize, "SeatObject does not fit objectPool");

// The template of a seat: its flags, the soldier's upper- and lower-body animations in it, and how far the seated
// soldier may look, as multipliers of his own limits.
class SeatObjectTemplate : public BundleTemplate, public ISeatObjectTemplate, public ISeatLookLimits {
public:
    // The flag bits that show the soldier; a seat with none of them seats him in plain animations.
    static constexpr int32_t c_showingFlags =
        SeatShowHalfBodySoldier | SeatShowFullBodySoldier | SeatShowHeadOfSoldier | SeatShowStandingSoldier;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return BundleTemplate::addRef(); }
    uint32_t release() override { return BundleTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_SeatObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    int32_t addSeatFlags(int32_t flags) override { return m_seatFlags |= flags; }
    int32_t getSeatFlags() override { return m_seatFlags; }
    float getLeftAngleMultiplier() override { return m_leftAngleMultiplier; }
    float getRightAngleMultiplier() override { return m_rightAngleMultiplier; }
    float getHeadMaxAngleMultiplier() override { return m_headMaxAngleMultiplier; }
    float getUpAngleMultiplier() override { return m_upAngleMultiplier; }
    float getDownAngleMultiplier() override { return m_downAngleMultiplier; }
    void setLeftAngleMultiplier(float value) { m_leftAngleMultiplier = value; }
    void setRightAngleMultiplier(float value) { m_rightAngleMultiplier = value; }
    void setHeadMaxAngleMultiplier(float value) { m_headMaxAngleMultiplier = value; }
    void setUpAngleMultiplier(float value) { m_upAngleMultiplier = value; }
    void setDownAngleMultiplier(float value) { m_downAngleMultiplier = value; }

    int32_t m_seatFlags = 0;
    std::string m_seatAnimationUpperBody;
    std::string m_seatAnimationLowerBody;
    float m_leftAngleMultiplier = 0.6f;
    float m_rightAngleMultiplier = 0.6f;
    float m_headMaxAngleMultiplier = 0.6f;
    float m_upAngleMultiplier = 0.4f;
    float m_downAngleMultiplier = 0.4f;

protected:
    SeatObjectTemplate() = default;
    ~SeatObjectTemplate() override = default;

private:
    std::string seatScript() const;
};

}  // namespace kesk::orn2::world
