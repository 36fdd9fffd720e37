#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/RotationalBundle.h"

namespace kesk::orn2::world {

class ICameraSoldier;

// The view modes of a vehicle or soldier camera; asking for 0 means inside.
enum CameraViewMode : int32_t {
    CVMInside = 3,
    CVMChase = 12,
    CVMFrontChase = 13,
    CVMFlyBy = 14,
    CVMTrace = 16,
    CVMExternTrace = 17,
};

// The template of a view camera: a rotational bundle's settings, then the modes it allows, its ids and the inside
// view's offset. The "ObjectTemplate.*" commands of its own fields bind the public members.
class CameraTemplate : public RotationalBundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_CameraTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The rotational bundle's lines, then those of the fields away from their defaults.
    bool saveAsScript(io::IStream* out) override;

    // Whether the mode is one of the six and this template allows it.
    bool allows(int32_t mode) const;

    void setHasTarget(bool on) { m_hasTarget = on; }

    int32_t m_pcoId = -1;
    // Only kept and saved.
    bool m_hasTarget = false;
    int32_t m_cameraId = 0;
    bool m_CVMInside = true;
    bool m_CVMChase = true;
    bool m_CVMFlyBy = true;
    bool m_CVMTrace = false;
    bool m_CVMExternTrace = false;
    bool m_CVMFrontChase = true;
    bool m_toggleMouseLook = false;
    Vec3 m_outsideHudOffset;

protected:
    CameraTemplate() = default;
    ~CameraTemplate() override = default;
};

// The view camera a vehicle or a soldier carries as one of its parts. It turns with its player's input like any
// rotational bundle; on top of that it holds a view mode, a trace of recent points for the fly-by view and the
// external trace a game event can start, and computes the view a viewer of it sees.
class Camera : public RotationalBundle, public ICameraObject {
public:
    struct TracePoint {
        Vec3 position;
        float time;
    };

    // No trace is running.
    static constexpr float c_noTrace = -1.0f;
    // The mode no camera is in: the class-wide last mode before the first view.
    static constexpr int32_t c_noViewMode = 18;

    // Shared by every camera: the sum of every non-zero view step, the mode of the last view computed and whether a
    // vehicle's field of view stands in for a view's own.
    static inline float s_cameraClock = 0.0f;
    static inline int32_t s_lastViewMode = c_noViewMode;
    static inline bool s_vehicleFovActive = false;

    explicit Camera(CameraTemplate* objectTemplate);

    uint32_t addRef() override { return RotationalBundle::addRef(); }
    uint32_t release() override { return RotationalBundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // Nothing while the update flags hold 4; counts a running trace down, then turns as a rotational bundle.
    void update(float dt, uint32_t updateFlags) override;
    // A running trace takes no input but its end; a mouse-look camera whose look key is up springs back.
    void handleInput(const vd::PlayerInput& input) override;
    // A player entering (2, the argument its id) or leaving (3) the vehicle; then the parts get the message.
    void handleMessage(uint32_t message, uint32_t argument) override;

    bool updateCamera(float dt, Mat4& out) override;
    bool setViewMode(int32_t mode, int32_t unused, bool useHudOffset) override;
    int32_t getViewMode() override { return m_viewMode; }
    bool getUseHudOffset() override { return m_useHudOffset; }
    void setUseHudOffset(bool on) override { m_useHudOffset = on; }
    bool getCameraFlag() override { return m_cameraFlag; }
    void setCameraFlag(bool on) override { m_cameraFlag = on; }
    int32_t getCameraId() override;
    void restorePreviousViewMode() override { setViewMode(m_previousViewMode, 0, false); }
    void setTargetObjectId(int32_t id) override { m_targetObjectId = id; }
    int32_t getTargetObjectId() override { return m_targetObjectId; }
    void setCameraMatrix(const Mat4& matrix) override { m_cameraMatrix = matrix; }
    const Mat4* getCameraMatrix() override { return &m_cameraMatrix; }
    bool isToggleMouseLook() override;
    bool setSoldierAnimationState(int32_t state) override;
    void applyVehicleFov(RenderView& view) override;
    // The external view from `matrix` for at least `duration` seconds; the first of overlapping traces keeps the
    // matrix to return to.
    void startTrace(const Mat4& matrix, float duration) override;

    CameraTemplate* getCameraTemplate() const;
    // The id of the position the camera belongs to, found once up the parent chain; 0 without one.
    int32_t getPcoId();
    void endTrace();
    void resetCamera();
    void setTraceRecording(bool on);
    // Appended when the buffer is empty or `minInterval` has passed since the oldest point.
    void addTracePoint(float time, const Vec3& position, float minInterval);
    // The trace's point at `time`, dropping the points it has passed.
    Vec3 getTracePosition(float time);
    void computeTraceView(float time, Mat4& out);
    // The vehicle's own level of detail shows its inside (1) or its outside (0).
    void showInteriorLod() { setVehicleLod(1.0f); }
    void showExteriorLod() { setVehicleLod(0.0f); }

    float getTraceTimeLeft() const { return m_traceTimeLeft; }
    const Mat4& getSavedCameraMatrix() const { return m_savedCameraMatrix; }
    const Mat4& getViewOffset() const { return m_viewOffset; }
    bool isTraceRecording() const { return m_traceRecording; }
    const std::vector<TracePoint>& getTraceBuffer() const { return m_traceBuffer; }
    int32_t getPreviousViewMode() const { return m_previousViewMode; }
    const Vec3& getLookAtPoint() const { return m_lookAtPoint; }
    float getSavedFov() const { return m_savedFov; }

protected:
    ~Camera() override = default;

private:
    void setVehicleLod(float value);
    // The soldier the inside view looks out of, and whether it was found as the position's player object.
    ICameraSoldier* insideSoldier(bool& throughPosition);
    void insideView(float dt, const Mat4& t, Mat4& out);
    void chaseView(float dt, float sign, const Mat4& t, const Mat4& rootTransform, float d, const Vec3* velocity,
                   Mat4& out);
    void flyByView(const Mat4& rootTransform, float d, const Vec3* velocity, Mat4& out);
    void externTraceView(Mat4& out);
    void followView(Mat4& out);

    int32_t m_viewMode = CVMInside;
    float m_traceTimeLeft = c_noTrace;
    // The identity until a trace saves one: a trace ended before any started puts back no zero position.
    Mat4 m_savedCameraMatrix = Mat4::identity();
    float m_flyByFactor = 8.0f;
    // The last view minus the camera's own transform, element by element; its position row is the chase offset.
    Mat4 m_viewOffset;
    bool m_traceRecording = false;
    std::vector<TracePoint> m_traceBuffer;
    bool m_cameraFlag = false;
    int32_t m_pcoId = -1;
    Vec3 m_lookAtPoint;
    Vec3 m_lastEyePosition;
    Mat4 m_cameraMatrix = Mat4::identity();
    int32_t m_previousViewMode = CVMInside;
    int32_t m_targetObjectId = 0;
    float m_savedFov = 1.0f;
    bool m_useHudOffset = false;
};

static_assert(sizeof(Camera) <= c_objectPoolElementSize, "Camera does not fit objectPool");

}  // namespace kesk::orn2::world
