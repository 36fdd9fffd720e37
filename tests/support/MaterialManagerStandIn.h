#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/World/MaterialManager.h"

namespace testsupport {

// A material manager that answers, for the friction, elasticity and resistance of every material, what the sample
// mod's materials answer (its scripts make material 0, which every id without a record of its own falls back to:
// a made material's start values), unless the test set a value for that id. It records the ids it was asked about.
class MaterialManagerStandIn : public kesk::orn2::world::IMaterialManager {
public:
    using Material = kesk::orn2::world::Material;
    using MaterialCell = kesk::orn2::world::MaterialCell;
    using IObjectTemplate = kesk::orn2::world::IObjectTemplate;

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_IMaterialManager ? this : nullptr;
    }
    void selectMaterial(uint32_t) override {}
    uint32_t getCurrentMaterialId() override { return kesk::orn2::world::c_noMaterialGroup; }
    Material* getMaterial(uint32_t) override { return nullptr; }
    Material* getCurrentMaterial() override { return nullptr; }
    void setDefaultDamageMod(float) override {}
    float getDefaultDamageMod() override { return 1.0f; }
    void setCurrentAttGroup(uint32_t) override {}
    uint32_t getCurrentAttGroup() override { return kesk::orn2::world::c_noMaterialGroup; }
    void setCurrentDefGroup(uint32_t) override {}
    uint32_t getCurrentDefGroup() override { return kesk::orn2::world::c_noMaterialGroup; }
    MaterialCell* getOrCreateCell(uint32_t, uint32_t) override { return nullptr; }
    MaterialCell* getCurrentCell() override { return nullptr; }
    MaterialCell* getCell(uint32_t, uint32_t) override { return nullptr; }
    MaterialCell* findCurrentCell() override { return nullptr; }
    float getDamageMod(uint32_t, uint32_t) override { return 1.0f; }
    IObjectTemplate* getEffectTemplate(uint32_t, uint32_t, float) override { return nullptr; }
    float getMaterialDamage(uint32_t) override { return 0.0f; }
    float getFriction(uint32_t id) override { return valueOf(friction, id, others.friction); }
    float getElasticity(uint32_t id) override { return valueOf(elasticity, id, others.elasticity); }
    float getResistance(uint32_t id) override { return valueOf(resistance, id, others.resistance); }
    void setCell(uint32_t, float) override {}
    void setCellWithEffect(uint32_t, float, const std::string&) override {}
    void dumpMaterialList() override {}

    std::map<uint32_t, float> friction, elasticity, resistance;
    // What every id without a value of its own answers.
    Material others;
    std::map<uint32_t, int> asked;

private:
    float valueOf(const std::map<uint32_t, float>& table, uint32_t id, float made) {
        ++asked[id];
        const auto found = table.find(id);
        return found == table.end() ? made : found->second;
    }
};

}  // namespace testsupport
