#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// What the AI draws to show its state. The dedicated server has no screen, so its renderer draws nothing.
class IAIDebugRenderer {
public:
    virtual ~IAIDebugRenderer() = default;
    virtual void drawLine(const orn2::Vec3& from, const orn2::Vec3& to, uint32_t colour, float seconds) = 0;
    virtual void drawSphere(const orn2::Vec3& centre, float radius, uint32_t colour, float seconds) = 0;
    // Once per AI frame.
    virtual void update() = 0;
};

// Set while the AI main object, which owns the renderer, exists.
inline IAIDebugRenderer* aiDebugRenderer = nullptr;

class AIDebugRenderer final : public IAIDebugRenderer {
public:
    AIDebugRenderer();
    ~AIDebugRenderer() override;
    AIDebugRenderer(const AIDebugRenderer&) = delete;
    AIDebugRenderer& operator=(const AIDebugRenderer&) = delete;

    void drawLine(const orn2::Vec3&, const orn2::Vec3&, uint32_t, float) override {}
    void drawSphere(const orn2::Vec3&, float, uint32_t, float) override {}
    void update() override {}
};

}  // namespace kesk::vd::ai
