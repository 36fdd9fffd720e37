/*
 * Keeps the settings that describe a level's terrain and creates the terrain from them. The
 * setters are plain stores, apart from a lower bound on the LOD distance and two calls that do
 * nothing; ranges are not checked here. Console commands reach most members through
 * ITerrainTemplate, but need the concrete class for lodDistance and cullBackFaces. Objects are
 * reference counted, and the defaults below apply until a script sets something else.
 */
#pragma once
#include <cstdint>
#include <string>

#include "Engine/Geom/Terrain/ITerrainTemplate.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::geom {

// getPatchTerrainTemplateExact takes this id as proof that a downcast to PatchTerrainTemplate is
// valid, so no other terrain template class may answer the same value.
constexpr uint32_t CID_PatchTerrainTemplate = 0x3AB14E7E;
inline constexpr const char* c_patchTerrainTemplateClassName = "kesk.orn2.geom.GeometryTemplate.PatchTerrain";

// The template of a level's terrain ("GeometryTemplate.create PatchTerrain <name>"). Its geometry is a
// PatchTerrain, which installs itself as the world's terrain.
class PatchTerrainTemplate : public ITerrainTemplate, public world::IConsoleSaveable {
    // Supplies the reference counting for both bases. Lifetime is governed by the count, which is
    // why the destructor below is protected.
    VD_IMPLEMENT_REFCOUNT

public:
    // Lower bound applied by setLodDistance: 200 is stored as 335, while 400 is stored unchanged.
    static constexpr float c_minLodDistance = 335.0f;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_PatchTerrainTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    // A loaded terrain with its one reference, or null when it does not load.
    IGeometry* createGeometry() override;

    void setFile(const std::string& value) override { m_file = value; }
    // Answers a reference to the member, not a copy. It shows the new text after the next setFile
    // and must not outlive the template; the other string getters work the same way.
    const std::string& getFile() override { return m_file; }
    void setMaterialMap(const std::string& value) override { m_materialMap = value; }
    const std::string& getMaterialMap() override { return m_materialMap; }
    // Stored as given, zero and negative numbers included, so code that divides by the size or
    // allocates from it has to check it first.
    void setMaterialSize(int value) override { m_materialSize = value; }
    int getMaterialSize() override { return m_materialSize; }
    void setTexBaseName(const std::string& value) override { m_texBaseName = value; }
    const std::string& getTexBaseName() override { return m_texBaseName; }
    void setDetailTexName(const std::string& value) override { m_detailTexName = value; }
    const std::string& getDetailTexName() override { return m_detailTexName; }
    void setDetailTexScale(float value) override { m_detailTexScale = value; }
    float getDetailTexScale() override { return m_detailTexScale; }
    void setTexOffsetX(int value) override { m_texOffsetX = value; }
    int getTexOffsetX() override { return m_texOffsetX; }
    void setTexOffsetY(int value) override { m_texOffsetY = value; }
    int getTexOffsetY() override { return m_texOffsetY; }
    void setTargetTriCount(int value) override { m_targetTriCount = value; }
    int getTargetTriCount() override { return m_targetTriCount; }
    void setWorldSize(float value) override { m_worldSize = value; }
    float getWorldSize() override { return m_worldSize; }
    void setYScale(float value) override { m_yScale = value; }
    float getYScale() override { return m_yScale; }
    void setWaterLevel(float value) override { m_waterLevel = value; }
    float getWaterLevel() override { return m_waterLevel; }
    // Waves are drawing only: the height is never stored.
    void setWaveHeight(float) override {}
    float getWaveHeight() override { return m_waveHeight; }
    void setWaterTexName(const std::string& value) override { m_waterTexName = value; }
    const std::string& getWaterTexName() override { return m_waterTexName; }
    void setWaterTexScale(const Vec3& value) override { m_waterTexScale = value; }
    const Vec3& getWaterTexScale() override { return m_waterTexScale; }
    void setSeaFloorLevel(float value) override { m_seaFloorLevel = value; }
    float getSeaFloorLevel() override { return m_seaFloorLevel; }
    void setShadowPrecision(float value) override { m_shadowPrecision = value; }
    float getShadowPrecision() override { return m_shadowPrecision; }
    // Satisfies the interface and ignores both arguments, so the mergeLightmaps command leaves
    // this template as it was.
    void mergeLightmaps(float, float) override {}

    // The 17 lines that re-create the template (shadowPrecision, cullBackFaces and lodDistance are not among them).
    bool saveAsScript(io::IStream* out) override;
    // Not part of ITerrainTemplate, so callers need a PatchTerrainTemplate pointer. The same holds
    // for the LOD distance.
    void setCullBackFaces(bool value) { m_cullBackFaces = value; }
    bool getCullBackFaces() { return m_cullBackFaces; }
    // Never below 335; a value that is no number is kept as it is.
    void setLodDistance(float value) { m_lodDistance = value < c_minLodDistance ? c_minLodDistance : value; }
    float getLodDistance() { return m_lodDistance; }

protected:
    // Protected so that outside code cannot delete a template that others may still refer to.
    ~PatchTerrainTemplate() override = default;

private:
    std::string m_name;
    std::string m_file;
    // The initial values here are also what saveAsScript writes for settings that no script has
    // touched.
    std::string m_materialMap = "materialmap";
    int m_materialSize = 256;
    std::string m_texBaseName = "vd";
    std::string m_detailTexName = "detailmap.tga";
    float m_detailTexScale = 0.5f;
    int m_texOffsetX = 4;
    int m_texOffsetY = 4;
    int m_targetTriCount = 5000;
    float m_worldSize = 4096.0f;
    float m_yScale = 0.6f;
    float m_waterLevel = 70.0f;
    // Stays 0 because setWaveHeight drops its argument, so a saved script has the line
    // "GeometryTemplate.waveHeight 0".
    float m_waveHeight = 0.0f;
    std::string m_waterTexName = "Texture/Water";
    Vec3 m_waterTexScale{0.004f, 0.012f, 0.01f};
    float m_seaFloorLevel = 5.0f;
    float m_shadowPrecision = 4.0f;
    bool m_cullBackFaces = true;
    // Starts above c_minLodDistance, as the initial value does not pass through the setter that
    // enforces the bound.
    float m_lodDistance = 500.0f;
};

}  // namespace kesk::orn2::geom
