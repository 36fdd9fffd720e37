#include "Engine/World/CameraLists.h"

#include <map>

#include "Engine/World/Camera.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IPlayerControlObject.h"

namespace kesk::orn2::world {

namespace {

// The two levels a walk reads and fills. The walks keep them for the whole run, so binding the cameras of many
// vehicles does not allocate them again; a walk begun inside another (none is today) takes levels of its own.
struct CameraWalkLevels {
    std::vector<IObject*> level;
    std::vector<IObject*> next;
    bool inUse = false;
};

CameraWalkLevels& sharedCameraWalkLevels() {
    static CameraWalkLevels levels;
    return levels;
}

// The hierarchy level by level: the object, its children, their children...
template <typename Visit>
void walkBreadthFirst(IObject* object, Visit visit) {
    CameraWalkLevels own;
    CameraWalkLevels& shared = sharedCameraWalkLevels();
    CameraWalkLevels& walk = shared.inUse ? own : shared;
    walk.inUse = true;
    walk.level.clear();
    walk.level.push_back(object);
    while (!walk.level.empty()) {
        walk.next.clear();
        for (IObject* at : walk.level) {
            visit(at);
            for (IObject* child = at->getFirstChild(); child; child = child->m_nextSibling) walk.next.push_back(child);
        }
        walk.level.swap(walk.next);
    }
    walk.inUse = false;
}

}  // namespace

int32_t cameraPcoIdOf(IObject* camera) {
    if (auto* own = dynamic_cast<Camera*>(camera)) return own->getPcoId();
    IPlayerControlObject* position = findControlObjectAbove(camera);
    return position ? position->getPcoId() : 0;
}

void collectCameras(IObject* object, int32_t pcoId, std::vector<ICameraObject*>& list) {
    if (!object) return;
    walkBreadthFirst(object, [&](IObject* at) {
        auto* camera = queryAs<ICameraObject>(at, IID_ICameraObject);
        if (!camera || cameraPcoIdOf(at) != pcoId) return;
        const int32_t id = camera->getCameraId();
        auto place = list.begin();
        while (place != list.end() && (*place)->getCameraId() <= id) ++place;
        list.insert(place, camera);
    });
}

void rebuildCameraLists(IObject* object) {
    if (!object) return;
    std::map<int32_t, IPlayerControlObject*> positions;
    walkBreadthFirst(object, [&](IObject* at) {
        if (auto* position = queryAs<IPlayerControlObject>(at, IID_IPlayerControlObject))
            positions[position->getPcoId()] = position;
    });
    for (const auto& [pcoId, position] : positions)
        if (std::vector<ICameraObject*>* list = position->getCameraListToBuild()) collectCameras(object, pcoId, *list);
}

}  // namespace kesk::orn2::world
