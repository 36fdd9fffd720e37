#pragma once
// A debug renderer that keeps what the AI draws, installed as the AI's renderer for its life, for tests of what
// bots show (their sight lines, their paths).
#include <cstdint>
#include <vector>

#include "AI/AIDebugRenderer.h"
#include "support/RestoreGlobal.h"

namespace testsupport {

class RecordingAIDebugRenderer final : public kesk::vd::ai::IAIDebugRenderer {
public:
    using Vec3 = kesk::orn2::Vec3;

    struct Line {
        Vec3 from;
        Vec3 to;
        uint32_t colour;
        float seconds;
    };
    struct Sphere {
        Vec3 centre;
        float radius;
        uint32_t colour;
        float seconds;
    };

    void drawLine(const Vec3& from, const Vec3& to, uint32_t colour, float seconds) override {
        lines.push_back({from, to, colour, seconds});
    }
    void drawSphere(const Vec3& centre, float radius, uint32_t colour, float seconds) override {
        spheres.push_back({centre, radius, colour, seconds});
    }
    void update() override { ++updates; }

    std::vector<Line> lines;
    std::vector<Sphere> spheres;
    int updates = 0;

private:
    vdtest::RestoreGlobal<kesk::vd::ai::IAIDebugRenderer*> m_keep{kesk::vd::ai::aiDebugRenderer, this};
};

}  // namespace testsupport
