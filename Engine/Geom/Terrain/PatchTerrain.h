#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/ILightSampleable2.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/Terrain/ITerrainTemplate.h"

namespace kesk::orn2::geom {

// A level's ground: the height-map samples spread over the world, each square cell split into two flat
// triangles along a diagonal that alternates like a chessboard, plus a 4-bit material map and flat water.
// Nothing of the drawing side exists here; its settings are only kept for the "Terrain.*" commands.
//
// Its one reference belongs to the object that carries it; the world's terrain holder only points at it.
class PatchTerrain final : public ITerrain, public IGeometry, public IVectorCollider, public ILightSampleable2 {
    VD_IMPLEMENT_REFCOUNT

public:
    // Keeps a reference to the template: every height and material query reads it, and a template deleted by
    // script during the round must not go away under the terrain.
    explicit PatchTerrain(ITerrainTemplate* t);
    // Reads the height map and the material map and installs the terrain; false leaves the null terrain in place.
    bool load();

    IBase* queryInterface(uint32_t interfaceId) override;

    float getWorldSizeX() override { return static_cast<float>(m_worldSize); }
    float getWorldSizeZ() override { return static_cast<float>(m_worldSize); }
    void setDebugRLEenabled(bool enabled) override { m_debugRLEenabled = enabled; }
    bool getDebugRLEenabled() override { return m_debugRLEenabled; }
    void setShadowAmbient(const Vec3& value) override { m_shadowAmbient = value; }
    const Vec3& getShadowAmbient() override { return m_shadowAmbient; }
    void setShadowBorderFadeTime(float value) override { m_shadowBorderFadeTime = value; }
    float getShadowBorderFadeTime() override { return m_shadowBorderFadeTime; }
    void setShadowSamplingCullY(float value) override { m_shadowSamplingCullY = value; }
    float getShadowSamplingCullY() override { return m_shadowSamplingCullY; }
    TerrainWater* getWater() override { return &m_water; }
    void setShadowStaticObjectsCullBox(const Vec3& value) override { m_shadowStaticObjectsCullBox = value; }
    const Vec3& getShadowStaticObjectsCullBox() override { return m_shadowStaticObjectsCullBox; }
    float getShadowValue(const Vec3&) override { return 255.0f; }
    float getHeight(float x, float z) override;
    float getHeightAbove(const Vec3& p) override;
    int getMaterial(float x, float z) override;
    Vec3& getNormal(float x, float z, Vec3& out) override;
    float getHeightAndNormal(float x, float z, Vec3& out) override;
    float getSlope(float x, float z) override;
    float getWaterHeight(float, float) override { return m_water.level; }
    void setWaterLevel(float level) override { m_water.level = level; }
    float getCellSize() override { return m_cellSize; }
    float getTextureLodFactor() override { return m_textureLodFactor; }
    void setTextureLodFactor(float value) override { m_textureLodFactor = value; }

    // A terrain is drawn by a renderer of its own, in no pass but the one it is asked for without a pass.
    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return 1; }
    bool acceptsRenderPass(IRenderPass* pass) override { return pass == nullptr; }
    IGeometryTemplate* getTemplate() override { return m_template.get(); }
    // From the origin to the world size across and the highest sample up.
    const BoundingBox& getBoundingBox() override { return m_bounds; }
    float getRadius() override { return static_cast<float>(m_worldSize) * 0.5f; }
    // The ground is placed by its samples alone.
    void setTransform(const Mat4*) override {}
    void setTransformLocked(bool) override {}
    void setShadowValue(float, float) override {}

    // The terrain's light is traced by its own tools: it has samples but makes no mesh sampler.
    bool hasLightSamples() override { return true; }
    ILightSampling2* createLightSampling() override { return nullptr; }
    bool releaseLightSampling(ILightSampling2*) override { return true; }

    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& start, const Vec3& movement, Vec3& outNormal,
                 Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override;

    // The ground normal at sample (i, j), as a normal query exactly there answers it.
    Vec3 getVertexNormal(int i, int j) const;
    // The vertex normals of the 3 x 3 samples around (i, j), averaged.
    Vec3 getSmoothedVertexNormal(int i, int j) const;
    // With the blend on, normal queries blend the vertex normals of the cell's corners bilinearly instead of
    // answering the flat triangle's normal. Nothing in the server turns it on: every answer of the server's terrain
    // is the triangle's.
    void setBlendVertexNormals(bool blend) { m_blendVertexNormals = blend; }
    bool getBlendVertexNormals() const { return m_blendVertexNormals; }

protected:
    ~PatchTerrain() override;

private:
    // The triangle of the cell under a world position, as its four corner samples and the position inside.
    struct Cell {
        int ix, iz;
        float u, v;
        float h00, h10, h01, h11;
        bool even;
    };
    Cell cellAt(float x, float z) const;
    Cell cellOf(int ix, int iz, float u, float v) const;
    Vec3 triangleNormal(const Cell& c) const;
    Vec3 blendedNormal(float x, float z) const;
    // Uninstalls the terrain when it is the installed one and drops the derived values.
    void unload();

    RefPtr<ITerrainTemplate> m_template;
    TerrainWater m_water;
    uint32_t m_worldSize = 0;
    float m_inverseWorldSize = 0.0f;
    float m_heightScale = 0.0f;
    float m_cellSize = 0.0f;
    float m_inverseCellSize = 0.0f;
    float m_textureLodFactor = 0.0f;
    bool m_debugRLEenabled = false;
    bool m_blendVertexNormals = false;
    Vec3 m_shadowAmbient{10.0f, 10.0f, 10.0f};
    Vec3 m_shadowStaticObjectsCullBox{5.0f, 5.0f, 5.0f};
    float m_shadowBorderFadeTime = 0.5f;
    float m_shadowSamplingCullY = 15.0f;
    BoundingBox m_bounds;
    std::vector<uint8_t> m_materialMap;
    float m_materialCellSize = 0.0f;
    float m_inverseMaterialCellSize = 0.0f;
};

}  // namespace kesk::orn2::geom
