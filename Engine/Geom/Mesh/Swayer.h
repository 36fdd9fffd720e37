#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"

namespace kesk::orn2::geom {

// A tree's sway settings: the wind sway (a main sine along `direction` and a weaker cross-wind sine) and the
// oscillation a hit starts. Every tree template owns one; its "GeometryTemplate.sway*" commands set it. Nothing on
// the server drives a swayer, so only the settings and the random draws they make matter here.
class SwayerTemplate {
public:
    SwayerTemplate(bool staticForce, float forceRangeDegrees, float forceLengthSeconds, float forcePeriodSeconds,
                   float windFactor, float secondFrequency, float rangeDegrees, float periodSeconds,
                   Vec2 direction);

    // Normalised; the cross direction (-|y|, |x|) follows it.
    void setDirection(Vec2 direction);
    const Vec2& getDirection() const { return m_direction; }
    const Vec2& getCrossDirection() const { return m_crossDirection; }
    void setWindFactor(float factor) { m_windFactor = factor; }
    float getWindFactor() const { return m_windFactor; }
    void setRangeDegrees(float degrees) { m_rangeDegrees = degrees; }
    float getRangeDegrees() const { return m_rangeDegrees; }
    // Also draws a new second frequency in (0, period / 2] from the global generator.
    void setPeriodSeconds(float period);
    float getPeriodSeconds() const { return m_periodSeconds; }
    float getSecondFrequency() const { return m_secondFrequency; }
    void setForceRangeDegrees(float degrees) { m_forceRangeDegrees = degrees; }
    float getForceRangeDegrees() const { return m_forceRangeDegrees; }
    void setForcePeriodSeconds(float period) { m_forcePeriodSeconds = period; }
    float getForcePeriodSeconds() const { return m_forcePeriodSeconds; }
    void setForceLengthSeconds(float length) { m_forceLengthSeconds = length; }
    float getForceLengthSeconds() const { return m_forceLengthSeconds; }
    void setEnable(bool on) { m_enable = on; }
    bool getEnable() const { return m_enable; }
    void setForceEnable(bool on) { m_forceEnable = on; }
    bool getForceEnable() const { return m_forceEnable; }
    void setStaticForce(bool on) { m_staticForce = on; }
    bool getStaticForce() const { return m_staticForce; }

    // 39 bytes: second frequency, range, period, wind factor, the direction's two floats, force period, force
    // range, force length, then the enable, force-enable and static-force bytes. False when the stream ends early
    // (what was read stays).
    bool load(io::IStream& stream);
    bool save(io::IStream& stream) const;

private:
    bool m_staticForce;
    float m_secondFrequency;
    float m_rangeDegrees;
    float m_periodSeconds;
    float m_windFactor;
    Vec2 m_direction;
    Vec2 m_crossDirection;
    float m_forcePeriodSeconds;
    float m_forceRangeDegrees;
    float m_forceLengthSeconds;
    bool m_enable = false;
    bool m_forceEnable = false;
};

// What every swayer's update writes and the running hit oscillation reads. One for the process: two trees swaying
// from hits at once share the start phase and the first magnitude.
struct SwayState {
    Vec2 swayOffset;
    float forceStart = 0.0f;
    bool newForce = true;
    float startPhase = 0.0f;
};
extern SwayState swayState;

// The clock a hit is timed by: the time in seconds, and whether a hit may restart an oscillation still running.
class ISwayClock {
public:
    virtual float getTime() = 0;
    virtual bool takesHitWhileSwaying() = 0;

protected:
    ~ISwayClock() = default;
};

// One tree's wind sway: its two phases and its speed, drawn from the global generator when it is made.
class Swayer {
public:
    Swayer();
    virtual ~Swayer() = default;

    // Writes the offset in degrees into swayState.swayOffset; zero while the template is disabled.
    virtual void update(float time, const SwayerTemplate& t, float scale);
    // The three floats in field order; false when the stream ends early.
    bool load(io::IStream& stream);
    bool save(io::IStream& stream) const;

    float getPhase1() const { return m_phase1; }
    float getPhase2() const { return m_phase2; }
    float getSpeed() const { return m_speed; }

private:
    float m_phase1;
    float m_phase2;
    float m_speed;
};

// The wind sway plus the oscillation after a hit, decaying to nothing at the hit's end time.
class CollisionSwayer final : public Swayer {
public:
    void update(float time, const SwayerTemplate& t, float scale) override;
    // A world direction taken into the tree's frame by `transform`; while a force runs the clock decides.
    void onHit(const Vec2& direction, float force, Mat4 transform, float length, ISwayClock& clock);
    void startForce(float force, float length, ISwayClock& clock);

    float getForce() const { return m_force; }
    float getEndTime() const { return m_endTime; }
    const Vec2& getForceDirection() const { return m_forceDirection; }

private:
    float m_force = 0.0f;
    float m_endTime = 0.0f;
    Vec2 m_forceDirection{1.0f, 0.0f};
};

}  // namespace kesk::orn2::geom
