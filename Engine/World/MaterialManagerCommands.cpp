/*
 * Exposes the material tables as console commands in the "MaterialManager" category. Some commands
 * choose the current material, attack group or defence group, and the others act on the record or
 * cell which that choice leads to. So "material" has to come before the record values, and both
 * groups before "damageMod" and "setEffectTemplate", while "setCell" needs only the attack group.
 */
#include "Engine/World/MaterialManagerCommands.h"

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/VDMaterialSystemModule.h"

namespace kesk::orn2::world {

ConsoleObjectList& materialManagerConsoleObjects() {
    // Being local to the function, the list is built on first use, so it is ready whichever source
    // file's static objects are initialised first.
    static ConsoleObjectList list;
    return list;
}

namespace materialmanagercommands {
namespace {

// The commands below are built at static initialisation, so they are handed this function rather
// than the value the pointer has at that moment.
IMaterialManager* manager() { return materialManager; }

// The record commands act only while a material is selected.
Material* currentMaterial() { return materialManager ? materialManager->getCurrentMaterial() : nullptr; }

// Asking creates the cell of the two current groups, as the damage factor's command always did.
MaterialCell* currentCell() { return materialManager ? materialManager->getCurrentCell() : nullptr; }

// An empty template name sets the factor alone and skips the template lookup. With a name, the
// effect is added at intensity 1.
void setCell(uint32_t defenceGroup, float damageFactor, const std::string& templateName) {
    if (!materialManager) return;
    if (templateName.empty()) materialManager->setCell(defenceGroup, damageFactor);
    else materialManager->setCellWithEffect(defenceGroup, damageFactor, templateName);
}

using Manager = IMaterialManager;
// Must stay above the command objects: statics in one source file are initialised from top to
// bottom, and each command takes this reference.
ConsoleObjectList& list = materialManagerConsoleObjects();
// The group accessors carry unsigned numbers; as a signed int, the "none" value of all bits set is
// -1, matching what dumpMaterialList writes.
const ConsoleTypes c_signedGroup{"int"};

ConsoleCategory s_category("MaterialManager", c_fullAccess);
ConsoleProperty<&Manager::getCurrentMaterialId, &Manager::selectMaterial> s_material(list, "material", &manager);
ConsoleProperty<&Material::getDefenceGroupBits, &Material::setDefenceGroupBits> s_materialDefGroup(
    list, "materialDefGroup", c_signedGroup, &currentMaterial);
ConsoleProperty<&Material::getAttackGroupBits, &Material::setAttackGroupBits> s_materialAttGroup(
    list, "materialAttGroup", c_signedGroup, &currentMaterial);
ConsoleField<&Material::damage> s_materialDamage(list, "materialDamage", &currentMaterial);
ConsoleField<&Material::friction> s_materialFriction(list, "materialFriction", &currentMaterial);
ConsoleField<&Material::elasticity> s_materialElasticity(list, "materialElasticity", &currentMaterial);
ConsoleField<&Material::resistance> s_materialResistance(list, "materialResistance", &currentMaterial);
ConsoleProperty<&Manager::getCurrentAttGroup, &Manager::setCurrentAttGroup> s_attGroup(list, "attGroup", &manager);
ConsoleProperty<&Manager::getCurrentDefGroup, &Manager::setCurrentDefGroup> s_defGroup(list, "defGroup", &manager);
ConsoleField<&MaterialCell::damageFactor> s_damageMod(list, "damageMod", &currentCell);
ConsoleMethod<&Manager::getDamageMod> s_getDamageMod(list, "getDamageMod", &manager);
// The 1.0f is for the intensity, the same value setCellWithEffect uses for its effect.
ConsoleMethod<&MaterialCell::addEffectTemplate> s_setEffectTemplate(list, "setEffectTemplate", &currentCell, 1.0f);
ConsoleMethod<&setCell> s_setCell(list, "setCell", std::string());
ConsoleMethod<&Manager::dumpMaterialList> s_dumpMaterialList(list, "dumpMaterialList", &manager);

}  // namespace
}  // namespace materialmanagercommands

}  // namespace kesk::orn2::world
