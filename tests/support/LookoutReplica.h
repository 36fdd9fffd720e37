#pragma once
#include <cstdint>
#include <utility>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Camera.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/Networkable/RotationalBundleNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "support/GameTestClient.h"
#include "support/PhysicsNodeFake.h"

namespace vdtest {

// The lookout as the client's loading of the level makes it: the camera from a template with the level's
// rotational-bundle settings, on a mast; each part with the networkable its template's info asks for.
class LookoutReplica {
public:
    LookoutReplica() {
        auto* made = static_cast<kesk::orn2::world::IObjectTemplate*>(
            kesk::orn2::world::CameraTemplate::create(kesk::orn2::world::IID_IObjectTemplate, 0));
        m_template = kesk::orn2::RefPtr<kesk::orn2::world::IObjectTemplate>::adopt(made);
        auto* camera = dynamic_cast<kesk::orn2::world::CameraTemplate*>(made);
        if (!camera) return;
        camera->setInputToYaw(static_cast<int32_t>(kesk::orn2::io::c_PIMouseLookX));
        camera->m_continousRotationSpeed = kesk::orn2::Vec3(45.0f, 0.0f, 0.0f);
    }

    kesk::orn2::world::IObject* make() {
        if (!m_template) return nullptr;
        // The level's parts keep still: the client gives them nodes that do not move, and no bodies of their own.
        m_mastNode.mobile = m_cameraNode.mobile = false;
        const kesk::orn2::world::PhysicsComponentMakers bodies = std::exchange(kesk::orn2::world::physicsComponentMakers, {});
        kesk::orn2::world::IObject* mast = new kesk::orn2::world::CompositeObject(nullptr);
        kesk::orn2::world::IObject* camera = m_template->createObject();
        kesk::orn2::world::physicsComponentMakers = bodies;
        if (!mast || !camera) return mast;
        mast->m_physicsNode = &m_mastNode;
        camera->m_physicsNode = &m_cameraNode;
        mast->addChild(camera);
        GameTestClient::attachReplica(mast, kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
        GameTestClient::attachReplica(camera, kesk::orn2::world::RotationalBundleNetworkable::c_classId);
        IBase* held = camera->m_networkable ? camera->m_networkable->queryInterface(kesk::orn2::world::IID_INetworkable) : nullptr;
        turning = dynamic_cast<kesk::orn2::world::RotationalBundleNetworkable*>(static_cast<kesk::orn2::world::INetworkable*>(held));
        return mast;
    }

    kesk::orn2::world::RotationalBundleNetworkable* turning = nullptr;

private:
    using IBase = kesk::orn2::IBase;
    kesk::orn2::RefPtr<kesk::orn2::world::IObjectTemplate> m_template;
    testsupport::PhysicsNodeFake m_mastNode;
    testsupport::PhysicsNodeFake m_cameraNode;
};

}  // namespace vdtest
