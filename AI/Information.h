#pragma once
#include <cstdint>
#include <memory>

#include "AI/AIPlugInTypes.h"
#include "AI/AIPool.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;
class IPIArmament;
class IPIMobile;
class IPIPhysical;
class IPIUnit;
class InformationPlugIn;

// What one side knows of one AI object, reached by its handle in the AI handle table. The AI object makes it on
// demand, owns it and releases its handle before destroying it. It is live knowledge: position, transform and
// plug-ins answer the object as it is now. The side, the types and the weight are taken from the object and its
// template when the record is made.
class Information : public AIPooled<Information, 256> {
public:
    // Its plug-ins mirror the object's; a plug-in that cannot be made is left out.
    explicit Information(AIObject& object);
    ~Information();
    Information(const Information&) = delete;
    Information& operator=(const Information&) = delete;

    // Null for a placeholder (`InformationDummy`).
    AIObject* getObject() const { return m_object; }
    // The described object's side (0 neutral).
    int32_t getSide() const { return m_side; }
    // Bit n for the information type of value n.
    uint32_t getTypes() const { return m_types; }
    bool hasType(InformationType type) const { return type >= 0 && type < 32 && (m_types >> type) & 1u; }
    // Bit (1 << type) for each plug-in present.
    uint32_t getPlugInMask() const { return m_plugInMask; }
    InformationPlugIn* getPlugIn(InformationPlugInType type) const { return m_plugIns[indexOf(type)].get(); }
    IPIPhysical* getPhysical() const;
    IPIMobile* getMobile() const;
    IPIUnit* getUnit() const;
    IPIArmament* getArmament() const;

    orn2::Vec3 getPosition() const;
    const orn2::Mat4& getTransform() const;
    // The rotation's rows: side, up and forward axes.
    void getOrientation(orn2::Vec3& side, orn2::Vec3& up, orn2::Vec3& forward) const;
    orn2::Vec3 getForward() const;
    // How high the object is above what lies below it: the smaller of its height above the water surface and
    // above the terrain. Without the AI's environment there is no ground to measure: the largest float.
    float getAltitude() const;
    // The least altitude over the way ahead: at the position and at every tenth of the segment on from it.
    float getPathClearance(const orn2::Vec3& segment) const;

    // The weight of the object in the AI's choices: the template's basic temperature at first; the bot manager
    // adds a bot's worth for each bot it adds for the object, and a bot's change of vehicle cools the one it
    // leaves and warms the one it takes.
    float getWeight() const { return m_weight; }
    void addBotWeight() { m_weight += c_botWeight; }
    void onVehicleLeft() { m_weight *= c_leftVehicleFactor; }
    void onVehicleTaken() { m_weight *= c_takenVehicleFactor; }

    // The side saw or heard the object at that AI time (bots hear with weight 0.5).
    void markSeen(float time) { m_lastSeenTime = time; }
    void markHeard(float time, float weight) {
        m_lastHeardTime = time;
        m_heardWeight = weight;
    }
    // `c_never` until marked.
    float getLastSeenTime() const { return m_lastSeenTime; }
    float getLastHeardTime() const { return m_lastHeardTime; }
    float getHeardWeight() const { return m_heardWeight; }

    // How sure the side is of what it holds: 1.0 for live knowledge; for remembered knowledge 1 at its reference
    // time, falling along the shared S curve to 0 once its duration has passed (AI game time).
    float getCertainty() const;
    bool isRemembered() const { return m_remembered; }
    // From now on the record is remembered from that AI time on, for that long. Seam: the memory that turns a
    // side's live knowledge into remembered knowledge (and keeps its last position) is not built yet; nothing but
    // tests calls this.
    void remember(float referenceTime, float duration) {
        m_remembered = true;
        m_referenceTime = referenceTime;
        m_duration = duration;
    }
    // The template's basic temperature, and how much the record raised its cell's top temperature on the side's
    // strategic map at the map's last update (the basic temperature until then).
    float getBasicTemperature() const { return m_basicTemperature; }
    float getTemperature() const { return m_temperature; }
    void setTemperature(float temperature) { m_temperature = temperature; }

    // What a record made again for the same object keeps of this one.
    void takeOver(const Information& previous);

    static constexpr float c_never = -1000000.0f;
    static constexpr float c_botWeight = 1.0f;
    static constexpr float c_leftVehicleFactor = 0.75f;
    static constexpr float c_takenVehicleFactor = 1.3333334f;

protected:
    // A record of no object, at a point its owner moves: side 0, no types, no plug-ins, weight and temperatures
    // 1.0, the identity transform.
    explicit Information(const orn2::Vec3& position);

    orn2::Vec3 m_fixedPosition;

private:
    AIObject* m_object;
    int32_t m_side;
    uint32_t m_types;
    uint32_t m_plugInMask = 0;
    std::unique_ptr<InformationPlugIn> m_plugIns[c_plugInTypeCount];
    float m_weight;
    float m_basicTemperature;
    float m_temperature;
    bool m_remembered = false;
    float m_referenceTime = 0.0f;
    float m_duration = 0.0f;
    float m_lastSeenTime = c_never;
    float m_lastHeardTime = c_never;
    float m_heardWeight = 0.0f;
};

// A placeholder record that stands at a point and describes no object: a behaviour registers it under a handle of
// its own and moves it where a danger it looks at comes from. Nothing else learns its handle.
class InformationDummy final : public Information {
public:
    explicit InformationDummy(const orn2::Vec3& position) : Information(position) {}
    void setPosition(const orn2::Vec3& position) { m_fixedPosition = position; }
};

// The object behind the handle, taken as its primary object, or one of that object's parts is a vehicle with an
// occupant; false for a handle that does not resolve. The side names whose knowledge the handle is.
bool isVehicleTakenByHandle(uint32_t handle, int32_t side);

}  // namespace kesk::vd::ai
