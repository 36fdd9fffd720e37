#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/ISkidMarkTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_SkidMarkTemplate = 0xB7F789FC;
// A material's column of the marks' texture, and how far above the ground a mark lies.
constexpr float c_skidMarkColumnWidth = 0.03125f;
constexpr float c_skidMarkLift = 0.03f;
// Below this squared move a pair that does not commit leaves the growing pair as it is.
constexpr float c_skidMarkMinMoveSq = 0.01f;

// One vertex of a strip; pairs of them, the left edge at even indexes and the right at odd ones.
struct SkidVertex {
    Vec3 position;                 // relative to the mark's origin, lifted above the ground
    uint32_t colour = 0xFFFFFFFF;  // A8R8G8B8
    float u = 0.0f;
    float v = 0.0f;
    Vec3 binormal;
    Vec3 tangent;
    Vec3 normal;
};

class SkidMark;

// A strip of the ring, and the mark that holds it now (only compared, never followed).
struct SkidStrip {
    std::vector<SkidVertex> vertices;
    const SkidMark* owner = nullptr;
};

// The look of the marks, per ground material 0 to 31, and the ring of strips that the marks take in turn, each
// reserved once so that a growing mark does not allocate. Nothing on this server creates one: the wheel-track
// effect that would is never set up, and the class is registered with no module.
class SkidMarkTemplate : public ISkidMarkTemplate {
    VD_IMPLEMENT_REFCOUNT

public:
    SkidMarkTemplate();
    SkidMarkTemplate(const SkidMarkTemplate&) = delete;
    SkidMarkTemplate& operator=(const SkidMarkTemplate&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_SkidMarkTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    // A new mark on the next strip of the ring, listed with the template while it lives.
    IGeometry* createGeometry() override;

    void setTexture(const std::string&) override {}
    void setBumpTexture(const std::string&) override {}
    void setPatchSize(float size) override { m_patchSizeSq = size * size; }
    float getPatchSize() const override;
    void setNumPatches(uint32_t count) override { m_patches = count; }
    uint32_t getNumPatches() const override { return m_patches; }
    void setShowBump(bool on) override { m_showBump = on; }
    bool getShowBump() const override { return m_showBump; }
    void setMaterialSkidMarkExtraWidth(int32_t material, float width) override;
    void setMaterialMaxAlpha(int32_t material, float alpha) override;
    void setExtraFactor(float factor) override { m_extraFactor = factor; }
    float getExtraFactor() const override { return m_extraFactor; }
    void setMaterialColor(int32_t material, const Vec3& color) override;
    const Vec3* getMaterialColor(int32_t material) const override;
    // The cursor stays where it was unless the ring no longer reaches it, when it starts again at 0. Every
    // strip is emptied, so no mark continues on one it held before.
    void setNumSkidMarks(uint32_t count) override;
    uint32_t getNumSkidMarks() const override { return m_ringSize; }

    // The strip at the cursor, emptied and handed to the mark; the cursor moves on round the ring. With an
    // empty ring there is none.
    SkidStrip* takeNextStrip(const SkidMark* owner, uint32_t& index);
    // The ring's strip at the index while the mark still holds it, else null.
    SkidStrip* stripHeldBy(const SkidMark* mark, uint32_t index);
    // A fresh strip reserved as the ring's are, for a mark made while the ring is empty.
    std::unique_ptr<SkidStrip> makeStrip() const;

    // The vertex pair's colour: alpha no more than the material's, each channel × 255 kept as a byte.
    uint32_t pairColour(uint32_t material, float alpha) const;
    // What a material outside the table reads: the values every material starts with.
    float extraWidth(uint32_t material) const { return material < c_skidMarkMaterials ? m_extraWidth[material] : 0.0f; }
    float patchSizeSq() const { return m_patchSizeSq; }
    void resetColumnWidth() { m_columnWidth = c_skidMarkColumnWidth; }

    const std::vector<SkidMark*>& getMarks() const { return m_marks; }
    const std::vector<SkidStrip>& getRing() const { return m_ring; }
    uint32_t getRingCursor() const { return m_ringCursor; }

    // Told by each mark as it goes.
    void markDestroyed(SkidMark* mark);

protected:
    ~SkidMarkTemplate() override;

private:
    std::vector<SkidMark*> m_marks;
    std::string m_name;
    // What a drawer would draw the marks with; nothing sets it here.
    IBase* m_drawingResource = nullptr;
    float m_patchSizeSq = c_skidMarkPatchSize * c_skidMarkPatchSize;
    uint32_t m_patches = c_skidMarkNumPatches;
    std::array<float, c_skidMarkMaterials> m_extraWidth{};
    std::array<float, c_skidMarkMaterials> m_maxAlpha{};
    std::array<Vec3, c_skidMarkMaterials> m_colour{};
    bool m_showBump = c_skidMarkShowBump;
    float m_extraFactor = 1.0f;
    float m_columnWidth = c_skidMarkColumnWidth;
    std::vector<SkidStrip> m_ring;
    uint32_t m_ringCursor = 0;
    uint32_t m_ringSize = 0;
};

// One mark: pairs of vertices at a wheel's two edges, committed a patch apart, with the pair in front growing
// until it is far enough to commit. Each pair takes the colour and texture column of the ground material under
// it; a change of material leaves a break pair in the old column. Only a drawer would read any of it.
class SkidMark final : public ISkidMark {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit SkidMark(SkidMarkTemplate* t);
    SkidMark(const SkidMark&) = delete;
    SkidMark& operator=(const SkidMark&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return 2; }
    // Only the plain pass, which has no pass object.
    bool acceptsRenderPass(IRenderPass* pass) override { return pass == nullptr; }

    IGeometryTemplate* getTemplate() override { return m_template; }
    const BoundingBox& getBoundingBox() override { return m_bounds; }
    float getRadius() override;
    // Copied.
    void setTransform(const Mat4* transform) override;
    void setTransformLocked(bool) override {}
    void setShadowValue(float, float) override {}

    // Does nothing once the strip is no longer this mark's.
    void startMark(const Vec3& origin, const Vec3& left, const Vec3& right, uint32_t material, float alpha) override;
    bool continueMark(const Vec3& origin, const Vec3& left, const Vec3& right, uint32_t material, float alpha) override;
    void setExtraFactor(float factor) override { m_extraFactor = factor; }
    float getExtraFactor() const override { return m_extraFactor; }

    // Its strip's vertices, or null once the strip was handed to a newer mark.
    const std::vector<SkidVertex>* getVertices();
    uint32_t getCommitted() const { return m_committed; }
    uint32_t getLastMaterial() const { return m_lastMaterial; }
    const Mat4& getTransform() const { return m_transform; }

    // The frame at P from the next vertex N along its edge and the vertex R across: tangent along the edge, the
    // normal g × f (left edge) or f × g (right edge), the same way on both edges, and the binormal f × normal,
    // each unit long.
    static void computeLeftFrame(SkidVertex& p, const SkidVertex& n, const SkidVertex& r);
    static void computeRightFrame(SkidVertex& q, const SkidVertex& n, const SkidVertex& r);

private:
    ~SkidMark() override;
    std::vector<SkidVertex>* strip();
    // Writes the pair at the committed position (appending when the strip is not that long) and grows the box.
    void writePair(std::vector<SkidVertex>& vertices, const SkidVertex& a, const SkidVertex& b);
    void setTextureColumn(SkidVertex& a, SkidVertex& b, uint32_t material) const;

    SkidMarkTemplate* m_template;
    uint32_t m_committed = 0;
    uint32_t m_stripIndex = 0;
    // The strip of a mark made while the ring was empty.
    std::unique_ptr<SkidStrip> m_ownStrip;
    BoundingBox m_bounds;
    Mat4 m_transform = Mat4::identity();
    uint32_t m_lastMaterial = 0;
    float m_extraFactor = 1.0f;
};

}  // namespace kesk::orn2::geom
