#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/IStream.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec4.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/ITreeMesh.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Mesh/Swayer.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_TreeMeshTemplate = 0x12F55800;
inline constexpr const char* c_treeMeshTemplateClassName = "kesk.orn2.geom.GeometryTemplate.TreeMesh";
inline constexpr const char* c_treeMeshFolder = "TreeMesh/";
inline constexpr const char* c_treeMeshExtension = ".tm";
constexpr uint32_t c_treeMeshVersion = 3;
constexpr uint32_t c_treeMeshWideElementBytes = 44;

// A record of the file's four lists: kept, never read on the server.
struct TreeMeshRecord {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    std::string name;
    RefPtr<IBase> resource;
};

using TreeMeshWideElement = std::array<uint8_t, c_treeMeshWideElementBytes>;

class TreeMesh;

// "GeometryTemplate.create TreeMesh <name>": a tree's file "TreeMesh/<file>.tm", read at the first tree made and
// dropped when the last one goes, with the one collision object every tree of the template shares, and the
// drawing and sway settings of the tree commands. Making a template draws two values of the global generator
// (its sway direction, then its second frequency).
class TreeMeshTemplate final : public ITreeMeshTemplate, public IScaleable, public world::IConsoleSaveable {
    VD_IMPLEMENT_REFCOUNT

public:
    TreeMeshTemplate();
    TreeMeshTemplate(const TreeMeshTemplate&) = delete;
    TreeMeshTemplate& operator=(const TreeMeshTemplate&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_TreeMeshTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    // Null when the file cannot be read; the next call tries again.
    IGeometry* createGeometry() override;

    void setFile(const std::string& file) override { m_file = file; }
    const std::string& getFile() override { return m_file; }
    void setAlphaTestDistance(float distance) override { m_alphaTestDistance = distance; }
    float getAlphaTestDistance() override { return m_alphaTestDistance; }
    void setBillboard(bool on) override { m_billboard = on; }
    bool getBillboard() override { return m_billboard; }
    void setBillboardResolution(const BillboardResolution& r) override { m_billboardResolution = r; }
    const BillboardResolution& getBillboardResolution() override { return m_billboardResolution; }
    void setBillboardDistance(float distance) override { m_billboardDistance = distance; }
    float getBillboardDistance() override { return m_billboardDistance; }
    void setColor(const Vec3& color) override { m_color = color; }
    const Vec3& getColor() override { return m_color; }
    void setLightColor(const Vec3& color) override { m_lightColor = color; }
    const Vec3& getLightColor() override { return m_lightColor; }
    void setShadowColor(const Vec3& color) override { m_shadowColor = color; }
    const Vec3& getShadowColor() override { return m_shadowColor; }
    void setSpecularColor(const Vec3& color) override { m_specularColor = color; }
    const Vec3& getSpecularColor() override { return m_specularColor; }
    void setSpecularPower(float power) override { m_specularPower = power; }
    float getSpecularPower() override { return m_specularPower; }
    void setGradiantFactor(float factor) override { m_gradiantFactor = factor; }
    float getGradiantFactor() override { return m_gradiantFactor; }
    void reload() override;
    void setSwayDirection(const Vec2& direction) override { m_sway.setDirection(direction); }
    const Vec2& getSwayDirection() override { return m_sway.getDirection(); }
    void setSwayWindFactor(float factor) override { m_sway.setWindFactor(factor); }
    float getSwayWindFactor() override { return m_sway.getWindFactor(); }
    void setSwayRangeDegrees(float degrees) override { m_sway.setRangeDegrees(degrees); }
    float getSwayRangeDegrees() override { return m_sway.getRangeDegrees(); }
    void setSwayPeriodSeconds(float period) override { m_sway.setPeriodSeconds(period); }
    float getSwayPeriodSeconds() override { return m_sway.getPeriodSeconds(); }
    void setSwayForceRangeDegrees(float degrees) override { m_sway.setForceRangeDegrees(degrees); }
    float getSwayForceRangeDegrees() override { return m_sway.getForceRangeDegrees(); }
    void setSwayForcePeriodSeconds(float period) override { m_sway.setForcePeriodSeconds(period); }
    float getSwayForcePeriodSeconds() override { return m_sway.getForcePeriodSeconds(); }
    void setSwayForceLengthSeconds(float length) override { m_sway.setForceLengthSeconds(length); }
    float getSwayForceLengthSeconds() override { return m_sway.getForceLengthSeconds(); }
    void setSwayEnable(bool on) override { m_swayEnable = on; }
    bool getSwayEnable() override { return m_swayEnable; }
    void setMergeable(bool on) override { m_mergeable = on; }
    bool getMergeable() override { return m_mergeable; }
    void setShadowAmbient(const Vec3& ambient) override { m_shadowAmbient = ambient; }
    const Vec3& getShadowAmbient() override { return m_shadowAmbient; }

    // Trees made later start from it (less their own random shrink).
    void setScale(const Vec3& scale) override { m_scale = scale; }
    Vec3 getScale() override { return m_scale; }

    // The one create line; no property is written.
    bool saveAsScript(io::IStream* stream) override;

    // Reads the file. False for a missing file, another version, a collision object that cannot be made or read,
    // and counts or lengths that do not fit in the bytes left; the fields read before the failure stay.
    bool load();
    // Empties the lists and the colliders; the collision meshes stay until a later read replaces them.
    void unload();
    // Writes the ".tm" form of what the template holds: its selected collider is written by its own stream save.
    bool save(io::IStream& stream);
    // The same into "<file>.tm" (no folder) through the file manager.
    bool saveFile();
    // For the tools that write tree files: the file's data as if it had been read, with one collision object.
    void assign(uint32_t viewCount, const BoundingBox& bounds, const BoundingBox& secondBounds,
                IVectorCollider* collider);

    // What the trees share.
    bool isLoaded() const { return m_loaded; }
    uint32_t getViewCount() const { return m_viewCount; }
    const BoundingBox& getBounds() const { return m_bounds; }
    const BoundingBox& getSecondBounds() const { return m_secondBounds; }
    const Vec3& getCentre() const { return m_centre; }
    const Vec3& getExtents() const { return m_extents; }
    float getRadius() const { return m_radius; }
    const std::array<std::vector<TreeMeshRecord>, 4>& getRecords() const { return m_records; }
    const std::vector<TreeMeshWideElement>& getWideElements() const { return m_wideElements; }
    const std::vector<uint16_t>& getShortElements() const { return m_shortElements; }
    const std::vector<RefPtr<IVectorCollider>>& getColliders() const { return m_colliders; }
    const std::vector<RefPtr<ICollisionMesh>>& getCollisionMeshes() const { return m_collisionMeshes; }
    uint32_t getCollisionLod() const { return m_collisionLod; }
    void setCollisionLod(uint32_t lod) { m_collisionLod = lod; }
    const SwayerTemplate& getSwayTemplate() const { return m_sway; }
    size_t getTreeCount() const { return m_instances.size(); }

    // Told by each tree as it comes and goes; the last one leaving unloads the file.
    void treeCreated(TreeMesh* tree) { m_instances.push_back(tree); }
    void treeDestroyed(TreeMesh* tree);

private:
    ~TreeMeshTemplate() override = default;
    void deriveFromBounds();

    std::vector<TreeMesh*> m_instances;
    std::array<std::vector<TreeMeshRecord>, 4> m_records;
    BoundingBox m_bounds;
    BoundingBox m_secondBounds;
    Vec3 m_centre;
    Vec3 m_extents;
    float m_radius = 0.0f;
    bool m_loaded = false;
    std::string m_name;
    std::string m_file;
    uint32_t m_viewCount = 1;
    float m_alphaTestDistance = 10000.0f;
    float m_billboardDistance = 10000.0f;
    bool m_billboard = false;
    BillboardResolution m_billboardResolution{128, 128, 8};
    Vec3 m_scale{1.0f, 1.0f, 1.0f};
    Vec3 m_color{1.0f, 1.0f, 1.0f};
    Vec3 m_lightColor{1.0f, 1.0f, 1.0f};
    Vec3 m_shadowColor{0.3f, 0.3f, 0.3f};
    Vec3 m_specularColor{0.2f, 0.2f, 0.0f};
    float m_specularPower = 10.0f;
    float m_gradiantFactor = 1.0f;
    bool m_mergeable = false;
    Vec3 m_shadowAmbient;
    SwayerTemplate m_sway;
    bool m_swayEnable = false;
    std::vector<TreeMeshWideElement> m_wideElements;
    std::vector<uint16_t> m_shortElements;
    RefPtr<IBase> m_resourceA;
    RefPtr<IBase> m_resourceB;
    uint32_t m_collisionLod = 0;
    std::vector<RefPtr<IVectorCollider>> m_colliders;
    std::vector<RefPtr<ICollisionMesh>> m_collisionMeshes;
};

// One tree: the template's boxes at its own scale (the template's less a random shrink of up to about 18 % per
// axis), its owner's transform with that scale in `world`, and the template's shared collision object placed by
// `world`. Colour and light colour are kept for drawing; its swayer is made (and draws three values of the global
// generator) but nothing drives it.
class TreeMesh final : public ITreeMesh,
                       public IScaleable,
                       public IVectorCollider,
                       public world::IConsoleSaveable,
                       public ICollisionMesh {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit TreeMesh(TreeMeshTemplate* t);
    TreeMesh(const TreeMesh&) = delete;
    TreeMesh& operator=(const TreeMesh&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return 2; }
    bool acceptsRenderPass(IRenderPass* pass) override { return pass == nullptr; }

    IGeometryTemplate* getTemplate() override { return m_template; }
    const BoundingBox& getBoundingBox() override { return m_bounds; }
    float getRadius() override { return m_radius; }
    // Keeps the pointer: the owner's matrix must outlive the tree.
    void setTransform(const Mat4* transform) override;
    void setTransformLocked(bool) override {}
    // The light colour from the colour, the ground's shadow value, the terrain's shadow ambient and the template's
    // own, each channel with a little C-library noise.
    void setShadowValue(float value, float time) override;

    // Each channel times 255, truncated, its low 8 bits kept.
    void setColor(const Vec3& color) override;
    // One vector shared by every tree, overwritten at each call.
    const Vec3& getColor() override;
    void applySwayForce(float) override {}
    void applySway(const Vec2&, float) override {}

    void setScale(const Vec3& scale) override;
    Vec3 getScale() override { return m_scale; }

    // The template's collision object placed by the tree's own transform and scale; the transform given is not used.
    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& point, const Vec3& movement,
                 Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override;

    // The template's one level, shared by every tree of it. Only template data selects a level, so one beyond the
    // list is an internal fault; the selection then stays.
    void setLod(uint32_t level) override;
    uint32_t getLod() override { return m_template->getCollisionLod(); }
    uint32_t getLodCount() override { return static_cast<uint32_t>(m_template->getCollisionMeshes().size()); }
    uint32_t getVertexCount() override;
    const CollisionVertex* getVertices() override;
    uint32_t getFaceCount() override;
    const CollisionFace* getFaces() override;

    // A scale line when the scale is not 1/1/1, a colour line when the colour is not white.
    bool saveAsScript(io::IStream* stream) override;

    // Which of the template's views a viewer at `viewer` sees (a drawing routine nothing on the server calls).
    uint32_t getViewIndex(const Vec3& viewer) const;

    const Mat4& getWorld() const { return m_world; }
    const Vec3& getBasePoint() const { return m_basePoint; }
    const Vec3& getScaledExtents() const { return m_scaledExtents; }
    const BoundingBox& getSecondBounds() const { return m_secondBounds; }
    const Vec3& getSecondCentre() const { return m_secondCentre; }
    float getSecondRadius() const { return m_secondRadius; }
    const Vec4& getSecondInverseExtents() const { return m_secondInverseExtents; }
    float getMaxScale() const { return m_maxScale; }
    const Vec2& getFacing() const { return m_facing; }
    // Blue, green, red, alpha.
    const std::array<uint8_t, 4>& getColour() const { return m_colour; }
    const std::array<uint8_t, 4>& getLightColour() const { return m_lightColour; }
    CollisionSwayer& getSwayer() { return m_swayer; }

private:
    ~TreeMesh() override;
    void deriveSecondBounds();
    void refreshWorld();
    ICollisionMesh* selectedMesh() const;

    TreeMeshTemplate* m_template;
    BoundingBox m_bounds;
    BoundingBox m_secondBounds;
    Vec3 m_secondCentre;
    float m_secondRadius = 0.0f;
    Vec4 m_secondInverseExtents{1.0f, 1.0f, 1.0f, 1.0f};
    float m_radius = 0.0f;
    Vec3 m_scale;
    float m_maxScale = 1.0f;
    std::array<uint8_t, 4> m_colour{255, 255, 255, 255};
    const Mat4* m_transform;
    Mat4 m_world = Mat4::identity();
    Vec3 m_basePoint;
    Vec3 m_scaledExtents;
    std::array<uint8_t, 4> m_lightColour{255, 255, 255, 255};
    CollisionSwayer m_swayer;
    Vec2 m_facing;
};

}  // namespace kesk::orn2::geom
