/*
 * Turns a bundle template's child entries into the levels of a new object and gives it the
 * selector named by the script. It also answers the input ids those entries force, which the
 * object asks for when its own id changes.
 */
#include "Engine/World/Lod/LodObjectTemplate.h"

#include "Engine/World/Lod/LodObject.h"

namespace kesk::orn2::world {

IBase* LodObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new LodObjectTemplate(), interfaceId);
}

IBase* LodObjectTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_ILodObjectTemplate) return static_cast<IBase*>(static_cast<ILodObjectTemplate*>(this));
    // Not the bundle template interface: the levels are no bundle parts.
    return answerTemplateInterface(iid);
}

IObjectTemplate* LodObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_LodObjectTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* LodObjectTemplate::createObject() {
    auto* object = new LodObject(this);
    if (!object) return nullptr;
    // Level i is the object of child entry i.
    BundleTemplate::addBundleChilds(object);
    // The selector is set once the levels are in place.
    object->initFromTemplate(this);
    return object;
}

int32_t LodObjectTemplate::getChildInputId(int32_t index) {
    BundleTemplateChild* entry = child(index);
    // A missing entry answers -1, which LodObject::setInputId takes as nothing forced.
    return entry ? entry->inputId : -1;
}

bool LodObjectTemplate::saveAsScript(io::IStream* out) {
    // The selector line follows the bundle's lines and is left out when those fail.
    if (!BundleTemplate::saveAsScript(out)) return false;
    return writeScript(out, "ObjectTemplate.lodSelector " + m_lodSelectorName + "\n");
}

}  // namespace kesk::orn2::world
