/*
 * Holds the settings behind the "skidMark.*" console commands and passes part of them on. Patch
 * size, patch count, bump and texture settings go straight to the skid-mark template, whereas the
 * trigger levels and the enable request stay in the manager. Commands reach the one global manager
 * through an accessor, except the track count, which is a plain global. The templates have to be
 * set before an enable request can take effect.
 */
#include "Engine/World/SkidMarkManager.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/ObjTemplFxModule.h"

namespace kesk::orn2::world {

SkidMarkManager skidMarkManager;
uint32_t numSkidMarks = 20;

// Fills the whole table, so materials that no script line mentions still have usable levels.
SkidMarkManager::SkidMarkManager() {
    for (Vec4& levels : m_materialTrigLevels) levels = c_defaultTrigLevels;
}

// Leaves m_enabled as it was, so setEnable has to be called afterwards for new templates to count.
void SkidMarkManager::setTemplates(IObjectTemplate* wheelTrackTemplate, geom::ISkidMarkTemplate* skidMarkTemplate) {
    m_wheelTrackTemplate = RefPtr<IObjectTemplate>::share(wheelTrackTemplate);
    m_skidMarkTemplate = RefPtr<geom::ISkidMarkTemplate>::share(skidMarkTemplate);
}

// Also run by the destructor; a second call finds the references already empty. The enable request
// is left alone.
void SkidMarkManager::shutdown() {
    m_enabled = false;
    m_wheelTrackTemplate.reset();
    m_skidMarkTemplate.reset();
}

void SkidMarkManager::setEnable(bool on) {
    m_enableRequested = on;
    // With on true and either template missing, the request becomes true but m_enabled stays
    // false.
    m_enabled = on && m_wheelTrackTemplate && m_skidMarkTemplate;
}

void SkidMarkManager::setPatchSize(float size) {
    if (m_skidMarkTemplate) m_skidMarkTemplate->setPatchSize(size);
}

float SkidMarkManager::getPatchSize() const {
    return m_skidMarkTemplate ? m_skidMarkTemplate->getPatchSize() : geom::c_skidMarkPatchSize;
}

void SkidMarkManager::setNumPatches(uint32_t count) {
    if (m_skidMarkTemplate) m_skidMarkTemplate->setNumPatches(count);
}

uint32_t SkidMarkManager::getNumPatches() const {
    return m_skidMarkTemplate ? m_skidMarkTemplate->getNumPatches() : geom::c_skidMarkNumPatches;
}

void SkidMarkManager::setShowBump(bool on) {
    if (m_skidMarkTemplate) m_skidMarkTemplate->setShowBump(on);
}

bool SkidMarkManager::getShowBump() const {
    return m_skidMarkTemplate ? m_skidMarkTemplate->getShowBump() : geom::c_skidMarkShowBump;
}

void SkidMarkManager::setTexture(const std::string& name) {
    if (m_skidMarkTemplate) m_skidMarkTemplate->setTexture(name);
}

void SkidMarkManager::setBumpTexture(const std::string& name) {
    if (m_skidMarkTemplate) m_skidMarkTemplate->setBumpTexture(name);
}

void SkidMarkManager::setMaterialSkidMarkExtraWidth(int32_t material, float width) {
    if (m_skidMarkTemplate) m_skidMarkTemplate->setMaterialSkidMarkExtraWidth(material, width);
}

void SkidMarkManager::setMaterialTrigLevels(uint32_t material, float a, float b, float c, float d) {
    // The material comes from a script line and indexes a table of 32.
    if (material >= static_cast<uint32_t>(geom::c_skidMarkMaterials)) {
        VD_LOG(c_DTWarning) << "skidMark.setMaterialTrigLevels: material " << material
                            << " is not one of 0 to 31; ignored";
        // Leaves before the write, so 32, the first number past the table, changes nothing.
        return;
    }
    m_materialTrigLevels[material] = Vec4(a, b, c, d);
}

namespace skidmarkmanager {
namespace {

SkidMarkManager* manager() { return &skidMarkManager; }

ConsoleObjectList& list = fxCommandGroup(FCGSkidMark);

using M = SkidMarkManager;

ConsoleCategory s_skidMarkCategory("skidMark", c_fullAccess);
// Bound to the global variable itself, so it needs no accessor.
ConsoleField<&numSkidMarks> s_numSkidMarks(list, "numSkidMarks");
ConsoleProperty<&M::getPatchSize, &M::setPatchSize> s_patchSize(list, "patchSize", &manager);
ConsoleProperty<&M::getNumPatches, &M::setNumPatches> s_numPatches(list, "numPatches", &manager);
ConsoleProperty<&M::getShowBump, &M::setShowBump> s_showBump(list, "showBump", &manager);
ConsoleMethod<&M::setTexture> s_setTexture(list, "setTexture", &manager);
ConsoleMethod<&M::setBumpTexture> s_setBumpTexture(list, "setBumpTexture", &manager);
ConsoleMethod<&M::setMaterialSkidMarkExtraWidth> s_setMaterialSkidMarkExtraWidth(list, "setMaterialSkidMarkExtraWidth",
                                                                                 &manager);
ConsoleMethod<&M::setMaterialTrigLevels> s_setMaterialTrigLevels(list, "setMaterialTrigLevels", &manager);
// Reads back the request, not the effective state: after being set to 1 without templates it still
// answers 1.
ConsoleProperty<&M::isEnableRequested, &M::setEnable> s_enable(list, "enable", &manager);

}  // namespace
}  // namespace skidmarkmanager

}  // namespace kesk::orn2::world
