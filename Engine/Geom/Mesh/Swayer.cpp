/*
 * Turns a tree's sway settings and its own random phases into an offset in degrees, then lays the
 * swing of a hit over it. An update writes the result to the process-wide swayState.swayOffset, so
 * a caller has to read it before another swayer updates. A hit stores a direction, a magnitude and
 * an end time; later updates add its oscillation and shrink the magnitude until that time has
 * passed.
 */
#include "Engine/Geom/Mesh/Swayer.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/RandomGenerator.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::geom {

SwayState swayState;

namespace {

constexpr float c_swayTwoPi = 6.2831855f;
// A hit under a static force deflects by this many degrees per unit of force.
constexpr float c_staticForceDegrees = 90.0f;

// The sines take arguments clamped to +-1000 so that a long run keeps its precision bounded.
float clampedSin(float x) { return std::sin(std::clamp(x, -1000.0f, 1000.0f)); }

bool readSwayFloat(io::IStream& stream, float& value) { return io::readUInt32(&stream, value); }
bool readSwayBool(io::IStream& stream, bool& value) {
    uint8_t byte = 0;
    if (!io::readUInt8(&stream, byte)) return false;
    value = byte != 0;
    return true;
}

}  // namespace

SwayerTemplate::SwayerTemplate(bool staticForce, float forceRangeDegrees, float forceLengthSeconds,
                               float forcePeriodSeconds, float windFactor, float secondFrequency, float rangeDegrees,
                               float periodSeconds, Vec2 direction)
    : m_staticForce(staticForce),
      m_secondFrequency(secondFrequency),
      m_rangeDegrees(rangeDegrees),
      m_periodSeconds(periodSeconds),
      m_windFactor(windFactor),
      m_forcePeriodSeconds(forcePeriodSeconds),
      m_forceRangeDegrees(forceRangeDegrees),
      m_forceLengthSeconds(forceLengthSeconds) {
    setDirection(direction);
}

// Works on its own copy, so the caller's vector keeps its length: (3, 4) is stored as (0.6, 0.8)
// with the cross direction (-0.8, 0.6).
void SwayerTemplate::setDirection(Vec2 direction) {
    direction.normalize();
    m_direction = direction;
    m_crossDirection = Vec2(-std::fabs(direction.y), std::fabs(direction.x));
}

// Each call takes one draw, even for an unchanged period, and replaces a second frequency that was
// loaded or constructed.
void SwayerTemplate::setPeriodSeconds(float period) {
    m_periodSeconds = period;
    m_secondFrequency = period * 0.5f * globalRandom.uniform();
}

// Reading stops at the first failure. The local direction starts from the current one, so a
// component that was not read keeps its value, and the cross direction is derived again in either
// case.
bool SwayerTemplate::load(io::IStream& stream) {
    Vec2 direction = m_direction;
    const bool read = readSwayFloat(stream, m_secondFrequency) && readSwayFloat(stream, m_rangeDegrees) &&
                      readSwayFloat(stream, m_periodSeconds) && readSwayFloat(stream, m_windFactor) &&
                      readSwayFloat(stream, direction.x) && readSwayFloat(stream, direction.y) &&
                      readSwayFloat(stream, m_forcePeriodSeconds) && readSwayFloat(stream, m_forceRangeDegrees) &&
                      readSwayFloat(stream, m_forceLengthSeconds) && readSwayBool(stream, m_enable) &&
                      readSwayBool(stream, m_forceEnable) && readSwayBool(stream, m_staticForce);
    setDirection(direction);
    return read;
}

bool SwayerTemplate::save(io::IStream& stream) const {
    io::IStream* s = &stream;
    return io::writeUInt32(s, m_secondFrequency) && io::writeUInt32(s, m_rangeDegrees) &&
           io::writeUInt32(s, m_periodSeconds) && io::writeUInt32(s, m_windFactor) &&
           io::writeUInt32(s, m_direction.x) && io::writeUInt32(s, m_direction.y) &&
           io::writeUInt32(s, m_forcePeriodSeconds) && io::writeUInt32(s, m_forceRangeDegrees) &&
           io::writeUInt32(s, m_forceLengthSeconds) && io::writeUInt8(s, static_cast<uint8_t>(m_enable)) &&
           io::writeUInt8(s, static_cast<uint8_t>(m_forceEnable)) &&
           io::writeUInt8(s, static_cast<uint8_t>(m_staticForce));
}

Swayer::Swayer() {
    // In this order: the draws of every tree made are part of the generator's sequence.
    m_phase1 = c_swayTwoPi * globalRandom.uniform();
    m_phase2 = c_swayTwoPi * globalRandom.uniform();
    m_speed = 1.0f + 0.4f * globalRandom.uniform();
}

void Swayer::update(float time, const SwayerTemplate& t, float scale) {
    swayState.swayOffset = Vec2();
    if (!t.getEnable()) return;
    // The period setting multiplies time, so a larger value sways faster: 0.2 at a speed of 1.25
    // makes w1 0.25, one full swing in 4 seconds.
    const float w1 = t.getPeriodSeconds() * m_speed;
    const float s1 = clampedSin(m_phase1 * w1 + c_swayTwoPi * w1 * time);
    const float w2 = t.getSecondFrequency() * m_speed;
    const float s2 = clampedSin(m_phase2 * w2 + c_swayTwoPi * w2 * time);
    const float k = scale * t.getRangeDegrees();
    const float cross = t.getWindFactor() * s2;
    swayState.swayOffset = Vec2(k * (s1 * t.getDirection().x + cross * t.getCrossDirection().x),
                                k * (s1 * t.getDirection().y + cross * t.getCrossDirection().y));
}

bool Swayer::load(io::IStream& stream) {
    return readSwayFloat(stream, m_phase1) && readSwayFloat(stream, m_phase2) && readSwayFloat(stream, m_speed);
}

bool Swayer::save(io::IStream& stream) const {
    return io::writeUInt32(&stream, m_phase1) && io::writeUInt32(&stream, m_phase2) &&
           io::writeUInt32(&stream, m_speed);
}

void CollisionSwayer::update(float time, const SwayerTemplate& t, float scale) {
    // Must come first, because it overwrites the offset the hit is added to. Its early return for
    // a disabled template ends the wind part alone; a hit still shows.
    Swayer::update(time, t, scale);
    Vec2& offset = swayState.swayOffset;
    // A static force is a constant lean without decay or end time: a force of 0.5 leans 45
    // degrees.
    if (t.getStaticForce()) {
        offset.x += c_staticForceDegrees * m_force * m_forceDirection.x;
        offset.y += c_staticForceDegrees * m_force * m_forceDirection.y;
        return;
    }
    if (m_force == 0.0f || !t.getForceEnable()) return;
    const float remaining = m_endTime - time;
    // The first magnitude is kept because m_force is overwritten below with its decayed value; 0
    // means none has been taken yet.
    if (swayState.forceStart == 0.0f) swayState.forceStart = m_force;
    // A period or length of 0 (script data) would divide by zero: such a force ends at once.
    if (remaining < 0.0f || t.getForcePeriodSeconds() == 0.0f || t.getForceLengthSeconds() == 0.0f) {
        m_force = 0.0f;
        swayState.newForce = true;
        swayState.forceStart = 0.0f;
        return;
    }
    const float theta = time * c_swayTwoPi / t.getForcePeriodSeconds();
    if (swayState.newForce) {
        swayState.newForce = false;
        // Subtracting the phase of the first update starts the sine at 0, so the tree swings out
        // from rest instead of jumping.
        swayState.startPhase = theta;
    }
    const float s = clampedSin(theta - swayState.startPhase);
    offset.x += t.getForceRangeDegrees() * m_force * s * m_forceDirection.x;
    offset.y += t.getForceRangeDegrees() * m_force * s * m_forceDirection.y;
    // Linear decay, used from the next update on: a first magnitude of 2 and a length of 2.5
    // seconds leave 0.8 with one second remaining.
    m_force = swayState.forceStart * remaining / t.getForceLengthSeconds();
}

void CollisionSwayer::onHit(const Vec2& direction, float force, Mat4 transform, float length, ISwayClock& clock) {
    if (m_force != 0.0f && !clock.takesHitWhileSwaying()) return;
    const float (&m)[4][4] = transform.m;
    // Row 2 gives the first component and row 0 the second, from their x and z. Under an identity
    // transform (1, 0) becomes (0, 1).
    m_forceDirection = Vec2(direction.x * m[2][0] + direction.y * m[2][2], direction.x * m[0][0] + direction.y * m[0][2]);
    m_forceDirection.normalize();
    startForce(force, length, clock);
}

void CollisionSwayer::startForce(float force, float length, ISwayClock& clock) {
    m_force = force;
    // An absolute time, so update has to be passed times from the same clock.
    m_endTime = clock.getTime() + length;
}

}  // namespace kesk::orn2::geom
