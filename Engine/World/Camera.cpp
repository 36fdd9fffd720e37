/*
 * Computes a camera's view matrix for the current view mode, and changes that mode as players
 * enter or leave and as timed traces start and end. setViewMode decides whether a mode is allowed
 * and prepares its state; updateCamera then picks the view method that fits the mode. Those
 * methods build on what the last step left behind: the view offset, the look-at point and the
 * buffer of trace points. A timed trace saves the camera matrix when it starts, blocks steering
 * while it runs and puts the matrix back at its end.
 */
#include "Engine/World/Camera.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/BObject.h"
#include "Engine/World/ICameraSoldier.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

// The messages a player's change of vehicle sends: entered (argument: the player's id) and left.
constexpr uint32_t c_playerEnteredMessage = 2;
constexpr uint32_t c_playerLeftMessage = 3;
// Update flags with this bit leave cameras alone.
constexpr uint32_t c_skipCameraUpdate = 4;
// The trace views look this far ahead of the point they start from.
constexpr float c_lookAhead = 20.0f;

const Vec3 c_worldUp(0.0f, 1.0f, 0.0f);

// Adds element by element, which is no matrix product: the view offset is stored as a plain
// difference, and this undoes it.
Mat4 elementSum(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j] + b.m[i][j];
    return r;
}

Mat4 elementDifference(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j] - b.m[i][j];
    return r;
}

// The offset a camera starts with: the identity's axes and no position at all.
Mat4 startingViewOffset() {
    Mat4 m = Mat4::identity();
    // A transform has 1 in this corner, so a 0 here keeps the sum of offset and transform at 1.
    m.m[3][3] = 0.0f;
    return m;
}

bool pressed(const vd::PlayerInput& input, uint32_t id) { return input.isInputSet(id) && input.m_values[id] > 0.5f; }

bool isHuman(IPlayer* player) { return player && !player->isAi(); }

// The point raised to `floor` when it lies below it.
void raiseTo(Vec3& p, float floor) {
    if (p.y < floor) p.y = floor;
}

// The object a trace view turns to; an id that names no object with collision means none.
IObject* targetObject(int32_t id) {
    return objectManager && id >= 0 ? objectManager->getCollidingObjectById(static_cast<ObjectId>(id)) : nullptr;
}

IPhysicsNode* physicsNodeOf(IObject* object) {
    return object && object->m_physicsNode ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

}  // namespace

// ---- the template

IBase* CameraTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new CameraTemplate(), interfaceId);
}

IObjectTemplate* CameraTemplate::queryClass(uint32_t classId) {
    if (classId == CID_CameraTemplate) return this;
    return RotationalBundleTemplate::queryClass(classId);
}

IObject* CameraTemplate::createObject() { return new Camera(this); }

bool CameraTemplate::allows(int32_t mode) const {
    switch (mode) {
        case CVMInside: return m_CVMInside;
        case CVMChase: return m_CVMChase;
        case CVMFrontChase: return m_CVMFrontChase;
        case CVMFlyBy: return m_CVMFlyBy;
        case CVMTrace: return m_CVMTrace;
        case CVMExternTrace: return m_CVMExternTrace;
        default: return false;
    }
}

bool CameraTemplate::saveAsScript(io::IStream* out) {
    if (!RotationalBundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    if (m_hasTarget) text << "ObjectTemplate.setHasTarget 1\n";
    if (m_toggleMouseLook) text << "ObjectTemplate.toggleMouseLook 1\n";
    if (m_cameraId != 0) text << "ObjectTemplate.CameraId " << m_cameraId << '\n';
    // The first three views are written only when off and the next three only when on, so a
    // missing line stands for on in the one group and off in the other.
    if (!m_CVMInside) text << "ObjectTemplate.CVMInside 0\n";
    if (!m_CVMChase) text << "ObjectTemplate.CVMChase 0\n";
    if (!m_CVMFrontChase) text << "ObjectTemplate.CVMFrontChase 0\n";
    if (m_CVMFlyBy) text << "ObjectTemplate.CVMFlyBy 1\n";
    if (m_CVMTrace) text << "ObjectTemplate.CVMTrace 1\n";
    if (m_CVMExternTrace) text << "ObjectTemplate.CVMExternTrace 1\n";
    if (beyondZero(m_outsideHudOffset)) {
        text << "ObjectTemplate.OutsideHudOffset ";
        writeVec3(text, m_outsideHudOffset);
        text << '\n';
    }
    return writeScript(out, text.str());
}

// ---- the camera

Camera::Camera(CameraTemplate* objectTemplate) : RotationalBundle(objectTemplate), m_viewOffset(startingViewOffset()) {
    if (objectTemplate) m_pcoId = objectTemplate->m_pcoId;
    setViewMode(CVMInside, 0, false);
}

CameraTemplate* Camera::getCameraTemplate() const {
    // The constructor takes nothing else, so the rotational template is a camera template.
    return static_cast<CameraTemplate*>(getRotationalTemplate());
}

IBase* Camera::queryInterface(uint32_t iid) {
    if (iid == IID_ICameraObject) return interfaceOf<ICameraObject>(this);
    return RotationalBundle::queryInterface(iid);
}

int32_t Camera::getCameraId() {
    const CameraTemplate* t = getCameraTemplate();
    return t ? t->m_cameraId : 0;
}

bool Camera::isToggleMouseLook() {
    const CameraTemplate* t = getCameraTemplate();
    return t && t->m_toggleMouseLook;
}

int32_t Camera::getPcoId() {
    // -1 means not looked up yet. The result is kept, even the 0 for a camera below no control
    // object, so later calls do not search again.
    if (m_pcoId != -1) return m_pcoId;
    IPlayerControlObject* position = findControlObjectAbove(this);
    m_pcoId = position ? position->getPcoId() : 0;
    return m_pcoId;
}

// A mode of 0 asks for the inside view. The template is asked before anything changes, and the
// mode fields are written only once the switch has gone through. Asking again for the current mode
// succeeds too, but makes the previous mode equal to the current one.
bool Camera::setViewMode(int32_t mode, int32_t, bool useHudOffset) {
    if (mode == 0) mode = CVMInside;
    const CameraTemplate* t = getCameraTemplate();
    if (!t || !t->allows(mode)) return false;
    switch (mode) {
        case CVMInside:
            showInteriorLod();
            m_useHudOffset = useHudOffset;
            break;
        case CVMTrace: {
            showExteriorLod();
            const Vec3 ahead = m_parent ? m_parent->getTransform().row(2) : getTransform().row(2);
            // With the eye at (5, 2, 5) and (0, 0, 1) as the direction ahead, the look-at point
            // starts at (5, 2, 25). followView carries the view on from this point and the last
            // eye position.
            m_lookAtPoint = add(getPosition(), scale(ahead, c_lookAhead));
            m_lastEyePosition = getPosition();
            break;
        }
        case CVMExternTrace: {
            showExteriorLod();
            const Vec3 from = m_cameraMatrix.row(3);
            // A trace without a place to look from is no view.
            if (from == Vec3()) return false;
            m_lookAtPoint = add(from, scale(m_cameraMatrix.row(2), c_lookAhead));
            break;
        }
        default: showExteriorLod(); break;
    }
    const int32_t old = m_viewMode;
    m_previousViewMode = old;
    m_viewMode = mode;
    if (mode != old) {
        IPlayerControlObject* position = findControlObjectAbove(this);
        if (ICameraSoldier* seated = position ? cameraSoldierOf(position->getPlayerObject()) : nullptr)
            seated->setFirstPerson(mode == CVMInside);
        if (ICameraSoldier* carrier = cameraSoldierOf(m_parent)) carrier->setFirstPerson(mode == CVMInside);
    }
    return true;
}

void Camera::setVehicleLod(float value) {
    IObject* positionObject = nullptr;
    IPlayerControlObject* position = findControlObjectAbove(this, &positionObject);
    if (!position) return;
    // A bot's view is never drawn: its vehicle keeps the level it has.
    IPlayer* player = position->getPlayer();
    // A position with no player at all passes this check, so an empty vehicle's level can still be
    // set.
    if (player && !isHuman(player)) return;
    IObject* found = findDescendantByClassId(positionObject->getFirstChild(), CID_LodObjectTemplate,
                                             CID_PlayerControlObjectTemplate);
    while (found) {
        auto* lod = queryAs<ILodObject>(found, IID_ILodObject);
        ILodSelector* selector = lod ? lod->getLodSelector() : nullptr;
        if (selector && selector->getClassId() == static_cast<int32_t>(CID_DistCompareLodSelector)) {
            selector->setCompareValue(value);
            return;
        }
        found = findDescendantByClassId(found->getFirstChild(), CID_LodObjectTemplate,
                                        CID_PlayerControlObjectTemplate);
    }
}

void Camera::startTrace(const Mat4& matrix, float duration) {
    // A trace started during another must not save the first one's matrix, or endTrace would
    // restore that instead of the one from before both.
    if (m_traceTimeLeft == c_noTrace) m_savedCameraMatrix = m_cameraMatrix;
    // Set before the switch, because the extern trace mode takes its starting point and direction
    // from this matrix.
    m_cameraMatrix = matrix;
    setViewMode(CVMExternTrace, 0, false);
    // A new trace can lengthen a running one but not cut it short: with 3 left, a duration of 5
    // gives 5 and a duration of 1 keeps 3.
    m_traceTimeLeft = std::max(m_traceTimeLeft, duration);
}

void Camera::endTrace() {
    m_cameraMatrix = m_savedCameraMatrix;
    setViewMode(CVMInside, 0, false);
    m_traceTimeLeft = c_noTrace;
}

void Camera::resetCamera() {
    if (m_traceTimeLeft != c_noTrace) endTrace();
    m_traceBuffer.clear();
    // Set first, so the switch below tells no soldier of a change.
    m_viewMode = CVMInside;
    setViewMode(CVMInside, 0, false);
    m_previousViewMode = CVMInside;
    m_viewOffset = startingViewOffset();
    m_cameraMatrix = Mat4::identity();
    // Has to come after setViewMode, which shows the interior level for the inside view.
    showExteriorLod();
}

void Camera::setTraceRecording(bool on) {
    m_traceRecording = on;
    if (on) m_traceBuffer.clear();
}

void Camera::update(float dt, uint32_t updateFlags) {
    if (updateFlags & c_skipCameraUpdate) return;
    if (m_traceTimeLeft != c_noTrace) {
        m_traceTimeLeft -= dt;
        if (m_traceTimeLeft <= 0.0f) endTrace();
    }
    RotationalBundle::update(dt, updateFlags);
}

void Camera::handleInput(const vd::PlayerInput& input) {
    if (m_traceTimeLeft != c_noTrace) {
        if (pressed(input, io::c_PIUse) || pressed(input, io::c_PIAction)) endTrace();
        // No input reaches the base class during a trace, not even the press that ends it.
        return;
    }
    if (!isToggleMouseLook() || pressed(input, io::c_PIMouseLook)) {
        RotationalBundle::handleInput(input);
        return;
    }
    // The look key is up: the view springs back towards the centre.
    m_input = Vec3();
    m_rotationSpeed = Vec3();
    const Vec3 before = m_rotation;
    // The step is per call and not scaled by time: a turn of 40 goes to 30, then 22.5, then
    // 16.875.
    m_rotation = scale(m_rotation, 0.75f);
    if (!(m_rotation == before)) applyRotation();
}

void Camera::handleMessage(uint32_t message, uint32_t argument) {
    if (message == c_playerEnteredMessage) {
        IPlayer* player = playerManager ? playerManager->getPlayer(static_cast<int32_t>(argument)) : nullptr;
        // A bot's entry starts no recording, and without it updateCamera uses followView for the
        // chase and fly-by modes.
        if (isHuman(player)) setTraceRecording(true);
        endTrace();
    } else if (message == c_playerLeftMessage) {
        setTraceRecording(false);
        resetCamera();
    }
    RotationalBundle::handleMessage(message, argument);
}

bool Camera::setSoldierAnimationState(int32_t state) {
    IPlayerControlObject* position = findControlObjectAbove(this);
    ICameraSoldier* seated = position ? cameraSoldierOf(position->getPlayerObject()) : nullptr;
    return seated && seated->setPoseChannelState(state);
}

// Swaps the view to the vehicle's field of view and back again. With the view at 1.0 and the
// vehicle at 0.5, the first call saves 1.0 and sets 0.5, and later calls leave at the equality
// check below. When the vehicle answers 0 or the position is gone, 1.0 is put back.
void Camera::applyVehicleFov(RenderView& view) {
    IPlayerControlObject* position = findControlObjectAbove(this);
    const float vehicleFov = position ? position->getVehicleFov() : 0.0f;
    if (position && (!s_vehicleFovActive || view.getFov() != 0.0f)) {
        if (vehicleFov != 0.0f && vehicleFov != view.getFov()) {
            m_savedFov = view.getFov();
            view.setFov(vehicleFov);
            view.setVehicleFovActive(true);
            s_vehicleFovActive = true;
        }
    }
    if (!s_vehicleFovActive) return;
    if (position && vehicleFov == view.getFov()) return;
    if (view.getFov() != m_savedFov) {
        view.setFov(m_savedFov);
        view.setVehicleFovActive(false);
        s_vehicleFovActive = false;
    }
}

// ---- the trace

void Camera::addTracePoint(float time, const Vec3& position, float minInterval) {
    // The interval counts from the oldest point kept, not the newest. With that one at 10 and an
    // interval of 6, time 15 adds nothing and 16 does.
    if (m_traceBuffer.empty() || !(minInterval + m_traceBuffer.front().time > time))
        m_traceBuffer.push_back({position, time});
}

// Interpolates between points and drops those already passed, so times should not go backwards
// from call to call. With points at 0, 2 and 4 and a time of 3, the point at 0 is dropped and the
// result lies halfway between the other two. Once only the last point is left, its position
// stands.
Vec3 Camera::getTracePosition(float time) {
    if (m_traceBuffer.empty()) {
        VD_LOG_FATAL << "trace buffer size 0.";
        return Vec3();
    }
    size_t passed = 0;
    while (passed + 1 < m_traceBuffer.size() && m_traceBuffer[passed + 1].time < time) ++passed;
    m_traceBuffer.erase(m_traceBuffer.begin(), m_traceBuffer.begin() + static_cast<std::ptrdiff_t>(passed));
    if (m_traceBuffer.size() == 1) return m_traceBuffer.front().position;
    const TracePoint& a = m_traceBuffer[0];
    const TracePoint& b = m_traceBuffer[1];
    // Two points of one time have no span to share out: the later one stands.
    if (b.time == a.time) return b.position;
    const float f = std::max(0.0f, (time - a.time) / (b.time - a.time));
    return add(scale(b.position, f), scale(a.position, 1.0f - f));
}

void Camera::computeTraceView(float time, Mat4& out) {
    const Vec3 p = getTracePosition(time);
    // The look direction is built as seen from the origin, and the eye position is written in
    // afterwards as row 3.
    Mat4::setLookAt(out, Vec3(), sub(getPosition(), p), c_worldUp);
    out.setRow(3, p);
}

// ---- the view

ICameraSoldier* Camera::insideSoldier(bool& throughPosition) {
    throughPosition = false;
    // A soldier that carries the camera goes before one seated in a position. Only the latter sets
    // throughPosition, which makes insideView apply the seat's pose.
    if (ICameraSoldier* carrier = cameraSoldierOf(m_parent)) return carrier;
    IPlayerControlObject* position = findControlObjectAbove(this);
    ICameraSoldier* seated = position ? cameraSoldierOf(position->getPlayerObject()) : nullptr;
    throughPosition = seated != nullptr;
    return seated;
}

void Camera::insideView(float dt, const Mat4& t, Mat4& out) {
    const CameraTemplate* ct = getCameraTemplate();
    const Vec3 hudOffset = m_useHudOffset && ct ? ct->m_outsideHudOffset : Vec3();
    bool throughPosition = false;
    ICameraSoldier* soldier = insideSoldier(throughPosition);
    Mat4 eye = Mat4::identity();
    if (soldier) {
        if (throughPosition) {
            IPlayerControlObject* position = findControlObjectAbove(this);
            const int32_t pose = position->getSeatPose();
            if (pose != -1) {
                // The seat's pose is set just for this camera update and replaced by -1 right
                // after it.
                soldier->setPoseAnimationState(pose);
                soldier->updateCameraTransform(dt);
                soldier->setPoseAnimationState(-1);
            } else if (position->getPlayerObject()->m_flags & disabled) {
                soldier->updateCameraTransform(dt);
            }
        }
        eye = soldier->getCameraMatrix();
    }
    // Added before the product with t, so the offset is measured along the camera's own axes.
    eye.setRow(3, add(eye.row(3), hudOffset));
    out = eye * t;
}

void Camera::chaseView(float dt, float sign, const Mat4& t, const Mat4& rootTransform, float d, const Vec3* velocity,
                       Mat4& out) {
    const Vec3 offset = m_viewOffset.row(3);
    // With a root radius of 5, d is 6, so the chase view aims at 6 behind and 1.8 up, and the
    // front view at 6 ahead and 1.8 up.
    const Vec3 wanted = add(scale(rootTransform.row(2), sign * d), scale(rootTransform.row(1), d * 0.3f));
    Vec3 delta = sub(wanted, offset);
    // The chase view lags behind where the vehicle goes, the front view ahead of it.
    if (velocity) delta = add(delta, scale(*velocity, sign * 0.6f));
    // An exponential share keeps the easing independent of the step length: towards a fixed goal,
    // two steps of 0.05 cover as much as one of 0.1, about 18 percent.
    const float k = 1.0f - std::exp(-2.0f * dt);
    const Vec3 target = t.row(3);
    Vec3 eye = add(add(target, offset), scale(delta, k));
    if (geom::terrain) raiseTo(eye, geom::terrain->getHeight(eye.x, eye.z) + 1.0f);
    Mat4::setLookAt(out, eye, target, c_worldUp);
}

void Camera::flyByView(const Mat4& rootTransform, float d, const Vec3* velocity, Mat4& out) {
    if (s_lastViewMode != CVMFlyBy) m_traceBuffer.clear();
    Vec3 o = scale(rootTransform.row(2), d);
    if (velocity) o = add(o, scale(*velocity, 0.3f));
    // With d at 6, a speed of 20 straight ahead and a factor of 1, this is (6 + 6) * 0.4, or 4.8
    // ahead of the camera.
    o = scale(o, m_flyByFactor * 0.4f);
    Vec3 p = add(getPosition(), o);
    if (geom::terrain) raiseTo(p, geom::terrain->getWaterHeight(p.x, p.z) + 1.0f);
    // The long interval lets the vehicle pass by: with a factor of 0.1 a new point comes only
    // after 6 on the clock, and until then the eye stays at the one it has.
    addTracePoint(s_cameraClock, p, 60.0f * m_flyByFactor);
    computeTraceView(s_cameraClock, out);
}

void Camera::externTraceView(Mat4& out) {
    IObject* target = targetObject(m_targetObjectId);
    const Vec3 from = m_cameraMatrix.row(3);
    const Vec3 goal = target ? target->getPosition() : add(from, scale(m_cameraMatrix.row(2), c_lookAhead));
    // Each call closes a tenth of the gap, whatever the step length: a gap of 10 becomes 9, then
    // 8.1. The eye itself stays put.
    m_lookAtPoint = add(m_lookAtPoint, scale(sub(goal, m_lookAtPoint), 0.1f));
    Mat4::setLookAt(out, from, m_lookAtPoint, m_cameraMatrix.row(1));
}

void Camera::followView(Mat4& out) {
    const Vec3 own = getPosition();
    // Carries the look-at point along with the camera's own movement, so that only the turn is
    // left to ease.
    m_lookAtPoint = add(m_lookAtPoint, sub(own, m_lastEyePosition));
    IObject* target = targetObject(m_targetObjectId);
    // A parent is required here; updateCamera calls this only when it has found a control object
    // above the camera.
    const Mat4& parent = m_parent->getTransform();
    if (target && distance(target->getPosition(), own) > 2.0f) {
        m_lookAtPoint = add(m_lookAtPoint, scale(sub(target->getPosition(), m_lookAtPoint), 0.2f));
    } else {
        Vec3 n = sub(m_lookAtPoint, own);
        n.normalize();
        const Vec3 forward = parent.row(2);
        const Vec3 ahead = add(own, scale(forward, c_lookAhead));
        // A dot product of 0.9 is about 26 degrees. Within that the view snaps to straight ahead,
        // and outside it closes a tenth of the gap per call. Because of the absolute value, a
        // point right behind snaps too.
        if (std::fabs(dot(n, forward)) <= 0.9f) m_lookAtPoint = add(m_lookAtPoint, scale(sub(ahead, m_lookAtPoint), 0.1f));
        else m_lookAtPoint = ahead;
    }
    Mat4::setLookAt(out, own, m_lookAtPoint, parent.row(1));
    m_lastEyePosition = out.row(3);
}

bool Camera::updateCamera(float dt, Mat4& out) {
    const Mat4 t = getTransform();
    IObject* root = getRootObject(this);
    IPhysicsNode* node = physicsNodeOf(root);
    const Vec3 velocity = node ? node->getVelocity() : Vec3();
    // A step of no time, or one of no number, shows the last view carried along with the camera.
    if (dt == 0.0f || !std::isfinite(dt) || !isNumber(velocity)) {
        // Uses the offset from the last timed step; neither the clock nor the offset moves on.
        out = elementSum(m_viewOffset, t);
    } else {
        s_cameraClock += dt;
        const Mat4 rootTransform = root->getTransform();
        const float d = 1.2f * root->getRadius();
        const Vec3* moving = node ? &velocity : nullptr;
        const bool inPosition = findControlObjectAbove(this) != nullptr;
        switch (m_viewMode) {
            case CVMInside: insideView(dt, t, out); break;
            case CVMChase:
            case CVMFrontChase:
                if (m_traceRecording) {
                    chaseView(dt, m_viewMode == CVMChase ? -1.0f : 1.0f, t, rootTransform, d, moving, out);
                    break;
                }
                if (inPosition) followView(out);
                break;
            case CVMFlyBy:
                if (m_traceRecording && m_parent) {
                    flyByView(rootTransform, d, moving, out);
                    break;
                }
                if (inPosition) followView(out);
                break;
            case CVMExternTrace:
                if (inPosition) externTraceView(out);
                break;
            default:
                if (inPosition) followView(out);
                break;
        }
        // Taken from whatever out holds. When no view method ran, as in a follow view without a
        // control object, that is the matrix the caller passed in.
        m_viewOffset = elementDifference(out, t);
        s_lastViewMode = m_viewMode;
    }
    // Applies after a step of no time too. flyByView holds its points above the water height only,
    // so here the eye is lifted to 0.5 above the ground and turned to the camera's position again.
    if (m_viewMode == CVMFlyBy && geom::terrain) {
        Vec3 normal;
        const Vec3 eye = out.row(3);
        const float ground = geom::terrain->getHeightAndNormal(eye.x, eye.z, normal) + 0.5f;
        if (eye.y < ground) Mat4::setLookAt(out, Vec3(eye.x, ground, eye.z), t.row(3), c_worldUp);
    }
    return true;
}

}  // namespace kesk::orn2::world
