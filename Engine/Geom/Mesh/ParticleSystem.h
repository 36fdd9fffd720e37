#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/OverTimeDistribution.h"
#include "Engine/Core/RandomDistribution.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Core/Vec4.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IGeometryTemplate.h"
#include "Engine/Rend/BlendMode.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_ParticleSystemTemplate = 0x08855400;
inline constexpr const char* c_particleSystemTemplateClassName =
    "kesk.orn2.geom.GeometryTemplate.ParticleSystemTemplate";

// Particle systems and their particle records come from two pools of 1,024 elements a block, made by the base
// module's init and released by its shutdown; null outside that time.
constexpr uint32_t c_particleSystemsPerBlock = 1024;
extern IMemoryPool* particleSystemPool;
extern IMemoryPool* particleRecordPool;
void createParticleSystemPools();
void releaseParticleSystemPools();

class ParticleSystem;

// One live particle of a system. The server never emits one, so no record is ever taken from the pool; a system
// still gives back whatever its list holds when it goes.
struct ParticleRecord {
    ParticleRecord* next = nullptr;
    Vec3 position;
    Vec3 velocity;
    float value = 0.0f;
};

// Systems in order of construction, linked through the systems themselves, so keeping a list costs no allocation.
class ParticleSystemList {
public:
    struct Link {
        ParticleSystem* previous = nullptr;
        ParticleSystem* next = nullptr;
        bool listed = false;
    };

    explicit ParticleSystemList(Link ParticleSystem::* link) : m_link(link) {}
    ParticleSystemList(const ParticleSystemList&) = delete;
    ParticleSystemList& operator=(const ParticleSystemList&) = delete;

    void pushBack(ParticleSystem* system);
    // Nothing happens for a system that is not in the list.
    void remove(ParticleSystem* system);
    ParticleSystem* front() const { return m_first; }
    ParticleSystem* next(ParticleSystem* system) const;
    size_t size() const { return m_size; }

private:
    Link ParticleSystem::* m_link;
    ParticleSystem* m_first = nullptr;
    ParticleSystem* m_last = nullptr;
    size_t m_size = 0;
};

// The settings of a kind of billboard sprite particle. The sprite particle template owns one and its commands
// write the public fields directly; the server draws nothing, so beyond being stored, answered and written back
// the settings only reach the systems made from the template.
class ParticleSystemTemplate final : public IGeometryTemplate {
public:
    ParticleSystemTemplate() = default;
    ParticleSystemTemplate(const ParticleSystemTemplate&) = delete;
    ParticleSystemTemplate& operator=(const ParticleSystemTemplate&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_ParticleSystemTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    // A new system with one reference for the caller, listed among the template's; prepares the template first.
    // Null, with the fatal "mem err", only without the pool: a full pool chains a further block.
    IGeometry* createGeometry() override;

    // Once: the lifetime's upper end becomes its lower one and it loses its random sign. Always true.
    bool prepare();
    void unprepare() { m_prepared = false; }
    bool isPrepared() const { return m_prepared; }

    const std::string& getTexture() const { return m_texture; }
    void setTexture(const std::string& texture) { m_texture = texture; }
    uint32_t getNumAnimationFrames() const { return m_numAnimationFrames; }
    // A count other than 0 switches the animation on; a later 0 leaves it on.
    void setNumAnimationFrames(uint32_t count);
    bool isAnimated() const { return m_animated[0] && m_animated[1]; }
    rend::BlendMode getSrcBlendMode() const { return m_srcBlendMode; }
    rend::BlendMode getDestBlendMode() const { return m_destBlendMode; }
    // Both prepare the template first.
    void setSrcBlendMode(rend::BlendMode mode);
    void setDestBlendMode(rend::BlendMode mode);
    bool getUseUVRotation() const { return m_useUVRotation; }
    // Prepares first; a rotated sprite takes 4 corners, a plain one 1.
    void setUseUVRotation(bool on);
    uint32_t getCornerCount() const { return m_cornerCount; }

    // Switches that nothing on the server turns: while the template is registered its new systems also join the
    // second process-wide list; while it uses its frame block the frame layout points at it.
    void setRegistered(bool on) { m_registered = on; }
    bool isRegistered() const { return m_registered; }
    void setUsesFrameBlock(bool on);
    const float* getFrameLayout() const { return m_frameLayout; }
    uint32_t getFrameMode() const { return m_frameMode; }

    // The systems made from this template and still alive, in order of creation.
    const ParticleSystemList& instances() const { return m_instances; }

    // The properties the sprite commands copy in and out whole.
    bool m_hasCollisionPhysics = false;
    bool m_hasResponsePhysics = false;
    RandomDistribution m_timeToLive{CRD_NONE, 10.0f, 0.0f, false};
    RandomDistribution m_size{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_gravityModifier{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_drag{CRD_NONE, 0.0f, 0.0f, false};
    OverTimeDistribution m_sizeOverTime{1.0f};
    OverTimeDistribution m_gravityModifierOverTime{1.0f};
    OverTimeDistribution m_dragOverTime{1.0f};
    bool m_turnsInMovingDirection = false;
    RandomDistribution m_initRotation{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_initAnimationFrame{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_animationSpeed{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_XYSizeRatio{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution m_rotationSpeed{CRD_NONE, 1.0f, 0.0f, false};
    OverTimeDistribution m_XYSizeRatioOverTime{1.0f};
    OverTimeDistribution m_rotationSpeedOverTime{1.0f};
    OverTimeDistribution m_animationSpeedOverTime{1.0f};
    OverTimeVec4Distribution m_colorRGBAOverTime{255.0f, 255.0f, 255.0f, 255.0f};
    RandomDistribution m_alphaTestRef{CRD_NONE, 0.0f, 0.0f, false};
    OverTimeDistribution m_alphaTestRefOverTime{1.0f};
    bool m_hasStaticColor = false;

private:
    friend class ParticleSystem;
    ~ParticleSystemTemplate() override = default;

    uint32_t m_refCount = 1;
    ParticleSystemList m_instances{instanceLink()};
    std::string m_name;
    bool m_prepared = false;
    std::string m_texture;
    bool m_animated[2] = {false, false};
    uint32_t m_numAnimationFrames = 0;
    const float* m_frameLayout = nullptr;
    uint32_t m_frameMode = 2;
    rend::BlendMode m_srcBlendMode = rend::BMSourceAlpha;
    rend::BlendMode m_destBlendMode = rend::BMInvSourceAlpha;
    uint32_t m_cornerCount = 1;
    bool m_useUVRotation = false;
    bool m_registered = false;
    bool m_usesFrameBlock = false;
    // Drawing settings that nothing on the server sets or reads, kept at the values a new template has.
    float m_drawFactors[2] = {0.95f, 0.7f};
    uint32_t m_drawWords[3] = {0, 0, 0};
    bool m_drawFlags[2] = {false, false};
    Vec4 m_baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 m_secondColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_drawFactor = 0.25f;
    float m_frameBlock[5] = {1.0f, 64.0f, 0.0f, 0.0f, 1.0f};
    RandomDistribution m_drawDistribution{CRD_NONE, 0.0f, 0.0f, false};
    float m_drawTail[2] = {1.0f, 0.0f};

    static ParticleSystemList::Link ParticleSystem::* instanceLink();
};

// The geometry of one sprite particle effect: a transform, a box and a radius and the list of its live particles,
// which on the server stays empty. It holds a counted reference to its template, so a template given up by its
// owner lives on, settings and all, until its last system goes.
class ParticleSystem final : public IGeometry {
public:
    // Null, with the fatal "mem err", without a pool.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    explicit ParticleSystem(ParticleSystemTemplate* objectTemplate);
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return 3; }
    bool acceptsRenderPass(IRenderPass*) override { return false; }

    IGeometryTemplate* getTemplate() override { return m_template; }
    const BoundingBox& getBoundingBox() override { return m_bounds; }
    float getRadius() override { return m_radius; }
    // The system keeps a transform of its own.
    void setTransform(const Mat4*) override {}
    void setTransformLocked(bool) override {}
    void setShadowValue(float, float) override {}

    // The server emits no particle and moves none.
    void emitParticle(const Vec3&, const Vec3&, float) {}
    void update(float) {}
    uint32_t getNumParticles() const { return m_particleCount; }
    const Mat4& getTransform() const { return m_transform; }
    ParticleSystemTemplate* getParticleTemplate() const { return m_template; }

    // Every system of the process, and those whose template kept them in the second list; nothing on the server
    // reads either beyond their counts.
    static const ParticleSystemList& all() { return allList(); }
    static const ParticleSystemList& registered() { return registeredList(); }

private:
    friend class ParticleSystemTemplate;
    ~ParticleSystem() override;

    static ParticleSystemList& allList();
    static ParticleSystemList& registeredList();

    uint32_t m_refCount = 1;
    ParticleSystemTemplate* m_template;
    ParticleSystemList::Link m_instanceLink;
    ParticleSystemList::Link m_allLink;
    ParticleSystemList::Link m_registeredLink;
    BoundingBox m_bounds;
    uint32_t m_words[3] = {0, 0, 1};
    float m_radius = 0.0f;
    Mat4 m_transform = Mat4::identity();
    ParticleRecord* m_particles = nullptr;
    uint32_t m_particleCount = 0;
    // Render state of the drawing: zeros, then 1.0 and -1.0, then zeros.
    uint32_t m_renderWords[7] = {};
    float m_renderScale = 1.0f;
    float m_renderDepth = -1.0f;
    uint32_t m_renderTail[8] = {};
};

}  // namespace kesk::orn2::geom
