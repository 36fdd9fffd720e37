#pragma once
#include <cstdint>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IStandardMesh.h"

namespace testsupport {

// The geometry contract with nothing behind it, over the geometry interface a fake stands for: a box and a radius
// the test sets, and the transform pointer and shadow value it was last given. A fake adds the reference count
// and queryInterface.
template <typename I = kesk::orn2::geom::IGeometry>
class GeometryFake : public I {
public:
    using Vec3 = kesk::orn2::Vec3;
    using Mat4 = kesk::orn2::Mat4;

    void render(kesk::orn2::RenderView*, kesk::orn2::IBase*, kesk::orn2::world::IObject*) override {}
    uint32_t getRenderKind() override { return renderKind; }
    bool acceptsRenderPass(kesk::orn2::geom::IRenderPass*) override { return true; }
    kesk::orn2::geom::IGeometryTemplate* getTemplate() override { return geometryTemplate; }
    const kesk::orn2::BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4* t) override { lastTransform = t; }
    void setTransformLocked(bool) override {}
    void setShadowValue(float value, float time) override {
        shadowValue = value;
        shadowTime = time;
        ++shadowValuesSet;
    }

    void setBox(const Vec3& low, const Vec3& high) {
        box.min = low;
        box.max = high;
        box.updateRadii();
    }

    kesk::orn2::geom::IGeometryTemplate* geometryTemplate = nullptr;
    kesk::orn2::BoundingBox box;
    float radius = 1.0f;
    uint32_t renderKind = 0;
    const Mat4* lastTransform = nullptr;
    float shadowValue = 0.0f;
    float shadowTime = 0.0f;
    int shadowValuesSet = 0;
};

// A standard mesh fake: the alpha it was last given.
class StandardMeshFake : public GeometryFake<kesk::orn2::geom::IStandardMesh> {
public:
    void reload() override {}
    void setAlpha(uint8_t value) override { alpha = value; }
    uint8_t getAlpha() override { return alpha; }
    void reloadLightmap() override {}

    uint8_t alpha = 255;
};

}  // namespace testsupport
