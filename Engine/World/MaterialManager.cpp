/*
 * Answers what damage factor and which effect apply when one material hits another, and edits and
 * dumps the tables behind that. A material id leads to a record; the attacker's attack group and
 * the defender's defence group then pick a cell in a sparse two-level map. The editing calls work
 * on a remembered material id and attack group, so those have to be chosen first. Lookups never
 * add entries, while selecting a material or setting a cell does.
 */
#include "Engine/World/MaterialManager.h"

#include <cmath>
#include <cstdio>

#include "Engine/Core/StreamHolder.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

namespace {

constexpr const char* c_materialListPath = "Logs/materialList.con";

void appendLine(std::string& out, const char* format, int32_t value) {
    // snprintf answers the length the whole text needs, not what it wrote, so the count is capped
    // at the 95 characters the buffer can hold before its terminator. A negative answer means an
    // error and appends nothing.
    char line[96];
    const int length = std::snprintf(line, sizeof(line), format, value);
    if (length > 0) out.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof(line) - 1));
}

void appendLine(std::string& out, const char* format, double value) {
    // "%f" of a huge float needs over 300 characters.
    char line[400];
    const int length = std::snprintf(line, sizeof(line), format, value);
    if (length > 0) out.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof(line) - 1));
}

}  // namespace

void MaterialCell::addEffectTemplate(const std::string& templateName, float intensity) {
    // A NaN key would break the map's order.
    if (std::isnan(intensity)) return;
    // Without a finder, every name counts as unknown. The intensity is stored as given, even
    // outside 0 to 1; only the value asked for in getEffectTemplate is clamped.
    IObjectTemplate* found = objectTemplateFinder ? objectTemplateFinder->getTemplate(templateName) : nullptr;
    if (found) effects.emplace(intensity, found);
}

// Picks the effect with the smallest key at or above the intensity, or the last one when none is
// that high. With keys 0.3 and 0.8, an intensity of 0.5 gives the effect at 0.8, and so does 0.9.
// A lone effect is shown at every intensity.
IObjectTemplate* MaterialCell::getEffectTemplate(float intensity) const {
    if (effects.empty()) return nullptr;
    if (effects.size() == 1) return effects.begin()->second;
    // Both comparisons are false for a NaN, so it ends up as 0 and the search below gets an
    // ordinary number.
    const float clamped = intensity > 1.0f ? 1.0f : (intensity >= 0.0f ? intensity : 0.0f);
    const auto atOrAbove = effects.lower_bound(clamped);
    return atOrAbove == effects.end() ? effects.rbegin()->second : atOrAbove->second;
}

IBase* MaterialManager::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    auto* manager = new MaterialManager();
    IBase* answer = manager->queryInterface(interfaceId);
    // The caller gets null here and has no pointer to release, so the new manager must be let go
    // at this point.
    if (!answer) manager->release();
    return answer;
}

IBase* MaterialManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IMaterialManager) return interfaceOf<IMaterialManager>(this);
    return nullptr;
}

// Selecting an id is what brings a material into being. The map entry is filled at once, so no
// null record stays behind; dumpMaterialList relies on that when it reads each record unchecked.
void MaterialManager::selectMaterial(uint32_t id) {
    m_currentMaterialId = id;
    std::unique_ptr<Material>& record = m_materials[id];
    if (!record) record = std::make_unique<Material>();
}

Material* MaterialManager::getMaterial(uint32_t id) {
    const auto found = m_materials.find(id);
    return found == m_materials.end() ? nullptr : found->second.get();
}

// A new cell changes what the game sees: a pair without a cell gets the default damage modifier, 0
// unless set, while a freshly made cell answers 1. Call this only to edit, and getCell to look.
MaterialCell* MaterialManager::getOrCreateCell(uint32_t attackGroup, uint32_t defenceGroup) {
    if (attackGroup == c_noMaterialGroup || defenceGroup == c_noMaterialGroup) return nullptr;
    std::unique_ptr<MaterialCell>& cell = m_cells[attackGroup][defenceGroup];
    if (!cell) cell = std::make_unique<MaterialCell>();
    return cell.get();
}

MaterialCell* MaterialManager::getCell(uint32_t attackGroup, uint32_t defenceGroup) {
    if (attackGroup == c_noMaterialGroup || defenceGroup == c_noMaterialGroup) return nullptr;
    // Uses find on both levels, because operator[] would insert an empty row or a null cell during
    // a mere lookup.
    const auto row = m_cells.find(attackGroup);
    if (row == m_cells.end()) return nullptr;
    const auto cell = row->second.find(defenceGroup);
    return cell == row->second.end() ? nullptr : cell->second.get();
}

Material* MaterialManager::getMaterialOrFallback(uint32_t id) {
    Material* record = getMaterial(id);
    return record ? record : getMaterial(0);
}

// The result depends on the order of the two materials: an attacker with attack group 2 against a
// defender with defence group 5 reads cell (2, 5). An unset group is -1, which the cast turns into
// c_noMaterialGroup, so getCell answers null.
MaterialCell* MaterialManager::cellOfMaterials(uint32_t attackerMaterial, uint32_t defenderMaterial) {
    Material* attacker = getMaterialOrFallback(attackerMaterial);
    if (!attacker) return nullptr;
    Material* defender = getMaterialOrFallback(defenderMaterial);
    if (!defender) return nullptr;
    return getCell(static_cast<uint32_t>(attacker->attackGroup), static_cast<uint32_t>(defender->defenceGroup));
}

float MaterialManager::getDamageMod(uint32_t attackerMaterial, uint32_t defenderMaterial) {
    MaterialCell* cell = cellOfMaterials(attackerMaterial, defenderMaterial);
    // The default covers three cases alike: no usable material record, a group left unset, and a
    // pair of groups without a cell.
    return cell ? cell->damageFactor : m_defaultDamageMod;
}

IObjectTemplate* MaterialManager::getEffectTemplate(uint32_t attackerMaterial, uint32_t defenderMaterial,
                                                    float intensity) {
    MaterialCell* cell = cellOfMaterials(attackerMaterial, defenderMaterial);
    return cell ? cell->getEffectTemplate(intensity) : nullptr;
}

float MaterialManager::getMaterialDamage(uint32_t id) {
    Material* record = getMaterialOrFallback(id);
    return record ? record->damage : 0.0f;
}

float MaterialManager::getFriction(uint32_t id) {
    Material* record = getMaterialOrFallback(id);
    return record ? record->friction : 1.0f;
}

// The 1 returned when not even material 0 exists differs from the 0 a new record starts with, so
// selecting material 0 changes the answer for unknown ids.
float MaterialManager::getElasticity(uint32_t id) {
    Material* record = getMaterialOrFallback(id);
    return record ? record->elasticity : 1.0f;
}

float MaterialManager::getResistance(uint32_t id) {
    Material* record = getMaterialOrFallback(id);
    return record ? record->resistance : 1.0f;
}

// Does nothing until an attack group is current. Effects already in the cell stay; only the factor
// is replaced.
void MaterialManager::setCell(uint32_t defenceGroup, float damageFactor) {
    if (m_currentAttGroup == c_noMaterialGroup) return;
    if (MaterialCell* cell = getOrCreateCell(m_currentAttGroup, defenceGroup)) cell->damageFactor = damageFactor;
}

void MaterialManager::setCellWithEffect(uint32_t defenceGroup, float damageFactor, const std::string& templateName) {
    if (m_currentAttGroup == c_noMaterialGroup) return;
    MaterialCell* cell = getOrCreateCell(m_currentAttGroup, defenceGroup);
    if (!cell) return;
    cell->damageFactor = damageFactor;
    // The factor is overwritten on every call but the effect is not: if the cell already holds one
    // at intensity 1, that one remains. An unknown template name still leaves the new factor in
    // place.
    cell->addEffectTemplate(templateName, 1.0f);
}

// Writes the tables as console commands in an order that can be run back: each material is
// selected before its values, and each attack group is made current before its cells. The text is
// gathered first and written in one go.
void MaterialManager::dumpMaterialList() {
    io::StreamHolder out;
    if (!out.open(c_materialListPath, io::FDCreateAlways, io::FAWrite, 0)) return;
    std::string text;
    for (const auto& [id, record] : m_materials) {
        appendLine(text, "MaterialManager.material %d\n", static_cast<int32_t>(id));
        // Groups go out as signed numbers, so an unset group reads -1.
        appendLine(text, "MaterialManager.materialDefGroup %d\n", record->defenceGroup);
        appendLine(text, "MaterialManager.materialAttGroup %d\n", record->attackGroup);
        appendLine(text, "MaterialManager.materialDamage %f\n", static_cast<double>(record->damage));
        appendLine(text, "MaterialManager.materialFriction %f\n", static_cast<double>(record->friction));
        appendLine(text, "MaterialManager.materialElasticity %f\n", static_cast<double>(record->elasticity));
        appendLine(text, "MaterialManager.materialResistance %f\n", static_cast<double>(record->resistance));
    }
    for (const auto& [attackGroup, row] : m_cells) {
        appendLine(text, "MaterialManager.attGroup %d\n", static_cast<int32_t>(attackGroup));
        for (const auto& [defenceGroup, cell] : row) {
            // One output line is built by two calls, since appendLine formats a single value at a
            // time.
            appendLine(text, "MaterialManager.setCell %d ", static_cast<int32_t>(defenceGroup));
            appendLine(text, "%f\n", static_cast<double>(cell->damageFactor));
            if (cell->effects.empty()) continue;
            // setCell leaves the current defence group alone: without this line a dump run back would put the
            // effects on whatever cell was current.
            appendLine(text, "MaterialManager.defGroup %d\n", static_cast<int32_t>(defenceGroup));
            for (const auto& [intensity, effect] : cell->effects) {
                // The name is appended directly, so its length is not bound by the line buffers of
                // appendLine.
                text += "MaterialManager.setEffectTemplate ";
                text += effect->getName();
                appendLine(text, " %f\n", static_cast<double>(intensity));
            }
        }
    }
    if (!text.empty()) out.write(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace kesk::orn2::world
