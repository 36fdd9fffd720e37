#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Object/IObject.h"
#include "support/PhysicsNodeFake.h"
#include "support/PhysicsOwnerFake.h"

namespace testsupport {

// A tracked vehicle without physics that two of its driver's inputs drive: each step it turns by the steering
// input times its turn rate, gains speed by the throttle input times its acceleration (up to its top speed either
// way; no input, no change) and moves along its heading, standing on the terrain's height. It stays upright. Its
// physics node reports the velocity and turn rate of the last step, as a real body's would. Heading 0 looks along
// +z; its box is `halfWidth` to each side.
class KinematicTank : public AICarryingOwnerFake {
public:
    KinematicTank(const Vec3& at, float halfWidth, float topSpeed, float turnRate, float acceleration)
        : m_topSpeed(topSpeed),
          m_turnRate(turnRate),
          m_acceleration(acceleration),
          m_box(Vec3(-halfWidth, 0.0f, -2.0f * halfWidth), Vec3(halfWidth, 2.0f, 2.0f * halfWidth)) {
        m_node.addRef();
        attach(&m_node);
        setGeometry(&m_box);
        face(0.0f);
        stand(at.x, at.z);
    }

    void step(const kesk::vd::PlayerInput& input, uint32_t steeringInput, uint32_t throttleInput, float seconds) {
        const float steering = std::clamp(input.m_values[steeringInput], -1.0f, 1.0f);
        const float throttle = std::clamp(input.m_values[throttleInput], -1.0f, 1.0f);
        face(m_heading + steering * m_turnRate * seconds);
        m_speed = std::clamp(m_speed + throttle * m_acceleration * seconds, -m_topSpeed, m_topSpeed);
        const Vec3 velocity(std::sin(m_heading) * m_speed, 0.0f, std::cos(m_heading) * m_speed);
        m_node.velocity = velocity;
        m_node.angularVelocity = Vec3(0.0f, steering * m_turnRate, 0.0f);
        const Vec3& at = getPosition();
        stand(at.x + velocity.x * seconds, at.z + velocity.z * seconds);
    }
    float heading() const { return m_heading; }
    float speed() const { return m_speed; }

private:
    // The rotation rows: side, up, forward.
    void face(float heading) {
        m_heading = heading;
        const float s = std::sin(heading), c = std::cos(heading);
        transform.m[0][0] = c, transform.m[0][1] = 0.0f, transform.m[0][2] = -s;
        transform.m[1][0] = 0.0f, transform.m[1][1] = 1.0f, transform.m[1][2] = 0.0f;
        transform.m[2][0] = s, transform.m[2][1] = 0.0f, transform.m[2][2] = c;
    }
    void stand(float x, float z) {
        kesk::orn2::geom::ITerrain* ground = kesk::orn2::geom::terrain;
        setPosition(Vec3(x, ground ? ground->getHeight(x, z) : 0.0f, z));
    }

    float m_topSpeed;
    float m_turnRate;
    float m_acceleration;
    float m_heading = 0.0f;
    float m_speed = 0.0f;
    PhysicsNodeFake m_node;
    BoxGeometryFake m_box;
};

}  // namespace testsupport
