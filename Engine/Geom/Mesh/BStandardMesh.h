#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/ILightSampleable2.h"
#include "Engine/Geom/IPortalCollider.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/Geom/IStandardMeshRenderer.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/IViewModifier.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::geom {

// The transform a mesh has until its owner hands its own: one identity shared by every mesh.
const Mat4& meshIdentity();

// The light map file of a mesh placed at `transform`: "<level path>ObjectLightmaps/<name>_<x>-<y>-<z>.tga" with
// the position truncated toward zero.
std::string meshLightmapName(const std::string& levelPath, const std::string& templateName, const Mat4& transform);
// The light sampler of a mesh of the template placed at `transform`, over "StandardMesh/<file>.samples", its light
// map named for the running game's level; null when the file is missing or does not hold its grid.
ILightSampling2* createMeshLightSampling(const std::string& file, const std::string& templateName,
                                         const Mat4& transform);

// The geometry of one world object made from a mesh template: the owner's transform and scale, its scaled box,
// and the collision queries of the server, which it forwards to the collision level its template selects (shared
// by every mesh of the template) and to the template's portal mesh. What it holds for drawing (alpha, shadow
// value, field of view) is kept and answered; nothing draws it, and nothing on the server asks it for a light
// sampler.
template <typename I, typename Template>
class BStandardMesh : public I,
                      public IScaleable,
                      public IVectorCollider,
                      public ICollisionMesh,
                      public IPortalMesh,
                      public IPortalCollider,
                      public IViewModifier,
                      public ILightSampleable2,
                      public world::IConsoleSaveable {
public:
    // Takes a reference to the template, starts with its unscaled box and its scale, and joins the renderer's
    // list, which must exist.
    explicit BStandardMesh(Template* t) : m_template(t), m_bounds(t->getBounds()), m_scale(t->getScale()) {
        m_usage = &t->meshUsage();
        addMemoryUsage(*m_usage, static_cast<int32_t>(sizeof(*this)));
        if (m_bounds.stale) m_bounds.updateRadii();
        m_radius = m_bounds.radius;
        t->addRef();
        setScale(t->getScale());
        standardMeshRenderer->addMesh(this);
    }
    BStandardMesh(const BStandardMesh&) = delete;
    BStandardMesh& operator=(const BStandardMesh&) = delete;

    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return m_template->getRenderKind(); }
    bool acceptsRenderPass(IRenderPass* pass) override {
        return !pass || pass->getPassKind() == c_meshRenderPassKind;
    }

    IGeometryTemplate* getTemplate() override { return m_template; }
    const BoundingBox& getBoundingBox() override { return m_bounds; }
    float getRadius() override { return m_radius; }
    void setTransform(const Mat4* transform) override {
        if (m_transformLocked) return;
        m_transform = transform ? transform : &meshIdentity();
        if (m_isScaled) updateScaledTransform();
    }
    void setTransformLocked(bool locked) override { m_transformLocked = locked; }
    void setShadowValue(float value, float time) override {
        const float fade = terrain ? terrain->getShadowBorderFadeTime() : 0.0f;
        const float t = time < fade ? time : fade;
        // Taken whole when asked so, and when there is no fade to ease it over.
        const float f = t == -1.0f || fade <= 0.0f ? 1.0f : t / fade;
        m_shadowValue = (1.0f - f) * m_shadowValue + f * value;
    }

    void reload() override { m_template->reload(); }
    void setAlpha(uint8_t alpha) override { m_alpha = alpha; }
    uint8_t getAlpha() override { return m_alpha; }
    void reloadLightmap() override {}

    // The box grows by the ratio of the new scale to the old.
    void setScale(const Vec3& s) override {
        const Vec3 ratio(s.x / m_scale.x, s.y / m_scale.y, s.z / m_scale.z);
        m_bounds.min = Vec3(m_bounds.min.x * ratio.x, m_bounds.min.y * ratio.y, m_bounds.min.z * ratio.z);
        m_bounds.max = Vec3(m_bounds.max.x * ratio.x, m_bounds.max.y * ratio.y, m_bounds.max.z * ratio.z);
        m_bounds.stale = true;
        m_bounds.updateRadii();
        m_radius = m_bounds.radius;
        m_scale = s;
        m_maxScale = s.x;
        if (s.y > m_maxScale) m_maxScale = s.y;
        if (s.z > m_maxScale) m_maxScale = s.z;
        m_isScaled = !(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f);
        if (m_isScaled) updateScaledTransform();
    }
    Vec3 getScale() override { return m_scale; }

    // The selected collision level answers, with the mesh's scale handed to it around the call. The transform
    // given is passed on as it is.
    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& point, const Vec3& movement,
                 Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override {
        IVectorCollider* collider = selected(m_template->getColliders());
        if (!collider) return false;
        if (!m_isScaled)
            return collider->collide(ignoreFacing, transform, point, movement, outNormal, outContact, outApproach,
                                     outDepth, outTravelDepth, ioMaterial);
        return collideScaled(*collider, m_scale, ignoreFacing, transform, point, movement, outNormal, outContact,
                             outApproach, outDepth, outTravelDepth, ioMaterial);
    }

    // Only template data selects a level, so one beyond the list is an internal fault; the selection then stays.
    void setLod(uint32_t level) override {
        const uint32_t count = getLodCount();
        if (level >= count) {
            VD_LOG_FATAL << "Cannot set lod " << level << " that exceeds the total number of lods " << count;
            return;
        }
        m_template->setCollisionLod(level);
    }
    uint32_t getLod() override { return m_template->getCollisionLod(); }
    uint32_t getLodCount() override { return static_cast<uint32_t>(m_template->getCollisionMeshes().size()); }
    uint32_t getVertexCount() override {
        ICollisionMesh* mesh = selected(m_template->getCollisionMeshes());
        return mesh ? mesh->getVertexCount() : 0;
    }
    const CollisionVertex* getVertices() override {
        ICollisionMesh* mesh = selected(m_template->getCollisionMeshes());
        return mesh ? mesh->getVertices() : nullptr;
    }
    uint32_t getFaceCount() override {
        ICollisionMesh* mesh = selected(m_template->getCollisionMeshes());
        return mesh ? mesh->getFaceCount() : 0;
    }
    const CollisionFace* getFaces() override {
        ICollisionMesh* mesh = selected(m_template->getCollisionMeshes());
        return mesh ? mesh->getFaces() : nullptr;
    }

    uint32_t getPortalCount() override {
        IPortalMesh* portals = m_template->getPortalMesh();
        return portals ? portals->getPortalCount() : 0;
    }
    uint32_t getPortalVertexCount(uint32_t portal) override {
        IPortalMesh* portals = m_template->getPortalMesh();
        return portals ? portals->getPortalVertexCount(portal) : 0;
    }
    std::vector<Vec3>& getPortalVertices(uint32_t portal, std::vector<Vec3>& out) override {
        IPortalMesh* portals = m_template->getPortalMesh();
        return portals ? portals->getPortalVertices(portal, out) : out;
    }
    const Vec3* getPortalVertex(uint32_t portal, uint32_t vertex) override {
        IPortalMesh* portals = m_template->getPortalMesh();
        return portals ? portals->getPortalVertex(portal, vertex) : nullptr;
    }
    bool collide(uint32_t& portal, Vec3& normal, Vec3& point, float& depth, const Mat4& transform, const Vec3& a,
                 const Vec3& b, bool forward) override {
        IPortalCollider* portals = m_template->getPortalCollider();
        return portals && portals->collide(portal, normal, point, depth, transform, a, b, forward);
    }

    // How the view is drawn only matters to drawing.
    void setViewModifier(uint32_t) override {}
    // A field of view of its own: the render view's projection for it is kept, the view's own left as it was.
    void setFov(float fov) override {
        m_fov = fov;
        if (fov == c_noFov || !renderView) return;
        const float previous = renderView->getFov();
        renderView->setFov(fov);
        m_fovProjection = renderView->getProjectionMatrix();
        renderView->setFov(previous);
    }
    float getFov() override { return m_fov; }

    bool hasLightSamples() override { return m_template->hasLightSamples(); }
    ILightSampling2* createLightSampling() override {
        return createMeshLightSampling(m_template->getFile(), m_template->getName(), *m_transform);
    }
    bool releaseLightSampling(ILightSampling2* sampler) override {
        if (sampler) sampler->release();
        return true;
    }

    // Only a scale other than 1/1/1 is written.
    bool saveAsScript(io::IStream* stream) override {
        if (m_scale.x == 1.0f && m_scale.y == 1.0f && m_scale.z == 1.0f) return true;
        std::string line = "Object.geometry.scale ";
        ConsoleValueIo<Vec3>::write(line, m_scale);
        line += '\n';
        const auto length = static_cast<uint32_t>(line.size());
        return stream && stream->write(line.data(), length) == length;
    }

    const Mat4& getTransform() const { return *m_transform; }
    const Mat4& getScaledTransform() const { return m_scaledTransform; }
    const Mat4& getFovProjection() const { return m_fovProjection; }
    float getShadowValue() const { return m_shadowValue; }
    float getMaxScale() const { return m_maxScale; }
    bool isScaled() const { return m_isScaled; }
    bool isTransformLocked() const { return m_transformLocked; }
    std::string getLightmapName(const std::string& levelPath) const {
        return meshLightmapName(levelPath, m_template->getName(), *m_transform);
    }

protected:
    ~BStandardMesh() override {
        removeMemoryUsage(*m_usage, static_cast<int32_t>(sizeof(*this)));
        standardMeshRenderer->removeMesh(this);
        m_template->meshDestroyed(this);
        m_template->release();
    }

private:
    template <typename T>
    T* selected(const std::vector<RefPtr<T>>& list) const {
        const uint32_t lod = m_template->getCollisionLod();
        return lod < list.size() ? list[lod].get() : nullptr;
    }

    // The scale first, then the rotation, then the position.
    void updateScaledTransform() {
        const Mat4& t = *m_transform;
        const float s[3] = {m_scale.x, m_scale.y, m_scale.z};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) m_scaledTransform.m[row][column] = s[row] * t.m[row][column];
            m_scaledTransform.m[row][3] = 0.0f;
        }
        m_scaledTransform.setRow(3, t.row(3));
        m_scaledTransform.m[3][3] = 1.0f;
    }

    Template* m_template;
    BoundingBox m_bounds;
    float m_radius = 0.0f;
    Vec3 m_scale;
    uint8_t m_alpha = 255;
    float m_maxScale = 1.0f;
    bool m_transformLocked = false;
    const Mat4* m_transform = &meshIdentity();
    bool m_isScaled = false;
    Mat4 m_scaledTransform = Mat4::identity();
    float m_fov = c_noFov;
    Mat4 m_fovProjection;
    float m_shadowValue = 255.0f;
    MemoryUsageRecord* m_usage = nullptr;
};

}  // namespace kesk::orn2::geom
