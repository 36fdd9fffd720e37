#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2 {
class RenderView;
}
namespace kesk::orn2::world {
class IObject;
}

namespace kesk::orn2::geom {

constexpr uint32_t IID_IRenderable = 0xADCBF4FC;
// What a render pass answers when asked its kind; a geometry that tests passes draws only in this kind.
constexpr uint32_t c_meshRenderPassKind = 0xEBBB18FA;

// A render pass as a renderable sees it.
class IRenderPass : public IBase {
public:
    virtual uint32_t getPassKind() = 0;

protected:
    ~IRenderPass() override = default;
};

// Something the renderer draws. The server draws nothing, so `render` is empty in every geometry; the two queries
// are answered for the drawer's ordering and nothing on the server relies on them.
class IRenderable : public IBase {
public:
    // The object is given when the geometry is drawn at once and omitted when it is drawn from a sorted list.
    virtual void render(RenderView* view, IBase* renderContext, world::IObject* object) = 0;
    // 0 is drawn at once, 2 farthest first, any other kind nearest first.
    virtual uint32_t getRenderKind() = 0;
    virtual bool acceptsRenderPass(IRenderPass* pass) = 0;

protected:
    ~IRenderable() override = default;
};

}  // namespace kesk::orn2::geom
