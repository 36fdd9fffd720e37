#pragma once

namespace kesk::orn2 {

// The view the renderer would draw; the dedicated server keeps one with its defaults and draws nothing.
class RenderView {
public:
    RenderView() = default;
    virtual ~RenderView() = default;
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;
};

extern RenderView* renderView;

}  // namespace kesk::orn2
