#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/World/IEngineReplication.h"
#include "Engine/World/RotationalBundle.h"
#include "Engine/Core/OverTimeDistribution.h"
#include "Engine/World/VehicleParts/IEngineTemplate.h"

namespace kesk::orn2::world {

class PhysicsEngine;

// The colour of an engine's heat bar; stored and written back only.
enum HeatBarType : int32_t { c_HBTRed = 4, c_HBTGreen = 5, c_HBTBlue = 6 };

// "R", "0" or "4" read as red, "G", "1" or "5" as green, "B", "2" or "6" as blue, letters in either case;
// anything else is red.
HeatBarType parseHeatBarType(const std::string& word);
// Nothing for a value that is none of the three.
const char* getHeatBarTypeName(HeatBarType type);
// The constant name of a named type, the number of any other, nothing for 0.
std::string engineTypeText(int32_t type);

// The settings of an engine part: the gearbox, torque, propeller fall-off, heat and the kind of engine, on top
// of the turning settings whose roll axis is the throttle lever and whose yaw axis steers tracks.
class EngineTemplate : public RotationalBundleTemplate, public IEngineTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_EngineTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;
    // A PhysicsEngine whatever the physics flags say.
    void createPhysicsNode(IObject* object) override;

    void setEngineType(int32_t type) override;
    int32_t getEngineType() override { return m_engineType; }
    const Vec3& getMaxRotation() const override { return m_maxRotation; }
    void setNumberOfGears(int32_t count);
    int32_t getNumberOfGears() const { return m_numberOfGears; }
    bool hasType(int32_t bits) const { return (m_engineType & bits) != 0; }

    void setHeatBarType(HeatBarType type) { m_heatBarType = type; }
    int32_t getHeatBarType() { return m_heatBarType; }

    const OverTimeDistribution& torqueCurve() const { return m_torqueCurve; }
    const OverTimeDistribution& gearCurve() const { return m_gearCurve; }

    float m_differential = 10.0f;
    float m_torque = 60.0f;
    float m_gearUp = 0.7f;
    float m_gearDown = 0.3f;
    float m_gearChangeTime = 1.0f;
    float m_noPropellerEffectAtSpeed = 100.0f;
    // 0 or less: the engine never heats.
    float m_heatIncrement = -1.0f;
    float m_coolingFactor = 0.0f;
    HeatBarType m_heatBarType = c_HBTRed;
    bool m_inverseHeatBar = false;

protected:
    EngineTemplate();
    ~EngineTemplate() override = default;

private:
    // Torque factor by throttle percentage.
    OverTimeDistribution m_torqueCurve;
    int32_t m_numberOfGears = 1;
    // Gear ratio by the percentage of the top gear.
    OverTimeDistribution m_gearCurve;
    int32_t m_engineType = 0;
    uint32_t m_refCount = 1;
};

// The active template when it is an engine template, else null.
EngineTemplate* getActiveEngineTemplate();

// A vehicle's engine: its roll input is the throttle lever and its yaw input the steering of tracks. It turns
// them into the throttle and steering of its node, shifts gears, heats up, starts when a player takes the vehicle
// and stops when he leaves or the vehicle is badly damaged. Its own transform never moves.
class Engine : public RotationalBundle, public IEngineReplication {
public:
    explicit Engine(EngineTemplate* objectTemplate);

    void update(float dt, uint32_t updateFlags) override;
    void handleInput(const vd::PlayerInput& input) override;
    void handleMessage(uint32_t message, uint32_t argument) override;
    bool createNetworkable() override;
    // Engine sound is the sound side's, which this server leaves out: nothing ever gives the engine a sound.
    void updateSound() override {}

    EngineTemplate* getEngineTemplate() const;
    PhysicsEngine* getEngineNode();
    bool usesHeat() const;
    float getHeat() const { return m_heat; }
    bool getInverseHeatBar() const;
    int32_t getHeatBarType() const;

    // Engines sound also while they do not run.
    static inline bool m_startEngines = false;

    // What its networkable reads and sets.
    bool isRunning() override { return m_running; }
    void setRunning(bool running) override { m_running = running; }
    bool isDisabledByMessage() override { return m_isCriticallyDamaged; }
    void setEngineDisabled(bool disabled) override { m_disabled = disabled; }
    bool getEngineNodeState(EngineNodeState& state) override;
    bool setEngineNodeState(const EngineNodeState& state) override;
    Vec3 getEngineRotation() override { return m_rotation; }
    void setEngineRotation(const Vec3& rotation) override { m_rotation = rotation; }
    Vec3 getEngineRotationSpeed() override { return m_rotationSpeed; }
    void setEngineRotationSpeed(const Vec3& speed) override { m_rotationSpeed = speed; }
    int32_t getNumberOfGears() override;
    Vec3 getMinRotationLimit() override;
    Vec3 getMaxRotationLimit() override;

    bool m_running = false;
    // By damage: a start message does not start it.
    bool m_disabled = false;
    float m_heat = 0.0f;

protected:
    ~Engine() override = default;

private:
    // While the armour deciding for this part is the one telling of its damage.
    bool isGoverningArmorReporting();
};

static_assert(sizeof(Engine) <= c_objectPoolElementSize, "Engine does not fit objectPool");

}  // namespace kesk::orn2::world

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<world::HeatBarType> {
    static constexpr const char* value = "heatBarType";
};

template <>
struct ConsoleValueIo<world::HeatBarType>
    : NamedValueIo<world::HeatBarType, &world::parseHeatBarType, &world::getHeatBarTypeName> {};

}  // namespace kesk::orn2
