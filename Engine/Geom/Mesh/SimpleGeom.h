#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Geom/ISimpleGeom.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_SimpleGeom = 0x53EA10FE;
constexpr uint32_t CID_SimpleGeomTemplate = 0x6B6B8FFD;
inline constexpr const char* c_simpleGeomClassName = "kesk.orn2.geom.Geometry.SimpleGeom";
inline constexpr const char* c_simpleGeomTemplateClassName = "kesk.orn2.geom.GeometryTemplate.SimpleGeom";

class SimpleGeom;

// "GeometryTemplate.create SimpleGeom <name>": a sphere of scale 1/1/1, colour 1/1/1 and tesselation 40/40 until
// its commands change it. Only the tesselation and the shader reload reach the geometries already made.
class SimpleGeomTemplate final : public ISimpleGeomTemplate, public IScaleable, public world::IConsoleSaveable {
    VD_IMPLEMENT_REFCOUNT

public:
    SimpleGeomTemplate() = default;
    SimpleGeomTemplate(const SimpleGeomTemplate&) = delete;
    SimpleGeomTemplate& operator=(const SimpleGeomTemplate&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_SimpleGeomTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    // Never fails.
    IGeometry* createGeometry() override;

    void setType(SimpleGeomType type) override { m_type = type; }
    SimpleGeomType getType() override { return m_type; }
    void setShader(const std::string& shader) override { m_shader = shader; }
    const std::string& getShader() override { return m_shader; }
    void setColor(const Vec3& color) override { m_color = color; }
    const Vec3& getColor() override { return m_color; }
    void setTesselation(const Tesselation& tesselation) override;
    const Tesselation& getTesselation() override { return m_tesselation; }
    void reloadShader() override;

    void setScale(const Vec3& scale) override { m_scale = scale; }
    Vec3 getScale() override { return m_scale; }

    // Five lines: create, type, shader (also when empty), colour and scale; the tesselation is not written.
    bool saveAsScript(io::IStream* stream) override;

    // Told by each geometry as it goes.
    void geometryDestroyed(SimpleGeom* geometry);

private:
    ~SimpleGeomTemplate() override = default;

    std::vector<SimpleGeom*> m_instances;
    std::string m_name;
    SimpleGeomType m_type = SGT_Sphere;
    Vec3 m_scale{1.0f, 1.0f, 1.0f};
    Vec3 m_color{1.0f, 1.0f, 1.0f};
    std::string m_shader;
    Tesselation m_tesselation{40, 40};
};

// A primitive shape's geometry: its own copy of the template's values, a box of its scale about its origin and
// the transform it was given with the scale on its diagonal.
class SimpleGeom final : public ISimpleGeom, public IScaleable, public world::IConsoleSaveable {
    VD_IMPLEMENT_REFCOUNT

public:
    // Without a template (the class manager's factory) every value is zero and the type a sphere.
    SimpleGeom() = default;
    explicit SimpleGeom(SimpleGeomTemplate* t);
    SimpleGeom(const SimpleGeom&) = delete;
    SimpleGeom& operator=(const SimpleGeom&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return 2; }
    // Only the plain pass, which has no pass object.
    bool acceptsRenderPass(IRenderPass* pass) override { return pass == nullptr; }

    IGeometryTemplate* getTemplate() override { return m_template; }
    // One box shared by every simple geometry and overwritten at each call: -scale/2 to scale/2, its radii stale.
    const BoundingBox& getBoundingBox() override;
    float getRadius() override;
    // Copied; a scale other than 1/1/1 multiplies the three diagonal elements only.
    void setTransform(const Mat4* transform) override;
    void setTransformLocked(bool) override {}
    void setShadowValue(float, float) override {}

    void setType(SimpleGeomType type) override { m_type = type; }
    SimpleGeomType getType() override { return m_type; }
    void setShader(const std::string& shader) override { m_shader = shader; }
    const std::string& getShader() override { return m_shader; }
    void setColor(const Vec3& color) override { m_color = color; }
    const Vec3& getColor() override { return m_color; }
    void setTesselation(const Tesselation& tesselation) override { m_tesselation = tesselation; }
    const Tesselation& getTesselation() override { return m_tesselation; }
    void reloadShader() override {}

    // Stored only: the transform is not recomputed until the next setTransform.
    void setScale(const Vec3& scale) override { m_scale = scale; }
    Vec3 getScale() override { return m_scale; }

    // The lines of what differs from the template (everything without one): type, scale, colour, shader.
    bool saveAsScript(io::IStream* stream) override;

    const Mat4& getWorld() const { return m_world; }

private:
    ~SimpleGeom() override;

    SimpleGeomType m_type = SGT_Sphere;
    Vec3 m_scale;
    Vec3 m_color;
    std::string m_shader;
    SimpleGeomTemplate* m_template = nullptr;
    Mat4 m_world = Mat4::identity();
    Tesselation m_tesselation;
};

}  // namespace kesk::orn2::geom
