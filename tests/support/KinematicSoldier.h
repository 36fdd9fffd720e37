#pragma once
#include <cmath>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Game/Players/PlayerFakes.h"
#include "support/PhysicsNodeFake.h"
#include "support/PhysicsOwnerFake.h"

namespace testsupport {

// A soldier without physics that its controller's input drives: each step it turns by the yaw input (times its
// turn rate) and moves along its heading by the throttle (times its top speed), on flat ground. Its physics node
// reports the velocity and turn rate of the last step, as a real body's would. Heading 0 looks along +z. A player
// can sit in it: its camera is the soldier itself, so the player's view looks where the soldier faces. It may turn
// by another input than yaw, as a soldier turns by its mouse look.
class KinematicSoldier : public PhysicsOwnerFake, public kesk::orn2::world::IPlayerControlObject {
public:
    KinematicSoldier(const Vec3& at, float topSpeed, float turnRate)
        : m_topSpeed(topSpeed), m_turnRate(turnRate), m_box(Vec3(-0.4f, 0.0f, -0.4f), Vec3(0.4f, 1.8f, 0.4f)) {
        m_node.addRef();
        attach(&m_node);
        setGeometry(&m_box);
        setPosition(at);
        face(0.0f);
        m_camera.view = this;
    }

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return PhysicsOwnerFake::queryInterface(iid);
    }
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }

    // It carries the AI object its controller's AI gives it.
    bool setComponent(uint32_t iid, kesk::orn2::IBase* component) override {
        if (iid != kesk::orn2::world::IID_IAIObject) return false;
        if (component) component->addRef();
        if (m_aiObject) m_aiObject->release();
        m_aiObject = component;
        return true;
    }

    void step(const kesk::vd::PlayerInput& input, float seconds, uint32_t turnInput = kesk::orn2::io::c_PIYaw) {
        const float yaw = clampUnit(input.m_values[turnInput]);
        const float throttle = clampUnit(input.m_values[kesk::orn2::io::c_PIThrottle]);
        face(m_heading + yaw * m_turnRate * seconds);
        const Vec3 velocity(std::sin(m_heading) * throttle * m_topSpeed, 0.0f,
                            std::cos(m_heading) * throttle * m_topSpeed);
        m_node.velocity = velocity;
        m_node.angularVelocity = Vec3(0.0f, yaw * m_turnRate, 0.0f);
        const Vec3& at = getPosition();
        setPosition(Vec3(at.x + velocity.x * seconds, at.y, at.z + velocity.z * seconds));
    }
    float heading() const { return m_heading; }

private:
    static float clampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }
    // The rotation rows: side, up, forward.
    void face(float heading) {
        m_heading = heading;
        const float s = std::sin(heading), c = std::cos(heading);
        transform.m[0][0] = c, transform.m[0][1] = 0.0f, transform.m[0][2] = -s;
        transform.m[1][0] = 0.0f, transform.m[1][1] = 1.0f, transform.m[1][2] = 0.0f;
        transform.m[2][0] = s, transform.m[2][1] = 0.0f, transform.m[2][2] = c;
    }

    float m_topSpeed;
    float m_turnRate;
    float m_heading = 0.0f;
    PhysicsNodeFake m_node;
    BoxGeometryFake m_box;
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras{&m_camera};
};

}  // namespace testsupport
