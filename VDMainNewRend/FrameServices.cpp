/*
 * Carries out the frame loop's calls into other subsystems. Each step reaches its subsystem
 * through a global pointer or instance lookup made at the moment of the call, and does nothing
 * when that subsystem does not exist. So the steps can run before a manager is made or after it is
 * gone, and no pointer is kept between frames.
 */
#include "VDMainNewRend/FrameServices.h"

#include <sys/select.h>

#include "AI/AIMain.h"
#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Io/File/IFileChangeManager.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Vehicles/SoldiersOnFoot.h"

namespace kesk::vd {

void sleepMilliseconds(int32_t milliseconds) {
    if (milliseconds <= 0) return;
    timeval timeout;
    // Split because `tv_usec` must stay below one million: 2500 ms becomes 2 s and 500000
    // microseconds.
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    // A signal can end this wait early; `FrameClock::waitForFrame` still spins up to the frame
    // boundary.
    select(0, nullptr, nullptr, nullptr, &timeout);
}

void SystemFrameServices::updateObjects(float elapsed) {
    if (!orn2::world::objectManager) return;
    // Nothing moves a soldier in this pass: the vehicles' nearby-soldier tests share one gathering of them.
    const orn2::world::SoldiersOnFootPass pass;
    // The pass object lives until the function returns, so it covers the whole update.
    orn2::world::objectManager->frameUpdateObjects(elapsed);
}

void SystemFrameServices::postStartObjects() {
    if (orn2::world::objectManager) orn2::world::objectManager->refreshTerrainSampling();
}

void SystemFrameServices::destroyAllObjects() {
    using orn2::world::IObjectManagerForImpl;
    auto* objects = orn2::queryAs<IObjectManagerForImpl>(orn2::world::objectManager,
                                                        orn2::world::IID_IObjectManagerForImpl);
    if (objects) objects->removeAllObjects();
}

void SystemFrameServices::updateFileChangeManager() {
    if (orn2::io::fileChangeManager) orn2::io::fileChangeManager->update();
}

void SystemFrameServices::setAISystemQuotient(double share) {
    if (ai::AIMain* main = ai::AIMain::getInstance()) main->setAISystemQuotient(share);
}

void SystemFrameServices::releaseAllGeometries() {
    if (orn2::geom::geometryTemplateManager) orn2::geom::geometryTemplateManager->releaseAllGeometries();
}

void SystemFrameServices::removeAllTemplates() {
    if (orn2::world::objectTemplateManager) orn2::world::objectTemplateManager->removeAllTemplates();
}

}  // namespace kesk::vd
