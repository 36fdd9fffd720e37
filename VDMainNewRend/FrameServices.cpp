#include "VDMainNewRend/FrameServices.h"

#include <sys/select.h>

#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Io/File/IFileChangeManager.h"

namespace kesk::vd {

void sleepMilliseconds(int32_t milliseconds) {
    if (milliseconds <= 0) return;
    timeval timeout;
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &timeout);
}

void SystemFrameServices::updateFileChangeManager() {
    if (orn2::io::fileChangeManager) orn2::io::fileChangeManager->update();
}

void SystemFrameServices::releaseAllGeometries() {
    if (orn2::geom::geometryTemplateManager) orn2::geom::geometryTemplateManager->releaseAllGeometries();
}

}  // namespace kesk::vd
