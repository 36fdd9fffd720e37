// The "ObjectGrid" commands of the world module: the extent of the level's objects and the grid set up from it.

#include <algorithm>
#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/WorldConsoleValues.h"

namespace kesk::orn2::world {

ConsoleObjectList& objectGridConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

namespace objectgridcommands {
namespace {

constexpr float c_extentStart = 100000.0f;
constexpr int32_t c_defaultGridLevels = 5;
constexpr float c_gridHeadroom = 500.0f;

struct Box {
    Vec3 min{c_extentStart, c_extentStart, c_extentStart};
    Vec3 max{-c_extentStart, -c_extentStart, -c_extentStart};

    void widen(const Vec3& low, const Vec3& high) {
        min = {std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z)};
        max = {std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z)};
    }
    // Nothing has widened it from its start values.
    bool empty() const { return min.x > max.x; }
};

std::string boxText(const Box& box) {
    std::string text;
    ConsoleValueIo<Vec3>::write(text, box.min);
    text += ' ';
    ConsoleValueIo<Vec3>::write(text, box.max);
    return text;
}

// The positions of the saveable colliding grid objects.
Box objectExtent() {
    Box extent;
    if (!objectManager) return extent;
    for (const auto& [id, object] : objectManager->getCollidingObjects()) {
        if (!object || !(object->m_flags & saveable)) continue;
        const Vec3& p = object->getPosition();
        extent.widen(p, p);
    }
    return extent;
}

// The bounding box of the object named "track", moved to its position (its rotation is not applied). A track
// without a geometry counts as no track.
bool trackBox(Box& box) {
    IObject* track = objectManager ? objectManager->getObjectByName("track") : nullptr;
    if (!track) return false;
    geom::IGeometry* shape = getGeometry(track, nullptr);
    if (!shape) return false;
    const Vec3& low = shape->getBoundingBox().min;
    const Vec3& high = shape->getBoundingBox().max;
    const Vec3& p = track->getPosition();
    box.min = {p.x + low.x, p.y + low.y, p.z + low.z};
    box.max = {p.x + high.x, p.y + high.y, p.z + high.z};
    return true;
}

std::string getMinMaxObject() { return boxText(objectExtent()); }

std::string getMinMaxTrack() {
    Box box;
    return trackBox(box) ? boxText(box) : std::string("No Track");
}

// A position on a face of the box counts as inside.
std::string listObjectsOutsideMinMax(const Vec3& min, const Vec3& max) {
    std::string text;
    if (!objectManager) return text;
    for (const auto& [id, object] : objectManager->getCollidingObjects()) {
        if (!object) continue;
        const Vec3& p = object->getPosition();
        if (p.x < min.x || p.y < min.y || p.z < min.z || p.x > max.x || p.y > max.y || p.z > max.z) {
            writeObjectText(text, object);
            text += '\n';
        }
    }
    return text;
}

// The grid is only rebuilt from an extent that objects gave: the start values would span a grid of hundreds of
// megabytes. A level that is not square on x and z is refused here with a warning, since the grid's own check
// of that ends the server and this command arrives from outside too.
void autoInit(int32_t levels) {
    if (!objectManager) return;
    Box extent = objectExtent();
    Box track;
    if (trackBox(track)) extent.widen(track.min, track.max);
    if (extent.empty()) {
        VD_LOG(c_DTWarning) << "ObjectGrid.autoInit: no saveable colliding object or track, the grid stays";
        return;
    }
    if (extent.max.x - extent.min.x != extent.max.z - extent.min.z) {
        VD_LOG(c_DTWarning) << "ObjectGrid.autoInit: the level's extent " << boxText(extent)
                            << " is not square on x and z, the grid stays";
        return;
    }
    objectManager->initGrid(Vec2(extent.min.x, extent.min.z), Vec2(extent.max.x, extent.max.z), levels,
                            Vec3(extent.min.y, extent.max.y, extent.max.y + c_gridHeadroom));
}

ConsoleObjectList& list = objectGridConsoleObjects();

ConsoleCategory s_objectGridCategory("ObjectGrid", c_fullAccess);
ConsoleMethod<&getMinMaxObject> s_getMinMaxObject(list, "getMinMaxObject");
ConsoleMethod<&getMinMaxTrack> s_getMinMaxTrack(list, "getMinMaxTrack");
ConsoleMethod<&listObjectsOutsideMinMax> s_listObjectsOutsideMinMax(list, "listObjectsOutsideMinMax");
ConsoleMethod<&autoInit> s_autoInit(list, "autoInit", c_defaultGridLevels);

}  // namespace
}  // namespace objectgridcommands

}  // namespace kesk::orn2::world
