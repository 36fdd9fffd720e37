#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/KitPart.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

class IPlayer;

// The activation states of an active kit part; 2 is only ever an animation state (overheated).
enum ActiveKitPartState : int32_t {
    AKPSFiring = 0,
    AKPSReady = 1,
    AKPSOverheated = 2,
    AKPSBlocked = 3,
    AKPSSwitchedOff = 4,
};

// The soldier's pose as the active kit part's animation overrides choose it.
enum ActiveKitPartPose : int32_t { AKPPDefault, AKPPInAir, AKPPCrouching, AKPPLying, AKPPCount };

// The template of a kit part the player fires with an input: its trigger and the input that switches it off and
// on, the poses it may fire in, the push it gives the soldier, its heat and burst rhythm, its effect child and the
// soldier's animation overrides per pose. Rates are given per second and kept per tick, durations in seconds kept
// in ticks.
class ActiveKitPartTemplate final : public KitPartTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_ActiveKitPartTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    // In air when (state bits & 0x6010) is 0x4000; else lying, else crouching by the flags; else default.
    static ActiveKitPartPose choosePose(uint32_t asmFlags, uint32_t stateBits);
    // False, and the name untouched, when the pose has none.
    bool getFallbackAnim(std::string& name, uint32_t asmFlags, uint32_t stateBits) const;
    // 1 for a first name, plus 2 for a second; the names given are copied out.
    int32_t getAnims(std::string& first, std::string& second, uint32_t asmFlags, uint32_t stateBits) const;
    // "Empty" and "empty" name no animation.
    static std::string assignAnimName(const std::string& name);

    // The console's forms.
    void setActiveAcceleration(const Vec3& acceleration) { m_activeAcceleration = acceleration; }
    void setPassiveAcceleration(const Vec3& acceleration) { m_passiveAcceleration = acceleration; }
    void addToPossitiveMask(AsmFlags flag) { m_positiveMask |= static_cast<uint32_t>(flag); }
    void addToNegativeMask(AsmFlags flag) { m_negativeMask |= static_cast<uint32_t>(flag); }
    void setTrigger(io::PlayerInputMap id) { m_trigger = id; }
    void setActivater(io::PlayerInputMap id) { m_activater = id; }
    void setDefaultFallbackAnimOverride(const std::string& name) { m_fallbackAnims[AKPPDefault] = name; }
    void setInAirFallbackAnimOverride(const std::string& name) { m_fallbackAnims[AKPPInAir] = name; }
    void setCrouchingFallbackAnimOverride(const std::string& name) { m_fallbackAnims[AKPPCrouching] = name; }
    void setLyingFallbackAnimOverride(const std::string& name) { m_fallbackAnims[AKPPLying] = name; }
    void setDefaultAnims(const std::string& first, const std::string& second) { setAnims(AKPPDefault, first, second); }
    void setInAirAnims(const std::string& first, const std::string& second) { setAnims(AKPPInAir, first, second); }
    void setCrouchingAnims(const std::string& first, const std::string& second) {
        setAnims(AKPPCrouching, first, second);
    }
    void setLyingAnims(const std::string& first, const std::string& second) { setAnims(AKPPLying, first, second); }
    float getActiveHeatIncrement() { return perSecond(m_activeHeatIncrement); }
    void setActiveHeatIncrement(float value) { m_activeHeatIncrement = perTick(value); }
    float getPassiveHeatIncrement() { return perSecond(m_passiveHeatIncrement); }
    void setPassiveHeatIncrement(float value) { m_passiveHeatIncrement = perTick(value); }
    float getCoolingFactor() { return perSecond(m_coolingFactor); }
    void setCoolingFactor(float value) { m_coolingFactor = perTick(value); }
    float getBurstFrequency() { return 1.0f / m_burstPeriod; }
    void setBurstFrequency(float frequency) { m_burstPeriod = 1.0f / frequency; }
    float getActiveEffectPersistance() { return m_activeEffectPersistance / c_ticksPerSecond; }
    void setActiveEffectPersistance(float seconds) { m_activeEffectPersistance = seconds * c_ticksPerSecond; }

    static constexpr float c_ticksPerSecond = 30.0f;

    Vec3 m_activeAcceleration;
    Vec3 m_passiveAcceleration;
    io::PlayerInputMap m_trigger = io::c_PINone;
    io::PlayerInputMap m_activater = io::c_PINone;
    uint32_t m_positiveMask = 0;
    uint32_t m_negativeMask = 0;
    bool m_overrideAirMovementInhibitations = false;
    // Stored and answered only.
    float m_burstTime = 0.0f;
    // Seconds between two firings; 0 until a frequency is given: every tick.
    float m_burstPeriod = 0.0f;
    // Per tick.
    float m_activeHeatIncrement = 0.0f;
    float m_passiveHeatIncrement = 0.0f;
    float m_coolingFactor = 0.0f;
    float m_damping = 1.0f;
    // Ticks.
    float m_activeEffectPersistance = 0.0f;
    std::string m_defaultEffectTemplate;
    std::string m_fallbackAnims[AKPPCount];
    std::string m_firstAnims[AKPPCount];
    std::string m_secondAnims[AKPPCount];

private:
    ActiveKitPartTemplate() { m_active = true; }
    ~ActiveKitPartTemplate() override = default;

    static float perTick(float value) { return value / c_ticksPerSecond; }
    static float perSecond(float value) { return value * c_ticksPerSecond; }
    void setAnims(ActiveKitPartPose pose, const std::string& first, const std::string& second) {
        m_firstAnims[pose] = assignAnimName(first);
        m_secondAnims[pose] = assignAnimName(second);
    }
};

// The first animation of a part's animation controller: restarted, and told to play a numbered state.
class IKitPartAnimation {
public:
    virtual ~IKitPartAnimation() = default;
    virtual void restart() = 0;
    virtual void play(int32_t state) = 0;
};

// Accepts colliding root objects other than the excluded one.
class ObjectAbovePredicator final : public ObjectFlagPredicator {
public:
    explicit ObjectAbovePredicator(IObject* excluded) : ObjectFlagPredicator(hasCollision | root), m_excluded(excluded) {}
    bool accept(IObject* object) override { return ObjectFlagPredicator::accept(object) && object != m_excluded; }

private:
    IObject* m_excluded;
};

// Whether nothing colliding but the object's own root lies within 5 units straight above the position.
bool isHeadroomClear(const Vec3& position, IObject* object);

// A kit part the player fires with its trigger input: it pushes the soldier, heats up, switches its effect child
// on and plays its own states; it can be switched off and on, is blocked in the poses its masks exclude and while
// overheated, and cannot fire with something solid right above the soldier.
//
// The part's animation is its object's animation controller, which is optional. Nothing on the server makes one
// for a simple object (a kit part is a plain bundle, with no skeleton or animation state of its own), so a part
// has one only when given it (`setAnimation`), and without one nothing is restarted or played.
class ActiveKitPart final : public KitPart {
public:
    explicit ActiveKitPart(ActiveKitPartTemplate* objectTemplate);

    // Finds the effect child, then restarts the animation.
    void init() override;
    using KitPart::update;
    // Once a tick from the soldier's input handling, with its animation-state flags and its player.
    void update(const vd::PlayerInput& input, uint32_t asmFlags, IPlayer* player);
    // Once a tick for a part whose state arrives by replication.
    void updateFromState();
    // State 0 marks a fresh firing for updateFromState.
    void setState(int32_t state);
    int32_t getState() const { return m_state; }
    Vec3 getAcceleration() const;
    void resetAnimation();

    void setAnimation(IKitPartAnimation* animation) { m_animation = animation; }
    ActiveKitPartTemplate* getActiveTemplate() const;
    int32_t getAnimationState() const { return m_animationState; }
    float getHeat() const { return m_heat; }
    float getBurstTimer() const { return m_burstTimer; }
    IObject* getEffectChild() const { return m_effectChild; }
    bool isEffectOn() const { return m_effectOn; }
    bool hasHeadroom() const { return m_headroom; }

    // The burst timer's step each tick.
    static constexpr float c_tickStep = 0.0333f;

private:
    ~ActiveKitPart() override = default;

    static bool pressed(const vd::PlayerInput& input, io::PlayerInputMap id);
    // `toEffect` to the effect child, `toOthers` to every other child, in sibling order.
    void sendEffectMessages(uint32_t toEffect, uint32_t toOthers, IPlayer* player);
    void restartAnimation();
    void playAnimation(int32_t state);
    // Plays the blocked state, or restarts and plays the overheated one.
    void showBlocked();
    // The ready tick's effect persistence: off after the template's ticks, else the counter grows.
    void persistEffect(IPlayer* player, bool switchEffectOff);
    void cool();

    int32_t m_state;
    // None played yet.
    int32_t m_animationState = -1;
    float m_heat = 0.0f;
    float m_freshFiring = 0.0f;
    float m_burstTimer = -1.0f;
    IObject* m_effectChild = nullptr;
    int32_t m_persistenceCounter = 0;
    bool m_effectOn = false;
    bool m_headroom = true;
    IKitPartAnimation* m_animation = nullptr;
};

static_assert(sizeof(ActiveKitPart) <= c_objectPoolElementSize, "ActiveKitPart does not fit objectPool");

}  // namespace kesk::orn2::world
