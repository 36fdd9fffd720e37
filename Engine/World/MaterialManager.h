#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObjectTemplate;

constexpr uint32_t IID_IMaterialManager = 50350;
constexpr uint32_t CID_MaterialManager = 50351;
// Material ids, and groups wherever one is looked up, use all bits set for "none".
constexpr uint32_t c_noMaterialGroup = 0xFFFFFFFFu;

// Where the material cells find effect templates by name. The object-template manager sets it while it exists;
// without it no name is known.
class IObjectTemplateFinder {
public:
    virtual ~IObjectTemplateFinder() = default;
    virtual IObjectTemplate* getTemplate(const std::string& name) = 0;
};

inline IObjectTemplateFinder* objectTemplateFinder = nullptr;

// One material id's values.
struct Material {
    int32_t defenceGroup = -1;
    int32_t attackGroup = -1;
    float damage = 0.0f;
    float friction = 1.0f;
    float elasticity = 0.0f;
    float resistance = 0.01f;

    // The console reads and writes the groups as unsigned numbers.
    uint32_t getDefenceGroupBits() const { return static_cast<uint32_t>(defenceGroup); }
    void setDefenceGroupBits(uint32_t group) { defenceGroup = static_cast<int32_t>(group); }
    uint32_t getAttackGroupBits() const { return static_cast<uint32_t>(attackGroup); }
    void setAttackGroupBits(uint32_t group) { attackGroup = static_cast<int32_t>(group); }
};

// One (attack group, defence group) pair: its damage factor and the effects shown by hit intensity.
struct MaterialCell {
    float damageFactor = 1.0f;
    // The templates belong to the object-template manager.
    std::map<float, IObjectTemplate*> effects;

    // A name nobody knows adds nothing; an intensity already held keeps its first template.
    void addEffectTemplate(const std::string& templateName, float intensity);
    IObjectTemplate* getEffectTemplate(float intensity) const;
};

// The table of materials and the sparse damage-mod matrix of attack and defence groups.
class IMaterialManager : public IBase {
public:
    virtual void selectMaterial(uint32_t id) = 0;
    virtual uint32_t getCurrentMaterialId() = 0;
    virtual Material* getMaterial(uint32_t id) = 0;
    virtual Material* getCurrentMaterial() = 0;
    virtual void setDefaultDamageMod(float value) = 0;
    virtual float getDefaultDamageMod() = 0;
    virtual void setCurrentAttGroup(uint32_t group) = 0;
    virtual uint32_t getCurrentAttGroup() = 0;
    virtual void setCurrentDefGroup(uint32_t group) = 0;
    virtual uint32_t getCurrentDefGroup() = 0;
    virtual MaterialCell* getOrCreateCell(uint32_t attackGroup, uint32_t defenceGroup) = 0;
    virtual MaterialCell* getCurrentCell() = 0;
    virtual MaterialCell* getCell(uint32_t attackGroup, uint32_t defenceGroup) = 0;
    virtual MaterialCell* findCurrentCell() = 0;
    virtual float getDamageMod(uint32_t attackerMaterial, uint32_t defenderMaterial) = 0;
    virtual IObjectTemplate* getEffectTemplate(uint32_t attackerMaterial, uint32_t defenderMaterial,
                                               float intensity) = 0;
    virtual float getMaterialDamage(uint32_t id) = 0;
    virtual float getFriction(uint32_t id) = 0;
    virtual float getElasticity(uint32_t id) = 0;
    virtual float getResistance(uint32_t id) = 0;
    virtual void setCell(uint32_t defenceGroup, float damageFactor) = 0;
    virtual void setCellWithEffect(uint32_t defenceGroup, float damageFactor, const std::string& templateName) = 0;
    virtual void dumpMaterialList() = 0;

protected:
    ~IMaterialManager() override = default;
};

class MaterialManager final : public IMaterialManager {
    VD_IMPLEMENT_REFCOUNT

public:
    MaterialManager() = default;
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    IBase* queryInterface(uint32_t interfaceId) override;
    void selectMaterial(uint32_t id) override;
    uint32_t getCurrentMaterialId() override { return m_currentMaterialId; }
    Material* getMaterial(uint32_t id) override;
    Material* getCurrentMaterial() override { return getMaterial(m_currentMaterialId); }
    void setDefaultDamageMod(float value) override { m_defaultDamageMod = value; }
    float getDefaultDamageMod() override { return m_defaultDamageMod; }
    void setCurrentAttGroup(uint32_t group) override { m_currentAttGroup = group; }
    uint32_t getCurrentAttGroup() override { return m_currentAttGroup; }
    void setCurrentDefGroup(uint32_t group) override { m_currentDefGroup = group; }
    uint32_t getCurrentDefGroup() override { return m_currentDefGroup; }
    MaterialCell* getOrCreateCell(uint32_t attackGroup, uint32_t defenceGroup) override;
    MaterialCell* getCurrentCell() override { return getOrCreateCell(m_currentAttGroup, m_currentDefGroup); }
    MaterialCell* getCell(uint32_t attackGroup, uint32_t defenceGroup) override;
    MaterialCell* findCurrentCell() override { return getCell(m_currentAttGroup, m_currentDefGroup); }
    float getDamageMod(uint32_t attackerMaterial, uint32_t defenderMaterial) override;
    IObjectTemplate* getEffectTemplate(uint32_t attackerMaterial, uint32_t defenderMaterial,
                                       float intensity) override;
    float getMaterialDamage(uint32_t id) override;
    float getFriction(uint32_t id) override;
    float getElasticity(uint32_t id) override;
    float getResistance(uint32_t id) override;
    void setCell(uint32_t defenceGroup, float damageFactor) override;
    void setCellWithEffect(uint32_t defenceGroup, float damageFactor, const std::string& templateName) override;
    void dumpMaterialList() override;

private:
    ~MaterialManager() override = default;

    // The record of the id, else of material 0, else null: every lookup by the game falls back so.
    Material* getMaterialOrFallback(uint32_t id);
    MaterialCell* cellOfMaterials(uint32_t attackerMaterial, uint32_t defenderMaterial);

    std::map<uint32_t, std::unique_ptr<Material>> m_materials;
    uint32_t m_currentMaterialId = c_noMaterialGroup;
    uint32_t m_currentDefGroup = c_noMaterialGroup;
    uint32_t m_currentAttGroup = c_noMaterialGroup;
    float m_defaultDamageMod = 0.0f;
    std::map<uint32_t, std::map<uint32_t, std::unique_ptr<MaterialCell>>> m_cells;
};

}  // namespace kesk::orn2::world
