#pragma once
#include "Engine/Core/Mat4.h"

namespace kesk::orn2 {

// The view the renderer would draw; the dedicated server keeps one with its defaults and draws nothing.
class RenderView {
public:
    static constexpr float c_defaultFov = 1.0471976f;
    static constexpr float c_defaultNearPlane = 0.1f;
    static constexpr float c_defaultViewDistance = 1000.0f;
    static constexpr float c_defaultAspect = 0.75f;

    RenderView() = default;
    virtual ~RenderView() = default;
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    float getFov() const { return m_fov; }
    // The first field of view set is kept as the view's default.
    void setFov(float radians) {
        if (!m_fovSet) m_defaultFov = radians;
        m_fovSet = true;
        m_fov = radians;
    }
    float getDefaultFov() const { return m_defaultFov; }
    float getNearPlane() const { return m_nearPlane; }
    void setNearPlane(float distance) { m_nearPlane = distance; }
    float getViewDistance() const { return m_viewDistance; }
    void setViewDistance(float distance) { m_viewDistance = distance; }
    float getAspect() const { return m_aspect; }
    void setAspect(float aspect) { m_aspect = aspect; }
    const Mat4& getTransform() const { return m_transform; }
    void setTransform(const Mat4& transform) { m_transform = transform; }
    // A perspective of the field of view (across x) and the aspect (height over width), depth 0 at the near
    // distance and 1 at the far one, for row vectors.
    Mat4 getProjectionMatrix() const;
    // Raised while a vehicle's field of view stands in for the view's own; the server only keeps it.
    bool isVehicleFovActive() const { return m_vehicleFovActive; }
    void setVehicleFovActive(bool on) { m_vehicleFovActive = on; }
    // Scales distances to the viewer for choosing levels of detail (a zoomed view sees far things as near); the
    // server's view never zooms.
    float getLodDistanceFactor() const { return m_lodDistanceFactor; }
    void setLodDistanceFactor(float factor) { m_lodDistanceFactor = factor; }

private:
    float m_fov = c_defaultFov;
    float m_defaultFov = c_defaultFov;
    bool m_fovSet = false;
    float m_nearPlane = c_defaultNearPlane;
    float m_viewDistance = c_defaultViewDistance;
    float m_aspect = c_defaultAspect;
    Mat4 m_transform = Mat4::identity();
    bool m_vehicleFovActive = false;
    float m_lodDistanceFactor = 1.0f;
};

// The view the world's queries measure against; null while no one has set one.
extern RenderView* renderView;

}  // namespace kesk::orn2
