#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObject.h"
#include "support/PhysicsNodeFake.h"
#include "support/PhysicsOwnerFake.h"

namespace testsupport {

// An aircraft without physics that its pilot's four flight inputs drive, each step: the throttle (0 to 1) draws
// its speed towards that share of its top speed; the pitch input turns the nose towards the up axis when
// negative; the roll input drops the right wing when positive; the turn input swings the nose to the right when
// positive. It flies along its nose; below its take-off speed it stays on the ground, nose level. Its physics node
// reports the velocity and the rotation of the last step, as a real body's would. Heading 0 looks along +z.
class KinematicAircraft : public AICarryingOwnerFake {
public:
    struct Performance {
        float topSpeed = 60.0f;
        float takeOffSpeed = 25.0f;
        // Per second: how fast the speed follows the throttle, and the rates of full pitch, roll and turn input.
        float spoolRate = 0.3f;
        float pitchRate = 1.0f;
        float rollRate = 2.0f;
        float turnRate = 0.5f;
    };

    KinematicAircraft(const Vec3& at, const Performance& performance)
        : m_performance(performance), m_box(Vec3(-5.0f, 0.0f, -4.0f), Vec3(5.0f, 2.0f, 4.0f)) {
        m_node.addRef();
        attach(&m_node);
        setGeometry(&m_box);
        m_right = Vec3(1, 0, 0), m_up = Vec3(0, 1, 0), m_forward = Vec3(0, 0, 1);
        m_at = at;
        settle();
    }

    void step(const kesk::vd::PlayerInput& input, float seconds) {
        namespace io = kesk::orn2::io;
        const auto axis = [&input](uint32_t id) { return std::clamp(input.m_values[id], -1.0f, 1.0f); };
        const float throttle = std::clamp(input.m_values[io::c_PIThrottle], 0.0f, 1.0f);
        m_speed += (throttle * m_performance.topSpeed - m_speed) * m_performance.spoolRate * seconds;
        // The rotation in world axes: about the right axis positive drops the nose, about the up axis positive
        // turns right, about the forward axis positive lifts the right wing.
        Vec3 turning = kesk::orn2::add(
            kesk::orn2::add(kesk::orn2::scale(m_right, axis(io::c_PIPitch) * m_performance.pitchRate),
                            kesk::orn2::scale(m_up, axis(io::c_PIYaw) * m_performance.turnRate)),
            kesk::orn2::scale(m_forward, -axis(io::c_PIRoll) * m_performance.rollRate));
        if (onGround()) turning = kesk::orn2::scale(m_up, axis(io::c_PIYaw) * m_performance.turnRate);
        m_right = rotate(m_right, turning, seconds);
        m_up = rotate(m_up, turning, seconds);
        m_forward = rotate(m_forward, turning, seconds);
        m_at = kesk::orn2::add(m_at, kesk::orn2::scale(m_forward, m_speed * seconds));
        m_node.angularVelocity = turning;
        settle();
    }
    float speed() const { return m_speed; }
    bool onGround() const { return m_grounded; }

private:
    static Vec3 rotate(const Vec3& v, const Vec3& turning, float seconds) {
        return kesk::orn2::add(v, kesk::orn2::scale(kesk::orn2::cross(turning, v), seconds));
    }
    // Keeps the axes square and of unit length, holds it on the ground until it is fast enough, and writes the
    // transform and the velocity.
    void settle() {
        kesk::orn2::geom::ITerrain* ground = kesk::orn2::geom::terrain;
        const float floor = ground ? ground->getHeight(m_at.x, m_at.z) : 0.0f;
        m_grounded = m_at.y <= floor || (m_speed < m_performance.takeOffSpeed && m_at.y <= floor + 0.5f);
        if (m_grounded) {
            m_at.y = floor;
            if (m_forward.y < 0.0f || m_speed < m_performance.takeOffSpeed) m_forward.y = 0.0f;
            m_up = Vec3(0, 1, 0);
        }
        m_forward.normalize();
        m_right = kesk::orn2::cross(m_up, m_forward);
        m_right.normalize();
        m_up = kesk::orn2::cross(m_forward, m_right);
        transform = Mat4::fromRows(m_right, m_up, m_forward);
        setPosition(m_at);
        m_node.velocity = kesk::orn2::scale(m_forward, m_speed);
    }

    Performance m_performance;
    Vec3 m_right, m_up, m_forward, m_at;
    float m_speed = 0.0f;
    bool m_grounded = true;
    PhysicsNodeFake m_node;
    BoxGeometryFake m_box;
};

}  // namespace testsupport
