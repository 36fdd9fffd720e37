/*
 * Makes lens flares from their template; class ids other than its own go to the simple-object
 * template.
 */
#include "Engine/World/LensFlare.h"

namespace kesk::orn2::world {

IObjectTemplate* LensFlareTemplate::queryClass(uint32_t classId) {
    if (classId == CID_LensFlareTemplate) return this;
    return SimpleObjectTemplate::queryClass(classId);
}

IObject* LensFlareTemplate::createObject() { return new LensFlare(this); }

}  // namespace kesk::orn2::world
